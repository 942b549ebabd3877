#pragma once

// Type checking of parsed expression trees: binds every column reference
// through a callback, decides each node's type, subtype, size and scale,
// rewrites the few forms the language rewrites, and rejects what cannot be
// evaluated with a message naming the offending token.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "tablestore/engine_error.h"
#include "tablestore/exp_token.h"
#include "tablestore/language_settings.h"

namespace lks::tablestore {

// Looks a column node's name up and, when found, fills its field number,
// result type, subtype, size and scale and answers true.
using BindColumnFn = std::function<bool(TExpToken& column)>;

struct TypeCheckSettings {
    EngineErrorCode errorCode = err::FilterError;
    std::string tableName;
    // The phrase that ends every message; it outlives the check.
    std::string_view context = "filter expression";
    // A boolean column standing alone, or under NOT, AND or OR, is read as
    // column = TRUE.
    bool booleanContext = true;
    BindColumnFn bindColumn;
    // The format settings that read date, time and timestamp texts (those
    // of the session's language for filters); nullptr: language 0's.
    const LanguageSettings* formatSettings = nullptr;
};

// Checks the tree in place, setting each node's parent link (the root's to
// parent). Raises the settings' engine error on the first fault; the tree is
// then left partly rewritten and the caller frees it.
void CheckExpressionTypes(const TypeCheckSettings& settings, TExpToken* parent, TExpToken& tree);

// Checks the size arguments of a column type (the target's second link and
// its next) and sets the target's size, scale and, for BLOBs, subtype.
void CheckTypeSizeArguments(const TypeCheckSettings& settings, TExpToken& target);

// Turns the node in place into the comparison node = TRUE: the node's copy
// (taking its links) becomes the first operand.
void ExpandBooleanColumn(TExpToken& node);

}  // namespace lks::tablestore
