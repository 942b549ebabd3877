/*
 * Runs the label printing code against an in-memory address source, scripted dialog answers and a
 * fake printer, then checks what the canvas recorded. A print job walks the source, fills the
 * cells of a sheet and prints the sheets as pages of one printer job. Dialog answers are queued
 * before the call that asks for them. Positions expected on the canvas are page inches less the
 * printer's margin, times its resolution. The closing tests use no printer: they check paper fit
 * and how far a bar code moves up.
 */
#include "labels/label_sheet.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "labels/barcode.h"
#include "labels/label_kinds.h"
#include "labels/label_print_jobs.h"
#include "labels/label_sheet_printer.h"
#include "platform/scripted_dialogs.h"
#include "tests/doubles/platform/fake_printer_device.h"

namespace lks::labels {
namespace {

using platform::FakePrinterDevice;
using platform::RecordingCanvas;
using Lines = std::vector<std::string>;

// An address store in memory: each address its lines and its tag.
class MemoryAddresses final : public LabelAddressSource {
  public:
    struct Address {
        Lines lines;
        bool tagged = false;
    };
    std::vector<Address> addresses;
    std::string sortedBy;
    int stamped = 0;
    // True between BeginWalk and EndWalk; tests read it after a cancelled or failed run to see
    // that the walk was closed.
    bool walking = false;
    bool table = true;

    int Count() override { return static_cast<int>(addresses.size()); }
    int CountTagged() override {
        return static_cast<int>(std::count_if(addresses.begin(), addresses.end(),
                                              [](const Address& a) { return a.tagged; }));
    }
    std::string FileName() override { return "People.dat"; }
    bool IsAddressTable() override { return table; }
    void SelectSortField(const std::string& field) override { sortedBy = field; }
    // Starts again at the first address, so a second job sees the whole list even when the one
    // before it stopped halfway.
    void BeginWalk() override {
        walking = true;
        at_ = 0;
    }
    bool AtEnd() override { return at_ >= addresses.size(); }
    // at() throws std::out_of_range past the last address, so a job that reads without asking
    // AtEnd first fails the test.
    bool CurrentTagged() override { return addresses.at(at_).tagged; }
    Lines CurrentLines() override { return addresses.at(at_).lines; }
    void StampReferenceDate() override { ++stamped; }
    void Next() override { ++at_; }
    void EndWalk() override { walking = false; }

  private:
    std::size_t at_ = 0;
};

class Host final : public LabelJobHost {
  public:
    // An empty optional stands for a sort question left without a choice; the run then prints
    // nothing.
    std::optional<std::string> sortField = "LAST";
    bool confirm = true;
    bool stamp = false;
    std::vector<std::string> panels;
    int ended = 0;

    std::optional<std::string> AskSortField() override { return sortField; }
    bool ConfirmLabelPrint() override { return confirm; }
    bool ConfirmUpdateReferenceDates() override { return stamp; }
    void ShowPrinting(const std::string& text) override { panels.push_back(text); }
    void EndPrinting() override { ++ended; }
};

// Asks the job to stop at a chosen label. LabelDone returns true while done is below the limit:
// with 45, label 44 gives true and label 45 gives false.
class CancelAfter final : public LabelPrintProgress {
  public:
    explicit CancelAfter(int labels) : labels_(labels) {}
    int last = 0;
    int total = 0;
    bool LabelDone(int done, int all) override {
        last = done;
        total = all;
        return done < labels_;
    }

  private:
    int labels_;
};

// Puts the number in the name line, so a label can be found on the canvas by its own text; the
// ZIP+4 gives the bar code its digits.
Lines Address(int n) {
    return {"Person " + std::to_string(n), std::to_string(n) + " Elm St",
            "Springfield IL 62701-1234"};
}

class LabelSheetTest : public ::testing::Test {
  protected:
    LabelSheetTest() {
        kinds.EnsureLabelKindsLoaded();
        // The two resolutions differ so that a mix-up of the across and down axes changes the
        // pixels.
        printer.horizontalDpi = 600;
        printer.verticalDpi = 300;
        printer.marginX = 150;  // 0.25 in
        printer.marginY = 75;   // 0.25 in
        barcode.SetBarCodeType(TBarCodeType::bcPostnet);
        Build(1);
    }

