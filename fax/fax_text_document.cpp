/*
 * Lays out plain text as fax pages: the text is first cut into lines, then each line is drawn one
 * raster row at a time, encoded and appended to the writer's current page. White rows take the
 * same path, so margins and gaps are ordinary encoded rows. Pages are filled in order until no
 * line is left, and the target file gets its name only when the writer finishes.
 */
#include "fax/fax_text_document.h"

#include <array>
#include <vector>

#include "fax/fax_converter.h"
#include "fax/fxf_file.h"

namespace lks::fax {

namespace {

constexpr std::size_t kCharsPerLine = 80;
constexpr int kLinesPerPage = 50;
constexpr int kTopRows = 60;     // white rows above the first text line
constexpr int kLineSpacing = 4;  // white rows between text lines
constexpr int kBottomRows = 60;

std::vector<std::string> TextLines(std::string_view text) {
    std::vector<std::string> lines;
    std::string line;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            lines.push_back(std::move(line));
            // A moved-from string has an unspecified value, so it is cleared before the next line
            // is collected.
            line.clear();
            continue;
        }
        line += c == '\t' ? ' ' : c;
        if (line.size() == kCharsPerLine) {
            lines.push_back(std::move(line));
            line.clear();
        }
    }
    // Keeps a last line that has no line end; a text ending in LF gains no extra blank line.
    if (!line.empty()) lines.push_back(std::move(line));
    return lines;
}

class PageWriter {
  public:
    PageWriter(FxfWriter& writer, FaxConverter& converter)
        : writer_(writer), converter_(converter) {}

    void WhiteRows(int count) {
        raster_.fill(0);
        for (int i = 0; i < count; ++i) writer_.WriteImage(converter_.EncodeFaxLine(raster_));
    }
    void TextRows(std::string_view text) {
        for (int row = 1; row <= converter_.RowCount(); ++row) {
            raster_.fill(0);
            converter_.RenderTextRow(text, row, raster_);
            writer_.WriteImage(converter_.EncodeFaxLine(raster_));
        }
    }

  private:
    FxfWriter& writer_;
    FaxConverter& converter_;
    std::array<std::uint8_t, kFaxRasterBytes> raster_{};
};

}  // namespace

int WriteTextFax(const std::string& file_name, std::string_view text, std::string_view station_id) {
    std::unique_ptr<FaxConverter> converter = FaxConverter::CreateFaxFontConverter();
    converter->LoadFaxFont(48, false);
    const std::vector<std::string> lines = TextLines(text);
    FxfWriter writer(file_name, station_id, DosDateTimeNow());
    PageWriter page(writer, *converter);
    int pages = 0;
    std::size_t next = 0;
    // The test comes last so that an empty text still makes a page; 120 lines give pages of 50, 50
    // and 20.
    do {
        writer.BeginPage(0);
        page.WhiteRows(kTopRows);
        for (int n = 0; n < kLinesPerPage && next < lines.size(); ++n, ++next) {
            page.TextRows(lines[next]);
            page.WhiteRows(kLineSpacing);
        }
        page.WhiteRows(kBottomRows);
        writer.EndPage();
        ++pages;
    } while (next < lines.size());
    writer.Finish();
    return pages;
}

}  // namespace lks::fax
