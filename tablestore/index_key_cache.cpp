/*
 * Keeps one built key for each index slot in use and rebuilds it when the descriptor's key fields,
 * the layout or the language no longer match. Replaced keys move to a retired list, so references
 * already handed out stay good until Clear.
 */
#include "tablestore/index_key_cache.h"

namespace lks::tablestore {

namespace {

// Has to copy the same members that SameKeyDefinition compares; one left out would keep its
// default here and could force a rebuild on every call.
IndexDescriptor KeyDefiningPart(const IndexDescriptor& d) {
    IndexDescriptor part;
    part.name = d.name;
    part.keySize = d.keySize;
    part.descending = d.descending;
    part.caseInsensitive = d.caseInsensitive;
    part.unique = d.unique;
    part.fieldCount = d.fieldCount;
    part.fieldDescending = d.fieldDescending;
    part.fieldNumbers = d.fieldNumbers;
    return part;
}

}  // namespace

bool SameKeyDefinition(const IndexDescriptor& a, const IndexDescriptor& b) {
    return a.keySize == b.keySize && a.descending == b.descending &&
           a.caseInsensitive == b.caseInsensitive && a.unique == b.unique &&
           a.fieldCount == b.fieldCount && a.fieldDescending == b.fieldDescending &&
           a.fieldNumbers == b.fieldNumbers && a.name == b.name;
}

const IndexKey& IndexKeyCache::KeyOf(int slot, const IndexDescriptor& descriptor,
                                     const RecordLayout& layout, std::uint64_t layoutVersion,
                                     const TableLanguage& language) {
    const auto at = static_cast<std::size_t>(slot);
    if (entries_.size() <= at) entries_.resize(at + 1);
    std::unique_ptr<Entry>& entry = entries_[at];
    if (entry && entry->layoutVersion == layoutVersion && entry->layout == &layout &&
        entry->language == &language && SameKeyDefinition(entry->definition, descriptor))
        return entry->key;
    // Built before the old entry is touched, so a definition that throws leaves that entry in
    // place.
    IndexKey key(layout, KeyDefinitionOf(descriptor), language);
    if (entry) retired_.push_back(std::move(entry));
    entry = std::make_unique<Entry>(
        Entry{KeyDefiningPart(descriptor), layoutVersion, &layout, &language, std::move(key)});
    return entry->key;
}

}  // namespace lks::tablestore
