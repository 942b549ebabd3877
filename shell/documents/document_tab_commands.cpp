// The address data's headers come before Qt's, whose keywords they would meet otherwise.
#include "addresses/address_book.h"
#include "addresses/address_data_module.h"
#include "addresses/address_dbi.h"
#include "tabledb/table.h"

#include "shell/documents/document_tab_commands.h"

#include <QAction>
#include <QApplication>
#include <QDate>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QPointer>
#include <QScreen>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <algorithm>
#include <filesystem>
#include <optional>

#include "letters/insert_field_form.h"
#include "letters/memo_form.h"
#include "letters/merge_fields_form.h"
#include "letters/merge_records.h"
#include "letters/select_letterhead_form.h"
#include "letters/template_files.h"
#include "letters/wp_letterhead_form.h"
#include "platform/dialogs.h"
#include "platform/printer_device.h"
#include "platform/scope_guard.h"
#include "richtext/editor/qt/custom_rtf_edit.h"
#include "shell/address_table_data_module.h"
#include "shell/core/address_services.h"
#include "shell/core/globals.h"
#include "shell/core/modal_result.h"
#include "shell/core/settings_records.h"
#include "shell/core/settings_writers.h"
#include "shell/main_form.h"
#include "shell/printer_routines.h"
#include "shell/shell_dialogs.h"
#include "shell/timed_notice.h"

