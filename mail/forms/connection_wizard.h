#pragma once

#include <QDialog>

#include <functional>
#include <string>

#include "mail/sender_profile.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QStackedWidget;

namespace lks::mail {

class TDialUp;

// "Connection  Setup Wizard": asks for the sender's name, return address and DNS server in
// five pages and stores them as the sender profile in "Signon.cfg".
class TConnectionWizForm final : public QDialog {
  public:
    // resolvConf: where the system's DNS servers are read by "&Search for DNS Number";
    // dialUp: the network connections to choose from (none: no choice).
    TConnectionWizForm(std::string signOnPath, TSignOnRec& profile, std::string resolvConf,
                       TDialUp* dialUp = nullptr, QWidget* parent = nullptr);

    // A connection chosen: its own profile section is read.
    void eRASNamesChange();
    void BackCMDClick();
    // Says why and shows the return-address page when the address is not an e-mail address.
    bool ReturnEmailAccepted();
    void NextCMDClick();
    void FinishedCMDClick();
    void Button1Click();

    int PageIndex() const;
    QLineEdit* edSenderName() const { return name_; }
    QLineEdit* edSenderEmail() const { return email_; }
    QLineEdit* edHostNumber() const { return host_; }
    QCheckBox* cbAlwaysOn() const { return always_on_; }
    QListWidget* lbDone() const { return done_; }
    QComboBox* eRASNames() const { return names_; }
    QLineEdit* edUserName() const { return user_; }

    // Asks a Yes/No question at Finish (an error box); tests answer it.
    std::function<bool(const QString&)> Ask;

  private:
    static constexpr int kYourEmailPage = 2;
    static constexpr int kHostNumberPage = 3;

    void ShowPage(int index);
    bool GoBackFor(const QString& question, int page, QLineEdit* edit);
    void ShowProfile();
    void EnableConnectionChoice();

    std::string sign_on_path_;
    TSignOnRec& profile_;
    std::string resolv_conf_;
    TDialUp* dial_up_;
    QComboBox* names_;
    QLineEdit* user_;
    QStackedWidget* pages_;
    QLineEdit* name_;
    QLineEdit* email_;
    QLineEdit* host_;
    QCheckBox* always_on_;
    QListWidget* done_;
    QPushButton* back_;
    QPushButton* next_;
    QPushButton* finished_;
};

}  // namespace lks::mail
