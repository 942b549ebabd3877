#pragma once

// The print preview (TRtPreview): a grid of Columns x Rows cells, each showing one printed page
// of a linked editor at a zoom or fitted to the cell, with an optional grid and page numbers;
// it follows the view-and-print commands of a linked tool control and can refresh itself while
// the document changes.

#include <QImage>
#include <QPicture>
#include <QTimer>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <utility>

#include "richtext/editor/qt/border_style.h"
#include "richtext/editor/tool_control.h"

class QPainter;

namespace lks::richtext {

class TRtCustomRtfEdit;

// How pages are drawn into the cells (a set of bits).
enum TRtPrintModeBit : uint32_t {
    ppmUseBorders = 1,
    ppmPrintFrame = 2,
    ppmStretchWidth = 4,
    ppmStretchHeight = 8,
    ppmIgnoreSelection = 16,
    ppmDrawSmallAsBlock = 32,
    ppmUseEvents = 64,
    ppmInternPrintPageOnly = 128,
};
inline constexpr uint32_t kDefaultPreviewPrintMode = 63;

// A window without or with a one-pixel border.

// The tool-command groups the preview follows.
inline constexpr int kViewPrintGroup = kToolView;
inline constexpr int kFileGroup = kToolFile;
// Kinds of a tool command: a button went down, or up.
inline constexpr int kButtonDown = selIconDown;
inline constexpr int kButtonUp = selIconUp;

class TRtPreview : public QWidget, public TRtToolTarget {
  public:
    explicit TRtPreview(QWidget* parent = nullptr);
    // Leaves the linked tool control without an editor.
    ~TRtPreview() override;
    TRtPreview(const TRtPreview&) = delete;
    TRtPreview& operator=(const TRtPreview&) = delete;

    // The zoom steps of the zoom buttons: a third up while below 1000, a third down while
    // above 10 (integer division).
    static int ZoomedIn(int zoom) { return zoom < 1000 ? zoom + zoom / 3 : zoom; }
    static int ZoomedOut(int zoom) { return zoom > 10 ? zoom - zoom / 3 : zoom; }
    // The page-number font's pixel height for cells of that height.
    static int PageNumberFontHeight(int cellHeight) { return std::min(cellHeight / 6, 16); }

    TRtCustomRtfEdit* RtRichText() const { return editor_; }
    void SetRtRichText(TRtCustomRtfEdit* editor);
    // The tool control whose buttons send the view-and-print commands here and show the
    // view state; the preview becomes its editor.
    TRtToolControl* RtToolBar() const { return toolBar_; }
    void SetRtToolBar(TRtToolControl* toolBar);

    uint32_t PrintMode() const { return printMode_; }
    void SetPrintMode(uint32_t mode);
    int PageNumber() const { return pageNumber_; }
    // Clamped to 0 .. the last page.
    void SetPageNumber(int page);
    int LastPage() const;
    int Zooming() const { return zooming_; }
    void SetZooming(int zoom);
    // The zoom of the last rendering or measuring.
    int CurrentZooming() const { return currentZoom_; }
    int Columns() const { return columns_; }
    void SetColumns(int columns);
    int Rows() const { return rows_; }
    void SetRows(int rows);
    bool DrawGrid() const { return drawGrid_; }
    void SetDrawGrid(bool draw);
    bool ShowPagenumber() const { return showPageNumber_; }
    void SetShowPagenumber(bool show);
    bool AutoUpdate() const { return timer_.isActive(); }
    void SetAutoUpdate(bool on);
    int AutoUpdateIntervall() const { return autoUpdateInterval_; }
    void SetAutoUpdateIntervall(int ms);
    // bsSingle draws a border round the cells, which lie inside it.
    TBorderStyle BorderStyle() const { return borderStyle_; }
    void SetBorderStyle(TBorderStyle style);
    // Cells are recorded as drawing commands (a picture) instead of pixels.
    bool UseMetafileBuffer() const { return useMetafileBuffer_; }
    void SetUseMetafileBuffer(bool use);
    QColor Color() const { return color_; }
    void SetColor(const QColor& color);
    // A page at the current zoom, in pixels.
    QSize PageSizeInPixels() const { return pageSize_; }
    // The size that shows every cell's page whole at the current zoom.
    QSize ComputedSize() const;

    // The view-and-print commands (kind by reference: 0 when handled).
    void ExecuteToolCommand(int& kind, int group, int number);
    // The same commands as the tool link sends them.
    void ExecuteToolCommand(const void* sender, uint8_t& kind, std::string_view name, int group,
                            int number, int id) override;
    // Combo-box choices mean nothing to a preview.
    void ApplyToolSelection(const void* sender, uint8_t& kind, std::string_view text,
                            int number) override;
    void ToolControlRemoved(const TRtToolControl& control) override;
    // Shows the view state on the tool control.
    void UpdateLinkedControls();
    // The page shown in the cell at a point of the window.
    int PageAt(QPoint point) const;
    QRect CellRect(int column, int row) const;
    // One tick of the refresh timer.
    void RefreshTick();

    void SetOnClose(std::function<void()> value) { onClose_ = std::move(value); }
    void SetOnChangeOptions(std::function<void()> value) { onChangeOptions_ = std::move(value); }
    void SetOnChangePagenumber(std::function<void()> value) {
        onChangePagenumber_ = std::move(value);
    }
    void SetOnChangeCurrentZooming(std::function<void()> value) {
        onChangeCurrentZooming_ = std::move(value);
    }
    void SetOnResize(std::function<void()> value) { onResize_ = std::move(value); }
    void SetOnClickPage(std::function<void(int page)> value) { onClickPage_ = std::move(value); }
    // Draws into a cell after its page (the cell's page index and rectangle on the painter).
    void SetOnDrawPage(std::function<void(QPainter&, int index, const QRect&)> value) {
        onDrawPage_ = std::move(value);
    }
    // Runs the linked editor's printing and printer setup for the print buttons.
    void SetOnPrint(std::function<void()> value) { onPrint_ = std::move(value); }
    void SetOnPrinterSetup(std::function<void()> value) { onPrinterSetup_ = std::move(value); }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    // The zoom that a page is drawn at in a cell of that size.
    int EffectiveZoom(QSize cell) const;
    void Recompute();
    void NoteCurrentZoom(int zoom);
    // Draws page into a cell of that size on painter, the cell's corner at (0, 0).
    void RenderCell(QPainter& painter, const QRect& cell, int page, int zoom);
    void Release(int group, int number);

    TRtCustomRtfEdit* editor_ = nullptr;
    TRtToolControl* toolBar_ = nullptr;
    uint32_t printMode_ = kDefaultPreviewPrintMode;
    int pageNumber_ = 0;
    int zooming_ = 0;
    int currentZoom_ = 0;
    int columns_ = 1;
    int rows_ = 1;
    bool drawGrid_ = true;
    bool showPageNumber_ = false;
    int autoUpdateInterval_ = 1000;
    QColor color_;
    QSize pageSize_;
    QImage buffer_;
    QPicture picture_;
    bool useMetafileBuffer_ = false;
    TBorderStyle borderStyle_ = TBorderStyle::bsNone;
    QTimer timer_;
    std::function<void()> onClose_;
    std::function<void()> onChangeOptions_;
    std::function<void()> onChangePagenumber_;
    std::function<void()> onChangeCurrentZooming_;
    std::function<void()> onResize_;
    std::function<void(int page)> onClickPage_;
    std::function<void(QPainter&, int index, const QRect&)> onDrawPage_;
    std::function<void()> onPrint_;
    std::function<void()> onPrinterSetup_;
};

}  // namespace lks::richtext
