#pragma once

#include <QDialog>

#include <functional>
#include <string>
#include <vector>

class QButtonGroup;
class QGroupBox;
class QLineEdit;
class QListWidget;
class QMenu;

namespace lks::platform {
class Dialogs;
}  // namespace lks::platform

namespace lks::fax {

class FaxHistory;

// Asks the number and recipient a past fax goes to again.
class TResendFaxDataForm : public QDialog {
    Q_OBJECT

  public:
    TResendFaxDataForm(const std::string& recipient, const std::string& phone,
                       QWidget* parent = nullptr);
    std::string Recipient() const;
    std::string Phone() const;

    QLineEdit* edName;
    QLineEdit* edNumber;
};

// Shows the result log or the history; from the history it views, re-sends and deletes past
// faxes with their archive files.
class TFaxLogVuForm : public QDialog {
    Q_OBJECT

  public:
    // The page of the fax history.
    static constexpr int kHistoryHelpContext = 192;
    // Sends an archive again to a number and recipient.
    using Resend = std::function<void(const std::string& archive, const std::string& phone,
                                      const std::string& recipient)>;

    // The result log: lines shown, no deleting. With a history, its lines are shown and edited.
    TFaxLogVuForm(platform::Dialogs& dialogs, const std::string& programDir, int whenShowFaxLog,
                  QWidget* parent = nullptr);

    void ShowLines(const std::vector<std::string>& lines);
    void UseHistory(FaxHistory& history, int maxFaxLogLines, Resend resend);
    // Prints the list's lines ("Print Log"); without it the command is hidden.
    void SetPrintLines(std::function<void(const std::vector<std::string>&)> print);
    // The choice of rgShowResults, written back by the caller when it changed.
    int WhenShowFaxLog() const;

    QListWidget& List() { return *lbFaxName_; }
    void SendCMDClick();
    void ViewCMDClick();
    void DeleteCurrentItem1Click();
    void DeleteAllItems1Click();
    void SaveCMDClick();
    void PrintCMDClick();

  private:
    int SelectFileLine();
    std::string PurgeNote() const;
    void Refill();

    platform::Dialogs& dialogs_;
    std::string programDir_;
    FaxHistory* history_ = nullptr;
    int maxFaxLogLines_ = 200;
    Resend resend_;
    std::function<void(const std::vector<std::string>&)> printLines_;
    QListWidget* lbFaxName_;
    QGroupBox* rgShowResults_;
    QButtonGroup* showGroup_;
    QMenu* deleteMenu_;
};

}  // namespace lks::fax
