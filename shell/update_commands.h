#pragma once

// The Updates menus of every tab: the program update and the return to the previous version,
// which hand over to a helper program and close the main window, and the downloads of ZIP
// data, the thesaurus, the dictionary and the help file, unpacked where they belong.

#include <QObject>
#include <QString>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "updates/update_install.h"

class QDialog;

namespace lks::shell {

class TDnLoadForm;
class TMainForm;

class UpdateCommands : public QObject {
  public:
    // Shows the download form modally; gives its modal result (tests answer it).
    using DownloadRunner = std::function<int(TDnLoadForm&)>;

    static constexpr const char* kHelperName = "lksex";
    static constexpr const char* kRevertName = "revertex";

    explicit UpdateCommands(TMainForm& form);

    void SetLauncher(updates::Launcher launcher) { launch_ = std::move(launcher); }
    void SetDownloadRunner(DownloadRunner runner) { runDownload_ = std::move(runner); }
    // Where a line for the error log goes.
    void SetErrorLog(std::function<void(const std::string&)> log) { logError_ = std::move(log); }

    void ProgramUpdate1Click();
    void ReverttoPreviousVersion1Click();
    void DownloadZipData1Click();
    void DownloadThesaurus1Click();
    void DownloadAmericanDictionary1Click();
    void DownloadHelpFile1Click();
    void DatabaseEngine1Click();

  private:
    // Runs the download form; the package's file, or empty when it did not complete.
    std::filesystem::path RunDownloadForm(const std::string& descriptor, const QString& message,
                                          const QString& caption);
    void DataDownload(bool present, const std::string& question, const std::string& descriptor,
                      const QString& message, const QString& caption,
                      const std::filesystem::path& target, const std::string& success);
    bool Ask(const std::string& text, bool warning = false);
    void Say(const std::string& text);
    std::filesystem::path ProgramDir() const;
    // The helper programs are installed beside the program file.
    std::filesystem::path HelperFolder() const;

    TMainForm& form_;
    updates::Launcher launch_;
    DownloadRunner runDownload_;
    std::function<void(const std::string&)> logError_;
};

// Adds the commands to the main window, which owns them (find them as "UpdateCommands").
UpdateCommands& RegisterUpdateCommands(TMainForm& form);

}  // namespace lks::shell
