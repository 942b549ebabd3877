/*
 * Asks the main window for its book at every call and turns null into a std::logic_error.
 */
#include "shell/address_book/book_tab_context.h"

#include <stdexcept>

#include "shell/main_form.h"

namespace lks::shell {

addresses::TBookList& BookTabContext::Book() const {
    addresses::TBookList* book = form.Booklist();
    if (book == nullptr) throw std::logic_error("The address book is not open");
    return *book;
}

}  // namespace lks::shell
