/*
 * Connects the dial commands of two tabs to one dialer window. The constructor hooks the address
 * book's menu command and the database records' Dialer callback, and both paths end in ShowDialer.
 * That makes the window through the maker when there is none yet, then hands it the shortened
 * texts.
 */
#include "shell/dialer_commands.h"

#include "addresses/address_book.h"
#include "addresses/text_grid.h"
#include "platform/dialogs.h"
#include "shell/address_book/address_book_commands.h"
#include "shell/address_book/address_book_tab.h"
#include "shell/database/database_tab_commands.h"
#include "shell/database/record_commands.h"
#include "shell/main_form.h"
#include "shell/phone_dialer.h"

namespace lks::shell {

namespace {

// The book's extra fields PHONE and PHONE2.
constexpr int kPhoneField = 0;
constexpr int kPhone2Field = 3;

}  // namespace

DialerCommands::DialerCommands(TMainForm& form, AddressBookTab& bookTab)
    : QObject(&form), form_(form), bookTab_(bookTab) {
    setObjectName("DialerCommands");
    form.SetCommand("VoicePhone2CMDClick", [this](QAction*) { VoicePhone2CMDClick(); });
    // Looked up once, here: the Database tab's commands must already exist under the form, or
    // their Dialer callback stays unset.
    if (auto* database = form.findChild<DatabaseTabCommands*>("DatabaseTabCommands"))
        database->Records().Dialer = [this](const QString& name, const QString& phone1,
                                            const QString& phone2) {
            ShowDialer(name, phone1, phone2);
        };
}

// Defined here because the header only declares PhoneDialer, and unique_ptr needs the complete
// type to delete it.
DialerCommands::~DialerCommands() = default;

void DialerCommands::ShowDialer(const QString& name, const QString& phone1, const QString& phone2) {
    // A maker that gives null is asked again at the next call.
    if (dialer_ == nullptr && maker_) dialer_ = maker_();
    if (dialer_ == nullptr) {
        form_.Environment().dialogs.ShowMessage(
            {platform::MessageKind::Plain, platform::Buttons::Ok,
             TMainForm::NotAvailableText("Dial Phone").toStdString()});
        return;
    }
    dialer_->ShowNumbers(name.left(kMaxText), phone1.left(kMaxText), phone2.left(kMaxText));
}

void DialerCommands::VoicePhone2CMDClick() {
    const int index = bookTab_.SelectedEntry();
    if (index < 0) return;
    const addresses::TBookList& book = *form_.Booklist();
    const auto text = [](const std::string& value) { return QString::fromStdString(value); };
    ShowDialer(text(bookTab_.Grid().Cell(1, bookTab_.SelectedRow())),
               text(book.GetExtraField(index, kPhoneField)),
               text(book.GetExtraField(index, kPhone2Field)));
}

void RegisterDialerCommands(TMainForm& form) {
    // The form is the QObject parent and deletes the object, so no pointer is kept.
    new DialerCommands(form, form.BookCommands().Tab());
}

}  // namespace lks::shell
