/*
 * Keeps a printer selection as a short text and moves it between that text, a file and a live
 * printer device. ParsePrinterSettings is the one gate for the text: it checks the shape of the
 * lines and TakeSetting applies the rule of each key. FormatPrinterSettings sends its own output
 * through the same gate, so text that loading would refuse is not saved. CaptureCurrentPrinter
 * fills the settings from a device and ApplyPrinterSettings sets them on one, choosing the printer
 * before its tray, orientation and paper. Sizes are whole tenths of a millimetre.
 */
#include "labels/envelope_printer_settings.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <set>
#include <vector>

#include "platform/atomic_file.h"
#include "platform/printer_device.h"

namespace lks::labels {

namespace {

constexpr std::string_view kHeader = "Larkspur printer settings 1";
// The error text in ParsePrinterSettings spells this number out, so the two must change together.
constexpr size_t kMaxFileSize = 4096;
constexpr size_t kMaxValueSize = 127;

[[noreturn]] void Invalid(const std::string& why) {
    throw PrinterSettingsError("Invalid printer settings: " + why);
}

bool HasControlCharacters(std::string_view text) {
    for (const char c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return true;
    return false;
}

// A printer name: printable, without "/", "#", "\\" or quotes.
bool ValidQueueName(std::string_view name) {
    if (name.empty() || HasControlCharacters(name)) return false;
    return name.find_first_of("/#\\'\"") == std::string_view::npos;
}

// A media or tray name as the printer names it: no blank at either end.
bool ValidName(std::string_view name) {
    // The test for empty has to come first, as front() and back() need at least one character.
    return !name.empty() && !HasControlCharacters(name) && name.front() != ' ' &&
           name.back() != ' ';
}

// A length in millimetres with at most one decimal, as tenths.
std::optional<int> ParseTenths(std::string_view text) {
    const size_t point = text.find('.');
    const std::string_view whole = text.substr(0, point);
    std::string_view tenth;
    if (point != std::string_view::npos) {
        tenth = text.substr(point + 1);
        if (tenth.size() != 1) return std::nullopt;
    }
    // "241.3" gives 2413 and "210" gives 2100, while "5.", ".5" and "12.34" are refused. Five
    // digits at most keep the result within 999999, so it can't overflow.
    if (whole.empty() || whole.size() > 5) return std::nullopt;
    int value = 0;
    const auto [end, error] = std::from_chars(whole.data(), whole.data() + whole.size(), value);
    // Trailing characters such as in "12a" are refused here, but from_chars accepts a minus sign:
    // "-5.3" comes out as -47, and it is InBounds that turns it down.
    if (error != std::errc{} || end != whole.data() + whole.size()) return std::nullopt;
    int decimal = 0;
    if (!tenth.empty()) {
        if (tenth[0] < '0' || tenth[0] > '9') return std::nullopt;
        decimal = tenth[0] - '0';
    }
    return value * 10 + decimal;
}

bool InBounds(int tenths) {
    return tenths >= kMinMediaSize && tenths <= kMaxMediaSize;
}

std::string Tenths(int tenths) {
    // 2413 becomes "241.3" and 2100 becomes "210.0". Sizes must not be negative, or the remainder
    // would bring a second minus sign.
    return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10);
}

}  // namespace

std::string CustomMediaName(MediaSize size) {
    return "Custom." + Tenths(size.width) + "x" + Tenths(size.height) + "mm";
}

std::optional<MediaSize> ParseCustomMedia(std::string_view media) {
    constexpr std::string_view prefix = "Custom.";
    constexpr std::string_view suffix = "mm";
    if (!media.starts_with(prefix) || !media.ends_with(suffix)) return std::nullopt;
    // Prefix and suffix can't overlap, so the length never wraps below zero.
    // "Custom.241.3x104.8mm" leaves "241.3x104.8", which is split at the first "x" into 2413 and
    // 1048.
    media = media.substr(prefix.size(), media.size() - prefix.size() - suffix.size());
    const size_t x = media.find('x');
    if (x == std::string_view::npos) return std::nullopt;
    const auto width = ParseTenths(media.substr(0, x));
    const auto height = ParseTenths(media.substr(x + 1));
    if (!width || !height || !InBounds(*width) || !InBounds(*height)) return std::nullopt;
    return MediaSize{*width, *height};
}

std::string FormatPrinterSettings(const EnvelopePrinterSettings& settings) {
    std::string text(kHeader);
    text += '\n';
    const auto add = [&text](std::string_view key, const std::string& value) {
        // Unset fields are left out, because the parser refuses an empty value.
        if (!value.empty()) text += std::string(key) + "=" + value + "\n";
    };
    add("printer", settings.printer);
    add("media", settings.media);
    add("InputSlot", settings.inputSlot);
    if (settings.orientation) add("orientation-requested", std::to_string(*settings.orientation));
    // What is written must read back.
    (void)ParsePrinterSettings(text);
    return text;
}

namespace {

// Takes one checked key and its value into settings.
void TakeSetting(EnvelopePrinterSettings& settings, std::string_view key, std::string_view value) {
    if (key == "printer") {
        if (!ValidQueueName(value)) Invalid("the printer name is not allowed");
        settings.printer = value;
    } else if (key == "media") {
        // A name that begins with "Custom." must hold a valid size, so a mistyped one is not taken
        // for a paper's name.
        if (!ValidName(value) || (value.starts_with("Custom.") && !ParseCustomMedia(value)))
            Invalid("the media \"" + std::string(value) + "\" is not allowed");
        settings.media = value;
    } else if (key == "InputSlot") {
        if (!ValidName(value)) Invalid("the tray name is not allowed");
        settings.inputSlot = value;
    } else if (key == "orientation-requested") {
        if (value != "3" && value != "4") Invalid("the orientation must be 3 or 4");
        settings.orientation = value[0] - '0';
    } else {
        Invalid("the option \"" + std::string(key) + "\" is not known");
    }
}

}  // namespace

EnvelopePrinterSettings ParsePrinterSettings(std::string_view text) {
    if (text.size() > kMaxFileSize) Invalid("the file is larger than 4096 bytes");
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        lines.push_back(text.substr(0, end));
        // A newline at the very end adds no extra line, and an empty text gives no lines at all,
        // which the header check refuses.
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    }
    if (lines.empty() || lines.front() != kHeader) Invalid("not a printer settings file");
    EnvelopePrinterSettings settings;
    std::set<std::string_view> seen;
    for (size_t i = 1; i < lines.size(); ++i) {
        const std::string_view line = lines[i];
        if (line.empty()) continue;
        // The first "=" splits the line, so a value may itself contain "=".
        const size_t equals = line.find('=');
        if (equals == std::string_view::npos) Invalid("a line without \"=\"");
        const std::string_view key = line.substr(0, equals);
        const std::string_view value = line.substr(equals + 1);
        if (!seen.insert(key).second) Invalid("\"" + std::string(key) + "\" is repeated");
        if (value.empty() || value.size() > kMaxValueSize || HasControlCharacters(value))
            Invalid("the value of \"" + std::string(key) + "\" is not allowed");
        TakeSetting(settings, key, value);
    }
    return settings;
}

