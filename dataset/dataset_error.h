/*
 * Gives the dataset code its exception types, the helpers that throw them and the message
 * templates they fill. A caller passes a template and its arguments to DatabaseErrorFmt, which
 * formats and throws in one step; for a conversion failure it calls FormatMessage itself and
 * throws EConvertError. Templates and arguments are matched by position alone, and the compiler
 * does not check the count or the order.
 */
#pragma once

#include <source_location>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/source_position.h"

namespace lks::dataset {

// The dataset layer's own failures, raised with the class library's fixed English texts.
class EDatabaseError : public std::runtime_error, public platform::SourcePositioned {
  public:
    // The default for `where` is evaluated at the call, so a plain throw records its own line.
    // Code that throws on behalf of a caller has to pass the caller's position explicitly.
    explicit EDatabaseError(const std::string& message,
                            std::source_location where = std::source_location::current())
        : std::runtime_error(message), platform::SourcePositioned(where) {}
};

// A text that cannot be converted to a field's type ("'x' is not a valid integer value").
class EConvertError : public std::runtime_error, public platform::SourcePositioned {
  public:
    // A sibling of EDatabaseError, not a subclass: a handler for EDatabaseError alone lets it
    // through, as the one in TField::OldValue does. Catch std::runtime_error to get both.
    explicit EConvertError(const std::string& message,
                           std::source_location where = std::source_location::current())
        : std::runtime_error(message), platform::SourcePositioned(where) {}
};

// printf-style "%s"/"%d" substitution for the message templates below; the arguments are
// taken in order, any other character is copied.
std::string FormatMessage(std::string_view pattern, std::initializer_list<std::string_view> args);

// Because it never returns, a function with a result may end in this call without a return
// statement.
[[noreturn]] void DatabaseError(std::string_view message,
                                std::source_location where = std::source_location::current());
// The views in `args` need to live only for the call, since the text is copied into the exception.
// Temporaries such as std::to_string(v) are therefore fine.
[[noreturn]] void DatabaseErrorFmt(std::string_view pattern,
                                   std::initializer_list<std::string_view> args,
                                   std::source_location where = std::source_location::current());

// The class library's message texts.
namespace msg {
inline constexpr std::string_view kDataSetClosed =
    "Cannot perform this operation on a closed dataset";
inline constexpr std::string_view kDataSetOpen = "Cannot perform this operation on an open dataset";
inline constexpr std::string_view kNotEditing = "Dataset not in edit or insert mode";
inline constexpr std::string_view kDataSetEmpty =
    "Cannot perform this operation on an empty dataset";
inline constexpr std::string_view kDataSetReadOnly = "Cannot modify a read-only dataset";
inline constexpr std::string_view kFieldNotFound = "Field '%s' not found";
// Takes the dataset's name first, then the field's.
inline constexpr std::string_view kDataSetFieldNotFound = "%s: Field '%s' not found";
inline constexpr std::string_view kFieldReadOnly = "Field '%s' cannot be modified";
inline constexpr std::string_view kFieldRequired = "Field '%s' must have a value";
inline constexpr std::string_view kFieldNameMissing = "Field name missing";
inline constexpr std::string_view kDuplicateFieldName = "Duplicate field name '%s'";
inline constexpr std::string_view kDuplicateIndexName = "Duplicate index name '%s'";
inline constexpr std::string_view kNoIndexForFields = "'%s' has no index for fields '%s'";
inline constexpr std::string_view kIndexNotFound = "Index '%s' not found";
inline constexpr std::string_view kUnknownFieldType = "Field '%s' is of unknown type";
inline constexpr std::string_view kUnsupportedFieldType = "Field '%s' is of an unsupported type";
inline constexpr std::string_view kNotIndexField =
    "Field '%s' is not indexed and cannot be modified";
inline constexpr std::string_view kNoActiveIndex = "No index currently active";
inline constexpr std::string_view kFieldIndexError = "Field index out of range";
inline constexpr std::string_view kIndexFieldMissing = "Cannot access index field '%s'";
inline constexpr std::string_view kCircularDataLink = "Circular datalinks are not allowed";
inline constexpr std::string_view kRecordNotFound = "Record not found";
inline constexpr std::string_view kBookmarkNotFound = "Bookmark not found";
inline constexpr std::string_view kUnsupportedFunction = "Unsupported function";
inline constexpr std::string_view kFilterAccess = "Cannot access field '%s' in a filter";
// Takes the field's display name, then the name of the requested type.
inline constexpr std::string_view kFieldAccessError = "Cannot access field '%s' as type %s";
inline constexpr std::string_view kInvalidInteger = "'%s' is not a valid integer value";
inline constexpr std::string_view kInvalidFloat = "'%s' is not a valid floating point value";
// Takes the refused text first and the field second. TField raises it as EDatabaseError, unlike
// the integer, float, date and BCD texts, which it throws as EConvertError.
inline constexpr std::string_view kInvalidBoolean =
    "'%s' is not a valid boolean value for field '%s'";
inline constexpr std::string_view kInvalidDate = "'%s' is not a valid date";
inline constexpr std::string_view kInvalidTime = "'%s' is not a valid time";
inline constexpr std::string_view kInvalidDateTime = "'%s' is not a valid date and time";
inline constexpr std::string_view kInvalidBcd = "'%s' is not a valid BCD value";
// Takes value, field, lowest and highest, in that order; numbers must already be text.
inline constexpr std::string_view kFieldRangeError =
    "%s is not a valid value for field '%s'. The allowed range is %s to %s";
// Takes the field, then the characters that the codec refused.
inline constexpr std::string_view kTextNotStorable =
    "Field '%s' cannot hold the character '%s' in its character set. Replace or remove it "
    "and try again.";
inline constexpr std::string_view kRecordTooLarge = "Record size of %s bytes is too large";
}  // namespace msg

}  // namespace lks::dataset
