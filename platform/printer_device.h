#pragma once

#include <functional>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/canvas.h"

namespace lks::platform {

class Dialogs;

// An input/output failure of the printer or its output file. Its text is said to the user as
// it stands.
class PrinterIoError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// What the program says when there is no printer to print on, and how to add one.
inline constexpr std::string_view kNoPrinterText =
    "No printer is set up.\r\n\r\nAdd a printer in the system's printer settings (the "
    "desktop's Printers settings, or \"lpadmin\" for a CUPS queue), then print again.";

// What the program says of a print job asked for while another is under way.
inline constexpr std::string_view kPrinterBusyText =
    "Larkspur is still printing another job.\r\n\r\nPrint again once it has finished.";

// A print job started with no printer set up.
class NoPrinterError : public PrinterIoError {
  public:
    NoPrinterError() : PrinterIoError(std::string(kNoPrinterText)) {}
};

// The text of a printer that would not take a job, naming it.
std::string PrinterStartFailedText(std::string_view printer);
// The text of a printer that failed while a job was under way, naming it.
std::string PrinterFailedText(std::string_view printer);
// The text of a PDF file that could not be written whole (a full disk, a file cut short).
std::string PdfNotWrittenText(std::string_view file);

// A font asked of the printer by name ("Courier" and the like resolve to their installed
// stand-ins), size in points and style.
struct PrinterFont {
    std::string family;
    int points = 10;
    bool bold = false;
    bool italic = false;
};

// Paper size codes of the stored printer settings (the common ones; others pass through).
namespace paper {
inline constexpr int kLetter = 1;
inline constexpr int kLegal = 5;
inline constexpr int kExecutive = 7;
inline constexpr int kA3 = 8;
inline constexpr int kA4 = 9;
inline constexpr int kA5 = 11;
inline constexpr int kB5 = 13;
inline constexpr int kTabloid = 3;
inline constexpr int kEnvelope10 = 20;
inline constexpr int kEnvelopeDL = 27;
inline constexpr int kEnvelopeC5 = 28;
inline constexpr int kEnvelopeC6 = 31;
inline constexpr int kEnvelopeMonarch = 37;
inline constexpr int kUser = 256;
}  // namespace paper

enum class PageOrientation { Portrait, Landscape };

// A paper a printer offers: its size code, name and size in tenths of a millimetre.
struct PaperInfo {
    int code = 0;
    std::string name;
    int width = 0;
    int height = 0;
};

// The print jobs under way on one printer: a job begun inside a job only counts, so that its
// pages go into the outermost job.
struct PrintJobNesting {
    int Depth = 0;             // 0: no job
    bool PageStarted = false;  // the job's current page has been drawn on
    int Pages = 0;             // pages printed in the job
    Canvas* JobCanvas = nullptr;
};

// The current printer of the program: which printer it is, its resolution and paper size,
// the job under way, and plain-text printing. Drawing on pages goes through the canvas of a
// print job.
class PrinterDevice {
  public:
    virtual ~PrinterDevice() = default;

    // The current printer's name; empty for none.
    virtual std::string Name() const = 0;
    // Whether there is somewhere to print: a printer, or the file the device writes.
    virtual bool HasPrinter() const { return !Name().empty(); }
    // The names of the installed printers.
    virtual std::vector<std::string> Printers() const = 0;
    // Makes an installed printer current; false (nothing changes) when none has that name.
    virtual bool SelectPrinter(std::string_view name) = 0;

    virtual int HorizontalDpi() const = 0;
    virtual int VerticalDpi() const = 0;

    // The paper size code of the printer's settings; nullopt when it has no settings.
    virtual std::optional<int> PaperSize() const = 0;
    virtual void SetPaperSize(int code) = 0;
    // The papers the printer offers; empty when it cannot tell.
    virtual std::vector<PaperInfo> Papers() const { return {}; }
    // Sets a paper of any size, in tenths of a millimetre (paper code kUser).
    virtual void SetCustomPaperSize(int /*width*/, int /*height*/) {}

    // The paper trays of the current printer (its "InputSlot" choices); empty when it has
    // none or cannot tell. The tray the next job feeds from; empty for the printer's default.
    virtual std::vector<std::string> PaperSources() const { return {}; }
    virtual std::string PaperSource() const { return {}; }
    virtual void SetPaperSource(std::string_view /*tray*/) {}

    // Copies of a job: whether the printer makes them itself, and how many it makes.
    virtual bool DoesCopies() const { return false; }
    virtual int Copies() const { return 1; }
    virtual void SetCopies(int /*copies*/) {}
    // Whether the printer's own copies come out as whole sets.
    virtual void SetCollateCopies(bool /*collate*/) {}

    // The orientation the next job prints in.
    virtual PageOrientation Orientation() const = 0;
    virtual void SetOrientation(PageOrientation orientation) = 0;

    // The printable area of the page in device pixels: its top-left corner measured from the
    // paper's (the printing offset) and its size, for the current paper and orientation.
    virtual PixelRect PrintableArea() const = 0;
    // The whole sheet in device pixels, from (0, 0); by default as wide and high as the
    // printable area with its offsets on both sides.
    virtual PixelRect PaperRect() const {
        const PixelRect printable = PrintableArea();
        return {0, 0, printable.right + printable.left, printable.bottom + printable.top};
    }

    // Starts a print job titled `title` on one page and returns the page's canvas, valid
    // until the job ends; throws PrinterIoError when the printer cannot start or another job
    // is under way (kPrinterBusyText).
    virtual Canvas& BeginJob(std::string_view title) = 0;
    // Ends the job; throws PrinterIoError when the output failed.
    virtual void EndJob() = 0;
    // Starts the next page of the job.
    virtual void NewPage() = 0;

    // Whether a print job is under way, and ending it unfinished.
    virtual bool Printing() const = 0;
    virtual void Abort() = 0;

    // Prints the lines as a plain-text document: one line per line from the top of the page,
    // a new page when one is full. Throws PrinterIoError when the output fails.
    virtual void PrintTextLines(std::span<const std::string> lines, const PrinterFont& font) = 0;

    // Runs `first` once, before the printer is first asked about or changed: here at once, the
    // printer being there from the start; a device that makes its printer when first needed
    // runs it then, in place of one given earlier that has not run.
    // NOLINTNEXTLINE(performance-unnecessary-value-param): the overrides keep it
    virtual void BeforeFirstUse(std::function<void()> first) { first(); }

    // The jobs nested on this printer (kept by the printing code).
    PrintJobNesting& JobNesting() { return jobNesting_; }

  private:
    PrintJobNesting jobNesting_;
};

// Whether there is a printer to print on, free for a new job; when there is none, says so with
// how to add one, and when a job is under way, that it is (kPrinterBusyText), and gives false.
// Every print command asks it before any question about the job or change of its settings.
bool PrinterReady(Dialogs& dialogs, const PrinterDevice& printer);

}  // namespace lks::platform
