#pragma once

// Shared helpers of the expression tests.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "tablestore/exp_token.h"
#include "tablestore/expression_parser.h"

namespace lks::tablestore::testing {

inline constexpr std::string_view kTestTable = "T.DAT";

// A parser set up as a filter compile sets it up (10051, "filter expression").
void PrepareFilterParser(TExpressionParser& parser, std::string_view text);
// Parses a filter text with the filter's permission flags (or others).
ExpTokenPtr ParseFilterText(std::string_view text, ExpAllow flags = ExpAllow::ExtendedPredicates);

// Runs the action and answers the message of the 10051 filter error it
// raises, without the "Filter error for table 'T.DAT' - " part; fails the
// test when it raises nothing or something else.
std::string FilterErrorOf(const std::function<void()>& action);
// The same for any code: the full exception message.
std::string EngineErrorOf(const std::function<void()>& action, int expectedCode);

// Tokens handed out by the pool and not returned, for leak checks.
std::size_t TokensInUse();

}  // namespace lks::tablestore::testing

#include <map>
#include <span>
#include <vector>

#include "tablestore/expression_binder.h"
#include "tablestore/expression_checker.h"
#include "tablestore/expression_columns.h"

namespace lks::tablestore::testing {

// An address-like table with a field of every type:
// Name, City, State (strings), Qty, Qty2 (integer), Small (smallint),
// Count16 (word), Price (float, money), Total (float), Amount (BCD, 2
// decimals), Birthday (date), Alarm (time), Stamp (timestamp), Active
// (boolean), Notes (memo), Photo (BLOB), Raw (bytes 4).
const RecordLayout& TestLayout();

// A record of TestLayout(); every field NULL until set.
class TestRecord {
  public:
    TestRecord();
    TestRecord& Null(std::string_view column);
    TestRecord& Text(std::string_view column, std::string_view text);
    TestRecord& Int(std::string_view column, std::int64_t value);  // any integer-like or date/time
    TestRecord& Real(std::string_view column, double value);       // float or timestamp
    TestRecord& Bcd(std::string_view column, std::int64_t raw);
    TestRecord& Bool(std::string_view column, std::int16_t raw);
    TestRecord& Bytes(std::string_view column, std::span<const std::uint8_t> bytes);
    std::span<const std::uint8_t> Buffer() const { return bytes_; }
    // Text of memo columns, which the record itself does not hold.
    const std::map<std::uint16_t, std::string>& Memos() const { return memos_; }

  private:
    std::uint8_t* Field(std::string_view column);
    std::vector<std::uint8_t> bytes_;
    std::map<std::uint16_t, std::string> memos_;
};

// Type checks a parsed filter tree against TestLayout() as a filter does.
void CheckFilterTree(TExpToken& tree);
// Parses and checks a filter text (with the filter's permission flags or others).
ExpTokenPtr CheckedFilter(std::string_view text, ExpAllow flags = ExpAllow::ExtendedPredicates);
// Parses, checks and binds a filter text.
ExpTokenPtr BoundFilter(std::string_view text, bool noPartialCompare = false,
                        bool caseInsensitive = false);

// Evaluates a tree against a record of TestLayout() (memos included).
ExpTokenPtr EvaluateOn(const TExpToken& tree, const TestRecord& record);

}  // namespace lks::tablestore::testing
