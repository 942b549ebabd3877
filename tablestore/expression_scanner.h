#pragma once

// The lexical layer of the expression parser: its own copy of the text, the
// positions in it, and the tokenizer.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/text_case.h"
#include "tablestore/engine_error.h"

namespace lks::tablestore {

// Kinds the tokenizer answers; any other value is the character code of a
// one-character symbol ("(" is 40, ")" 41, "," 44, "." 46 ...).
namespace tokkind {
inline constexpr int End = 0;
inline constexpr int Identifier = 1;
inline constexpr int BracketedName = 2;
inline constexpr int QuotedString = 3;
inline constexpr int CharConstant = 4;  // "#" and digits
inline constexpr int Integer = 5;
inline constexpr int Real = 6;
}  // namespace tokkind

class ExpressionScanner {
  public:
    // Raised for every syntax and type error: err::FilterError for filters, err::SqlError for SQL.
    void SetErrorCode(EngineErrorCode code) { errorCode_ = code; }
    EngineErrorCode ErrorCode() const { return errorCode_; }
    // Passed with every error (the filter's table).
    void SetTableName(std::string_view name) { tableName_ = name; }
    const std::string& TableName() const { return tableName_; }
    // The phrase that ends every message: "filter expression", "SQL statement".
    void SetContext(std::string_view context) { context_ = context; }
    const std::string& Context() const { return context_; }
    // The decimal separator of the format settings in force while parsing.
    void SetDecimalSeparator(char separator) { decimalSeparator_ = separator; }
    char DecimalSeparator() const { return decimalSeparator_; }

    // Copies the text (up to a null character) and resets the positions.
    // The caller then calls NextToken once to read the first token.
    void SetExpression(std::string_view text);
    // Drops the held text and resets the positions.
    void ClearText();
    bool HasText() const { return hasText_; }

    // Reads the next token and answers its kind.
    int NextToken();
    int TokenKind() const { return tokenKind_; }
    // The current token's text: delimiters of names and strings removed, each
    // doubled quote reduced to one.
    std::string GetTokenText() const;
    // The current token is an identifier equal to the word, ignoring case.
    bool IsKeyword(std::string_view word) const {
        return tokenKind_ == tokkind::Identifier &&
               platform::EqualsIgnoringAsciiCase(IdentifierText(), word);
    }
    // The text of an identifier token as it stands in the statement; empty
    // for any other token.
    std::string_view IdentifierText() const {
        if (tokenKind_ != tokkind::Identifier) return {};
        return std::string_view(text_).substr(tokenStart_, scan_ - tokenStart_);
    }
    bool IsTokenKind(int kind) const { return tokenKind_ == kind; }
    // Offset of the current token from the start of the text.
    int GetTokenPosition() const { return static_cast<int>(tokenStart_); }
    void MarkStart() { mark_ = tokenStart_; }
    // The text from the mark to the end of the last token consumed, without
    // carriage returns and line feeds.
    std::string GetMarkedText() const;

    // Raises the scanner's engine error with the message (at most 255 characters).
    [[noreturn]] void Fail(std::string_view message) const;
    // message + the current token's text + "'" + " in " + context.
    [[noreturn]] void FailFound(std::string_view message) const;
    // message + context.
    [[noreturn]] void FailIn(std::string_view message) const;

  private:
    char At(std::size_t pos) const { return pos < text_.size() ? text_[pos] : '\0'; }
    void SkipBlanksAndComments();
    void ScanQuoted(char quote);
    void ScanBracketed();
    void ScanNumber();
    void ScanFraction();

    static constexpr std::size_t kNoPosition = static_cast<std::size_t>(-1);

    EngineErrorCode errorCode_ = err::FilterError;
    std::string tableName_;
    std::string context_;
    char decimalSeparator_ = '.';

    bool hasText_ = false;
    std::string text_;
    std::size_t scan_ = 0;
    std::size_t tokenStart_ = 0;
    int tokenKind_ = tokkind::End;
    std::size_t tokenEnd_ = 0;
    std::size_t mark_ = kNoPosition;
    std::size_t previousEnd_ = kNoPosition;
};

}  // namespace lks::tablestore
