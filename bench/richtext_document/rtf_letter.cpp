/*
 * Generates a large RTF letter as a string, stores it in a temporary folder and times whole
 * conversion processes that read it. Letter, LetterFile and BenchFolder each make their value on
 * first use and keep it, so the benchmarks of one process share one letter and one folder. Both
 * timing functions start their program through RunProgram and mark the benchmark as failed when it
 * returns anything but 0.
 */
#include "bench/richtext_document/rtf_letter.h"

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <vector>

#include "tests/shell/child_process.h"

namespace lks::richtext::bench {
namespace {

std::string LogoHex() {
    // A 96 x 48 pixel, 24-bit device-independent bitmap.
    std::string dib(40, '\0');
    // Writes the value lowest byte first, as the bitmap header requires: 96 becomes 60 00 00 00 in
    // hex.
    auto put32 = [&](std::size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            dib[at + static_cast<std::size_t>(i)] = static_cast<char>(v >> (8 * i));
    };
    put32(0, 40);
    put32(4, 96);
    put32(8, 48);
    dib[12] = 1;
    dib[14] = 24;
    // Three bytes a pixel, in the order blue, green, red. A row takes 96 * 3 = 288 bytes, already
    // a multiple of four, so it needs no padding; another width might. The largest values, 190 and
    // 235, still fit a byte.
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 96; ++x)
            dib += std::string{static_cast<char>(x * 2), static_cast<char>(y * 5), '\x80'};
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    for (std::size_t i = 0; i < dib.size(); ++i) {
        if (i % 64 == 0) hex += "\r\n";
        // Where char is signed, a byte such as 0x80 would be negative and b >> 4 would index
        // before the digits; as unsigned it gives "80".
        const auto b = static_cast<unsigned char>(dib[i]);
        hex.push_back(kDigits[b >> 4]);
        hex.push_back(kDigits[b & 15]);
    }
    return hex;
}

}  // namespace

// The same page count yields the same text. Page breaks go only between pages, so the first page
// has none before it.
std::string MakeRtfLetter(int pages) {
    std::string rtf =
        "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\froman\\fcharset0 Times New Roman;}"
        "{\\f1\\fswiss\\fcharset0 Arial;}{\\f2\\fmodern\\fcharset238 Courier New;}}\r\n"
        "{\\colortbl;\\red0\\green0\\blue0;\\red0\\green64\\blue160;\\red192\\green0\\blue0;}\r\n"
        "{\\stylesheet{\\s0\\f0\\fs24 Normal;}{\\s1\\sbasedon0\\sb240\\sa60\\keepn\\f1\\fs28\\b "
        "Heading 1;}{\\s2\\sbasedon0\\li360 Body;}}\r\n"
        "\\paperw12240\\paperh15840\\margl1440\\margr1440\\margt1440\\margb1440\\deftab720\r\n"
        "{\\header\\pard\\qc\\f1\\fs18 Larkspur Mailings Ltd \\endash  Main Street 1\\par}\r\n"
        "{\\footer\\pard\\qc\\f1\\fs18 Page {\\field{\\*\\fldinst PAGE}{\\fldrslt 1}}\\par}\r\n"
        "\\pard\\qc{\\pict\\dibitmap0\\wbmbitspixel24\\wbmplanes1\\picw96\\pich48\\picwgoal1440"
        "\\pichgoal720" +
        LogoHex() + "}\\par\r\n";
    const std::string sentence =
        "We thank you for your order and confirm delivery of the goods listed below. ";
    for (int page = 0; page < pages; ++page) {
        if (page > 0) rtf += "\\page\r\n";
        rtf += "\\pard\\s1\\sb240\\sa60\\keepn\\f1\\fs28\\b Section " + std::to_string(page + 1) +
               " \\endash  Order {\\i M\\'fcller & S\\'f8ns}\\b0\\par\r\n";
        for (int p = 0; p < 6; ++p) {
            rtf +=
                "\\pard\\s2\\li360\\sa120\\f0\\fs24 Dear {\\field{\\*\\fldinst MERGEFIELD "
                "Name}{\\fldrslt \\'abName\\'bb}}, ";
            for (int s = 0; s < 4; ++s) {
                rtf += s == 1 ? "{\\b " + sentence + "}" : sentence;
            }
            rtf += "Prices in \\u8364?uro.\\par\r\n";
        }
        // One row definition serves the three rows below, since it holds until the next \trowd.
        // The \cellx values are the cells' right edges in twips.
        rtf +=
            "\\trowd\\trgaph108\\trleft0\\clbrdrt\\brdrs\\brdrw10\\cellx3000\\clbrdrt\\brdrs"
            "\\brdrw10\\cellx6000\\clbrdrt\\brdrs\\brdrw10\\cellx9000\r\n";
        // The rows read "Item 1", 10, € 7.50, then 20 and € 10.50, then 30 and € 13.50; \'80 is
        // the euro sign in code page 1252.
        for (int row = 0; row < 3; ++row) {
            rtf += "\\pard\\intbl Item " + std::to_string(row + 1) + "\\cell " +
                   std::to_string(10 * (row + 1)) + "\\cell \\'80 " + std::to_string(row * 3 + 7) +
                   ".50\\cell\\row\r\n";
        }
        // \pard drops \intbl, so this empty paragraph ends the table.
        rtf += "\\pard\\par\r\n";
    }
    rtf += "\\pard Kind regards,\\line Larkspur Mailings\\par}";
    return rtf;
}

