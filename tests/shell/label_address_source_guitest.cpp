// The address table as label runs walk it: counts, tagged records, address lines, reference
// dates, and the table's position afterwards.
#include "shell/labels/label_address_source.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "addresses/address_book.h"
#include "addresses/address_dbi.h"
#include "labels/barcode.h"
#include "labels/label_kinds.h"
#include "labels/label_sheet_printer.h"
#include "platform/scripted_dialogs.h"
#include "tests/doubles/platform/fake_printer_device.h"
#include "tests/shell/address_table_form_support.h"

namespace lks::shell {
namespace {

using testing::AddressRow;
using testing::AddressTableForm;
using testing::NumberedRows;

// Stands in for the user during a label run: it picks FIRST as the sort field and agrees to both
// the printing and the date update. The dates checked below depend on that second yes.
class Host final : public labels::LabelJobHost {
  public:
    std::optional<std::string> AskSortField() override { return "FIRST"; }
    bool ConfirmLabelPrint() override { return true; }
    bool ConfirmUpdateReferenceDates() override { return true; }
    void ShowPrinting(const std::string&) override {}
    void EndPrinting() override {}
};

// A label run on the first label kind's sheets, printed on a stand-in printer, every question
// answered Yes.
struct LabelRun {
    // The label kinds are loaded before Kind(1) is asked for. The outcome goes into ready because
    // a fatal assertion cannot be used in a constructor; each test asserts it before printing.
    LabelRun() {
        kinds.EnsureLabelKindsLoaded();
        ready = sheet.BuildSheetCells(kinds.Kind(1), 1);
    }

