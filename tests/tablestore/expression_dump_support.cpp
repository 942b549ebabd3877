/*
 * Turns expression trees and evaluated results into short text that tests can compare with a
 * literal. Append walks a tree, recursing through operands and following list members, and hands
 * constants to DumpValue, which tests also call directly on results. The text grows in one string
 * owned by the outermost call, and the tree is only read.
 */
#include "expression_dump.h"

#include <cstdio>
#include <cstring>

#include "tablestore/date_time.h"

namespace lks::tablestore::testing {
namespace {

// The caller must pick T from the node's resultType: sizeof(T) bytes are copied without a look at
// node.size. memcpy avoids assuming that the bytes are aligned for T.
template <typename T>
T Read(const TExpToken& node) {
    T value{};
    std::memcpy(&value, node.Data(), sizeof(T));
    return value;
}

// Fifteen significant digits hide binary rounding noise, so 0.1 + 0.2 prints as 0.3. A whole
// number prints without a point, which is why callers add f: or ts:.
std::string FormatDouble(double value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.15g", value);
    return buffer;
}

void Append(std::string& out, const TExpToken* node);

void AppendChain(std::string& out, const TExpToken* member) {
    for (; member; member = member->next.get()) {
        out += ' ';
        Append(out, member);
    }
}

void Append(std::string& out, const TExpToken* node) {
    if (!node) {
        out += "<nil>";
        return;
    }
    switch (node->kind) {
        case ExpKind::Column:
            if (!node->tableName.empty()) out += node->tableName + ".";
            out += node->columnName.empty() ? "<" + node->text + ">" : node->columnName;
            return;
        case ExpKind::Constant:
            out += DumpValue(*node);
            return;
        case ExpKind::PartialCompare:
            out += "(" + std::string(node->op == ExpOp::Equal ? "=" : "<>") + "[" +
                   std::to_string(node->partialLength) + (node->caseInsensitive ? ",ci" : "") + "]";
            break;
        default:
            out += "(" + node->text;
            break;
    }
    if (node->kind == ExpKind::Function && node->op == ExpOp::Cast) {
        out += " AS:" + std::to_string(node->resultType);
    }
    if (node->first) {
        out += ' ';
        Append(out, node->first.get());
    }
    AppendChain(out, node->second.get());
    if (node->third) {
        out += ' ';
        Append(out, node->third.get());
    }
    out += ')';
}

}  // namespace

std::string DumpValue(const TExpToken& node) {
    if (node.isParameter) return "?";
    // An untyped NULL ends here. A typed one goes on to print its bytes too, such as NULL:0, so
    // those bytes must be readable even when isNull is set.
    if (node.isNull && node.resultType == exptype::None) return "NULL";
    std::string prefix = node.isNull ? "NULL:" : "";
    const bool memo = node.resultType == exptype::Blob && node.resultSubtype == expsubtype::Memo;
    switch (memo ? exptype::String : node.resultType) {
        case exptype::String: {
            std::string out = prefix + "'";
            // Unsigned, so that a byte such as 0xE9 is not negative and mistaken for a control
            // code. A line feed prints as #10.
            for (unsigned char c : node.StringValue()) {
                if (c < 32) {
                    out += "#" + std::to_string(c);
                } else {
                    out += static_cast<char>(c);
                }
            }
            return out + "'";
        }
        case exptype::Boolean:
            return prefix + (Read<std::int16_t>(node) ? "TRUE" : "FALSE");
        case exptype::SmallInt:
            return prefix + "si:" + std::to_string(Read<std::int16_t>(node));
        case exptype::Word:
            return prefix + "w:" + std::to_string(Read<std::uint16_t>(node));
        case exptype::Integer:
            return prefix + std::to_string(Read<std::int32_t>(node));
        case exptype::Float:
            return prefix + "f:" + FormatDouble(Read<double>(node));
        // The stored integer prints raw: 12.34 at two decimals is 12342, the digits 1234 followed
        // by the scale digit 2.
        case exptype::Bcd:
            return prefix + "bcd:" + std::to_string(Read<std::int64_t>(node));
        case exptype::Date:
            return prefix + "d:" + std::to_string(Read<std::int32_t>(node));
        case exptype::Time:
            return prefix + "t:" + std::to_string(Read<std::int32_t>(node));
        case exptype::Timestamp:
            return prefix + "ts:" + FormatDouble(Read<double>(node));
        default:
            return prefix + "type" + std::to_string(node.resultType);
    }
}

std::string DumpExpression(const TExpToken* tree) {
    std::string out;
    Append(out, tree);
    return out;
}

}  // namespace lks::tablestore::testing
