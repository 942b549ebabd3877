#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "richtext/document/attr.h"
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
struct TLine {
    TLine() = default;
    TLine(const TLine&) = delete;
    TLine& operator=(const TLine&) = delete;
    ~TLine();

    std::unique_ptr<TLine> Next;  // owning link to the following line
    TLine* Prev = nullptr;
    std::vector<char16_t> Chars;
    std::vector<TAttr> Attrs;  // empty: no attribute buffer (plain memory format)
    int32_t Y = 0;             // layout units
    int32_t Length = 0;
    uint16_t Height = 0;
    uint16_t Ascent = 0;
    int32_t JustifyStart = 0;
    uint16_t JustifyExtra = 0;
    uint16_t JustifyRemainder = 0;
    uint16_t PageNumber = 0;  // 0-based
    uint16_t SpaceAbove = 0;
    uint16_t SpaceBelow = 0;
    uint16_t TwipsHeight = 0;
    uint16_t Fraction = 0;  // thousandths of a layout unit carried to the next line
    uint16_t LineFlags = 0;

    int32_t Capacity() const { return static_cast<int32_t>(Chars.size()); }
    bool HasAttrs() const { return !Attrs.empty(); }
    std::u16string_view Text() const { return {Chars.data(), static_cast<std::size_t>(Length)}; }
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

// --- Border flags ---
inline constexpr uint16_t kBorderPresent = 0x1;
inline constexpr uint16_t kBorderCell = 0x2;
inline constexpr uint16_t kBorderTop = 0x4;
inline constexpr uint16_t kBorderBottom = 0x8;
inline constexpr uint16_t kBorderLeft = 0x10;
inline constexpr uint16_t kBorderRight = 0x20;
inline constexpr uint16_t kBorderBetween = 0x40;
inline constexpr uint16_t kBorderDouble = 0x80;
inline constexpr uint16_t kBorderDotted = 0x100;
inline constexpr uint16_t kBorderHairline = 0x200;
inline constexpr uint16_t kBorderBar = 0x400;
inline constexpr uint16_t kBorderTableLine = 0x4000;

// The borders of a paragraph. In 16-colour mode top and bottom colours share TopColor
// (low and high nibble) and left and right share LeftColor.
struct TBorder {
    uint16_t Flags = 0;
    uint8_t Width = 0;  // RTF \brdrw units
    uint8_t LeftColor = 0;
    uint8_t TopColor = 0;
    uint8_t RightColor = 0;
    uint8_t BottomColor = 0;
    uint8_t Spacing = 0;  // steps of 20 twips

    bool operator==(const TBorder&) const = default;

    // The two 32-bit words descriptions and undo steps carry: flags, width and left colour;
    // then top, right and bottom colour and spacing.
    uint32_t FlagsWord() const;
    uint32_t DataWord() const;
    static TBorder FromWords(uint32_t flagsWord, uint32_t dataWord);
};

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
struct TParagraph {
    TParagraph() = default;
    TParagraph(const TParagraph&) = delete;
    TParagraph& operator=(const TParagraph&) = delete;
    ~TParagraph();

    int16_t IndentFirst = 0;  // relative to the left indent
    int16_t IndentLeft = 0;
    int16_t IndentRight = 0;
    int16_t SpaceBefore = 0;
    int16_t SpaceAfter = 0;
    int16_t LineSpacing = 0;   // 0 = automatic
    uint8_t NumberStyle = 0;   // key in the number-style list, 0 = none
    uint8_t OutlineLevel = 0;  // 1..9 in the low nibble, 0 = none
    uint8_t ShadingColor = 0;
    uint8_t ShadingValue = 0;  // RTF shading = 10000 - 100 * value
    TParAlign Alignment = TParAlign::paralLeft;
    int32_t StyleNr = 0;
    int32_t ParId = 0;
    TTabSet TabSet;
    TBorder Border;
    uint32_t ParFlags = 0;
    std::unique_ptr<TLine> FirstLine;
    std::unique_ptr<TParagraph> Next;  // owning link to the following paragraph
    TParagraph* Prev = nullptr;
    uint32_t ExplicitMask = 0;
    uint16_t ParNumber = 0;
    std::unique_ptr<TParObject> ParObjects;
    TAttr EndAttr;
    int32_t ParIndex = 0;  // 0-based position in the text, kept by formatting

    bool HasFlag(uint32_t mask) const { return (ParFlags & mask) != 0; }
    bool IsTableCell() const { return HasFlag(kParTableCell); }
    void MarkForFormat() { ParFlags |= kParNeedsFormat; }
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
