/*
 * Shows an error report in an editable window, then hands it to the sender callback or turns it
 * into a mailto request. The constructor fills the report box, the first show puts a heading in
 * front of it, and both ways out read the text back from the edit boxes, so the user's changes
 * count. A running send is marked by sending_, which is set together with the wait cursor and
 * cleared with it in EndSending(). The sender's answer, a cancel and the destructor all go through
 * that method, and whichever comes first ends the send.
 */
#include "mail/forms/error_report_form.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "mail/email_server.h"
#include "mail/error_report.h"
#include "platform/file_version.h"

namespace lks::mail {

namespace {

// An empty box gives no lines, because split() on an empty string would give one empty line. Blank
// lines inside the text are kept: "a\n\nb" gives three lines.
std::vector<std::string> Lines(const QPlainTextEdit& edit) {
    std::vector<std::string> lines;
    const QString text = edit.toPlainText();
    if (text.isEmpty()) return lines;
    for (const QString& line : text.split('\n')) lines.push_back(line.toStdString());
    return lines;
}

}  // namespace

TMyLogErrorForm::TMyLogErrorForm(const ErrorReport& report, ReportSender sender,
                                 std::function<bool(const std::string&)> open_url, QWidget* parent)
    : QDialog(parent),
      report_(report),
      sender_(std::move(sender)),
      open_url_(std::move(open_url)),
      error_info_(new QPlainTextEdit(this)),
      comment_(new QPlainTextEdit(this)),
      send_(new QPushButton("Send this information to Program Support", this)),
      later_(new QPushButton("Create email message to send later", this)),
      close_(new QPushButton("&Cancel", this)),
      help_(new QAction("&Help", this)) {
    setWindowTitle("Error Information");
    error_info_->setObjectName("memoErrorInfo");
    error_info_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    // The data lines go into the visible text, so that what is sent is what is shown.
    const auto body = ReportBody({report.error_text}, report.data_lines, {});
    QString text;
    for (const std::string& line : body) text += QString::fromStdString(line) + "\n";
    // Drops the newline after the last line, which Lines() would otherwise read back as an extra
    // empty line.
    text.chop(1);
    error_info_->setPlainText(text);
    comment_->setObjectName("Memo1");
    comment_->setPlainText(
        " Type your email address in this box if you want us to reply.\n"
        " A brief description of what preceded the error would be helpful.");
    send_->setObjectName("btnEmail");
    // Without a sender the button stays disabled and its tooltip says why; the mailto route does
    // not depend on it.
    send_->setEnabled(static_cast<bool>(sender_));
    if (!sender_) send_->setToolTip("No encrypted mail route is configured.");
    later_->setObjectName("BitBtn1");
    close_->setObjectName("btnClose");
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(new QLabel("Are you connected to the internet?", this));
    buttons->addWidget(send_);
    buttons->addWidget(later_);
    buttons->addWidget(close_);
    help_->setObjectName("Help1");
    help_->setVisible(false);
    auto* menu = new QMenuBar(this);
    menu->addAction(help_);
    auto* layout = new QVBoxLayout(this);
    layout->setMenuBar(menu);
    layout->addWidget(error_info_, 2);
    layout->addWidget(comment_, 1);
    layout->addLayout(buttons);
    connect(send_, &QPushButton::clicked, this, [this] { btnEmailClick(); });
    connect(later_, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    connect(close_, &QPushButton::clicked, this, [this] { btnCloseClick(); });
    connect(help_, &QAction::triggered, this, [this] { Help1Click(); });
    comment_->setFocus();
}

// The override cursor belongs to the whole application, so a form destroyed during a send must
// give it back or the wait cursor would stay.
TMyLogErrorForm::~TMyLogErrorForm() {
    EndSending();
}

void TMyLogErrorForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // ShowHelp is a public member that can only be set after construction, so it is tested on each
    // show.
    help_->setVisible(static_cast<bool>(ShowHelp));
    // A dialog can be shown more than once; without this flag each show would add another heading.
    if (heading_added_) return;
    heading_added_ = true;
    const std::string program = QCoreApplication::applicationFilePath().toStdString();
    const auto heading = ReportHeading(program, platform::GetFileVersionText(program),
                                       platform::GetFileReleaseText(program));
    QString text;
    for (const std::string& line : heading) text += QString::fromStdString(line) + "\n";
    // Put in front of the current text, not the original, so that earlier edits survive.
    error_info_->setPlainText(text + error_info_->toPlainText());
}

std::vector<std::string> TMyLogErrorForm::BodyLines() const {
    std::vector<std::string> body = Lines(*error_info_);
    const auto comment = Lines(*comment_);
    body.insert(body.end(), comment.begin(), comment.end());
    return body;
}

void TMyLogErrorForm::btnEmailClick() {
    if (!sender_ || sending_) return;
    // Set before the sender is called, because the callback ignores a result that arrives while
    // sending_ is false, and a sender may answer before it returns.
    sending_ = true;
    send_->setEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Becomes null when the form is destroyed, so a late answer does not touch a dead object.
    QPointer<TMyLogErrorForm> self(this);
    sender_(report_.recipient, report_.subject, BodyLines(),
            [self](bool sent, const std::string& error) {
                if (!self || !self->sending_) return;
                // Comes before any message, so that the box does not appear under the wait cursor.
                self->EndSending();
                self->send_->setEnabled(true);
                if (sent) {
                    self->Show(" Information sent. Thank you.");
                    self->accept();
                } else if (!error.empty()) {
                    // After a failure the form stays open with the button enabled, so the user can
                    // try again.
                    self->Show(QString::fromStdString(error));
                }
            });
}

void TMyLogErrorForm::BitBtn1Click() {
    // Only the report box goes into the mailto request; the comment box is not read here.
    const std::vector<std::string> lines = Lines(*error_info_);
    if (lines.empty()) return;
    // An unset open_url_ gives the same message as a desktop that refused the request.
    if (!open_url_ || !open_url_(ReportMailto(report_.recipient, report_.subject, lines))) {
        Show("We were unable to access your email program");
    }
    accept();
}

void TMyLogErrorForm::btnCloseClick() {
    reject();
}

void TMyLogErrorForm::reject() {
    if (sending_) {
        // Must precede AbortSend: if stopping the send makes the sender call back at once, the
        // callback finds sending_ false and returns, so the abort is reported once.
        EndSending();
        if (AbortSend) AbortSend();
        Show(QString::fromStdString("Error : " + std::to_string(email_code::kAborted) + " [" +
                                    CodeText(email_code::kAborted) + "]"));
    }
    QDialog::reject();
}

void TMyLogErrorForm::Help1Click() {
    if (ShowHelp) ShowHelp(1000);
}

void TMyLogErrorForm::EndSending() {
    // Qt stacks override cursors, so each one set needs exactly one restore; this test makes
    // repeated calls harmless.
    if (!sending_) return;
    sending_ = false;
    QApplication::restoreOverrideCursor();
}

void TMyLogErrorForm::Show(const QString& text) {
    if (ShowMessage) {
        ShowMessage(text);
        return;
    }
    QMessageBox::information(this, windowTitle(), text);
}

}  // namespace lks::mail
