#pragma once

// "Enter password": collects candidate passwords for an encrypted table into
// the session's password list. The engine looks again after OK; Cancel gives up.

#include "tabledb/session.h"

#include <QDialog>

class QGroupBox;
class QLineEdit;
class QPushButton;

namespace lks::tabledb {

class TLksPasswordDialog final : public QDialog {
  public:
    explicit TLksPasswordDialog(TLksSession& session, QWidget* parent = nullptr);

    QLineEdit* Edit() const { return edit_; }
    QPushButton* AddButton() const { return add_; }
    QPushButton* RemoveButton() const { return remove_; }
    QPushButton* RemoveAllButton() const { return removeAll_; }
    QPushButton* OKButton() const { return ok_; }
    QPushButton* CancelButton() const { return cancel_; }

    void EditChange();
    void AddButtonClick();
    void RemoveButtonClick();
    void RemoveAllButtonClick();
    void OKButtonClick();

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    std::string Text() const;

    TLksSession& session_;
    bool added_ = false;
    QGroupBox* group_;
    QLineEdit* edit_;
    QPushButton* add_;
    QPushButton* remove_;
    QPushButton* removeAll_;
    QPushButton* ok_;
    QPushButton* cancel_;
};

// Shows the dialog modally; true when it closed with OK.
bool ShowPasswordDialog(TLksSession& session);
// Makes the sessions ask through this dialog (PasswordDialog).
void InstallPasswordDialog();

}  // namespace lks::tabledb
