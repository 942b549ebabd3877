#pragma once

namespace lks::platform {
class Dialogs;
}  // namespace lks::platform

namespace lks::addresses {

class TBookList;

// Saves the book; when it cannot be written, says "can't make " + its file name and why, and
// returns false.
bool SaveBook(TBookList& book, platform::Dialogs& dialogs);

}  // namespace lks::addresses
