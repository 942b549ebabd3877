#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/utf16.h"
#include "richtext/document/number_styles.h"
#include "richtext/document/rtf_charset.h"
#include "richtext/document/rtf_dialect.h"
#include "richtext/document/rtf_list_table.h"
#include "richtext/document/text_object.h"
#include "richtext/document/text_reader.h"

namespace lks::richtext {

class TRtObject;

// Where the characters of the current group go.
enum class DestinationState : uint8_t {
    Body,
    Skip,
    FontTable,
    ColorTable,
    StyleSheet,
    Title,
    Subject,
    Comment,
    InitCode,
    Databases,
    HeaderText,
    FooterText,
    Footnote,
    Field,
    FieldInstruction,
    BookmarkName,
    PictureData,
    PictureFile,
    NumberTextBefore,
    NumberTextAfter,
    TableDefinition,
    MergeParText,
    CellName,
    CellCommand,
    ListText,
    ListTable,
    ShapeInstance,   // a shape's properties: their names and values are no text
    NestedRowProps,  // the definition of a row of a table inside a cell: only its cell edges
};

// How the bytes of the current group are taken.
enum class CharacterMode : uint8_t { Normal, HexPair, Literal };

// The values of the picture being read ("pict", "picfile", "rttools", "rtbackbmp").
struct RtfPictureInfo {
    uint8_t Kind = 0;  // 0 metafile, 1 EMF, 2 DIB, 3 DDB, 4 bitmap file, 5 PNG, 6 JPEG
    int32_t MappingMode = 0;
    int32_t Width = 0;  // pixels (metafiles: their own units)
    int32_t Height = 0;
    int32_t GoalWidth = 0;  // twips
    int32_t GoalHeight = 0;
    int32_t ScaleX = 0;  // percent; 0: not given
    int32_t ScaleY = 0;
    int32_t BitsPerPixel = 0;
    int32_t Planes = 1;
    int32_t WidthBytes = 0;
    uint8_t AnchorMode = 0;  // 0 in line, 1 paragraph, 2 page
    int32_t AnchorX = 0;
    int32_t AnchorY = 0;
    uint8_t Wrap = 0;
    std::string LinkedFile;  // "picfile" and INCLUDEPICTURE: named, never opened
};

// Reads the engine's RTF dialect (and what other word processors write) into a text: groups,
// fonts and colours, styles, paragraphs, tables and merged cells, fields, bookmarks,
// footnotes, headers and footers, pictures and numbering. Damaged input never silently
// loses text: reading goes on where it can and Status() says the load is partial.
class TRtRtfReader : public TRtTextReader {
  public:
    TRtRtfReader();
    ~TRtRtfReader() override;
    std::string ClassName() const override { return "TRtRTFReader"; }

    // Throws std::invalid_argument "Wrong Arguments in\tTRtRTFReader" without Text or Header.
    void Parse(std::istream& stream, std::unique_ptr<TParagraph>& first) override;

    // The picture being read, for the picture objects.
    const RtfPictureInfo& Picture() const { return picture_; }

  protected:
    // Result codes of the handlers: 0 go on, 2 unbalanced groups, 5 end of the input.
    virtual int ApplyProperty(const RtfControlWord& word, int32_t value, bool hasNumber);
    virtual void ReadFinished(TParagraph* first) { (void)first; }
    virtual int BeginGroup();
    virtual int EndGroup();
    virtual int ReadControlWord();
    virtual int HandleChar(char16_t c);
    virtual int DispatchControlWord(std::string_view name, int32_t number, bool hasNumber);
    virtual int AddTextChar(char16_t c);
    virtual int EndDestination(DestinationState state);
    virtual int BeginDestination(RtfAction action, int32_t value);
    virtual int HandleSpecial(RtfAction action);
    virtual void InsertPicture(const std::string& fileName, int32_t width, int32_t height);
    virtual void ProcessFieldInstruction();