    // An ASSERT macro returns from the function it stands in, so a failure here ends Build itself,
    // not its caller.
    void Build(int kind) { ASSERT_TRUE(sheet.BuildSheetCells(kinds.Kind(kind), kind)); }

    // Appends addresses numbered from 1 and tags those whose number divides evenly by taggedEvery;
    // 0 tags none. Fill(10, 2) tags 2, 4, 6, 8 and 10. Addresses already there stay, so clear the
    // list before filling again or names repeat.
    void Fill(int count, int taggedEvery = 0) {
        for (int i = 1; i <= count; ++i)
            source.addresses.push_back({Address(i), taggedEvery > 0 && i % taggedEvery == 0});
    }

    // Compares the whole text, so "Person 3" does not match "Person 30". Gives the first match or
    // null; the pointer leads into page.texts and lasts no longer than that canvas.
    const RecordingCanvas::Text* Find(const RecordingCanvas& page, const std::string& text) {
        for (const auto& t : page.texts)
            if (t.text == text) return &t;
        return nullptr;
    }

    // Order matters from here on: members are built as declared, and the kind table, the sheet
    // printer and the jobs are constructed from members above them.
    platform::ScriptedDialogs dialogs;
    LabelKindTable kinds{dialogs};
    FakePrinterDevice printer;
    TSSBarcode barcode;
    LabelSheet sheet;
    LabelPrintOptions options;
    LabelSheetPrinter sheetPrinter{printer, barcode};
    Host host;
    LabelPrintJobs jobs{sheetPrinter, dialogs, host};
    MemoryAddresses source;
};

// Cells are numbered from 1, left to right and then down. With three columns, cell 4 starts the
// second row, and cell 30 is in row 10, nine 1-inch labels below the top: 0.5 + 9 = 9.5.
TEST_F(LabelSheetTest, CellsLieRowByRow) {
    EXPECT_EQ(sheet.CellCount(), 30);
    EXPECT_FLOAT_EQ(sheet.Cell(1).left, 0.16875F);
    EXPECT_FLOAT_EQ(sheet.Cell(1).top, 0.5F);
    EXPECT_FLOAT_EQ(sheet.Cell(2).left, 2.625F + 0.14625F + 0.16875F);
    EXPECT_FLOAT_EQ(sheet.Cell(4).left, 0.16875F);
    EXPECT_FLOAT_EQ(sheet.Cell(4).top, 1.5F);
    EXPECT_FLOAT_EQ(sheet.Cell(30).top, 9.5F);
    EXPECT_EQ(sheet.AssignmentOf(1).entry, LabelSheet::kNoAddress);
    // More than 80 labels, and a sheet that cannot be laid out, are refused.
    LabelKindRecord big = kinds.Kind(1);
    big.rows = 30;
    EXPECT_FALSE(sheet.BuildSheetCells(big, 1));
    // A refused sheet also drops the cells of the layout before it, so no old positions remain.
    EXPECT_EQ(sheet.CellCount(), 0);
    LabelKindRecord empty;
    EXPECT_FALSE(sheet.BuildSheetCells(empty, 1));
}

// GetEntryLines replaces what the vector held, so one vector serves every call; an index outside
// the list leaves it empty.
TEST_F(LabelSheetTest, EntryLinesKeepOnlyTheFirstBlankLineAndOnlyWhenAsked) {
    TPrintList& list = sheet.PrintList();
    const int entry = list.AddAddress(Lines{"Jane", "", "12 Elm", "", "Springfield"});
    Lines lines;
    list.GetEntryLines(lines, entry, false);
    EXPECT_EQ(lines, (Lines{"Jane", "12 Elm", "Springfield"}));
    list.GetEntryLines(lines, entry, true);
    EXPECT_EQ(lines, (Lines{"Jane", "", "12 Elm", "Springfield"}));
    list.GetEntryLines(lines, 5, true);
    EXPECT_TRUE(lines.empty());
    EXPECT_FALSE(list.IsValidIndex(-1));
    // Lines are cut to 75 characters, addresses to eight lines.
    const int longOne = list.AddAddress(Lines(10, std::string(80, 'x')));
    list.GetEntryLines(lines, longOne, false);
    ASSERT_EQ(lines.size(), 8U);
    EXPECT_EQ(lines[0].size(), 75U);
}

TEST_F(LabelSheetTest, PrintListSortsByTheChosenLine) {
    TPrintList& list = sheet.PrintList();
    list.AddAddress(Lines{"b", "Zed"});
    list.AddAddress(Lines{"C", "alpha"});
    list.AddAddress(Lines{"a", "Mid"});
    list.SetSortKey(2);
    list.Sort();
    EXPECT_EQ(list.Strings(0), "C");
    EXPECT_EQ(list.Strings(2), "b");
    list.SetSortKey(1);
    list.Sort();
    EXPECT_EQ(list.Strings(0), "a");
    EXPECT_EQ(list.Strings(1), "b");
}

// One address more than the 30 cells forces a second page, which must belong to the same printer
// job.
TEST_F(LabelSheetTest, ThirtyOneAddressesMakeTwoPagesOfOneJob) {
    Fill(31);
    dialogs.Answer("Yes");
    host.stamp = true;
    EXPECT_EQ(jobs.PrintEveryAddress(source, sheet, options), LabelJobResult::Printed);
    ASSERT_EQ(dialogs.Messages().size(), 1U);
    EXPECT_EQ(dialogs.Messages()[0].text,
              "Print all 31 addresses from People.dat?\n\r\n\rLoad 2 sheets of labels.");
    EXPECT_EQ(source.sortedBy, "LAST");
    EXPECT_EQ(source.stamped, 31);
    EXPECT_FALSE(source.walking);
    EXPECT_EQ(host.panels, Lines{"Printing..."});
    EXPECT_EQ(host.ended, 1);
    ASSERT_EQ(printer.pageJobs.size(), 1U);
    EXPECT_FALSE(printer.Printing());
    const RecordingCanvas& canvas = *printer.pageJobs[0].canvas;
    EXPECT_EQ(canvas.pages, 2);
    const auto* first = Find(canvas, "Person 1");
    const auto* last = Find(canvas, "Person 31");
    ASSERT_TRUE(first && last);
    EXPECT_EQ(first->page, 1);
    EXPECT_EQ(last->page, 2);
    // Cell 1 of each page: left 0.16875 + address x 0.5, top 0.5 + address y 0.08, measured
    // from the printable area's corner, across at 600 and down at 300 pixels per inch.
    EXPECT_EQ(first->x, static_cast<int>(std::lround((0.16875 + 0.5 - 0.25) * 600)));
    // 0.33 inch at 300 pixels per inch is 99; the x above is 0.41875 inch at 600, or 251.25,
    // rounded to 251.
    EXPECT_EQ(first->y, static_cast<int>(std::lround((0.5 + 0.08 - 0.25) * 300)));
    // Address 31 starts the second page at cell 1 again, so it lands exactly where address 1 did.
    EXPECT_EQ(last->x, first->x);
    EXPECT_EQ(last->y, first->y);
    // Cell 30 (row 10, column 3) of the first page.
    const auto* thirtieth = Find(canvas, "Person 30");
    ASSERT_TRUE(thirtieth);
    EXPECT_EQ(thirtieth->x,
              static_cast<int>(std::lround((0.16875 + 2 * (2.625 + 0.14625) + 0.5 - 0.25) * 600)));
    EXPECT_EQ(thirtieth->y, static_cast<int>(std::lround((0.5 + 9 + 0.08 - 0.25) * 300)));
    // Paper and orientation are put back.
    EXPECT_EQ(printer.paperSize, platform::paper::kLetter);
    EXPECT_EQ(printer.pageJobs[0].orientation, platform::PageOrientation::Portrait);
}

// Every third of 90 addresses is tagged, which fills the 30 cells exactly; the job must end there
// without an empty second page.
TEST_F(LabelSheetTest, SixtyTaggedOnThirtyCellsEndOnTheSecondFullSheet) {
    Fill(90, 3);
    source.table = false;
    dialogs.Answer("Yes");
    EXPECT_EQ(jobs.PrintTaggedAddresses(source, sheet, options), LabelJobResult::Printed);
    EXPECT_EQ(dialogs.Messages()[0].text,
              "Print all 30 tagged addresses from People.dat?\n\r\n\rLoad 1 label sheet.");
    EXPECT_EQ(source.sortedBy, "");  // no sort dialog for an address book
    EXPECT_EQ(host.panels, (Lines{"Counting...", "Printing..."}));
    ASSERT_EQ(printer.pageJobs.size(), 1U);
    EXPECT_EQ(printer.pageJobs[0].canvas->pages, 1);
    EXPECT_TRUE(Find(*printer.pageJobs[0].canvas, "Person 90"));
    EXPECT_FALSE(Find(*printer.pageJobs[0].canvas, "Person 89"));

    // Emptied first so that names stay unique. Every second of 120 gives 60 tagged, two exactly
    // full sheets, and Person 120 is the sixtieth.
    source.addresses.clear();
    Fill(120, 2);
    dialogs.Answer("Yes");
    EXPECT_EQ(jobs.PrintTaggedAddresses(source, sheet, options), LabelJobResult::Printed);
    ASSERT_EQ(printer.pageJobs.size(), 2U);
    EXPECT_EQ(printer.pageJobs[1].canvas->pages, 2);
    const auto* last = Find(*printer.pageJobs[1].canvas, "Person 120");
    ASSERT_TRUE(last);
    EXPECT_EQ(last->page, 2);
}

// Five tagged addresses leave 25 cells free; the part sheet must still be printed when the walk
// runs out.
TEST_F(LabelSheetTest, PartSheetOfTaggedAddressesEndsTheJob) {
    Fill(10, 2);
    dialogs.Answer("Yes");
    EXPECT_EQ(jobs.PrintTaggedAddresses(source, sheet, options), LabelJobResult::Printed);
    ASSERT_EQ(printer.pageJobs.size(), 1U);
    EXPECT_EQ(printer.pageJobs[0].canvas->pages, 1);
    EXPECT_TRUE(Find(*printer.pageJobs[0].canvas, "Person 10"));
}

// Five runs that stop for different reasons: no addresses, none tagged, the question answered No,
// no sort field chosen, and no label on the sheet. One message is expected from each, so messages
// 2 and 3 are the print questions.
TEST_F(LabelSheetTest, NothingToPrint) {
    dialogs.Answer("OK");
    EXPECT_EQ(jobs.PrintEveryAddress(source, sheet, options), LabelJobResult::NothingPrinted);
    Fill(3);
    dialogs.Answer("OK");
    EXPECT_EQ(jobs.PrintTaggedAddresses(source, sheet, options), LabelJobResult::NothingPrinted);
    dialogs.Answer("No");
    EXPECT_EQ(jobs.PrintEveryAddress(source, sheet, options), LabelJobResult::NothingPrinted);
    dialogs.Answer("Yes");
    host.sortField.reset();
    EXPECT_EQ(jobs.PrintEveryAddress(source, sheet, options), LabelJobResult::NothingPrinted);
    dialogs.Answer("OK");
    EXPECT_EQ(jobs.PrintCurrentSheet(sheet, options), LabelJobResult::NothingPrinted);
    const auto& m = dialogs.Messages();
    ASSERT_EQ(m.size(), 5U);
    EXPECT_EQ(m[0].text, "No addresses to print");
    EXPECT_EQ(m[1].text, "No tagged addresses to print");
    EXPECT_EQ(m[4].text, "Select a label to print");
    EXPECT_TRUE(printer.pageJobs.empty());
    EXPECT_FALSE(printer.Printing());
}

// Label 45 is the fifteenth on the second page, so page 1 is already full when the stop comes. It
// must not come out either, because both pages belong to the one job that is aborted.
TEST_F(LabelSheetTest, CancelDropsTheJobAndPutsEverythingBack) {
    Fill(100);
    dialogs.Answer("Yes");
    CancelAfter cancel(45);
    EXPECT_EQ(jobs.PrintEveryAddress(source, sheet, options, &cancel), LabelJobResult::Cancelled);
    EXPECT_EQ(cancel.last, 45);
    EXPECT_EQ(cancel.total, 100);
    EXPECT_TRUE(printer.pageJobs.empty());
    EXPECT_EQ(printer.aborts, 1);
    EXPECT_FALSE(printer.Printing());
    EXPECT_FALSE(source.walking);
    EXPECT_EQ(host.ended, 1);
    // A later job runs normally.
    dialogs.Answer("Yes");
    EXPECT_EQ(jobs.PrintEveryAddress(source, sheet, options), LabelJobResult::Printed);
    // 100 addresses need four pages, three full and one of 10 labels, which also shows that the
    // walk began again at the first address.
    EXPECT_EQ(printer.pageJobs.at(0).canvas->pages, 4);
}

TEST_F(LabelSheetTest, OneLabelAtItsStartingPosition) {
    const int entry = sheet.PrintList().AddAddress(Address(7));
    sheet.Assign(14, entry, LineAlignment::Left);
    EXPECT_EQ(jobs.PrintCurrentSheet(sheet, options), LabelJobResult::Printed);
    const RecordingCanvas& canvas = *printer.pageJobs.at(0).canvas;
    const auto* name = Find(canvas, "Person 7");
    ASSERT_TRUE(name);
    // Cell 14: row 5, column 2.
    EXPECT_EQ(name->x,
              static_cast<int>(std::lround((0.16875 + 2.625 + 0.14625 + 0.5 - 0.25) * 600)));
    EXPECT_EQ(name->y, static_cast<int>(std::lround((0.5 + 4 + 0.08 - 0.25) * 300)));
    host.confirm = false;
    EXPECT_EQ(jobs.PrintCurrentSheet(sheet, options), LabelJobResult::NothingPrinted);
}

TEST_F(LabelSheetTest, ShrinksToFitDownToFourPointsAcrossAndDown) {
    // Too wide: one point at a time down to 4 and no further.
    const int wide = sheet.PrintList().AddAddress(Lines{std::string(70, 'W')});
    sheet.Assign(1, wide, LineAlignment::Left);
    sheetPrinter.PrintSheet(sheet, options, false, true, true);
    EXPECT_EQ(sheetPrinter.LastAddressFontSize(), kSmallestAddressFont);
    // Too many lines for the label's height: the same floor, and the loop ends.
    sheet.ClearAssignments();
    const int tall = sheet.PrintList().AddAddress(Lines{"1", "2", "3", "4", "5", "6", "7", "8"});
    sheet.Assign(1, tall, LineAlignment::Left);
    LabelKindRecord low = kinds.Kind(1);
    // 0.1 inch is 7.2 points, while eight lines of 4-point type need at least 32. The text cannot
    // fit even at the smallest size, so the floor alone has to end the shrinking.
    low.height = 0.1F;
    LabelSheet lowSheet;
    ASSERT_TRUE(lowSheet.BuildSheetCells(low, 1));
    const int entry =
        lowSheet.PrintList().AddAddress(Lines{"1", "2", "3", "4", "5", "6", "7", "8"});
    lowSheet.Assign(1, entry, LineAlignment::Left);
    sheetPrinter.PrintSheet(lowSheet, options, false, true, true);
    EXPECT_EQ(sheetPrinter.LastAddressFontSize(), kSmallestAddressFont);
    // An address that fits keeps its size.
    lowSheet.BuildSheetCells(kinds.Kind(1), 1);
    const int fits = lowSheet.PrintList().AddAddress(Address(1));
    lowSheet.Assign(1, fits, LineAlignment::Left);
    sheetPrinter.PrintSheet(lowSheet, options, false, true, true);
    EXPECT_EQ(sheetPrinter.LastAddressFontSize(), 10);
}

// Prints the same label twice and changes just the option in between. Without blanks the city is
// one line below the name, with them two, so the distance doubles.
TEST_F(LabelSheetTest, BlankLinesMoveDownOnlyWhenAsked) {
    const int entry = sheet.PrintList().AddAddress(Lines{"Jane", "", "Springfield"});
    sheet.Assign(1, entry, LineAlignment::Left);
    sheetPrinter.PrintSheet(sheet, options, false, true, true);
    options.printBlankAddressLines = true;
    sheetPrinter.PrintSheet(sheet, options, false, true, true);
    const auto& without = *printer.pageJobs.at(0).canvas;
    const auto& with = *printer.pageJobs.at(1).canvas;
    const int step = Find(without, "Springfield")->y - Find(without, "Jane")->y;
    EXPECT_EQ(Find(with, "Springfield")->y - Find(with, "Jane")->y, 2 * step);
}

TEST_F(LabelSheetTest, ReturnAddressLogoAndBarcode) {
    Build(3);  // 5162: return address and bar code on
    options.returnLines = {"Larkspur Office", "", "Boston MA 02101"};
    options.logo = platform::Image{1, 1, {0xFF000000}};
    const int entry = sheet.PrintList().AddAddress(Address(1));
    sheet.Assign(1, entry, LineAlignment::Left);
    // The first flag is on here, and one frame is expected below for the one label on the sheet.
    sheetPrinter.PrintSheet(sheet, options, true, true, true);
    const RecordingCanvas& canvas = *printer.pageJobs.at(0).canvas;
    const auto* office = Find(canvas, "Larkspur Office");
    const auto* city = Find(canvas, "Boston MA 02101");
    ASSERT_TRUE(office && city);
    EXPECT_EQ(office->x, static_cast<int>(std::lround((0.16875 + 0.502 - 0.25) * 600)));
    // The empty middle line does not move the next one down.
    EXPECT_EQ(city->y - office->y,
              static_cast<int>(std::lround(6 * 1.2 * 300 / 72.0)));  // one 6-point line
    // The logo the window shows prints (the switch is on by default), file or not.
    EXPECT_EQ(canvas.pictures.size(), 1U);
    // The label's outline, and POSTNET bars below the address.
    EXPECT_EQ(canvas.frames.size(), 1U);
    // A ZIP+4 in POSTNET has ten digits with the check digit, five bars each, and a frame bar at
    // both ends: 52 bars. Fills and lines are added up so that either way of drawing a bar counts.
    EXPECT_GT(canvas.fills.size() + canvas.lines.size(), 50U);

    LabelKindRecord withLogo = kinds.Kind(3);
    withLogo.logoFile = "/logos/dove.png";
    ASSERT_TRUE(sheet.BuildSheetCells(withLogo, 3));
    sheet.Assign(1, entry, LineAlignment::Left);
    sheetPrinter.PrintSheet(sheet, options, false, true, true);
    ASSERT_EQ(printer.pageJobs.at(1).canvas->pictures.size(), 1U);
    EXPECT_EQ(printer.pageJobs.at(1).canvas->pictures[0].target.left,
              static_cast<int>(std::lround((0.16875 + 0.1 - 0.25) * 600)));
    // No picture given: none printed.
    options.logo = {};
    // The sheet still names a logo file, so this shows that the picture comes from the options and
    // is not loaded by that name.
    sheetPrinter.PrintSheet(sheet, options, false, true, true);
    EXPECT_TRUE(printer.pageJobs.at(2).canvas->pictures.empty());
}

// An eleven-digit code (ZIP+4 and delivery point) is wider than a 2.63 in label: the code drops
// the delivery point, then the ZIP+4, rather than running onto the next label across.
TEST_F(LabelSheetTest, TheBarCodeStaysInsideTheLabelAcross) {
    options.useDeliveryPoint = true;
    const Lines address{"Ann Smith", "10 Elm Street", "Springfield IL 62701-1234"};
    for (int kind = 0; kind < kLabelKinds; ++kind) {
        SCOPED_TRACE(kind);
        LabelKindRecord record = kinds.Kind(kind);
        // Kinds without columns or a width are passed over, as they have no label to lay out.
        if (record.columns < 1 || record.width <= 0) continue;
        record.printBarcode = true;
        ASSERT_TRUE(sheet.BuildSheetCells(record, kind));
        sheet.Assign(1, sheet.PrintList().AddAddress(address), LineAlignment::Left);
        printer.pageJobs.clear();
        sheetPrinter.PrintSheet(sheet, options, false, true, true);
        ASSERT_EQ(printer.pageJobs.size(), 1U);
        const RecordingCanvas& canvas = *printer.pageJobs[0].canvas;
        // Edges are in pixels from the printable corner and can be negative: a left of 0.16875
        // inch gives 101.25 - 150 = -48.75.
        const double labelLeft = record.left * 600 - printer.marginX;
        const double labelRight = labelLeft + record.width * 600;
        int bars = 0;
        for (const auto& fill : canvas.fills) {
            if (fill.rect.bottom - fill.rect.top < 5) continue;
            ++bars;
            // One pixel of slack on both sides covers rounding to whole pixels.
            EXPECT_LE(fill.rect.right, labelRight + 1) << "bar at " << fill.rect.left;
            EXPECT_GE(fill.rect.left, labelLeft - 1);
        }
        // Five ZIP digits and a check digit at five bars each, plus two frame bars, make 32.
        EXPECT_GE(bars, 32) << "the ZIP code at least";
    }
}

TEST_F(LabelSheetTest, MiniSheetsCentreFedAndTheTurnedSheet) {
    Build(12);
    const int entry = sheet.PrintList().AddAddress(Address(1));
    sheet.Assign(1, entry, LineAlignment::Left);
    sheetPrinter.PrintSheet(sheet, options, false, true, true);
    options.miniLabelFeed = 1;
    sheetPrinter.PrintSheet(sheet, options, false, true, true);
    const int leftFed = Find(*printer.pageJobs.at(0).canvas, "Person 1")->x;
    const int centreFed = Find(*printer.pageJobs.at(1).canvas, "Person 1")->x;
    // Each x is rounded by itself, so their difference may be a pixel off 1275.
    EXPECT_NEAR(centreFed - leftFed, 2.125 * 600, 1);

    Build(7);
    sheet.Assign(1, sheet.PrintList().AddAddress(Address(1)), LineAlignment::Left);
    sheetPrinter.PrintSheet(sheet, options, false, true, true);
    EXPECT_EQ(printer.pageJobs.at(2).orientation, platform::PageOrientation::Landscape);
    // The job keeps its own orientation; the printer's setting must be back to portrait once the
    // job has ended.
    EXPECT_EQ(printer.orientation, platform::PageOrientation::Portrait);
}

TEST_F(LabelSheetTest, RightAndCentredAddresses) {
    const int entry = sheet.PrintList().AddAddress(Lines{"Jane"});
    sheet.Assign(1, entry, LineAlignment::Right);
    sheet.Assign(2, entry, LineAlignment::Centre);
    sheetPrinter.PrintSheet(sheet, options, false, true, true);
    const RecordingCanvas& canvas = *printer.pageJobs.at(0).canvas;
    ASSERT_EQ(canvas.texts.size(), 2U);
    const int width = canvas.TextWidth("Jane");
    const double right1 = 0.16875 + 2.625 - 0.25;
    EXPECT_EQ(canvas.texts[0].x + width, static_cast<int>(std::lround((right1 - 0.04) * 600)));
    const double left2 = 0.16875 + 2.625 + 0.14625 - 0.25;
    // The middle is rounded first and half the width taken off in whole pixels afterwards; another
    // order could shift the result by a pixel.
    EXPECT_EQ(canvas.texts[1].x,
              static_cast<int>(std::lround((left2 + 2.625 * 0.5 - 0.04) * 600)) - width / 2);
}

}  // namespace
}  // namespace lks::labels

