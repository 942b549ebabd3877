/*
 * Keeps the index list free of duplicate names and picks an index for a set of search fields.
 * Names are looked up by a linear scan, while field lists are split and compared name by name, in
 * order and without regard to case.
 */
#include "dataset/dataset_index_def.h"

#include "dataset/dataset_error.h"
#include "dataset/dataset_text.h"
#include "platform/text_case.h"

namespace lks::dataset {

// The check comes before the insertion, so a duplicate leaves the list as it was. The returned
// reference is good only until the list changes, because a later Add may move the elements.
TIndexDef& TIndexDefs::Add(std::string_view name, std::string_view fields, IndexOptions options) {
    if (IndexOf(name) >= 0) DatabaseErrorFmt(msg::kDuplicateIndexName, {name});
    defs_.push_back(TIndexDef{std::string(name), std::string(fields), options, {}});
    return defs_.back();
}

int TIndexDefs::IndexOf(std::string_view name) const {
    for (std::size_t i = 0; i < defs_.size(); ++i) {
        if (platform::SameText(defs_[i].Name, name)) return static_cast<int>(i);
    }
    return -1;
}

const TIndexDef* TIndexDefs::Find(std::string_view name) const {
    const int i = IndexOf(name);
    return i < 0 ? nullptr : &defs_[static_cast<std::size_t>(i)];
}

const TIndexDef* TIndexDefs::GetIndexForFields(std::string_view fields,
                                               bool caseInsensitive) const {
    const std::vector<std::string> wanted = SplitNames(fields);
    // Without this exit an empty list would count as the start of every index.
    if (wanted.empty()) return nullptr;
    const TIndexDef* prefixMatch = nullptr;
    for (const TIndexDef& def : defs_) {
        if (def.Options.Contains(IndexOption::Descending) ||
            def.Options.Contains(IndexOption::Expression))
            continue;
        if (caseInsensitive && !def.Options.Contains(IndexOption::CaseInsensitive)) continue;
        const std::vector<std::string> have = SplitNames(def.Fields);
        if (have.size() < wanted.size()) continue;
        bool leads = true;
        for (std::size_t i = 0; i < wanted.size() && leads; ++i)
            leads = platform::SameText(have[i], wanted[i]);
        if (!leads) continue;
        // An exact match ends the search at once, while a longer index is only remembered. With
        // "LAST;FIRST" listed before "LAST", a search for "LAST" passes the first and returns the
        // second.
        if (have.size() == wanted.size()) return &def;
        if (prefixMatch == nullptr) prefixMatch = &def;
    }
    return prefixMatch;
}

const TIndexDef& TIndexDefs::FindIndexForFields(std::string_view dataSetName,
                                                std::string_view fields) const {
    // Passing false does not exclude case-insensitive indexes; it only stops requiring them.
    const TIndexDef* def = GetIndexForFields(fields, false);
    if (def == nullptr) DatabaseErrorFmt(msg::kNoIndexForFields, {dataSetName, fields});
    return *def;
}

}  // namespace lks::dataset
