/*
 * Carries out the update commands, which the constructor hooks to the main form by name. The
 * commands that fetch something go through RunDownloadForm, which gives a package path or an empty
 * one. Data packages are then unpacked straight into their folder while the program runs. A
 * program update is staged in a folder of its own instead, and a helper program is started to put
 * it in place; going back to the saved version skips the download and starts a second helper.
 * After either helper has started, the main form closes without its usual prompts.
 */
#include "shell/update_commands.h"

#include <QDateTime>
#include <QFileInfo>
#include <QLocale>
#include <QProcess>

#include "letters/document_window.h"
#include "platform/dialogs.h"
#include "platform/file_version.h"
#include "platform/owner_only_file.h"
#include "shell/core/globals.h"
#include "shell/download_form.h"
#include "shell/main_form.h"
#include "updates/update_session.h"

namespace lks::shell {

namespace fs = std::filesystem;
using platform::Buttons;
using platform::DialogResult;
using platform::MessageKind;

namespace {

// The signed descriptor of program updates on the update server.
constexpr const char* kProgramDescriptor = "lksupgr.inf";

QString QText(const std::string& text) {
    return QString::fromStdString(text);
}

// The file's modification date in the short date format; empty when it has none.
QString FileDate(const fs::path& file) {
    // The callers read an empty result as "no date" and show an "Unable to determine" text in its
    // place.
    const QFileInfo info(QString::fromStdString(file.string()));
    if (!info.exists()) return {};
    return QLocale::system().toString(info.lastModified().date(), QLocale::ShortFormat);
}

// Joined the same way as the running version in the prompts, so that the user can compare the two.
std::string VersionOf(const fs::path& file) {
    return platform::GetFileVersionText(file) + "." + platform::GetFileReleaseText(file);
}

}  // namespace

// The form is the QObject parent and deletes this object, so the reference kept in form_ stays
// valid. The default launcher starts a detached process, because a helper has to outlive the
// program that starts it. Both defaults can be replaced through the setters.
UpdateCommands::UpdateCommands(TMainForm& form)
    : QObject(&form),
      form_(form),
      launch_([](const fs::path& program, const std::vector<std::string>& args) {
          QStringList arguments;
          for (const std::string& arg : args) arguments << QText(arg);
          return QProcess::startDetached(QText(program.string()), arguments);
      }),
      runDownload_([](TDnLoadForm& download) { return download.exec(); }) {
    setObjectName("UpdateCommands");
    const std::pair<const char*, void (UpdateCommands::*)()> handlers[] = {
        {"ProgramUpdate1Click", &UpdateCommands::ProgramUpdate1Click},
        {"ReverttoPreviousVersion1Click", &UpdateCommands::ReverttoPreviousVersion1Click},
        {"DownloadZipData1Click", &UpdateCommands::DownloadZipData1Click},
        {"DownloadThesaurus1Click", &UpdateCommands::DownloadThesaurus1Click},
        {"DownloadAmericanDictionary1Click", &UpdateCommands::DownloadAmericanDictionary1Click},
        {"DownloadHelpFile1Click", &UpdateCommands::DownloadHelpFile1Click},
        {"DatabaseEngine1Click", &UpdateCommands::DatabaseEngine1Click},
    };
    // The member pointer is copied into the lambda: the table is local to the constructor, and the
    // commands run long after it is gone.
    for (const auto& [name, method] : handlers)
        form.SetCommand(name, [this, method = method](QAction*) { (this->*method)(); });
}

fs::path UpdateCommands::ProgramDir() const {
    return fs::path(form_.Environment().globals.ProgramDir);
}

// Taken from the program file's own path and not from ProgramDir, which is a setting in the
// globals and may name another folder.
fs::path UpdateCommands::HelperFolder() const {
    return fs::path(form_.Environment().programFile).parent_path();
}

// Only Yes counts as consent; every other result of the dialog is taken as a refusal.
bool UpdateCommands::Ask(const std::string& text, bool warning) {
    return form_.Environment().dialogs.ShowMessage(
               {warning ? MessageKind::Warning : MessageKind::Confirmation, Buttons::YesNo,
                text}) == DialogResult::Yes;
}

void UpdateCommands::Say(const std::string& text) {
    form_.Environment().dialogs.ShowMessage({MessageKind::Plain, Buttons::Ok, text});
}

fs::path UpdateCommands::RunDownloadForm(const std::string& descriptor, const QString& message,
                                         const QString& caption) {
    Globals& g = form_.Environment().globals;
    // The settings file no longer names the server, the key or certificates: say so in the
    // error log when it still tries.
    const std::vector<std::string> ignored = IgnoredUpdateKeys(form_.Environment().settings);
    // logError_ stays empty until SetErrorLog is called, and calling an empty std::function would
    // throw.
    if (!ignored.empty() && logError_) {
        std::string keys;
        // The separator goes before every key but the first, so two keys a and b give "a, b".
        for (const std::string& key : ignored) keys += (keys.empty() ? "" : ", ") + key;
        logError_("Larkspur.INI [" + std::string(kUpdatesSection) + "] " + keys +
                  " ignored: updates are taken only from the installed program's settings.");
    }
    // The source of updates is read from the installed program, not from the user's settings,
    // which are passed separately. The form lives on the stack, so everything needed from it must
    // be taken before this method returns.
    TDnLoadForm download(g, form_.Environment().settings,
                         updates::ReadInstalledSource(form_.Environment().programFile),
                         form_.Environment().dialogs, &form_);
    download.SetDescriptorName(descriptor);
    download.SetIntroduction(message);
    download.SetLogOnCaption(caption);
    download.SetStaging(ProgramDir() / "downloads");
    // Any result but Accepted gives an empty path, which the callers take as the signal to stop
    // without a message of their own.
    if (runDownload_(download) != QDialog::Accepted) return {};
    return download.PackageFile();
}

// The steps run from the least to the most binding: find the helper, download, stage, offer a
// backup, ask for the last time, start the helper. Each early return leaves the program running
// with its present version.
void UpdateCommands::ProgramUpdate1Click() {
    const fs::path helper = HelperFolder() / kHelperName;
    // Looked for first, so that nobody downloads a package that could not be installed afterwards.
    if (!fs::exists(helper)) {
        Say("The Larkspur Upgrade Program isn't present.\r\n\r\nThis small program is needed to "
            "facilitate obtaining free program upgrades for Larkspur.");
        return;
    }
    // There may be no document, hence the null test before IsModified. The question is put only
    // when there are unsaved changes; with none, the download form opens at once.
    DocumentWindow* document = form_.MemoForm();
    if (document != nullptr && document->IsModified() &&
        !Ask("We need to shut down Larkspur to upgrade.\r\nThe upgrade program will be run and "
             "will check for the availability of upgrades newer than your present "
             "copy.\r\n\r\nBe sure to save all your work here in Larkspur before "
             "continuing.\r\n\r\nContinue?"))
        return;
    const platform::FileVersionInfo version = platform::RunningProgramVersion();
    const fs::path package =
        RunDownloadForm(kProgramDescriptor,
                        QText("Your Larkspur version is: " + platform::VersionText(version) + "." +
                              platform::ReleaseText(version) + "\r"),
                        "&Logon and Check Version");
    if (package.empty()) return;
    // The new files wait in the staging folder; the helper moves them in once the program has
    // ended, so nothing changes in the program folder before the user has confirmed.
    const fs::path staging = ProgramDir() / "tempdir";
    // The descriptor is expected beside the package under the name given to the download form, and
    // the public key comes from the installed program. A refusal arrives as an exception and ends
    // the update before any backup or helper.
    try {
        updates::StageUpdate(
            package, package.parent_path() / kProgramDescriptor, staging,
            updates::ReadInstalledSource(form_.Environment().programFile).publicKey);
    } catch (const updates::UpdateRefused& e) {
        form_.Environment().dialogs.ShowMessage({MessageKind::Warning, Buttons::Ok, e.what()});
        return;
    }
    Globals& g = form_.Environment().globals;
    // ReverttoPreviousVersion1Click works out this folder in the same way. Change both together,
    // or the backup will not be found.
    const fs::path lastVer =
        g.LastVerDir.empty() ? ProgramDir() / "LastVer" : fs::path(g.LastVerDir);
    std::error_code error;
    fs::create_directories(lastVer, error);
    if (Ask("Do you want to backup the current copy of Larkspur before updating?")) {
        const fs::path program = form_.Environment().programFile;
        // The copy keeps the program's file name, which is what the revert command looks for.
        // Overwriting means that one earlier version is kept, the latest one backed up.
        const fs::path copy = lastVer / program.filename();
        // The copy lies among the user's data: theirs alone, whatever the program's mode.
        if (fs::copy_file(program, copy, fs::copy_options::overwrite_existing, error) &&
            platform::MakeFilePrivate(copy))
            Say(" Current version backed up to: \r\n\r\n" + copy.string());
    }
    if (!Ask("Larkspur will shut down, upgrade itself, and restart.\r\n\r\nLarkspur should "
             "restart automatically.  If not, run it manually.\r\n\r\nContinue?",
             true)) {
        // A refusal at this point drops the staged files; a backup already made stays.
        fs::remove_all(staging, error);
        return;
    }
    // The arguments are the staged files first and the folder they belong in second. The form
    // closes only when the helper has really started; otherwise the program stays open and reports
    // the failure.
    if (updates::StartHelper(
            launch_, helper,
            {updates::FolderArgument(staging), updates::FolderArgument(ProgramDir())}, staging)) {
        // Must come before close(), which handles the close event at once: a prompt there could
        // keep the program open while the helper needs it to end.
        form_.SetSkipClosePrompts(true);
        form_.close();
        return;
    }
    Say("Can't find " + helper.string());
    Say("UpDate not Successful");
}

// Needs a copy saved by an earlier update. Both the copy and the helper are checked before any
// question is asked, and two separate consents are needed before the helper starts.
void UpdateCommands::ReverttoPreviousVersion1Click() {
    const std::string intro =
        "Larkspur can backup the current program file each time you use the Update Menu to get "
        "a new release.";
    Globals& g = form_.Environment().globals;
    const fs::path program = form_.Environment().programFile;
    const fs::path lastVer =
        g.LastVerDir.empty() ? ProgramDir() / "LastVer" : fs::path(g.LastVerDir);
    const fs::path saved = lastVer / program.filename();
    if (!fs::exists(saved)) {
        Say(intro + "\r\n\r\n" + "There is no previous version of Larkspur available now.");
        return;
    }
    const fs::path helper = HelperFolder() / kRevertName;
    if (!fs::exists(helper)) {
        Say("The Larkspur Upgrade Program (revertex) isn't present.\r\n\r\nThis small utility is "
            "needed to revert to the saved previous version.\r\n\r\nFor assistance, write to "
            "Larkspur support.");
        return;
    }
    const platform::FileVersionInfo running = platform::RunningProgramVersion();
    // The second version is read from the saved file itself, so the prompt names what the backup
    // really holds.
    if (!Ask("If you elected to back up Larkspur the last time you used the Update menu to get "
             "the latest version, you can revert to the backed up version now.\r\n\r\nThe "
             "current version of Larkspur is: " +
             platform::VersionText(running) + "." + platform::ReleaseText(running) +
             " Do you want to overwrite it with version: " + VersionOf(saved)))
        return;
    // The chance to stop and save open work, since the close below skips its prompts.
    if (form_.Environment().dialogs.ShowMessage(
            {MessageKind::Warning, Buttons::OkCancel,
             "Larkspur will have to be shut down and restarted. \r\nIf you have any unsaved "
             "work, click the \"Cancel\" buttonand save your work before using this "
             "routine\r\n\r\nContinue?"}) != DialogResult::Ok)
        return;
    // Nothing is staged here, so the launcher is called directly, with the saved program file, the
    // folder to restore it to and the program's name.
    if (launch_(helper, {saved.string(), updates::FolderArgument(ProgramDir()), "Larkspur"})) {
        form_.SetSkipClosePrompts(true);
        form_.close();
        return;
    }
    Say("Can't find " + helper.string());
    Say("UpDate not Successful");
}

// Shared path of the data commands. `present` decides only whether the user is asked before
// replacing; a first download starts without a question. `success` is the opening of the final
// message and must end ready for the package's name, as in "installed from: ".
void UpdateCommands::DataDownload(bool present, const std::string& question,
                                  const std::string& descriptor, const QString& message,
                                  const QString& caption, const fs::path& target,
                                  const std::string& success) {
    if (present && !Ask(question)) return;
    const fs::path package = RunDownloadForm(descriptor, message, caption);
    if (package.empty()) return;
    try {
        // Unpacks into the live folder, with no helper or restart. A refused package is reported
        // with its own reason, and no success message follows.
        updates::ExtractPackage(package, target);
    } catch (const updates::UpdateRefused& e) {
        form_.Environment().dialogs.ShowMessage({MessageKind::Warning, Buttons::Ok, e.what()});
        return;
    }
    if (fs::exists(package))
        Say(QLocale::system()
                .toString(QDateTime::currentDateTime(), QLocale::ShortFormat)
                .toStdString() +
            "\r\n\r\n" + success + package.filename().string() + " to: " + target.string() + "." +
            "\r\n\r\n" + "Click Ok to continue");
}

void UpdateCommands::DownloadZipData1Click() {
    Globals& g = form_.Environment().globals;
    // The configured data folder wins; an empty setting falls back to LocData under the program
    // folder.
    const fs::path target =
        g.LocDataDir.empty() ? ProgramDir() / "LocData" : fs::path(g.LocDataDir);
    // The date of this one file stands for the whole data set. Whether data exists comes from the
    // ZipDataPresent flag instead, so the two can differ.
    const QString date = FileDate(target / "0-1.mem");
    std::error_code error;
    // The folder may not exist yet on a first download. It is created before the question, so it
    // is there even if the user declines.
    fs::create_directories(target, error);
    DataDownload(g.ZipDataPresent, "Zip code data exists.\r\nDo you want to download new data?",
                 "lkszipz.inf",
                 date.isEmpty() ? QString("Unable to determine Zip Data date")
                                : "Current date of Zip Code Date: " + date,
                 "&Logon to Get Zip Data", target,
                 "Updated zip data files successfully installed from: ");
}

// The file tested for lies in the folder the package is unpacked into, so a finished download that
// contains it makes the next one ask first.
void UpdateCommands::DownloadThesaurus1Click() {
    DataDownload(fs::exists(ProgramDir() / "addict.thr"),
                 "Thesaurus is present.\r\nDo you want to download new copy?", "lksthesz.inf",
                 "Download English Thesaurus", "&Logon to Get Thesaurus", ProgramDir(),
                 "Thesaurus successfully installed from: ");
}

void UpdateCommands::DownloadAmericanDictionary1Click() {
    DataDownload(fs::exists(ProgramDir() / "American.dct"),
                 "The American Dictionary is present.\r\nDo you want to download new copy?",
                 "amdictz.inf", "Download American Dictionary", "&Logon to Get Dictionary",
                 ProgramDir(), "American English Dictionary successfully installed from: ");
}

void UpdateCommands::DownloadHelpFile1Click() {
    const fs::path help = ProgramDir() / "Larkspur.hlp";
    // Empty when the file is missing, so a first download shows the "Unable to determine" text and
    // skips the question.
    const QString date = FileDate(help);
    DataDownload(fs::exists(help), "Help file is present.\r\nDo you want to download new copy?",
                 "lkshlpz.inf",
                 date.isEmpty() ? QString("Unable to determine help file date")
                                : "Current help file date is: " + date,
                 "&Logon to Get Help File", ProgramDir(),
                 "Help files successfully installed from: ");
}

// dBase tables are read by the program's own converter here: there is no engine to install.
void UpdateCommands::DatabaseEngine1Click() {
    form_.Environment().dialogs.ShowMessage(
        {MessageKind::Information, Buttons::Ok,
         "Larkspur converts dBase tables with its own reader, so the Borland Database Engine "
         "is not needed and there is nothing to install."});
}

// Not a leak: the constructor makes the form the parent, which deletes the object. The reference
// is good for as long as the form lives.
UpdateCommands& RegisterUpdateCommands(TMainForm& form) {
    return *new UpdateCommands(form);
}

}  // namespace lks::shell
