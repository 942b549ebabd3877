#pragma once

#include <QDialog>

#include <functional>
#include <string>
#include <vector>

#include "mail/exception_log.h"

class QAction;
class QPlainTextEdit;
class QPushButton;

namespace lks::mail {

// Sends the report mail over an encrypted connection; done(true) once it was accepted.
using ReportSender = std::function<void(const std::string& recipient, const std::string& subject,
                                        const std::vector<std::string>& body,
                                        std::function<void(bool sent, std::string error)> done)>;

// "Error Information": shows the report exactly as it will be sent, lets the user edit or
// clear any of it, and sends it or prepares it in the user's own mail program. Nothing is
// attached: the report carries only what the window shows.
class TMyLogErrorForm final : public QDialog {
  public:
    // sender: empty when no encrypted route is configured; sending is then not offered.
    // open_url: hands a "mailto:" request to the desktop; false when nothing took it.
    TMyLogErrorForm(const ErrorReport& report, ReportSender sender,
                    std::function<bool(const std::string& url)> open_url,
                    QWidget* parent = nullptr);
    ~TMyLogErrorForm() override;

    // The lines that Send would mail.
    std::vector<std::string> BodyLines() const;
    QPlainTextEdit* memoErrorInfo() const { return error_info_; }
    QPlainTextEdit* Memo1() const { return comment_; }
    QPushButton* btnEmail() const { return send_; }
    QPushButton* BitBtn1() const { return later_; }
    QPushButton* btnClose() const { return close_; }
    QAction* Help1() const { return help_; }
    bool Sending() const { return sending_; }

    void btnEmailClick();
    void BitBtn1Click();
    // Stops a running send (it is reported as user-aborted) and closes the window.
    void btnCloseClick();
    void Help1Click();

    // Message boxes go here; a QMessageBox when not set.
    std::function<void(const QString&)> ShowMessage;
    // Stops the send that the sender started.
    std::function<void()> AbortSend;
    // Opens the help at a context number; "&Help" is offered only when this is set.
    std::function<void(int context)> ShowHelp;

    // Cancel and Escape: a running send is stopped first.
    void reject() override;

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void Show(const QString& text);
    void EndSending();

    ErrorReport report_;
    ReportSender sender_;
    std::function<bool(const std::string&)> open_url_;
    bool heading_added_ = false;
    bool sending_ = false;
    QPlainTextEdit* error_info_;
    QPlainTextEdit* comment_;
    QPushButton* send_;
    QPushButton* later_;
    QPushButton* close_;
    QAction* help_;
};

}  // namespace lks::mail
