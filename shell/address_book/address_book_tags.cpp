/*
 * Carries out the tag commands on the open book: setting and clearing tags, deleting the tagged
 * entries, and copying them into another book file. Commands that change the open book alter it in
 * memory, save it, and then refill the grid, which is built from the book. The copying commands
 * leave the open book alone and build a second TBookList, which is saved under the chosen name.
 * Only after that save succeeds is the user offered to switch to the file through
 * AddressBookFiles.
 */
#include "shell/address_book/address_book_tags.h"

#include <filesystem>
#include <memory>

#include "addresses/address_book.h"
#include "addresses/forms/book_form_parts.h"
#include "addresses/forms/book_saving.h"
#include "platform/dialogs.h"
#include "shell/address_book/address_book_files.h"
#include "shell/address_book/address_book_tab.h"
#include "shell/core/globals.h"

namespace lks::shell {

namespace {

namespace fs = std::filesystem;
using platform::Buttons;
using platform::DialogResult;
using platform::MessageKind;

std::string CurrentListText(const std::string& file) {
    return file + " is the current list name, please select another name";
}

}  // namespace

// Only Yes gives true; every other result counts as a refusal.
bool AddressBookTags::Ask(const std::string& text, bool warning) {
    return context_.dialogs.ShowMessage({warning ? MessageKind::Warning : MessageKind::Confirmation,
                                         Buttons::YesNo, text}) == DialogResult::Yes;
}

void AddressBookTags::Tell(const std::string& text) {
    context_.dialogs.ShowMessage({MessageKind::Plain, Buttons::Ok, text});
}

int AddressBookTags::CountTagged() {
    // The count is taken in its own block so that the wait cursor is gone before the message
    // opens.
    int count = 0;
    {
        const addresses::WaitCursor wait;
        count = context_.Book().CountTagged();
    }
    if (count == 0) Tell("No records tagged");
    return count;
}

void AddressBookTags::SaveAndRefill() {
    // The row must be noted before FillGrid, which selects row 0. SelectRow then restores it and
    // reloads the editor.
    const int row = tab_.SelectedRow();
    addresses::SaveBook(context_.Book(), context_.dialogs);
    tab_.FillGrid();
    tab_.SelectRow(row);
}

void AddressBookTags::TagUntagCurrentRecordClick() {
    tab_.ToggleRowTag(tab_.SelectedRow());
}

void AddressBookTags::TaggAllRecords1Click() {
    context_.Book().SetAllTags(1);
    SaveAndRefill();
}

void AddressBookTags::UntagAllRecords1Click() {
    context_.Book().SetAllTags(0);
    SaveAndRefill();
}

void AddressBookTags::InvertTags1Click() {
    context_.Book().InvertTags();
    SaveAndRefill();
}

void AddressBookTags::DeleteAllTaggedrecords2Click() {
    const int count = CountTagged();
    // CountTagged has already told the user that nothing is tagged, so the command just ends.
    if (count == 0) return;
    if (!Ask("Permanently delete " + std::to_string(count) + " records?", true)) return;
    addresses::TBookList& book = context_.Book();
    book.DeleteTagged();
    addresses::SaveBook(book, context_.dialogs);
    {
        const addresses::WaitCursor wait;
        tab_.FillGrid();
    }
    // The editor is emptied before row 0 is selected. If every entry was deleted, SelectRow finds
    // nothing to show and would leave the text of a deleted entry standing.
    tab_.ClearEditor();
    tab_.SelectRow(0);
    tab_.RefreshBookName();
}

void AddressBookTags::OfferToUse(int count, const std::string& file) {
    if (Ask(std::to_string(count) + " records Saved to " + file +
                ".\r\n\r\nDo you want to use it now?\r\n",
            false))
        files_.SwitchTo(file);
}

// Each step can end the command, and nothing is written before SaveBook. The count shown in the
// questions is the number of entries the loop below copies.
void AddressBookTags::SaveTaggedRecordstoNewAddressBook1Click() {
    const int count = CountTagged();
    if (count == 0) return;
    if (!Ask("Save " + std::to_string(count) + " tagged records to new file?", true)) return;
    const std::string file = files_.AskNewBookFile();
    if (file.empty()) return;
    // Writing here would replace the open book's file with its tagged entries alone, while the
    // full book is still in memory.
    if (files_.IsOpenBook(file)) {
        Tell(CurrentListText(file));
        return;
    }
    const addresses::TBookList& book = context_.Book();
    addresses::TBookList tagged;
    tagged.SetFileName(file);
    // Each tagged entry is copied, so the two books own separate objects. The string passed along
    // is the position in the open book: tagged entries 0, 2 and 5 get "0", "2" and "5".
    for (int i = 0; i < book.Count(); ++i)
        if (book.GetTag(i) != 0)
            tagged.AddObject(std::to_string(i),
                             std::make_unique<addresses::TAddressObj>(*book.Entry(i)));
    // After a failed save there is no complete file to offer, so the question is skipped.
    if (!addresses::SaveBook(tagged, context_.dialogs)) return;
    OfferToUse(count, file);
}

void AddressBookTags::AppendTaggedRecordstoanExistingList1Click() {
    const int count = CountTagged();
    if (count == 0) return;
    if (!Ask("Append " + std::to_string(count) + " tagged records to an existing file?", true))
        return;
    platform::FileRequest request;
    request.save = false;
    request.title = "Select Destination List";
    request.filter = "Address Books    *.[bks]|*.bks|";
    request.folder = context_.globals.AddBooksDir;
    const std::optional<std::string> chosen = context_.dialogs.ChooseFile(request);
    if (!chosen) return;
    // The extension is replaced, or added when there is none: "friends.txt" and "friends" both
    // become "friends.bks". The checks and messages below use this name, not the one chosen.
    const std::string file = fs::path(*chosen).replace_extension(".bks").string();
    // The open book in memory would not hold the copies, and its next write would lose them.
    if (files_.IsOpenBook(file)) {
        Tell(CurrentListText(file));
        return;
    }
    const addresses::TBookList& book = context_.Book();
    if (!Ask("Save " + std::to_string(count) + " tagged " + (count < 2 ? "address" : "addresses") +
                 " from " + book.FileName() + " to " + file + "?\n\r\n\r",
             false))
        return;
    addresses::TBookList destination;
    // The destination is read in full before anything is added, because SaveBook writes the whole
    // list back. Going on after a failed read would replace the file with the copies alone.
    const std::string reason = LoadBookFile(destination, file);
    if (!reason.empty()) {
        context_.dialogs.ShowMessage(
            {MessageKind::Warning, Buttons::Ok, UnreadableBookText(file, reason)});
        return;
    }
    // The loop does not compare the copies with entries already in the destination. Count() is
    // read anew for each copy: with 10 entries there, the first gets "10" and the next "11".
    for (int i = 0; i < book.Count(); ++i)
        if (book.GetTag(i) != 0)
            destination.AddObject(std::to_string(destination.Count()),
                                  std::make_unique<addresses::TAddressObj>(*book.Entry(i)));
    if (!addresses::SaveBook(destination, context_.dialogs)) return;
    OfferToUse(count, file);
}

}  // namespace lks::shell
