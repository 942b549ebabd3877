#pragma once

#include "dataset/field_type.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace lks::dataset {

// The description of one field of a table: what a dataset builds its field objects from.
struct TFieldDef {
    std::string Name;
    FieldType DataType = FieldType::Unknown;
    int Size = 0;
    bool Required = false;
    int FieldNo = 0;    // 1-based position among the definitions
    int Precision = 0;  // BCD digits
    bool Hidden = false;

    std::size_t DataSize() const { return FieldDataSize(DataType, Size); }
};

// An ordered list of field definitions with unique (case-insensitive) names.
class TFieldDefs {
  public:
    // Adds a definition numbered after the last. "Field name missing" for an empty name,
    // "Duplicate field name '%s'" for a name already present.
    TFieldDef& Add(std::string_view name, FieldType type, int size = 0, bool required = false);
    // Adds a copy keeping its other settings (precision, hidden); renumbers it.
    TFieldDef& Add(const TFieldDef& def);
    void Clear() { defs_.clear(); }

    int Count() const { return static_cast<int>(defs_.size()); }
    const TFieldDef& operator[](int i) const { return defs_.at(static_cast<std::size_t>(i)); }
    TFieldDef& operator[](int i) { return defs_.at(static_cast<std::size_t>(i)); }
    int IndexOf(std::string_view name) const;  // -1 when missing
    const TFieldDef* Find(std::string_view name) const;

    auto begin() const { return defs_.begin(); }
    auto end() const { return defs_.end(); }

    // True while the definitions reflect the table; datasets clear it on a property change.
    bool Updated = false;

  private:
    std::vector<TFieldDef> defs_;
};

}  // namespace lks::dataset
