#pragma once

#include <string>

#include "shell/address_book/book_tab_context.h"

namespace lks::shell {

class AddressBookTab;

// The address-book file commands of the Address Book tab: new, open, save as and delete, and
// switching the open book to another file. The open book's file and AddressBookFileName change
// together, and each change is written to the settings at once.
class AddressBookFiles {
  public:
    AddressBookFiles(const BookTabContext& context, AddressBookTab& tab)
        : context_(context), tab_(tab) {}

    // Asks for a name and starts a new empty book in AddBooksDir; true when it did.
    bool NewAddressBook();
    void NewBookCMDClick() { NewAddressBook(); }
    // Opens a book chosen in the open dialog. A file that cannot be read as an address book is
    // refused with a message and the open book stays open.
    void OpenBookCMDClick();
    void SaveAddressBookAs1Click();
    // Moves a book chosen in the open dialog to the trash; the open book (by file identity) is
    // refused.
    void DeleteAddressBook1Click();
    // After a save of tagged entries: the open book becomes the file, read anew.
    void SwitchTo(const std::string& file);

    // Whether the file is the open book's, by file identity (links and spellings included).
    bool IsOpenBook(const std::string& file) const;
    // AddBooksDir + name + ".bks", or empty when the user cancelled or did not want an
    // existing file overwritten.
    std::string AskNewBookFile();

  private:
    // The open dialog in AddBooksDir; empty when cancelled.
    std::string ChooseBook(const char* title, const char* filter) const;
    // The open book takes the file's name, and so does the setting.
    void TakeFileName(const std::string& file);

    BookTabContext context_;
    AddressBookTab& tab_;
};

// The entries of `source` replace those of `target`, with its key counter and file name.
void AdoptBook(addresses::TBookList& target, const addresses::TBookList& source);

// Loads the file into `book`. Empty when it loaded; otherwise why it could not be read. The
// extra-field captions stay as they were when it fails.
std::string LoadBookFile(addresses::TBookList& book, const std::string& file);

// The message refusing a book that could not be read.
std::string UnreadableBookText(const std::string& file, const std::string& reason);

}  // namespace lks::shell