  private:
    // The state a group saves when it opens and gets back when it closes.
    struct GroupState {
        TAttr Attr;
        std::unique_ptr<TParagraph> Template;
        DestinationState Destination = DestinationState::Body;
        CharacterMode Mode = CharacterMode::Normal;
        bool TabsStarted = false;
        bool InTable = false;
        int32_t FileFont = 0;
        int32_t UnicodeSkip = 1;
    };
    struct CellDef {
        int32_t Right = 0;
        TBorder Border;
        uint8_t ShadingColor = 0;
        uint8_t ShadingValue = 0;
        int32_t MergeCount = 0;
    };
    // One entry of the style sheet: what it defines itself, and the values after its base
    // chain is applied.
    struct StyleDef {
        int32_t CharStyleNr = -1;
        int32_t StyleNr = -1;
        int32_t SectionStyleNr = -1;
        int32_t FurtherNr = 0;
        bool Additive = false;
        bool AutoUpdate = false;
        bool Hidden = false;
        int32_t BasedOn = -1;
        int32_t NextStyle = -1;
        std::string Name;
        std::unique_ptr<TParagraph> Par = std::make_unique<TParagraph>();
        TAttr Attr;
        uint32_t ParMask = 0;
        uint8_t CharMask = 0;
        std::unique_ptr<TParagraph> ResolvedPar = std::make_unique<TParagraph>();
        TAttr ResolvedAttr;
        uint32_t ResolvedParMask = 0;
        uint8_t ResolvedCharMask = 0;
        int Resolution = 0;   // the resolution pass that last reached it
        int32_t ListNr = -1;  // the list ("\\ls") and level ("\\ilvl") the style numbers in
        int32_t ListLevel = 0;
    };

    void ParseLoop();
    void DropParagraphAfterLastRow();
    void DropParagraphAfterLastPar();
    void DropLastParagraphIfEmpty();
    // ApplyProperty by family of control word: each answers whether the word was its own.
    std::optional<int> ApplyTextInputWord(RtfAction action, int32_t value);
    bool ApplyCharacterWord(RtfAction action, int32_t value);
    bool ApplyCharacterMarkWord(RtfAction action, int32_t value, bool hasNumber);
    bool ApplyParagraphWord(RtfAction action, int32_t value);
    bool ApplyParagraphFlagWord(RtfAction action);
    bool ApplyShadingWord(const RtfControlWord& word, int32_t value);
    bool ApplyBorderProperty(const RtfControlWord& word, int32_t value);
    bool ApplyTableWord(RtfAction action, int32_t value);
    bool ApplyFontAndColorEntryWord(RtfAction action, int32_t value);
    bool ApplyPageWord(RtfAction action, int32_t value);
    bool ApplyDocumentWord(RtfAction action, int32_t value);
    bool ApplyPictureWord(RtfAction action, int32_t value);
    bool ApplyStyleSheetWord(RtfAction action, int32_t value);
    bool ApplyNumberingWord(RtfAction action, int32_t value);
    bool ApplySectionAndNoteWord(RtfAction action, int32_t value);
    // The paragraph a paragraph word changes besides the template; null in the style sheet.
    TParagraph* PropertyParagraph() const;
    void SetCharacterStyle(TOneWrtStyle style, bool on, uint8_t explicitBit);
    // "\\plain": the default character attributes, keeping a bookmark.
    void ResetCharacterAttributes();
    // "\\pard": the default paragraph properties.
    void ResetParagraphProperties();
    void AddTabStopWord(int32_t value);
    // "\\keepn": the paragraph keeps with the next ones while its group is open.
    void StartKeepRun(TParagraph& par);
    void AddCellEdge(int32_t value);
    void EndRow();
    void StartSection();
    // "\\endnote" in a footnote: it becomes an end note with its own numeral.
    void MakeEndnote();
    // Whether one of the 16 standard colours shows color (within the distance colour
    // matching allows).
    bool NearStandardColor(platform::Color color) const;
    // Whether bytes after the document's last brace are more of it: they close a group they
    // never opened.
    static bool ClosedEarly(std::string_view rest);
    // A "\\chftn" in the text: the footnote's number, marked as the footnote's anchor.
    void InsertFootnoteNumber();
    // "\\nestrow": the last cell's line break ends a row of a table inside a cell.
    void FinishNestedRow();
    // A cell whose text ends with a table inside it, followed by a paragraph outside the
    // table with no "\\cell" and "\\row" between (as LibreOffice writes it): the cell and
    // its row end there.
    void EndCellLeftOpen();
    // A border word in a row definition of a table inside a cell.
    void ReadNestedBorderWord(const struct RtfControlWord& word);
    // Turns the characters of symbol fonts in the pending list label into the bullets they
    // show, in a font that is no symbol font.
    void MeanListTextBullets();
    // Puts the pending list label into the paragraph, as its number when numberable.
    void FlushListText(bool numberable = true);
    // Numbers the current paragraph by the engine when its list label is one the engine
    // writes the same; false leaves the label as text.
    bool NumberFromListText();
    // Writes an end note's numeral over the number its anchor was given.
    void RenumberFootnoteAnchor(const struct FootnoteRec& note);
    // A content byte (or the byte of a "\'hh" escape), decoded through the code page of the
    // current font.
    int HandleDecoded(uint8_t byte);
    void FinishPictureData();
    void AccumulateHex(uint8_t byte);
    int CurrentCodePage() const;
    void InsertCharacter(char16_t c);
    void InsertObjectChar(uint16_t id);
    void EndParagraph(RtfAction action);
    void StartNextParagraph();
    void CopyTemplateInto(TParagraph& par);
    void ApplyBorderWord(int32_t kind);
    TBorder& BorderTarget();
    void SetBorderColor(int32_t colorIndex);
    void ApplyCellEnd();
    void UpdateTableEntry();
    void StartRow();
    // Settles the table of a row that may go on with the rows before it, once its offsets are
    // read: the table list keeps one gap and one pair of offsets for all rows of a table.
    void SettleRowTable();
    void EnterTable();
    void CompleteFontEntry();
    void CompleteColorEntry();
    void EndStyleEntry();
    void ResolveStyles();
    void ResolveStyle(StyleDef& def, TParagraph& par, TAttr& attr, uint32_t& parMask,
                      uint8_t& charMask, int depth);
    void ApplyStyle(int32_t number);
    StyleDef* FindStyle(int32_t number);
    void MarkStyleDifferences(TParagraph* first);
    void FinishParagraphs(TParagraph* first);
    void EndNumberingGroup();
    void EndKeepRun();
    void StartHeaderFooter(bool header, int32_t value);
    void EndHeaderFooter();
    void StartBookmarkName();
    // Registers the bookmark name just read; answers its index.
    int32_t EndBookmarkName();
    void FinishFootnoteMark();
    void AddParagraphExplicit(uint32_t bits);
    void AddCharExplicit(uint8_t bits);
    int32_t MapColor(int32_t fileColor) const;
    uint8_t MapFont(int32_t fileFont) const;
    void SetTextColor(int32_t index);
    void SetBackColor(int32_t index);
    void SetShadingColor(uint8_t& color, uint8_t& value, int32_t index, bool foreground);
    TRtObject* NewFieldObject(const std::string& name, const std::string& mask);
    bool InHeaderFooter() const;
    void Fail(const char* what);

