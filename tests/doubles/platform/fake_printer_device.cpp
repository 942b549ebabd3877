/*
 * Keeps drawing calls and print jobs in memory so that a test can read them back. BeginJob puts a
 * job with its own canvas in current_, drawing adds to that canvas, and EndJob moves the job to
 * pageJobs, while Abort drops it. Text jobs need no canvas and go straight to jobs.
 */
#include "tests/doubles/platform/fake_printer_device.h"

#include <algorithm>
#include <cmath>

namespace lks::platform {

void RecordingCanvas::SetPen(Color color, int width) {
    penColor_ = color;
    penWidth_ = width;
}

void RecordingCanvas::MoveTo(int x, int y) {
    penX_ = x;
    penY_ = y;
}

void RecordingCanvas::LineTo(int x, int y) {
    // The pen is copied into the line, so a later SetPen leaves it unchanged. MoveTo then makes
    // this end the start of the next line.
    lines.push_back({penX_, penY_, x, y, penColor_, penWidth_});
    MoveTo(x, y);
}

void RecordingCanvas::SetFont(const FontRequest& font, Color color) {
    font_ = font;
    fontColor_ = color;
}

FontLineMetrics RecordingCanvas::LineMetrics() const {
    return metrics_.LineMetrics(font_, dpiY_);
}

int RecordingCanvas::TextWidth(std::string_view text) const {
    int width = 0;
    // Each byte is measured and rounded alone. Without the cast, a signed char holding 0xC9 would
    // reach CharWidth as 0xFFC9.
    for (const char c : text)
        width += metrics_.CharWidth(font_, static_cast<unsigned char>(c), dpiX_);
    return width;
}

void RecordingCanvas::TextOut(int x, int y, std::string_view text, int angleDegrees) {
    texts.push_back({x, y, angleDegrees, std::string(text), font_, fontColor_, pages});
}

void RecordingCanvas::DrawImage(const Image& image, const PixelRect& target) {
    pictures.push_back({target, image});
}

bool FakePrinterDevice::SelectPrinter(std::string_view wanted) {
    if (std::find(installed.begin(), installed.end(), wanted) == installed.end()) return false;
    name = std::string(wanted);
    return true;
}

PixelRect FakePrinterDevice::PrintableArea() const {
    const bool landscape = orientation == PageOrientation::Landscape;
    const double width = landscape ? paperHeight : paperWidth;
    const double height = landscape ? paperWidth : paperHeight;
    // The far edges are the paper size less one margin: 8.5 inches at 600 dpi with marginX 100
    // runs from 100 to 5000. Landscape swaps the paper's sides but not the margins.
    return {marginX, marginY, static_cast<int>(std::lround(width * horizontalDpi)) - marginX,
            static_cast<int>(std::lround(height * verticalDpi)) - marginY};
}

Canvas& FakePrinterDevice::BeginJob(std::string_view title) {
    // As a system with no printer set up.
    if (name.empty()) throw NoPrinterError();
    if (!failWith.empty()) throw PrinterIoError(failWith);
    // The settings are copied here, so later changes to the device don't reach this job. The
    // returned canvas keeps its address through EndJob, but Abort or another BeginJob destroys it.
    current_ = std::make_unique<PageJob>();
    current_->title = std::string(title);
    current_->orientation = orientation;
    current_->printer = name;
    current_->paperSize = paperSize;
    current_->customPaper = customPaper;
    current_->paperSource = paperSource;
    current_->canvas = std::make_unique<RecordingCanvas>(horizontalDpi, verticalDpi);
    printing = true;
    return *current_->canvas;
}

void FakePrinterDevice::EndJob() {
    if (current_) {
        // Both lists grow together, so jobCopies[i] belongs to pageJobs[i]. The copy count is the
        // one in force now, not at BeginJob.
        pageJobs.push_back(std::move(*current_));
        jobCopies.push_back(copies);
    }
    current_.reset();
    printing = false;
}

void FakePrinterDevice::NewPage() {
    if (!failWith.empty()) throw PrinterIoError(failWith);
    if (current_) ++current_->canvas->pages;
}

void FakePrinterDevice::Abort() {
    ++aborts;
    current_.reset();
    printing = false;
}

void FakePrinterDevice::PrintTextLines(std::span<const std::string> lines,
                                       const PrinterFont& font) {
    if (name.empty()) throw NoPrinterError();
    if (!failWith.empty()) throw PrinterIoError(failWith);
    jobs.push_back({{lines.begin(), lines.end()}, font});
}

}  // namespace lks::platform
