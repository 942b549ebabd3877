#pragma once

#include <cassert>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "richtext/document/attr.h"
#include "richtext/document/border.h"
#include "richtext/document/par_objects.h"
#include "richtext/document/tab_set.h"

namespace lks::richtext {

// --- LineFlags ---
inline constexpr uint16_t kLineChanged = 0x1;      // changed since the last layout
inline constexpr uint16_t kLineStartsPage = 0x2;   // the line starts a page
inline constexpr uint16_t kLineHoldsObject = 0x8;  // object characters stand in the line

// One line of a paragraph: a character buffer of Capacity() code units and, in the rich
// memory format, a parallel attribute buffer. Invariant: Length < Capacity(),
// Chars[Length] == 0, Attrs[i] belongs to Chars[i] and Attrs[Length] is the line end's.
class TLine {
  public:
    TLine() = default;
    TLine(const TLine&) = delete;
    TLine& operator=(const TLine&) = delete;
    ~TLine();

    const std::unique_ptr<TLine>& Next() const { return next_; }
    std::unique_ptr<TLine>& Next() { return next_; }
    void SetNext(std::unique_ptr<TLine> value) { next_ = std::move(value); }
    TLine* Prev() const { return prev_; }
    void SetPrev(TLine* value) { prev_ = value; }
    const std::vector<char16_t>& Chars() const { return chars_; }
    std::vector<char16_t>& Chars() { return chars_; }
    const std::vector<TAttr>& Attrs() const { return attrs_; }
    std::vector<TAttr>& Attrs() { return attrs_; }
    int32_t Y() const { return y_; }
    void SetY(int32_t value) { y_ = value; }
    int32_t Length() const { return length_; }
    void SetLength(int32_t value) { length_ = value; }
    uint16_t Height() const { return height_; }
    void SetHeight(uint16_t value) { height_ = value; }
    uint16_t Ascent() const { return ascent_; }
    void SetAscent(uint16_t value) { ascent_ = value; }
    int32_t JustifyStart() const { return justifyStart_; }
    void SetJustifyStart(int32_t value) { justifyStart_ = value; }
    uint16_t JustifyExtra() const { return justifyExtra_; }
    void SetJustifyExtra(uint16_t value) { justifyExtra_ = value; }
    uint16_t JustifyRemainder() const { return justifyRemainder_; }
    void SetJustifyRemainder(uint16_t value) { justifyRemainder_ = value; }
    uint16_t PageNumber() const { return pageNumber_; }
    void SetPageNumber(uint16_t value) { pageNumber_ = value; }
    uint16_t SpaceAbove() const { return spaceAbove_; }
    void SetSpaceAbove(uint16_t value) { spaceAbove_ = value; }
    uint16_t SpaceBelow() const { return spaceBelow_; }
    void SetSpaceBelow(uint16_t value) { spaceBelow_ = value; }
    uint16_t TwipsHeight() const { return twipsHeight_; }
    void SetTwipsHeight(uint16_t value) { twipsHeight_ = value; }
    uint16_t Fraction() const { return fraction_; }
    void SetFraction(uint16_t value) { fraction_ = value; }
    uint16_t LineFlags() const { return lineFlags_; }
    void SetLineFlags(uint16_t value) { lineFlags_ = value; }

    int32_t Capacity() const { return static_cast<int32_t>(chars_.size()); }
    bool HasAttrs() const { return !attrs_.empty(); }
    std::u16string_view Text() const {
        assert(BuffersSound());
        return {chars_.data(), static_cast<std::size_t>(length_)};
    }
    // The invariant above: a line without buffers has no length; else the length lies below
    // the capacity, the terminator follows it and an attribute buffer matches the characters.
    bool BuffersSound() const;

