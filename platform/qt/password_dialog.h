#pragma once

// "Enter password": collects candidate passwords for an encrypted table into a
// password list (a dataset session's). The opener looks again after OK; Cancel gives up.

#include "platform/password_list.h"

#include <QDialog>

#include <string>

class QGroupBox;
class QLineEdit;
class QPushButton;

namespace lks::platform {

class TLksPasswordDialog final : public QDialog {
  public:
    explicit TLksPasswordDialog(PasswordList& passwords, QWidget* parent = nullptr);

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

    PasswordList& passwords_;
    bool added_ = false;
    QGroupBox* group_;
    QLineEdit* edit_;
    QPushButton* add_;
    QPushButton* remove_;
    QPushButton* removeAll_;
    QPushButton* ok_;
    QPushButton* cancel_;
};

// Shows the dialog modally; true when it closed with OK. A program makes its
// dataset sessions ask through it with tabledb::SetPasswordDialog.
bool ShowPasswordDialog(PasswordList& passwords);

}  // namespace lks::platform
