/*
 * Embeds edit, combo box, check box and memo controls in a text, as live controls, as painted
 * pictures, as stored properties and data, and as HTML. The shared template styles, parents and
 * places the live control, with hooks such as BeforeShow for the differences between them. HTML is
 * read in steps: ReadHTMLTag takes the opening element and resets the reading state,
 * ReadHTMLSubTag answers false at the closing tag, and AddHTMLChar fills combo box items or memo
 * lines in between. Combo box and memo keep their lines as stream data, apart from the properties.
 */
#include "richtext/document/form_controls.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <iterator>
#include <optional>

#include "platform/text_case.h"
#include "platform/utf16.h"
#include "platform/windows1252.h"
#include "richtext/document/engine_messages.h"
#include "richtext/document/engine_state.h"
#include "richtext/document/html_text.h"
#include "richtext/document/rtf_text.h"
#include "richtext/document/shape_object.h"
#include "richtext/document/units.h"

namespace lks::richtext {
namespace {

// Where a control waits while it is not shown.
constexpr int kHiddenLeft = -1000;
constexpr int kDefaultPixelsPerInch = 96;

// Reads from the current position to the end, so the stream must hold nothing after the object's
// data.
std::string RestOf(std::istream& stream) {
    return {std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
}

// Bytes of a file or stream as UTF-8: taken as they are when valid, else as Windows-1252.
std::string AsUtf8(std::string_view bytes) {
    return platform::IsValidUtf8(bytes) ? std::string(bytes) : platform::Windows1252ToUtf8(bytes);
}

// The height the HTML elements give an edit, a combo box and a check box.
constexpr int32_t kHTMLControlHeight = 300;
// Twips of a memo's row and column per point of its font.
constexpr int32_t kRowTwipsPerPoint = 28;
constexpr int32_t kColumnTwipsPerPoint = 7;
constexpr int32_t kFallbackFontSize = 10;

bool IsTag(std::string_view tag, std::string_view name) {
    return platform::EqualsIgnoringAsciiCase(tag, name);
}

// The limit applies to the result of HTMLAttrText, not to the raw attribute.
std::string HTMLName(std::string_view value) {
    return CutUtf8(HTMLAttrText(value), kMaxHTMLName);
}

// rows (or columns) of the element times twips of one, bounded; nothing for none.
std::optional<int32_t> HTMLSize(std::string_view value, int32_t twipsEach) {
    const int64_t count = ParseHTMLAttrNumber(value);
    if (count <= 0) return std::nullopt;
    // The product is formed in 64 bits and bounded before it is narrowed, so a large count is cut
    // to the limit instead of wrapping. Three rows at 280 twips give 840.
    return static_cast<int32_t>(std::min<int64_t>(count * twipsEach, kMaxHTMLObjectTwips));
}

// An object without an owner text, or one whose text reports no positive resolution, counts as 96
// pixels per inch. The result is therefore fit to be a divisor.
int ScreenPixelsPerInch(const TRtObject& object) {
    const int ppi = object.OwnerText() != nullptr ? object.OwnerText()->ScreenPixelsPerInch() : 0;
    return ppi > 0 ? ppi : kDefaultPixelsPerInch;
}

}  // namespace

// ------------------------------------------------------------------ shared

template <typename Control>
FormControlObject<Control>::FormControlObject() {
    // The control starts hidden and far to the left until ShowControl places it. Its tag and both
    // callbacks hold this object's address, so they are valid only while the object lives and
    // stays where it is.
    SetIsFormControl(true);
    control_.SetTag(this);
    control_.SetLeft(kHiddenLeft);
    control_.SetVisible(false);
    control_.SetOnExit([this] { CancelEdit(); });
    control_.SetOnChange([this] { Change(); });
}

// Gives the control its looks and parent first, then runs the BeforeShow hook, and only then shows
// and places it. ShowsAfterPlacing decides whether it turns visible before or after its bounds are
// set.
template <typename Control>
void FormControlObject<Control>::ShowControl() {
    IsVisibleInText();
    control_.SetMouse(MouseHandlers());
    control_.SetFont(Font());
    control_.SetFontColor(FontColor());
    control_.SetColor(Color());
    // The owner's editor host wins over the object's own parent window; with neither, the control
    // keeps the parent it has. An unchanged parent is not assigned again.
    ObjectParentWindow host = OwnerText() != nullptr ? OwnerText()->EditorControlHost() : nullptr;
    if (host == nullptr) host = ParentWindow();
    if (host != nullptr && control_.Parent() != host) control_.SetParent(host);
    control_.StateChanged();  // the looks just assigned
    BeforeShow();
    if (!ShowsAfterPlacing()) control_.SetVisible(true);
    const platform::PixelRect& now = control_.Bounds();
    // Unchanged bounds are not set again. Unless ComparesHeight holds, a different height alone
    // does not count: a control 21 high in a rectangle 24 high stays as it is when position and
    // width agree.
    const bool same = now.left == ControlRect().left && now.top == ControlRect().top &&
                      now.Width() == ControlRect().Width() &&
                      (!ComparesHeight() || now.Height() == ControlRect().Height());
    if (!same)
        control_.SetBounds(ControlRect().left, ControlRect().top, ControlRect().Width(),
                           ControlRect().Height());
    else if (RepaintsWhenPlaced())
        control_.Repaint();
    if (ShowsAfterPlacing()) control_.SetVisible(true);
    ValidateEditorArea();
}

template <typename Control>
std::string FormControlObject<Control>::HTMLNameAttribute() const {
    return "NAME=\"" + EscapeHTML(ObjName()) + "\"";
}

// Attributes take effect in their order, and NAME also empties the text: NAME=a TEXT=b ends with
// the text b. VALUE counts as text only when the caller asks for it, which the edit does and the
// combo box and check box do not.
template <typename Control>
void FormControlObject<Control>::ReadHTMLNameAndText(std::span<const HTMLAttribute> attributes,
                                                     bool valueIsText) {
    for (const HTMLAttribute& a : attributes) {
        if (IsTag(a.Name, "NAME")) {
            SetObjName(HTMLName(a.Value));
            SetText({});
        } else if (IsTag(a.Name, "TEXT") || (valueIsText && IsTag(a.Name, "VALUE"))) {
            SetText(HTMLAttrText(a.Value));
        }
    }
}

template <typename Control>
std::string FormControlObject<Control>::GetFileFilter() {
    return EngineString(msgFileFilterText);
}

// Converts a length given in pixels at 96 per inch to the canvas resolution: 14 becomes 28 at 192.
// Without a canvas, or with a resolution of 0, the length stays as it is.
template <typename Control>
int FormControlObject<Control>::Scaled(int n) const {
    const int dpi = PaintCanvas() != nullptr ? PaintCanvas()->DpiX() : kDefaultPixelsPerInch;
    return MulDiv(n, dpi > 0 ? dpi : kDefaultPixelsPerInch, kDefaultPixelsPerInch);
}

// The caller must have checked that there is a canvas. dx is in canvas pixels, already scaled, and
// is added to a margin of one scaled pixel. Each pushed clip needs its pop, or later drawing stays
// confined to this rectangle.
template <typename Control>
void FormControlObject<Control>::PaintText(const std::string& text, int dx) {
    PaintCanvas()->FillRect(PaintRect(), Color());
    PaintCanvas()->SetFont(Font(), FontColor());
    PaintCanvas()->PushClip(PaintRect());
    PaintCanvas()->TextOut(PaintRect().left + Scaled(1) + dx, PaintRect().top + Scaled(1), text);
    PaintCanvas()->PopClip();
}

// ------------------------------------------------------------------ edit

TRtOEdit::TRtOEdit() {
    control().SetSingleBorder(true);
}

void TRtOEdit::SetText(std::string text) {
    // The control and the object each hold the text. The control gets it first, because the move
    // in the next line gives the string away.
    control().SetText(text);
    TRtObject::SetText(std::move(text));
}

void TRtOEdit::SetAsString(std::string caption, std::string value) {
    (void)caption;
    SetText(std::move(value));
}

void TRtOEdit::LoadDataFromStream(std::istream& stream) {
    std::string bytes = RestOf(stream);
    // Stored edit text ends at its first zero byte: "ab", a zero and "cd" give "ab". Cutting
    // before the conversion keeps leftover bytes from deciding whether the text counts as UTF-8.
    bytes.resize(std::strlen(bytes.c_str()));
    SetText(AsUtf8(bytes));
}

void TRtOEdit::Paint() {
    if (PaintCanvas() == nullptr) return;
    // The live control gives way to its picture, which is drawn in the same place in the text.
    HideControl();
    PaintText(GetText());
}

void TRtOEdit::WriteHTML(std::string& html, std::string_view path) {
    (void)path;
    html += "<INPUT " + HTMLNameAttribute() + " TYPE=text TEXT=\"" + EscapeHTML(GetText()) +
            "\"></INPUT>";
}

bool TRtOEdit::ReadHTMLTag(std::string_view tagName, std::span<const HTMLAttribute> attributes) {
    if (!IsTag(tagName, "INPUT")) return false;
    ReadHTMLNameAndText(attributes, true);
    SetHeightTW(kHTMLControlHeight);
    return false;
}

bool TRtOEdit::ReadHTMLSubTag(std::string_view tagName) {
    return !IsTag(tagName, "/INPUT");
}

void TRtOEdit::WriteProperties(PropertyWriter& writer) const {
    TRtObject::WriteProperties(writer);
    WriteFontAndColor(writer, platform::colors::kWindow);
    writer.String("Text", control().Text());
}

bool TRtOEdit::ReadProperty(const ObjectProperty& p) {
    // Both name and kind must match. Anything else goes on to the font and colour reader and then
    // to the base class, and the answer tells whether one of them took the property.
    if (p.Kind == ObjectProperty::Type::String && p.Name == "Text") {
        SetText(p.String);
        return true;
    }
    return ReadFontAndColor(p) || TRtObject::ReadProperty(p);
}

// ------------------------------------------------------------------ combo box

TRtOComboBox::TRtOComboBox() = default;

void TRtOComboBox::SetAsString(std::string caption, std::string value) {
    (void)caption;
    SetText(value);
    const int32_t index = control().IndexOf(value);
    // A listed value is selected. For an unlisted one a drop-down list gets index -1, having no
    // free text, while the other styles show the value itself and leave the index alone.
    if (index >= 0 || style_ == TComboBoxStyle::csDropDownList)
        SetItemIndex(index);
    else
        control().SetText(std::move(value));
}

void TRtOComboBox::SetComboboxStyle(TComboBoxStyle style) {
    style_ = style;
    control().SetStyle(style);
    control().StateChanged();
}

void TRtOComboBox::SetItemIndex(int32_t index) {
    // The wanted index is remembered beside the control, so that it can be applied again once the
    // items have been loaded or the control is first shown.
    itemIndexValue_ = index;
    control().SetItemIndex(index);
}

void TRtOComboBox::SetItems(std::vector<std::string> items) {
    control().SetItems(std::move(items));
}

// Converts screen pixels to twips, 1440 to the inch: 120 pixels at 96 per inch are 1800 twips.
int32_t TRtOComboBox::GetNaturalWidth() {
    return MulDiv(control().Width(), 1440, ScreenPixelsPerInch(*this));
}

int32_t TRtOComboBox::GetNaturalHeight() {
    return MulDiv(control().Height(), 1440, ScreenPixelsPerInch(*this));
}

void TRtOComboBox::LoadDataFromStream(std::istream& stream) {
    // The text shown stays what was stored, also beside a selected item.
    const std::string text = control().Text();
    control().SetItems(SplitTextLines(RestOf(stream)));
    // The items must be in place first, since the index read earlier as a property points into
    // them.
    control().SetItemIndex(itemIndexValue_);
    if (style_ != TComboBoxStyle::csDropDownList) control().SetText(text);
}

// Stores only the list; the text and the selected index travel as properties. The joined lines
// must stay readable by SplitTextLines, which takes them apart on loading.
void TRtOComboBox::SaveDataToStream(std::ostream& stream) {
    const std::string lines = JoinTextLines(control().Items());
    stream.write(lines.data(), static_cast<std::streamsize>(lines.size()));
}

void TRtOComboBox::BeforeShow() {
    // Style and index are applied at the first showing only. Doing it again would put the
    // remembered index back over a choice made in the control since.
    if (styleApplied_) return;
    control().SetStyle(style_);
    control().SetItemIndex(itemIndexValue_);
    styleApplied_ = true;
}

void TRtOComboBox::Paint() {
    if (PaintCanvas() == nullptr) return;
    HideControl();
    PaintText(GetText());
}

void TRtOComboBox::WriteHTML(std::string& html, std::string_view path) {
    (void)path;
    html += "<SELECT " + HTMLNameAttribute() + " TYPE=text>";
    // The line break after an item does not come back as part of it, because AddHTMLChar skips
    // both break characters.
    for (const std::string& item : Items()) html += "<OPTION>" + EscapeHTML(item) + "\n\r";
    html += "</SELECT>";
}

bool TRtOComboBox::ReadHTMLTag(std::string_view tagName,
                               std::span<const HTMLAttribute> attributes) {
    if (!IsTag(tagName, "SELECT")) return false;
    ReadHTMLNameAndText(attributes, false);
    SetHeightTW(kHTMLControlHeight);
    control().SetItems({});
    // With no item open, characters before the first OPTION are dropped. The converter is reset
    // too, so that nothing left from an earlier element runs into this one.
    optionIndex_ = -1;
    htmlChars_ = {};
    return true;
}

bool TRtOComboBox::ReadHTMLSubTag(std::string_view tagName) {
    if (IsTag(tagName, "/SELECT")) return false;
    // An OPTION within the limit adds an empty item and makes it the target of AddHTMLChar, with a
    // fresh converter. Other tags inside the element change nothing.
    if (IsTag(tagName, "OPTION") && Items().size() < kMaxHTMLItems) {
        control().AddItem({});
        optionIndex_ = static_cast<int32_t>(Items().size()) - 1;
        htmlChars_ = {};
    }
    return true;
}

void TRtOComboBox::AddHTMLChar(char16_t c) {
    if (optionIndex_ < 0 || optionIndex_ >= static_cast<int32_t>(Items().size())) return;
    if (c == u'\r' || c == u'\n') return;  // items are single lines
    std::string piece;
    // The converter lives between calls because a character can take two UTF-16 units, so piece
    // may come back empty.
    htmlChars_.Append(piece, c);
    // The limit counts bytes of UTF-8, and a piece goes in whole or not at all, so no character is
    // cut. One byte below the limit, a two-byte piece is dropped.
    if (Items()[static_cast<std::size_t>(optionIndex_)].size() + piece.size() > kMaxHTMLValue)
        return;
    if (!piece.empty()) control().AppendToItem(optionIndex_, piece);
}

void TRtOComboBox::WriteProperties(PropertyWriter& writer) const {
    TRtObject::WriteProperties(writer);
    WriteFontAndColor(writer, std::nullopt);
    writer.String("Text", control().Text());
    writer.Integer("ComboboxStyle", static_cast<int32_t>(style_));
    // Taken from the control rather than from the remembered value, so a selection the user made
    // is what gets stored.
    writer.Integer("ItemIndex", control().ItemIndex());
}

bool TRtOComboBox::ReadProperty(const ObjectProperty& p) {
    using Type = ObjectProperty::Type;
    if (p.Kind == Type::String && p.Name == "Text") {
        SetText(p.String);
    } else if (p.Kind == Type::Integer && p.Name == "ComboboxStyle") {
        // A number outside the enumeration leaves the style unchanged, yet the property still
        // counts as read.
        if (p.Integer >= 0 &&
            p.Integer <= static_cast<int32_t>(TComboBoxStyle::csOwnerDrawVariable))
            SetComboboxStyle(static_cast<TComboBoxStyle>(p.Integer));
    } else if (p.Kind == Type::Integer && p.Name == "ItemIndex") {
        // The items follow as data; the index is applied once they are there.
        itemIndexValue_ = p.Integer < 0 ? -1 : p.Integer;
    } else {
        return ReadFontAndColor(p) || TRtObject::ReadProperty(p);
    }
    return true;
}

// ------------------------------------------------------------------ check box

bool IsCheckBoxYesWord(std::string_view value) {
    static constexpr std::array<std::string_view, 5> kYesWords = {"1", ".T.", "TRUE", "YES", "X"};
    for (std::string_view yes : kYesWords)
        if (platform::EqualsIgnoringAsciiCase(value, yes)) return true;
    const std::string& own = Engine().CheckBoxYesWord();
    // The configured word is compared only when there is one; otherwise an empty value would match
    // it and check the box.
    return !own.empty() && platform::EqualsIgnoringAsciiCase(value, own);
}

TRtOCheckBox::TRtOCheckBox() {
    // Left-justified means text on the left and the box at the right edge, as Paint draws it.
    control().SetAlignment(TLeftRight::taLeftJustify);
}

void TRtOCheckBox::SetText(std::string text) {
    control().SetCaption(text);
    control().StateChanged();
    TRtObject::SetText(std::move(text));
}

void TRtOCheckBox::SetAsString(std::string caption, std::string value) {
    // The value is judged before it is moved away. SetText also overwrites the control's caption,
    // so the real caption must be assigned after it: caption "Member" with value "X" stores "X",
    // shows "Member" and checks the box.
    const bool checked = IsCheckBoxYesWord(value);
    SetText(std::move(value));
    control().SetCaption(std::move(caption));
    control().StateChanged();
    SetChecked(checked);
}

void TRtOCheckBox::SetAlignment(TLeftRight alignment) {
    control().SetAlignment(alignment);
    control().StateChanged();
}

void TRtOCheckBox::WriteHTML(std::string& html, std::string_view path) {
    (void)path;
    html += "<INPUT " + HTMLNameAttribute() + " TYPE=CHECKBOX TEXT=\"" + EscapeHTML(StoredText()) +
            "\"></INPUT>";
}

bool TRtOCheckBox::ReadHTMLTag(std::string_view tagName,
                               std::span<const HTMLAttribute> attributes) {
    if (!IsTag(tagName, "INPUT")) return false;
    ReadHTMLNameAndText(attributes, false);
    SetHeightTW(kHTMLControlHeight);
    return true;
}

bool TRtOCheckBox::ReadHTMLSubTag(std::string_view tagName) {
    return !IsTag(tagName, "/INPUT");
}

int32_t TRtOCheckBox::GetNaturalHeight() {
    return MulDiv(control().Height(), 1440, ScreenPixelsPerInch(*this));
}

void TRtOCheckBox::Paint() {
    if (PaintCanvas() == nullptr) return;
    const bool boxLeft = Alignment() == TLeftRight::taRightJustify;
    PaintText(GetText(), boxLeft ? Scaled(15) : 0);
    // At 96 pixels per inch the box is 14 wide. On the left it spans 1 to 15 and the text starts
    // at 16; on the right, with an edge at 100, it spans 82 to 96.
    const int x = boxLeft ? PaintRect().left + Scaled(1) : PaintRect().right - Scaled(18);
    const platform::PixelRect box{x, PaintRect().top + Scaled(1), x + Scaled(14),
                                  PaintRect().top + Scaled(15)};
    // A checked box is filled solid, and the frame is drawn over the fill in either state.
    if (Checked()) PaintCanvas()->FillRect(box, platform::colors::kBlack);
    PaintCanvas()->SetPen(platform::colors::kBlack, Scaled(1));
    PaintCanvas()->FrameRect(box);
}

void TRtOCheckBox::WriteProperties(PropertyWriter& writer) const {
    TRtObject::WriteProperties(writer);
    WriteFontAndColor(writer, std::nullopt);
    writer.String("Text", StoredText());
    writer.Boolean("Checked", Checked());
    writer.Integer("Alignment", static_cast<int32_t>(Alignment()));
}

bool TRtOCheckBox::ReadProperty(const ObjectProperty& p) {
    using Type = ObjectProperty::Type;
    if (p.Kind == Type::String && p.Name == "Text") {
        SetText(p.String);
    } else if (p.Kind == Type::Boolean && p.Name == "Checked") {
        SetChecked(p.Boolean);
    } else if (p.Kind == Type::Integer && p.Name == "Alignment") {
        // A number other than the one for right-justified reads as left-justified, so a stray
        // value cannot become an invalid alignment.
        SetAlignment(p.Integer == static_cast<int32_t>(TLeftRight::taRightJustify)
                         ? TLeftRight::taRightJustify
                         : TLeftRight::taLeftJustify);
    } else {
        return ReadFontAndColor(p) || TRtObject::ReadProperty(p);
    }
    return true;
}

// ------------------------------------------------------------------ memo

TRtOMemo::TRtOMemo() {
    // Undoes the hiding done by the shared constructor; the control still waits at the far left
    // position until it is placed.
    control().SetVisible(true);
}

void TRtOMemo::SetAsString(std::string caption, std::string value) {
    (void)caption;
    // The text goes to the control alone, which is also where painting, saving and the HTML output
    // take it from.
    control().SetText(value);
}

void TRtOMemo::LoadDataFromStream(std::istream& stream) {
    control().SetLines(SplitTextLines(RestOf(stream)));
}

void TRtOMemo::SaveDataToStream(std::ostream& stream) {
    const std::string lines = JoinTextLines(control().Lines());
    stream.write(lines.data(), static_cast<std::streamsize>(lines.size()));
}

void TRtOMemo::Paint() {
    if (PaintCanvas() == nullptr) return;
    HideControl();
    PaintCanvas()->FillRect(PaintRect(), Color());
    PaintCanvas()->SetFont(Font(), FontColor());
    const int height = PaintCanvas()->LineMetrics().Height;
    // Leaving before the clip is pushed keeps push and pop paired, and a positive height
    // guarantees that each line moves y down.
    if (height <= 0) return;
    PaintCanvas()->PushClip(PaintRect());
    int y = PaintRect().top;
    for (const std::string& line : control().Lines()) {
        if (y + height >= PaintRect().bottom) break;
        PaintCanvas()->TextOut(PaintRect().left, y, line);
        y += height;
    }
    PaintCanvas()->PopClip();
}

// A 10 point font gives 280 twips a row. Sizes that round below 1 count as 10 points, so the
// result is at least 28 and WriteHTML can divide by it; ColumnTwips follows the same rule.
int32_t TRtOMemo::RowTwips() const {
    const auto size = static_cast<int32_t>(std::lround(Font().PointSize));
    return (size >= 1 ? size : kFallbackFontSize) * kRowTwipsPerPoint;
}

int32_t TRtOMemo::ColumnTwips() const {
    const auto size = static_cast<int32_t>(std::lround(Font().PointSize));
    return (size >= 1 ? size : kFallbackFontSize) * kColumnTwipsPerPoint;
}

void TRtOMemo::WriteHTML(std::string& html, std::string_view path) {
    (void)path;
    // Sizes are rounded down to whole rows and columns: a height of 900 twips at 10 points is
    // written as 3 rows, which read back as 840.
    html += "<TEXTAREA " + HTMLNameAttribute() + " ROWS=\"" +
            std::to_string(HeightTW() / RowTwips()) + "\" COLS=\"" +
            std::to_string(WidthTW() / ColumnTwips()) + "\">" + EscapeHTML(control().Text()) +
            "</TEXTAREA>";
}

bool TRtOMemo::ReadHTMLTag(std::string_view tagName, std::span<const HTMLAttribute> attributes) {
    if (!IsTag(tagName, "TEXTAREA")) return false;
    for (const HTMLAttribute& a : attributes) {
        if (IsTag(a.Name, "NAME")) {
            SetObjName(HTMLName(a.Value));
        } else if (IsTag(a.Name, "ROWS")) {
            // A missing, zero or negative count leaves the size as it was. Rows and columns are
            // measured with the font the object has at this moment.
            if (const auto twips = HTMLSize(a.Value, RowTwips())) SetHeightTW(*twips);
        } else if (IsTag(a.Name, "COLS")) {
            if (const auto twips = HTMLSize(a.Value, ColumnTwips())) SetWidthTW(*twips);
        }
    }
    // Lines, byte count and a pending carriage return from an earlier element must not reach this
    // one.
    control().SetLines({});
    htmlChars_ = {};
    htmlBytes_ = 0;
    afterCR_ = false;
    return true;
}

bool TRtOMemo::ReadHTMLSubTag(std::string_view tagName) {
    return !IsTag(tagName, "/TEXTAREA");
}

void TRtOMemo::AddHTMLChar(char16_t c) {
    // The limit is tested before adding, so the last piece may pass it by a few bytes; a line
    // break counts as one.
    if (htmlBytes_ >= kMaxHTMLContent) return;
    const bool lf = c == u'\n';
    // A carriage return, a line feed or the pair of them makes one break. In "a\r\nb" the \r adds
    // the line, the \n after it is skipped, and b lands on the second line.
    if (c == u'\r' || (lf && !afterCR_)) {
        if (Lines().empty()) control().AddLine();  // the break ends an empty first line
        control().AddLine();
        ++htmlBytes_;
    } else if (!lf) {
        std::string piece;
        htmlChars_.Append(piece, c);
        htmlBytes_ += piece.size();
        if (!piece.empty()) control().AppendToLastLine(piece);
    }
    // Set last, because the test above needs to know about the character before this one.
    afterCR_ = c == u'\r';
}

void TRtOMemo::WriteProperties(PropertyWriter& writer) const {
    TRtObject::WriteProperties(writer);
    // The lines are not written as a property; SaveDataToStream stores them.
    WriteFontAndColor(writer, std::nullopt);
}

bool TRtOMemo::ReadProperty(const ObjectProperty& p) {
    return ReadFontAndColor(p) || TRtObject::ReadProperty(p);
}

// The template's members are defined in this source file, so each control type needs its
// instantiation here, or other files using it fail to link.
template class FormControlObject<EditControl>;
template class FormControlObject<TRtEmbeddedComboBox>;
template class FormControlObject<CheckBoxControl>;
template class FormControlObject<MemoControl>;

// ------------------------------------------------------------------ registration

void RegisterFormControlClasses(EngineState& engine) {
    // Works on the engine passed in, since this runs inside the EngineState constructor, before
    // Engine() can answer.
    auto& registry = engine.ClassRegistry();
    registry.RegisterClassOnce(ClassInfoOf<TRtOShape>("TRtOShape"));
    registry.RegisterClassOnce(ClassInfoOf<TRtOEdit>("TRtOEdit"));
    registry.RegisterClassOnce(ClassInfoOf<TRtOComboBox>("TRtOComboBox"));
    registry.RegisterClassOnce(ClassInfoOf<TRtOCheckBox>("TRtOCheckBox"));
    registry.RegisterClassOnce(ClassInfoOf<TRtOMemo>("TRtOMemo"));
}

}  // namespace lks::richtext
