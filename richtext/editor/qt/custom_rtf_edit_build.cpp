// Building a text paragraph by paragraph from property records, as report builders do;
// mostly between BeginTextBuild and EndTextBuild. The current paragraph is the caret's.
#include <QString>
#include <algorithm>

#include "richtext/editor/qt/custom_rtf_edit.h"

namespace lks::richtext {

namespace {

constexpr uint8_t kDefaultSize = 10;

// The caret's paragraph, or the text's last one.
TParagraph* CurrentParagraph(const TRtRTFTextInput& text) {
    if (TParagraph* par = text.Cursor().Par) return par;
    // With no caret paragraph the chain is walked to its end. The result is null if the text has
    // no paragraphs, which callers have to test for.
    TParagraph* par = text.FirstPar();
    while (par != nullptr && par->Next()) par = par->Next().get();
    return par;
}

}  // namespace

// Appends the record's text to the current paragraph and moves the caret to the end of its last
// line, so that a following call carries on from there.
void TRtCustomRtfEdit::SetParagraphText(const TParProps& props) {
    TParagraph* par = CurrentParagraph(input_);
    if (par == nullptr) return;
    input_.AppendTextToParagraph(*par, props);
    TLine* last = LastLineOf(*par);
    input_.SetCursor({par, last, last->Length()});
    // Between BeginTextBuild and EndTextBuild the layout is left alone, since formatting after
    // every paragraph would be wasted work. Outside a build each call formats at once.
    if (textBuild_ == 0) Reformat();
}

void TRtCustomRtfEdit::ClearParProps() {
    TParagraph* par = CurrentParagraph(input_);
    if (par == nullptr) return;
    // A freshly made paragraph serves as the source of default properties. The text stays, but the
    // paragraph must be marked, because its lines were laid out with the old properties.
    const TParagraph empty;
    CopyParagraphProperties(*par, empty);
    par->MarkForFormat();
    if (textBuild_ == 0) Reformat();
}

void TRtCustomRtfEdit::NewParagraph() {
    TParagraph* par = CurrentParagraph(input_);
    if (par == nullptr) return;
    // In a table cell with a neighbour on its right, a new paragraph means moving into that next
    // cell. In the last cell of a row, and outside tables, a paragraph is inserted instead.
    if (par->IsTableCell() && par->HasFlag(kParCellHasRight) && par->Next() &&
        par->Next()->IsTableCell()) {
        par = par->Next().get();
        // The cell entered is emptied: the lines after the first are detached and freed with this
        // block, then the first line is cut to length 0 with a terminating zero.
        const std::unique_ptr<TLine> dropped = DetachLinesAfter(*par->FirstLine());
        TLine& line = *par->FirstLine();
        line.SetLength(0);
        line.Chars()[0] = 0;
    } else {
        input_.InsertParagraph(par, 8);
    }
    // Applies to both branches, so neither a reused cell nor an inserted paragraph keeps a page
    // break flag.
    par->SetParFlags(par->ParFlags() & ~kParPageBreak);
    par->MarkForFormat();
    par->SetEndAttr(input_.CurrentAttr());
    input_.SetCursor({par, par->FirstLine().get(), 0});
    if (textBuild_ == 0) Reformat();
}

// One record appends a plain paragraph; two or more append a table row. No records change nothing.
void TRtCustomRtfEdit::AddParagraphs(std::span<TParProps> props) {
    if (props.empty()) return;
    TParagraph* par = CurrentParagraph(input_);
    if (props.size() > 1)
        input_.AppendTableRow(par, props);
    else
        input_.AppendParagraph(par, props.front());
    // The paragraph is tested only after appending, because a text without paragraphs can still be
    // appended to. The caret moves only if there is a paragraph to put it in.
    if (par == nullptr) return;
    TLine* last = LastLineOf(*par);
    input_.SetCursor({par, last, last->Length()});
    if (textBuild_ == 0) Reformat();
}

void TRtCustomRtfEdit::ResetAttr() {
    TAttr& attr = input_.CurrentAttr();
    // Everything is reset first, then the size is set, and the default font is applied last, so
    // whatever the font sets takes precedence over these defaults.
    attr = TAttr{};
    attr.Size = kDefaultSize;
    ApplyFontToAttr(input_, input_.DefaultFont());
}

// Looks a style name up without regard to case and adds it if it is missing, so the call always
// yields a number. Numbers start at 1: with "title" and "note" in the list, "Note" gives 2, and
// "Quote" is added as "quote" and gives 3. Lower-casing goes through QString so that letters
// outside ASCII are folded too.
int TRtCustomRtfEdit::IndexOfStyleName(std::string_view name) {
    const std::string lower =
        QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())).toLower().toStdString();
    std::vector<std::string>& names = input_.StyleNames();
    const auto found = std::find(names.begin(), names.end(), lower);
    if (found != names.end()) return static_cast<int>(found - names.begin()) + 1;
    names.push_back(lower);
    return static_cast<int>(names.size());
}

std::string TRtCustomRtfEdit::GetStyleName(int number) const {
    const std::vector<std::string>& names = input_.StyleNames();
    // The counterpart of IndexOfStyleName, with numbers from 1. Number 0 and numbers past the end
    // give an empty name.
    if (number < 1 || number > static_cast<int>(names.size())) return {};
    return names[static_cast<std::size_t>(number - 1)];
}

void TRtCustomRtfEdit::LocateCaret(const TPositionQuery& query) {
    input_.SetCursorPosition(query);
    input_.ShowCaret();
    UpdateVertScrollBar();
    update();
}

// Pages count from 0. The result is the number of lines before the page's first line, so page 0 of
// a text normally gives 0; -1 stands for a page that does not exist or has no line.
int32_t TRtCustomRtfEdit::GetPageFirstLine(int page) const {
    if (page < 0 || page >= input_.PageCount()) return -1;
    TParagraph* par = nullptr;
    TLine* line = nullptr;
    int32_t chars = 0;
    input_.FindPageStart(page, par, line, chars);
    if (par == nullptr || line == nullptr) return -1;
    return input_.GetPositionInfo(par, line, 0).LinesBefore;
}

}  // namespace lks::richtext
