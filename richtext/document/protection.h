#pragma once

#include <cstdint>

#include "platform/small_set.h"

namespace lks::richtext {

// What the text protects from editing (bit numbers of ProtectedProp).
enum class TProtectProp : uint8_t {
    ppProtected,                   // characters with afsProtected
    ppHidden,                      // hidden characters
    ppIsInsertpoint,               // merge markers cannot be overwritten
    ppAutomatic,                   // merged values
    ppIsInvisible,                 // characters measured with zero width
    ppParProtected,                // paragraphs flagged as protected
    ppProtectSelectedTextToo,      // editing layer
    ppDontCopyProtectedAttribute,  // editing layer
    ppDontUseAttrOfProtected,      // editing layer
    ppNoEditAfterProtection,       // no typing right after a protected run
    ppInsertBetweenProtectedPar,   // a paragraph end may always be typed at
    ppAllExceptForEditFields,      // editing layer
};
using TProtectProps = platform::SmallSet<TProtectProp, uint16_t>;

// Style bits left out of a protected run's key: bold, italic, hyperlink, superscript,
// subscript, underline and strikeout.
inline constexpr uint32_t kRunKeyIgnoredStyles = 0x61F;
// The longest run text OnProtectedChange receives.
inline constexpr int32_t kMaxReportedRun = 254;
// Cell data lock values from this one up make a cell refuse input.
inline constexpr uint8_t kCellLockedMask = 0xF0;

// Style bits InvalidateStyledParagraphs looks for.
inline constexpr uint32_t kStyledHyperlink = 0x4;
inline constexpr uint32_t kStyledInsertpoint = 0x80;
inline constexpr uint32_t kStyledAutomatic = 0x100;
inline constexpr uint32_t kStyledHidden = 0x800;
inline constexpr uint32_t kStyledObject = 0x20000;
inline constexpr uint32_t kStyledAny =
    kStyledHyperlink | kStyledInsertpoint | kStyledAutomatic | kStyledHidden | kStyledObject;

}  // namespace lks::richtext