const std::filesystem::path& BenchFolder() {
    static const std::filesystem::path folder = [] {
        // mkdtemp writes the folder's final name over the X's, so the pattern has to be a writable
        // array.
        char pattern[] = "/tmp/lks-rtf-bench-XXXXXX";
        if (mkdtemp(pattern) == nullptr) throw std::runtime_error("no temporary folder");
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(BenchFolder(), ec);
        });
        return std::filesystem::path(pattern);
    }();
    return folder;
}

const std::string& Letter() {
    static const std::string letter = MakeRtfLetter(200);
    return letter;
}

const std::filesystem::path& LetterFile() {
    static const std::filesystem::path file = [] {
        std::filesystem::path path = BenchFolder() / "letter.rtf";
        // The stream is a temporary, closed at the end of this statement, so the file is complete
        // before its path is handed out. Binary mode keeps the line ends as generated.
        std::ofstream(path, std::ios::binary) << Letter();
        return path;
    }();
    return file;
}

// Each iteration includes the tool's start and exit. The path comes back even after a failed run,
// so it doesn't prove that the file exists.
std::filesystem::path TimeOurConversion(benchmark::State& state, const char* tool,
                                        const std::string& out) {
    std::filesystem::path path = BenchFolder() / out;
    for (auto _ : state) {
        if (lks::testing::RunProgram({tool, LetterFile().string(), path.string()}) != 0)
            state.SkipWithError("the conversion tool failed");
    }
    return path;
}

void TimeLibreOfficeConversion(benchmark::State& state, const std::string& format) {
    // A profile of its own keeps the run apart from the user's settings and from an office already
    // open, which might otherwise take over the request.
    const std::string profile =
        "-env:UserInstallation=file://" + (BenchFolder() / "profile").string();
    // Filling in the arguments calls LetterFile, so the letter is written before the timing
    // starts.
    const std::vector<std::string> convert{"soffice",
                                           profile,
                                           "--headless",
                                           "--norestore",
                                           "--convert-to",
                                           format,
                                           "--outdir",
                                           (BenchFolder() / "soffice").string(),
                                           LetterFile().string()};
    // The result of this warm-up is ignored; the loop checks its own runs.
    lks::testing::RunProgram(convert);
    for (auto _ : state) {
        if (lks::testing::RunProgram(convert) != 0)
            state.SkipWithError("soffice failed (is libreoffice-writer-nogui installed?)");
    }
}

}  // namespace lks::richtext::bench
