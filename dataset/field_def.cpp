/*
 * Keeps a list of field definitions whose names stay unique under case-insensitive comparison;
 * both ways of adding end in the same checks, and lookups scan the list in order.
 */
#include "dataset/field_def.h"

#include "dataset/dataset_error.h"
#include "platform/text_case.h"

namespace lks::dataset {

TFieldDef& TFieldDefs::Add(std::string_view name, FieldType type, int size, bool required) {
    TFieldDef def;
    def.Name = std::string(name);
    def.DataType = type;
    def.Size = size;
    def.Required = required;
    return Add(def);
}

TFieldDef& TFieldDefs::Add(const TFieldDef& def) {
    if (def.Name.empty()) DatabaseError(msg::kFieldNameMissing);
    if (IndexOf(def.Name) >= 0) DatabaseErrorFmt(msg::kDuplicateFieldName, {def.Name});
    defs_.push_back(def);
    // Count is taken after the push, so the first definition gets 1. The returned reference holds
    // only until a later addition makes the vector move its storage.
    defs_.back().FieldNo = Count();
    return defs_.back();
}

int TFieldDefs::IndexOf(std::string_view name) const {
    for (std::size_t i = 0; i < defs_.size(); ++i) {
        if (platform::SameText(defs_[i].Name, name)) return static_cast<int>(i);
    }
    return -1;
}

const TFieldDef* TFieldDefs::Find(std::string_view name) const {
    const int i = IndexOf(name);
    return i < 0 ? nullptr : &defs_[static_cast<std::size_t>(i)];
}

}  // namespace lks::dataset