    // Declaration order matters: kinds, sheetPrinter and jobs are built from members declared
    // above them, and members are constructed in that order.
    platform::ScriptedDialogs dialogs{"Yes"};
    labels::LabelKindTable kinds{dialogs};
    labels::LabelSheet sheet;
    platform::FakePrinterDevice printer;
    labels::TSSBarcode barcode;
    labels::LabelSheetPrinter sheetPrinter{printer, barcode};
    Host host;
    labels::LabelPrintJobs jobs{sheetPrinter, dialogs, host};
    bool ready = false;
};

TEST(LabelAddressSource, TaggedRecordsPrintWithTheirDatesStampedAndThePositionKept) {
    std::vector<AddressRow> rows = NumberedRows(45);
    // The row index matches the number in the name, so these become Last003, Last017 and Last040.
    for (int i : {3, 17, 40}) rows[static_cast<std::size_t>(i)]["TAG"] = "T";
    AddressTableForm t(rows);
    // Puts the table on a record that is neither first nor tagged, so the last check can tell a
    // restored position from one the run happened to stop at.
    t.GoTo("Last020");
    AddressTableLabelSource source(t.Module());
    EXPECT_EQ(source.Count(), 45);
    EXPECT_EQ(source.CountTagged(), 3);
    EXPECT_EQ(source.FileName(), "Clients.dat");

    LabelRun run;
    ASSERT_TRUE(run.ready);
    EXPECT_EQ(run.jobs.PrintTaggedAddresses(source, run.sheet, {}),
              labels::LabelJobResult::Printed);
    EXPECT_EQ(run.dialogs.Messages().at(0).text,
              "Print all 3 tagged addresses from Clients.dat?\n\r\n\rLoad 1 label sheet.");

    // Three labels fit on one sheet, in line with the single sheet the question asked for.
    ASSERT_EQ(run.printer.pageJobs.size(), 1U);
    const auto& texts = run.printer.pageJobs[0].canvas->texts;
    std::vector<std::string> printed;
    printed.reserve(texts.size());
    for (const auto& text : texts) printed.push_back(text.text);
    for (const char* last : {"Last003", "Last017", "Last040"})
        EXPECT_TRUE(std::any_of(printed.begin(), printed.end(), [&](const std::string& line) {
            return line.find(last) != std::string::npos;
        })) << last;
    // Last004 directly follows a tagged record, so it would show up if the run printed a neighbour
    // or ignored the tags.
    EXPECT_FALSE(std::any_of(printed.begin(), printed.end(), [](const std::string& line) {
        return line.find("Last004") != std::string::npos;
    }));
    const std::vector<std::string> lastUsed = t.Column("LASTUSED");
    const std::vector<std::string> lasts = t.Column("LAST");
    // The two columns run in parallel, one entry per record. A date must be present exactly when
    // the record was tagged, which also covers the 42 untagged ones.
    for (std::size_t i = 0; i < lasts.size(); ++i) {
        const bool tagged = lasts[i] == "Last003" || lasts[i] == "Last017" || lasts[i] == "Last040";
        EXPECT_EQ(!lastUsed[i].empty(), tagged) << lasts[i];
    }
    EXPECT_EQ(t.Current("LAST"), "Last020");
}

// Another copy of the program sharing the data folder leaves the table's configuration record
// in the table when it closes it: no label is printed for it, and it gets no reference date.
TEST(LabelAddressSource, TheConfigurationRecordAnotherCopyLeftGetsNoLabel) {
    for (const bool taggedOnly : {false, true}) {
        SCOPED_TRACE(taggedOnly ? "tagged" : "all");
        std::vector<AddressRow> rows = NumberedRows(3);
        // With every ordinary row tagged, the tagged run and the full run must both print the same
        // three labels, so one set of checks serves both passes.
        for (AddressRow& row : rows) row["TAG"] = "T";
        AddressTableForm t(rows);
        // Added to the table file after the form has opened it, and given "T" as well, so a count
        // that went by the tag alone would reach 4 instead of 3.
        testing::AddConfigRecordAsAnotherCopy(t.tableFile, "T");
        AddressTableLabelSource source(t.Module());
        EXPECT_EQ(source.CountTagged(), 3);

        LabelRun run;
        ASSERT_TRUE(run.ready);
        EXPECT_EQ(taggedOnly ? run.jobs.PrintTaggedAddresses(source, run.sheet, {})
                             : run.jobs.PrintEveryAddress(source, run.sheet, {}),
                  labels::LabelJobResult::Printed);
        ASSERT_EQ(run.printer.pageJobs.size(), 1U);
        int printedLasts = 0;
        for (const auto& text : run.printer.pageJobs[0].canvas->texts) {
            EXPECT_EQ(text.text.find("Configuration"), std::string::npos) << text.text;
            if (text.text.find("Last00") != std::string::npos) ++printedLasts;
        }
        EXPECT_EQ(printedLasts, 3);
        const std::vector<std::string> lastUsed = t.Column("LASTUSED");
        const std::vector<std::string> lasts = t.Column("LAST");
        // Four records prove that the configuration record is still in the table, so its missing
        // label comes from being passed over and not from being gone.
        ASSERT_EQ(lasts.size(), 4U);
        // Compares two truths per record: the configuration record must have no date, and each
        // other record must have one.
        for (std::size_t i = 0; i < lasts.size(); ++i)
            EXPECT_EQ(lastUsed[i].empty(), lasts[i] == addresses::kConfigRecordMarker) << lasts[i];
    }
}

TEST(LabelAddressSource, AddressBookEntriesPrintWithoutSortOrDates) {
    addresses::TBookList book;
    book.SetFileName("/books/Friends.bks");
    // i % 2 tags entries 1 and 3, hence the tagged count of 2. The empty middle line is there to
    // show that blank address lines are dropped when printing.
    for (int i = 0; i < 5; ++i) {
        const std::vector<std::string> lines{"Friend " + std::to_string(i), "", "Town"};
        book.AddEntry(lines, "Friend " + std::to_string(i), i % 2, "", {});
    }
    AddressBookLabelSource source(book);
    EXPECT_EQ(source.Count(), 5);
    EXPECT_EQ(source.CountTagged(), 2);
    // Only the last part of the path set above is reported.
    EXPECT_EQ(source.FileName(), "Friends.bks");

    LabelRun run;
    ASSERT_TRUE(run.ready);
    EXPECT_EQ(run.jobs.PrintTaggedAddresses(source, run.sheet, {}),
              labels::LabelJobResult::Printed);
    const auto& texts = run.printer.pageJobs.at(0).canvas->texts;
    std::vector<std::string> printed;
    printed.reserve(texts.size());
    for (const auto& text : texts) printed.push_back(text.text);
    // The whole list is compared, so an untagged friend, a printed blank line or a changed order
    // would all fail.
    EXPECT_EQ(printed, (std::vector<std::string>{"Friend 1", "Town", "Friend 3", "Town"}));
}

}  // namespace
}  // namespace lks::shell
