#pragma once

#include <QDialog>
#include <QString>

#include <functional>

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace lks::addresses {

// The find dialog of the record form's note: the text, "Match case", and "Find Next", which
// sets the find-next flag and asks the owner to search (OnFind). It stays open beside the form.
class TNoteFindDialog : public QDialog {
  public:
    explicit TNoteFindDialog(QWidget* parent = nullptr);

    QString FindText() const;
    void SetFindText(const QString& text);
    bool MatchCase() const;
    void SetMatchCase(bool value);
    // Set by every "Find Next"; the owner clears it to start a new search at the top.
    bool FindNext() const { return findNext_; }
    void SetFindNext(bool value) { findNext_ = value; }

    // "Find Next".
    void FindNextClick();

    std::function<void()> OnFind;

  private:
    QLineEdit* textEdit_;
    QCheckBox* matchCaseBox_;
    QPushButton* findButton_;
    QPushButton* cancelButton_;
    bool findNext_ = false;
};

}  // namespace lks::addresses
