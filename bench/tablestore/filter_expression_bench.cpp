// A typical address filter compiled once and evaluated over 100,000 records,
// the work of a scanned filter; and the cost of compiling one.
//
// Durability: none involved; the records are built in memory and no file is
// read or written. No peer runs beside these.
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "tablestore/expression_binder.h"
#include "tablestore/expression_checker.h"
#include "tablestore/expression_columns.h"
#include "tablestore/expression_evaluator.h"
#include "tablestore/expression_parser.h"

namespace lks::tablestore {
namespace {

// Builds raw record buffers and runs a compiled filter over them without a table or cursor.
// Addresses defines the layout, Records writes bytes at its offsets, and CompileFilter takes the
// text through parsing, type checking and binding. The evaluator then reads column values through
// a callback that uses the same layout, so the layout has to outlive both the callback and the
// loop.
constexpr int kRecords = 100'000;
// The parentheses matter, since AND binds tighter than OR. Of the ten last names in Records,
// Sorensen, Stevenson, Svenson and Simpson fit 'S%N'; Smith does not.
constexpr const char* kFilter =
    "State = 'CA' AND (City LIKE 'San%' OR ZIP >= '94000') AND UPPER(LAST) LIKE 'S%N' AND "
    "NOT (TAG = 'T')";

RecordLayout Addresses() {
    auto field = [](const char* name, int size) {
        FieldDescriptor f;
        f.name = name;
        f.type = FieldType::String;
        f.size = size;
        return f;
    };
    // The order here fixes the field numbers Records uses, from 1 for LAST to 6 for TAG.
    return RecordLayout::FromFields({field("LAST", 30), field("FIRST", 20), field("City", 25),
                                     field("State", 2), field("ZIP", 10), field("TAG", 1)});
}

std::vector<std::vector<std::uint8_t>> Records(const RecordLayout& layout) {
    static const char* kLast[] = {"Smith", "Johnson", "Sorensen", "Williams", "Stevenson",
                                  "Brown", "Jones",   "Svenson",  "Garcia",   "Simpson"};
    static const char* kCity[] = {"San Diego", "San Jose", "Los Angeles", "Sacramento",
                                  "Fresno",    "Oakland",  "Santa Rosa",  "Boston"};
    static const char* kState[] = {"CA", "CA", "CA", "NY", "MA", "TX"};
    std::mt19937 random(7);
    std::vector<std::vector<std::uint8_t>> records;
    records.reserve(kRecords);
    for (int i = 0; i < kRecords; ++i) {
        // Zero bytes mean an absent value, so a field that is never put stays NULL.
        std::vector<std::uint8_t> r(static_cast<std::size_t>(layout.RecordSize()), 0);
        auto put = [&](int number, const std::string& text) {
            if (text.empty()) return;  // NULL
            const FieldDescriptor& f = layout.Field(number);
            // A presence byte of 1 comes first, then the text: "Pat" becomes 1, 'P', 'a', 't' and
            // zeros up to the field's size. Nothing here cuts the text, so it must fit; "CA" fills
            // State exactly.
            r[f.offset] = 1;
            std::copy(text.begin(), text.end(), r.begin() + f.offset + 1);
        };
        put(1, kLast[random() % std::size(kLast)]);
        put(2, "Pat");
        put(3, kCity[random() % std::size(kCity)]);
        put(4, kState[random() % std::size(kState)]);
        // ZIPs run from 90000 to 99999. With five digits each, the filter's text comparison orders
        // them as numbers would.
        put(5, std::to_string(90000 + random() % 10000));
        put(6, random() % 4 == 0 ? "T" : "");
        records.push_back(std::move(r));
    }
    return records;
}

ExpTokenPtr CompileFilter(const RecordLayout& layout) {
    TExpressionParser parser;
    parser.SetErrorCode(err::FilterError);
    parser.SetTableName("ADDRESS.DAT");
    parser.SetContext("filter expression");
    parser.SetExpression(kFilter);
    // The parser needs its first token read before ParseExpression can start.
    parser.NextToken();
    ExpTokenPtr tree = parser.ParseExpression(ExpAllow::ExtendedPredicates);
    TypeCheckSettings check;
    check.tableName = "ADDRESS.DAT";
    // The checker resolves column names through this callback, so it runs before BindExpression,
    // whose result is what gets evaluated.
    check.bindColumn = [&layout](TExpToken& column) { return BindLayoutColumn(layout, column); };
    CheckExpressionTypes(check, nullptr, *tree);
    return BindExpression(*tree, {});
}

void BM_EvaluateAddressFilter(benchmark::State& state) {
    const RecordLayout layout = Addresses();
    const auto records = Records(layout);
    const ExpTokenPtr filter = CompileFilter(layout);
    // The context stores only the address of fetch, so this has to be a named object that lives as
    // long as the loop.
    const ValueFetch fetch = [&layout](std::span<const std::uint8_t> record, TExpToken& column) {
        FetchLayoutValue(layout, record, column);
    };
    EvaluationContext context;
    context.fetch = &fetch;
    std::int64_t accepted = 0;
    for (auto _ : state) {
        // Reset on each pass so that the counter reports one pass, not a running total.
        accepted = 0;
        for (const auto& record : records) {
            accepted += IsTrueValue(*EvaluateExpression(*filter, record, context)) ? 1 : 0;
        }
        benchmark::DoNotOptimize(accepted);
    }
    // The seed is fixed, so a changed figure means changed data or filter results. State, city or
    // ZIP, and name together let through about 1/2 × 3/4 × 4/10, or 15,000 records, before TAG is
    // tested.
    state.counters["accepted"] = static_cast<double>(accepted);
    state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_EvaluateAddressFilter)->Unit(benchmark::kMillisecond);

void BM_CompileAddressFilter(benchmark::State& state) {
    const RecordLayout layout = Addresses();
    // Each pass also pays for releasing the compiled tree.
    for (auto _ : state) benchmark::DoNotOptimize(CompileFilter(layout));
}
BENCHMARK(BM_CompileAddressFilter)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace lks::tablestore
