#pragma once

// A table's order and current record, remembered before a walk and put back after it.

#include "dataset/dataset.h"
#include "tabledb/table.h"

#include <exception>
#include <string>

namespace lks::addresses {

class SavedOrder {
  public:
    explicit SavedOrder(tabledb::TLksTable& table)
        : table_(table), name_(table.IndexName()), fields_(table.IndexFieldNames()) {}
    void Restore() {
        if (!table_.Active()) return;
        if (!fields_.empty())
            table_.SetIndexFieldNames(fields_);
        else
            table_.SetIndexName(name_);
    }

  private:
    tabledb::TLksTable& table_;
    std::string name_;
    std::string fields_;
};

class SavedPosition {
  public:
    explicit SavedPosition(tabledb::TLksTable& table) : table_(table) {
        if (table.Active() && !table.IsEmpty()) bookmark_ = table.GetBookmark();
    }
    // Back on the record when it is still there.
    void Restore() {
        if (table_.Active() && !bookmark_.empty() && table_.BookmarkValid(bookmark_))
            table_.GotoBookmark(bookmark_);
    }

  private:
    tabledb::TLksTable& table_;
    dataset::TBookmark bookmark_;
};

// The table's order and current record, put back when the scope ends, also by an error.
class KeptPlace {
  public:
    explicit KeptPlace(tabledb::TLksTable& table) : order_(table), position_(table) {}
    ~KeptPlace() {
        try {
            order_.Restore();
            position_.Restore();
        } catch (const std::exception&) {
            // The table stays where the failed operation left it.
        }
    }
    KeptPlace(const KeptPlace&) = delete;
    KeptPlace& operator=(const KeptPlace&) = delete;

  private:
    SavedOrder order_;
    SavedPosition position_;
};

}  // namespace lks::addresses