namespace lks::shell {

namespace {

using platform::Buttons;
using platform::DialogResult;
using platform::MessageKind;

constexpr const char* kMergeNeedsTableTip =
    "Mail merge reads the address table: click on the Database tab to use it";
constexpr const char* kDatabaseModeNotice =
    "\r  Mail merge features are available only in Database mode.\r  Click on the Database tab "
    "to switch to Database mode.";

// Takes the text as UTF-8, the encoding QString::fromStdString expects; the editor's InputString
// is given UTF-16.
std::u16string Utf16(const std::string& text) {
    return QString::fromStdString(text).toStdU16String();
}

}  // namespace

// Both windows are children of the main form, which may delete them first. A QPointer turns null
// when that happens, so the later deletes here do nothing instead of freeing a window twice.
struct DocumentTabCommands::Picker {
    QPointer<letters::TMergeFieldsForm> form;
    QPointer<letters::TInsertFieldForm> fields;
};

DocumentTabCommands::DocumentTabCommands(TMainForm& form, letters::TMemoForm& memo,
                                         AddressTableDataModule* table, Globals& globals,
                                         const SettingsFile& settings, platform::Dialogs& dialogs,
                                         ShellDialogs& shellDialogs,
                                         platform::PrinterDevice& printer)
    : form_(form),
      memo_(memo),
      table_(table),
      g_(globals),
      settings_(settings),
      dialogs_(dialogs),
      shellDialogs_(shellDialogs),
      printer_(printer),
      picker_(std::make_unique<Picker>()) {
    // Without a table records_ stays null, and the commands that need records answer that they are
    // not available.
    if (table_ != nullptr) {
        records_ = std::make_unique<letters::AddressTableRecords>(table_->Module());
        // The letter window gets a plain pointer while this object keeps ownership, so the
        // destructor has to take it back.
        memo_.SetMergeRecord(records_.get());
    }
    // Lets the program handle events during a merge run. Commands can therefore arrive while one
    // is under way, which is why MergePrintRecords tests Running first.
    merge_.ProcessMessages = [] { QApplication::processEvents(); };
    // Binds a menu command name to a member function. The action that was clicked is dropped,
    // since none of these handlers needs it.
    const auto on = [this](const char* name, void (DocumentTabCommands::*handler)()) {
        form_.SetCommand(name, [this, handler](QAction*) { (this->*handler)(); });
    };
    on("MailMerge1Click", &DocumentTabCommands::MailMerge1Click);
    on("MailMergeField1Click", &DocumentTabCommands::MailMergeField1Click);
    on("PrintList2Click", &DocumentTabCommands::PrintList2Click);
    on("PrintTags2Click", &DocumentTabCommands::PrintTags2Click);
    on("ReturnAddress2Click", &DocumentTabCommands::ReturnAddress2Click);
    on("CurrentAddress1Click", &DocumentTabCommands::CurrentAddress1Click);
    on("WordCount1Click", &DocumentTabCommands::WordCount1Click);
    on("CurrentRecordFields1Click", &DocumentTabCommands::CurrentRecordFields1Click);
    on("MonthDayYear1Click", &DocumentTabCommands::MonthDayYear1Click);
    on("Insert1Click", &DocumentTabCommands::Insert1Click);
    on("DefaultLetterhead1Click", &DocumentTabCommands::DefaultLetterhead1Click);
    on("SelectLetterhead1Click", &DocumentTabCommands::SelectLetterhead1Click);
    on("WriteLetterforCurrentRecord1Click",
       &DocumentTabCommands::WriteLetterforCurrentRecord1Click);
    on("CreateLetterhead1Click", &DocumentTabCommands::CreateLetterhead1Click);
    on("AutoDateField1Click", &DocumentTabCommands::AutoDateField1Click);
    on("AutoTimeField1Click", &DocumentTabCommands::AutoTimeField1Click);
}

DocumentTabCommands::~DocumentTabCommands() {
    // Comes first: records_ is destroyed with the members after this body, and the letter window
    // must not point to it by then.
    memo_.SetMergeRecord(nullptr);
    delete picker_->form.data();
    delete picker_->fields.data();
}

// Null before the first use and again once the window has been destroyed.
letters::TMergeFieldsForm* DocumentTabCommands::FieldsForm() const {
    return picker_->form.data();
}

void DocumentTabCommands::PlaceBesideLetter(QWidget& window) {
    // Over the right part of the letter, so that the text being written stays in sight; all of
    // it on the screen, whatever the main window's size.
    const QPoint topRight = form_.mapToGlobal(QPoint(form_.width(), 0));
    // Half of the window's width lies left of the form's right edge. With that edge at x 1100 and
    // a window 300 wide, the left side starts at 950 and the right side is 1249; on a screen
    // ending at 1199 it is then moved to start at 900.
    QRect placed(QPoint(topRight.x() - window.width() / 2, topRight.y() + 60),
                 window.frameGeometry().size().expandedTo(window.size()));
    const QScreen* screen =
        form_.screen() != nullptr ? form_.screen() : QApplication::primaryScreen();
    if (screen != nullptr) {
        const QRect area = screen->availableGeometry();
        placed.moveRight(std::min(placed.right(), area.right()));
        placed.moveBottom(std::min(placed.bottom(), area.bottom()));
        // Left and top are corrected last, so a window larger than the screen keeps its upper left
        // corner in sight and runs over at the other sides.
        placed.moveLeft(std::max(placed.left(), area.left()));
        placed.moveTop(std::max(placed.top(), area.top()));
    }
    window.move(placed.topLeft());
}

void DocumentTabCommands::Say(const std::string& text) {
    dialogs_.ShowMessage({MessageKind::Plain, Buttons::Ok, text});
}

// The print commands call this before anything else: MergePrintRecords uses the table, the records
// and the printer maker without testing them again.
bool DocumentTabCommands::MergeAvailable(const char* caption) {
    if (table_ != nullptr && records_ != nullptr && printerMaker_) return true;
    Say(TMainForm::NotAvailableText(caption).toStdString());
    return false;
}

void DocumentTabCommands::MailMerge1Click() {
    // The merge reads the address table: while the address book is the source, its items are
    // greyed and say why, each time the menu opens.
    for (const char* item : {"MailMergeField1", "PrintList2", "PrintTags2"}) {
        if (QAction* action = form_.MenuAction(item)) {
            action->setEnabled(g_.DatabaseMode);
            action->setToolTip(g_.DatabaseMode ? QString() : QString(kMergeNeedsTableTip));
            action->setStatusTip(action->toolTip());
        }
    }
    // Qt menus do not show the tool tips of their items unless told to, so the reason set above
    // would stay unseen.
    if (QAction* menu = form_.MenuAction("MailMerge1"); menu != nullptr && menu->menu() != nullptr)
        menu->menu()->setToolTipsVisible(true);
    if (g_.DatabaseMode) return;
    auto* pages = form_.findChild<QTabWidget*>("pgControl");
    if (pages == nullptr) return;
    ShowTimedNotice(*pages, kDatabaseModeNotice, kTimedNoticeMilliseconds,
                    [this] { memo_.Editor().setFocus(); });
}

void DocumentTabCommands::MailMergeField1Click() {
    FieldNameTable* names = form_.FldObj();
    // The form takes the names by reference, so it can't be made without a list.
    if (names == nullptr || names->Names() == nullptr) {
        Say(TMainForm::NotAvailableText("Insert Field").toStdString());
        return;
    }
    // Turned off and repainted before the window opens, so the editor draws with the new setting
    // while fields are being picked.
    memo_.Editor().RtfText().Settings().HideInsertpoints = false;
    memo_.Editor().update();
    // Closes the window of an earlier click, so that there is at most one, built on the current
    // field names.
    delete picker_->form.data();
    picker_->form =
        new letters::TMergeFieldsForm(memo_.Editor(), *names->Names(), dialogs_, &form_);
    // Placed once shown, at the size its layout gave it.
    picker_->form->show();
    PlaceBesideLetter(*picker_->form);
}

void DocumentTabCommands::CurrentRecordFields1Click() {
    FieldNameTable* names = form_.FldObj();
    if (records_ == nullptr || names == nullptr || names->Names() == nullptr) {
        Say(TMainForm::NotAvailableText("Fields From Current Record...").toStdString());
        return;
    }
    // As with the merge fields window, a new click replaces the old one, and the QPointer may
    // already be null here.
    delete picker_->fields.data();
    picker_->fields =
        new letters::TInsertFieldForm(memo_.Editor(), *names->Names(), *records_, dialogs_, &form_);
    picker_->fields->show();
    PlaceBesideLetter(*picker_->fields);
}

letters::TInsertFieldForm* DocumentTabCommands::InsertFieldForm() const {
    return picker_->fields.data();
}

// The questions come in order of cost: is merging possible, is the printer ready, does the user
// agree to the count. Nothing is printed or changed before the last answer.
void DocumentTabCommands::PrintList2Click() {
    if (!MergeAvailable("Print List")) return;
    if (!platform::PrinterReady(dialogs_, printer_)) return;
    auto& table = table_->Module().tblAddress();
    const int count = table.Active() ? table.RecordCount() : 0;
    const std::string file = std::filesystem::path(g_.AddressFileName).filename().string();
    if (dialogs_.ShowMessage({MessageKind::Confirmation, Buttons::YesNo,
                              "Print letters to all " + std::to_string(count) + " addresses from " +
                                  file + "?" + "\n\r\n\r"}) != DialogResult::Yes)
        return;
    // A true answer from ConfirmPrinter ends the command, so it stands for the user backing out.
    // It is asked only when the setting is on.
    if (g_.ConfirmEnvelopePrint && ConfirmPrinter(dialogs_, printer_)) return;
    MergePrintRecords(false);
}

void DocumentTabCommands::PrintTags2Click() {
    if (!MergeAvailable("Print Tags")) return;
    if (!platform::PrinterReady(dialogs_, printer_)) return;
    auto* panel = form_.findChild<QLabel*>("pnlWarning");
    int count = 0;
    {
        if (panel != nullptr) {
            panel->setText("Counting...");
            panel->show();
            panel->raise();
        }
        // The count keeps the event loop waiting, so the panel is given its chance to be drawn
        // now.
        QApplication::processEvents();
        // Hides the panel at the end of this inner block, also when counting throws, so it is gone
        // before a message box opens.
        const platform::Finally hide([panel] {
            if (panel != nullptr) panel->hide();
        });
        // A closed table leaves the count at 0, which ends in the message that there is nothing to
        // print.
        if (table_->Module().tblAddress().Active()) count = table_->Module().AddDbi().CountTagged();
    }
    if (count <= 0) {
        Say("No tagged records to print");
        return;
    }
    const std::string file = std::filesystem::path(g_.AddressFileName).filename().string();
    if (dialogs_.ShowMessage({MessageKind::Confirmation, Buttons::YesNo,
                              "Print all " + std::to_string(count) + " tagged records from " +
                                  file + "?"}) != DialogResult::Yes)
        return;
    if (g_.ConfirmEnvelopePrint && ConfirmPrinter(dialogs_, printer_)) return;
    MergePrintRecords(true);
}

// Both print commands end here. The guards below are made in a deliberate order: they undo their
// work in reverse when the function is left, whether normally or by an exception.
void DocumentTabCommands::MergePrintRecords(bool taggedOnly) {
    // A second run would share the editor, the records and the table position with the first, so
    // it is refused without a message.
    if (merge_.Running()) return;
    std::unique_ptr<letters::MergedLetterPrinter> printer = printerMaker_();
    if (printer == nullptr) return;
    const TMainForm::WalkScope walking(form_);
    auto* panel = form_.findChild<QLabel*>("pnlWarning");
    if (panel != nullptr) {
        panel->setText("Printing...");
        panel->show();
        panel->raise();
        // Draws the panel at once, without waiting for the event loop to come round.
        panel->repaint();
    }
    // Qt stacks override cursors, so this call needs exactly one restore, which the guard below
    // makes.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Merging changes the letter only for the run: its status line ends as it began, and no
    // other document takes its place meanwhile.
    const bool modified = memo_.IsModified();
    memo_.HoldDocument(true);
    // Runs after the guard that goes back to the record, so the document stays held and the wait
    // cursor shown until the table is in place again.
    const platform::Finally closing([this, panel, modified] {
        memo_.HoldDocument(false);
        memo_.SetModified(modified ? 1 : 0);
        if (panel != nullptr) panel->hide();
        QApplication::restoreOverrideCursor();
    });
    // The run walks the table; the record the user stood on is current again afterwards.
    tabledb::TLksTable& table = table_->Module().tblAddress();
    // Stays empty for a closed or empty table, where there is no record to return to.
    std::optional<dataset::TBookmark> place;
    if (table.Active() && !table.IsEmpty()) place = table.GetBookmark();
    // Holds references to table and place, which are declared before it and so outlive it. The
    // catch matters because this runs while the scope is being left, where an exception that
    // escapes could end the program.
    const platform::Finally back([&table, &place] {
        try {
            if (place && table.Active() && table.BookmarkValid(*place)) table.GotoBookmark(*place);
        } catch (const std::exception&) {
            // The record went away meanwhile: the table stays where the run left it.
        }
    });
    QAction* reformat = form_.MenuAction("ReformatEachLetter1");
    letters::MergePrintRun run;
    run.taggedOnly = taggedOnly;
    // A form without this menu item prints without reformatting.
    run.reformat = reformat != nullptr && reformat->isChecked();
    const std::string name = memo_.LastFileName();
    // Uses the file name without its folder: /letters/may.rtf gives the title may.rtf, and a
    // letter without a file is called Letter.
    run.title = name.empty() ? "Letter" : std::filesystem::path(name).filename().string();
    memo_.InitPageNumberInfo();
    merge_.Print(memo_.Editor(), *records_, *printer, run);
}

// Empty lines are left out and each of the others ends its own paragraph: Ann, an empty line and
// Leeds become Ann\rLeeds\r. If no line has text, the editor is not touched and gets no undo step.
void DocumentTabCommands::InsertLines(const std::vector<std::string>& lines) {
    // Typed as one string, the lines are one undo step.
    std::string text;
    for (const std::string& line : lines)
        if (!line.empty()) text.append(line).append("\r");
    if (!text.empty()) memo_.Editor().InputString(Utf16(text));
}

void DocumentTabCommands::ReturnAddress2Click() {
    if (g_.CurrentReturnAddress.empty()) {
        Say("No return address is activated.");
        return;
    }
    InsertLines(g_.CurrentReturnAddress);
}

// In Database mode the shared current address is used as it stands. In address book mode it is
// filled from the selected row for this command and cleared again at the end, so no book address
// is left behind for others to find.
void DocumentTabCommands::CurrentAddress1Click() {
    const bool book = !g_.DatabaseMode;
    if (book) {
        g_.CurrentAddress.clear();
        auto* grid = form_.findChild<QTableWidget*>("AddBkGrid");
        // The grid's row serves as the index into the book, so it is checked against both ends: no
        // selection is -1, and the grid may show more rows than the book has entries.
        if (form_.Booklist() != nullptr && grid != nullptr && grid->currentRow() >= 0 &&
            grid->currentRow() < form_.Booklist()->Count())
            g_.CurrentAddress = form_.Booklist()->GetLines(grid->currentRow());
    }
    if (g_.CurrentAddress.empty())
        Say("No address is activated.");
    else
        InsertLines(g_.CurrentAddress);
    if (book) g_.CurrentAddress.clear();
}

// Builds the letter from the top down: new document, page settings, letterhead, a line break, then
// the address. Each text goes in where the one before it left the caret, so the steps can't be
// swapped.
void DocumentTabCommands::WriteLetterforCurrentRecord1Click() {
    // Cancel at the save question leaves the document as it was.
    if (!memo_.NewCMDClick()) return;
    PageSettingsRecord page;
    GetIniPaperMargins(settings_, page);
    memo_.ApplyPageSettings(page);
    const std::string name = g_.DefaultLetterhead;
    if (!name.empty()) {
        const std::filesystem::path file =
            letters::FindDescriptionFile(g_.TemplateDir, name, letters::kLetterheadExtension);
        if (file.empty()) {
            if (dialogs_.ShowMessage({MessageKind::Information, Buttons::YesNoCancel,
                                      "\"" + name +
                                          ".LHD\" can't be found.\r\rDo you want to select a new "
                                          "letterhead now?\r",
                                      "\"" + name + "\" Not Found"}) == DialogResult::Yes)
                ChooseLetterhead();
        } else {
            // InsertFileAtCursor works at the caret, which is therefore put at the start of the
            // document.
            memo_.Editor().SetCaretPos(0);
            memo_.InsertFileAtCursor(file.string());
        }
    }
    // Typed with or without a letterhead, so the address begins in a paragraph of its own.
    memo_.Editor().InputString(Utf16("\r"));
    const bool book = !g_.DatabaseMode;
    if (book) {
        g_.CurrentAddress.clear();
        auto* grid = form_.findChild<QTableWidget*>("AddBkGrid");
        if (form_.Booklist() != nullptr && grid != nullptr && grid->currentRow() >= 0 &&
            grid->currentRow() < form_.Booklist()->Count())
            g_.CurrentAddress = form_.Booklist()->GetLines(grid->currentRow());
    }
    if (g_.CurrentAddress.empty())
        Say("No address is activated.");
    else
        InsertLines(g_.CurrentAddress);
    // Marks the letter as changed even if no address was found, since the letterhead and the line
    // break are already in it.
    memo_.SetModified(1);
    memo_.Editor().Reformat();
    form_.SelectTab(MainTab::Documents);
}

void DocumentTabCommands::MonthDayYear1Click() {
    // The month's name follows the system's language, but the order of month, day and year is
    // fixed by the format.
    memo_.TypeText(QLocale::system().toString(QDate::currentDate(), "MMMM d, yyyy"));
}

void DocumentTabCommands::Insert1Click() {
    // Greys the item while there is no default letterhead to insert.
    if (QAction* item = form_.MenuAction("DefaultLetterhead1"))
        item->setEnabled(!g_.DefaultLetterhead.empty());
}

// True means go on and insert. Cancel, or any other way of closing the question, gives false and
// leaves the letter alone.
bool DocumentTabCommands::AskLetterheadTarget() {
    switch (shellDialogs_.ShowThreeButtonDialog(
        "Insert the letterhead in the current file, or start a new file?", " &This File ",
        " &New File ", " &Cancel ")) {
        case mrYes:
            return true;
        case mrNo:
            // Offers to save a changed letter first; goes on only after a save that worked.
            return memo_.NewCMDClick();
        default:
            return false;
    }
}

// The chooser reads and changes the default letterhead through callbacks, so a new default is
// stored in the settings at once, while the window is still open. The result is a description, not
// a file name, and is empty when nothing was chosen.
std::string DocumentTabCommands::ChooseLetterhead() {
    letters::TSelectLetterHeadForm chooser(
        {.templateFolder = g_.TemplateDir,
         .dialogs = dialogs_,
         .shellDialogs = shellDialogs_,
         .defaultLetterhead = [this] { return g_.DefaultLetterhead; },
         .setDefaultLetterhead =
             [this](const std::string& name) {
                 g_.DefaultLetterhead = name;
                 SetIniDefaultLetterhead(settings_, g_);
             },
         .createLetterhead = [this] { CreateLetterhead1Click(); }},
        &form_);
    // A runner that has been set takes the place of exec. The outcome is read from the chooser
    // itself, so the runner need not return anything.
    if (modalRunner_)
        modalRunner_(chooser);
    else
        chooser.exec();
    return chooser.SelectedDescription();
}

void DocumentTabCommands::InsertLetterhead(const std::string& file) {
    memo_.Editor().SetCaretPos(0);
    if (!AskLetterheadTarget()) return;
    // Set a second time because the answer may have started a new document, which replaces the one
    // the caret was placed in.
    memo_.Editor().SetCaretPos(0);
    memo_.InsertFileAtCursor(file);
}

void DocumentTabCommands::DefaultLetterhead1Click() {
    // A copy, so the texts below keep naming the letterhead that was looked for even if the
    // chooser changes the default.
    const std::string name = g_.DefaultLetterhead;
    if (name.empty()) {
        if (dialogs_.ShowMessage({MessageKind::Information, Buttons::YesNoCancel,
                                  "No default letterhead has been selected.\r\rDo you want to "
                                  "select one now?\r",
                                  "No Default Letterhead Selected"}) == DialogResult::Yes)
            ChooseLetterhead();
        return;
    }
    const std::filesystem::path file =
        letters::FindDescriptionFile(g_.TemplateDir, name, letters::kLetterheadExtension);
    if (file.empty()) {
        if (dialogs_.ShowMessage({MessageKind::Information, Buttons::YesNoCancel,
                                  "\"" + name +
                                      ".LHD\" can't be found.\r\rDo you want to select a new "
                                      "letterhead now?\r",
                                  "\"" + name + "\" Not Found"}) == DialogResult::Yes)
            ChooseLetterhead();
        return;
    }
    InsertLetterhead(file.string());
    // The letterhead's own page gives way to the page settings of new documents.
    PageSettingsRecord page;
    GetIniPaperMargins(settings_, page);
    // Comes after the insertion, which would otherwise have the last word on the page.
    memo_.ApplyPageSettings(page);
}

std::string DocumentTabCommands::ChooseLetterheadFile() {
    const std::string description = ChooseLetterhead();
    if (description.empty()) return {};
    std::filesystem::path file =
        letters::FindDescriptionFile(g_.TemplateDir, description, letters::kLetterheadExtension);
    // When the search finds no file, the path made from the description is returned, so an empty
    // result means only that nothing was chosen.
    if (file.empty())
        file = letters::DescriptionFile(g_.TemplateDir, description, letters::kLetterheadExtension);
    return file.string();
}

void DocumentTabCommands::SelectLetterhead1Click() {
    const std::string file = ChooseLetterheadFile();
    if (!file.empty()) InsertLetterhead(file);
}

// Can also be called from inside the letterhead chooser, and then runs as a second modal window
// while the chooser is still open.
void DocumentTabCommands::CreateLetterhead1Click() {
    letters::TWPletterheadForm editor({.templateFolder = g_.TemplateDir,
                                       .logoFolder = g_.LogosDir,
                                       .dialogs = dialogs_,
                                       .shellDialogs = shellDialogs_,
                                       .printer = &printer_,
                                       .flatButtons = g_.ToolBarAppearance,
                                       .useInternationalCharSet = g_.UseInternationalCharSet,
                                       .internationalCharSet = g_.InternationalCharSet},
                                      &form_);
    if (modalRunner_)
        modalRunner_(editor);
    else
        editor.exec();
}

void DocumentTabCommands::AutoDateField1Click() {
    memo_.AutoDateField1Click();
}

void DocumentTabCommands::AutoTimeField1Click() {
    memo_.AutoTimeField1Click();
}

// Shows the file without its folder: 120 words in /letters/may.rtf is reported as 120 words in
// may.rtf.
void DocumentTabCommands::WordCount1Click() {
    const std::string name = memo_.LastFileName();
    Say(std::to_string(memo_.Editor().GetWordCount()) + " words in " +
        (name.empty() ? std::string() : std::filesystem::path(name).filename().string()));
}

}  // namespace lks::shell