    // ------------------------------------------------ group state
    std::vector<GroupState> groups_;
    DestinationState destination_ = DestinationState::Body;
    CharacterMode charMode_ = CharacterMode::Normal;
    int depth_ = 0;
    bool groupOpened_ = false;
    bool ignorable_ = false;
    int hexValue_ = 0;
    int hexDigits_ = 0;
    int32_t fileFont_ = 0;     // the file's number of the current font
    int32_t unicodeSkip_ = 1;  // fallback characters after \uN
    int32_t skipFallback_ = 0;
    bool tabsStarted_ = false;
    bool inTable_ = false;
    // A row just ended and nothing has opened the paragraph after it yet.
    bool rowJustEnded_ = false;
    // The body's last "par" opened the current paragraph and only group ends and white
    // space have followed it.
    bool parJustEnded_ = false;
    int ansiCodePage_ = 1252;
    CodePageDecoder decoder_;
    std::u16string decoded_;
    platform::Utf16Appender utf8Appender_;  // names and strings are kept as UTF-8

    // ------------------------------------------------ maps and tables
    std::array<uint8_t, 100> fontMap_{};
    std::array<int32_t, 100> fileCharsets_{};
    std::array<bool, 256> automaticColor_{};
    int32_t fontEntryNr_ = -1;
    int32_t fontEntryCharset_ = 0;
    std::string fontEntryName_;
    uint8_t red_ = 0, green_ = 0, blue_ = 0;
    int colorEntries_ = 0;

    // ------------------------------------------------ page setup copy
    struct PageCopy {
        int32_t Width = 0, Height = 0, Left = 0, Right = 0, Top = 0, Bottom = 0;
        bool Facing = false;
        int32_t DefaultTab = 720;
        int32_t HeaderDistance = 0, FooterDistance = 0;
        bool Landscape = false;
    } page_;
    bool wholeDocument_ = false;
    bool specialHeaders_ = false;

