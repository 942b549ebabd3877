#include "fax/qt/rich_text_fax.h"

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <array>
#include <cmath>
#include <stdexcept>

#include "fax/fxf_file.h"
#include "fax/t4_line_encoder.h"
#include "platform/qt/qt_canvas.h"
#include "richtext/editor/qt/custom_rtf_edit.h"

namespace lks::fax {

namespace {

constexpr int kDotsX = 204;
// Drawn at fine resolution, so glyphs keep their shape, and sent at standard: two drawn
// rows make one scan line.
constexpr int kDrawnDotsY = 196;
constexpr int kTwipsPerInch = 1440;
constexpr int kWhiteAbove = 128;  // grey levels darker than this are black

int DotsPerMeter(int dotsPerInch) {
    return static_cast<int>(std::lround(dotsPerInch / 0.0254));
}

// Codes the page image into one standard-resolution FXF page.
void WritePage(FxfWriter& writer, const QImage& page) {
    const QImage grey = page.convertToFormat(QImage::Format_Grayscale8);
    T4LineEncoder encoder;
    std::array<std::uint8_t, kFaxLineWidth / 8> raster{};
    writer.BeginPage(0);
    for (int y = 0; y < grey.height(); y += 2) {
        raster.fill(0);
        for (int drawn = y; drawn < std::min(y + 2, grey.height()); ++drawn) {
            const uchar* row = grey.constScanLine(drawn);
            for (int x = 0; x < std::min(grey.width(), kFaxLineWidth); ++x)
                if (row[x] < kWhiteAbove)
                    raster[static_cast<std::size_t>(x / 8)] |=
                        static_cast<std::uint8_t>(0x80 >> (x % 8));
        }
        writer.WriteImage(encoder.EncodeLine(raster));
    }
    writer.EndPage();
}

}  // namespace

int WriteRichTextFax(const std::string& fileName, std::string_view rtf,
                     std::string_view stationId) {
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
            platform::QtCanvas canvas(painter, kTwipsPerInch, kTwipsPerInch);
            next = editor.PrintLinesOnCanvas(canvas, header.LeftMargin(), 0, start, body, top);
        }
        WritePage(writer, page);
        ++pages;
        // A line taller than the whole page is left out rather than printed again and again.
        start = next > start ? next : (next > 0 ? start + 1 : 0);
    } while (start > 0);
    writer.Finish();
    return pages;
}

}  // namespace lks::fax
