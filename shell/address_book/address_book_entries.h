#pragma once

#include <string>
#include <vector>

#include "shell/address_book/book_tab_context.h"

namespace lks::addresses {
class TBookFormShell;
}

namespace lks::shell {

class AddressBookTab;

// The Address Book tab's commands on single entries: new, delete, copy, search.
class AddressBookEntries {
  public:
    AddressBookEntries(const BookTabContext& context, AddressBookTab& tab,
                       addresses::TBookFormShell& formShell)
        : context_(context), tab_(tab), formShell_(formShell) {}

    // The new-entry form, then the grid refilled on the newest entry.
    void NewAddressCMDClick();
    // The new-entry form preset with the lines (the label-sheet window's "Save to Address
    // Book"), then as NewAddressCMDClick.
    void NewAddressFromLines(const std::vector<std::string>& lines);
    // Asks, deletes the selected entry and selects the same row (the one before when it was
    // the last).
    void DeleteBkCMDClick();
    void CurrentBookAddresstoClipboard1Click();
    // The book search form; its selected result's lines go to the envelope's address box.
    void SearchBkCMDClick();

  private:
    BookTabContext context_;
    AddressBookTab& tab_;
    addresses::TBookFormShell& formShell_;
};

}  // namespace lks::shell
