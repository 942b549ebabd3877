#pragma once

#include <QDialog>
#include <QString>

#include <array>
#include <optional>

class QLineEdit;
class QPlainTextEdit;

namespace lks::addresses {

class TBookFormShell;
class TBookList;

// "New Address": adds entries to the address book, one after another.
class TNewBkAddressForm : public QDialog {
  public:
    static constexpr int kHelpContext = 304;
    static constexpr int kMaxLines = 8;

    // `programFolder` is handed to the note editor.
    TNewBkAddressForm(TBookList& book, TBookFormShell& shell, const QString& programFolder,
                      QWidget* parent = nullptr);
    ~TNewBkAddressForm() override;

    // The address lines, for a caller that opens the form on an address.
    QPlainTextEdit& AddressMemo() { return *memo_; }
    const QString& PendingNote() const { return pendingNote_; }
    // The key of the last entry this form added and saved, if any.
    std::optional<int> LastAddedKey() const { return lastAddedKey_; }

    void SaveCMDClick();
    void PasteCMDClick();
    void ClearCMDClick();
    void CopytoClipboardCMDClick();
    void NoteCMDClick();
    void CloseCMDClick() { reject(); }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    TBookList& book_;
    TBookFormShell& shell_;
    QString programFolder_;
    QString pendingNote_;
    QPlainTextEdit* memo_;
    std::array<QLineEdit*, 5> extraEdits_{};
    std::optional<int> lastAddedKey_;
};

}  // namespace lks::addresses
