/*
 * Carries out the dialogs' text commands as free functions on an editor that is passed in, keeping
 * no state of their own. The queries read the caret's paragraph or the current attribute. Setting
 * table indents, numbering or a font asks BeginChange first and gives up when it refuses, then
 * edits the editor's text input, repaints and ends with DoChange. Paragraphs and attributes refer
 * to number styles and fonts by number, so these are first found or added in the document's
 * tables.
 */
#include "letters/dialogs/editor_commands.h"


#include "richtext/document/rtf_text_io.h"
#include "richtext/editor/qt/custom_rtf_edit.h"

namespace lks::letters {

using richtext::TParagraph;
using richtext::TRtNumberStyle;

namespace {

constexpr int kLastFontNumber = 98;
// A character position in the WingDings font, so SetOutlineStyle sets that font together with it.
constexpr char16_t kBulletChar = 108;
constexpr uint32_t kNumberStyleBit = uint32_t{1} << 15;

}  // namespace

bool InTable(const richtext::TRtCustomRtfEdit& editor) {
    const TParagraph* par = editor.RtfText().Cursor().Par;
    return par != nullptr && par->IsTableCell();
}

void SetTableIndents(richtext::TRtCustomRtfEdit& editor, int32_t left, int32_t right) {
    if (!editor.BeginChange()) return;
    editor.RtfText().SetTableIndents(false, left, right);
    editor.update();
    editor.DoChange();
}

TRtNumberStyle OutlineStyle(richtext::TRtCustomRtfEdit& editor) {
    richtext::TRtRTFTextInput& text = editor.RtfText();
    const TParagraph* par = text.Cursor().Par;
    // Number 0 means no style and is not looked up.
    if (par == nullptr || par->NumberStyle() == 0) return TRtNumberStyle::wp_none;
    return StyleKind(text.NumberStyles().GetStyle(par->NumberStyle()));
}

void SetOutlineStyle(richtext::TRtCustomRtfEdit& editor, TRtNumberStyle style) {
    richtext::TRtRTFTextInput& text = editor.RtfText();
    // Asked before the font and number style are added, so a refused change leaves the document's
    // tables alone.
    if (!editor.BeginChange()) return;
    TParagraph props;
    if (style != TRtNumberStyle::wp_none) {
        std::u16string before;
        std::u16string after;
        uint8_t font = 0;
        switch (style) {
            case TRtNumberStyle::wp_bullet:
                before.assign(1, kBulletChar);
                font = static_cast<uint8_t>(text.Header().AddFontName("WingDings"));
                break;
            case TRtNumberStyle::wp_lg_a:
            case TRtNumberStyle::wp_a:
                after = u")";
                break;
            default:
                after = u".";
                break;
        }
        const auto indent = static_cast<int16_t>(std::abs(text.Options().NumberingIndent));
        props.SetNumberStyle(text.NumberStyles().FindOrAddStyle(
            MakeNumberStyle(style, before, after, indent, font)));
    }
    // For wp_none props is still a fresh paragraph, which takes the numbering away; the mask
    // limits the change to the number style.
    text.ApplyParagraphProps(props, {}, kNumberStyleBit);
    editor.update();
    editor.DoChange();
}

std::string FontName(const richtext::TRtCustomRtfEdit& editor) {
    const int number = editor.GetCurrentAttr().FontNr;
    // Font 98 is still looked up, 99 gives an empty name.
    if (number > kLastFontNumber) return {};
    return editor.RtfText().Header().Fonts().FontNames()[static_cast<std::size_t>(number)];
}

void SetFontName(richtext::TRtCustomRtfEdit& editor, std::string_view name) {
    if (name.empty() || !editor.BeginChange()) return;
    richtext::TRtRTFTextInput& text = editor.RtfText();
    richtext::TAttr attr = text.CurrentAttr();
    attr.FontNr = static_cast<uint8_t>(text.Header().AddFontName(name));
    text.ApplyAttrTo(attr, richtext::kAttrChangeFont);
    editor.update();
    editor.DoChange();
}

void ClearTabStops(richtext::TRtCustomRtfEdit& editor) {
    constexpr uint8_t kEveryTab = 4;
    editor.SetTabStop(0, kEveryTab, true);
    editor.DoChange();
}

void CaretLeft(richtext::TRtCustomRtfEdit& editor) {
    editor.RtfText().CursorLeft(1, false, true);
}

void CaretRight(richtext::TRtCustomRtfEdit& editor) {
    editor.RtfText().CursorRight(1, false, true);
}

}  // namespace lks::letters
