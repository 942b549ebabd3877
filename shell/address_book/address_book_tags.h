#pragma once

#include <string>

#include "shell/address_book/book_tab_context.h"

namespace lks::shell {

class AddressBookFiles;
class AddressBookTab;

// The Address Book tab's "Ta&gs" menu: tagging, deleting the tagged entries, and copying them
// to a new or an existing book. Every change is written to the book's file at once.
class AddressBookTags {
  public:
    AddressBookTags(const BookTabContext& context, AddressBookTab& tab, AddressBookFiles& files)
        : context_(context), tab_(tab), files_(files) {}

    void TagUntagCurrentRecordClick();
    void TaggAllRecords1Click();
    void UntagAllRecords1Click();
    void InvertTags1Click();
    void DeleteAllTaggedrecords2Click();
    void SaveTaggedRecordstoNewAddressBook1Click();
    // The open book cannot be the destination, nor a file that cannot be read as a book.
    void AppendTaggedRecordstoanExistingList1Click();

  private:
    // The number of tagged entries; "No records tagged" when there are none.
    int CountTagged();
    // Writes the book and refills the grid on the same row.
    void SaveAndRefill();
    // Offers the book just written; Yes switches to it.
    void OfferToUse(int count, const std::string& file);
    bool Ask(const std::string& text, bool warning);
    void Tell(const std::string& text);

    BookTabContext context_;
    AddressBookTab& tab_;
    AddressBookFiles& files_;
};

}  // namespace lks::shell
