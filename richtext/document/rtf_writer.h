#pragma once

#include <array>
#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <unordered_map>

#include "richtext/document/number_styles.h"
#include "richtext/document/text_writer.h"

namespace lks::richtext {

class TParObjectTable;
struct TTextObj;

// Writes a text as RTF in the engine's dialect: the prefix, the font and colour tables, the
// page, the document strings, headers and footers, then the paragraphs with their
// properties, table rows (one row definition shared by rows of equal layout), character
// runs, merge fields, bookmarks and footnotes. Text outside Windows-1252, and text above
// ASCII in a font of a national character set (\fcharset), is written as \uN.
class TRtRtfWriter : public TRtTextWriter {
  public:
    std::string ClassName() const override { return "TRtRTFWriter"; }

    void Init() override;
    int WriteHeader(std::ostream& stream) override;
    int WriteBody(std::ostream& stream) override;
    int WriteTrailer() override;
    // Characters up to the blank as "\'hh", backslash and braces behind a backslash, text
    // outside Windows-1252 as "\uN?".
    void WriteEscaped(std::u16string_view text, std::string& out) override;

  protected:
    // The plain writer's line and paragraph ends stay beside the RTF ones below.
    using TRtTextWriter::EndLine;
    using TRtTextWriter::EndParagraph;

  private:
    class ObjectOutput;

    int WriteChain(const TParagraph* first, const TParagraph* rangeEnd);
    // The outline levels' number styles as "\\pnseclvl" groups.
    void WriteOutlineTable();
    void WriteBackgroundBitmap();
    // The style words of a number style: its kind, start and (bullets) font.
    void WriteNumberStyleWords(const NumberStyleRec& style);
    // Lists of levels ("\\listtable", "\\listoverridetable") for readers that number lists
    // inside lists: one a run of numbered paragraphs, a level's look taken from its first
    // paragraph.
    void WriteListTable();
    // The numbering label as "\\pntext" for other readers and the numbering as "\\pn".
    void WriteNumbering(const TParagraph& par);
    // With stored line breaks: "\\rtlin" and the line's height, negative for a paragraph's
    // last line. With hard line breaks: "\\par " between lines.
    void EndLine(const TParagraph& par, const TLine& line, bool lastOfParagraph);
    bool StoredLineBreaks() const;
    void BeginParagraph(const TParagraph& par);
    void EndParagraph(const TParagraph& par, bool hasNext);
    void WriteRowDefinition(const TParagraph& firstCell);
    void WriteParagraphProperties(const TParagraph& par);
    void WriteBorder(const TBorder& border, bool cell);
    void WriteShading(bool cell, uint8_t color, uint8_t value);
    void WriteTabs(const TParagraph& par);
    void WriteLine(const TParagraph& par, const TLine& line, int32_t from, int32_t to);
    void WriteAttributes(const TAttr& attr, const TAttr* next);
    void WriteMergeStart(const TAttr& attr, char16_t marker, const TAttr* next);
    void CloseMergeRun();
    void WriteFootnote(const TAttr& attr, char16_t mark);
    // The line break at i of line ends a cell of a table inside a cell.
    void WriteNestedCellEnd(const TParagraph& par, const TLine& line, int32_t i);
    // A field object as its field group, any other object as its object stream in hex.
    void WriteObject(uint16_t id);
    void WritePlacement(const TTextObj& record);
    // The objects anchored to paragraph number (in the chain being written) of the text
    // being written, each as its object stream and, for a picture, as a shape that other
    // readers place beside the text.
    void WriteParagraphObjects(int32_t number);
    void WriteChar(char16_t c, bool raw);
    void AppendChar(std::string& out, char16_t c, bool raw);
    // Text as "\\'hh" or "\\uN?", braces and backslashes escaped, blanks as they are.
    void AppendText(std::string& out, std::u16string_view text);
    void WriteHeaderFooters();
    void WriteHeaderFooterGroup(std::string_view word, const TParagraph* first);
    int Flush();
    // Ends the group of a raised or lowered run; the words outside it are in force again.
    void CloseScriptRun();

    std::string buffer_;
    std::unordered_map<const TParagraph*, int> listOf_;  // numbered paragraph: its list
    std::array<int, 256> colorMap_{};
    int whiteIndex_ = -1;
    bool colorMode256_ = false;
    int fontCodePage_ = 1252;  // the code page of the font in force ("\\fcharset")
    bool haveAttr_ = false;
    std::string lastWords_;   // the character words in force
    std::string groupWords_;  // those in force outside the open field group
    bool rawRun_ = false;
    bool mergeOpen_ = false;          // a field group of a merge value is open
    bool insertPointOpen_ = false;    // "\inspnt" was written; the value ends with "\inaut0"
    bool scriptOpen_ = false;         // the group of a raised or lowered run is open
    bool scriptInsideMerge_ = false;  // it was opened inside the field group
    bool scriptOuterHave_ = false;
    std::string scriptOuterWords_;  // the words in force outside it
    int32_t bookmark_ = -1;
    int32_t lastTableId_ = 0;
    bool inTableCell_ = false;  // the paragraph being written is a table cell
    // The last row definition written and the table of its row: a row of the same table with
    // the same definition shares it. Empty after text outside a table.
    std::string rowDefinition_;
    int32_t rowTableId_ = 0;
    int result_ = kWriteOk;
    uint8_t owner_ = 0;  // the text being written: body, header or footer (TObjOwner)
};

}  // namespace lks::richtext
