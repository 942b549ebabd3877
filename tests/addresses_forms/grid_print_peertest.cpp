// A grid printed to PDF and read back with pdftotext: the captions at the top of every page,
// the rows per page, and sizes scaled by the true ratio of the resolutions.

#include "addresses/grid_print.h"
#include "platform/qt/qt_printer_device.h"
#include "tests/platform_qt/offscreen_app.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <map>
#include <string>

namespace lks::addresses {
namespace {

using platform::testing::EnsureGuiApp;
using platform::testing::RunPeer;

PrintGrid Grid(int rows) {
    PrintGrid grid;
    grid.columnWidths = {120, 100};
    grid.font = {"Arial", 10};
    grid.cells.push_back({"Name", "City"});
    for (int i = 1; i <= rows; ++i)
        grid.cells.push_back({"Row" + std::to_string(i), i == 7 ? "Smith & Sons" : "Town"});
    grid.rowHeights.assign(grid.cells.size(), 20);
    return grid;
}

QString PageText(const QString& pdf, int page) {
    return RunPeer("pdftotext",
                   {"-f", QString::number(page), "-l", QString::number(page), pdf, "-"});
}

// The left edge in points of the first word of each text on page 1.
std::map<QString, double> WordLefts(const QString& pdf) {
    std::map<QString, double> lefts;
    QXmlStreamReader xml(RunPeer("pdftotext", {"-f", "1", "-l", "1", "-bbox", pdf, "-"}));
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement() || xml.name() != QLatin1String("word")) continue;
        const double left = xml.attributes().value("xMin").toDouble();
        lefts.emplace(xml.readElementText(), left);
    }
    return lefts;
}

// Prints the grid of `rows` rows to a PDF file of the folder at the printer resolution.
QString PrintToPdf(const QTemporaryDir& folder, int rows, std::string_view title, int dpi) {
    EnsureGuiApp();
    QString pdf = folder.filePath("grid.pdf");
    platform::QtPrinterDevice printer(pdf, dpi, dpi);
    PrintStringGrid(Grid(rows), title, 10, printer, 96, 96);
    return pdf;
}

TEST(GridPrintPeerTest, PagesRepeatTheCaptionsAndHoldTheRowsPerPage) {
    QTemporaryDir folder;
    const QString pdf = PrintToPdf(folder, 25, "Members", 600);
    EXPECT_TRUE(RunPeer("pdfinfo", {pdf}).contains(QRegularExpression("Pages:\\s+3\\n")));
    for (int page = 1; page <= 3; ++page) {
        SCOPED_TRACE(page);
        const QString text = PageText(pdf, page);
        EXPECT_TRUE(text.contains("Name")) << text.toStdString();
        EXPECT_TRUE(text.contains("City"));
        EXPECT_EQ(text.contains("Members"), page == 1);
        const int first = (page - 1) * 10 + 1;
        for (int row = 1; row <= 25; ++row) {
            const bool here = row >= first && row < first + 10;
            EXPECT_EQ(text.contains(QRegularExpression("\\bRow" + QString::number(row) + "\\b")),
                      here)
                << row;
        }
    }
    EXPECT_TRUE(PageText(pdf, 1).contains("Smith & Sons"));
    EXPECT_FALSE(PageText(pdf, 1).contains("&&"));

    // The second column starts 121 screen pixels after the first: 121/96 inch at any printer
    // resolution (an integer scale of 6 at 600 dpi would put it at 72.6 points).
    const std::map<QString, double> lefts = WordLefts(pdf);
    ASSERT_TRUE(lefts.contains("Name") && lefts.contains("City"));
    EXPECT_NEAR(lefts.at("City") - lefts.at("Name"), 121.0 / 96 * 72, 0.5);
}

TEST(GridPrintPeerTest, AnEmptyTitlePrintsNoTitleLine) {
    QTemporaryDir folder;
    const QString pdf = PrintToPdf(folder, 3, "", 300);
    const QString text = PageText(pdf, 1).trimmed();
    EXPECT_TRUE(text.startsWith("Name")) << text.toStdString();
}

}  // namespace
}  // namespace lks::addresses
