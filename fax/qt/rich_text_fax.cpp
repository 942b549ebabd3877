#include "fax/qt/rich_text_fax.h"

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "fax/fxf_file.h"
#include "platform/qt/qt_canvas.h"
#include "richtext/editor/qt/custom_rtf_edit.h"

namespace lks::fax {

namespace {

constexpr int kDotsX = 204;
// Drawn at fine resolution, so glyphs keep their shape; at standard two drawn rows make one
// scan line.
constexpr int kDrawnDotsY = 196;
constexpr int kTwipsPerInch = 1440;
constexpr int kWhiteAbove = 128;  // grey levels darker than this are black

int DotsPerMeter(int dotsPerInch) {
    return static_cast<int>(std::lround(dotsPerInch / 0.0254));
}

// The page image as fax lines: each drawn row is one fine line; two make a standard one.
FaxPageRaster ToFaxLines(const QImage& page, FaxResolution resolution) {
    const QImage grey = page.convertToFormat(QImage::Format_Grayscale8);
    const int step = resolution == FaxResolution::Fine ? 1 : 2;
    FaxPageRaster lines((grey.height() + step - 1) / step, resolution);
    for (int y = 0; y < grey.height(); ++y) {
        const uchar* row = grey.constScanLine(y);
        for (int x = 0; x < std::min(grey.width(), kFaxLineWidth); ++x)
            if (row[x] < kWhiteAbove) lines.SetPixel(x, y / step);
    }
    return lines;
}

}  // namespace

int WriteRichTextFax(const std::string& fileName, std::string_view rtf, std::string_view stationId,
                     FaxResolution resolution) {
    richtext::TRtCustomRtfEdit editor;
    editor.SetScreenResMode(richtext::TRtScreenResMode::rm1440);
    editor.SetText(rtf);
    editor.Reformat();
    const auto& header = editor.RtfText().Header();
    const int pageHeight = header.PageHeight();
    const int top = header.TopMargin();
    const int body = pageHeight - top - header.BottomMargin();
    if (pageHeight <= 0 || body <= 0) throw std::runtime_error("The page has no room for text");
    const int rows = pageHeight * kDrawnDotsY / kTwipsPerInch;
    // The page is centred on the fax line, as the fax printer's back end places it: a
    // Letter page loses 3 pixels at each edge, an A4 page gets 20 white ones.
    const int shift = (header.PageWidth() * kDotsX / kTwipsPerInch - kFaxLineWidth) / 2;

    FxfWriter writer(fileName, stationId, DosDateTimeNow());
    int pages = 0;
    int32_t start = 0;
    do {
        QImage page(kFaxLineWidth, rows, QImage::Format_RGB32);
        page.setDotsPerMeterX(DotsPerMeter(kDotsX));
        page.setDotsPerMeterY(DotsPerMeter(kDrawnDotsY));
        page.fill(Qt::white);
        int32_t next = 0;
        {
            QPainter painter(&page);
            painter.translate(-shift, 0);
            platform::QtCanvas canvas(painter, kTwipsPerInch, kTwipsPerInch);
            next = editor.PrintLinesOnCanvas(canvas, header.LeftMargin(), 0, start, body, top);
        }
        ToFaxLines(page, resolution).AppendTo(writer);
        ++pages;
        // A line taller than the whole page is left out rather than printed again and again.
        start = next > start ? next : (next > 0 ? start + 1 : 0);
    } while (start > 0);
    writer.Finish();
    return pages;
}

}  // namespace lks::fax
