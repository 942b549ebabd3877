#pragma once

// The main window's tag routines over the address table. A record is tagged when its TAG
// field holds "T"; any other value counts as not tagged. Each walk holds the main window's
// walk scope (menus off, no closing meanwhile), the data module's busy flag, the hourglass
// and the table's stopped controls, and lets the window paint as it goes.

#include <functional>
#include <optional>

namespace lks::platform {
class Dialogs;
}  // namespace lks::platform

namespace lks::tabledb {
class TLksTable;
}

namespace lks::addresses {
class TDBIDM;
class TFilterObj;
}  // namespace lks::addresses

namespace lks::shell {

class TMainForm;

class RecordTagging {
  public:
    RecordTagging(TMainForm& form, addresses::TDBIDM& module, platform::Dialogs& dialogs)
        : form_(form), module_(module), dialogs_(dialogs) {}

    // Tags or untags the current record; nothing on an empty table.
    void SetCurrentTag(bool tag);
    // Tags or untags every record of the view. An unfiltered table with nothing to change
    // is left alone, its position too.
    void TagAllRecords(bool tag);
    void InvertAllTags();
    // Tags every record the filter accepts; the others keep their tag.
    void TagFilterMatches(const addresses::TFilterObj& filter);
    // Tags or untags at most `count` records from the current one on and says how many
    // ("3 records tagged"); the table stays on the record after the last one changed.
    void TagRecordsFromCursor(int count, bool tag);

    // Whether the table is unfiltered and already as tagging (or untagging) everything
    // would leave it.
    bool NothingToChange(bool tag);

  private:
    // The tag a record should have; none: leave it as it is.
    using TagRule = std::function<std::optional<bool>(tabledb::TLksTable&)>;
    // Walks the view in storage order, giving each record the tag of the rule, and returns
    // to the record that was current when the walk completes.
    void RewriteTags(const TagRule& rule);

    TMainForm& form_;
    addresses::TDBIDM& module_;
    platform::Dialogs& dialogs_;
};

}  // namespace lks::shell
