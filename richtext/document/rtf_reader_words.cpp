// The property words of the RTF reader: characters, paragraphs, borders, tables, the page
// and pictures.

#include <algorithm>
#include <optional>
#include <utility>

#include "richtext/document/engine_state.h"
#include "richtext/document/rtf_reader.h"
#include "richtext/document/rtf_text.h"
#include "richtext/document/units.h"

namespace lks::richtext {

namespace {

// The border kind "\\brdrbtw" gives: not a word's number, which run 0 to 11.
constexpr int32_t kBetweenBorderKind = 12;

// Values beyond 16 bits saturate instead of wrapping: an indent of 40000 becomes 32767, where a
// plain cast would turn it into a negative one.
int16_t ToInt16(int32_t v) {
    return static_cast<int16_t>(std::clamp<int32_t>(v, INT16_MIN, INT16_MAX));
}

// Saturates at both ends: -20 gives 0 and 300 gives 255.
uint8_t ToByte(int32_t v) {
    return static_cast<uint8_t>(std::clamp<int32_t>(v, 0, 255));
}

// Explicit-mask bits of the style sheet.
constexpr uint8_t kCharBold = 1, kCharItalic = 2, kCharUnderline = 4, kCharFont = 8, kCharSize = 16,
                  kCharColor = 32, kCharBackground = 64;
// The bits are combined with OR in the ParMask of a style entry, so every value must stay a
// distinct power of two. The two line spacing words share kParSpacing, as the amount and the way
// it counts are one property.
constexpr uint32_t kParLeft = 1, kParRight = 2, kParFirst = 4, kParBefore = 8, kParSpacing = 32,
                   kParAfter = 64, kParBorders = 128, kParBorderColor = 512, kParAlign = 1024,
                   kParShadeColor = 2048, kParShadeValue = 4096, kParTabs = 8192;

// The product is formed in 64 bits, so two large factors cannot overflow before the division. Half
// the divisor is added away from zero, which with a positive divisor rounds 7 / 2 to 4 and -7 / 2
// to -4; the plain integer division would cut to 3 and -3.
int32_t MulDivRound(int32_t a, int32_t b, int32_t c) {
    // A row whose right edge equals its left edge gets here with a divisor of 0. ApplyCellEnd then
    // raises the result to a width of at least 1.
    if (c == 0) return -1;
    const int64_t p = int64_t{a} * b;
    const int64_t q =
        (p >= 0) == (c > 0) ? (p + (c > 0 ? c : -c) / 2) / c : (p - (c > 0 ? c : -c) / 2) / c;
    return static_cast<int32_t>(std::clamp<int64_t>(q, INT32_MIN, INT32_MAX));
}

// Gives a paragraph word to the template of the next paragraphs and, when there is one, to
// the paragraph being read.
template <typename Change>
void ApplyToBoth(TParagraph& parTemplate, TParagraph* par, Change change) {
    // The change runs once for each paragraph, so it must work from the paragraph it is handed and
    // keep no state between the two calls.
    change(parTemplate);
    if (par != nullptr) change(*par);
}

}  // namespace

// Records which properties a style sets itself. Outside a style definition this does nothing, so
// the word handlers can call it without testing where they are.
void TRtRtfReader::AddParagraphExplicit(uint32_t bits) {
    if (inStyleSheet_ && styleEntry_) styleEntry_->ParMask |= bits;
}

// The character side of the same record. A mask of 0 is allowed and adds nothing;
// SetCharacterStyle passes it for styles that have no bit of their own.
void TRtRtfReader::AddCharExplicit(uint8_t bits) {
    if (inStyleSheet_ && styleEntry_) styleEntry_->CharMask |= bits;
}

// Each control word with a value goes to the function of its family; a word of no family
// changes nothing.
int TRtRtfReader::ApplyProperty(const RtfControlWord& word, int32_t value, bool hasNumber) {
    // This family comes first and returns an optional instead of a bool because its words can
    // insert text, and the result of HandleChar has to reach the caller. An empty optional means
    // that the word belongs to another family.
    if (const std::optional<int> result = ApplyTextInputWord(word.Action, value)) return *result;
    // A family returns true as soon as the word is its own, even when it ignores the value or the
    // place it stands in. That keeps an ignored word from being tried by the families after it.
    if (ApplyCharacterWord(word.Action, value)) return 0;
    if (ApplyCharacterMarkWord(word.Action, value, hasNumber)) return 0;
    if (ApplyParagraphWord(word.Action, value)) return 0;
    if (ApplyParagraphFlagWord(word.Action)) return 0;
    // Shading and border words are passed whole: their names tell a cell's word ("\\clshdng") from
    // a paragraph's, although both carry the same action.
    if (ApplyShadingWord(word, value)) return 0;
    if (ApplyBorderProperty(word, value)) return 0;
    if (ApplyTableWord(word.Action, value)) return 0;
    if (ApplyFontAndColorEntryWord(word.Action, value)) return 0;
    if (ApplyPageWord(word.Action, value)) return 0;
    if (ApplyDocumentWord(word.Action, value)) return 0;
    if (ApplyPictureWord(word.Action, value)) return 0;
    if (ApplyStyleSheetWord(word.Action, value)) return 0;
    if (ApplyNumberingWord(word.Action, value)) return 0;
    ApplySectionAndNoteWord(word.Action, value);
    return 0;
}

// The result can be null, so a caller either tests it or hands it to ApplyToBoth, which does.
TParagraph* TRtRtfReader::PropertyParagraph() const {
    // Inside the style sheet a paragraph word changes only the template (the style being
    // defined), else also the paragraph being read.
    // The list table's levels hold paragraph words of their own.
    return inStyleSheet_ || destination_ == DestinationState::ListTable ? nullptr : CurrentPar;
}

// ------------------------------------------------------------------ characters

std::optional<int> TRtRtfReader::ApplyTextInputWord(RtfAction action, int32_t value) {
    switch (action) {
        case RtfAction::QuoteChar:
            // Numbers other than 3 to 6 insert nothing, yet the word still counts as handled.
            if (value == 3 || value == 4) return HandleChar(u'\'');
            if (value == 5) return HandleChar(u'\u2013');  // character 150 of Windows-1252
            if (value == 6) return HandleChar(u' ');
            return 0;
        case RtfAction::Unicode: {
            // RTF writes the code as a signed 16-bit number, so codes above 32767 arrive negative:
            // -3913 + 65536 = 61623, which is 0xF0B7.
            const char16_t c = static_cast<char16_t>(value < 0 ? value + 65536 : value);
            const int result = HandleChar(c);
            // The count is set anew by each Unicode word, and only after its own character has
            // been handled. It comes from the last UnicodeSkip word.
            skipFallback_ = unicodeSkip_;
            return result;
        }
        case RtfAction::UnicodeSkip:
            // The clamp bounds how much text after a Unicode word can be dropped, whatever number
            // the file gives.
            unicodeSkip_ = std::clamp(value, 0, 16);
            return 0;
        case RtfAction::AnsiCodePage:
            if (value > 0) ansiCodePage_ = value;
            return 0;
        default:
            return std::nullopt;
    }
}

// The explicit bit is set for switching off as well as on: a style that says "\\b0" states "not
// bold", which differs from a style that does not mention bold at all.
void TRtRtfReader::SetCharacterStyle(TOneWrtStyle style, bool on, uint8_t explicitBit) {
    if (on) {
        CurrentAttr.Style.Include(style);
    } else {
        CurrentAttr.Style.Exclude(style);
    }
    AddCharExplicit(explicitBit);
}

// Goes back to default attributes but keeps what is not formatting. The bookmark style and its tag
// are carried over, and the automatic and raw-code styles are set again from the reader's own
// state. A plain assignment of TAttr would cut a bookmark off at the first "\\plain" inside it.
void TRtRtfReader::ResetCharacterAttributes() {
    const bool bookmark = CurrentAttr.Style.Contains(TOneWrtStyle::afsBookmark);
    // The tag has to be saved together with the style, because the assignment below clears both.
    // It is put back only for a bookmark; the tag of an insert point is dropped along with its
    // style.
    const uint16_t tag = CurrentAttr.Tag;
    CurrentAttr = TAttr{};
    CurrentAttr.FontNr = Header()->LoadOptions().Contains(TOneLoadOption::loIgnoreFonts)
                             ? DefaultFont()
                             : MapFont(0);
    fileFont_ = 0;
    if (bookmark) {
        CurrentAttr.Style.Include(TOneWrtStyle::afsBookmark);
        CurrentAttr.Tag = tag;
    }
    if (AutomaticText()) CurrentAttr.Style.Include(TOneWrtStyle::afsAutomatic);
    if (rawMode_) CurrentAttr.Style.Include(TOneWrtStyle::afsIsRTFCode);
    // A skip begun by SkipNumberText ends here.
    skipNumberText_ = false;
}

bool TRtRtfReader::ApplyCharacterWord(RtfAction action, int32_t value) {
    const bool on = value != 0;
    const TLoadOptions& options = Header()->LoadOptions();
    switch (action) {
        case RtfAction::Plain:
            ResetCharacterAttributes();
            return true;
        case RtfAction::Bold:
            SetCharacterStyle(TOneWrtStyle::afsBold, on, kCharBold);
            return true;
        case RtfAction::Italic:
            SetCharacterStyle(TOneWrtStyle::afsItalic, on, kCharItalic);
            return true;
        case RtfAction::Underline:
            SetCharacterStyle(TOneWrtStyle::afsUnderline, on, kCharUnderline);
            return true;
        case RtfAction::HyperLink:
            SetCharacterStyle(TOneWrtStyle::afsHyperLink, on, 0);
            return true;
        case RtfAction::StrikeOut:
            SetCharacterStyle(TOneWrtStyle::afsStrikeOut, on, 0);
            return true;
        case RtfAction::Hidden:
            SetCharacterStyle(TOneWrtStyle::afsHidden, on, 0);
            return true;
        case RtfAction::Protected:
            SetCharacterStyle(TOneWrtStyle::afsProtected, on, 0);
            return true;
        case RtfAction::Super:
            // Outside the body the word is taken but has no effect, so text such as a note's own
            // mark is not raised by it.
            if (destination_ == DestinationState::Body)
                SetCharacterStyle(TOneWrtStyle::afsSuper, on, 0);
            return true;
        case RtfAction::Sub:
            SetCharacterStyle(TOneWrtStyle::afsSub, on, 0);
            return true;
        case RtfAction::NoSuperSub:
            CurrentAttr.Style.Exclude(TOneWrtStyle::afsSuper);
            CurrentAttr.Style.Exclude(TOneWrtStyle::afsSub);
            return true;
        case RtfAction::Font:
            // Inside the font table the word does not choose a font, it opens a new entry. Charset
            // and name are cleared so that nothing of the entry before it remains.
            if (destination_ == DestinationState::FontTable) {
                fontEntryNr_ = value;
                fontEntryCharset_ = 0;
                fontEntryName_.clear();
                return true;
            }
            // A number outside 0 to 98 leaves the current font as it was, and no explicit bit is
            // set.
            if (value < 0 || value > 98) return true;
            // Two numbers are kept: fileFont_ is the file's own, CurrentAttr.FontNr is what it
            // maps to in the document. With loIgnoreFonts the second is the default font, while
            // the first still follows the file.
            fileFont_ = value;
            CurrentAttr.FontNr =
                options.Contains(TOneLoadOption::loIgnoreFonts) ? DefaultFont() : MapFont(value);
            AddCharExplicit(kCharFont);
            return true;
        case RtfAction::FontSize:
            if (options.Contains(TOneLoadOption::loIgnoreFontSize)) {
                CurrentAttr.Size = DefaultSize();
            } else {
                // The size comes in half points and is stored in whole ones: 24 gives 12, and 25
                // gives 12 too. A value of 0 or 1 comes out as 0 and takes the engine's default
                // size; 600 would be 300 points and is held at 255.
                const int32_t points = value / 2;
                CurrentAttr.Size =
                    points == 0 ? static_cast<uint8_t>(Engine().DefaultFontSize()) : ToByte(points);
            }
            AddCharExplicit(kCharSize);
            return true;
        case RtfAction::TextColor:
            SetTextColor(MapColor(value));
            AddCharExplicit(kCharColor);
            return true;
        case RtfAction::BackColor:
            SetBackColor(MapColor(value));
            AddCharExplicit(kCharBackground);
            return true;
        default:
            return false;
    }
}

bool TRtRtfReader::ApplyCharacterMarkWord(RtfAction action, int32_t value, bool hasNumber) {
    const bool on = value != 0;
    switch (action) {
        case RtfAction::InsertPoint:
            // The number serves as the insert point's tag, so the word without a number, or with
            // 0, closes the insert point and clears the tag.
            if (hasNumber && value != 0) {
                CurrentAttr.Style.Include(TOneWrtStyle::afsIsInsertpoint);
                // Insert point and automatic text exclude each other: switching one on here takes
                // the other away, and the Automatic case does the same in reverse.
                CurrentAttr.Style.Exclude(TOneWrtStyle::afsAutomatic);
                CurrentAttr.Tag = static_cast<uint16_t>(value);
            } else {
                CurrentAttr.Style.Exclude(TOneWrtStyle::afsIsInsertpoint);
                CurrentAttr.Tag = 0;
            }
            return true;
        case RtfAction::Automatic:
            if (on) {
                CurrentAttr.Style.Include(TOneWrtStyle::afsAutomatic);
                CurrentAttr.Style.Exclude(TOneWrtStyle::afsIsInsertpoint);
            } else {
                CurrentAttr.Style.Exclude(TOneWrtStyle::afsAutomatic);
            }
            return true;
        case RtfAction::RawRtf:
            if (on) {
                CurrentAttr.Style.Include(TOneWrtStyle::afsIsRTFCode);
                // While rawMode_ is set, ResetCharacterAttributes gives the raw-code style back
                // after a "\\plain". Switching off with 0 clears only the style and leaves
                // rawMode_ alone.
                rawMode_ = true;
                rawMatched_ = 0;
            } else {
                CurrentAttr.Style.Exclude(TOneWrtStyle::afsIsRTFCode);
            }
            return true;
        case RtfAction::SkipNumberText:
            skipNumberText_ = true;
            return true;
        default:
            return false;
    }
}

// ------------------------------------------------------------------ paragraphs

void TRtRtfReader::ResetParagraphProperties() {
    // The template is reset in every case, the paragraph being read only when PropertyParagraph
    // gives one. Inside the style sheet the open paragraph of the text must keep its look.
    ParTemplate.SetIndentRight(0);
    ParTemplate.SetIndentLeft(0);
    ParTemplate.SetIndentFirst(0);
    ParTemplate.SetLineSpacing(0);
    ParTemplate.SetSpaceAfter(0);
    ParTemplate.SetSpaceBefore(0);
    ParTemplate.SetAlignment(TParAlign::paralLeft);
    ParTemplate.TabSet().Clear();
    ParTemplate.SetBorder(TBorder{});
    parBorderGiven_ = false;
    ownCellBorder_ = false;
    ParTemplate.SetShadingValue(0);
    ParTemplate.SetShadingColor(0);
    ParTemplate.SetOutlineLevel(0);
    ParTemplate.SetNumberStyle(0);
    // Only the line spacing flag is cleared: it decides how the amount reset above is read, so it
    // must go with it. The other flags are left as they are.
    ParTemplate.SetParFlags(ParTemplate.ParFlags() & ~kParLineSpacingMultiple);
    // -1 stands for "none" in each of the three; 0 would be a usable list level.
    listId_ = -1;
    listLevel_ = -1;
    styleListNr_ = -1;
    if (TParagraph* par = PropertyParagraph()) {
        par->SetIndentRight(0);
        par->SetIndentLeft(0);
        par->SetIndentFirst(0);
        par->SetLineSpacing(0);
        par->SetSpaceAfter(0);
        par->SetSpaceBefore(0);
        par->SetBorder(TBorder{});
        par->SetShadingValue(0);
        par->SetShadingColor(0);
        par->SetOutlineLevel(0);
        par->SetNumberStyle(0);
        par->SetStyleNr(0);
        par->SetParFlags(par->ParFlags() & ~kParLineSpacingMultiple);
        par->SetAlignment(TParAlign::paralLeft);
        par->TabSet().Clear();
    }
    // "\\pard" takes the text out of the table until an InTable word calls EnterTable again. A
    // cell's paragraph therefore has to name "\\intbl" after its "\\pard".
    inTable_ = false;
    // The run of paragraphs kept together ends only at the group depth where it began. A "\\pard"
    // in an inner group does not cut it short.
    if (keepRunActive_ && static_cast<int>(groups_.size()) == keepRunDepth_) EndKeepRun();
}

void TRtRtfReader::AddTabStopWord(int32_t value) {
    int32_t position = std::clamp(value, 0, kMaxTwips);
    // The right edge of the text, measured from the left margin. It uses the right indent as read
    // so far, so a right indent that comes after the tab word is not counted.
    const int32_t right = page_.Width - page_.Left - page_.Right - ParTemplate.IndentRight();
    // A right tab within 57 twips of the text's right edge is moved to 24 twips inside it. With a
    // width of 12240, margins of 1440 and no indent the edge is 9360, so a right tab at 9360 or at
    // 9330 ends up at 9336. Other tab kinds stay where they are.
    if (pendingTabKind_ == tkRight && std::abs(position - right) <= 57) position = right - 24;
    const int index = Header()->AddTabStop(position, pendingTabKind_);
    // The kind counts for one stop only; the next stop is a left tab again unless another TabKind
    // word comes first.
    pendingTabKind_ = tkLeft;
    TParagraph* par = PropertyParagraph();
    // The first stop named in a paragraph replaces the stops taken over from the paragraph before,
    // and later ones are added to it. StartNextParagraph clears the flag.
    if (!tabsStarted_) {
        tabsStarted_ = true;
        ParTemplate.TabSet().Clear();
        if (par != nullptr) par->TabSet().Clear();
    }
    // A tab set holds indexes into the header's table of stops, not positions. An index outside
    // that table adds no stop.
    if (index >= 0 && index < kTabTableSize) {
        ApplyToBoth(ParTemplate, par, [&](TParagraph& p) { p.TabSet().Include(index); });
    }
    AddParagraphExplicit(kParTabs);
}

bool TRtRtfReader::ApplyParagraphWord(RtfAction action, int32_t value) {
    TParagraph* par = PropertyParagraph();
    const auto both = [&](auto fn) { ApplyToBoth(ParTemplate, par, fn); };
    switch (action) {
        case RtfAction::Pard:
            // A label's group ("\\listtext") resets its own text, not the paragraph's list.
            if (destination_ == DestinationState::ListText) return true;
            rowJustEnded_ = false;
            ResetParagraphProperties();
            return true;
        case RtfAction::Par:
        case RtfAction::Page:
        case RtfAction::Cell:
            // In the style sheet these words must not end anything: CurrentPar is still the text's
            // open paragraph.
            if (!inStyleSheet_) EndParagraph(action);
            objectJustRead_ = false;  // an object's picture stands in its own paragraph
            return true;
        case RtfAction::LeftIndent:
            // The left indent cannot be negative, unlike the first line's, where a negative value
            // makes a hanging indent.
            both([&](TParagraph& p) { p.SetIndentLeft(ToInt16(std::max(value, 0))); });
            AddParagraphExplicit(kParLeft);
            return true;
        case RtfAction::RightIndent:
            both([&](TParagraph& p) { p.SetIndentRight(ToInt16(value)); });
            AddParagraphExplicit(kParRight);
            return true;
        case RtfAction::FirstIndent:
            both([&](TParagraph& p) { p.SetIndentFirst(ToInt16(value)); });
            AddParagraphExplicit(kParFirst);
            return true;
        case RtfAction::SpaceBefore:
            both([&](TParagraph& p) { p.SetSpaceBefore(ToInt16(value)); });
            AddParagraphExplicit(kParBefore);
            return true;
        case RtfAction::SpaceAfter:
            both([&](TParagraph& p) { p.SetSpaceAfter(ToInt16(value)); });
            AddParagraphExplicit(kParAfter);
            return true;
        case RtfAction::LineSpacing:
            both([&](TParagraph& p) {
                p.SetLineSpacing(ToInt16(value));
                // A new amount starts as a plain one, so the word that makes it a multiple must
                // come after it. In the other order the flag would be lost here.
                p.SetParFlags(p.ParFlags() & ~kParLineSpacingMultiple);
            });
            AddParagraphExplicit(kParSpacing);
            return true;
        case RtfAction::LineSpacingMultiple:
            both([&](TParagraph& p) {
                if (value != 0) {
                    p.SetParFlags(p.ParFlags() | kParLineSpacingMultiple);
                } else {
                    p.SetParFlags(p.ParFlags() & ~kParLineSpacingMultiple);
                }
            });
            AddParagraphExplicit(kParSpacing);
            return true;
        case RtfAction::Alignment:
            both([&](TParagraph& p) {
                // The word's value is the index: 0 left, 1 right, 2 centre, 3 block. Values
                // outside that range take the nearest end.
                static constexpr TParAlign kAlign[] = {TParAlign::paralLeft, TParAlign::paralRight,
                                                       TParAlign::paralCenter,
                                                       TParAlign::paralBlock};
                p.SetAlignment(kAlign[std::clamp(value, 0, 3)]);
            });
            AddParagraphExplicit(kParAlign);
            return true;
        case RtfAction::TabKind:
            pendingTabKind_ = ToByte(value);
            return true;
        case RtfAction::TabStop:
            AddTabStopWord(value);
            return true;
        case RtfAction::Style:
            // The same word has two meanings: inside the style sheet it numbers the style being
            // defined, in the text it applies a style already read.
            if (inStyleSheet_) {
                if (styleEntry_) styleEntry_->StyleNr = value;
            } else {
                ApplyStyle(value);
            }
            return true;
        case RtfAction::ContentsEntry:
            both([&](TParagraph& p) { p.SetParFlags(p.ParFlags() | kParContentsEntry); });
            return true;
        case RtfAction::ParagraphId:
            // The id belongs to one paragraph, so it does not go into the template, from which the
            // next ones would take it.
            if (par != nullptr) par->SetParId(value);
            return true;
        case RtfAction::NumberStyleKey:
            both([&](TParagraph& p) { p.SetNumberStyle(ToByte(value)); });
            return true;
        default:
            return false;
    }
}

// At most one run is open at a time, so an earlier one is closed first. The group depth is noted
// so that ResetParagraphProperties can tell which "\\pard" ends this run.
void TRtRtfReader::StartKeepRun(TParagraph& par) {
    EndKeepRun();
    keepRunPar_ = &par;
    keepRunDepth_ = static_cast<int>(groups_.size());
    keepRunActive_ = true;
    par.SetParFlags(par.ParFlags() | kParKeepWithNext);
}

bool TRtRtfReader::ApplyParagraphFlagWord(RtfAction action) {
    TParagraph* par = PropertyParagraph();
    // Flags go to the paragraph being read and not to the template, so a page break or a hidden
    // mark does not pass to the paragraphs after it. The cases that need a further condition
    // return early; the rest only choose the flag that is set at the end.
    uint32_t flag = 0;
    switch (action) {
        case RtfAction::KeepTogether:
            if (par != nullptr && !inTable_) par->SetParFlags(par->ParFlags() | kParKeepTogether);
            return true;
        case RtfAction::KeepWithNext:
            if (par != nullptr) StartKeepRun(*par);
            return true;
        case RtfAction::WidowControl:
        case RtfAction::NoWidowControl:
            // A note's paragraphs are not the body's.
            if (par != nullptr && destination_ != DestinationState::Footnote)
                par->SetParFlags(action == RtfAction::WidowControl
                                     ? par->ParFlags() | kParWidowControl
                                     : par->ParFlags() & ~kParWidowControl);
            return true;
        case RtfAction::PageBreakBefore:
            flag = kParPageBreak;
            break;
        case RtfAction::ParHidden:
            flag = kParHidden;
            break;
        case RtfAction::ParNoWordWrap:
            flag = kParNoWordWrap;
            break;
        case RtfAction::ParNoLines:
            flag = kParNoLines;
            break;
        case RtfAction::ParProtected:
            flag = kParProtected;
            break;
        case RtfAction::MergeStart:
            flag = kParMergeStart;
            break;
        case RtfAction::MergeEnd:
            flag = kParMergeEnd;
            break;
        default:
            return false;
    }
    if (par != nullptr) par->SetParFlags(par->ParFlags() | flag);
    return true;
}

bool TRtRtfReader::ApplyShadingWord(const RtfControlWord& word, int32_t value) {
    TParagraph* par = PropertyParagraph();
    switch (word.Action) {
        case RtfAction::Shading: {
            // The file gives hundredths of a percent, and the stored value runs the other way: 0
            // gives 100, 2500 gives 100 - 25 = 75, and 10000 gives 0.
            const uint8_t shade = ToByte(100 - value / 100);
            if (word.Name == "clshdng") {
                // A cell's words come before the word that gives its right edge, so the cell being
                // described is the one at cellCount_, not yet counted. After 50 cells the index
                // stays at the last slot, 49.
                cells_[static_cast<std::size_t>(std::min(cellCount_, 49))].ShadingValue = shade;
                return true;
            }
            ApplyToBoth(ParTemplate, par, [&](TParagraph& p) {
                p.SetShadingValue(shade);
                // Outside a table a shading value on its own drops an earlier colour. Inside one,
                // the colour EnterTable took from the cell is left alone.
                if (!inTable_) p.SetShadingColor(0);
            });
            AddParagraphExplicit(kParShadeValue);
            return true;
        }
        case RtfAction::ShadingBackColor:
        case RtfAction::ShadingForeColor: {
            const bool foreground = word.Action == RtfAction::ShadingForeColor;
            const int32_t color = MapColor(value);
            if (word.Name[0] == 'c' && word.Name[1] == 'l') {
                CellDef& cell = cells_[static_cast<std::size_t>(std::min(cellCount_, 49))];
                SetShadingColor(cell.ShadingColor, cell.ShadingValue, color, foreground);
                return true;
            }
            ApplyToBoth(ParTemplate, par, [&](TParagraph& p) {
                // SetShadingColor changes its first two arguments in place. A cell's fields can be
                // passed directly, but a paragraph's values go through locals and back through its
                // setters.
                uint8_t shadingColor = p.ShadingColor();
                uint8_t shadingValue = p.ShadingValue();
                SetShadingColor(shadingColor, shadingValue, color, foreground);
                p.SetShadingColor(shadingColor);
                p.SetShadingValue(shadingValue);
            });
            AddParagraphExplicit(kParShadeColor);
            return true;
        }
        default:
            return false;
    }
}

// ------------------------------------------------------------------ borders and tables

bool TRtRtfReader::ApplyBorderProperty(const RtfControlWord& word, int32_t value) {
    TParagraph* par = PropertyParagraph();
    switch (word.Action) {
        case RtfAction::Border:
            // Adding 100 marks a cell's side: "\\clbrdrt" with value 1 arrives as 101, and
            // ApplyBorderWord takes the 100 off again.
            ApplyBorderWord(word.Name.starts_with("cl") ? value + 100 : value);
            return true;
        case RtfAction::BorderBetween:
            // A side of its own, the line between paragraphs alike; a box after it takes it too.
            if (IgnoreBorders()) return true;
            ApplyBorderWord(kBetweenBorderKind);
            borderBetween_ = true;
            return true;
        case RtfAction::BorderWidth:
            if (IgnoreBorders()) return true;
            BorderTarget().Width = static_cast<uint8_t>(value & 0xFF);
            BorderTarget().Flags |= kBorderPresent;
            // The word has changed the template's border, so the paragraph being read gets a copy.
            // For a cell's border there is nothing to copy: ApplyCellEnd hands it out when the
            // cell ends.
            if (!borderOnCell_ && par != nullptr) par->SetBorder(ParTemplate.Border());
            return true;
        case RtfAction::BorderSpacing:
            if (IgnoreBorders()) return true;
            // Twips become points here: 80 / 20 = 4.
            BorderTarget().Spacing = ToByte(value / 20);
            BorderTarget().Flags |= kBorderPresent;
            if (!borderOnCell_ && par != nullptr) par->SetBorder(ParTemplate.Border());
            return true;
        case RtfAction::BorderColor:
            if (IgnoreBorders()) return true;
            SetBorderColor(MapColor(value));
            AddParagraphExplicit(kParBorderColor);
            return true;
        default:
            return false;
    }
}

// Closes the description of the cell at cellCount_ by giving its right edge, then clears the next
// slot for the words that follow. After a CellMerge word the edge widens the cell before it
// instead. With edge 2000, a merge and edge 4000, there is one cell with Right 4000 and MergeCount
// 1.
void TRtRtfReader::AddCellEdge(int32_t value) {
    const int32_t edge = std::clamp(value, 0, kMaxTwips);
    if (mergeNextEdge_ && cellCount_ > 0) {
        cells_[static_cast<std::size_t>(cellCount_ - 1)].Right = edge;
        // The merged cell's own description was gathered in this slot. It is cleared so that the
        // next real cell does not take it over.
        cells_[static_cast<std::size_t>(std::min(cellCount_, 49))] = CellDef{};
        mergeNextEdge_ = false;
    } else if (cellCount_ < 50) {
        cells_[static_cast<std::size_t>(cellCount_)].Right = edge;
        ++cellCount_;
        if (cellCount_ < 50) cells_[static_cast<std::size_t>(cellCount_)] = CellDef{};
    }
    // The largest edge is the row's right side even when edges come out of order, and also for
    // edges past the 50th cell, which get no slot.
    rowRight_ = std::max(rowRight_, edge);
}

// Closes a row whose cells have already been ended. The table is settled first, because
// UpdateTableEntry writes nothing while that is open. The cell definitions and their count stay,
// so a following row without a definition of its own uses the same ones.
void TRtRtfReader::EndRow() {
    SettleRowTable();
    rowJustEnded_ = true;
    rowHasCells_ = false;
    cellIndex_ = 0;
    widthGiven_ = 0;
    // ApplyCellEnd gives each cell the flag for a neighbour on its right, as it cannot know which
    // is the last. CurrentPar is already the paragraph after the row, so the one before it is the
    // last cell, and it loses the flag.
    if (CurrentPar->Prev() != nullptr)
        CurrentPar->Prev()->SetParFlags(CurrentPar->Prev()->ParFlags() & ~kParCellHasRight);
    // This paragraph was started with a cell's border and the shading of the template. They are
    // taken off here, or text after the table would look like a cell.
    CurrentPar->Border().Flags = 0;
    CurrentPar->SetSpaceBefore(0);
    CurrentPar->SetShadingValue(0);
    CurrentPar->SetShadingColor(0);
    UpdateTableEntry();
}

bool TRtRtfReader::ApplyTableWord(RtfAction action, int32_t value) {
    switch (action) {
        case RtfAction::RowDefinition:
            rowJustEnded_ = false;
            StartRow();
            return true;
        case RtfAction::InTable:
            EnterTable();
            return true;
        case RtfAction::CellEdge:
            AddCellEdge(value);
            return true;
        case RtfAction::CellMerge:
            // A merge joins onto the cell before it, so at the start of a row the word has nothing
            // to join and is ignored.
            if (cellCount_ > 0) {
                ++cells_[static_cast<std::size_t>(cellCount_ - 1)].MergeCount;
                mergeNextEdge_ = true;
            }
            return true;
        case RtfAction::Row:
            // The row ended with a word of its own, so EndCellLeftOpen has nothing left to close.
            cellOpenAfterInnerRow_ = false;
            EndRow();
            return true;
        case RtfAction::RowGap:
            rowGap_ = std::clamp(value, 0, kMaxTwips);
            UpdateTableEntry();
            return true;
        case RtfAction::RowLeft:
            rowLeft_ = std::clamp(value, 0, kMaxTwips);
            return true;
        case RtfAction::CellFormat:
            if (TParObjectTable* cell = TRtRTFText::CellDataOf(*CurrentPar))
                cell->SetCellFormat(value);
            return true;
        case RtfAction::TableLeft:
            tableDefLeft_ = ClampTwips(value);
            return true;
        case RtfAction::TableRight:
            tableDefRight_ = ClampTwips(value);
            return true;
        case RtfAction::NestedCell:
            // A cell of a table inside a cell ends a line of the outer cell, as other programs
            // show it in plain text: each inner cell on a line of its own.
            if (destination_ == DestinationState::Body && !skipNumberText_) {
                // A label still waiting must go in before the line break, or it would land on the
                // next inner cell's line.
                if (listTextPending_) FlushListText(false);
                // Only the line break carries the nested-cell style; the text after it continues
                // with the attributes it had before.
                const TAttr saved = CurrentAttr;
                CurrentAttr.Style.Include(TOneWrtStyle::afsNestedCell);
                InsertCharacter(u'\n');
                CurrentAttr = saved;
                // Remembers where the line break stands so that FinishNestedRow can turn it into
                // the end of a row. It stays null when no character with attributes is there to
                // mark.
                nestedCellLine_ = nullptr;
                if (CurrentLine != nullptr && CurrentLine->Length() > 0 &&
                    CurrentLine->HasAttrs()) {
                    nestedCellLine_ = CurrentLine;
                    nestedCellIndex_ = CurrentLine->Length() - 1;
                }
            }
            return true;
        default:
            return false;
    }
}

// ------------------------------------------------------------------ font and colour tables

bool TRtRtfReader::ApplyFontAndColorEntryWord(RtfAction action, int32_t value) {
    switch (action) {
        case RtfAction::FontCharset:
            if (destination_ == DestinationState::FontTable) fontEntryCharset_ = value;
            return true;
        case RtfAction::Red:
            // The three colour parts are only gathered here; these words by themselves add no
            // colour.
            red_ = ToByte(value);
            return true;
        case RtfAction::Green:
            green_ = ToByte(value);
            return true;
        case RtfAction::Blue:
            blue_ = ToByte(value);
            return true;
        default:
            return false;
    }
}

// ------------------------------------------------------------------ page and document

bool TRtRtfReader::ApplyPageWord(RtfAction action, int32_t value) {
    // Width and side margins are also used while the text is read: AddTabStopWord, SettleRowTable
    // and ApplyCellEnd take the text width from them. Their words must therefore come before the
    // paragraphs and rows that rely on them.
    switch (action) {
        case RtfAction::PaperWidth:
            page_.Width = ClampTwips(value);
            return true;
        case RtfAction::PaperHeight:
            page_.Height = ClampTwips(value);
            return true;
        case RtfAction::MarginLeft:
            page_.Left = ClampTwips(value);
            return true;
        case RtfAction::MarginRight:
            page_.Right = ClampTwips(value);
            return true;
        case RtfAction::MarginTop:
            page_.Top = ClampTwips(value);
            return true;
        case RtfAction::MarginBottom:
            page_.Bottom = ClampTwips(value);
            return true;
        case RtfAction::MarginHeader:
            page_.HeaderDistance = ClampTwips(value);
            return true;
        case RtfAction::MarginFooter:
            page_.FooterDistance = ClampTwips(value);
            return true;
        case RtfAction::Landscape:
            page_.Landscape = true;
            return true;
        case RtfAction::FacingPages:
            page_.Facing = true;
            return true;
        default:
            return false;
    }
}

bool TRtRtfReader::ApplyDocumentWord(RtfAction action, int32_t value) {
    const TLoadOptions& options = Header()->LoadOptions();
    switch (action) {
        case RtfAction::DefaultTab:
            // The file's tab distance is dropped when the load options or the document's own
            // settings take precedence, and 0 or less is no usable distance.
            if (!options.Contains(TOneLoadOption::loIgnoreDefaultTabstop) &&
                !KeepDocumentSettings() && value > 0)
                page_.DefaultTab = std::min(value, kMaxTwips);
            return true;
        case RtfAction::SpecialHeaderFooter:
            specialHeaders_ = true;
            return true;
        case RtfAction::PrintHeaderFooter:
            return true;
        case RtfAction::StoredLines:
            storedLines_ =
                value != 0 && !options.Contains(TOneLoadOption::soIgnoreWordwrapInformation);
            return true;
        case RtfAction::StoredLineEnd:
            if (!storedLines_) return true;
            // The sign and the size carry separate facts: the size is the line's height, and a
            // positive sign says that another line follows. So 240 sets a height of 240 and
            // inserts a line, while -240 only sets the height.
            CurrentLine->SetTwipsHeight(static_cast<uint16_t>(std::min(std::abs(value), 65535)));
            if (value > 0) Text()->InsertLine(*CurrentPar, CurrentLine, LineCapacity);
            return true;
        default:
            return false;
    }
}

// ------------------------------------------------------------------ pictures

bool TRtRtfReader::ApplyPictureWord(RtfAction action, int32_t value) {
    switch (action) {
        case RtfAction::MetafilePicture:
            picture_.Kind = 0;
            picture_.MappingMode = value;
            // The 22 bytes are put in front only while no picture data has been read, so a
            // repeated word neither erases data nor moves it.
            if (pictureData_.empty()) pictureData_.assign(22, '\0');
            return true;
        case RtfAction::PictureKind:
            picture_.Kind = ToByte(value);
            return true;
        case RtfAction::BitmapFilePicture:
            picture_.Kind = 4;
            return true;
        case RtfAction::PictureWidth:
            picture_.Width = value;
            return true;
        case RtfAction::PictureHeight:
            picture_.Height = value;
            return true;
        case RtfAction::PictureGoalWidth:
            picture_.GoalWidth = ClampTwips(value);
            return true;
        case RtfAction::PictureGoalHeight:
            picture_.GoalHeight = ClampTwips(value);
            return true;
        case RtfAction::PictureScaleX:
            picture_.ScaleX = value;
            return true;
        case RtfAction::PictureScaleY:
            picture_.ScaleY = value;
            return true;
        case RtfAction::BitsPerPixel:
            picture_.BitsPerPixel = value;
            return true;
        case RtfAction::Planes:
            picture_.Planes = value;
            return true;
        case RtfAction::WidthBytes:
            picture_.WidthBytes = value;
            return true;
        case RtfAction::Anchor:
            picture_.AnchorMode = ToByte(value);
            return true;
        case RtfAction::AnchorX:
            picture_.AnchorX = ClampTwips(value);
            return true;
        case RtfAction::AnchorY:
            picture_.AnchorY = ClampTwips(value);
            return true;
        case RtfAction::Wrap:
            picture_.Wrap = ToByte(std::clamp(value, 0, 3));
            return true;
        case RtfAction::ShapeLeft:
        case RtfAction::ShapeTop:
        case RtfAction::ShapeRight:
        case RtfAction::ShapeBottom:
        case RtfAction::ShapeWrap:
        case RtfAction::ShapeWrapSide: {
            // Outside a shape's own group these words change nothing, but they still count as
            // handled.
            if (!InShapeInstance()) return true;
            if (action == RtfAction::ShapeWrap || action == RtfAction::ShapeWrapSide) {
                (action == RtfAction::ShapeWrap ? shape_.Wrap : shape_.WrapSide) = value;
                return true;
            }
            int32_t& target = action == RtfAction::ShapeLeft    ? shape_.Left
                              : action == RtfAction::ShapeTop   ? shape_.Top
                              : action == RtfAction::ShapeRight ? shape_.Right
                                                                : shape_.Bottom;
            target = ClampTwips(value);
            return true;
        }
        default:
            return false;
    }
}

// ------------------------------------------------------------------ style sheet

bool TRtRtfReader::ApplyStyleSheetWord(RtfAction action, int32_t value) {
    // Outside the style sheet, or with no style open, the entry is null. The words are then taken
    // without effect, so a style reference in the text never alters a definition.
    StyleDef* entry = inStyleSheet_ ? styleEntry_.get() : nullptr;
    switch (action) {
        case RtfAction::CharStyleNr:
            if (entry != nullptr) entry->CharStyleNr = value;
            return true;
        case RtfAction::SectionStyleNr:
            if (entry != nullptr) entry->SectionStyleNr = value;
            return true;
        case RtfAction::StyleFurtherNr:
            if (entry != nullptr) entry->FurtherNr = value;
            return true;
        case RtfAction::BasedOn:
            if (entry != nullptr) entry->BasedOn = value;
            return true;
        case RtfAction::NextStyle:
            if (entry != nullptr) entry->NextStyle = value;
            return true;
        case RtfAction::StyleAdditive:
            if (entry != nullptr) entry->Additive = true;
            return true;
        case RtfAction::StyleAutoUpdate:
            if (entry != nullptr) entry->AutoUpdate = true;
            return true;
        case RtfAction::StyleHidden:
            if (entry != nullptr) entry->Hidden = true;
            return true;
        default:
            return false;
    }
}

// ------------------------------------------------------------------ numbering, sections, notes

bool TRtRtfReader::ApplyNumberingWord(RtfAction action, int32_t value) {
    switch (action) {
        case RtfAction::NumberLevel:
            numberingLevel_ = value;
            return true;
        case RtfAction::NumberKind:
            numbering_.Kind = ToByte(value);
            return true;
        case RtfAction::NumberIndent:
            numbering_.Indent = ToInt16(value);
            return true;
        case RtfAction::NumberFont:
            numbering_.BulletFont = MapFont(value);
            return true;
        case RtfAction::ListLevel:
        case RtfAction::ListId:
            if (inStyleSheet_) {
                // In a style definition list and level are stored with the style. They must not
                // touch listId_ and listLevel_, which describe the text.
                if (styleEntry_ && action == RtfAction::ListId) styleEntry_->ListNr = value;
                if (styleEntry_ && action == RtfAction::ListLevel)
                    styleEntry_->ListLevel = std::clamp(value, 0, RtfListTable::kLevels - 1);
                return true;
            }
            // The list table has list words of its own, and they say nothing about the current
            // paragraph.
            if (destination_ == DestinationState::ListTable) return true;
            if (action == RtfAction::ListId) listId_ = value;
            // List and level can come in either order. A list id alone raises a level of -1 to 0;
            // if level 1 was read first, it stays 1.
            listLevel_ = action == RtfAction::ListLevel ? std::clamp(value, 0, kOutlineLevels - 1)
                                                        : std::max(listLevel_, 0);
            // A paragraph numbered by "\\pn" counts at its level in the list.
            if (ParTemplate.NumberStyle() != 0 &&
                (ParTemplate.OutlineLevel() == 0 || listId_ >= 0)) {
                // Outline levels count from 1, as 0 means no level: list level 0 becomes outline
                // level 1.
                const auto outline = static_cast<uint8_t>(listLevel_ + 1);
                ParTemplate.SetOutlineLevel(outline);
                if (CurrentPar != nullptr) CurrentPar->SetOutlineLevel(outline);
            }
            return true;
        default:
            return false;
    }
}

void TRtRtfReader::StartSection() {
    if (inStyleSheet_) return;
    // A section that holds nothing but a table ends with the empty paragraph after it.
    if (!sectionHasText_ && !inTable_ && destination_ == DestinationState::Body &&
        CurrentPar != nullptr && !CurrentPar->IsTableCell() && CurrentPar->Prev() != nullptr &&
        CurrentPar->Prev()->IsTableCell() && CurrentLine == CurrentPar->FirstLine().get() &&
        CurrentLine->Length() == 0)
        EndParagraph(RtfAction::Par);
    // This has to be read before EndParagraph, which may set the same flag on this very paragraph.
    const bool hadBreak = CurrentPar != nullptr && CurrentPar->HasFlag(kParPageBreak);
    EndParagraph(RtfAction::Page);
    // Cleared after the call, because EndParagraph sets it when it ends a paragraph of the body.
    sectionHasText_ = false;
    // Keeps the paragraph whose page break came from this section, for a SectionNoBreak word that
    // may follow. A break that was there before is not remembered, so that word cannot remove it.
    sectionBreakPar_ =
        !inTable_ && !hadBreak && CurrentPar != nullptr && CurrentPar->HasFlag(kParPageBreak)
            ? CurrentPar
            : nullptr;
}

void TRtRtfReader::MakeEndnote() {
    // An end note counts apart from the footnotes: its anchor becomes its numeral.
    if (destination_ != DestinationState::Footnote) return;
    FootnoteRec* note = Text()->FindFootnote(footnoteKey_);
    // Only the footnote numbered last can change over, since giving back an earlier number would
    // leave two notes with the same one later. With 3 footnotes and no end notes, note 3 becomes
    // end note 1 and the next footnote is 3 again.
    if (note != nullptr && !note->Endnote && note->Number == autoFootnotes_ &&
        noteAnchorLine_ != nullptr) {
        note->Endnote = true;
        --autoFootnotes_;
        note->Number = ++autoEndnotes_;
        RenumberFootnoteAnchor(*note);
    }
}

void TRtRtfReader::FinishNestedRow() {
    // The row ends with the line break of its last cell, which keeps the row's cell edges.
    TLine* line = nestedCellLine_;
    // Cleared before any test, so one line break can end at most one row.
    nestedCellLine_ = nullptr;
    // The remembered place counts only while reading is still on the same line and the line
    // reaches that far. The character and its style are checked again below before the tag is
    // overwritten.
    if (line == nullptr || line != CurrentLine || nestedCellIndex_ >= line->Length()) return;
    TAttr& end = line->Attrs()[static_cast<std::size_t>(nestedCellIndex_)];
    if (!end.Style.Contains(TOneWrtStyle::afsNestedCell) ||
        line->Chars()[static_cast<std::size_t>(nestedCellIndex_)] != u'\n')
        return;
    end.Style.Include(TOneWrtStyle::afsNestedRow);
    // The tag links the line break to the stored edges and borders of the row.
    end.Tag = Text()->AddNestedRow(nestedRights_, nestedBorders_);
    // The outer cell is still open at this point. If its own end never comes, EndCellLeftOpen
    // closes it at the next paragraph end outside the table.
    cellOpenAfterInnerRow_ = inTable_;
}

// Closes an outer cell and its row when a paragraph end is reached outside the table and neither
// was ended after an inner row. The flag is taken down in any case, so the work is done once at
// most.
void TRtRtfReader::EndCellLeftOpen() {
    if (!std::exchange(cellOpenAfterInnerRow_, false) || inTable_) return;
    // The properties read for the paragraph below the table stay its own: the cell's end
    // leaves its look in them.
    const TBorder border = ParTemplate.Border();
    const auto shadingColor = ParTemplate.ShadingColor();
    const auto shadingValue = ParTemplate.ShadingValue();
    // EndParagraph treats a cell's end as one only while inTable_ is set, and "\\pard" has already
    // cleared it. The nested call cannot come back here, because it passes Cell and not Par.
    inTable_ = true;
    EndParagraph(RtfAction::Cell);
    EndRow();
    inTable_ = false;
    ParTemplate.SetBorder(border);
    ParTemplate.SetShadingColor(shadingColor);
    ParTemplate.SetShadingValue(shadingValue);
}

void TRtRtfReader::ReadNestedBorderWord(const RtfControlWord& word) {
    // A cell's side ("\\clbrdrt" and the others) and then its line's kind; "\\brdrnone"
    // takes the side's line away.
    static constexpr uint8_t kSides[] = {kNestedTop, kNestedLeft, kNestedBottom, kNestedRight};
    // The word's value, 1 to 4, picks the side in the order top, left, bottom, right, which is
    // also the order ApplyBorderWord uses. With 3 the bottom side is named and added; a
    // "\\brdrnone" after it removes just that one.
    if (word.Name.starts_with("clbrdr") && word.Value >= 1 && word.Value <= 4) {
        nestedSide_ = kSides[word.Value - 1];
        nestedSides_ |= nestedSide_;
    } else if (word.Name == "brdrnone") {
        nestedSides_ &= static_cast<uint8_t>(~nestedSide_);
    }
}

bool TRtRtfReader::ApplySectionAndNoteWord(RtfAction action, int32_t value) {
    switch (action) {
        case RtfAction::FootnoteMark:
            // In a note's own text the mark must not create another note number, so there the word
            // is taken without effect.
            if (destination_ == DestinationState::Body ||
                destination_ == DestinationState::HeaderText ||
                destination_ == DestinationState::FooterText)
                InsertFootnoteNumber();
            return true;
        case RtfAction::Section:
            StartSection();
            return true;
        case RtfAction::SectionNoBreak:
            // The new section goes on on the same page.
            if (sectionBreakPar_ != nullptr && sectionBreakPar_ == CurrentPar) {
                CurrentPar->SetParFlags(CurrentPar->ParFlags() & ~kParPageBreak);
                --pageBreaks_;
            }
            sectionBreakPar_ = nullptr;
            return true;
        case RtfAction::FieldLock:
            fieldLocked_ = true;
            return true;
        case RtfAction::Endnote:
            MakeEndnote();
            return true;
        case RtfAction::FootnoteNumber:
            // The engine's own numbered note: its mark is its number.
            if (FootnoteRec* note = Text()->FindFootnote(footnoteKey_)) {
                note->Number = value;
                note->CustomMark = false;
            }
            return true;
        default:
            return false;
    }
}

// ------------------------------------------------------------------ border helpers

TBorder& TRtRtfReader::BorderTarget() {
    // The reference depends on borderOnCell_ and cellCount_, so fetch it anew after either
    // changes. It is never the paragraph being read: callers copy the border there themselves.
    if (borderOnCell_) return cells_[static_cast<std::size_t>(std::min(cellCount_, 49))].Border;
    return ParTemplate.Border();
}

// Handles a side, a box or a kind of line. Kinds from 100 on belong to the cell being defined.
// Kinds 0 to 4 and the line between go to the paragraph, while the others stay with whichever
// target was named last, so a line kind after "\\clbrdrt" still goes to the cell.
void TRtRtfReader::ApplyBorderWord(int32_t kind) {
    if (IgnoreBorders()) return;
    const bool cell = kind >= 100;
    if (cell) {
        kind -= 100;
        cellBorderSeen_ = true;
        borderOnCell_ = true;
    } else if (kind <= 4 || kind == kBetweenBorderKind) {
        borderOnCell_ = false;
    }
    TBorder& border = BorderTarget();
    if (newParagraph_ && !cell) {
        border.Flags = 0;  // the sides start afresh in every paragraph
        newParagraph_ = false;
    }
    uint16_t bits = 0;
    switch (kind) {
        case 0:
            // A box is the four sides together: 0x0005 | 0x0011 | 0x0009 | 0x0021 = 0x003D. Right
            // after a BorderBetween word it stands for the line between and adds none of the four.
            bits = borderBetween_ ? 0x0041 : 0x003D;
            borderBetween_ = false;
            break;
        case 1:
            bits = 0x0005;
            break;
        case 2:
            bits = 0x0011;
            break;
        case 3:
            bits = 0x0009;
            break;
        case 4:
            bits = 0x0021;
            break;
        case 5:
            bits = 0x0081;
            break;
        case 6:
            bits = 0x0101;
            break;
        case 9:
            bits = 0x4001;
            break;
        case 10:
            bits = 0x4201;
            break;
        case 11:
            // Right after a side word it takes that side away, as other programs write a
            // side without a line ("\\brdrl\\brdrnone"); elsewhere it clears every side.
            border.Flags = sideJustNamed_ != 0
                               ? static_cast<uint16_t>(border.Flags & ~sideJustNamed_)
                               : uint16_t{0};
            bits = kBorderPresent;
            break;
        case kBetweenBorderKind:
            bits = kBorderBetween | kBorderPresent | kBorderBetweenOnly;
            break;
        default:
            bits = kBorderPresent;
            break;
    }
    // SetBorderColor colours the side named last. A word for the kind of line leaves it unchanged,
    // so it may stand between the side and its colour.
    if (kind >= 1 && kind <= 4) borderSide_ = kind;
    // Any other border word sets this back to 0, so "\\brdrnone" removes a single side only when
    // it is the next border word after it.
    sideJustNamed_ = kind >= 1 && kind <= 4 ? static_cast<uint16_t>(bits & ~kBorderPresent) : 0;
    border.Flags |= bits;
    // A side or a box makes the line between part of a box.
    if (kind >= 0 && kind <= 4) border.Flags &= static_cast<uint16_t>(~kBorderBetweenOnly);
    if (cell) border.Flags |= kBorderCell;
    if (!cell && !borderOnCell_) parBorderGiven_ = true;
    // Tells ApplyCellEnd that the paragraph inside the cell has lines of its own, which would
    // otherwise be overwritten by the cell's border.
    if (!cell && inTable_ && !inStyleSheet_) ownCellBorder_ = true;
    if (!cell && CurrentPar != nullptr && !inStyleSheet_) CurrentPar->SetBorder(border);
    AddParagraphExplicit(kParBorders);
}

// With 256 colours each side has a byte. Otherwise two sides share one: TopColor holds the top in
// its low four bits and the bottom in its high four, and LeftColor does the same for left and
// right. Bottom colour 5 thus turns a TopColor of 0x02 into 0x52. When no side has been named, all
// four get the colour.
void TRtRtfReader::SetBorderColor(int32_t index) {
    TBorder& border = BorderTarget();
    const bool mode256 = Text()->Options().ColorMode256;
    const auto color = static_cast<uint8_t>(index);
    auto low = [&](uint8_t& b) { b = static_cast<uint8_t>((b & 0xF0) | (color & 0x0F)); };
    auto high = [&](uint8_t& b) { b = static_cast<uint8_t>((b & 0x0F) | ((color & 0x0F) << 4)); };
    switch (borderSide_) {
        case 1:
            if (mode256)
                border.TopColor = color;
            else
                low(border.TopColor);
            break;
        case 2:
            if (mode256)
                border.LeftColor = color;
            else
                low(border.LeftColor);
            break;
        case 3:
            if (mode256)
                border.BottomColor = color;
            else
                high(border.TopColor);
            break;
        case 4:
            if (mode256)
                border.RightColor = color;
            else
                high(border.LeftColor);
            break;
        default:
            if (mode256) {
                border.TopColor = border.LeftColor = border.BottomColor = border.RightColor = color;
            } else {
                low(border.TopColor);
                high(border.TopColor);
                low(border.LeftColor);
                high(border.LeftColor);
            }
            break;
    }
    border.Flags |= kBorderPresent;
    if (!borderOnCell_ && CurrentPar != nullptr && !inStyleSheet_) CurrentPar->SetBorder(border);
}

// ------------------------------------------------------------------ paragraph ends

void TRtRtfReader::CopyTemplateInto(TParagraph& p) {
    // Gives the finished paragraph its final look from the template, so a property word read late
    // in a paragraph still counts for all of it. After a cell's end this does not undo the cell's
    // border and shading, because ApplyCellEnd has put them into the template.
    const TParagraph& t = ParTemplate;
    p.SetAlignment(t.Alignment());
    p.SetIndentLeft(t.IndentLeft());
    p.SetIndentFirst(t.IndentFirst());
    p.SetSpaceBefore(t.SpaceBefore());
    p.SetLineSpacing(t.LineSpacing());
    p.SetSpaceAfter(t.SpaceAfter());
    p.SetShadingColor(t.ShadingColor());
    p.SetShadingValue(t.ShadingValue());
    p.SetNumberStyle(t.NumberStyle());
    p.SetOutlineLevel(t.OutlineLevel());
    // A number read from the paragraph's own label wins over the template's, but only for the
    // paragraph being read.
    if (listTextKey_ != 0 && &p == CurrentPar) {
        p.SetNumberStyle(listTextKey_);
        p.SetOutlineLevel(listTextOutline_);
    }
    if (!inTable_) p.SetIndentRight(t.IndentRight());
    p.SetTabSet(t.TabSet());
    p.SetBorder(t.Border());
    if (inTable_) {
        if (TParObjectTable* cell = TRtRTFText::CellDataOf(p)) cell->SetTableId(tableId_);
    }
}

// Ends a paragraph, a cell or a page, depending on the action. The usual path settles the label,
// copies the template into the paragraph and starts the next one. Some cases return early without
// a new paragraph: skipped text, notes, merged cells, a paragraph end inside a cell and a page
// break in an empty paragraph.
void TRtRtfReader::EndParagraph(RtfAction action) {
    if (destination_ == DestinationState::Skip) return;
    if (action == RtfAction::Par && destination_ == DestinationState::Body) EndCellLeftOpen();
    if (action != RtfAction::Par) cellOpenAfterInnerRow_ = false;
    // A note's paragraph ends in its text; a break after its last paragraph ends nothing.
    if (destination_ == DestinationState::Footnote) {
        if (action == RtfAction::Par && !footnoteText_.empty()) ++footnoteBreaks_;
        return;
    }
    if (destination_ != DestinationState::Body && destination_ != DestinationState::HeaderText &&
        destination_ != DestinationState::FooterText)
        return;
    // A page or section break in an empty paragraph that brings no label of its own only
    // breaks: it is no item of the list whose properties it still carries.
    const bool bareBreak = action == RtfAction::Page && !listTextPending_ &&
                           CurrentLine == CurrentPar->FirstLine().get() &&
                           CurrentLine->Length() == 0;
    // An item with nothing in it is an item all the same: it is numbered and counts.
    if (!listTextPending_ && !bareBreak) LabelFromListTable();
    if (listTextPending_) FlushListText();
    if (CurrentPar->NumberStyle() == 0 && CurrentPar->OutlineLevel() == 0)
        listLevels_[static_cast<std::size_t>(lastListLevel_)].Key = 0;  // ends the list's run
    // A paragraph outside a table ends the run of rows: the next row starts a table.
    if (!inTable_) rowsGoOn_ = false;
    if (action == RtfAction::Cell && inTable_) {
        CellDef& cell = cells_[static_cast<std::size_t>(std::min(cellIndex_, 49))];
        // A merged cell still has an end word for each of its parts. With MergeCount 1 the first
        // one only lowers the count, and the second ends the cell.
        if (cellIndex_ < cellCount_ && cell.MergeCount > 0) {
            --cell.MergeCount;
            return;
        }
        ApplyCellEnd();
    } else if (action == RtfAction::Par && inTable_) {
        // A cell is a single paragraph here, so a paragraph end inside it becomes a line break in
        // its text.
        InsertCharacter(u'\n');
        return;
    }
    if (action == RtfAction::Page) {
        const bool empty =
            CurrentLine == CurrentPar->FirstLine().get() && CurrentLine->Length() == 0;
        // An empty paragraph takes the break itself; ending it would leave a blank paragraph
        // behind on the old page.
        if (empty) {
            TParagraph* target = CurrentPar;
            if (inTable_) {
                // In a table the break belongs to the whole row, so it goes to the row's first
                // cell: with cellIndex_ 2 that is two paragraphs back.
                for (int i = 0; i < cellIndex_ && target->Prev() != nullptr; ++i)
                    target = target->Prev();
            }
            target->SetParFlags(target->ParFlags() | kParPageBreak);
            ++pageBreaks_;
            return;
        }
    }
    if (destination_ == DestinationState::Body && !inTable_) sectionHasText_ = true;
    // This must come before StartNextParagraph, which clears the label's number and moves
    // CurrentPar on.
    CopyTemplateInto(*CurrentPar);
    StartNextParagraph();
    parJustEnded_ = action == RtfAction::Par && destination_ == DestinationState::Body;
    if (action == RtfAction::Page) {
        CurrentPar->SetParFlags(CurrentPar->ParFlags() | kParPageBreak);
        ++pageBreaks_;
    }
}

void TRtRtfReader::StartNextParagraph() {
    TParagraph* finished = CurrentPar;
    // A number taken from a label is the finished paragraph's alone.
    const bool labelNumbered = std::exchange(listTextKey_, 0) != 0;
    listTextSeen_ = false;
    // The finished lines are cut to their length plus 2, as the full LineCapacity is needed only
    // while text is still being added.
    for (TLine* l = finished->FirstLine().get(); l != nullptr; l = l->Next().get())
        Text()->ReallocLine(*l, l->Length() + 2);
    finished->SetEndAttr(CurrentAttr);
    // The border is saved and set again so that the finished paragraph keeps it whatever the
    // insertion does.
    const TBorder keep = finished->Border();
    TParagraph* p = finished;
    // The call moves p on to the new paragraph, while finished still points to the old one.
    Text()->InsertParagraph(p, LineCapacity);
    finished->SetBorder(keep);
    CurrentPar = p;
    CurrentLine = p->FirstLine().get();
    if (labelNumbered) {
        p->SetNumberStyle(ParTemplate.NumberStyle());
        p->SetOutlineLevel(ParTemplate.OutlineLevel());
    }
    ++ParCount;
    ownCellBorder_ = false;
    p->SetParIndex(static_cast<int32_t>(ParIndexStart() + ParCount));
    p->SetEndAttr(CurrentAttr);
    if (AutomaticText()) p->EndAttr().Style.Include(TOneWrtStyle::afsAutomatic);
    // The flags start afresh, with only the line spacing one taken over. Page breaks, keep and
    // cell flags of the finished paragraph therefore do not pass on.
    p->SetParFlags(kParNeedsFormat | (ParTemplate.ParFlags() & kParLineSpacingMultiple));
    p->ParObjects().reset();
    newParagraph_ = true;
    p->SetIndentFirst(ParTemplate.IndentFirst());
    p->SetIndentLeft(ParTemplate.IndentLeft());
    p->SetIndentRight(ParTemplate.IndentRight());
    p->SetSpaceBefore(ParTemplate.SpaceBefore());
    p->SetSpaceAfter(ParTemplate.SpaceAfter());
    p->SetLineSpacing(ParTemplate.LineSpacing());
    p->SetAlignment(ParTemplate.Alignment());
    p->SetShadingColor(ParTemplate.ShadingColor());
    p->SetShadingValue(ParTemplate.ShadingValue());
    p->SetTabSet(ParTemplate.TabSet());
    // Inside a row cellIndex_ has already moved on, so this is the border of the cell about to be
    // read.
    p->SetBorder(inTable_ ? cells_[static_cast<std::size_t>(std::min(cellIndex_, 49))].Border
                          : ParTemplate.Border());
    parBorderGiven_ = !inTable_ && ParTemplate.Border().Flags != 0;
    tabsStarted_ = false;
}

// ------------------------------------------------------------------ tables

void TRtRtfReader::StartRow() {
    // The row before must be settled and written before its edges and counters are cleared, since
    // both steps work from them.
    SettleRowTable();
    if (inTable_) UpdateTableEntry();
    // Other programs give a row's definition again before the row ends: the row goes on.
    const bool sameRow = rowHasCells_;
    cells_.fill(CellDef{});
    cellCount_ = 0;
    cellIndex_ = 0;
    widthGiven_ = 0;
    rowRight_ = 0;
    mergeNextEdge_ = false;
    borderOnCell_ = false;
    if (pendingTableId_ != 0) {
        // The program's own table group starts a table, also right after another one.
        tableId_ = pendingTableId_;
        tableName_ = tableDefName_;
        pendingTableId_ = 0;
    } else if (rowsGoOn_ && tableId_ != 0) {
        // Whether this row continues the table is not known yet: its gap, left side and edges come
        // after this word. The table's id is used for now, and SettleRowTable decides later. A
        // repeated definition of the same row opens no new question.
        rowTableUnsettled_ = !sameRow;
    } else {
        tableId_ = Text()->AddTable("", 0, 0, 0);
        tableName_.clear();
    }
    rowsGoOn_ = true;
    inTable_ = true;
}

// Decides once per row whether it belongs to the table before it. The row stays in that table only
// if gap, left side and right indent are all equal; otherwise it starts a new one. With a width of
// 12240, margins of 1440 and a last edge at 9000 the right indent is 360, so a table stored with 0
// is not continued. Later calls for the same row return at once.
void TRtRtfReader::SettleRowTable() {
    if (!std::exchange(rowTableUnsettled_, false)) return;
    TableItem table;
    const int32_t rightIndent = page_.Width - page_.Left - page_.Right - rowRight_;
    if (Text()->TableList().GetItem(nullptr, &table, tableId_) && table.Gap == rowGap_ &&
        table.LeftOffset == rowLeft_ && table.RightOffset == rightIndent)
        return;
    tableId_ = Text()->AddTable("", 0, 0, 0);
    tableName_.clear();
}

// Puts the paragraph into the current cell and gives it the cell's border and shading. The table
// is settled first, because its id is stored in the paragraph here.
void TRtRtfReader::EnterTable() {
    SettleRowTable();
    const CellDef& cell = cells_[static_cast<std::size_t>(std::min(cellIndex_, 49))];
    ParTemplate.SetBorder(cell.Border);
    ParTemplate.SetShadingColor(cell.ShadingColor);
    ParTemplate.SetShadingValue(cell.ShadingValue);
    if (!inStyleSheet_) {
        Text()->GetParTable(*CurrentPar)->SetTableId(tableId_);
        CurrentPar->SetBorder(ParTemplate.Border());
        CurrentPar->SetShadingColor(ParTemplate.ShadingColor());
        CurrentPar->SetShadingValue(ParTemplate.ShadingValue());
    }
    inTable_ = true;
    // Border words from here on belong to the paragraph inside the cell and not to the cell's
    // definition.
    borderOnCell_ = false;
}

void TRtRtfReader::ApplyCellEnd() {
    SettleRowTable();
    rowHasCells_ = true;
    const CellDef& cell = cells_[static_cast<std::size_t>(std::min(cellIndex_, 49))];
    // This width stands only when the row gave no cell edges at all.
    int32_t width = 10;
    if (cellIndex_ < cellCount_) {
        // Widths are shares of 255 for the whole row, taken from the distance to the row's left
        // side minus what is already given, so rounding errors do not add up. In a row from 0 to
        // 7000 the edge at 1000 gives 36, and the edge at 2000 gives 73 - 36 = 37.
        width = MulDivRound(255, cell.Right - rowLeft_, rowRight_ - rowLeft_) - widthGiven_;
        width = std::max(width, 1);
    }
    // Keeps the sum within 255 but leaves at least 1: with 250 given, a cell can have no more than
    // 5.
    width = std::min(width, 255 - std::min(widthGiven_, 254));
    TParagraph& p = *CurrentPar;
    // The paragraph's own lines inside the cell are kept beside the cell's.
    TBorder own = p.Border();
    own.Flags &= static_cast<uint16_t>(~kBorderCell);
    // Without a border word in this cell the paragraph's lines are just the cell's, copied by
    // EnterTable, and storing them would draw them twice.
    if (!ownCellBorder_ ||
        (own.Flags & (kBorderTop | kBorderBottom | kBorderLeft | kBorderRight)) == 0)
        own = TBorder{};
    ownCellBorder_ = false;
    p.SetBorder(cell.Border);
    p.Border().Flags |= kBorderCell;
    p.SetShadingColor(cell.ShadingColor);
    // A colour without a shading value means full shading; with 0 it would be lost.
    p.SetShadingValue(cell.ShadingValue == 0 && cell.ShadingColor != 0 ? 100 : cell.ShadingValue);
    // The template must follow, because EndParagraph copies it over this paragraph right
    // afterwards.
    ParTemplate.SetBorder(p.Border());
    ParTemplate.SetShadingColor(p.ShadingColor());
    ParTemplate.SetShadingValue(p.ShadingValue());
    TParObjectTable* data = Text()->GetParTable(p);
    data->SetOwnBorder(own);
    data->SetCellLeft(ToByte(widthGiven_));
    data->SetCellWidth(ToByte(width));
    data->SetTableId(tableId_);
    widthGiven_ = std::min(widthGiven_ + width, 255);
    tableRightIndent_ = page_.Width - page_.Left - page_.Right - rowRight_;
    if (p.IndentRight() < 0) p.SetIndentRight(0);
    p.SetParFlags(p.ParFlags() | (kParTableCell | kParCellHasRight));
    if (cellIndex_ > 0) p.SetParFlags(p.ParFlags() | kParCellHasLeft);
    // The index stays on the last cell, so surplus cell ends use its definition again.
    if (cellIndex_ < cellCount_ - 1) ++cellIndex_;
}

void TRtRtfReader::UpdateTableEntry() {
    // While the row is unsettled, tableId_ may still name the table before it, and writing now
    // would give that table this row's measures.
    if (tableId_ == 0 || rowTableUnsettled_) return;
    Text()->SetTable(tableId_, tableName_, rowGap_, rowLeft_, tableRightIndent_);
}

}  // namespace lks::richtext
