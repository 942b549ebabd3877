#include "expression_test_support.h"

#include <gtest/gtest.h>

#include "tablestore/engine_error.h"

namespace lks::tablestore::testing {

void PrepareFilterParser(TExpressionParser& parser, std::string_view text) {
    parser.SetErrorCode(err::FilterError);
    parser.SetTableName(kTestTable);
    parser.SetContext("filter expression");
    parser.SetExpression(text);
    parser.NextToken();
}

ExpTokenPtr ParseFilterText(std::string_view text, std::uint8_t flags) {
    TExpressionParser parser;
    PrepareFilterParser(parser, text);
    return parser.ParseExpression(flags);
}

std::string EngineErrorOf(const std::function<void()>& action, int expectedCode) {
    try {
        action();
    } catch (const ELksEngineError& e) {
        EXPECT_EQ(e.Code(), expectedCode) << e.what();
        return e.what();
    }
    ADD_FAILURE() << "no engine error raised";
    return {};
}

std::string FilterErrorOf(const std::function<void()>& action) {
    const std::string message = EngineErrorOf(action, err::FilterError);
    const std::string prefix =
        "Table Engine Error # 10051 Filter error for table '" + std::string(kTestTable) + "' - ";
    if (message.rfind(prefix, 0) != 0) {
        ADD_FAILURE() << "unexpected message: " << message;
        return message;
    }
    return message.substr(prefix.size());
}

std::size_t TokensInUse() {
    return TExpTokenStack::Instance().InUseCount();
}

}  // namespace lks::tablestore::testing
