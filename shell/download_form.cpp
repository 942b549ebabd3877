/*
 * Runs an update download from one button: LogOnCMDClick fetches the descriptor, asks the user to
 * compare versions in a second dialog, and then fetches the package into the staging folder. One
 * UpdateSession carries both transfers over the form's fetcher, which reports back through
 * Progress and OnStatus. While they run, busy_ is set: it turns away a second start and tells the
 * closing paths to cancel the transfer. The descriptor name, introduction, button caption and
 * staging folder must be set before the form is shown, and PackageFile is meaningful once the form
 * has closed with Accepted.
 */
#include "shell/download_form.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMovie>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

#include "platform/dialogs.h"
#include "platform/file_version.h"
#include "platform/ini_file.h"
#include "platform/qt/help_request.h"
#include "shell/core/globals.h"
#include "shell/core/settings_file.h"
#include "shell/core/settings_records.h"
#include "updates/qt/https_fetcher.h"

namespace lks::shell {

// Lists those of the three keys that are present in the section, in the order of the loop. The
// result is empty when none is there.
std::vector<std::string> IgnoredUpdateKeys(const SettingsFile& settings) {
    const platform::IniFile ini = settings.Open();
    std::vector<std::string> keys;
    for (const char* key : {"Server", "Public Key", "Certificates"})
        if (ini.HasKey(kUpdatesSection, key)) keys.emplace_back(key);
    return keys;
}

// Shows the descriptor above and the verdict below, both read-only. The two buttons only end the
// dialog with Accepted or Rejected, and LogOnCMDClick acts on that result.
TGetDnloadOkForm::TGetDnloadOkForm(const QStringList& descriptor, const QString& verdict,
                                   QWidget* parent)
    : QDialog(parent),
      Memo1(new QPlainTextEdit(this)),
      Memo2(new QPlainTextEdit(this)),
      DownloadCMD(new QPushButton("&Update Now", this)),
      CancelCMD(new QPushButton("&Cancel", this)) {
    setObjectName("GetDnloadOkForm");
    setWindowTitle(" Larkspur  Version Comparison ");
    Memo1->setObjectName("Memo1");
    Memo1->setReadOnly(true);
    Memo1->setPlainText(descriptor.join('\n'));
    Memo2->setObjectName("Memo2");
    Memo2->setReadOnly(true);
    // The verdict is copied first because replace works in place and the parameter is const.
    Memo2->setPlainText(QString(verdict).replace("\r\n", "\n"));
    DownloadCMD->setObjectName("DownloadCMD");
    CancelCMD->setObjectName("CancelCMD");
    connect(DownloadCMD, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelCMD, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(DownloadCMD);
    buttons->addWidget(CancelCMD);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Memo1);
    layout->addWidget(Memo2);
    layout->addLayout(buttons);
}

// Builds the window, loads the stored proxy into the fields and creates the fetcher. The globals,
// settings and dialogs are held by reference and must outlive the form.
TDnLoadForm::TDnLoadForm(Globals& globals, const SettingsFile& settings,
                         updates::InstalledSource source, platform::Dialogs& dialogs,
                         QWidget* parent)
    : QDialog(parent),
      LogOnCMD(new QPushButton(this)),
      pnlWait(new QLabel(this)),
      pnlGauge(new QLabel(this)),
      ImageGIF(new QLabel(this)),
      Shape1(new QProgressBar(this)),
      g_(globals),
      settings_(settings),
      source_(std::move(source)),
      dialogs_(dialogs),
      download_(new QMovie(":/bitmaps/DOWNLOAD.gif", {}, this)),
      cbUseProxy_(new QCheckBox("Use Proxy Server", this)),
      tProxyServer_(new QLineEdit(this)),
      tProxyPort_(new QLineEdit(this)) {
    setObjectName("DnLoadForm");
    setWindowTitle("Larkspur Update Utility");
    LogOnCMD->setObjectName("LogOnCMD");
    pnlWait->setObjectName("pnlWait");
    pnlWait->setWordWrap(true);
    pnlGauge->setObjectName("pnlGauge");
    ImageGIF->setObjectName("ImageGIF");
    ImageGIF->setFixedSize(32, 32);
    ImageGIF->hide();
    Shape1->setObjectName("Shape1");
    // The range matches the percentage that Progress computes, from 0 to 100.
    Shape1->setRange(0, 100);
    Shape1->setValue(0);
    Shape1->setTextVisible(false);
    Shape1->setStyleSheet("QProgressBar::chunk { background: red; }");
    cbUseProxy_->setObjectName("cbUseProxy");
    tProxyServer_->setObjectName("tProxyServer");
    tProxyPort_->setObjectName("tProxyPort");
    // Reads the stored proxy into the shared globals, from which the fields are filled. The box
    // itself starts unticked, so a stored server is shown but not used until the user ticks it.
    GetIniProxy(settings_, g_.ProxySettings);
    tProxyServer_->setText(QString::fromStdString(g_.ProxySettings.ProxyServer));
    tProxyPort_->setText(QString::fromStdString(g_.ProxySettings.ProxyPort));
    auto enableProxy = [this](bool on) {
        tProxyServer_->setEnabled(on);
        tProxyPort_->setEnabled(on);
        if (on) tProxyServer_->setFocus();
    };
    connect(cbUseProxy_, &QCheckBox::toggled, this, enableProxy);
    // A new check box is already unticked and sends no toggled signal, so the fields are disabled
    // here by a direct call.
    enableProxy(false);
    auto* cancel = new QPushButton(" &Cancel Connection ", this);
    cancel->setObjectName("CancelCMD");
    auto* close = new QPushButton(" &Close ", this);
    close->setObjectName("CloseCMD");
    connect(LogOnCMD, &QPushButton::clicked, this, [this] { LogOnCMDClick(); });
    connect(cancel, &QPushButton::clicked, this, [this] { CancelCMDClick(); });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    auto* proxy = new QFormLayout;
    proxy->addRow(cbUseProxy_);
    proxy->addRow("&Proxy Server:", tProxyServer_);
    proxy->addRow("Proxy P&ort:", tProxyPort_);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(LogOnCMD);
    buttons->addWidget(cancel);
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    auto* helpMenu = new QMenuBar(this);
    QAction* help = helpMenu->addAction("&Help");
    help->setObjectName("Help1");
    connect(help, &QAction::triggered, this, [this] { platform::RequestWindowHelp(*this); });
    layout->setMenuBar(helpMenu);
    auto* status = new QHBoxLayout;
    status->addWidget(ImageGIF);
    status->addWidget(pnlWait, 1);
    layout->addLayout(status);
    layout->addWidget(pnlGauge);
    layout->addWidget(Shape1);
    layout->addLayout(proxy);
    layout->addLayout(buttons);
    fetcher_ =
        std::make_unique<updates::HttpsFetcher>(QString::fromStdString(source_.certificates));
    // The callback captures the form, which is sound because the form owns the fetcher.
    fetcher_->OnStatus = [this](const QString& text) { pnlWait->setText(text); };
}

// Defined here, where HttpsFetcher is a complete type; the header only declares it, and the
// unique_ptr needs the full type to delete it.
TDnLoadForm::~TDnLoadForm() = default;

// The button is created without text, so the caller supplies it. An ampersand marks the shortcut
// letter, and LogOnCMDClick strips it when it quotes the caption.
void TDnLoadForm::SetLogOnCaption(const QString& caption) {
    LogOnCMD->setText(caption);
}

void TDnLoadForm::showEvent(QShowEvent* event) {
    // Each showing starts with the introduction again, replacing any status text left by an
    // earlier run.
    pnlWait->setText(introduction_);
    QDialog::showEvent(event);
}

void TDnLoadForm::closeEvent(QCloseEvent* event) {
    if (busy_) fetcher_->Cancel();
    QDialog::closeEvent(event);
}

// Every way the window closes (Close, Cancel Connection, the title bar, Escape, OK after a
// download) ends here: a ticked proxy box stores its server and port.
void TDnLoadForm::done(int result) {
    // The result is passed on unchanged. LogOnCMDClick clears busy_ before it closes the form
    // itself, so a finished transfer is not cancelled here.
    if (busy_) fetcher_->Cancel();
    if (cbUseProxy_->isChecked()) {
        g_.ProxySettings.UseProxy = true;
        g_.ProxySettings.ProxyServer = tProxyServer_->text().toStdString();
        g_.ProxySettings.ProxyPort = tProxyPort_->text().toStdString();
        try {
            SetIniProxy(settings_, g_.ProxySettings);
        } catch (const std::exception&) {
            // Reported by the settings file's log.
        }
    }
    QDialog::done(result);
}

void TDnLoadForm::CancelCMDClick() {
    setWindowTitle(" Larkspur Update Utility");
    fetcher_->Cancel();
    reject();
}

// Called for the descriptor as well as the package. With 512 of 2048 bytes received, percent is 25
// and the title reads " 25%". A total of zero or less means the length is unknown: the byte count
// is shown alone and the bar stays at 0.
void TDnLoadForm::Progress(std::int64_t received, std::int64_t total) {
    if (total > 0) {
        // A share of the length in hundredths, without overflow for any size.
        const auto percent = static_cast<int>(
            std::min<long double>(100, static_cast<long double>(received) * 100 / total));
        pnlWait->setText(QString("%1 bytes written of %2").arg(received).arg(total));
        setWindowTitle(QString(" %1%").arg(percent));
        Shape1->setValue(percent);
        if (received >= total) pnlGauge->setText("Transfer Ended");
    } else {
        pnlWait->setText(QString("%1 bytes written").arg(received));
        Shape1->setValue(0);
    }
    // Lets the window repaint and clicks arrive during a transfer. Cancel and the start button can
    // therefore run while LogOnCMDClick is still on the stack, which is why busy_ is needed.
    QApplication::processEvents();
}

// Switching off is harmless when the picture was never on, so the error paths call it whether or
// not the package transfer had begun. Clearing the label drops the movie, so switching on sets it
// again.
void TDnLoadForm::ShowDownloadPicture(bool on) {
    if (on) {
        ImageGIF->setMovie(download_);
        download_->start();
        ImageGIF->show();
    } else {
        download_->stop();
        ImageGIF->clear();
        ImageGIF->hide();
    }
}

void TDnLoadForm::Refused(const std::string& text) {
    dialogs_.ShowMessage({platform::MessageKind::Warning, platform::Buttons::Ok, text});
}

// Runs the whole update in one call. A refused update closes the form, while a failed transfer
// leaves it open so that the user can correct the proxy and click again.
void TDnLoadForm::LogOnCMDClick() {
    if (busy_) {
        dialogs_.ShowMessage({platform::MessageKind::Plain, platform::Buttons::Ok, "Busy"});
        return;
    }
    // The proxy counts only when the box is ticked and both fields are filled; otherwise an empty
    // host and port 0 are passed. A port text that is not a number also becomes 0 through toInt.
    const bool proxy = cbUseProxy_->isChecked() && !tProxyServer_->text().isEmpty() &&
                       !tProxyPort_->text().isEmpty();
    fetcher_->SetProxy(proxy ? tProxyServer_->text() : QString(),
                       proxy ? tProxyPort_->text().toInt() : 0);
    const updates::InstalledSource& where = source_;
    const platform::FileVersionInfo version = platform::RunningProgramVersion();
    // The running version is passed as version text, a dot and release text, the same form that
    // the verdict text gets below as current.
    updates::UpdateSession session(
        *fetcher_, {where.server, where.publicKey, staging_,
                    platform::VersionText(version) + "." + platform::ReleaseText(version)});
    const auto progress = [this](std::int64_t received, std::int64_t total) {
        Progress(received, total);
    };
    busy_ = true;
    try {
        const updates::UpdateDescriptor& descriptor =
            session.FetchDescriptor(descriptorName_, progress);
        QStringList lines;
        for (const std::string& line : descriptor.lines) lines << QString::fromStdString(line);
        const std::string current =
            platform::VersionText(version) + "." + platform::ReleaseText(version);
        TGetDnloadOkForm compare(lines,
                                 QString::fromStdString(updates::VerdictText(
                                     session.Verdict(), descriptor.version, current)),
                                 this);
        // The comparison comes between the two transfers, so declining it means no package is
        // fetched. busy_ is cleared before reject because done would otherwise cancel the fetcher.
        if (compare.exec() != QDialog::Accepted) {
            busy_ = false;
            reject();
            return;
        }
        // Stands after the user's consent and before the transfer: an UpdateRefused thrown here
        // ends the run without fetching the package.
        session.RefuseDowngrade();
        // The descriptor's own transfer may have left "Transfer Ended" and a full bar, so both are
        // reset for the package.
        pnlGauge->clear();
        Shape1->setValue(0);
        ShowDownloadPicture(true);
        // Assigned only when FetchPackage returns; an exception leaves package_ as it was.
        package_ = session.FetchPackage(progress);
        ShowDownloadPicture(false);
        pnlGauge->setText("Transfer Ended");
        Shape1->setValue(0);
        busy_ = false;
        setWindowTitle(" Larkspur Update Utility");
        accept();
    } catch (const updates::UpdateRefused& e) {
        // The exception may come from either transfer or from the checks between them, so the
        // picture and busy_ are reset here whatever the stage. The reason is shown before the form
        // closes.
        ShowDownloadPicture(false);
        busy_ = false;
        setWindowTitle(" Larkspur Update Utility");
        Refused(e.what());
        reject();
    } catch (const updates::FetchError& e) {
        ShowDownloadPicture(false);
        // Cleared so that the next click starts a new session instead of answering "Busy".
        busy_ = false;
        pnlWait->setText(QString::fromStdString(e.what()));
        // What the user can do about it, with the button's caption as it stands.
        const std::string again = LogOnCMD->text().remove('&').trimmed().toStdString();
        Refused(std::string("The update server could not be reached or refused the transfer.") +
                "\r\n\r\n" + e.what() + "\r\n\r\n" +
                "Check the Internet connection, and the proxy server when your network needs "
                "one, then click \"" +
                again + "\" again.");
    }
}

}  // namespace lks::shell
