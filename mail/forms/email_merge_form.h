#pragma once

#include <QMainWindow>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "mail/email_merge.h"
#include "mail/forms/email_address_grids.h"
#include "mail/sender_profile.h"

class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QTabWidget;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTableView;
class QStatusBar;

namespace lks::platform {
class Dialogs;
}  // namespace lks::platform

namespace lks::mail {

class TConnectionWizForm;
class TEmailListForm;
class TEmailLogVuForm;
class TRecentEmailForm;
class TRASForm;
class TSmtpRelayServer;

// The e-mail settings of the program's INI file.
struct EmailFormOptions {
    int connections = 3;
    int timeOut = 60;
    int whenShowLog = 0;  // 0 always, 1 on failure, 2 never
    int maxLogLines = 200;
    bool logJobs = true;
};

// What the e-mail form works with.
struct EmailFormServices {
    platform::Dialogs& dialogs;
    TSmtpRelayServer& relay;
    EmailAddressSource& addresses;
    MergeRecords& records;
    // One per field of the field-name table, in its order.
    std::vector<MergeField> mergeFields;
    // Where "email.log" and "EmailHst.cfg" are kept, ending in "/".
    std::string programDir;
    // Where the history "Emailhst.log" is kept, ending in "/".
    std::string configDir;
    EmailFormOptions options;
    // Writes the options to the INI file.
    std::function<void(const EmailFormOptions&)> saveOptions;
    // The letter's text, for the letter editor's e-mail command.
    std::function<std::string()> documentText;
    // Hands a "mailto:" link to the user's e-mail program; false when that failed.
    std::function<bool(const std::string& url)> openUrl;
    // The database grid's columns.
    std::vector<EmailGridColumn> gridColumns;
    // Gives the database grid (DBGrid1) the column menu of the program's address grids, acting
    // on this grid's own columns.
    std::function<void(QTableView& grid)> columnMenu;
    // "&Database..." (true) or "&Address Book..." (false): switches the program's address
    // source when it is the other one and lets the user open a table or book.
    std::function<void(bool database)> chooseAddressSource;
    // Prints the lines of a log on the program's printer.
    std::function<void(const std::vector<std::string>& lines)> printLines;
};

// " Email Form ": sends one message, merged with each recipient's address record, to the
// address table's records (all or tagged), the quick recipient, a recipient list or the
// failures of the last run, and shows the progress and the outcome.
class TEmail2form final : public QMainWindow {
  public:
    explicit TEmail2form(EmailFormServices services, QWidget* parent = nullptr);
    ~TEmail2form() override;

    void SetQuickRecipient(const std::string& name, const std::string& address);
    // Copies the letter's text into the message at the next activation.
    void CopyDocumentAtActivation() { copy_document_ = true; }
    // Runs the activation steps (also on every window activation).
    void Activate();

    void QuickCMDClick();
    void ListCMDClick();
    void TaggedCMDClick();
    void AbortCMDClick();
    // Hands the quick recipient, the subject and the message to the user's e-mail program.
    void runemailclientCMDClick();
    void ResendFailedClick();
    void ViewLastResultsClick();
    void ViewHistoryClick();
    void SetWhenShowLog(int value);
    // "&Records w/ Email Addresses Only".
    void EmailOnlyClick();
    // "&Database..." and "&Address Book...".
    void DatabaseClick();
    void AddressBookClick();
    // The attachments page.
    void SelectCMDClick();
    void removeCMDClick();
    // "Select from recent emails".
    void RecentCMDClick();
    // The message's edit commands.
    void CopyClick();
    void CutClick();
    void PasteClick();
    void SelectAllClick();
    // "&Connection Setup Wizard": the wizard, then the activation steps.
    void RunSetupWizard();
    const TSignOnRec& SignOn() const { return profile_; }
    // "+": the recipient-list form (made once, shown modelessly), with the quick recipient
    // added when there is one.
    void AddToListClick();
    TEmailListForm* EmailListForm() const { return list_form_.get(); }
    // Sends to recipient entries made by FormatRecipient.
    void SendList(const std::vector<std::string>& entries);

    const EmailMergeRun& Run() const { return *run_; }
    const std::vector<std::string>& RecentAddresses() const { return recent_; }
    const std::vector<std::string>& History() const { return history_; }
    bool Running() const;

