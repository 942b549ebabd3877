/*
 * Tries to write the address book and, on failure, shows the book's own reason in an error box
 * before passing the failure on.
 */
#include "addresses/forms/book_saving.h"

#include "addresses/address_book.h"
#include "platform/dialogs.h"

namespace lks::addresses {

bool SaveBook(TBookList& book, platform::Dialogs& dialogs) {
    if (book.SaveToFile()) return true;
    dialogs.ShowMessage({platform::MessageKind::Error, platform::Buttons::Ok,
                         "can't make " + book.FileName() + "\r\n" + book.LastSaveError()});
    return false;
}

}  // namespace lks::addresses
