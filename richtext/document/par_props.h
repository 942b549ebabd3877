#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "richtext/document/attr.h"
#include "richtext/document/paragraph.h"
#include "richtext/document/tab_set.h"

namespace lks::richtext {

class TRtObjectBase;
class TTextHeader;
struct TTextObj;

// --- TParProps::ValidMask ---
inline constexpr uint32_t kPropsByMask = 0x1;  // clear: all properties are copied
inline constexpr uint32_t kPropsFirstIndent = 0x2;
inline constexpr uint32_t kPropsLeftIndent = 0x4;
inline constexpr uint32_t kPropsRightIndent = 0x8;
inline constexpr uint32_t kPropsSpaceBefore = 0x10;
inline constexpr uint32_t kPropsSpaceAfter = 0x20;
inline constexpr uint32_t kPropsLineSpacing = 0x40;
inline constexpr uint32_t kPropsLineSpacingMultiple = 0x80;  // the bit is the value
inline constexpr uint32_t kPropsBorders = 0x100;
inline constexpr uint32_t kPropsTabSet = 0x200;
inline constexpr uint32_t kPropsPageBreak = 0x400;  // the bit is the value
inline constexpr uint32_t kPropsShadingColor = 0x800;
inline constexpr uint32_t kPropsShadingValue = 0x1000;
inline constexpr uint32_t kPropsAlignment = 0x2000;
inline constexpr uint32_t kPropsTabStops = 0x8000;
inline constexpr uint32_t kPropsProtection = 0x10000;

inline constexpr int kParPropsTabStops = 6;

// A description from which paragraphs and table cells are appended.
struct TParProps {
    uint32_t ValidMask = 0;
    int32_t IndentFirst = 0;  // twips; only the low 16 bits are stored
    int32_t IndentLeft = 0;
    int32_t IndentRight = 0;
    int32_t SpaceBefore = 0;
    int32_t SpaceAfter = 0;
    int32_t LineSpacing = 0;
    uint32_t BorderFlags = 0;  // TBorder::FlagsWord
    uint32_t BorderData = 0;   // TBorder::DataWord
    uint8_t ShadingColor = 0;
    uint8_t ShadingValue = 0;
    TParAlign Alignment = TParAlign::paralLeft;
    std::array<int32_t, kParPropsTabStops> TabPositions{};
    std::array<uint8_t, kParPropsTabStops> TabKinds{};
    TTabSet TabSet;
    bool Protected = false;
    TAttr Attr;  // for every character unless Attrs is given
    std::u16string Text;
    std::vector<TAttr> Attrs;        // one per character, used instead of Attr when not empty
    TTextObj* TextObject = nullptr;  // output: the record made for Object
    std::shared_ptr<TRtObjectBase> Object;  // embedded as the paragraph's only character
    uint8_t CellWidth = 0;                  // 255ths of the table width
    bool PageBreakBefore = false;
    std::string CellName;
    std::string CellCommand;
    int32_t CellFormat = 0;
};

// Applies a description to a paragraph as its ValidMask says. Tab stops are entered into
// the header's tab table.
void ApplyParProps(TParagraph& par, const TParProps& props, TTextHeader& header);

}  // namespace lks::richtext
