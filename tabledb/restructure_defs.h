#pragma once

// What a table is to become when it is restructured: its fields, each naming
// the existing field whose values it takes, and its indexes with their key
// compression. Both lists load from the table and go out of date on every
// change and every property change of the table.

#include "dataset/dataset_index_def.h"
#include "dataset/field_type.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace lks::tabledb {

inline constexpr std::string_view kInvalidFieldSize = "Invalid field size";

struct TRestructureFieldDef {
    // Raises "Invalid field size" for a size the type does not allow: 1 to 250 for strings
    // and byte fields, 0 to 8 for BCD, 0 for every other type.
    TRestructureFieldDef(std::string_view name, dataset::FieldType dataType, int size,
                         bool required, int fieldNo);

    std::string Name;
    dataset::FieldType DataType = dataset::FieldType::Unknown;
    bool Required = false;
    std::int16_t Size = 0;
    // The existing field whose values this one takes; 0 for a new field.
    std::int32_t FieldNo = 0;
    std::string DefaultValue;
    std::string MinimumValue;
    std::string MaximumValue;
    std::string Description;
    std::uint8_t CharCase = 0;  // 0 as entered, 1 lower case, 2 upper case
};

class TRestructureFieldDefs {
  public:
    // Refills the list from the table when it is out of date.
    using Loader = std::function<void(TRestructureFieldDefs&)>;
    explicit TRestructureFieldDefs(Loader loader = {}) : loader_(std::move(loader)) {}

    // "Field name missing" for an empty name, "Duplicate field name '%s'" for a taken one.
    TRestructureFieldDef& Add(const TRestructureFieldDef& def);
    TRestructureFieldDef& Insert(int index, const TRestructureFieldDef& def);
    void Delete(int index);
    void Clear();
    int Count() const { return static_cast<int>(defs_.size()); }
    TRestructureFieldDef& Items(int index) { return defs_.at(static_cast<std::size_t>(index)); }
    const TRestructureFieldDef& Items(int index) const {
        return defs_.at(static_cast<std::size_t>(index));
    }
    int IndexOf(std::string_view name) const;
    // Raises "Field '%s' not found" when absent.
    TRestructureFieldDef& Find(std::string_view name);
    void Update();
    bool Updated() const { return updated_; }
    void SetUpdated(bool value) { updated_ = value; }

  private:
    void CheckName(std::string_view name) const;

    Loader loader_;
    std::vector<TRestructureFieldDef> defs_;
    bool updated_ = false;
};

struct TRestructureIndexDef {
    std::string Name;
    std::string Fields;  // field names separated by ";"
    dataset::IndexOptions Options;
    std::uint8_t Compression = 0;  // 0 none, 1 duplicate bytes, 2 trailing bytes, 3 full
};

class TRestructureIndexDefs {
  public:
    using Loader = std::function<void(TRestructureIndexDefs&)>;
    explicit TRestructureIndexDefs(Loader loader = {}) : loader_(std::move(loader)) {}

    // "Duplicate index name '%s'" for a taken name.
    TRestructureIndexDef& Add(const TRestructureIndexDef& def);
    void Assign(const TRestructureIndexDefs& other);
    void Delete(int index);
    void Clear();
    int Count() const { return static_cast<int>(defs_.size()); }
    TRestructureIndexDef& Items(int index) { return defs_.at(static_cast<std::size_t>(index)); }
    const TRestructureIndexDef& Items(int index) const {
        return defs_.at(static_cast<std::size_t>(index));
    }
    int IndexOf(std::string_view name) const;
    void Update();
    bool Updated() const { return updated_; }
    void SetUpdated(bool value) { updated_ = value; }

  private:
    Loader loader_;
    std::vector<TRestructureIndexDef> defs_;
    bool updated_ = false;
};

}  // namespace lks::tabledb
