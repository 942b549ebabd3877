#pragma once

#include <QDialog>

#include <functional>
#include <string>
#include <vector>

class QLineEdit;
class QListWidget;
class QPushButton;

namespace lks::platform {
class Dialogs;
}  // namespace lks::platform

namespace lks::mail {

// "Recent Email Addresses": picks one of the recipients used before.
class TRecentEmailForm final : public QDialog {
  public:
    explicit TRecentEmailForm(QWidget* parent = nullptr);
    void SetEntries(const std::vector<std::string>& entries);
    // The selected entry; empty when none.
    std::string Selected() const;
    QListWidget* ListBox1() const { return list_; }

  private:
    QListWidget* list_;
};

// " Add to Email Recipient List": builds a list of recipients by hand or from the recent
// addresses, saves and loads it as a ".lst" file and sends the message to it.
class TEmailListForm final : public QDialog {
  public:
    // recent: the e-mail form's recent addresses; send: sends to the list's entries.
    TEmailListForm(platform::Dialogs& dialogs, std::string programDir,
                   std::function<std::vector<std::string>()> recent,
                   std::function<void(const std::vector<std::string>&)> send,
                   QWidget* parent = nullptr);

    // Adds the entry for name and address at the end, asking first when it is there already.
    void AddRecipient(const std::string& name, const std::string& address);
    std::vector<std::string> Entries() const;

    void AddCMDClick();
    void RecentCMDClick();
    void DeleteCMDClick();
    void EditCMDClick();
    void SaveListCMDClick();
    void LoadListCMDClick();
    void SendCMDClick();

    QListWidget* ListBox1() const { return list_; }
    QLineEdit* edName() const { return name_; }
    QLineEdit* edEmail() const { return email_; }
    // Shows the recent-address form modally; tests answer it instead.
    std::function<int(TRecentEmailForm&)> RunRecentForm;

  private:
    platform::Dialogs& dialogs_;
    std::string program_dir_;
    std::function<std::vector<std::string>()> recent_;
    std::function<void(const std::vector<std::string>&)> send_;
    QListWidget* list_;
    QLineEdit* name_;
    QLineEdit* email_;
};

}  // namespace lks::mail
