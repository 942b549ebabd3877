#pragma once

// The check both imports make before their first record is written: a table made for the
// import is offered the language whose code page holds the file's texts, then the values the
// table's language cannot hold are listed with their lines and the user may stop.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace lks::platform {
class Dialogs;
}  // namespace lks::platform

namespace lks::transfer {

class RecordSource;

// The language of the table the records go into.
struct ImportTableLanguage {
    std::uint16_t language = 0;
    // A table made for this import, still without a record: makes it anew in another language
    // (throws when it cannot). Empty for a table that was there before.
    std::function<void(std::uint16_t)> remake;
};

// Reads the whole source (`fields` names the field each column goes to, empty for a column not
// imported), asks the questions and gives the table the language the user takes (`table` then
// holds it, for a run tried again). False when the user stops; what `remake` throws passes on.
bool AgreeOnImportLanguage(platform::Dialogs& dialogs, RecordSource& source,
                           const std::vector<std::string>& fields, const std::string& file,
                           ImportTableLanguage& table);

}  // namespace lks::transfer
