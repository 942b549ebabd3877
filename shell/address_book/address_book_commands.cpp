/*
 * Assembles the Address Book tab's parts and makes their methods reachable through the main
 * window's command names. Construction builds the grid wrapper first, then the editor, entry, file
 * and tag helpers that share it and one context. Register then fills the main window's command
 * table and connects the tab's buttons, which run commands by name instead of calling the helpers
 * directly. The registered commands refer to the helpers owned here, so this object has to outlive
 * any use of those commands.
 */
#include "shell/address_book/address_book_commands.h"

#include <QAbstractButton>
#include <utility>

#include "shell/address_book/address_book_editor.h"
#include "shell/address_book/address_book_entries.h"
#include "shell/address_book/address_book_files.h"
#include "shell/address_book/address_book_tab.h"
#include "shell/address_book/address_book_tags.h"
#include "shell/address_book/main_book_form_shell.h"
#include "shell/main_form.h"

namespace lks::shell {

// Members are initialised in the order the class declares them, not in the order written here, and
// that order matters: formShell_ takes the grid from tab_, and tags_ takes *files_. Moving a
// declaration in the header could hand out a null pointer's target. Destruction runs in reverse,
// so users go before what they use.
AddressBookCommands::AddressBookCommands(const BookTabContext& context)
    : context_(context),
      tab_(std::make_unique<AddressBookTab>(context)),
      formShell_(std::make_unique<MainBookFormShell>(context, tab_->Grid())),
      editor_(std::make_unique<AddressBookEditor>(context, *tab_, *formShell_)),
      entries_(std::make_unique<AddressBookEntries>(context, *tab_, *formShell_)),
      files_(std::make_unique<AddressBookFiles>(context, *tab_)),
      tags_(std::make_unique<AddressBookTags>(context, *tab_, *files_)) {}

// Defaulted here because the unique_ptr members need the complete helper types to delete them, and
// the header only forward-declares those.
AddressBookCommands::~AddressBookCommands() = default;

void AddressBookCommands::Register() {
    TMainForm& form = context_.form;
    // The member pointer is captured by value, so it survives the return of this helper lambda,
    // while the object is captured by reference and stays owned by this class. The QAction
    // argument is dropped because the handlers take none.
    const auto on = [&form](const char* handler, auto method, auto& object) {
        form.SetCommand(handler, [method, &object](QAction*) { (object.*method)(); });
    };
    on("NewBookCMDClick", &AddressBookFiles::NewBookCMDClick, *files_);
    on("OpenBookCMDClick", &AddressBookFiles::OpenBookCMDClick, *files_);
    on("SaveAddressBookAs1Click", &AddressBookFiles::SaveAddressBookAs1Click, *files_);
    on("DeleteAddressBook1Click", &AddressBookFiles::DeleteAddressBook1Click, *files_);

    on("TagUntagCurrentRecordClick", &AddressBookTags::TagUntagCurrentRecordClick, *tags_);
    on("TaggAllRecords1Click", &AddressBookTags::TaggAllRecords1Click, *tags_);
    on("UntagAllRecords1Click", &AddressBookTags::UntagAllRecords1Click, *tags_);
    on("InvertTags1Click", &AddressBookTags::InvertTags1Click, *tags_);
    on("DeleteAllTaggedrecords2Click", &AddressBookTags::DeleteAllTaggedrecords2Click, *tags_);
    on("SaveTaggedRecordstoNewAddressBook1Click",
       &AddressBookTags::SaveTaggedRecordstoNewAddressBook1Click, *tags_);
    on("AppendTaggedRecordstoanExistingList1Click",
       &AddressBookTags::AppendTaggedRecordstoanExistingList1Click, *tags_);

    on("NewAddressCMDClick", &AddressBookEntries::NewAddressCMDClick, *entries_);
    on("DeleteBkCMDClick", &AddressBookEntries::DeleteBkCMDClick, *entries_);
    on("CurrentBookAddresstoClipboard1Click",
       &AddressBookEntries::CurrentBookAddresstoClipboard1Click, *entries_);
    on("SearchBkCMDClick", &AddressBookEntries::SearchBkCMDClick, *entries_);

    on("ClearBookCMDClick", &AddressBookEditor::ClearBookCMDClick, *editor_);
    on("CopyBkClipboardCMDClick", &AddressBookEditor::CopyBkClipboardCMDClick, *editor_);
    on("PasteBkCMDClick", &AddressBookEditor::PasteBkCMDClick, *editor_);
    on("BkCapsCMDClick", &AddressBookEditor::BkCapsCMDClick, *editor_);
    on("bkMixedCMDClick", &AddressBookEditor::bkMixedCMDClick, *editor_);
    on("bkLowerCMDClick", &AddressBookEditor::bkLowerCMDClick, *editor_);
    on("AddBkTitleCMDClick", &AddressBookEditor::AddBkTitleCMDClick, *editor_);
    on("SaveChangesCMDClick", &AddressBookEditor::SaveChangesCMDClick, *editor_);
    on("NoteCMDClick", &AddressBookEditor::NoteCMDClick, *editor_);
    on("UseCMDClick", &AddressBookEditor::UseCMDClick, *editor_);

    // The tab's buttons run the handler of their own name.
    for (const char* button :
         {"NewBookCMD", "OpenBookCMD", "NewAddressCMD", "DeleteBkCMD", "BkCapsCMD", "bkMixedCMD",
          "bkLowerCMD", "VoicePhone2CMD", "SaveChangesCMD", "AddBkTitleCMD", "PasteBkCMD",
          "CopyBkClipboardCMD", "ClearBookCMD", "NoteCMD", "UseCMD"}) {
        auto* control = form.findChild<QAbstractButton*>(button);
        if (control == nullptr) continue;
        // "NewBookCMD" becomes "NewBookCMDClick", so a name in the list has to match the widget's
        // object name and the command name exactly, including case as in "bkMixedCMD".
        const std::string handler = std::string(button) + "Click";
        // The string is copied into the lambda since it dies with this loop pass; the form as
        // context object ends the connection when it is destroyed.
        QObject::connect(control, &QAbstractButton::clicked, &form,
                         [&form, handler] { form.RunCommand(handler); });
    }
}

}  // namespace lks::shell
