// The control's symbols against zint's (element by element) and read back by zbarimg.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <string>
#include <vector>

#include "labels/barcode.h"
#include "platform/qt/qt_canvas.h"
#include "tests/platform_qt/offscreen_app.h"

namespace lks::labels {
namespace {

using platform::testing::EnsureGuiApp;
using platform::testing::RunPeer;

// Checks the barcode control in two ways: its column patterns are compared with zint's dump, and
// its printed picture is read back with zbarimg. The control's patterns have one character per
// device column and zint's one per module, so helpers first bring both to a common form: modules,
// narrow and wide elements, or tall and short bars. The literals 9 and 18 in the tests follow from
// this resolution (0.015 x 600 = 9), so changing it means changing them too.
constexpr int kDpi = 600;  // the 0.015 in default bar width: narrow 9, wide 27, gap 18

// Drops the blank margins, which the two sides need not share: "0011010" becomes "1101". A row
// without any bar becomes empty.
std::string Trimmed(const std::string& bits) {
    const auto first = bits.find_first_not_of('0');
    if (first == std::string::npos) return {};
    return bits.substr(first, bits.find_last_not_of('0') - first + 1);
}

// The rows of zint's symbol, one character a module.
std::vector<std::string> ZintRows(const QStringList& arguments) {
    const QString dump = RunPeer("zint", QStringList{"--dump"} + arguments);
    std::vector<std::string> rows;
    for (const QString& line : dump.split('\n', Qt::SkipEmptyParts)) {
        std::string bits;
        for (const QChar c : line) {
            if (c.isSpace()) continue;
            const int nibble = QString(c).toInt(nullptr, 16);
            // Each hex digit holds four modules, highest bit first, so A becomes "1010".
            for (int bit = 3; bit >= 0; --bit) bits += (nibble >> bit) & 1 ? '1' : '0';
        }
        rows.push_back(bits);
    }
    // EXPECT is used because ASSERT returns without a value and so does not compile in a function
    // that returns one.
    EXPECT_FALSE(rows.empty()) << arguments.join(' ').toStdString();
    return rows;
}

// Runs of equal columns as "b" or "s" (bar, space) and "n" or "w" (narrow, wide); a space of
// `gap` columns (the Code 39 character gap) counts as narrow.
std::string Elements(const std::string& columns, int narrow, int gap) {
    // Trimming first makes the element string start and end with a bar.
    const std::string bits = Trimmed(columns);
    std::string elements;
    for (std::size_t i = 0; i < bits.size();) {
        std::size_t end = i;
        while (end < bits.size() && bits[end] == bits[i]) ++end;
        const int run = static_cast<int>(end - i);
        elements += bits[i] == '1' ? 'b' : 's';
        // With narrow 9 and gap 18, a run of 27 ones gives "bw" and 18 zeros give "sn", but 18
        // ones would give "bw": the gap width is accepted for spaces only. Any other width counts
        // as wide.
        elements += run == narrow || (bits[i] == '0' && run == gap) ? 'n' : 'w';
        i = end;
    }
    return elements;
}

// Takes the first column of each module, so the pattern must start on a module edge: with narrow
// 9, eighteen ones and nine zeros become "110".
std::string Modules(const std::string& columns, int narrow) {
    std::string modules;
    for (std::size_t i = 0; i < columns.size(); i += narrow) modules += columns[i];
    return modules;
}

// Type, data and add-on are all set before BuildPatterns, which makes the patterns from them for
// kDpi.
TSSBarcode Built(TBarCodeType type, const std::string& data, const std::string& addOn = {}) {
    TSSBarcode barcode;
    barcode.SetBarCodeType(type);
    barcode.SetData(data);
    barcode.SetAddOn(addOn);
    barcode.BuildPatterns(kDpi);
    return barcode;
}

TEST(BarcodeAgainstZint, Postnet) {
    // The dashes are only in the control's data; zint is given the digits alone.
    for (const auto& [ours, theirs] : {std::pair<std::string, QString>{"62701", "62701"},
                                       {"62701-1234", "627011234"},
                                       {"62701-1234-12", "62701123412"}}) {
        const TSSBarcode barcode = Built(TBarCodeType::bcPostnet, ours);
        std::string bars;
        const std::string& columns = barcode.MainPattern();
        // Counts a bar where a nonzero column follows a zero one or starts the pattern, so its
        // width does not matter. A first column of '2' marks a tall bar.
        for (std::size_t i = 0; i < columns.size(); ++i)
            if (columns[i] != '0' && (i == 0 || columns[i - 1] == '0'))
                bars += columns[i] == '2' ? 'T' : 'S';
        const auto rows = ZintRows({"-b", "POSTNET", "-d", theirs});
        // Must be an ASSERT, since both rows are indexed below. The lower row has every bar and
        // the upper one only the tall bars, so a bar missing above is short.
        ASSERT_EQ(rows.size(), 2U);
        std::string zintBars;
        for (std::size_t i = 0; i < rows[1].size(); ++i)
            if (rows[1][i] == '1') zintBars += rows[0][i] == '1' ? 'T' : 'S';
        EXPECT_EQ(bars, zintBars) << ours;
    }
}

TEST(BarcodeAgainstZint, UpcAndEanWithAddOns) {
    struct Case {
        TBarCodeType type;
        std::string data;
        std::string addOn;
        QStringList zint;
    };
    // zint gets the data without a check digit and works it out. In the first case the control is
    // given a wrong one: for 03600029145 it is 2, not 5, so the symbols match only if the control
    // computes its own.
    const Case cases[] = {
        {TBarCodeType::bcUPC_A, "036000291455", "", {"-b", "UPCA", "-d", "03600029145"}},
        {TBarCodeType::bcUPC_A, "01234567890", "12", {"-b", "UPCA", "-d", "01234567890+12"}},
        {TBarCodeType::bcUPC_A, "01234567890", "52495", {"-b", "UPCA", "-d", "01234567890+52495"}},
        {TBarCodeType::bcEAN_13, "400638133393", "", {"-b", "EANX", "-d", "400638133393"}},
        {TBarCodeType::bcEAN_13, "4006381333931", "07", {"-b", "EANX", "-d", "400638133393+07"}},
        {TBarCodeType::bcEAN_13,
         "978014300723",
         "51299",
         {"-b", "EANX", "-d", "978014300723+51299"}},
    };
    for (const Case& c : cases) {
        const TSSBarcode barcode = Built(c.type, c.data, c.addOn);
        std::string ours = Modules(barcode.MainPattern(), 9);
        // These are nine modules, not nine columns, and must equal the --addongap passed to zint
        // below.
        if (!c.addOn.empty()) ours += std::string(9, '0') + Modules(barcode.AddOnPattern(), 9);
        const auto rows = ZintRows(c.zint + QStringList{"--addongap=9"});
        EXPECT_EQ(Trimmed(ours), Trimmed(rows[0])) << c.data << "+" << c.addOn;
    }
}

TEST(BarcodeAgainstZint, Interleaved2of5WithBearers) {
    TSSBarcode barcode;
    barcode.SetBarCodeType(TBarCodeType::bcInt2of5);
    barcode.SetData("1234567890");
    barcode.SetBearerBars(true);
    barcode.BuildPatterns(kDpi);
    const auto rows = ZintRows({"-b", "C25INTER", "--bind", "-d", "1234567890"});
    // Comparing elements instead of modules leaves out the wide-to-narrow ratio, which may differ
    // between the two; in zint's row any run longer than one module is wide.
    EXPECT_EQ(Elements(barcode.MainPattern(), 9, 18), Elements(rows.back(), 1, 1));
}

TEST(BarcodeAgainstZint, Code39WithItsFrame) {
    for (const std::string data : {"CODE 39-$/+%.", "*ABC123*", "lower"}) {
        const TSSBarcode barcode = Built(TBarCodeType::bcCode39, data);
        // zint adds the framing asterisks itself, so they are taken out of its text. Upper case is
        // expected because "lower" must give the same symbol as "LOWER".
        QString plain = QString::fromStdString(data).toUpper();
        plain.remove('*');
        const auto rows = ZintRows({"-b", "CODE39", "-d", plain});
        EXPECT_EQ(Elements(barcode.MainPattern(), 9, 18), Elements(rows[0], 1, 1)) << data;
    }
}

TEST(BarcodeAgainstZint, Code128SetsShiftsAndSwitches) {
    // Our data names the start and the switches; zint chooses them itself for the same text.
    const std::pair<std::string, QString> cases[] = {
        {"\u00D1AB", "AB"},
        {"\u00D2123456", "123456"},
        {"\u00D0A\u00D4B", "A\\x01B"},
        {"\u00D1a\u00CB\u00D4b", "a\\x01b"},
        {"\u00D1AB\u00CC1234", "AB1234"},
        {"\u00D1abc\u00CE\u00D4\u00D5\u00D6", "abc\\x01\\x02\\x03"},
        {"\u00D0\u00D4\u00D5\u00D6\u00CDabc", "\\x01\\x02\\x03abc"},
        {"\u00D21234\u00CDab", "1234ab"},
        {"\u00D2123456\u00CE\u00D4\u00D5", "123456\\x01\\x02"},
    };
    for (const auto& [ours, theirs] : cases) {
        const TSSBarcode barcode = Built(TBarCodeType::bcCode128, ours);
        const auto rows = ZintRows({"-b", "CODE128", "--esc", "-d", theirs});
        EXPECT_EQ(Trimmed(Modules(barcode.MainPattern(), 9)), Trimmed(rows[0]))
            << theirs.toStdString();
    }
}

// Renders the control on a white picture at 300 pixels per inch and reads it with zbarimg.
QString Decoded(TSSBarcode& barcode, const QString& file) {
    QImage image(1800, 600, QImage::Format_RGB32);
    // 11811 dots per metre is 300 per inch (300 / 0.0254), which makes the picture 6 by 2 inches.
    image.setDotsPerMeterX(11811);
    image.setDotsPerMeterY(11811);
    image.fill(Qt::white);
    {
        // The painter lives in its own block so that it has finished with the image before the
        // image is saved.
        QPainter painter(&image);
        platform::QtCanvas canvas(painter);
        barcode.PrintBarcode(canvas, {}, 0.3F, 0.3F, 0.6F);
    }
    EXPECT_TRUE(image.save(file));
    // --raw leaves out the symbology name, and the two -S options switch on the readers for 2- and
    // 5-digit add-ons.
    return RunPeer("zbarimg", {"-q", "--raw", "-Sean2.enable", "-Sean5.enable", file}).trimmed();
}

TEST(BarcodeDecoded, ZbarReadsEveryLinearSymbology) {
    EnsureGuiApp();
    QTemporaryDir dir;
    struct Case {
        TBarCodeType type;
        std::string data;
        std::string addOn;
        QStringList expected;  // texts zbar must report
    };
    // The UPC and EAN data come without their check digits, while the expected texts include them
    // (2 and 1), so the digits the control adds are tested too.
    const Case cases[] = {
        {TBarCodeType::bcUPC_A, "03600029145", "", {"036000291452"}},
        {TBarCodeType::bcUPC_A, "03600029145", "12", {"036000291452", "12"}},
        {TBarCodeType::bcEAN_13, "400638133393", "52495", {"4006381333931", "52495"}},
        {TBarCodeType::bcInt2of5, "12345678", "", {"12345678"}},
        {TBarCodeType::bcCode39, "LARKSPUR-39", "", {"LARKSPUR-39"}},
        {TBarCodeType::bcCode128, "\u00D1Larkspur \u00CC2026", "", {"Larkspur 2026"}},
    };
    int n = 0;
    for (const Case& c : cases) {
        TSSBarcode barcode;
        barcode.SetBarCodeType(c.type);
        barcode.SetData(c.data);
        barcode.SetAddOn(c.addOn);
        if (c.type == TBarCodeType::bcInt2of5) barcode.SetBearerBars(true);
        const QString read = Decoded(barcode, dir.filePath(QString("code%1.png").arg(n++)));
        // Only containment is checked, so the order in which a main symbol and its add-on are
        // reported does not matter.
        for (const QString& expected : c.expected)
            EXPECT_TRUE(read.contains(expected)) << c.data << ": " << read.toStdString();
    }
}

}  // namespace
}  // namespace lks::labels