namespace lks::labels {
namespace {

// The error has to reach the caller, and the clean-up still has to happen on the way: walk closed,
// panel ended once, no job left open.
TEST_F(LabelSheetTest, PrinterFailureEndsTheRunAndPutsEverythingBack) {
    Fill(40);
    printer.failWith = "The printer is out of paper";
    printer.paperSize = platform::paper::kA4;
    dialogs.Answer("Yes");
    EXPECT_THROW(jobs.PrintEveryAddress(source, sheet, options), platform::PrinterIoError);
    EXPECT_FALSE(printer.Printing());
    EXPECT_FALSE(source.walking);
    EXPECT_EQ(host.ended, 1);
    EXPECT_EQ(printer.paperSize, platform::paper::kA4);
}

}  // namespace
}  // namespace lks::labels

namespace lks::labels {
namespace {

// SheetTooBigMessage returns an empty text for a sheet that fits. Inch and metric tables are both
// tried, each with its own paper number.
TEST(LabelPaperTest, EveryStockSheetFitsItsPaperAndAnOversizeOneIsRefused) {
    platform::ScriptedDialogs dialogs;
    for (bool metric : {false, true}) {
        LabelKindTable kinds(dialogs);
        kinds.SetLabelKindFile("", metric);
        kinds.ResetLabelKinds();
        kinds.ResetMiniLabelKinds();
        for (int kind = 0; kind < kLabelKinds; ++kind)
            EXPECT_EQ(SheetTooBigMessage(kinds.Kind(kind), LabelPaperFor(metric ? 9 : 1, kind)), "")
                << "kind " << kind << (metric ? " metric" : "");
    }
    LabelKindRecord huge;
    huge.columns = 1;
    huge.rows = 1;
    huge.width = 400;
    huge.height = 1000;
    // rfind with position 0 matches only at the very start, so a result of 0 means the message
    // begins with this text and may go on after it.
    EXPECT_EQ(
        SheetTooBigMessage(huge, LabelPaperFor(1, 1))
            .rfind("These labels do not fit on a letter size sheet: they need 400.00 x 1000.00 "
                   "inches, the paper is 8.50 x 11.00 inches.",
                   0),
        0u);
    // The turned sheet lies across its paper.
    EXPECT_EQ(LabelPaperFor(5, kTurnedSheetKind).width, 14);
}

// The stored top is kept unless the symbol would then end less than 0.03 inch above the label's
// bottom. On a 1-inch label, 0.9 with a 0.2 symbol becomes 1 - 0.2 - 0.03 = 0.77; a 1.5-inch
// symbol would give -0.53 and is held at 0.
TEST(LabelPaperTest, TheBarCodeMovesUpOnlyAsFarAsItsSymbolNeeds) {
    LabelKindRecord label;
    label.height = 1;
    struct Case {
        float stored, symbol, expected;
    };
    for (const Case& c : {Case{0.5F, 0.2F, 0.5F}, Case{0.9F, 0.2F, 0.77F}, Case{0.9F, 1.5F, 0},
                          Case{0.2F, 0.9F, 0.07F}}) {
        label.barcodeBlock.y = c.stored;
        EXPECT_NEAR(BarcodeTopOnLabel(label, c.symbol), c.expected, 1e-5) << c.stored;
    }
}

}  // namespace
}  // namespace lks::labels
