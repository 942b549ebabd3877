/*
 * Runs the print jobs of a label sheet. Each job first checks that the sheet fits its paper and
 * gets the user's consent, then hands pages to the printer with flags for the first and last page.
 * The two runs over an address source fill the sheet cell by cell, print it when it is full or the
 * addresses end, and clear it for the next page. Guards declared at the start of a run end the
 * walk, hide the printing panel and drop an unfinished job on every way out, exceptions included.
 */
#include "labels/label_print_jobs.h"

#include "platform/dialogs.h"
#include "platform/scope_guard.h"

namespace lks::labels {

namespace {

// Stands in for an address without lines, so that it still gets an entry in the print list and
// takes up its cell.
const std::vector<std::string> kNoLines{"  "};

// Fills the sheet's next cell with the source's current address.
void AssignCurrent(LabelAddressSource& source, LabelSheet& sheet, int cell,
                   const LabelPrintOptions& options, bool stamp) {
    std::vector<std::string> lines = source.CurrentLines();
    const int entry = sheet.PrintList().AddAddress(lines.empty() ? kNoLines : lines);
    sheet.Assign(cell, entry, options.addressAlignment);
    if (stamp) source.StampReferenceDate();
}

// Both are emptied together because the assignments refer to entries of the print list.
void ClearSheet(LabelSheet& sheet) {
    sheet.PrintList().Clear();
    sheet.ClearAssignments();
}

// Drops the run's job when the run did not end with its last page (cancelled or failed).
class JobFrame {
  public:
    explicit JobFrame(LabelSheetPrinter& printer) : printer_(printer) {}
    // Runs on every exit from a run. Until Printed(true) has been called the job counts as
    // unfinished, so a cancel between pages or an exception from PrintSheet aborts it.
    ~JobFrame() {
        if (!finished_) printer_.AbortJob();
    }
    JobFrame(const JobFrame&) = delete;
    JobFrame& operator=(const JobFrame&) = delete;

    void Printed(bool lastPage) { finished_ = lastPage; }