    // ------------------------------------------------ tables
    std::array<CellDef, 50> cells_{};
    int cellCount_ = 0;
    int cellIndex_ = 0;
    int32_t widthGiven_ = 0;
    int32_t rowLeft_ = 0;
    int32_t rowRight_ = 0;
    int32_t tableRightIndent_ = 0;
    int32_t rowGap_ = 0;
    int32_t tableId_ = 0;
    std::string tableName_;
    bool mergeNextEdge_ = false;
    int32_t pendingTableId_ = 0;
    // Rows read one after another are one table: nothing outside a table has ended since the
    // last row of this story.
    bool rowsGoOn_ = false;
    // The current row goes on with tableId_ if its offsets are the table's; not settled yet.
    bool rowTableUnsettled_ = false;
    // A cell of the current row has ended and its row has not.
    bool rowHasCells_ = false;
    std::string tableDefName_;
    int32_t tableDefLeft_ = 0;
    int32_t tableDefRight_ = 0;
    bool cellBorderSeen_ = false;
    // The current paragraph's border was given by paragraph border words, its own or
    // those it took over from the paragraph before it outside a table.
    bool parBorderGiven_ = false;
    // The current paragraph of a cell named sides of its own.
    bool ownCellBorder_ = false;
    // The side bit of the border word just read, when it named a side.
    uint16_t sideJustNamed_ = 0;
    bool borderOnCell_ = false;
    int borderSide_ = 0;
    bool borderBetween_ = false;
    bool newParagraph_ = true;
    uint8_t pendingTabKind_ = 0;

    // ------------------------------------------------ pictures
    RtfPictureInfo picture_;
    std::string pictureData_;
    bool pictureActive_ = false;
    bool pictureHalf_ = false;
    uint8_t pictureHigh_ = 0;
    bool pictureIsObject_ = false;
    bool pictureIsBackground_ = false;
    bool objectJustRead_ = false;
    bool pictureInQuotes_ = false;
    // A picture's own form ("\\shppict") was read: its stand-in ("\\nonshppict") is left out.
    std::size_t shapePictureDepth_ = 0;
    bool shapePictureRead_ = false;
    // The shape being read ("\\shp"): a picture in its instance group ("\\shpinst") stands
    // anchored to the paragraph at the shape's place (from the left margin and the
    // paragraph's top, in twips), and the shape's result ("\\shprslt") is left out.
    struct ShapeInfo {
        std::size_t Depth = 0;          // groups open inside the shape's group; 0 outside
        std::size_t InstanceDepth = 0;  // the same for its instance group
        int32_t Left = 0;
        int32_t Top = 0;
        int32_t Right = 0;
        int32_t Bottom = 0;
        int32_t Wrap = 2;      // "\\shpwr": 2 around the shape, 3 none
        int32_t WrapSide = 0;  // "\\shpwrk": 0 both sides, 1 left, 2 right, 3 the wider
        bool PictureRead = false;
    };
    ShapeInfo shape_;
    bool InShapeInstance() const { return shape_.InstanceDepth > 0; }
    // The engine's wrap mode for the shape's wrap words.
    uint8_t ShapeWrapMode() const;

    // ------------------------------------------------ fields
    std::string instruction_;
    bool instructionInQuotes_ = false;
    bool instructionSkipSwitch_ = false;
    TAttr instructionAttr_;
    bool instructionAttrSet_ = false;
    int32_t pendingMergeKey_ = 0;
    int32_t valueMergeKey_ = 0;
    std::u16string refText_;
    std::size_t refIndex_ = 0;
    bool refField_ = false;
    bool fieldLocked_ = false;                     // "\\fldlock" in the open field
    class TRtObjectField* resultField_ = nullptr;  // the field object that keeps the result
    bool hyperlinkField_ = false;                  // the result is the hyperlink's text
    bool hyperlinkShown_ = false;
    std::string hyperlinkTarget_;
    int32_t autoEndnotes_ = 0;

