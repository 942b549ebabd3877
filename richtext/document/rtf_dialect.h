#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace lks::richtext {

// What a control word is.
enum class ControlWordKind : uint8_t {
    Character = 1,    // inserts one character
    Destination = 2,  // governs the characters of the rest of its group
    Property = 3,     // changes state
    Special = 4,
};

// The handler a control word invokes; words sharing an action differ only in their value.
enum class RtfAction : uint8_t {
    // Character words: the value is the character.
    InsertChar,
    LineBreak,
    Nothing,
    // Special words.
    HexChar,
    Bin,
    Ignorable,
    // Destinations.
    FontTable,
    ColorTable,
    StyleSheet,
    Title,
    Subject,
    Comment,
    InitCode,
    Databases,
    Header,
    Footer,
    Footnote,
    Field,
    FieldInstruction,
    BookmarkStart,
    BookmarkEnd,
    Picture,
    PictureFile,
    ObjectData,
    BackgroundBitmap,
    Numbering,
    NumberingLevel,
    NumberTextBefore,
    NumberTextAfter,
    TableDefinition,
    MergeParText,
    CellName,
    CellCommand,
    SkipGroup,
    ListText,
    ListTable,
    // Character properties.
    Plain,
    Bold,
    Italic,
    Underline,
    HyperLink,
    StrikeOut,
    Hidden,
    Protected,
    Super,
    Sub,
    NoSuperSub,
    Font,
    FontSize,
    TextColor,
    BackColor,
    InsertPoint,
    Automatic,
    RawRtf,
    SkipNumberText,
    QuoteChar,  // value: 1, 2 never apply; 3, 4 "'"; 5 en dash; 6 space
    Unicode,
    UnicodeSkip,
    // Paragraph properties.
    Pard,
    Par,
    Page,
    Section,
    SectionNoBreak,
    LeftIndent,
    RightIndent,
    FirstIndent,
    SpaceBefore,
    SpaceAfter,
    LineSpacing,
    LineSpacingMultiple,
    Alignment,
    KeepTogether,
    KeepWithNext,
    WidowControl,
    NoWidowControl,
    TabStop,
    TabKind,
    Shading,
    ShadingBackColor,
    ShadingForeColor,
    Style,
    ContentsEntry,
    ParagraphId,
    NumberStyleKey,
    ParHidden,
    ParNoWordWrap,
    ParNoLines,
    ParProtected,
    MergeStart,
    MergeEnd,
    Ignore,
    // Borders: the value names the side or kind.
    Border,
    BorderBetween,
    BorderWidth,
    BorderSpacing,
    BorderColor,
    // Tables.
    RowDefinition,
    InTable,
    CellEdge,
    Row,
    Cell,
    CellMerge,
    RowGap,
    RowLeft,
    CellFormat,
    TableLeft,
    TableRight,
    // Colour table.
    Red,
    Green,
    Blue,
    // Page setup.
    PaperWidth,
    PaperHeight,
    MarginLeft,
    MarginRight,
    MarginTop,
    MarginBottom,
    MarginHeader,
    MarginFooter,
    Landscape,
    FacingPages,
    DefaultTab,
    SpecialHeaderFooter,
    PrintHeaderFooter,
    StoredLines,
    StoredLineEnd,
    // Pictures and objects.
    MetafilePicture,
    PictureKind,
    BitmapFilePicture,
    PictureWidth,
    PictureHeight,
    PictureGoalWidth,
    PictureGoalHeight,
    PictureScaleX,
    PictureScaleY,
    BitsPerPixel,
    Planes,
    WidthBytes,
    Anchor,
    AnchorX,
    AnchorY,
    Wrap,
    ObjectTag,
    ObjectWidth,
    ObjectHeight,
    // Style sheet.
    CharStyleNr,
    SectionStyleNr,
    StyleFurtherNr,
    BasedOn,
    NextStyle,
    StyleAdditive,
    StyleAutoUpdate,
    StyleHidden,
    // Font table.
    FontCharset,
    // Numbering.
    NumberLevel,
    NumberKind,
    NumberIndent,
    NumberFont,
    ListLevel,  // "ilvl": the level of a paragraph in its list
    ListId,     // "ls": the list a paragraph belongs to
    // Footnotes.
    FootnoteNumber,
    FootnoteMark,
    Endnote,
    FieldLock,
    NestedCell,
    NestedRow,
    NestedTableProps,
    ShapePicture,
    NonShapePicture,
    // Shapes ("\\shp"): the group, its instance, its result and the words of its place.
    Shape,
    ShapeInstance,
    ShapeResult,
    ShapeLeft,
    ShapeTop,
    ShapeRight,
    ShapeBottom,
    ShapeWrap,
    ShapeWrapSide,
    // Default code page of the document.
    AnsiCodePage,
    PageBreakBefore,
};

// One row of the control-word table.
struct RtfControlWord {
    std::string_view Name;
    int32_t Value = 0;
    // Property words: the value is used always, else only without a number. Destinations:
    // the value is the argument, else the number.
    bool FixedValue = false;
    ControlWordKind Kind = ControlWordKind::Property;
    RtfAction Action = RtfAction::Ignore;
};

// The rows in search order: the first row whose name equals a word wins.
std::span<const RtfControlWord> RtfControlWordTable();
// The first row named name (compared case-sensitively), or null.
const RtfControlWord* FindControlWord(std::string_view name);

// Letters of a control word that are kept; further letters are read and dropped.
inline constexpr std::size_t kControlWordLetters = 29;
// Digits of a control word's number that are kept.
inline constexpr std::size_t kControlWordDigits = 19;

}  // namespace lks::richtext
