#pragma once

#include <QDialog>

#include <memory>
#include <string>

#include "mail/forms/dial_up.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace lks::platform {
class Dialogs;
}  // namespace lks::platform

namespace lks::mail {

// " Connect to Dial Up Account ": picks one of NetworkManager's connections and brings it up
// before the e-mail form sends. A connection that fails to come up is reported and the form
// stays open; a stored password is never shown.
class TRASForm final : public QDialog {
  public:
    explicit TRASForm(platform::Dialogs& dialogs, QWidget* parent = nullptr);

    // Always true: without NetworkManager the network counts as connected.
    bool DialUpAvailable() const { return true; }
    TDialUp& DialUp1() { return dial_up_; }
    // Selects and applies the named entry when the list holds it.
    void SelectEntry(const std::string& name);
    // Whether a connection is up.
    bool Connected() { return dial_up_.Connected(); }

    // Re-reads the entries and shows the state (each time the form is shown).
    void Activate();
    void eRASNamesChange();
    void spConnectClick();

    QComboBox* eRASNames() const { return names_; }
    QLineEdit* eUsername() const { return user_; }
    QLineEdit* ePassword() const { return password_; }
    QPushButton* spConnect() const { return connect_; }
    QLabel* lblState() const { return state_; }

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void ShowState();

    platform::Dialogs& dialogs_;
    TDialUp dial_up_;
    QComboBox* names_;
    QLineEdit* user_;
    QLineEdit* password_;
    QPushButton* connect_;
    QLabel* state_;
    QLabel* warning_;
};

}  // namespace lks::mail
