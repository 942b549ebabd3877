/*
 * Connects the main window's import, export and copy commands to the exchange forms, and brings
 * the Address Book tab up to date after commands that can change the open book. The constructor
 * registers each handler under the command name. The forms come separately through SetForms; until
 * then a command only shows a message. Commands that bring entries in refill the grid first, then
 * show the selected entry and renew the name line, because FillGrid does not touch the editor.
 */
#include "shell/address_book/book_exchange_commands.h"

#include <string>
#include <utility>

#include "addresses/text_grid.h"
#include "platform/dialogs.h"
#include "shell/address_book/address_book_commands.h"
#include "shell/address_book/address_book_files.h"
#include "shell/address_book/address_book_tab.h"
#include "shell/core/modal_result.h"
#include "shell/core/settings_records.h"
#include "shell/exchange_forms.h"
#include "shell/main_form.h"
#include "shell/shell_dialogs.h"

namespace lks::shell {

namespace {

using platform::Buttons;
using platform::DialogResult;
using platform::MessageKind;

}  // namespace

// The form is the QObject parent and deletes this object, so the handlers' captured this relies on
// the form's ownership.
BookExchangeCommands::BookExchangeCommands(TMainForm& form, AddressBookTab& bookTab)
    : QObject(&form), form_(form), bookTab_(bookTab) {
    setObjectName("BookExchangeCommands");
    const std::pair<const char*, void (BookExchangeCommands::*)()> handlers[] = {
        {"ExportfromAddressBook1Click", &BookExchangeCommands::ExportfromAddressBook1Click},
        {"WrenfieldtoLarkspur1Click", &BookExchangeCommands::WrenfieldtoLarkspur1Click},
        {"LarkspurtoWrenfield1Click", &BookExchangeCommands::LarkspurtoWrenfield1Click},
        {"ImportfromOutlook981Click", &BookExchangeCommands::ImportfromOutlook981Click},
        {"CurrentAddresstoAddressBook1Click",
         &BookExchangeCommands::CurrentAddresstoAddressBook1Click},
        {"AlladdressestoAddressBook1Click", &BookExchangeCommands::AlladdressestoAddressBook1Click},
    };
    // The method pointer is copied by an init-capture, since C++17 does not let a lambda capture a
    // structured binding by its name alone.
    for (const auto& [name, method] : handlers)
        form.SetCommand(name, [this, method = method](QAction*) { (this->*method)(); });
}

void BookExchangeCommands::Say(const std::string& text) {
    form_.Environment().dialogs.ShowMessage({MessageKind::Plain, Buttons::Ok, text});
}

ExchangeForms* BookExchangeCommands::Forms(const char* caption) {
    // The message is shown here, so callers only have to stop when they get null.
    if (forms_ == nullptr) Say(TMainForm::NotAvailableText(caption).toStdString());
    return forms_;
}

void BookExchangeCommands::ExportfromAddressBook1Click() {
    if (ExchangeForms* forms = Forms("&Export from Address Book"))
        forms->SelectFieldsExport(ExportSource::AddressBook);
}

// The tab is refreshed and the settings are written whatever came of the conversion, since its
// outcome is not looked at here. The opposite conversion does neither.
void BookExchangeCommands::WrenfieldtoLarkspur1Click() {
    ExchangeForms* forms = Forms("&Wrenfield to Larkspur");
    if (forms == nullptr) return;
    forms->ConvertAddressBook(BookConversion::WrenfieldToLarkspur,
                              "&Select the Wrenfield Address Book to Convert",
                              "  Wrenfield To Larkspur");
    bookTab_.FillGrid();
    bookTab_.ShowSelectedEntry();
    SetIniAddressBooks(form_.Environment().settings, form_.Environment().globals);
    bookTab_.RefreshBookName();
}

void BookExchangeCommands::LarkspurtoWrenfield1Click() {
    if (ExchangeForms* forms = Forms("&Larkspur to Wrenfield"))
        forms->ConvertAddressBook(BookConversion::LarkspurToWrenfield,
                                  "&Select the Wrenfield Address Book Destination",
                                  "  Larkspur toWrenfield");
}

// Outlook's contacts are read from the vCard files it and every other contact manager export.
// The contacts come in as vCard files, into a new book or the open one.
void BookExchangeCommands::ImportfromOutlook981Click() {
    // Tested directly instead of through Forms, because this command has its own message for the
    // case.
    if (forms_ == nullptr) return SayOutlookIsMissing();
    AddressBookCommands& book = form_.BookCommands();
    const int answer = book.Context().shellDialogs.ShowThreeButtonDialog(
        "Import Data", "Import to NEW file?", "Merge with Current File?", "");
    // Yes means a new book and No means merging into the open one; any other answer ends the
    // command before anything is changed.
    if (answer != mrYes && answer != mrNo) return;
    // The new book must be open before the contacts are read. If the user cancels it, going on
    // would put them into the book that is still open.
    if (answer == mrYes && !book.Files().NewAddressBook()) return;
    if (!forms_->ImportContactsToBook()) return SayOutlookIsMissing();
    bookTab_.FillGrid();
    bookTab_.ShowSelectedEntry();
    bookTab_.RefreshBookName();
}

void BookExchangeCommands::SayOutlookIsMissing() {
    Say("Importing contacts from Outlook needs Microsoft Outlook, which is not available on "
        "Linux.");
}

void BookExchangeCommands::CurrentAddresstoAddressBook1Click() {
    ExchangeForms* forms = Forms("&Current Address to Address Book");
    if (forms == nullptr) return;
    // False copies the current record only; AlladdressestoAddressBook1Click passes true for all of
    // them.
    forms->CopyTableToBook(false);
    RefreshAfterCopy();
}

void BookExchangeCommands::AlladdressestoAddressBook1Click() {
    ExchangeForms* forms = Forms("&All addresses to Address Book");
    if (forms == nullptr) return;
    // The warning comes after the check for the forms, so the user is not asked to confirm
    // something that cannot run.
    if (form_.Environment().dialogs.ShowMessage(
            {MessageKind::Warning, Buttons::YesNo, kAllToBookWarning}) != DialogResult::Yes)
        return;
    forms->CopyTableToBook(true);
    RefreshAfterCopy();
}

void BookExchangeCommands::RefreshAfterCopy() {
    // Noted before FillGrid, which moves the selection to row 0.
    const int row = bookTab_.SelectedRow();
    bookTab_.FillGrid();
    // With row 7 selected before and 5 rows now, this selects row 0; SelectRow by itself would
    // clamp to row 4.
    bookTab_.SelectRow(row < bookTab_.Grid().RowCount() ? row : 0);
    bookTab_.ShowSelectedEntry();
    bookTab_.RefreshBookName();
}

void RegisterBookExchangeCommands(TMainForm& form) {
    // The pointer is not kept because the form owns the object. The form's book commands must
    // exist by now, as their tab is passed in and held by reference.
    new BookExchangeCommands(form, form.BookCommands().Tab());
}

}  // namespace lks::shell
