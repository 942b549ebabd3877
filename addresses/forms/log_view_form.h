#pragma once

#include <QDialog>
#include <QString>

class QPlainTextEdit;
class QPushButton;

namespace lks::addresses {

class TBookFormShell;

// "Backup and Restore Log Viewer": shows a log with commands to save and print it; also the
// editor of an address-book entry's note.
class TLogViewForm : public QDialog {
  public:
    // `programFolder` is where the save dialog opens at first.
    TLogViewForm(TBookFormShell& shell, const QString& programFolder, QWidget* parent = nullptr);

    // The file name and folder the save dialog proposes.
    QString DefaultFileName = QStringLiteral("Bkup.log");
    QString DefaultFolder;
    // The save dialog's title.
    QString SaveDialogTitle = QStringLiteral("Save Backup/Restore Log");

    QPlainTextEdit& Memo() { return *memo_; }
    // Turns the form into the editor of a note: no scroll bars, word wrap, at most
    // `maxLength` characters, the save and print buttons hidden, 350 by 160 pixels.
    void UseAsNoteEditor(const QString& caption, const QString& note, int maxLength = 255);
    // Shows the save and print buttons again, with these captions.
    void ShowFileButtons(const QString& saveCaption, const QString& printCaption);

    void SaveCMDClick();
    void PrintCMDClick();
    void CloseCMDClick() { accept(); }

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void FormActivate();
    void KeepToMaxLength();

    TBookFormShell& shell_;
    QPlainTextEdit* memo_;
    QPushButton* saveButton_;
    QPushButton* printButton_;
    QPushButton* closeButton_;
    int maxLength_ = 0;  // 0: no limit
};

}  // namespace lks::addresses
