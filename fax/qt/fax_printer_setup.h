#pragma once

#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace lks::fax {

// The fax printer as a CUPS queue: the queue, its description (the name the fax printer is
// known by), the name it had on older systems, and the back end it prints through.
inline constexpr std::string_view kFaxQueueName = "FXF_Fax_Printer";
inline constexpr std::string_view kFaxPrinterName = "FXF Fax Printer";
inline constexpr std::string_view kFaxPrinterOldName = "Print to Fax on PRINTFAX:";
inline constexpr std::string_view kFaxBackendName = "larkspur-fax";
inline constexpr std::string_view kCupsBackendFolder = "/usr/lib/cups/backend";

// Result codes of an installation (FaxDriverInstallResult).
inline constexpr int kFaxInstallOk = 0;
inline constexpr int kFaxInstallCannotCopy = -8087;
inline constexpr int kFaxInstallNotAdded = -8088;
inline constexpr int kFaxInstallFileMissing = -8090;

struct FaxPrinterInstallation {
    // The back end built beside the program, and where CUPS looks for back ends.
    std::filesystem::path backendSource;
    std::filesystem::path backendFolder{kCupsBackendFolder};
    // "larkspur-fax:/" serves each job's user through the socket in /run/user/UID;
    // "larkspur-fax:/FOLDER" through the socket in FOLDER.
    std::string deviceUri = "larkspur-fax:/";
};

struct FaxInstallOutcome {
    int code = kFaxInstallOk;  // FaxDriverInstallResult
    std::string missingFile;   // FaxDriverMissingFile, for -8090
    std::string detail;        // what the failing step said
};

// Puts the back end into CUPS's back-end folder (mode 0700: CUPS runs it as root and it takes
// on each job's user) and adds the queue with lpadmin, run as an argument list. Installing
// again replaces both and still succeeds.
FaxInstallOutcome InstallFaxPrinter(const FaxPrinterInstallation& installation);
// Deletes the queue and the back end; a fax printer that is not there counts as removed.
FaxInstallOutcome RemoveFaxPrinter(const FaxPrinterInstallation& installation);

// The text shown for an installation's result; empty for -8080, which shows nothing.
std::string FaxDriverInstallMessage(const FaxInstallOutcome& outcome);

// True for the program's own fax printer under any of its names, ignoring letter case.
bool IsOwnFaxPrinter(std::string_view name);
// True when the printer list holds the program's own fax printer.
bool IsFaxPrinterInstalled(std::span<const std::string> printers);
// The machine's printers, by queue name, in the system's order.
std::vector<std::string> InstalledPrinters();

// The PPD the queue is added with: PDF in (CUPS's filters turn any job into PDF), fine or
// standard resolution as the job chooses.
std::string FaxPrinterPpd();

}  // namespace lks::fax
