#pragma once

// "Larkspur Update Utility" (TDnLoadForm): fetches one package from the maker's update
// server, the signed descriptor first, then, after the user has compared versions in
// " Larkspur  Version Comparison " (TGetDnloadOkForm), the package itself. It closes with OK
// only after a complete, checked download; the package then waits in the staging folder.

#include <QDialog>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "updates/installed_source.h"
#include "updates/update_session.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QMovie;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

namespace lks::platform {
class Dialogs;
}  // namespace lks::platform

namespace lks::updates {
class HttpsFetcher;
}

namespace lks::shell {

class SettingsFile;
struct Globals;

// Names of section "UPDATES" of the settings file that older versions took the update server,
// the signing key and extra certificates from; now only the installed program names them
// (updates/installed_source.h). The keys of the section the settings file holds.
inline constexpr const char* kUpdatesSection = "UPDATES";
std::vector<std::string> IgnoredUpdateKeys(const SettingsFile& settings);

class TGetDnloadOkForm final : public QDialog {
  public:
    TGetDnloadOkForm(const QStringList& descriptor, const QString& verdict, QWidget* parent);
    QPlainTextEdit* Memo1;
    QPlainTextEdit* Memo2;
    QPushButton* DownloadCMD;
    QPushButton* CancelCMD;
};

class TDnLoadForm final : public QDialog {
  public:
    // `source`: where the update comes from and who signs it (the installed program's say).
    TDnLoadForm(Globals& globals, const SettingsFile& settings, updates::InstalledSource source,
                platform::Dialogs& dialogs, QWidget* parent = nullptr);
    ~TDnLoadForm() override;

    // Set by the caller before showing.
    void SetDescriptorName(const std::string& name) { descriptorName_ = name; }
    void SetIntroduction(const QString& text) { introduction_ = text; }
    void SetLogOnCaption(const QString& caption);
    // The staging folder the descriptor and package go to.
    void SetStaging(const std::filesystem::path& folder) { staging_ = folder; }

    // The package's file, after OK.
    const std::filesystem::path& PackageFile() const { return package_; }

    void LogOnCMDClick();
    void CancelCMDClick();

    QPushButton* LogOnCMD;
    QLabel* pnlWait;
    QLabel* pnlGauge;
    // The moving picture shown while the package comes in.
    QLabel* ImageGIF;
    // The progress of the transfer, in hundredths of its announced length.
    QProgressBar* Shape1;

  protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void done(int result) override;

  private:
    void Progress(std::int64_t received, std::int64_t total);
    void Refused(const std::string& text);
    void ShowDownloadPicture(bool on);

    Globals& g_;
    const SettingsFile& settings_;
    updates::InstalledSource source_;
    platform::Dialogs& dialogs_;
    std::unique_ptr<updates::HttpsFetcher> fetcher_;
    QMovie* download_;
    std::string descriptorName_;
    QString introduction_;
    std::filesystem::path staging_;
    std::filesystem::path package_;
    bool busy_ = false;
    QCheckBox* cbUseProxy_;
    QLineEdit* tProxyServer_;
    QLineEdit* tProxyPort_;
};

}  // namespace lks::shell
