/*
 * Installs and removes the program's fax printer as a CUPS queue and recognises it in printer
 * lists. Installing places the back end first, then writes the PPD to a temporary folder and has
 * lpadmin create the queue from it; removing goes the other way, queue before back end. Both
 * report through a FaxInstallOutcome, whose code FaxDriverInstallMessage turns into text.
 * Command-line tools run through RunTool, and the queue's presence is asked of lpstat again after
 * each lpadmin call that reports success.
 */
#include "fax/qt/fax_printer_setup.h"

#include <sys/stat.h>

#include <QPrinterInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <fstream>
#include <system_error>

#include "platform/text_case.h"

namespace lks::fax {

namespace fs = std::filesystem;

namespace {

struct ToolRun {
    // Stays -1 when the tool did not start or crashed, so a test for 0 covers those cases as well.
    int exitCode = -1;
    std::string output;
};

// Runs a CUPS tool with an argument list, never through a shell.
ToolRun RunTool(const QString& program, const QStringList& arguments) {
    QProcess process;
    // Error text goes to standard error; merging the channels brings it into output, from where it
    // reaches the outcome's detail.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    ToolRun run;
    if (!process.waitForStarted(10000)) {
        run.output = (program + " could not be started").toStdString();
        return run;
    }
    process.waitForFinished(60000);
    run.output = QString::fromLocal8Bit(process.readAll()).trimmed().toStdString();
    // After a crash the process's exit code means nothing, so -1 is kept.
    if (process.exitStatus() == QProcess::NormalExit) run.exitCode = process.exitCode();
    return run;
}

bool QueueExists() {
    return RunTool("lpstat", {"-v", QString::fromUtf8(kFaxQueueName)}).exitCode == 0;
}

// A file that is missing or cannot be opened counts as different, which makes PlaceBackend go on
// to copy.
bool SameBytes(const fs::path& a, const fs::path& b) {
    std::ifstream left(a, std::ios::binary), right(b, std::ios::binary);
    if (!left || !right) return false;
    // Both ends are given, so files of different length compare unequal instead of one being read
    // past its end.
    return std::equal(std::istreambuf_iterator<char>(left), {},
                      std::istreambuf_iterator<char>(right), {});
}

// Copies the back end in under a temporary name and renames it into place, mode 0700.
bool PlaceBackend(const FaxPrinterInstallation& installation, std::string& detail) {
    const fs::path target = installation.backendFolder / kFaxBackendName;
    // With the same contents in place the copy is skipped, but the mode is set again in case it
    // was changed.
    if (SameBytes(installation.backendSource, target)) {
        ::chmod(target.c_str(), 0700);
        return true;
    }
    // The temporary file lies in the target's own folder, so the rename stays within one file
    // system and replaces the old back end in a single step; CUPS never finds a half-copied one.
    // The mode is set before the rename for the same reason. Each step runs only if the one before
    // left no error.
    const fs::path temp = target.string() + ".new";
    std::error_code error;
    fs::copy_file(installation.backendSource, temp, fs::copy_options::overwrite_existing, error);
    if (!error && ::chmod(temp.c_str(), 0700) != 0)
        error = std::error_code(errno, std::generic_category());
    if (!error) fs::rename(temp, target, error);
    if (error) {
        fs::remove(temp, error);
        detail = target.string() + ": " + error.message();
        return false;
    }
    return true;
}

}  // namespace

std::string FaxPrinterPpd() {
    // The delimiter "ppd" is needed because the text itself holds a parenthesis followed by a
    // quote, as in "(Larkspur Fax Printer)", which would end a plain raw string. In the cupsFilter
    // line "-" means no further filter: the back end gets the PDF as it is. Page sizes are in
    // points, 72 to the inch, so Letter is 612 by 792.
    return R"ppd(*PPD-Adobe: "4.3"
*FormatVersion: "4.3"
*FileVersion: "1.0"
*LanguageVersion: English
*LanguageEncoding: ISOLatin1
*PCFileName: "LKSFAX.PPD"
*Manufacturer: "Larkspur"
*Product: "(Larkspur Fax Printer)"
*ModelName: "Larkspur FXF Fax Printer"
*ShortNickName: "Larkspur FXF Fax Printer"
*NickName: "Larkspur FXF Fax Printer"
*PSVersion: "(3010.000) 0"
*LanguageLevel: "3"
*ColorDevice: False
*DefaultColorSpace: Gray
*FileSystem: False
*Throughput: "1"
*LandscapeOrientation: Plus90
*TTRasterizer: Type42
*cupsVersion: 2.4
*cupsFilter: "application/pdf 0 -"
*OpenUI *Resolution/Resolution: PickOne
*OrderDependency: 10 AnySetup *Resolution
*DefaultResolution: 204x196dpi
*Resolution 204x196dpi/Fine: ""
*Resolution 204x98dpi/Standard: ""
*CloseUI: *Resolution
*OpenUI *PageSize/Page Size: PickOne
*OrderDependency: 20 AnySetup *PageSize
*DefaultPageSize: Letter
*PageSize Letter/US Letter: "<</PageSize[612 792]>>setpagedevice"
*PageSize A4/A4: "<</PageSize[595 842]>>setpagedevice"
*CloseUI: *PageSize
*OpenUI *PageRegion: PickOne
*OrderDependency: 20 AnySetup *PageRegion
*DefaultPageRegion: Letter
*PageRegion Letter/US Letter: "<</PageSize[612 792]>>setpagedevice"
*PageRegion A4/A4: "<</PageSize[595 842]>>setpagedevice"
*CloseUI: *PageRegion
*DefaultImageableArea: Letter
*ImageableArea Letter/US Letter: "0 0 612 792"
*ImageableArea A4/A4: "0 0 595 842"
*DefaultPaperDimension: Letter
*PaperDimension Letter/US Letter: "612 792"
*PaperDimension A4/A4: "595 842"
*DefaultFont: Courier
*Font Courier: Standard "(002.004S)" Standard ROM
)ppd";
}

