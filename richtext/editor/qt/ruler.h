#pragma once

#include <QPointer>
#include <QWidget>
#include <array>
#include <cstdint>

#include "platform/small_set.h"
#include "richtext/document/tab_set.h"
#include "richtext/editor/ruler_rules.h"

namespace lks::richtext {

class TRtCustomRtfEdit;
class TRtCustomRuler;

enum class TRtRulerUnit : uint8_t { wrCentimeter, wrInch };
enum class TRtRulerDrawOption : uint8_t { wrShowNumbers, wrShowLines, wrShow3DLines };
using TRtRulerDrawOptions = platform::SmallSet<TRtRulerDrawOption, uint8_t>;
enum class TRtRulerOption : uint8_t {
    wrShowTabSelector,
    wrShowTabStops,
    wrHideIndentMarker,
    rtUseIntervalls,
    rtUpdateAtOnce,
    rtDrawIndentLine,
    rtKeepMarksVisible,
};
using TRtRulerOptions = platform::SmallSet<TRtRulerOption, uint8_t>;

// The scale both rulers draw: units, steps, colours and the editor they follow.
class TRtCustomRuler : public QWidget {
    Q_OBJECT

  public:
    explicit TRtCustomRuler(QWidget* parent = nullptr);

    // Follows an editor (null: none). The ruler reads the editor's page, zoom and current
    // paragraph whenever the editor paints, and changes the document only through it.
    virtual void SetEditor(TRtCustomRtfEdit* editor);
    TRtCustomRtfEdit* Editor() const { return editor_; }
    // Pixels per inch of the scale.
    int32_t Scale() const { return scale_; }
    virtual void SetScale(int32_t pixelsPerInch);
    TRtRulerUnit Units() const { return units_; }
    void SetUnits(TRtRulerUnit units);
    TRtRulerDrawOptions DrawOptions() const { return drawOptions_; }
    void SetDrawOptions(TRtRulerDrawOptions options);
    int32_t InnerBorder() const { return innerBorder_; }
    void SetInnerBorder(int32_t border);
    int32_t XOffset() const { return xOffset_; }
    virtual void SetXOffset(int32_t offset);
    // The shown page band (pixels; the vertical ruler).
    virtual void SetRange(int32_t start, int32_t end);
    int32_t RangeStart() const { return rangeStart_; }
    int32_t RangeEnd() const { return rangeEnd_; }
    // The pixels of one unit and of a quarter unit.
    int32_t UnitStep() const;
    int32_t QuarterStep() const { return quarterStep_; }
    virtual void RebuildScale();
    // Reads the linked editor's state again.
    virtual void Sync() {}

    const QColor& ColorRuler() const { return colorRuler_; }
    void SetColorRuler(QColor value) { colorRuler_ = value; }
    const QColor& ColorTextArea() const { return colorTextArea_; }
    void SetColorTextArea(QColor value) { colorTextArea_ = value; }
    const QColor& ColorLabel() const { return colorLabel_; }
    void SetColorLabel(QColor value) { colorLabel_ = value; }
    const QColor& ColorTableMarker() const { return colorTableMarker_; }
    void SetColorTableMarker(QColor value) { colorTableMarker_ = value; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Ticks from `zero` along one axis, drawn by `tick(position, half length)`.
    template <typename Tick>
    void ForEachTick(int32_t zero, int32_t low, int32_t high, Tick&& tick) const;

    TRtCustomRtfEdit* editor_ = nullptr;
    int32_t scale_ = 96;
    TRtRulerUnit units_ = TRtRulerUnit::wrCentimeter;
    TRtRulerDrawOptions drawOptions_{TRtRulerDrawOption::wrShowNumbers,
                                     TRtRulerDrawOption::wrShowLines};
    int32_t innerBorder_ = 6;
    int32_t xOffset_ = 0;
    int32_t rangeStart_ = 0;
    int32_t rangeEnd_ = 0;
    int32_t quarterStep_ = 6;

  private:
    QColor colorRuler_;
    QColor colorTextArea_;
    QColor colorLabel_ = Qt::black;
    QColor colorTableMarker_;
};

class TRtRuler;

// One draggable marker of the horizontal ruler.
class TIndentMarker final : public QWidget {
    Q_OBJECT

