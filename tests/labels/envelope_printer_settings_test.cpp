/*
 * Checks the stored printer settings of an envelope in both directions: as text that is formatted,
 * parsed and kept in a file, and as a state captured from a printer and applied to one. The
 * printer is a fake whose fields the tests set and read directly. Media sizes are counted in
 * tenths of a millimetre, while the text names them in millimetres. Text that breaks the format
 * raises PrinterSettingsError, whereas a printer that is not installed only makes
 * ApplyPrinterSettings return false.
 */
#include "labels/envelope_printer_settings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/doubles/platform/fake_printer_device.h"

namespace lks::labels {
namespace {

namespace fs = std::filesystem;
using platform::FakePrinterDevice;
using platform::PageOrientation;
namespace paper = platform::paper;

// The rejected samples carry this header, apart from the empty text and the one that tests for its
// absence, so that they fail on their option and not on a missing header.
constexpr std::string_view kHeader = "Larkspur printer settings 1\n";

// Office_Laser is the current printer and Envelopes the one to switch to. Paper sizes are in
// tenths of a millimetre, so 1048 by 2413 is 104.8 by 241.3 mm. No trays are listed, which counts
// as a printer that cannot tell them.
FakePrinterDevice EnvelopePrinter() {
    FakePrinterDevice printer;
    printer.name = "Office_Laser";
    printer.installed = {"Office_Laser", "Envelopes"};
    printer.papers = {{paper::kLetter, "Letter", 2159, 2794},
                      {paper::kEnvelope10, "Env10", 1048, 2413},
                      {paper::kEnvelopeDL, "EnvDL", 1100, 2200}};
    return printer;
}

TEST(EnvelopePrinterSettings, FormatsAndParsesEveryOption) {
    const EnvelopePrinterSettings settings{"Envelopes", "Env10", "Manual", 4};
    const std::string text = FormatPrinterSettings(settings);
    // The text is compared whole, so the order of the options is part of the format. The value 4
    // stands for landscape and 3 for portrait.
    EXPECT_EQ(text, std::string(kHeader) +
                        "printer=Envelopes\nmedia=Env10\nInputSlot=Manual\n"
                        "orientation-requested=4\n");
    EXPECT_EQ(ParsePrinterSettings(text), settings);
}

TEST(EnvelopePrinterSettings, RejectsWhatTheFormatDoesNotAllow) {
    const std::string tooLong(128, 'a');
    const std::vector<std::string> bad = {
        "",
        "printer=Envelopes\n",                                 // no header
        std::string(kHeader) + "ppd-file=/etc/passwd\n",       // unknown option
        std::string(kHeader) + "printer=a\nprinter=b\n",       // repeated
        std::string(kHeader) + "printer=My#Printer\n",         // "#" in a printer name
        std::string(kHeader) + "printer=../x\n",               // "/" in a queue name
        std::string(kHeader) + "media= Env10\n",               // blank before the name
        std::string(kHeader) + "media=Custom.0x100mm\n",       // below 1 mm
        std::string(kHeader) + "media=Custom.100x99999mm\n",   // above 1000 mm
        std::string(kHeader) + "media=Custom.100.25x100mm\n",  // two decimals
        std::string(kHeader) + "InputSlot=" + tooLong + "\n",  // too long
        std::string(kHeader) + "orientation-requested=5\n",    // not 3 or 4
        std::string(kHeader) + "printer=a\x01\n",              // control character
        std::string(kHeader) + "printer\n",                    // no "="
        std::string(kHeader) + std::string(5000, '#'),         // larger than 4096 bytes
    };
    for (const std::string& text : bad)
        EXPECT_THROW(ParsePrinterSettings(text), PrinterSettingsError) << text;
}

TEST(EnvelopePrinterSettings, CustomMediaIsBounded) {
    EXPECT_EQ(CustomMediaName({1048, 2413}), "Custom.104.8x241.3mm");
    EXPECT_EQ(ParseCustomMedia("Custom.104.8x241.3mm"), (MediaSize{1048, 2413}));
    // Both limits are allowed: 1 mm is 10 tenths and 1000 mm is 10000. The next two cases lie one
    // tenth outside them.
    EXPECT_EQ(ParseCustomMedia("Custom.1x1000mm"), (MediaSize{10, 10000}));
    EXPECT_FALSE(ParseCustomMedia("Custom.0.9x100mm"));
    EXPECT_FALSE(ParseCustomMedia("Custom.1000.1x100mm"));
    EXPECT_FALSE(ParseCustomMedia("Env10"));
}

TEST(EnvelopePrinterSettings, CapturesThePaperByNameOrAsACustomSize) {
    FakePrinterDevice printer = EnvelopePrinter();
    printer.paperSize = paper::kEnvelope10;
    printer.orientation = PageOrientation::Landscape;
    EXPECT_EQ(CaptureCurrentPrinter(printer),
              (EnvelopePrinterSettings{"Office_Laser", "Env10", "", 4}));

    // A size the printer does not name: 6 x 9 inches, as the fake measures its paper.
    printer.paperSize = paper::kUser;
    // The fake measures in inches: 6 x 25.4 is 152.4 mm and 9 x 25.4 is 228.6 mm.
    printer.paperWidth = 6;
    printer.paperHeight = 9;
    printer.orientation = PageOrientation::Portrait;
    EXPECT_EQ(CaptureCurrentPrinter(printer).media, "Custom.152.4x228.6mm");
}

TEST(EnvelopePrinterSettings, ApplySelectsThePrinterPaperAndOrientation) {
    FakePrinterDevice printer = EnvelopePrinter();
    ASSERT_TRUE(ApplyPrinterSettings({"Envelopes", "EnvDL", "", 4}, printer));
    EXPECT_EQ(printer.name, "Envelopes");
    EXPECT_EQ(printer.paperSize, paper::kEnvelopeDL);
    EXPECT_EQ(printer.orientation, PageOrientation::Landscape);

    // An empty printer name keeps the current printer, and a missing orientation keeps the one set
    // before. The checks after the refused call below depend on both.
    ASSERT_TRUE(ApplyPrinterSettings({"", "Custom.114x162mm", "", std::nullopt}, printer));
    EXPECT_EQ(printer.customPaper, (std::pair{1140, 1620}));

    // A printer no longer installed changes nothing.
    EXPECT_FALSE(ApplyPrinterSettings({"Gone", "Env10", "", 3}, printer));
    // The name and the landscape turn still come from the first call, although the refused
    // settings asked for portrait.
    EXPECT_EQ(printer.name, "Envelopes");
    EXPECT_EQ(printer.orientation, PageOrientation::Landscape);
}

TEST(EnvelopePrinterSettings, TheTrayIsCapturedAndSentOnlyWhereThePrinterHasIt) {
    FakePrinterDevice printer = EnvelopePrinter();
    printer.paperSources = {"Auto", "Tray2", "Manual"};
    printer.paperSource = "Manual";
    EXPECT_EQ(CaptureCurrentPrinter(printer).inputSlot, "Manual");

    printer.paperSource.clear();
    ASSERT_TRUE(ApplyPrinterSettings({"", "Env10", "Tray2", 4}, printer));
    EXPECT_EQ(printer.paperSource, "Tray2");
    // The tray is checked on a finished job as well, since it has to reach the job and not just
    // the printer's state.
    printer.BeginJob("Envelope");
    printer.EndJob();
    EXPECT_EQ(printer.pageJobs.back().paperSource, "Tray2");

    // A tray the printer does not list is not asked for; none brings the default back.
    ASSERT_TRUE(ApplyPrinterSettings({"", "Env10", "Tray9", 4}, printer));
    // An unlisted tray does not make the call fail: it returns true and the earlier Tray2 stays
    // selected.
    EXPECT_EQ(printer.paperSource, "Tray2");
    ASSERT_TRUE(ApplyPrinterSettings({"", "Env10", "", 4}, printer));
    EXPECT_TRUE(printer.paperSource.empty());
    // A printer that cannot tell its trays gets the stored one.
    printer.paperSources.clear();
    ASSERT_TRUE(ApplyPrinterSettings({"", "Env10", "Tray9", 4}, printer));
    EXPECT_EQ(printer.paperSource, "Tray9");
}

TEST(EnvelopePrinterSettings, FileRoundTripAndBadFiles) {
    const fs::path dir = fs::path(testing::TempDir()) / "envelope_printer_settings";
    fs::create_directories(dir);
    const std::string file = (dir / "PrnDrv2.cfg").string();
    const EnvelopePrinterSettings settings{"Envelopes", "Custom.104.8x241.3mm", "", 3};
    SavePrinterSettings(file, settings);
    EXPECT_EQ(LoadPrinterSettings(file), settings);
    // The mask leaves out the set-id and sticky bits. What remains must be exactly read and write
    // for the owner, with nothing for group or others.
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);

    // The earlier binary layout: a 104-byte head with a huge settings length.
    {
        // The last four bytes, FF FF FF 7F, read as a little-endian number are 2147483647, far
        // more than the 104 bytes present. The file also lacks the text header, so loading must
        // end in the same error as for any malformed text.
        std::string head(104, '\0');
        head.replace(0, 4, "Fake");
        head[100] = head[101] = head[102] = '\xff';
        head[103] = '\x7f';
        std::ofstream(file, std::ios::binary) << head;
    }
    EXPECT_THROW(LoadPrinterSettings(file), PrinterSettingsError);
    // A missing file raises the same error type, so a caller needs only one handler.
    EXPECT_THROW(LoadPrinterSettings((dir / "missing.cfg").string()), PrinterSettingsError);
}

}  // namespace
}  // namespace lks::labels