  private:
    std::unique_ptr<TLine> next_;  // owning link to the following line
    TLine* prev_ = nullptr;
    std::vector<char16_t> chars_;
    std::vector<TAttr> attrs_;  // empty: no attribute buffer (plain memory format)
    int32_t y_ = 0;             // layout units
    int32_t length_ = 0;
    uint16_t height_ = 0;
    uint16_t ascent_ = 0;
    int32_t justifyStart_ = 0;
    uint16_t justifyExtra_ = 0;
    uint16_t justifyRemainder_ = 0;
    uint16_t pageNumber_ = 0;  // 0-based
    uint16_t spaceAbove_ = 0;
    uint16_t spaceBelow_ = 0;
    uint16_t twipsHeight_ = 0;
    uint16_t fraction_ = 0;  // thousandths of a layout unit carried to the next line
    uint16_t lineFlags_ = 0;
};

enum class TParAlign : uint8_t { paralLeft, paralCenter, paralRight, paralBlock };

// --- ParFlags ---
inline constexpr uint32_t kParPageBreak = 0x1;
inline constexpr uint32_t kParProtected = 0x2;
inline constexpr uint32_t kParNeedsFormat = 0x4;
inline constexpr uint32_t kParLineSpacingMultiple = 0x8;
inline constexpr uint32_t kParContinues = 0x10;
inline constexpr uint32_t kParMarked = 0x20;
inline constexpr uint32_t kParKeepTogether = 0x40;
inline constexpr uint32_t kParKeepWithNext = 0x80;
inline constexpr uint32_t kParNoWordWrap = 0x100;
inline constexpr uint32_t kParCellHasLeft = 0x200;
inline constexpr uint32_t kParCellHasRight = 0x400;
inline constexpr uint32_t kParTableCell = 0x800;
inline constexpr uint32_t kParContentsEntry = 0x1000;
inline constexpr uint32_t kParNoLines = 0x2000;
inline constexpr uint32_t kParMergeStart = 0x10000;
inline constexpr uint32_t kParMergeEnd = 0x20000;
inline constexpr uint32_t kParHidden = 0x40000;
inline constexpr uint32_t kParNoFirstIndent = 0x100000;
// Widow and orphan control: no single line of the paragraph alone at a page's foot or head.
inline constexpr uint32_t kParWidowControl = 0x200000;

// The two 32-bit words descriptions and undo steps carry: flags, width and left colour;
// then top, right and bottom colour and spacing.
uint32_t BorderFlagsWord(const TBorder& b);
uint32_t BorderDataWord(const TBorder& b);
TBorder BorderFromWords(uint32_t flagsWord, uint32_t dataWord);

// Paragraph property numbers: bits of ExplicitMask and of ApplyParStyle's masks.
enum TParProperty : uint8_t {
    propLeftIndent = 0,
    propRightIndent = 1,
    propFirstIndent = 2,
    propSpaceBefore = 3,
    propLineSpacingMultiple = 4,
    propLineSpacing = 5,
    propSpaceAfter = 6,
    propBorderFlags = 7,
    propBorderWidth = 8,
    propBorderColors = 9,
    propAlignment = 10,
    propShadingColor = 11,
    propShadingValue = 12,
    propTabSet = 13,
    propNumberStyle = 14,
    propOutlineLevel = 15,
    propContentsEntry = 16,
};
inline constexpr int kParPropertyCount = 17;

// One paragraph: properties (twips) and the chain of its lines.
class TParagraph {
  public:
    TParagraph() = default;
    TParagraph(const TParagraph&) = delete;
    TParagraph& operator=(const TParagraph&) = delete;
    ~TParagraph();

    int16_t IndentFirst() const { return indentFirst_; }
    void SetIndentFirst(int16_t value) { indentFirst_ = value; }
    int16_t IndentLeft() const { return indentLeft_; }
    void SetIndentLeft(int16_t value) { indentLeft_ = value; }
    int16_t IndentRight() const { return indentRight_; }
    void SetIndentRight(int16_t value) { indentRight_ = value; }
    int16_t SpaceBefore() const { return spaceBefore_; }
    void SetSpaceBefore(int16_t value) { spaceBefore_ = value; }
    int16_t SpaceAfter() const { return spaceAfter_; }
    void SetSpaceAfter(int16_t value) { spaceAfter_ = value; }
    int16_t LineSpacing() const { return lineSpacing_; }
    void SetLineSpacing(int16_t value) { lineSpacing_ = value; }
    uint8_t NumberStyle() const { return numberStyle_; }
    void SetNumberStyle(uint8_t value) { numberStyle_ = value; }
    uint8_t OutlineLevel() const { return outlineLevel_; }
    void SetOutlineLevel(uint8_t value) { outlineLevel_ = value; }
    uint8_t ShadingColor() const { return shadingColor_; }
    void SetShadingColor(uint8_t value) { shadingColor_ = value; }
    uint8_t ShadingValue() const { return shadingValue_; }
    void SetShadingValue(uint8_t value) { shadingValue_ = value; }
    TParAlign Alignment() const { return alignment_; }
    void SetAlignment(TParAlign value) { alignment_ = value; }
    int32_t StyleNr() const { return styleNr_; }
    void SetStyleNr(int32_t value) { styleNr_ = value; }
    int32_t ParId() const { return parId_; }
    void SetParId(int32_t value) { parId_ = value; }
    const TTabSet& TabSet() const { return tabSet_; }
    TTabSet& TabSet() { return tabSet_; }
    void SetTabSet(TTabSet value) { tabSet_ = value; }
    const TBorder& Border() const { return border_; }
    TBorder& Border() { return border_; }
    void SetBorder(TBorder value) { border_ = value; }
    uint32_t ParFlags() const { return parFlags_; }
    void SetParFlags(uint32_t value) { parFlags_ = value; }
    const std::unique_ptr<TLine>& FirstLine() const { return firstLine_; }
    std::unique_ptr<TLine>& FirstLine() { return firstLine_; }
    void SetFirstLine(std::unique_ptr<TLine> value) { firstLine_ = std::move(value); }
    const std::unique_ptr<TParagraph>& Next() const { return next_; }
    std::unique_ptr<TParagraph>& Next() { return next_; }
    void SetNext(std::unique_ptr<TParagraph> value) { next_ = std::move(value); }
    TParagraph* Prev() const { return prev_; }
    void SetPrev(TParagraph* value) { prev_ = value; }
    uint32_t ExplicitMask() const { return explicitMask_; }
    void SetExplicitMask(uint32_t value) { explicitMask_ = value; }
    uint16_t ParNumber() const { return parNumber_; }
    void SetParNumber(uint16_t value) { parNumber_ = value; }
    const std::unique_ptr<TParObject>& ParObjects() const { return parObjects_; }
    std::unique_ptr<TParObject>& ParObjects() { return parObjects_; }
    void SetParObjects(std::unique_ptr<TParObject> value) { parObjects_ = std::move(value); }
    const TAttr& EndAttr() const { return endAttr_; }
    TAttr& EndAttr() { return endAttr_; }
    void SetEndAttr(TAttr value) { endAttr_ = value; }
    int32_t ParIndex() const { return parIndex_; }
    void SetParIndex(int32_t value) { parIndex_ = value; }

