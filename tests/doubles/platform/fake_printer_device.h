#pragma once

#include <memory>
#include <optional>
#include <utility>

#include "platform/printer_device.h"
#include "tests/doubles/platform/fixed_font_metrics.h"

namespace lks::platform {

// A canvas for tests: records what is drawn and measures text with FixedFontMetrics.
class RecordingCanvas final : public Canvas {
  public:
    struct Text {
        int x = 0;
        int y = 0;
        int angle = 0;
        std::string text;
        FontRequest font;
        Color color;
        int page = 1;  // the page of the job it was drawn on
    };
    struct Line {
        int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
        Color color;
        int width = 1;
    };
    struct Fill {
        PixelRect rect;
        Color color;
    };
    struct Picture {
        PixelRect target;
        Image image;
    };
    // An ellipse or a rounded rectangle, with the pen in force.
    struct Figure {
        enum Kind { Ellipse, RoundRect } kind = Ellipse;
        PixelRect rect;
        int cornerWidth = 0;
        int cornerHeight = 0;
        std::optional<Color> fill;
        bool outline = true;
        Color pen;
        int penWidth = 1;
    };
    // A clip call: PushClip, ExcludeClip (with their rectangles) or PopClip.
    struct ClipCall {
        enum Kind { Push, Exclude, Pop } kind = Push;
        PixelRect rect;
    };

    RecordingCanvas(int dpiX, int dpiY) : dpiX_(dpiX), dpiY_(dpiY) {}

    std::vector<Text> texts;
    std::vector<Line> lines;
    std::vector<Fill> fills;
    std::vector<PixelRect> frames;
    std::vector<Picture> pictures;
    std::vector<Figure> figures;
    std::vector<ClipCall> clipCalls;
    int pages = 1;

    int DpiX() const override { return dpiX_; }
    int DpiY() const override { return dpiY_; }
    void SetPen(Color color, int width) override;
    void MoveTo(int x, int y) override;
    void LineTo(int x, int y) override;
    void FrameRect(const PixelRect& rect) override { frames.push_back(rect); }
    void FillRect(const PixelRect& rect, Color color) override { fills.push_back({rect, color}); }
    void SetFont(const FontRequest& font, Color color) override;
    FontLineMetrics LineMetrics() const override;
    int TextWidth(std::string_view text) const override;
    void TextOut(int x, int y, std::string_view text, int angleDegrees) override;
    void DrawImage(const Image& image, const PixelRect& target) override;
    void Ellipse(const PixelRect& rect, std::optional<Color> fill, bool outline) override {
        figures.push_back({Figure::Ellipse, rect, 0, 0, fill, outline, penColor_, penWidth_});
    }
    void RoundRect(const PixelRect& rect, int cornerWidth, int cornerHeight,
                   std::optional<Color> fill, bool outline) override {
        figures.push_back({Figure::RoundRect, rect, cornerWidth, cornerHeight, fill, outline,
                           penColor_, penWidth_});
    }
    void PushClip(const PixelRect& rect) override { clipCalls.push_back({ClipCall::Push, rect}); }
    void ExcludeClip(const PixelRect& rect) override {
        clipCalls.push_back({ClipCall::Exclude, rect});
    }
    void PopClip() override { clipCalls.push_back({ClipCall::Pop, {}}); }

  private:
    int dpiX_;
    int dpiY_;
    FixedFontMetrics metrics_;
    FontRequest font_;
    Color fontColor_;
    Color penColor_;
    int penWidth_ = 1;
    int penX_ = 0;
    int penY_ = 0;
};

// A printer for tests: prints into memory and can be told to fail.
class FakePrinterDevice final : public PrinterDevice {
  public:
    struct TextJob {
        std::vector<std::string> lines;
        PrinterFont font;
    };
    // A finished graphics job: its title, orientation and what was drawn.
    struct PageJob {
        std::string title;
        PageOrientation orientation = PageOrientation::Portrait;
        std::unique_ptr<RecordingCanvas> canvas;
        // The printer and paper the job was sent with.
        std::string printer;
        std::optional<int> paperSize;
        std::optional<std::pair<int, int>> customPaper;
        std::string paperSource;
    };

    // The current printer; empty (with nothing installed) stands for a system with no printer
    // set up, whose jobs throw NoPrinterError.
    std::string name = "Fake Printer";
    std::vector<std::string> installed{"Fake Printer"};
    int horizontalDpi = 600;
    int verticalDpi = 600;
    std::optional<int> paperSize = paper::kLetter;
    // The paper in inches as it lies in portrait, and the unprintable margin on each side in
    // device pixels.
    double paperWidth = 8.5;
    double paperHeight = 11;
    int marginX = 0;
    int marginY = 0;
    PageOrientation orientation = PageOrientation::Portrait;
    bool printing = false;
    int aborts = 0;
    // The message of the PrinterIoError the next text or graphics job (or the next page of one
    // under way) throws; empty: no failure.
    std::string failWith;
    std::vector<TextJob> jobs;
    std::vector<PageJob> pageJobs;
    // The papers the printer offers and the custom size last set (tenths of a millimetre).
    std::vector<PaperInfo> papers;
    std::optional<std::pair<int, int>> customPaper;
    // The trays the printer offers and the one set.
    std::vector<std::string> paperSources;
    std::string paperSource;
    // Whether the printer makes copies itself, how many it makes, and how many it made of
    // each finished graphics job.
    bool doesCopies = false;
    int copies = 1;
    bool collate = true;
    std::vector<int> jobCopies;

    std::string Name() const override { return name; }
    std::vector<std::string> Printers() const override { return installed; }
    bool SelectPrinter(std::string_view wanted) override;
    int HorizontalDpi() const override { return horizontalDpi; }
    int VerticalDpi() const override { return verticalDpi; }
    std::optional<int> PaperSize() const override { return paperSize; }
    void SetPaperSize(int code) override { paperSize = code; }
    std::vector<PaperInfo> Papers() const override { return papers; }
    void SetCustomPaperSize(int width, int height) override {
        paperSize = paper::kUser;
        customPaper = std::pair{width, height};
    }
    std::vector<std::string> PaperSources() const override { return paperSources; }
    std::string PaperSource() const override { return paperSource; }
    void SetPaperSource(std::string_view tray) override { paperSource = std::string(tray); }
    bool DoesCopies() const override { return doesCopies; }
    int Copies() const override { return copies; }
    void SetCopies(int value) override { copies = value; }
    void SetCollateCopies(bool value) override { collate = value; }
    PageOrientation Orientation() const override { return orientation; }
    void SetOrientation(PageOrientation value) override { orientation = value; }
    PixelRect PrintableArea() const override;
    Canvas& BeginJob(std::string_view title) override;
    void EndJob() override;
    void NewPage() override;
    bool Printing() const override { return printing; }
    void Abort() override;
    void PrintTextLines(std::span<const std::string> lines, const PrinterFont& font) override;

  private:
    std::unique_ptr<PageJob> current_;
};

}  // namespace lks::platform