  public:
    TIndentMarker(TRtRuler& ruler, TRulerMarker kind);
    TRulerMarker Kind() const { return kind_; }
    bool Pressed() const { return pressed_; }
    void SetPressedLook(bool look);
    void SetClamped(bool clamped);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    friend class TRtRuler;
    TRtRuler& ruler_;
    TRulerMarker kind_;
    bool pressed_ = false;
    bool pressedLook_ = false;
    bool clamped_ = false;
    bool moveBoth_ = false;
    int lastX_ = 0;  // the mouse's last global x
};

// The tab-kind chooser at the ruler's left end.
class TNewTabkind final : public QWidget {
    Q_OBJECT

  public:
    explicit TNewTabkind(TRtRuler& ruler);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

  private:
    TRtRuler& ruler_;
};

// The horizontal ruler: the scale aligned with the text, the current paragraph's indents as
// draggable markers, its tab stops (a click on the scale adds, changes or removes one) and,
// inside a table, the table's left and right indent.
class TRtRuler final : public TRtCustomRuler {
    Q_OBJECT

  public:
    explicit TRtRuler(QWidget* parent = nullptr);

    TRtRulerOptions Options() const { return options_; }
    void SetOptions(TRtRulerOptions options);
    uint8_t TabKind() const { return tabKind_; }
    void SetTabKind(uint8_t kind);
    int32_t MarkerWidth() const { return markerWidth_; }
    void SetMarkerWidth(int32_t width);
    const QColor& ColorTabStop() const { return colorTabStop_; }
    void SetColorTabStop(QColor value) { colorTabStop_ = value; }
    const QColor& ColorMarker() const { return colorMarker_; }
    void SetColorMarker(QColor value) { colorMarker_ = value; }

    void SetXOffset(int32_t offset) override;
    void RebuildScale() override;
    // The current paragraph's indents (twips); a table's indents when it is in one.
    void ShowParagraph(int32_t first, int32_t left, int32_t right, const RulerIndents* table);
    // Where the page's text and the current paragraph's text area lie (ruler pixels).
    void SetTextGeometry(int32_t origin, int32_t pageTextWidth, int32_t areaLeft,
                         int32_t areaWidth);
    void Sync() override;

    const RulerIndents& Indents() const { return indents_; }
    TIndentMarker& Marker(TRulerMarker kind) { return *markers_[static_cast<std::size_t>(kind)]; }
    TNewTabkind& TabSelector() { return *selector_; }
    // The ruler x of a position in twips from the text area's left edge.
    int32_t XOf(int32_t twips) const;
    // A click on the scale at ruler x.
    void ToggleTabAt(int32_t x);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

  private:
    friend class TIndentMarker;
    int32_t Pixels(int32_t twips) const;
    void PlaceMarkers();
    void MarkerPressed(TIndentMarker& marker, QMouseEvent& event);
    void MarkerMoved(TIndentMarker& marker, QMouseEvent& event);
    void MarkerReleased(TIndentMarker& marker);
    void SendIndents(TIndentMarker& marker, bool live);
    void PaintTab(QPainter& painter, int32_t x, uint8_t kind) const;
    // The line across the editor that shows where a dragged marker lies; hidden when off.
    void ShowIndentLine(const TIndentMarker* marker);

    std::array<TIndentMarker*, 5> markers_{};
    TNewTabkind* selector_;
    RulerIndents indents_;
    bool inTable_ = false;
    uint8_t tabKind_ = 4;
    TRtRulerOptions options_{TRtRulerOption::wrShowTabStops, TRtRulerOption::rtUseIntervalls,
                             TRtRulerOption::rtDrawIndentLine};
    int32_t markerWidth_ = 9;
    int32_t origin_ = 4;
    int32_t pageTextWidth_ = 768;
    int32_t areaLeft_ = 4;
    int32_t areaWidth_ = 768;
    int32_t scaleBottom_ = 16;
    bool geometryKnown_ = false;
    QPointer<QWidget> indentLine_;
    TTabSet shownTabs_;
    QColor colorTabStop_ = Qt::black;
    QColor colorMarker_;
};

// The vertical ruler: a scale along the page height.
class TRtVertRuler final : public TRtCustomRuler {
    Q_OBJECT

  public:
    explicit TRtVertRuler(QWidget* parent = nullptr);
    void SetXOffset(int32_t) override {}
    void Sync() override;

  protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace lks::richtext
