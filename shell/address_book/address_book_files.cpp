/*
 * Creates, opens, renames, deletes and switches address book files while the tab keeps working on
 * one shared book object. A file is first loaded into a separate book and copied over only when
 * the load succeeds, so a failed load leaves the open book alone. New and renamed books are
 * written to disk before their file name is recorded. The current name is held by the book, the
 * globals and the settings, and one helper updates all three together. The grid is refilled after
 * the shared book's contents are exchanged.
 */
#include "shell/address_book/address_book_files.h"

#include <QString>
#include <exception>
#include <filesystem>
#include <memory>
#include <system_error>

#include "addresses/address_book.h"
#include "addresses/forms/book_saving.h"
#include "platform/dialogs.h"
#include "platform/file_case.h"
#include "platform/path_text.h"
#include "shell/address_book/address_book_tab.h"
#include "shell/core/globals.h"
#include "shell/core/settings_records.h"
#include "shell/main_form.h"
#include "shell/question_routines.h"
#include "shell/shell_file_op.h"
#include "shell/text_routines.h"

namespace lks::shell {

namespace {

namespace fs = std::filesystem;
using platform::Buttons;
using platform::DialogResult;
using platform::MessageKind;

constexpr const char* kOpenFilter = "Address Book files    *.[bks]|*.bks|";
constexpr const char* kSaveFilter = "Address Books    *.[bks]|*.bks|";

// The error_code overload makes a failed query count as "does not exist" instead of throwing.
bool Exists(const std::string& file) {
    std::error_code error;
    return fs::exists(platform::ResolveFileCase(file), error);
}

}  // namespace

// Copies each entry into a new object, so the source may be destroyed afterwards, while the target
// object itself stays the same for all who refer to it. The two must be different books, since the
// target is cleared first. The key counter comes along so that numbering continues from the loaded
// book's state.
void AdoptBook(addresses::TBookList& target, const addresses::TBookList& source) {
    target.Clear();
    for (int i = 0; i < source.Count(); ++i)
        target.AddObject(source.Strings(i),
                         std::make_unique<addresses::TAddressObj>(*source.Objects(i)));
    target.SetKeyCounter(source.KeyCounter());
    target.SetFileName(source.FileName());
}

// Returns an empty string on success and otherwise the reason for the message. The given book
// takes the file name before loading and may be left partly filled on failure, so callers pass a
// temporary one.
std::string LoadBookFile(addresses::TBookList& book, const std::string& file) {
    // The extra field captions are shared by the whole program, not held in the book passed in.
    // They are saved here and put back on failure, so they go on matching the book that is still
    // open.
    const auto captions = addresses::ExtraFieldCaptions;
    book.SetFileName(file);
    std::string reason;
    try {
        if (!Exists(file))
            reason = "it does not exist";
        else if (!book.LoadFromFile())
            reason = "it is not an address book";
    } catch (const std::exception& e) {
        reason = e.what();
    }
    if (!reason.empty()) addresses::ExtraFieldCaptions = captions;
    return reason;
}

std::string UnreadableBookText(const std::string& file, const std::string& reason) {
    return "The address book " + file + " could not be read (" + reason +
           ").\r\nIt was left as it is.";
}

bool AddressBookFiles::IsOpenBook(const std::string& file) const {
    const fs::path open = platform::ResolveFileCase(context_.globals.AddressBookFileName);
    const fs::path chosen = platform::ResolveFileCase(file);
    if (open == chosen) return true;
    std::error_code error;
    // Two different spellings, such as a path through a link, can still name one file, which the
    // path comparison above does not notice. On an error this gives false.
    return fs::equivalent(open, chosen, error);
}

std::string AddressBookFiles::ChooseBook(const char* title, const char* filter) const {
    platform::FileRequest request;
    request.save = false;
    request.title = title;
    request.filter = filter;
    request.folder = context_.globals.AddBooksDir;
    // An empty string stands for a cancelled dialog, which the callers test for.
    return context_.dialogs.ChooseFile(request).value_or("");
}

// Call this once the book's contents belong to the file. The globals are set before
// SetIniAddressBooks because it is handed them to record the name.
void AddressBookFiles::TakeFileName(const std::string& file) {
    context_.Book().SetFileName(file);
    context_.globals.AddressBookFileName = file;
    SetIniAddressBooks(context_.settings, context_.globals);
}

// Returns the full path, or an empty string when the user cancels, the name is refused or an
// existing file is not to be overwritten. The file is not created here.
std::string AddressBookFiles::AskNewBookFile() {
    QString name;
    if (!AskName(context_.shellDialogs, context_.inputDlg, name, "new address book")) return {};
    // Checked before the folder and extension are added, while the text is still just what the
    // user typed.
    if (!platform::NamesFileInItsFolder(name.toStdString())) {
        context_.dialogs.ShowMessage({MessageKind::Information, Buttons::Ok,
                                      "\"" + name.toStdString() + "\" is not a valid file name"});
        return {};
    }
    // "Clients" becomes the address book folder followed by "Clients.bks"; AddBackslash supplies
    // the separator between them.
    std::string file =
        AddBackslash(QString::fromStdString(context_.globals.AddBooksDir)).toStdString() +
        name.toStdString() + ".bks";
    if (Exists(file) &&
        context_.dialogs.ShowMessage({MessageKind::Warning, Buttons::YesNo,
                                      file + " Exists.\r\n\r\nOverwrite?"}) != DialogResult::Yes)
        return {};
    return file;
}

bool AddressBookFiles::NewAddressBook() {
    const std::string file = AskNewBookFile();
    if (file.empty()) return false;
    // The open book gives way only once the new file is written.
    addresses::TBookList empty;
    // Saving an empty book under the new name both creates the file and shows whether it can be
    // written.
    empty.SetFileName(file);
    if (!addresses::SaveBook(empty, context_.dialogs)) return false;
    addresses::TBookList& book = context_.Book();
    book.Clear();
    // Set explicitly so that keys in the new book start afresh instead of continuing from the
    // previous one.
    book.SetKeyCounter(0);
    TakeFileName(file);
    tab_.FillGrid();
    tab_.ClearEditor();
    tab_.RefreshBookName();
    return true;
}

void AddressBookFiles::OpenBookCMDClick() {
    const std::string file = ChooseBook("Open Address Book", kOpenFilter);
    if (file.empty()) return;
    // The busy display has to be taken down on each way out: before the warning on a failed load,
    // in the catch block, and at the end.
    tab_.ShowBookBusy("Loading...");
    try {
        addresses::TBookList loaded;
        const std::string reason = LoadBookFile(loaded, file);
        if (!reason.empty()) {
            tab_.HideBookBusy();
            context_.dialogs.ShowMessage(
                {MessageKind::Warning, Buttons::Ok, UnreadableBookText(file, reason)});
            return;
        }
        // From here on the open book is replaced. Its new name is recorded last, after the grid
        // and editor have been filled from the loaded entries.
        AdoptBook(context_.Book(), loaded);
        tab_.FillGrid();
        tab_.ClearEditor();
        tab_.ShowSelectedEntry();
        TakeFileName(file);
    } catch (...) {
        tab_.HideBookBusy();
        // Passed on after the display is restored, so the caller still learns of the failure.
        throw;
    }
    tab_.HideBookBusy();
}

void AddressBookFiles::SaveAddressBookAs1Click() {
    addresses::TBookList& book = context_.Book();
    platform::FileRequest request;
    request.save = true;
    request.title = "Select New Address Book Name";
    request.filter = kSaveFilter;
    request.folder = context_.globals.AddBooksDir;
    // Only the last part of the path is suggested, since the folder is given separately.
    request.file_name = fs::path(book.FileName()).filename().string();
    const std::optional<std::string> chosen = context_.dialogs.ChooseFile(request);
    if (!chosen) return;
    // Books are found by their ".bks" name, as the settings keep it.
    const std::string file = fs::path(*chosen).replace_extension(".bks").string();
    if (Exists(file) &&
        context_.dialogs.ShowMessage({MessageKind::Warning, Buttons::YesNo,
                                      file + " exists.\r\n\r\nOverwrite?"}) != DialogResult::Yes)
        return;
    // The book keeps its name when it cannot be written under the new one.
    const std::string previous = book.FileName();
    // SaveBook writes to the name the book carries, so the new name has to be set first and is
    // taken back if writing fails. Globals and settings are touched only after success.
    book.SetFileName(file);
    if (!addresses::SaveBook(book, context_.dialogs)) {
        book.SetFileName(previous);
        return;
    }
    TakeFileName(file);
    tab_.RefreshBookName();
}

void AddressBookFiles::DeleteAddressBook1Click() {
    const std::string file = ChooseBook("Select an Address Book to Delete", kOpenFilter);
    if (file.empty()) return;
    // Checked before anything is deleted, because the tab would otherwise go on working with a
    // book whose file is gone.
    if (IsOpenBook(file)) {
        context_.dialogs.ShowMessage(
            {MessageKind::Plain, Buttons::Ok,
             "You can't delete the current address list. Switch to another, or start a new "
             "address book first."});
        return;
    }
    TShellFileOp shellFileOp(context_.dialogs, &context_.form);
    // The path is resolved to the case found on disk, so the delete operation gets the name the
    // file really has.
    shellFileOp.AddFile(QString::fromStdString(platform::ResolveFileCase(file).string()));
    shellFileOp.Delete();
}

// Opens a book whose path is already known, with the same load, check and copy as the open command
// but without a dialog or busy display. The editor is left empty afterwards. On failure the open
// book and its recorded name stay as they were.
void AddressBookFiles::SwitchTo(const std::string& file) {
    addresses::TBookList loaded;
    const std::string reason = LoadBookFile(loaded, file);
    if (!reason.empty()) {
        context_.dialogs.ShowMessage(
            {MessageKind::Warning, Buttons::Ok, UnreadableBookText(file, reason)});
        return;
    }
    AdoptBook(context_.Book(), loaded);
    TakeFileName(file);
    tab_.FillGrid();
    tab_.ClearEditor();
    tab_.RefreshBookName();
}

}  // namespace lks::shell
