#pragma once

#include <QDialog>
#include <QStringList>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "fax/cover_page.h"
#include "fax/dialing_rules.h"
#include "fax/fax_components.h"
#include "fax/fax_logs.h"
#include "fax/qt/fax_book_panel.h"

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace lks::platform {
class Dialogs;
class PrivateFolder;
class SerialPorts;
}  // namespace lks::platform

namespace lks::fax {

class TFaxLogVuForm;
class TFxFaxDriverInterface;
class TFxFaxStatus;

// Who a fax goes to.
struct FaxRecipient {
    std::string name;
    std::string company;
    std::string fax;
};

// What the send-fax form works with: the modem, the folders, the user's fax data and log
// settings, and the program's document.
struct SendFaxSetup {
    SendFaxSetup(platform::SerialPorts& serialPorts, platform::Dialogs& shown)
        : ports(serialPorts), dialogs(shown) {}

    platform::SerialPorts& ports;
    platform::Dialogs& dialogs;
    std::string device;  // the fax modem's device, "/dev/ttyS0"; empty: none chosen yet
    // Shows the port chooser over the parent; the device chosen, nullopt when cancelled.
    std::function<std::optional<std::string>(QWidget* parent)> chooseDevice;
    // Keeps the device chosen (FAX DATA "Fax Device").
    std::function<void(const std::string& device)> saveDevice;
    std::filesystem::path programDir;
    // The user's run-time folder, where the fax printer's link socket and spool folder lie;
    // empty: a private folder of the form's own.
    std::filesystem::path runtimeDir;
    std::filesystem::path archiveDir;
    int dialAttempts = 3;
    int dialWait = 60;  // seconds
    std::string senderName;
    std::string senderPhone;
    std::string senderTitle;
    bool useCoverPage = false;
    bool useEditorDocument = true;
    std::int32_t desiredBps = 9600;
    FaxClass faxClass = FaxClass::fcUnknown;  // OPTIONS "Fax Class"
    bool logFaxPrintJobs = true;
    int maxFaxLogLines = 200;
    int whenShowFaxLog = 0;  // 0 always, 1 on failure, 2 never
    // The document open in the document window, as RTF (plain text is faxed in the fax font).
    std::function<std::string()> documentText;
    // Writes an OPTIONS setting at once ("Desired Fax Baud", "Fax Class", "When to Show Fax
    // Log").
    std::function<void(const std::string& key, int value)> writeOption;
    // The current record of the address table, when there is one.
    std::function<std::optional<FaxRecipient>()> currentAddress;
    // The fax phone books and cover pages.
    std::filesystem::path faxBooksDir;
    std::string faxBookName = kDefaultFaxBookName;
    FaxBookServices bookServices;
    std::string coverSheetFileName;  // full path of the current cover page
    std::function<void(const std::string&)> saveCoverSheetFileName;
    // Opens the cover-page editor, on a cover page or empty.
    std::function<void(const std::filesystem::path&)> editCoverPage;
    // The dialling settings, written at once when changed.
    DialingRules dialingRules;
    std::function<void(const DialingRules&)> saveDialingRules;
    // Prints the lines of a log on the program's printer.
    std::function<void(const std::vector<std::string>& lines)> printLines;
    // The two check boxes changed "Use Cover Page" and "Use Editor Document".
    std::function<void(bool useCoverPage, bool useEditorDocument)> saveFaxData;
};

// The parts a send is made of.
enum class FaxPart { fpDocument, fpCover, fpAttachments, fpCoverOnly, fpNothing };

// The send-fax form: one fax to one recipient per send, made of the document, a cover page
// and attached text files, printed to fax pages in a private temporary folder, joined into an
// archive in the fax archive folder, optionally previewed, and sent through the fax modem.
// The outcome goes to the result log and the history.
class TSendFaxForm : public QDialog {
    Q_OBJECT

  public:
    explicit TSendFaxForm(SendFaxSetup setup, QWidget* parent = nullptr);
    ~TSendFaxForm() override;

    std::vector<FaxPart> WhatToSend() const;
    // The archive's name in the archive folder, numbered past existing files.
    std::filesystem::path MakeFaxArchiveName() const;