    QPlainTextEdit* memo1() const { return memo_; }
    QLineEdit* edSubject() const { return subject_; }
    QLineEdit* edQuickName() const { return quick_name_; }
    QLineEdit* edQuickTo() const { return quick_to_; }
    QLineEdit* edFrom() const { return from_; }
    QLineEdit* edSenderMail() const { return sender_mail_; }
    QCheckBox* cbCopytoSender() const { return copy_to_sender_; }
    QSpinBox* udConnections() const { return connections_; }
    QSpinBox* udTimeOut() const { return time_out_; }
    QPushButton* AbortCMD() const { return abort_; }
    QLabel* lblStatus() const { return status_; }
    QAction* ResendAction() const { return resend_; }
    QStatusBar* StatusBar1() const;
    EmailAddressGrids& Grids() const { return *grids_; }
    QListWidget* lbFiles() const { return files_; }
    QLabel* imgClip() const { return clip_; }
    QTabWidget* PageControl1() const { return pages_; }
    QAction* EmailOnlyAction() const { return email_only_; }

    // Shows a log viewer modally; tests answer it instead.
    std::function<void(TEmailLogVuForm&)> RunLogViewer;
    // Shows the dial-up form modally before a run; tests answer it instead.
    std::function<int(TRASForm&)> RunDialUpForm;
    TRASForm& RASForm() { return *ras_form_; }
    // Shows the recent-address form modally; tests answer it instead.
    std::function<int(TRecentEmailForm&)> RunRecentForm;
    // Shows the connection wizard modally; tests answer it instead.
    std::function<void(TConnectionWizForm&)> RunWizard;
    // After the end of a run, the outcome shown.
    std::function<void()> OnRunEnded;

  protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

  private:
    void BuildWidgets();
    void BuildMenus();
    bool ValidateSend();
    // Before a run: true when the network is up, the profile says it always is, or the
    // dial-up form closed with OK.
    bool EnsureConnected();
    bool NetworkUp();
    // typed: the quick recipient, who may have no record to merge with (then asked first).
    void StartRun(std::vector<MergeRecipient> recipients, bool remember, bool checkMerge,
                  bool typed = false);
    void SetBusy(bool busy);
    void UpdateStatusBar();
    void RunEnded();
    void ShowOutcome();
    void ShowNotice(const QString& text);
    void ShowLogViewer(TEmailLogVuForm& viewer);
    void SaveOptions();
    void SaveState();
    void ShowAttachments();
    void PickRecipient(const std::string& name, const std::string& address);
    std::string SenderAddress() const;
    platform::Dialogs& dialogs() { return services_.dialogs; }
    bool Ask(const std::string& text);
    void Say(const std::string& text);
    // Replaces the file with the lines, each ended by CR LF; says so when it cannot.
    void WriteLines(const std::string& path, const std::vector<std::string>& lines);

    EmailFormServices services_;
    std::unique_ptr<EmailMergeRun> run_;
    std::unique_ptr<TEmailListForm> list_form_;
    std::unique_ptr<TRASForm> ras_form_;
    std::vector<std::string> recent_;
    TSignOnRec profile_;
    bool in_wizard_ = false;
    // The setup wizard was closed without a profile since the window was last shown.
    bool wizard_declined_ = false;
    bool activating_ = false;
    std::vector<std::string> history_;
    bool copy_document_ = false;
    bool state_saved_ = false;

    QPlainTextEdit* memo_;
    QLineEdit* subject_;
    QLineEdit* quick_name_;
    QLineEdit* quick_to_;
    QLineEdit* from_;
    QLineEdit* sender_mail_;
    QCheckBox* copy_to_sender_;
    QSpinBox* connections_;
    QSpinBox* time_out_;
    QPushButton* quick_;
    QPushButton* list_;
    QPushButton* tagged_;
    QPushButton* abort_;
    QPushButton* close_;
    QLabel* status_;
    QLabel* warning_;
    QWidget* subject_panel_;
    QLabel* panels_[5];
    EmailAddressGrids* grids_;
    QTabWidget* pages_;
    QListWidget* files_;
    QLabel* clip_;
    QAction* email_only_;
    QAction* resend_;
    QAction* show_always_;
    QAction* show_on_fail_;
    QAction* show_never_;
};

}  // namespace lks::mail