FaxInstallOutcome InstallFaxPrinter(const FaxPrinterInstallation& installation) {
    FaxInstallOutcome outcome;
    std::error_code error;
    // Checked before anything is changed, so a missing source leaves an existing installation as
    // it was.
    if (!fs::is_regular_file(installation.backendSource, error)) {
        outcome.code = kFaxInstallFileMissing;
        outcome.missingFile = installation.backendSource.string();
        return outcome;
    }
    if (!PlaceBackend(installation, outcome.detail)) {
        outcome.code = kFaxInstallCannotCopy;
        return outcome;
    }
    // The folder is deleted when this object goes out of scope, so it must live until lpadmin has
    // read the PPD.
    QTemporaryDir folder;
    const QString ppd = folder.filePath("larkspur-fax.ppd");
    // The unnamed stream closes at the end of this statement, so the PPD is fully written before
    // lpadmin starts.
    std::ofstream(ppd.toStdString(), std::ios::binary) << FaxPrinterPpd();
    // With -p an existing queue is modified rather than refused, which lets an installation be
    // repeated. -E has to follow -p: there it enables the queue and accepts jobs, while before -p
    // it would ask for an encrypted connection.
    const ToolRun added =
        RunTool("lpadmin", {"-p", QString::fromUtf8(kFaxQueueName), "-E", "-v",
                            QString::fromStdString(installation.deviceUri), "-P", ppd, "-D",
                            QString::fromUtf8(kFaxPrinterName), "-o", "printer-is-shared=false"});
    if (added.exitCode != 0 || !QueueExists()) {
        outcome.code = kFaxInstallNotAdded;
        outcome.detail = added.output;
    }
    return outcome;
}

FaxInstallOutcome RemoveFaxPrinter(const FaxPrinterInstallation& installation) {
    FaxInstallOutcome outcome;
    // The queue goes first and a failure returns here, so a queue that remains still has its back
    // end.
    if (QueueExists()) {
        const ToolRun removed = RunTool("lpadmin", {"-x", QString::fromUtf8(kFaxQueueName)});
        if (removed.exitCode != 0 || QueueExists()) {
            outcome.code = kFaxInstallNotAdded;
            outcome.detail = removed.output;
            return outcome;
        }
    }
    std::error_code error;
    // Removing a file that does not exist is no error for fs::remove, so a back end already gone
    // still gives code 0.
    fs::remove(installation.backendFolder / kFaxBackendName, error);
    if (error) {
        outcome.code = kFaxInstallCannotCopy;
        outcome.detail = error.message();
    }
    return outcome;
}

// InstallFaxPrinter and RemoveFaxPrinter set only 0, -8087, -8088 and -8090; the other codes have
// texts as well. Only -8090 uses missingFile, and detail is not part of any text, so a caller
// wanting it must show it separately. A code without a case, such as -9000, gives "Unknown
// installation error : -9000".
std::string FaxDriverInstallMessage(const FaxInstallOutcome& outcome) {
    switch (outcome.code) {
        case 0:
            return "FXF Fax Printer Driver Installed OK";
        case -8080:
            return {};
        case -8081:
            return "Couldn't determine Windows\\System directory";
        case -8082:
            return "Couldn't determine Windows directory";
        case -8083:
            return "   -- Unknown Windows Layout --\rUnable to locate  required  support\rfiles";
        case -8084:
            return "Cannot locate unidriver files in\rWindows Setup (INF) file.";
        case -8085:
            return "Unidriver files not installed.  The print driver\rmay not be configured "
                   "properly.";
        case -8086:
            return "This printer driver is not compatible with Windows NT";
        case -8087:
            return "Unable to copy printer driver to Windows system directory";
        case -8088:
            return "Could not install FXFGEN.DRV as a Windows printer";
        case -8089:
            return "Printer driver file contains bad or missing string resources";
        case -8090:
            return "A required printer driver file " + outcome.missingFile + " was not found";
        case -8091:
            return "Couldn't determine Windows NT printer driver directory";
        default:
            return "Unknown installation error : " + std::to_string(outcome.code);
    }
}

bool IsOwnFaxPrinter(std::string_view name) {
    // The queue name is among the names because InstalledPrinters returns queue names, not
    // descriptions. The whole name must match, not a part of it.
    for (const std::string_view own : {kFaxPrinterName, kFaxPrinterOldName, kFaxQueueName})
        if (platform::SameText(name, own)) return true;
    return false;
}

bool IsFaxPrinterInstalled(std::span<const std::string> printers) {
    return std::any_of(printers.begin(), printers.end(),
                       [](const std::string& name) { return IsOwnFaxPrinter(name); });
}

std::vector<std::string> InstalledPrinters() {
    std::vector<std::string> names;
    for (const QString& name : QPrinterInfo::availablePrinterNames())
        names.push_back(name.toStdString());
    return names;
}

}  // namespace lks::fax
