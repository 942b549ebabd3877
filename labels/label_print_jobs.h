#pragma once

#include <optional>
#include <string>
#include <vector>

#include "labels/label_sheet.h"
#include "labels/label_sheet_printer.h"

namespace lks::platform {
class Dialogs;
}  // namespace lks::platform

namespace lks::labels {

// The address store a print job walks: the address table or the current address book.
class LabelAddressSource {
  public:
    virtual ~LabelAddressSource() = default;

    // Records of the table or entries of the book.
    virtual int Count() = 0;
    virtual int CountTagged() = 0;
    // The table's or book's file name without its folder.
    virtual std::string FileName() = 0;
    // The address table (sorted through the sort dialog, reference dates stamped) rather
    // than an address book.
    virtual bool IsAddressTable() = 0;
    // Orders the table by the field (internal name).
    virtual void SelectSortField(const std::string& field) = 0;

    // A walk from the first address: the position is remembered and the table's controls are
    // switched off until EndWalk puts both back.
    virtual void BeginWalk() = 0;
    virtual bool AtEnd() = 0;
    virtual bool CurrentTagged() = 0;
    // The current address's lines (the table's by the current address format, the book
    // entry's non-empty lines).
    virtual std::vector<std::string> CurrentLines() = 0;
    virtual void StampReferenceDate() = 0;
    virtual void Next() = 0;
    virtual void EndWalk() = 0;
};

// What a print job asks of the window that started it and of the shell.
class LabelJobHost {
  public:
    virtual ~LabelJobHost() = default;
    // The sort dialog ("Select a Sort Field"): the chosen field's internal name; nothing when
    // cancelled.
    virtual std::optional<std::string> AskSortField() = 0;
    // The print dialog while "Confirm Label Print" is on (true at once while it is off); false
    // stops the job.
    virtual bool ConfirmLabelPrint() = 0;
    // Whether to stamp the reference date of the printed addresses.
    virtual bool ConfirmUpdateReferenceDates() = 0;
    // The window's printing panel with the text ("Counting...", "Printing..."), and hiding
    // it with everything the job froze.
    virtual void ShowPrinting(const std::string& text) = 0;
    virtual void EndPrinting() = 0;
};

// Told after each label of a run; false cancels it and the printer drops the job.
class LabelPrintProgress {
  public:
    virtual ~LabelPrintProgress() = default;
    virtual bool LabelDone(int done, int total) = 0;
};

// How a print job ended.
enum class LabelJobResult { Printed, NothingPrinted, Cancelled };

// The print jobs of the label-sheet window: the sheet as the user filled it, every address of
// the store and every tagged address, sheet after sheet as the pages of one print job.
class LabelPrintJobs {
  public:
    LabelPrintJobs(LabelSheetPrinter& printer, platform::Dialogs& dialogs, LabelJobHost& host)
        : printer_(printer), dialogs_(dialogs), host_(host) {}

    LabelJobResult PrintCurrentSheet(LabelSheet& sheet, const LabelPrintOptions& options);
    // The sheet as one page with every label outlined (the test print of a sheet's set-up).
    LabelJobResult PrintOutlinedSheet(LabelSheet& sheet, const LabelPrintOptions& options);
    LabelJobResult PrintEveryAddress(LabelAddressSource& source, LabelSheet& sheet,
                                     const LabelPrintOptions& options,
                                     LabelPrintProgress* progress = nullptr);
    LabelJobResult PrintTaggedAddresses(LabelAddressSource& source, LabelSheet& sheet,
                                        const LabelPrintOptions& options,
                                        LabelPrintProgress* progress = nullptr);

  private:
    // The question before a run and the sort and print dialogs; false stops.
    bool AskToPrint(LabelAddressSource& source, int count, int cells, const char* what);
    void Say(const std::string& text);
    // Says why and gives false when the sheet's labels do not all lie on its paper.
    bool SheetFitsPaper(const LabelSheet& sheet, const LabelPrintOptions& options);

    LabelSheetPrinter& printer_;
    platform::Dialogs& dialogs_;
    LabelJobHost& host_;
};

}  // namespace lks::labels