  private:
    LabelSheetPrinter& printer_;
    bool finished_ = false;
};

}  // namespace

void LabelPrintJobs::Say(const std::string& text) {
    dialogs_.ShowMessage({platform::MessageKind::Plain, platform::Buttons::Ok, text});
}

bool LabelPrintJobs::SheetFitsPaper(const LabelSheet& sheet, const LabelPrintOptions& options) {
    // An empty message means that the sheet fits.
    const std::string problem =
        SheetTooBigMessage(sheet.Working(), LabelPaperFor(options.labelPaperSize, sheet.Kind()));
    if (problem.empty()) return true;
    dialogs_.ShowMessage({platform::MessageKind::Warning, platform::Buttons::Ok,
                          problem + "\r\rNothing was printed."});
    return false;
}

LabelJobResult LabelPrintJobs::PrintCurrentSheet(LabelSheet& sheet,
                                                 const LabelPrintOptions& options) {
    if (!SheetFitsPaper(sheet, options)) return LabelJobResult::NothingPrinted;
    if (!host_.ConfirmLabelPrint()) return LabelJobResult::NothingPrinted;
    if (!sheet.AnyAssigned()) {
        Say("Select a label to print");
        return LabelJobResult::NothingPrinted;
    }
    // The flags are outline off, first page and last page: this one sheet is the whole job.
    printer_.PrintSheet(sheet, options, false, true, true);
    return LabelJobResult::Printed;
}

LabelJobResult LabelPrintJobs::PrintOutlinedSheet(LabelSheet& sheet,
                                                  const LabelPrintOptions& options) {
    if (!SheetFitsPaper(sheet, options)) return LabelJobResult::NothingPrinted;
    if (!host_.ConfirmLabelPrint()) return LabelJobResult::NothingPrinted;
    // No check for assigned labels here, unlike PrintCurrentSheet: the outlines can be printed on
    // an empty sheet.
    printer_.PrintSheet(sheet, options, true, true, true);
    return LabelJobResult::Printed;
}

bool LabelPrintJobs::AskToPrint(LabelAddressSource& source, int count, int cells,
                                const char* what) {
    // Rounds up, so 31 addresses on sheets of 30 cells give (31 + 29) / 30 = 2 sheets. The callers
    // have already turned away a cell count of zero, which would divide by zero here.
    const int sheets = (count + cells - 1) / cells;
    const std::string question = "Print all " + std::to_string(count) + what + source.FileName() +
                                 "?" + "\n\r\n\r" + "Load " + std::to_string(sheets) +
                                 (count > cells ? " sheets of labels." : " label sheet.");
    if (dialogs_.ShowMessage({platform::MessageKind::Confirmation, platform::Buttons::YesNo,
                              question}) != platform::DialogResult::Yes)
        return false;
    // The order has to be chosen before the caller begins its walk. An address book skips this
    // step, and cancelling the sort dialog stops the whole run.
    if (source.IsAddressTable()) {
        const std::optional<std::string> field = host_.AskSortField();
        if (!field) return false;
        source.SelectSortField(*field);
    }
    return host_.ConfirmLabelPrint();
}

LabelJobResult LabelPrintJobs::PrintEveryAddress(LabelAddressSource& source, LabelSheet& sheet,
                                                 const LabelPrintOptions& options,
                                                 LabelPrintProgress* progress) {
    const int cells = sheet.CellCount();
    const int count = source.Count();
    if (count <= 0) {
        Say("No addresses to print");
        return LabelJobResult::NothingPrinted;
    }
    if (cells <= 0 || !SheetFitsPaper(sheet, options)) return LabelJobResult::NothingPrinted;
    if (!AskToPrint(source, count, cells, " addresses from "))
        return LabelJobResult::NothingPrinted;

    host_.ShowPrinting("Printing...");
    // The guards are destroyed in reverse order: the job is dropped first if unfinished, then the
    // walk ends, and the panel is hidden last.
    const platform::Finally endPrinting([&] { host_.EndPrinting(); });
    // The question about dates is put only for an address table; a book is never stamped.
    const bool stamp = source.IsAddressTable() && host_.ConfirmUpdateReferenceDates();
    source.BeginWalk();
    const platform::Finally endWalk([&] { source.EndWalk(); });
    JobFrame job(printer_);
    int done = 0;
    for (bool firstPage = true;; firstPage = false) {
        ClearSheet(sheet);
        for (int cell = 1; cell <= cells && !source.AtEnd(); ++cell) {
            AssignCurrent(source, sheet, cell, options, stamp);
            source.Next();
            if (progress != nullptr && !progress->LabelDone(++done, count))
                return LabelJobResult::Cancelled;
        }
        // The end is tested after Next has moved past the last address placed, so 60 addresses on
        // 30 cells finish with the second sheet and no blank third page follows.
        const bool lastPage = sheet.PrintList().Count() < cells || source.AtEnd();
        printer_.PrintSheet(sheet, options, false, firstPage, lastPage);
        job.Printed(lastPage);
        if (lastPage) return LabelJobResult::Printed;
    }
}

LabelJobResult LabelPrintJobs::PrintTaggedAddresses(LabelAddressSource& source, LabelSheet& sheet,
                                                    const LabelPrintOptions& options,
                                                    LabelPrintProgress* progress) {
    const int cells = sheet.CellCount();
    if (source.Count() <= 0) {
        Say("No addresses to print");
        return LabelJobResult::NothingPrinted;
    }
    if (cells <= 0 || !SheetFitsPaper(sheet, options)) return LabelJobResult::NothingPrinted;
    int tagged = 0;
    {
        // The block ends the counting panel before any of the messages and questions below appear.
        host_.ShowPrinting("Counting...");
        const platform::Finally endCounting([&] { host_.EndPrinting(); });
        tagged = source.CountTagged();
    }
    if (tagged <= 0) {
        Say("No tagged addresses to print");
        return LabelJobResult::NothingPrinted;
    }
    if (!AskToPrint(source, tagged, cells, " tagged addresses from "))
        return LabelJobResult::NothingPrinted;

    host_.ShowPrinting("Printing...");
    const platform::Finally endPrinting([&] { host_.EndPrinting(); });
    const bool stamp = source.IsAddressTable() && host_.ConfirmUpdateReferenceDates();
    source.BeginWalk();
    const platform::Finally endWalk([&] { source.EndWalk(); });
    JobFrame job(printer_);
    ClearSheet(sheet);
    int done = 0;
    int sheetsPrinted = 0;
    int cell = 0;
    // Untagged addresses are skipped without using a cell, so the tagged ones fill the sheet
    // without gaps. The continue statements still move on through Next.
    for (; !source.AtEnd(); source.Next()) {
        if (!source.CurrentTagged()) continue;
        AssignCurrent(source, sheet, ++cell, options, stamp);
        if (progress != nullptr && !progress->LabelDone(++done, tagged))
            return LabelJobResult::Cancelled;
        if (cell < cells) continue;
        // A full sheet is the last one when the sheets so far cover the tagged count. With 30
        // cells and 60 tagged, the second sheet gives 2 * 30 >= 60 and closes the job; with 65 it
        // does not, and the last 5 are left for the code after the loop.
        const bool lastPage =
            sheet.PrintList().Count() < cells || (sheetsPrinted + 1) * cells >= tagged;
        printer_.PrintSheet(sheet, options, false, sheetsPrinted == 0, lastPage);
        job.Printed(lastPage);
        ++sheetsPrinted;
        ClearSheet(sheet);
        cell = 0;
        if (lastPage) return LabelJobResult::Printed;
    }
    // Cells are filled from 1 upwards, so an address in cell 1 shows that a partly filled sheet
    // remains. It is also the first page when no full sheet came before it.
    if (sheet.AssignmentOf(1).entry != LabelSheet::kNoAddress) {
        printer_.PrintSheet(sheet, options, false, sheetsPrinted == 0, true);
        job.Printed(true);
    }
    return LabelJobResult::Printed;
}

}  // namespace lks::labels