EnvelopePrinterSettings CaptureCurrentPrinter(const platform::PrinterDevice& printer) {
    EnvelopePrinterSettings settings;
    const std::string name = printer.Name();
    // Name and tray are taken only if the parser would accept them; otherwise the field stays
    // empty and the rest can still be saved.
    if (ValidQueueName(name) && name.size() <= kMaxValueSize) settings.printer = name;
    const platform::PixelRect paper = printer.PaperRect();
    const bool landscape = printer.Orientation() == platform::PageOrientation::Landscape;
    settings.orientation = landscape ? 4 : 3;
    const std::string tray = printer.PaperSource();
    if (ValidName(tray) && tray.size() <= kMaxValueSize) settings.inputSlot = tray;
    const auto tenths = [](int pixels, int dpi) {
        // 2550 pixels at 300 dpi give 2159, that is 215.9 mm. A resolution of 0 gives 0, which is
        // below kMinMediaSize and so never becomes a custom size.
        return dpi > 0 ? static_cast<int>(std::lround(pixels * 254.0 / dpi)) : 0;
    };
    int width = tenths(paper.right - paper.left, printer.HorizontalDpi());
    int height = tenths(paper.bottom - paper.top, printer.VerticalDpi());
    // Sizes are compared and stored upright, so a landscape page has its sides swapped back.
    if (landscape) std::swap(width, height);
    const std::optional<int> code = printer.PaperSize();
    // The paper of the printer's code first, else one of the same size (within 0.2 mm).
    const std::vector<platform::PaperInfo> papers = printer.Papers();
    // Stores the name of the first matching paper and tells whether there was one; a match whose
    // name can't be stored is passed over.
    const auto named = [&](auto matches) {
        for (const platform::PaperInfo& offered : papers)
            if (matches(offered) && ValidName(offered.name) &&
                offered.name.size() <= kMaxValueSize) {
                settings.media = offered.name;
                return true;
            }
        return false;
    };
    // The code kUser stands for no particular paper, so such a printer is matched by size.
    if (code && *code != platform::paper::kUser &&
        named([&](const platform::PaperInfo& offered) { return offered.code == *code; }))
        return settings;
    if (named([&](const platform::PaperInfo& offered) {
            // Both sides must agree: 2159 matches 2161 but not 2162.
            return std::abs(offered.width - width) <= 2 && std::abs(offered.height - height) <= 2;
        }))
        return settings;
    if (InBounds(width) && InBounds(height)) settings.media = CustomMediaName({width, height});
    return settings;
}

