/*
 * Collects the addresses to print, lays out a sheet's labels as numbered cells, and checks what
 * fits on paper and label. BuildSheetCells has to run first, as it sets the cell count and clears
 * the assignments; Assign then ties a cell to an index in the print list. Cells count from 1 but
 * are stored from 0, while print-list entries count from 0. Sizes are in inches throughout.
 */
#include "labels/label_sheet.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdio>

#include "labels/barcode.h"
#include "platform/locale_compare.h"

namespace lks::labels {

namespace {

// The text cut to at most `length` characters, on a character boundary.
std::string CutCharacters(const std::string& text, std::size_t length) {
    std::size_t characters = 0;
    for (std::size_t at = 0; at < text.size(); ++at) {
        // UTF-8 continuation bytes (10xxxxxx) belong to the character before them and are not
        // counted, so the cut never splits one. With length 2, a one-byte, a two-byte and a
        // one-byte character are cut after byte 3.
        if ((static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) continue;
        if (characters == length) return text.substr(0, at);
        ++characters;
    }
    return text;
}

}  // namespace

TPrintObj TPrintObj::FromLines(std::span<const std::string> lines) {
    TPrintObj entry;
    for (std::size_t i = 0; i < lines.size() && i < kLines; ++i)
        entry.lines[i] = CutCharacters(lines[i], kLineLength);
    return entry;
}

int TPrintList::AddAddress(std::span<const std::string> lines) {
    auto entry = std::make_unique<TPrintObj>(TPrintObj::FromLines(lines));
    // Copied before entry is moved from, because the order in which call arguments are evaluated
    // is not fixed. With no lines given it is the empty text, as the array has eight strings
    // regardless.
    const std::string first = entry->lines[0];
    return AddObject(first, std::move(entry));
}

void TPrintList::GetEntryLines(std::vector<std::string>& lines, int index,
                               bool printBlankLines) const {
    lines.clear();
    if (!IsValidIndex(index)) return;
    bool blankKept = false;
    for (const std::string& line : Objects(index)->lines) {
        if (!line.empty()) {
            lines.push_back(line);
        } else if (printBlankLines && !blankKept) {
            lines.push_back(line);
            blankKept = true;
        }
    }
}

int TPrintList::Compare(int a, int b) const {
    const int key = SortKey();
    if (key < 1 || key > 4) return TSortableList::Compare(a, b);
    const auto line = static_cast<std::size_t>(key - 1);
    return platform::CompareTextInUserLocale(Objects(a)->lines[line], Objects(b)->lines[line]);
}

bool LabelSheet::BuildSheetCells(const LabelKindRecord& working, int kind) {
    // Everything is reset before the count is checked, so a refused sheet ends with no cells and
    // no assignments; the print list is untouched. The record passed in must not be one of this
    // sheet's own cells, which clear() destroys.
    working_ = working;
    kind_ = kind;
    cellCount_ = 0;
    cells_.clear();
    ClearAssignments();
    const int count = working.CellCount();
    if (count <= 0 || count > kMostCells) return false;
    cellCount_ = count;
    cells_.reserve(static_cast<std::size_t>(count));
    for (int row = 1; row <= working.rows; ++row)
        for (int column = 1; column <= working.columns; ++column) {
            LabelKindRecord cell = working;
            // The pitch times the columns passed, plus the margin: width 2.625, gap 0.125 and left
            // 0.1875 put column 3 at 2.75 * 2 + 0.1875 = 5.6875.
            cell.left = (working.width + working.horizontalGap) * static_cast<float>(column - 1) +
                        working.left;
            cell.top =
                (working.height + working.verticalGap) * static_cast<float>(row - 1) + working.top;
            cells_.push_back(std::move(cell));
        }
    return true;
}

const LabelKindRecord& LabelSheet::Cell(int cell) const {
    assert(cell >= 1 && cell <= cellCount_);
    return cells_.at(static_cast<std::size_t>(cell - 1));
}

const LabelSheet::Assignment& LabelSheet::AssignmentOf(int cell) const {
    // The range is the 80 slots of the array, not the current cell count; at() still throws where
    // assert is compiled out.
    assert(cell >= 1 && cell <= kMostCells);
    return assignments_.at(static_cast<std::size_t>(cell - 1));
}

void LabelSheet::Assign(int cell, int entry, LineAlignment alignment) {
    assert(cell >= 1 && cell <= kMostCells);
    assignments_.at(static_cast<std::size_t>(cell - 1)) = {entry, alignment};
}

void LabelSheet::ClearAssignments() {
    assignments_.fill({});
}

bool LabelSheet::AnyAssigned() const {
    for (int cell = 1; cell <= cellCount_; ++cell)
        if (AssignmentOf(cell).entry != kNoAddress) return true;
    return false;
}

LabelPaper LabelPaperFor(int labelPaperSize, int kind) {
    LabelPaper paper;
    if (labelPaperSize == 5)
        paper = {"a legal size", 8.5, 14};
    else if (labelPaperSize == 9)
        paper = {"an A4", 8.27, 11.69};
    else
        paper = {"a letter size", 8.5, 11};
    if (kind == 7) std::swap(paper.width, paper.height);  // the turned sheet
    return paper;
}

SheetExtent SheetExtentOf(const LabelKindRecord& kind) {
    // Zero columns or rows count as one, so the number of gaps cannot go negative. Three columns
    // of 2.625 with gap 0.125 and left 0.1875 reach 7.875 + 0.1875 + 0.25 = 8.3125.
    const int columns = std::max<int>(kind.columns, 1);
    const int rows = std::max<int>(kind.rows, 1);
    return {columns * double(kind.width) + kind.left + (columns - 1) * double(kind.horizontalGap),
            rows * double(kind.height) + kind.top + (rows - 1) * double(kind.verticalGap)};
}

std::string SheetTooBigMessage(const LabelKindRecord& kind, const LabelPaper& paper) {
    // The stock sheets' stored gaps run a few hundredths over the paper's edge, where no
    // printer prints anyway.
    constexpr double kSlack = 0.05;
    const SheetExtent extent = SheetExtentOf(kind);
    if (extent.width <= paper.width + kSlack && extent.height <= paper.height + kSlack) return {};
    char text[256];
    std::snprintf(text, sizeof text,
                  "These labels do not fit on %s sheet: they need %.2f x %.2f inches, the paper "
                  "is %.2f x %.2f inches.\r\rMake the labels, margins or gaps smaller, or choose "
                  "fewer columns or rows.",
                  paper.name.c_str(), extent.width, extent.height, paper.width, paper.height);
    return text;
}

std::string PostnetDataThatFits(TSSBarcode& barcode, std::string data, float room,
                                int dotsPerInch) {
    for (;;) {
        // Set at the start of each round, so the bar code holds the returned data on every way
        // out, the empty one included. The loop ends because digits only get fewer: 11 become 5-4,
        // those 9 become 5, and 5 become none.
        barcode.SetData(data);
        if (data.empty() || barcode.BarsLengthInches(dotsPerInch) <= room) return data;
        std::string digits;
        for (const char c : data)
            if (c >= '0' && c <= '9') digits += c;
        if (digits.size() == 11)
            data = digits.substr(0, 5) + "-" + digits.substr(5, 4);
        else if (digits.size() == 9)
            data = digits.substr(0, 5);
        else
            data.clear();
    }
}

float BarcodeTopOnLabel(const LabelKindRecord& label, float symbolHeight) {
    // A little white below the symbol, so that it never touches the next label.
    constexpr float kBottomMargin = 0.03F;
    // On a label 1 inch high, a 0.25 symbol may start at 0.72 at the lowest, so a stored place of
    // 0.9 moves up to 0.72. A symbol of 1.2 gives -0.23, which the next line raises to 0.
    const float lowest = label.height - symbolHeight - kBottomMargin;
    return std::max(0.0F, std::min(label.barcodeBlock.y, lowest));
}

}  // namespace lks::labels
