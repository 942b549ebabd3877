#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "richtext/document/number_styles.h"

namespace lks::richtext {
class TRtCustomRtfEdit;
}

namespace lks::letters {

// The operations of the rich-text component and its attribute control that the dialogs run
// on an editor. Each changes the text only when the editor's text may change.

// Whether the caret's paragraph is a table cell.
bool InTable(const richtext::TRtCustomRtfEdit& editor);

// The left and right indent of the caret's table, in twips.
void SetTableIndents(richtext::TRtCustomRtfEdit& editor, int32_t left, int32_t right);

// The number style of the caret's paragraph; wp_none when it has none.
richtext::TRtNumberStyle OutlineStyle(richtext::TRtCustomRtfEdit& editor);
// Numbers (or bullets) the selected paragraphs in style.
void SetOutlineStyle(richtext::TRtCustomRtfEdit& editor, richtext::TRtNumberStyle style);

// The font of the insert attribute; empty for a font number above 98.
std::string FontName(const richtext::TRtCustomRtfEdit& editor);
// The font of the selection, or of the insert attribute without one.
void SetFontName(richtext::TRtCustomRtfEdit& editor, std::string_view name);

// Removes every tab stop of the selected paragraphs.
void ClearTabStops(richtext::TRtCustomRtfEdit& editor);

// Moves the caret one character.
void CaretLeft(richtext::TRtCustomRtfEdit& editor);
void CaretRight(richtext::TRtCustomRtfEdit& editor);

}  // namespace lks::letters
