#pragma once

#include <memory>

#include "shell/address_book/book_tab_context.h"

namespace lks::shell {

class AddressBookEditor;
class AddressBookEntries;
class AddressBookFiles;
class AddressBookTab;
class AddressBookTags;
class MainBookFormShell;

// The Address Book tab's grid, editor and commands, registered with the main window under
// their handler names and wired to the tab's buttons.
class AddressBookCommands {
  public:
    explicit AddressBookCommands(const BookTabContext& context);
    ~AddressBookCommands();

    AddressBookTab& Tab() { return *tab_; }
    AddressBookEditor& Editor() { return *editor_; }
    AddressBookEntries& Entries() { return *entries_; }
    AddressBookFiles& Files() { return *files_; }
    AddressBookTags& Tags() { return *tags_; }
    const BookTabContext& Context() const { return context_; }

    // SetCommand for every handler, and the tab's toolbar and editor buttons to them.
    void Register();

  private:
    BookTabContext context_;
    std::unique_ptr<AddressBookTab> tab_;
    std::unique_ptr<MainBookFormShell> formShell_;
    std::unique_ptr<AddressBookEditor> editor_;
    std::unique_ptr<AddressBookEntries> entries_;
    std::unique_ptr<AddressBookFiles> files_;
    std::unique_ptr<AddressBookTags> tags_;
};

}  // namespace lks::shell
