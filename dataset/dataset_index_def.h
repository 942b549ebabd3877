#pragma once

#include "platform/small_set.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace lks::dataset {

// Index options. An option's ordinal is its bit in the stored set (Primary 1, Unique 2, ...).
enum class IndexOption : std::uint8_t {
    Primary,
    Unique,
    Descending,
    CaseInsensitive,
    Expression,
    NonMaintained,
};
using IndexOptions = platform::SmallSet<IndexOption, std::uint8_t>;

// The description of one index: its name, its key fields ("LAST;FIRST") and its options.
struct TIndexDef {
    std::string Name;
    std::string Fields;
    IndexOptions Options;
    std::string Expression;
};

// An ordered list of index descriptions with unique (case-insensitive) names.
class TIndexDefs {
  public:
    // "Duplicate index name '%s'" for a name already present.
    TIndexDef& Add(std::string_view name, std::string_view fields, IndexOptions options = {});
    void Clear() { defs_.clear(); }
    void Remove(int index) { defs_.erase(defs_.begin() + index); }

    int Count() const { return static_cast<int>(defs_.size()); }
    const TIndexDef& operator[](int i) const { return defs_.at(static_cast<std::size_t>(i)); }
    int IndexOf(std::string_view name) const;  // -1 when missing
    const TIndexDef* Find(std::string_view name) const;

    // The index that serves a search on `fields`: one whose key fields are those fields, or
    // start with them, and that is neither descending nor an expression; with
    // `caseInsensitive` it must also be case-insensitive. Exact matches win. Null when none.
    const TIndexDef* GetIndexForFields(std::string_view fields, bool caseInsensitive) const;
    // As above, but raises "'%s' has no index for fields '%s'" (the dataset's name first).
    const TIndexDef& FindIndexForFields(std::string_view dataSetName,
                                        std::string_view fields) const;

    auto begin() const { return defs_.begin(); }
    auto end() const { return defs_.end(); }

    bool Updated = false;

  private:
    std::vector<TIndexDef> defs_;
};

}  // namespace lks::dataset
