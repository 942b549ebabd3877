#pragma once

// The address-book conversion windows: "Save Database Addresses to Address Book" copies
// address-table records into the open book; "Address Book Conversion" converts between the
// open book and a Wrenfield book file.

#include <QDialog>
#include <functional>
#include <optional>
#include <string>

#include "transfer/book_transfer.h"

class QButtonGroup;
class QComboBox;
class QLabel;
class QPushButton;

namespace lks::platform {
class Dialogs;
}  // namespace lks::platform
namespace lks::addresses {
class TBookList;
class TDBIDM;
}  // namespace lks::addresses

namespace lks::transfer {

class TdBaseToBookForm final : public QDialog {
    Q_OBJECT
  public:
    struct Context {
        platform::Dialogs& dialogs;
        addresses::TDBIDM& module;
        addresses::TBookList& book;
        bool allRecords;
        // The program's copy mode and description choice; the window changes them at once.
        int& copyMode;
        int& descriptionFields;
        // The first address line of the current record, empty when it has none.
        std::string currentFirstLine;
        // Writes both choices to the settings file.
        std::function<void()> saveSettings;
    };

    explicit TdBaseToBookForm(Context context, QWidget* parent = nullptr);

    void SetCopyMode(BookCopyMode mode);
    void SetDescription(BookDescription kind);
    // " &Save ": copies, saves the book and closes; the number of entries added.
    int Save();
    const QLabel& Explanation() const { return *label_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    Context context_;
    QLabel* label_ = nullptr;
    QButtonGroup* modes_ = nullptr;
    QComboBox* fields_ = nullptr;
};

// How a converted Wrenfield book goes into the program's books.
enum class ConvertTarget { Cancelled, NewBook, CurrentBook };

class TConvertAddBkForm final : public QDialog {
    Q_OBJECT
  public:
    struct Context {
        platform::Dialogs& dialogs;
        addresses::TBookList& book;
        bool toOlderFormat;
        // The folder of the address books, ending with "/".
        std::string booksDir;
        // "Import Data": a new book or the current one.
        std::function<ConvertTarget()> askTarget;
        // The new book's name; nothing when the prompt was cancelled.
        std::function<std::optional<std::string>()> askName;
        // The main window's progress panel: a text to show, or nullopt to take it away.
        std::function<void(std::optional<std::string>)> progress;
    };

    TConvertAddBkForm(Context context, const QString& caption, const QString& selectCaption,
                      QWidget* parent = nullptr);

    // The selection button: asks for the Wrenfield file, then converts.
    void SelectFile();
    // Converts to or from the file; false when the file could not be written or read. Asks
    // whether to convert another book afterwards and closes on No.
    bool Convert(const std::string& file);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    bool ConvertToOlder(const std::string& file);
    bool ConvertFromOlder(const std::string& file);

    Context context_;
    QLabel* fileLabel_ = nullptr;
};

}  // namespace lks::transfer
