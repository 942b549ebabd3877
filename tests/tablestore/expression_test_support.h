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
ExpTokenPtr ParseFilterText(std::string_view text,
                            std::uint8_t flags = expallow::ExtendedPredicates);

// Runs the action and answers the message of the 10051 filter error it
// raises, without the "Filter error for table 'T.DAT' - " part; fails the
// test when it raises nothing or something else.
std::string FilterErrorOf(const std::function<void()>& action);
// The same for any code: the full exception message.
std::string EngineErrorOf(const std::function<void()>& action, int expectedCode);

// Tokens handed out by the pool and not returned, for leak checks.
std::size_t TokensInUse();

}  // namespace lks::tablestore::testing