bool ApplyPrinterSettings(const EnvelopePrinterSettings& settings,
                          platform::PrinterDevice& printer) {
    // The printer comes first, so a failed selection returns before any other setting is touched.
    if (!settings.printer.empty() && printer.Name() != settings.printer &&
        !printer.SelectPrinter(settings.printer))
        return false;
    if (!settings.inputSlot.empty()) {
        // A tray the printer does not list is not asked for; one that cannot tell gets it.
        const std::vector<std::string> trays = printer.PaperSources();
        if (trays.empty() ||
            std::find(trays.begin(), trays.end(), settings.inputSlot) != trays.end())
            printer.SetPaperSource(settings.inputSlot);
    } else {
        // Without this call the tray chosen for an earlier envelope would stay in force.
        printer.SetPaperSource({});
    }
    if (settings.orientation)
        printer.SetOrientation(*settings.orientation == 4 ? platform::PageOrientation::Landscape
                                                          : platform::PageOrientation::Portrait);
    if (const auto custom = ParseCustomMedia(settings.media)) {
        printer.SetCustomPaperSize(custom->width, custom->height);
    } else if (!settings.media.empty()) {
        // The name must match exactly. A paper coded kUser is set by its measurements, as its code
        // doesn't tell its size. If no paper has the name, the current one is kept and the result
        // is still true.
        for (const platform::PaperInfo& offered : printer.Papers())
            if (offered.name == settings.media) {
                if (offered.code != platform::paper::kUser)
                    printer.SetPaperSize(offered.code);
                else if (InBounds(offered.width) && InBounds(offered.height))
                    printer.SetCustomPaperSize(offered.width, offered.height);
                break;
            }
    }
    return true;
}

void SavePrinterSettings(const std::string& file, const EnvelopePrinterSettings& settings) {
    // The text is formatted before the write is called, so invalid settings throw with the old
    // file untouched.
    platform::WriteFileAtomicallyOwnerOnly(file, FormatPrinterSettings(settings));
}

EnvelopePrinterSettings LoadPrinterSettings(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw PrinterSettingsError("Can't open " + file);
    // One byte more than allowed is read, so that the parser notices a longer file. With exactly
    // 4096, a file of 5000 bytes would be cut and parsed as if it were whole.
    std::string text(kMaxFileSize + 1, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<size_t>(in.gcount()));
    return ParsePrinterSettings(text);
}

}  // namespace lks::labels
