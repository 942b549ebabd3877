#include <gtest/gtest.h>

#include <QFont>
#include <QFontMetricsF>
#include <QProcess>
#include <QStringList>
#include <cmath>
#include <vector>

#include "platform/font_substitutes.h"
#include "platform/qt/qt_font_metrics.h"
#include "tests/platform_qt/offscreen_app.h"

namespace lks::platform {
namespace {

std::vector<int32_t> Advances(const QtFontMetrics& metrics, const FontRequest& font, int dpi) {
    std::vector<int32_t> out;
    for (char16_t c = 0x20; c < 0x250; ++c) out.push_back(metrics.CharWidth(font, c, dpi));
    for (char16_t c : u"€‘’“”–—…•ĀŁŒœŸžΩАЯ") out.push_back(metrics.CharWidth(font, c, dpi));
    return out;
}

TEST(QtFontMetricsTest, ArialIsMeasuredWithLiberationSansAdvances) {
    testing::EnsureGuiApp();
    const QtFontMetrics metrics;
    const FontRequest arial{"Arial", 12};
    // Liberation Sans shares Arial's advances (2048 units an em): A 1366, blank 569, i 455.
    // 12 points at 96 dots per inch are 16 pixels an em.
    EXPECT_EQ(metrics.CharWidth(arial, u'A', 96), 11);
    EXPECT_EQ(metrics.CharWidth(arial, u' ', 96), 4);
    EXPECT_EQ(metrics.CharWidth(arial, u'i', 96), 4);
    // At 1440 per inch: 240 twips an em.
    EXPECT_EQ(metrics.CharWidth(arial, u'A', 1440), 160);
    EXPECT_EQ(metrics.CharWidth(arial, u'W', 1440), 227);  // 1933 units
    const FontLineMetrics line = metrics.LineMetrics(arial, 1440);
    EXPECT_GT(line.Ascent, 200);
    EXPECT_EQ(line.Height, line.Ascent + line.Descent);
    EXPECT_EQ(line.Charset, 0);
}

TEST(QtFontMetricsTest, AdvancesAreStableAcrossInstancesAndBeyondWindows1252) {
    testing::EnsureGuiApp();
    const FontRequest fonts[] = {
        {"Times New Roman", 11}, {"Courier New", 10, true}, {"Arial", 9, false, true}};
    for (const FontRequest& font : fonts) {
        const std::vector<int32_t> first = Advances(QtFontMetrics(), font, 1440);
        EXPECT_EQ(Advances(QtFontMetrics(), font, 1440), first) << font.Family;
        // Letters beyond Latin-1 have real advances, not a placeholder's.
        EXPECT_GT(QtFontMetrics().CharWidth(font, u'Ł', 1440), 0);
    }
    // Courier New is monospaced: every printable character of the range has the same advance.
    const QtFontMetrics metrics;
    for (char16_t c : u"AiW€Ω") EXPECT_EQ(metrics.CharWidth({"Courier New", 10}, c, 1440), 120);
}

// Control characters are measured in the face alone; every font here gives them the advance
// that measuring with the stand-in fonts gives.
TEST(QtFontMetricsTest, ControlCharactersMeasureAsWithStandInFonts) {
    testing::EnsureGuiApp();
    const QtFontMetrics metrics;
    for (const char* family : {"Arial", "Times New Roman", "Courier New", "Symbol"}) {
        const FontRequest font{family, 10};
        QFont merged(QString::fromStdString(SubstituteFontFamily(family)));
        merged.setPixelSize(2048);
        merged.setHintingPreference(QFont::PreferNoHinting);
        merged.setKerning(false);
        const QFontMetricsF withStandIns(merged);
        for (char16_t c = 0; c < 0xA0; c = c == 0x1F ? 0x7F : c + 1) {
            const double twips = withStandIns.horizontalAdvance(QChar(c)) * 10 * 20 / 2048;
            EXPECT_EQ(metrics.CharWidth(font, c, 1440), std::lround(twips))
                << family << " U+" << std::hex << static_cast<int>(c);
        }
    }
}

// A second process measures the same: the advances do not depend on what ran before.
TEST(QtFontMetricsTest, AdvancesAreTheSameInAFreshProcess) {
    testing::EnsureGuiApp();
    if (qEnvironmentVariableIsSet("LKS_FONT_METRICS_CHILD")) GTEST_SKIP();
    const QtFontMetrics metrics;
    QString expected;
    for (int32_t w : Advances(metrics, {"Arial", 10}, 1440)) expected += QString::number(w) + ' ';
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("LKS_FONT_METRICS_CHILD", "1");
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(),
                {"--gtest_filter=QtFontMetricsTest.PrintArialAdvances"});
    ASSERT_TRUE(child.waitForFinished(60000));
    const QString out = QString::fromUtf8(child.readAllStandardOutput());
    EXPECT_TRUE(out.contains("advances: " + expected + "\n")) << out.toStdString();
}

TEST(QtFontMetricsTest, PrintArialAdvances) {
    testing::EnsureGuiApp();
    if (!qEnvironmentVariableIsSet("LKS_FONT_METRICS_CHILD")) GTEST_SKIP();
    QString line;
    for (int32_t w : Advances(QtFontMetrics(), {"Arial", 10}, 1440))
        line += QString::number(w) + ' ';
    std::printf("advances: %s\n", line.toUtf8().constData());
}

}  // namespace
}  // namespace lks::platform
