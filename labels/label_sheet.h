#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "addresses/sortable_list.h"
#include "labels/label_kind.h"

namespace lks::labels {

// How the lines of a block line up on the label.
enum class LineAlignment : std::uint8_t { Left = 0, Right = 1, Centre = 2 };

// One address waiting to be printed: eight lines of at most 75 characters (empty = no line).
struct TPrintObj {
    static constexpr std::size_t kLines = 8;
    static constexpr std::size_t kLineLength = 75;
    std::array<std::string, kLines> lines;

    // The first eight lines, each cut to 75 characters.
    static TPrintObj FromLines(std::span<const std::string> lines);
};

// The addresses of a sheet, in the order they were collected; sort key 1 to 4 orders them by
// that line, without regard to case in the user's locale.
class TPrintList : public addresses::TSortableList<TPrintObj> {
  public:
    TPrintList() : TSortableList(true) {}

    // Appends the address (its first line as the item's text); returns its index.
    int AddAddress(std::span<const std::string> lines);
    bool IsValidIndex(int index) const { return Count() > 0 && index >= 0 && index < Count(); }
    // Fills `lines` with entry i's non-empty lines, and its first empty line too while
    // printBlankLines is on; empty when i is not an entry.
    void GetEntryLines(std::vector<std::string>& lines, int index, bool printBlankLines) const;

  protected:
    int Compare(int a, int b) const override;
};

// The sheet of the label-sheet window: the working label record of its kind, the cells (each
// the working record placed at its label's position on the paper), which address each cell
// prints with which alignment, and the list of those addresses.
class LabelSheet {
  public:
    static constexpr int kMostCells = 80;
    static constexpr int kNoAddress = -1;

    struct Assignment {
        int entry = kNoAddress;  // index into the print list
        LineAlignment alignment = LineAlignment::Left;
    };

    // Lays out the cells of the kind from its record, row by row, and clears every assignment
    // (BuildSheetCells). False when the sheet cannot be laid out or holds more than 80 labels
    // ("Labels are limited to 80 labels per sheet.").
    bool BuildSheetCells(const LabelKindRecord& working, int kind);

    int Kind() const { return kind_; }
    const LabelKindRecord& Working() const { return working_; }
    int CellCount() const { return cellCount_; }
    // Cell 1 to CellCount: the record with left and top at the label's place on the paper.
    const LabelKindRecord& Cell(int cell) const;
    const Assignment& AssignmentOf(int cell) const;
    void Assign(int cell, int entry, LineAlignment alignment);
    void ClearAssignments();
    bool AnyAssigned() const;

    TPrintList& PrintList() { return printList_; }
    const TPrintList& PrintList() const { return printList_; }

  private:
    LabelKindRecord working_;
    int kind_ = 0;
    int cellCount_ = 0;
    std::vector<LabelKindRecord> cells_;
    std::array<Assignment, kMostCells> assignments_{};
    TPrintList printList_;
};

inline constexpr const char* kTooManyLabelsMessage = "Labels are limited to 80 labels per sheet.";

// A label paper (LabelPaperSize code) as the sheet of the kind lies on it: its name and its
// size in inches, turned for the turned sheet.
struct LabelPaper {
    std::string name;  // "a letter size", "a legal size", "an A4"
    double width = 8.5;
    double height = 11;
};
LabelPaper LabelPaperFor(int labelPaperSize, int kind);

// The extent of the kind's sheet of labels from the paper's top-left corner, in inches.
struct SheetExtent {
    double width = 0;
    double height = 0;
};
SheetExtent SheetExtentOf(const LabelKindRecord& kind);

// The message that refuses a sheet of labels larger than its paper; empty when it fits.
std::string SheetTooBigMessage(const LabelKindRecord& kind, const LabelPaper& paper);

// Where the top of the POSTNET symbol goes on a label, in inches from the label's top: the
// stored place, moved up as far as the symbol (symbolHeight inches with its digits) needs to
// stay on the label, but never above the label's top.
float BarcodeTopOnLabel(const LabelKindRecord& label, float symbolHeight);

class TSSBarcode;
// The POSTNET data of an address whose symbol, printed at dotsPerInch, is no longer than room
// (inches): the delivery point and then the ZIP+4 are dropped while it is; empty when not even
// the ZIP code fits. The bar code is left holding what it returns.
std::string PostnetDataThatFits(TSSBarcode& barcode, std::string data, float room, int dotsPerInch);

}  // namespace lks::labels
