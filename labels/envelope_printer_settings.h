#pragma once

// The printer settings kept per envelope ("PrnDrv1.cfg" to "PrnDrv4.cfg") and the printer in
// force at start-up ("PrnInit.cfg"): which printer, and the CUPS options the envelope prints
// with. A UTF-8 text file of at most 4096 bytes:
//
// LINE                          | MEANING
// "Larkspur printer settings 1" | the format and its version
// printer=NAME                  | the printer (no "/", "#", "\\" or quotes)
// media=NAME                    | a paper the queue names, or "Custom.WxHmm" (mm, one decimal)
// InputSlot=NAME                | the tray the envelope feeds from
// orientation-requested=3|4     | portrait (3) or landscape (4)
//
// Every line but the first is optional; unknown keys, repeated keys, control characters,
// values of more than 127 bytes, blanks around a name, a printer name with "/", "#", "\\" or
// quotes and custom sizes outside 1 mm to 1000 mm make the file invalid.

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace lks::platform {
class PrinterDevice;
}  // namespace lks::platform

namespace lks::labels {

// A printer-settings file that cannot be read or holds what the format does not allow.
class PrinterSettingsError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// A paper size in tenths of a millimetre, bounded to 1 mm to 1000 mm each way.
struct MediaSize {
    int width = 0;
    int height = 0;
    friend bool operator==(const MediaSize&, const MediaSize&) = default;
};

struct EnvelopePrinterSettings {
    std::string printer;
    std::string media;
    std::string inputSlot;
    std::optional<int> orientation;  // 3 portrait, 4 landscape
    friend bool operator==(const EnvelopePrinterSettings&,
                           const EnvelopePrinterSettings&) = default;
};

inline constexpr int kMinMediaSize = 10;
inline constexpr int kMaxMediaSize = 10000;

// "Custom.WxHmm" for a size; the size of such a name, nullopt for any other name or a size
// out of bounds.
std::string CustomMediaName(MediaSize size);
std::optional<MediaSize> ParseCustomMedia(std::string_view media);

// The text of the file, and the settings it holds; throws PrinterSettingsError.
std::string FormatPrinterSettings(const EnvelopePrinterSettings& settings);
EnvelopePrinterSettings ParsePrinterSettings(std::string_view text);

// The printer's current selection: its name, its paper (by name when the printer offers one of
// that size, else a custom size) and orientation.
EnvelopePrinterSettings CaptureCurrentPrinter(const platform::PrinterDevice& printer);
// Selects the printer and sets its paper and orientation. False, with nothing changed, when
// the printer is not installed.
bool ApplyPrinterSettings(const EnvelopePrinterSettings& settings,
                          platform::PrinterDevice& printer);

// Reading and writing the file (written atomically, owner only). Reading throws
// PrinterSettingsError for an unreadable, oversized or invalid file.
void SavePrinterSettings(const std::string& file, const EnvelopePrinterSettings& settings);
EnvelopePrinterSettings LoadPrinterSettings(const std::string& file);

}  // namespace lks::labels
