#include "tabledb/cursor_filters.h"

#include "tablestore/engine_error.h"
#include "tablestore/expression_binder.h"
#include "tablestore/expression_checker.h"
#include "tablestore/expression_columns.h"
#include "tablestore/expression_evaluator.h"
#include "tablestore/expression_parser.h"
#include "tablestore/field_type.h"
#include "tablestore/table_language.h"

#include <algorithm>
#include <cstring>

namespace lks::tabledb {
namespace {

using tablestore::ExpTokenPtr;
using tablestore::TDataCursor;
using tablestore::TExpToken;

const tablestore::TableLanguage& LanguageOf(TDataCursor& cursor) {
    const tablestore::TableLanguage* language =
        tablestore::TableLanguage::Find(cursor.GetLanguageId(), cursor.GetSortId());
    return language != nullptr ? *language : tablestore::TableLanguage::Ansi();
}

// One filter: a test of a record, kept ahead of callbacks when it is an expression.
struct Filter {
    FilterId id = 0;
    bool expression = false;
    bool active = false;
    CursorFilters::RecordTest test;
};

// A parsed, checked and bound filter expression evaluated on record images.
class ExpressionTest {
  public:
    ExpressionTest(TDataCursor& cursor, std::string_view text, bool noPartialCompare,
                   bool caseInsensitive)
        : cursor_(cursor), language_(LanguageOf(cursor)) {
        const std::string tableName = cursor.TableName();
        tablestore::TExpressionParser parser;
        parser.SetErrorCode(tablestore::err::FilterError);
        parser.SetTableName(tableName);
        parser.SetContext("filter expression");
        parser.SetFormatSettings(language_.Settings());
        parser.SetExpression(text);
        parser.NextToken();
        ExpTokenPtr tree = parser.ParseExpression(tablestore::ExpAllow::ExtendedPredicates);
        tablestore::TypeCheckSettings check;
        check.tableName = tableName;
        check.formatSettings = &language_.Settings();
        check.bindColumn = [this](TExpToken& column) {
            return tablestore::BindLayoutColumn(cursor_.Table().Layout(), column);
        };
        tablestore::CheckExpressionTypes(check, nullptr, *tree);
        fetch_ = [this](std::span<const std::uint8_t> record, TExpToken& column) {
            tablestore::FetchLayoutValue(cursor_.Table().Layout(), record, column);
        };
        tablestore::BindSettings bind;
        bind.noPartialCompare = noPartialCompare;
        bind.caseInsensitive = caseInsensitive;
        bind.evaluation = Context();
        bound_ = tablestore::BindExpression(*tree, bind);
    }

    bool operator()(std::span<const std::uint8_t> record) const {
        const ExpTokenPtr value = tablestore::EvaluateExpression(*bound_, record, Context());
        return !value->isNull && tablestore::IsTrueValue(*value);
    }

  private:
    tablestore::EvaluationContext Context() const {
        tablestore::EvaluationContext context;
        context.language = &language_;
        context.fetch = &fetch_;
        return context;
    }

    TDataCursor& cursor_;
    const tablestore::TableLanguage& language_;
    tablestore::ValueFetch fetch_;
    ExpTokenPtr bound_;
};

// Equality on the search's key fields, with a prefix on text fields that
// have a partial length.
class SearchTest {
  public:
    SearchTest(TDataCursor& cursor, std::vector<SearchTerm> terms, bool caseInsensitive)
        : cursor_(cursor),
          language_(LanguageOf(cursor)),
          terms_(std::move(terms)),
          caseInsensitive_(caseInsensitive) {}

    bool operator()(std::span<const std::uint8_t> record) const {
        std::vector<std::uint8_t> value(tablestore::kValueBufferSize + 8);
        for (const SearchTerm& term : terms_) {
            std::fill(value.begin(), value.end(), 0);
            const bool isNull = cursor_.GetFieldValue(term.fieldNumber, record, value);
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
            const std::size_t width =
                std::min(value.size(), static_cast<std::size_t>(field.physicalSize));
            if (term.value->size() < width ||
                std::memcmp(value.data(), term.value->data(), width) != 0)
                return false;
        }
        return true;
    }

  private:
    static std::string_view TextOf(std::span<const std::uint8_t> bytes) {
        const auto* begin = reinterpret_cast<const char*>(bytes.data());
        const auto end = std::find(bytes.begin(), bytes.end(), 0);
        return {begin, static_cast<std::size_t>(end - bytes.begin())};
    }

    bool TextMatches(std::span<const std::uint8_t> stored, std::span<const std::uint8_t> wanted,
                     int partialLength) const {
        std::string_view have = TextOf(stored);
        std::string_view want = TextOf(wanted);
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

class DatasetSideFilters final : public CursorFilters {
  public:
    explicit DatasetSideFilters(TDataCursor& cursor) : cursor_(cursor) {}

    FilterId AddExpression(std::string_view text, bool noPartialCompare,
                           bool caseInsensitive) override {
        auto test =
            std::make_shared<ExpressionTest>(cursor_, text, noPartialCompare, caseInsensitive);
        return Add(true, [test](std::span<const std::uint8_t> record) { return (*test)(record); });
    }

    FilterId AddCallback(RecordTest test) override { return Add(false, std::move(test)); }

    FilterId AddSearch(std::vector<SearchTerm> terms, bool caseInsensitive) override {
        auto test = std::make_shared<SearchTest>(cursor_, std::move(terms), caseInsensitive);
        return Add(true, [test](std::span<const std::uint8_t> record) { return (*test)(record); });
    }

    void Drop(FilterId filter) override { filters_.erase(Find(filter)); }
    void Activate(FilterId filter) override { Find(filter)->active = true; }
    void Deactivate(FilterId filter) override { Find(filter)->active = false; }
    void DropAll() override { filters_.clear(); }

    bool AnyActive() const override {
        return std::any_of(filters_.begin(), filters_.end(),
                           [](const Filter& f) { return f.active; });
    }

    bool Accepts(std::span<const std::uint8_t> record) override {
        for (const Filter& filter : filters_) {
            if (filter.active && !filter.test(record)) return false;
        }
        return true;
    }

  private:
    static constexpr std::size_t kMaxFilters = 64;

    FilterId Add(bool expression, RecordTest test) {
        if (filters_.size() >= kMaxFilters)
            tablestore::SignalEngineError(tablestore::err::TooManyFilters, cursor_.TableName());
        Filter filter{++lastId_, expression, false, std::move(test)};
        // Expressions go ahead of callbacks, each kind in the order added.
        auto at = expression ? std::find_if(filters_.begin(), filters_.end(),
                                            [](const Filter& f) { return !f.expression; })
                             : filters_.end();
        filters_.insert(at, std::move(filter));
        return lastId_;
    }

    std::vector<Filter>::iterator Find(FilterId id) {
        auto it = std::find_if(filters_.begin(), filters_.end(),
                               [id](const Filter& f) { return f.id == id; });
        if (it == filters_.end())
            tablestore::SignalEngineError(tablestore::err::InvalidFilterHandle,
                                          cursor_.TableName());
        return it;
    }

    TDataCursor& cursor_;
    std::vector<Filter> filters_;
    FilterId lastId_ = 0;
};

}  // namespace

std::unique_ptr<CursorFilters> MakeDatasetSideFilters(TDataCursor& cursor) {
    return std::make_unique<DatasetSideFilters>(cursor);
}

}  // namespace lks::tabledb
