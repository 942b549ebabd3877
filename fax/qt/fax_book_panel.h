#pragma once

#include <QDialog>
#include <QWidget>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fax/fax_book.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QTabBar;
class QTableWidget;

namespace lks::platform {
class Dialogs;
}  // namespace lks::platform

namespace lks::fax {

// Fax numbers offered by one of the address stores: its file name and its entries.
struct FaxAddressSource {
    std::string fileName;
    std::vector<FaxBookEntry> entries;
};

// What the phone book works with besides its folder.
struct FaxBookServices {
    platform::Dialogs* dialogs = nullptr;
    // The main window's name prompt: the typed name, nothing when cancelled.
    std::function<std::optional<std::string>(const std::string& what)> askName;
    // The address table's records with their fax numbers in FAX order; nothing without one.
    std::function<std::optional<FaxAddressSource>()> addressTable;
    // The open address book's entries (description, FAX extra field); nothing without one.
    std::function<std::optional<FaxAddressSource>()> addressBook;
    // The current book's name changed (FAX BOOK "Mem Fax Phone Book", written at once).
    std::function<void(const std::string&)> bookNameChanged;
};

// One fax phone-book entry: last and first name, fax number and company.
class TEditFaxNumberForm : public QDialog {
    Q_OBJECT

  public:
    explicit TEditFaxNumberForm(const FaxBookEntry& entry, QWidget* parent = nullptr);
    FaxBookEntry Entry() const;

  private:
    QLineEdit* edLast_;
    QLineEdit* edFirst_;
    QLineEdit* edFax_;
    QLineEdit* edCompany_;
};

// The send-fax form's fax phone book: the book list, the grid with its tags, the letter tabs
// and type-ahead search, and the commands on books and entries.
class FaxBookPanel : public QWidget {
    Q_OBJECT

  public:
    FaxBookPanel(std::filesystem::path folder, const std::string& bookName,
                 FaxBookServices services, QWidget* parent = nullptr);
    ~FaxBookPanel() override;

    FaxBook& Book() { return *book_; }
    // The entry the grid's cursor is on.
    std::optional<std::size_t> CurrentIndex() const;
    void SelectEntry(std::size_t index);
    const QString& SearchText() const { return search_; }
    // The caption the send-fax form shows: "Fax Phone Book:   " and the book's name.
    QString Caption() const;

    // Commands (menus and buttons).
    void NewBookCMDClick();
    void AddCMDClick();
    void EditBookCMDClick();
    void DeleteCMDClick();
    void FromListCMDClick();
    void FromBookCMDClick();
    void TagAll1Click() { SetAllTags(true); }
    void UntagAll1Click() { SetAllTags(false); }
    void DeleteTagged1Click();
    void SaveTagged1Click();
    void OpenBook(const std::string& name);
    void ToggleTagAt(std::size_t index);
    void ToggleAllTags();
    // Type-ahead: Backspace takes the last character back; a character without a match is
    // dropped again.
    void TypeAhead(QChar c);
    void SortByColumn(int column);
    void CloseBook();

    // Dialog factory for the entry editor; tests answer it.
    std::function<std::optional<FaxBookEntry>(const FaxBookEntry&, const QString& caption)>
        editEntry;

  signals:
    // An entry was chosen (click) or double-clicked (send now).
    void EntryChosen(const lks::fax::FaxBookEntry& entry, bool sendNow);
    void CaptionChanged(const QString& caption);
    // "Clo&se": the window the panel is in is to close.
    void CloseRequested();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void Refill(std::optional<std::size_t> current = std::nullopt);
    // Shows the entry in the entry editor until the user cancels or `keep` takes what was
    // typed (answering its place in the book); what the book refuses is said, and shown again.
    void EditUntilKept(FaxBookEntry entry, const QString& caption,
                       const std::function<std::size_t(const FaxBookEntry&)>& keep);
    // Counts the tagged addresses with "Counting..." showing; with none, says there are none
    // to verb.
    int CountTagged(std::string_view verb);
    void FillBookList();
    void SetAllTags(bool tagged);
    void AddFrom(const std::optional<FaxAddressSource>& source, const std::string& what);
    void OfferConversion();
    bool AskYes(const std::string& text, bool warning = true);
    void Tell(const std::string& text);
    void ShowSearch();

    FaxBookServices services_;
    std::unique_ptr<FaxBook> book_;
    QString search_;
    QComboBox* cbFaxBook_;
    QTableWidget* grid_;
    QTabBar* tabs_;
    QLabel* lblSearchString_;
    QLabel* pnlWarning_;
};

}  // namespace lks::fax