    // ------------------------------------------------ bookmarks, footnotes, numbering
    std::string bookmarkName_;
    std::unordered_map<std::string, int32_t> bookmarkIndexes_;
    int32_t bookmarkPending_ = -1;
    int32_t bookmarkIndex_ = -1;
    // The row of a table inside a cell being read: its cell edges, and where the line break
    // that ended its last cell is.
    std::vector<int32_t> nestedRights_;
    std::vector<uint8_t> nestedBorders_;  // the bordered sides of each cell defined so far
    uint8_t nestedSides_ = 0;             // bordered sides named for the next cell
    uint8_t nestedSide_ = 0;              // the side the last border word named
    TLine* nestedCellLine_ = nullptr;
    bool cellOpenAfterInnerRow_ = false;  // the outer cell's text so far ends with an inner row
    int32_t nestedCellIndex_ = 0;
    uint16_t footnoteKey_ = 0;
    std::string footnoteText_;
    int footnoteSkipped_ = 0;
    int footnoteBreaks_ = 0;  // paragraph ends read in the note since its last character
    char16_t footnoteMark_ = 0;
    int32_t autoFootnotes_ = 0;            // footnotes numbered by "\\chftn" so far
    TLine* footnoteAnchorLine_ = nullptr;  // where the last "\\chftn" put its number
    int32_t footnoteAnchorStart_ = 0;
    int32_t footnoteAnchorEnd_ = 0;
    TLine* noteAnchorLine_ = nullptr;  // the anchor of the footnote being read
    int32_t noteAnchorStart_ = 0;
    // A list label other programs write for their own numbering: text of the paragraph
    // unless the paragraph is numbered by the engine ("\\pn").
    std::u16string listText_;
    TAttr listTextAttr_;
    bool listTextPending_ = false;
    // The paragraph's place in another program's list ("\\ls", "\\ilvl"); -1 when it has none.
    int32_t listId_ = -1;
    int32_t listLevel_ = -1;
    // What the labels of each list level numbered so far, to number the next paragraph alike.
    struct ListLevelState {
        int32_t List = -1;
        uint8_t Key = 0;  // number style of the level's paragraphs; 0 when none runs
        int32_t Count = 0;
    };
    std::array<ListLevelState, kOutlineLevels> listLevels_{};
    int32_t lastListLevel_ = 0;
    uint8_t listTextKey_ = 0;      // the number style the current paragraph took from its label
    uint8_t listTextOutline_ = 0;  // and its level in the list, 1-based
    // The file's list table, for paragraphs of a list that come without a label of their own;
    // whether the current paragraph brought its label; the list its style numbers in.
    RtfListTable listTable_;
    bool listTextSeen_ = false;
    int32_t styleListNr_ = -1;
    int32_t styleListLevel_ = 0;
    void LabelFromListTable();
    void KeepUnlabelledListLevel();
    // The paragraph a section break gave a new page, until the new section says otherwise.
    TParagraph* sectionBreakPar_ = nullptr;
    // Whether a paragraph outside a table ended in the section read now.
    bool sectionHasText_ = false;
    bool numberingActive_ = false;
    bool numberingIsSection_ = false;
    int32_t numberingLevel_ = 0;
    int numberingDepth_ = -1;  // groups open when the numbering group started
    NumberStyleRec numbering_;

    // ------------------------------------------------ styles
    std::vector<std::unique_ptr<StyleDef>> styles_;
    std::unordered_map<int32_t, StyleDef*> stylesByNumber_;
    int resolution_ = 0;
    std::unique_ptr<StyleDef> styleEntry_;
    bool inStyleSheet_ = false;
    int styleDepth_ = 0;
    std::string styleName_;

    // ------------------------------------------------ headers and footers
    std::unique_ptr<TParagraph> hfChain_;
    TParagraph* savedPar_ = nullptr;
    TLine* savedLine_ = nullptr;
    int64_t savedParCount_ = 0;
    std::unique_ptr<TParagraph> savedTemplate_;
    // The body's table while a header or footer with tables of its own is read.
    struct BodyTable {
        int32_t Id = 0;
        std::string Name;
        bool RowsGoOn = false;
    } savedTable_;
    int hfDepth_ = -1;
    uint8_t hfRange_ = 0;
    bool hfIsHeader_ = true;
    uint8_t objectOwner_ = ooBody;

    // ------------------------------------------------ other state
    TParagraph* keepRunPar_ = nullptr;
    int keepRunDepth_ = -1;
    bool keepRunActive_ = false;
    bool skipNumberText_ = false;
    bool rawMode_ = false;
    int rawMatched_ = 0;
    bool storedLines_ = false;
    int pageBreaks_ = 0;
    TParagraph* firstPar_ = nullptr;
};

}  // namespace lks::richtext
