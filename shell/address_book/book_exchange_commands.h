#pragma once

// The Address Book commands that open the reports, import and export forms (export, reports,
// the conversions to and from Wrenfield's books) and the Database commands that copy address
// table records into the book, registered on the main window.

#include <QObject>

namespace lks::shell {

class AddressBookTab;
class ExchangeForms;
class TMainForm;

class BookExchangeCommands : public QObject {
  public:
    static constexpr const char* kAllToBookWarning =
        "This will append all records into the current address book.\r\nIf you want a separate "
        "address book for these addresses, go to the Address Book tab and start a new book "
        "first.\r\n\r\nContinue?";

    BookExchangeCommands(TMainForm& form, AddressBookTab& bookTab);

    // The forms; without them the commands that need them say they are not available.
    void SetForms(ExchangeForms* forms) { forms_ = forms; }

    void ExportfromAddressBook1Click();
    void WrenfieldtoLarkspur1Click();
    void LarkspurtoWrenfield1Click();
    void ImportfromOutlook981Click();
    void CurrentAddresstoAddressBook1Click();
    void AlladdressestoAddressBook1Click();

  private:
    // The forms, or null after telling the user that the command (its menu caption) is not
    // available.
    ExchangeForms* Forms(const char* caption);
    void SayOutlookIsMissing();
    // After records were copied in: the grid refilled with the same row number selected (the
    // first row when there are fewer rows now), that entry shown and the book's name line.
    void RefreshAfterCopy();
    void Say(const std::string& text);

    TMainForm& form_;
    AddressBookTab& bookTab_;
    ExchangeForms* forms_ = nullptr;
};

// Adds the commands to the main window, which owns them (find them as "BookExchangeCommands").
void RegisterBookExchangeCommands(TMainForm& form);

}  // namespace lks::shell
