#pragma once

// The Documents tab's mail-merge and insert commands: the merge-field picker, merge printing
// of all or of the tagged records, the current record's fields, the return address, the
// current address, today's date, letterheads and the word count.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QDialog>

#include "letters/merge_print.h"

class QPointer_;

namespace lks::platform {
class Dialogs;
class PrinterDevice;
}  // namespace lks::platform
namespace lks::letters {
class AddressTableRecords;
class TInsertFieldForm;
class TMemoForm;
class TMergeFieldsForm;
}  // namespace lks::letters

namespace lks::shell {

class AddressTableDataModule;
class SettingsFile;
class ShellDialogs;
class TMainForm;
struct Globals;

class DocumentTabCommands {
  public:
    using LetterPrinterMaker = std::function<std::unique_ptr<letters::MergedLetterPrinter>()>;

    // table may be null while the address table is a stand-in; the merge commands then say so.
    DocumentTabCommands(TMainForm& form, letters::TMemoForm& memo, AddressTableDataModule* table,
                        Globals& globals, const SettingsFile& settings, platform::Dialogs& dialogs,
                        ShellDialogs& shellDialogs, platform::PrinterDevice& printer);
    ~DocumentTabCommands();
    DocumentTabCommands(const DocumentTabCommands&) = delete;
    DocumentTabCommands& operator=(const DocumentTabCommands&) = delete;

    // Where merged letters are printed; without one, Print List and Print Tags say that they
    // are not there yet.
    void SetLetterPrinter(LetterPrinterMaker maker) { printerMaker_ = std::move(maker); }

    void MailMerge1Click();
    void MailMergeField1Click();
    void PrintList2Click();
    void PrintTags2Click();
    void ReturnAddress2Click();
    void CurrentAddress1Click();
    void WordCount1Click();
    void CurrentRecordFields1Click();
    void MonthDayYear1Click();
    void Insert1Click();
    void DefaultLetterhead1Click();
    void SelectLetterhead1Click();
    // Tools "&Create Letterhead": the letterhead editor, modal.
    void CreateLetterhead1Click();
    void AutoDateField1Click();
    void AutoTimeField1Click();
    // A new letter with the default letterhead and the current address (Database and Address
    // Book tasks).
    void WriteLetterforCurrentRecord1Click();
    // The letterhead chooser; the chosen letterhead's file, empty when none was chosen.
    std::string ChooseLetterheadFile();
    // "Insert the letterhead in the current file, or start a new file?": true to go on.
    bool AskLetterheadTarget();

    // Runs the modal letterhead chooser (tests answer it); by default exec().
    void SetModalRunner(std::function<int(QDialog&)> runner) { modalRunner_ = std::move(runner); }

    letters::TMergeFieldsForm* FieldsForm() const;
    letters::TInsertFieldForm* InsertFieldForm() const;
    const letters::MergePrint& Merge() const { return merge_; }

  private:
    void MergePrintRecords(bool taggedOnly);
    void InsertLines(const std::vector<std::string>& lines);
    void Say(const std::string& text);
    void PlaceBesideLetter(QWidget& window);
    // Shows the letterhead chooser; answers the chosen description (empty for none).
    std::string ChooseLetterhead();
    void InsertLetterhead(const std::string& file);
    // The address table and a letter printer are there; else says the command is not.
    bool MergeAvailable(const char* caption);

    TMainForm& form_;
    letters::TMemoForm& memo_;
    AddressTableDataModule* table_;
    Globals& g_;
    const SettingsFile& settings_;
    platform::Dialogs& dialogs_;
    ShellDialogs& shellDialogs_;
    platform::PrinterDevice& printer_;
    std::unique_ptr<letters::AddressTableRecords> records_;
    letters::MergePrint merge_;
    LetterPrinterMaker printerMaker_;
    struct Picker;
    std::unique_ptr<Picker> picker_;
    std::function<int(QDialog&)> modalRunner_;
};

}  // namespace lks::shell
