#pragma once

#include <QObject>
#include <QString>
#include <functional>

#include "shell/address_book/book_tab_context.h"

class QLineEdit;
class QListWidget;
class QPlainTextEdit;

namespace lks::addresses {
class TBookFormShell;
}  // namespace lks::addresses

namespace lks::shell {

class AddressBookTab;

// The entry editor of the Address Book tab: the lines memo (mmoBook), its buttons, the prefix
// list, " Save Changes", " Note " and "Use This Address".
class AddressBookEditor : public QObject {
  public:
    AddressBookEditor(const BookTabContext& context, AddressBookTab& tab,
                      addresses::TBookFormShell& formShell);

    void ClearBookCMDClick();
    void CopyBkClipboardCMDClick();
    void PasteBkCMDClick();
    void BkCapsCMDClick();
    void bkMixedCMDClick();
    void bkLowerCMDClick();
    void AddBkTitleCMDClick();
    // Puts the prefix and a blank in front of the caret's line when that is line 1 or 2,
    // otherwise in front of line 1; hides the list.
    void lbBkTitlesClick(const QString& prefix);
    void HideBkPrefixListClick();
    // Asks for the description, then rewrites the selected entry from the editor: at most eight
    // lines, the extra fields, the row's tag; the note stays.
    void SaveChangesCMDClick();
    // The selected entry's note in the note editor; written back however it closes.
    void NoteCMDClick();
    // The envelope's address box takes the lines; its bar code the lines' POSTNET data.
    void UseCMDClick();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    // The selection, or every line when there is none, converted.
    void ConvertCase(const std::function<QString(const QString&)>& convert);

    BookTabContext context_;
    AddressBookTab& tab_;
    addresses::TBookFormShell& formShell_;
    QLineEdit* description_;
    QPlainTextEdit* lines_;
    QListWidget* prefixes_;
};

}  // namespace lks::shell
