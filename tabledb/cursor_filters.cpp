/*
 * Keeps a dataset's filters as small integer ids mapped to the filter objects the cursor hands
 * out. The three kinds of filter, expression, callback and key search, differ only in the options
 * they build; all go through one private routine that registers them with the cursor and issues
 * the id. Later calls look the id up first, so an unknown id fails before anything changes.
 * Adding, dropping and switching a filter each raise the generation number, by which a copy of the
 * cursor can see that it is stale.
 */
#include "tabledb/cursor_filters.h"

#include "tablestore/engine_error.h"
#include "tablestore/field_type.h"
#include "tablestore/table_language.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace lks::tabledb {
namespace {

using tablestore::TDataCursor;

// Falls back to the ANSI language when the table's language and sort ids name no known one, so
// text can still be compared.
const tablestore::TableLanguage& LanguageOf(TDataCursor& cursor) {
    const tablestore::TableLanguage* language =
        tablestore::TableLanguage::Find(cursor.GetLanguageId(), cursor.GetSortId());
    return language != nullptr ? *language : tablestore::TableLanguage::Ansi();
}

// Equality on the search's key fields, with a prefix on text fields that
// have a partial length.
class SearchTest {
  public:
    SearchTest(TDataCursor& cursor, std::vector<SearchTerm> terms, bool caseInsensitive)
        : cursor_(cursor),
          language_(LanguageOf(cursor)),
          terms_(std::move(terms)),
          caseInsensitive_(caseInsensitive) {}

    // All terms must match, and the first mismatch ends the test; an empty list of terms accepts
    // every record.
    bool operator()(std::span<const std::uint8_t> record) const {
        std::vector<std::uint8_t> value(tablestore::kValueBufferSize + 8);
        for (const SearchTerm& term : terms_) {
            // The buffer is shared by the terms, so it is cleared each time: bytes left by a
            // longer earlier value could otherwise spoil the comparison.
            std::fill(value.begin(), value.end(), 0);
            const bool isNull = cursor_.GetFieldValue(term.fieldNumber, record, value);
            // A term without a value matches only a NULL field, and a NULL field matches only such
            // a term.
            if (!term.value) {
                if (!isNull) return false;
                continue;
            }
            if (isNull) return false;
            const tablestore::FieldDescriptor& field =
                cursor_.GetCursorFieldDef(term.fieldNumber).field;
            if (field.type == tablestore::FieldType::String) {
                if (!TextMatches(value, *term.value, term.partialLength)) return false;
                continue;
            }
            // Other types are compared byte for byte over the field's stored width, so the term
            // must hold the value in engine form; one shorter than that width never matches.
            const std::size_t width =
                std::min(value.size(), static_cast<std::size_t>(field.physicalSize));
            if (term.value->size() < width ||
                std::memcmp(value.data(), term.value->data(), width) != 0)
                return false;
        }
        return true;
    }

  private:
    // Text ends at the first zero byte, or at the end of the buffer when there is none.
    static std::string_view TextOf(std::span<const std::uint8_t> bytes) {
        const auto* begin = reinterpret_cast<const char*>(bytes.data());
        const auto end = std::find(bytes.begin(), bytes.end(), 0);
        return {begin, static_cast<std::size_t>(end - bytes.begin())};
    }

    bool TextMatches(std::span<const std::uint8_t> stored, std::span<const std::uint8_t> wanted,
                     int partialLength) const {
        std::string_view have = TextOf(stored);
        std::string_view want = TextOf(wanted);
        // With a partial length of 3, "Smith" is cut to "Smi"; a stored "Smithson" is cut to the
        // same length and matches, while "Sm" is too short and fails. A partial length beyond the
        // wanted text uses all of it, still as a prefix.
        if (partialLength > 0) {
            want = want.substr(0, static_cast<std::size_t>(partialLength));
            if (have.size() < want.size()) return false;
            have = have.substr(0, want.size());
        }
        return language_.CompareText(have, want, caseInsensitive_) == 0;
    }

    TDataCursor& cursor_;
    const tablestore::TableLanguage& language_;
    std::vector<SearchTerm> terms_;
    bool caseInsensitive_;
};

}  // namespace

FilterId CursorFilters::AddExpression(std::string_view text, bool noPartialCompare,
                                      bool caseInsensitive) {
    TDataCursor::FilterOptions options;
    options.text = text;
    options.noPartialCompare = noPartialCompare;
    options.caseInsensitive = caseInsensitive;
    return Add(std::move(options));
}

FilterId CursorFilters::AddCallback(RecordTest test) {
    TDataCursor::FilterOptions options;
    options.callback = [test = std::move(test)](std::span<const std::uint8_t> record,
                                                std::uint32_t) { return test(record); };
    options.afterExpressions = true;
    return Add(std::move(options));
}

FilterId CursorFilters::AddSearch(std::vector<SearchTerm> terms, bool caseInsensitive) {
    // Held by a shared pointer so that copies of the callback share one test instead of copying
    // its terms.
    auto test = std::make_shared<SearchTest>(cursor_, std::move(terms), caseInsensitive);
    TDataCursor::FilterOptions options;
    options.callback = [test](std::span<const std::uint8_t> record, std::uint32_t) {
        return (*test)(record);
    };
    options.afterExpressions = true;
    return Add(std::move(options));
}

FilterId CursorFilters::Add(TDataCursor::FilterOptions options) {
    // The cursor goes first: if it rejects the filter by raising an error, neither the generation
    // nor the map has changed.
    tablestore::TFilter* filter = cursor_.AddFilter(std::move(options));
    ++generation_;
    // Ids start at 1 and are not reused after a drop, so an old id cannot reach a newer filter.
    filters_.emplace(++lastId_, filter);
    return lastId_;
}

tablestore::TFilter* CursorFilters::Find(FilterId filter) const {
    const auto it = filters_.find(filter);
    if (it == filters_.end())
        tablestore::SignalEngineError(tablestore::err::InvalidFilterHandle, cursor_.TableName());
    return it->second;
}

void CursorFilters::Drop(FilterId filter) {
    tablestore::TFilter* const found = Find(filter);
    // The entry goes before the cursor drops the filter, so the map never holds a pointer to a
    // dropped one.
    filters_.erase(filter);
    ++generation_;
    cursor_.DropFilter(found);
}

void CursorFilters::Activate(FilterId filter) {
    tablestore::TFilter* const found = Find(filter);
    ++generation_;
    cursor_.ActivateFilter(found);
}

void CursorFilters::Deactivate(FilterId filter) {
    tablestore::TFilter* const found = Find(filter);
    ++generation_;
    cursor_.DeactivateFilter(found);
}

void CursorFilters::DropAll() {
    ++generation_;
    // Only ours: other filters of the cursor stay.
    while (!filters_.empty()) {
        tablestore::TFilter* const filter = filters_.begin()->second;
        filters_.erase(filters_.begin());
        // On a closed cursor the entries are only forgotten, without calling into it.
        if (cursor_.IsOpen()) cursor_.DropFilter(filter);
    }
}

bool CursorFilters::AnyActive() const {
    return std::any_of(filters_.begin(), filters_.end(),
                       [](const auto& entry) { return entry.second->Active(); });
}

}  // namespace lks::tabledb