    bool HasFlag(uint32_t mask) const { return (parFlags_ & mask) != 0; }
    bool IsTableCell() const { return HasFlag(kParTableCell); }
    void MarkForFormat() { parFlags_ |= kParNeedsFormat; }
    // The chain invariant: each line's Prev is the line before it (null for the first) and
    // the following paragraph's Prev is this one.
    bool LinksSound() const;

  private:
    int16_t indentFirst_ = 0;  // relative to the left indent
    int16_t indentLeft_ = 0;
    int16_t indentRight_ = 0;
    int16_t spaceBefore_ = 0;
    int16_t spaceAfter_ = 0;
    int16_t lineSpacing_ = 0;   // 0 = automatic
    uint8_t numberStyle_ = 0;   // key in the number-style list, 0 = none
    uint8_t outlineLevel_ = 0;  // 1..9 in the low nibble, 0 = none
    uint8_t shadingColor_ = 0;
    uint8_t shadingValue_ = 0;  // RTF shading = 10000 - 100 * value
    TParAlign alignment_ = TParAlign::paralLeft;
    int32_t styleNr_ = 0;
    int32_t parId_ = 0;
    TTabSet tabSet_;
    TBorder border_;
    uint32_t parFlags_ = 0;
    std::unique_ptr<TLine> firstLine_;
    std::unique_ptr<TParagraph> next_;  // owning link to the following paragraph
    TParagraph* prev_ = nullptr;
    uint32_t explicitMask_ = 0;
    uint16_t parNumber_ = 0;
    std::unique_ptr<TParObject> parObjects_;
    TAttr endAttr_;
    int32_t parIndex_ = 0;  // 0-based position in the text, kept by formatting
};

// Copies every property of source (not its links, lines or paragraph objects) to target.
void CopyParagraphProperties(TParagraph& target, const TParagraph& source);

// --- Chain helpers. They relink records; they never allocate or free buffers. ---

// Links line after `after` in par (as the first line when after is null) and returns it.
TLine* LinkLineAfter(TParagraph& par, TLine* after, std::unique_ptr<TLine> line);
// Links a chain of lines (line and its followers) after `after`, before after's followers.
void LinkLinesAfter(TParagraph& par, TLine* after, std::unique_ptr<TLine> chain);
// Takes line out of par's chain and hands it to the caller.
std::unique_ptr<TLine> UnlinkLine(TParagraph& par, TLine* line);
// Cuts the lines following line off par and hands them to the caller as a chain.
std::unique_ptr<TLine> DetachLinesAfter(TLine& line);
TLine* LastLineOf(const TParagraph& par);
int CountLines(const TParagraph& par);
int32_t ParagraphTextLength(const TParagraph& par);

// Links paragraph p after `after` in the chain headed by head (at the head when after is
// null) and returns it.
TParagraph* LinkParagraphAfter(std::unique_ptr<TParagraph>& head, TParagraph* after,
                               std::unique_ptr<TParagraph> p);
// Takes p out of the chain headed by head and hands it to the caller.
std::unique_ptr<TParagraph> UnlinkParagraph(std::unique_ptr<TParagraph>& head, TParagraph* p);

// Copies count attribute records from src[srcIndex...] to dest[destIndex...] in one block
// (the ranges may overlap). Nothing happens for count <= 0 or a range outside a buffer.
void MoveAttrs(std::vector<TAttr>& dest, int32_t destIndex, const std::vector<TAttr>& src,
               int32_t count, int32_t srcIndex);

// Applies a paragraph style: for each property i, kept when bit i of explicitMask is set,
// else copied from style when bit i of definedMask is set, else reset to 0 when clear.
void ApplyParStyle(TParagraph& target, uint32_t explicitMask, const TParagraph& style, bool clear,
                   uint32_t definedMask);

}  // namespace lks::richtext

namespace lks::richtext {

// A position in a text: a paragraph, one of its lines and an offset in that line.
struct TextPosition {
    TParagraph* Par = nullptr;
    TLine* Line = nullptr;
    int32_t Pos = 0;

    bool operator==(const TextPosition&) const = default;
};

// The two ends of a selection; AFirst tells whether A comes before B.
struct TextSelection {
    TextPosition A;
    TextPosition B;
    bool AFirst = true;
};

}  // namespace lks::richtext
