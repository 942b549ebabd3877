/*
 * Checks and edits the field and index lists that describe a restructured table. A field
 * definition checks its size when it is built and the lists check names before they insert, so a
 * refused entry leaves the list as it was. Adding, deleting and clearing mark a list out of date;
 * Update then hands the list to its loader for refilling and marks it current. Lookups and counts
 * read the list as it stands, so a caller wanting the table's present state calls Update first.
 */
#include "tabledb/restructure_defs.h"

#include "dataset/dataset_error.h"
#include "platform/text_case.h"

#include <algorithm>

namespace lks::tabledb {
namespace {

using dataset::FieldType;

constexpr int kMaxStringSize = 250;
constexpr int kMaxBcdSize = 8;

bool SizeAllowed(FieldType type, int size) {
    switch (type) {
        case FieldType::String:
        case FieldType::Bytes:
        case FieldType::VarBytes:
            return size >= 1 && size <= kMaxStringSize;
        case FieldType::Bcd:
            return size >= 0 && size <= kMaxBcdSize;
        // Types outside the cases above carry no size of their own, so an Integer field given size
        // 4 is refused.
        default:
            return size == 0;
    }
}

// Serves both lists with a linear search: the position of the first match, or -1, which the
// callers test for.
template <typename Defs>
int IndexOfName(const Defs& defs, std::string_view name) {
    const auto found = std::find_if(defs.begin(), defs.end(), [name](const auto& def) {
        return platform::SameText(def.Name, name);
    });
    return found == defs.end() ? -1 : static_cast<int>(found - defs.begin());
}

}  // namespace

TRestructureFieldDef::TRestructureFieldDef(std::string_view name, FieldType dataType, int size,
                                           bool required, int fieldNo)
    : Name(name),
      DataType(dataType),
      Required(required),
      Size(static_cast<std::int16_t>(size)),
      FieldNo(fieldNo) {
    // Tests the int argument, not the narrowed Size member: 65546 becomes 10 in 16 bits and would
    // otherwise pass for a string.
    if (!SizeAllowed(dataType, size)) dataset::DatabaseError(kInvalidFieldSize);
}

void TRestructureFieldDefs::CheckName(std::string_view name) const {
    if (name.empty()) dataset::DatabaseError(dataset::msg::kFieldNameMissing);
    if (IndexOf(name) >= 0) dataset::DatabaseErrorFmt(dataset::msg::kDuplicateFieldName, {name});
}

TRestructureFieldDef& TRestructureFieldDefs::Add(const TRestructureFieldDef& def) {
    return Insert(Count(), def);
}

// The index may equal Count(), which is how Add appends. The returned reference holds only until
// the list next changes, since the vector may move its elements.
TRestructureFieldDef& TRestructureFieldDefs::Insert(int index, const TRestructureFieldDef& def) {
    CheckName(def.Name);
    if (index < 0 || index > Count()) dataset::DatabaseError(dataset::msg::kFieldIndexError);
    updated_ = false;
    return *defs_.insert(defs_.begin() + index, def);
}

void TRestructureFieldDefs::Delete(int index) {
    if (index < 0 || index >= Count()) dataset::DatabaseError(dataset::msg::kFieldIndexError);
    defs_.erase(defs_.begin() + index);
    updated_ = false;
}

void TRestructureFieldDefs::Clear() {
    defs_.clear();
    updated_ = false;
}

int TRestructureFieldDefs::IndexOf(std::string_view name) const {
    return IndexOfName(defs_, name);
}

TRestructureFieldDef& TRestructureFieldDefs::Find(std::string_view name) {
    const int index = IndexOf(name);
    if (index < 0) dataset::DatabaseErrorFmt(dataset::msg::kFieldNotFound, {name});
    return Items(index);
}

// The flag is set after the loader has run, because each Add or Clear the loader makes resets it.
// A loader that throws leaves the list out of date, so the next Update tries again.
void TRestructureFieldDefs::Update() {
    if (updated_) return;
    if (loader_) loader_(*this);
    updated_ = true;
}

TRestructureIndexDef& TRestructureIndexDefs::Add(const TRestructureIndexDef& def) {
    if (IndexOf(def.Name) >= 0)
        dataset::DatabaseErrorFmt(dataset::msg::kDuplicateIndexName, {def.Name});
    updated_ = false;
    return defs_.emplace_back(def);
}

void TRestructureIndexDefs::Assign(const TRestructureIndexDefs& other) {
    // Clear would empty the source too if a list were assigned to itself.
    if (&other == this) return;
    Clear();
    for (const TRestructureIndexDef& def : other.defs_) Add(def);
}

void TRestructureIndexDefs::Delete(int index) {
    if (index < 0 || index >= Count()) dataset::DatabaseError(dataset::msg::kFieldIndexError);
    defs_.erase(defs_.begin() + index);
    updated_ = false;
}

void TRestructureIndexDefs::Clear() {
    defs_.clear();
    updated_ = false;
}

int TRestructureIndexDefs::IndexOf(std::string_view name) const {
    return IndexOfName(defs_, name);
}

void TRestructureIndexDefs::Update() {
    if (updated_) return;
    if (loader_) loader_(*this);
    updated_ = true;
}

}  // namespace lks::tabledb
