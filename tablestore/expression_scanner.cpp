/*
 * Cuts the held text into tokens on demand and reports syntax errors with the caller's context
 * phrase. SetExpression copies the text and resets the positions; each NextToken call then skips
 * blanks and comments, picks a scan routine from the first character and leaves the token between
 * tokenStart_ and scan_. GetTokenText and GetMarkedText cut their answers out of the same copy by
 * these offsets, so they must run before the text is dropped. Syntax errors leave through Fail,
 * which does not return.
 */
#include "tablestore/expression_scanner.h"

#include "platform/text_case.h"

#include <algorithm>
#include <new>

namespace lks::tablestore {
namespace {

// Messages are kept in texts of at most 255 characters.
constexpr std::size_t kMaxMessageLength = 255;

bool IsLetter(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
bool IsDigit(unsigned char c) {
    return c >= '0' && c <= '9';
}
// Bytes 129 to 254 count as letters, so names in 8-bit character sets need no delimiters; 128 and
// 255 do not, and come out as one-character symbols.
bool IsIdentStart(unsigned char c) {
    return IsLetter(c) || c == '_' || (c >= 129 && c <= 254);
}
bool IsIdentPart(unsigned char c) {
    return IsIdentStart(c) || IsDigit(c);
}

// Each doubled double quote and each doubled single quote becomes one.
std::string UndoubleQuotes(std::string_view text) {
    if (std::ranges::none_of(text, [](char c) { return c == '"' || c == '\''; }))
        return std::string(text);
    std::string out;
    out.reserve(text.size());
    // Pairs are taken from the left and the second quote of each is skipped, so three quotes in a
    // row give two, and four also give two.
    for (std::size_t i = 0; i < text.size(); ++i) {
        out.push_back(text[i]);
        if ((text[i] == '"' || text[i] == '\'') && i + 1 < text.size() && text[i + 1] == text[i]) {
            ++i;
        }
    }
    return out;
}

}  // namespace

void ExpressionScanner::SetExpression(std::string_view text) {
    ClearText();
    try {
        // Without a null character find answers npos and min keeps the whole text. Cutting there
        // keeps code 0 from reaching NextToken as a symbol, where it would equal tokkind::End.
        text_.assign(text.substr(0, std::min(text.size(), text.find('\0'))));
    } catch (const std::bad_alloc&) {
        SignalEngineError(err::OutOfMemory);
    }
    hasText_ = true;
}

void ExpressionScanner::ClearText() {
    hasText_ = false;
    text_.clear();
    scan_ = tokenStart_ = tokenEnd_ = 0;
    tokenKind_ = tokkind::End;
    mark_ = previousEnd_ = kNoPosition;
}

void ExpressionScanner::SkipBlanksAndComments() {
    auto skipBlanks = [this] {
        while (scan_ < text_.size() && static_cast<unsigned char>(text_[scan_]) >= 1 &&
               static_cast<unsigned char>(text_[scan_]) <= 32) {
            ++scan_;
        }
    };
    skipBlanks();
    while (At(scan_) == '/' && At(scan_ + 1) == '*') {
        const std::size_t close = text_.find("*/", scan_ + 2);
        if (close == std::string::npos) FailIn("Missing ending comment slash and asterisk in ");
        scan_ = close + 2;
        skipBlanks();
    }
}

int ExpressionScanner::NextToken() {
    // Taken before blanks are skipped, so it is the end of the token being left and GetMarkedText
    // gets no trailing blanks. In "a + b FROM", reading FROM sets it to 5.
    previousEnd_ = scan_;
    SkipBlanksAndComments();
    tokenStart_ = scan_;
    const auto c = static_cast<unsigned char>(At(scan_));
    if (scan_ >= text_.size()) {
        tokenKind_ = tokkind::End;
        return tokenKind_;
    }
    if (IsIdentStart(c)) {
        ++scan_;
        while (scan_ < text_.size() && IsIdentPart(static_cast<unsigned char>(text_[scan_]))) {
            ++scan_;
        }
        tokenKind_ = tokkind::Identifier;
    } else if (c == '#') {
        ++scan_;
        while (IsDigit(static_cast<unsigned char>(At(scan_)))) ++scan_;
        tokenKind_ = tokkind::CharConstant;
    } else if (c == '\'' || c == '"') {
        ScanQuoted(static_cast<char>(c));
    } else if (c == '[') {
        ScanBracketed();
    } else if (IsDigit(c)) {
        ScanNumber();
    } else if (c == static_cast<unsigned char>(decimalSeparator_) &&
               IsDigit(static_cast<unsigned char>(At(scan_ + 1)))) {
        // A separator opens a number only when a digit follows: with '.', ".5" is a Real, while
        // the dot in "t.name" stays symbol 46.
        ++scan_;
        ScanFraction();
    } else {
        ++scan_;
        // Codes 1 to 32 were skipped as blanks, so a symbol's code is at least 33 and cannot
        // collide with the tokkind values.
        tokenKind_ = c;
    }
    return tokenKind_;
}

// scan_ stays on the opening quote until the closing one is found. For 'it''s' at offset 0 the
// search finds 3, sees another quote at 4, resumes at 5 and closes at 6, leaving scan_ at 7.
void ExpressionScanner::ScanQuoted(char quote) {
    std::size_t pos = scan_ + 1;
    for (;;) {
        const std::size_t close = text_.find(quote, pos);
        if (close == std::string::npos) {
            const std::string_view fragment = std::string_view(text_).substr(scan_ + 1);
            const char* what =
                quote == '\'' ? "Missing single quote after '" : "Missing double quote after '";
            Fail(std::string(what) + std::string(fragment) + "'" + " in " + context_);
        }
        if (At(close + 1) == quote) {
            pos = close + 2;  // a doubled quote stands for one
            continue;
        }
        scan_ = close + 1;
        break;
    }
    tokenEnd_ = scan_;
    tokenKind_ = tokkind::QuotedString;
}

void ExpressionScanner::ScanBracketed() {
    // Unlike quotes, brackets have no doubling: the first "]" closes the name.
    const std::size_t close = text_.find(']', scan_ + 1);
    if (close == std::string::npos) {
        Fail(std::string("Missing right bracket after '") + text_.substr(scan_ + 1) + "'" + " in " +
             context_);
    }
    scan_ = close + 1;
    tokenEnd_ = scan_;
    tokenKind_ = tokkind::BracketedName;
}

void ExpressionScanner::ScanNumber() {
    tokenKind_ = tokkind::Integer;
    ++scan_;
    for (;;) {
        const char c = At(scan_);
        if (IsDigit(static_cast<unsigned char>(c))) {
            ++scan_;
        } else if (c == 'E' || c == 'e' || (c == decimalSeparator_ && c != '\0') ||
                   ((c == '+' || c == '-') && (At(scan_ - 1) == 'E' || At(scan_ - 1) == 'e'))) {
            // A sign belongs to the number only right after the E, so "1E+5" is one Real while
            // "1+5" is three tokens. The null check is needed because At answers '\0' past the
            // end; with a '\0' separator the loop would never stop.
            tokenKind_ = tokkind::Real;
            ++scan_;
        } else {
            break;
        }
    }
}

// Entered with scan_ on the first digit after the separator. A further separator ends the token
// here, unlike in ScanNumber.
void ExpressionScanner::ScanFraction() {
    tokenKind_ = tokkind::Real;
    for (;;) {
        const char c = At(scan_);
        if (IsDigit(static_cast<unsigned char>(c)) || c == 'E' || c == 'e' ||
            ((c == '+' || c == '-') && (At(scan_ - 1) == 'E' || At(scan_ - 1) == 'e'))) {
            ++scan_;
        } else {
            break;
        }
    }
}

std::string ExpressionScanner::GetTokenText() const {
    if (tokenKind_ == tokkind::End) return {};
    std::string_view raw = std::string_view(text_).substr(tokenStart_, scan_ - tokenStart_);
    if ((tokenKind_ == tokkind::BracketedName || tokenKind_ == tokkind::QuotedString) &&
        raw.size() >= 2) {
        raw = raw.substr(1, raw.size() - 2);
    }
    return UndoubleQuotes(raw);
}

std::string ExpressionScanner::GetMarkedText() const {
    // previousEnd_ lies before mark_ when no token was consumed since the mark and blanks precede
    // the marked one; the length below would then wrap around.
    if (mark_ == kNoPosition || previousEnd_ == kNoPosition || previousEnd_ < mark_) return {};
    const std::string_view marked = std::string_view(text_).substr(mark_, previousEnd_ - mark_);
    if (std::ranges::none_of(marked, [](char c) { return c == '\r' || c == '\n'; }))
        return std::string(marked);
    std::string out;
    for (char c : marked) {
        if (c != '\r' && c != '\n') out.push_back(c);
    }
    return out;
}

void ExpressionScanner::Fail(std::string_view message) const {
    // The cut applies to the finished message, so a long quoted fragment can push out the context
    // phrase at its end.
    SignalEngineError(errorCode_, tableName_, {}, {}, message.substr(0, kMaxMessageLength));
}

// The message has to bring the opening single quote itself, since only the closing one is added
// here.
void ExpressionScanner::FailFound(std::string_view message) const {
    Fail(std::string(message) + GetTokenText() + "'" + " in " + context_);
}

void ExpressionScanner::FailIn(std::string_view message) const {
    Fail(std::string(message) + context_);
}

}  // namespace lks::tablestore