    void SendCMDClick();
    void PreviewFaxCMDClick();
    void ViewLastResults1Click();
    void ViewHistory1Click();
    void AddAttachment(const QString& file);
    // Options and View menu choices.
    void SetDesiredBps(int bps);
    void SetFaxClass(FaxClass faxClass);
    void SetWhenShowFaxLog(int when);
    void SetDiagnosticLog(bool on);
    void UseCurrentAddress();
    // A phone-book entry becomes the recipient; with sendNow the fax goes at once.
    void UseBookEntry(const FaxBookEntry& entry, bool sendNow);
    // The dialling-rule commands.
    void Dial1beforeTenDigitNumbers1Click();
    void RemoveLocalAreaCode1Click();
    void EditLocalAreaCode1Click();
    const DialingRules& Rules() const { return setup_.dialingRules; }
    void FillCoverPageList();
    void comboCoverPagesChange();
    FaxBookPanel& PhoneBook() { return *book_; }
    // Shows the filled cover page to type a note into; tests answer it.
    std::function<std::string(const std::string& page)> addCoverNote;
    // Sends a past fax again through this form's engine.
    void Resend(const std::string& archive, const std::string& phone, const std::string& recipient);

    TFxSendFax& Fax() { return *fax_; }
    // The fax modem's device; empty while none is chosen.
    const std::string& Device() const { return port_->DeviceName; }
    const FaxHistory& History() const { return history_; }
    bool Sending() const { return fax_->InProgress(); }
    QString Status() const;
    // The progress steps the status line has shown, in order.
    const QStringList& Progress() const { return progress_; }

  signals:
    // The last transmission ended with this code (0 for success).
    void FaxFinished(int code);

  protected:
    // Closing asks before it stops a transmission in progress (which is then logged as
    // cancelled), and saves the history.
    void done(int result) override;

  private:
    int PrepareFax(bool preview, bool interactive, bool transmit);
    int JoinAndSend(const std::vector<std::string>& parts, bool preview, bool interactive,
                    bool transmit);
    std::vector<std::string> PrintFaxParts(const std::filesystem::path& folder, bool interactive);
    bool PrintPart(const std::string& file, const std::string& name, const std::string& text);
    void StartFaxTransmit();
    bool BeginSending();
    // Asks for the modem's port when none is chosen; false when there still is none.
    bool AskComPort(QWidget* parent);
    bool EnsureDevice();
    // A transmission that could not start: its result lines, with the reason, are logged.
    void LogFailedStart(const std::string& reason);
    // Asks whether to cancel the fax in progress; on Yes cancels it and waits for its end.
    bool StopSendingToClose();
    void FaxLog(FaxLogCode code);
    void FaxFinish(int code);
    void ShowFaxOutcome(int code);
    void ShowNoticePanel(const QString& text, int milliseconds);
    void ShowLog(const QString& caption, const std::vector<std::string>& lines, bool history);
    CoverPageData CoverData(int total_pages) const;
    std::string AddCoverNote(const std::string& page);
    bool AskAreaCode();
    void Message(const std::string& text);
    void SetStatus(const QString& text);
    // A step of the sending pass, shown at once in the status line.
    void ShowProgress(const QString& text);

    SendFaxSetup setup_;
    std::unique_ptr<platform::PrivateFolder> ownRuntime_;
    // The fax printer's link: names each part's file and reports its print job.
    std::unique_ptr<TFxFaxDriverInterface> link_;
    // The files whose print job has ended in the current run.
    std::vector<std::string> endedJobs_;
    std::unique_ptr<TFxComPort> port_;
    std::unique_ptr<TFxSendFax> fax_;
    std::unique_ptr<TFxFaxStatus> status_;
    FaxResultLog result_;
    FaxHistory history_;
    int totalPages_ = 0;
    bool diagnosticLog_ = false;
    bool closing_ = false;
    QStringList progress_;
    std::shared_ptr<std::FILE> diagnosticFile_;

    QLineEdit* edPhoneNumber_;
    QLineEdit* edRecipient_;
    QLineEdit* edCompany_;
    QPushButton* SendCMD_;
    QPushButton* PreviewFaxCMD_;
    QCheckBox* cbUseDoc_;
    QCheckBox* cbCoverPage_;
    QComboBox* comboCoverPages_;
    QPushButton* PreviewCMD_;
    QAction* dialOne_;
    QAction* removeAreaCode_;
    FaxBookPanel* book_;
    QListWidget* lbFiles_;
    QLabel* lblStatus_;
    QLabel* notice_;
};

}  // namespace lks::fax
