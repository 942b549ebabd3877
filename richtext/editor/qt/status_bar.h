#pragma once

#include <QWidget>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "richtext/editor/status_items.h"

namespace lks::richtext {

enum class TRtStatusItemAlign : uint8_t { salClient, salTop, salCenter, salBottom };
enum class TRtS3DText : uint8_t { s3dNone, s3dUpper, s3dLower };

// (bar, item's line, kind, text, x, y, width, button, modifiers)
using TRtStatusBarSelectEvent =
    std::function<void(QWidget& bar, int index, TRtStatusItemCont typ, const std::string& name,
                       int x, int y, int w, Qt::MouseButton& button, Qt::KeyboardModifiers& shift)>;

// A status bar described by item lines (see ParseStatusItems): a row of framed texts and an
// optional progress gauge and size grip. The window code sets the texts by kind and hears of
// clicks on items.
class TRtStatusBarBasic : public QWidget {
    Q_OBJECT

  public:
    explicit TRtStatusBarBasic(QWidget* parent = nullptr);

    const std::vector<std::string>& Strings() const { return strings_; }
    void SetStrings(std::vector<std::string> lines);
    TRtStatusItemAlign StringsAlign() const { return align_; }
    virtual void SetStringsAlign(TRtStatusItemAlign align);
    bool ShowGauge() const { return showGauge_; }
    void SetShowGauge(bool show);
    bool ShowSizer() const { return showSizer_; }
    void SetShowSizer(bool show);
    int32_t GaugeValue() const { return gaugeValue_; }
    void SetGaugeValue(int32_t value);
    int32_t GaugeWidth() const { return gaugeWidth_; }
    void SetGaugeWidth(int32_t width);

    void SetOnSelection(TRtStatusBarSelectEvent value) { onSelection_ = std::move(value); }
    void SetOnUpdate(std::function<void(QWidget& bar)> value) { onUpdate_ = std::move(value); }

    // Gives the first item of the kind the text (when one is given); false when no item has
    // that kind.
    bool SetItemText(TRtStatusItemCont kind, const std::string* text);
    bool SetItemText(TRtStatusItemCont kind, const std::string& text) {
        return SetItemText(kind, &text);
    }
    // The first item of a kind; null when none has it.
    const TRtStatusItem* Item(TRtStatusItemCont kind) const;
    const std::vector<TRtStatusItem>& Items() const { return items_; }
    // The text band, from its top to its bottom (pixels).
    int BandTop() const { return bandTop_; }
    int BandBottom() const { return bandBottom_; }
    // Fires OnUpdate.
    void UpdateItems();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

    virtual void PaintGauge(QPainter& painter);
    virtual void PaintSizer(QPainter& painter);
    virtual void PaintItem(QPainter& painter, const TRtStatusItem& item);
    virtual void PaintItems(QPainter& painter);
    virtual void AdjustHeight();
    // Lays the items out after a change of items or size.
    virtual void Changed() {}

    void ReadItems();
    void BasicPaintItems(QPainter& painter);
    void BasicPaintItem(QPainter& painter, const TRtStatusItem& item);
    void PaintGaugeIn(QPainter& painter, QRect rect);

    std::vector<TRtStatusItem> items_;
    QRect gaugeRect_;
    int bandTop_ = 1;
    int bandBottom_ = 19;

  private:
    std::vector<std::string> strings_;
    TRtStatusItemAlign align_ = TRtStatusItemAlign::salClient;
    bool showGauge_ = false;
    bool showSizer_ = false;
    int32_t gaugeValue_ = 0;
    int32_t gaugeWidth_ = 100;
    TRtStatusBarSelectEvent onSelection_;
    std::function<void(QWidget& bar)> onUpdate_;
};

class TRtStatusBar : public TRtStatusBarBasic {
    Q_OBJECT

  public:
    using TRtStatusBarBasic::TRtStatusBarBasic;
};

// The status bar the program's windows use: items in the bar's full height, stretched across
// it, optionally with embossed text.
class TRtAltStatusBar final : public TRtStatusBar {
    Q_OBJECT

  public:
    explicit TRtAltStatusBar(QWidget* parent = nullptr);

    TRtS3DText Text3D() const { return text3D_; }
    void SetText3D(TRtS3DText value);
    // Draws as the basic bar.
    bool AlternateStyle() const { return alternate_; }
    void SetAlternateStyle(bool value);

  protected:
    void PaintGauge(QPainter& painter) override;
    void PaintItem(QPainter& painter, const TRtStatusItem& item) override;
    void PaintItems(QPainter& painter) override;
    void AdjustHeight() override {}
    void Changed() override;

  private:
    TRtS3DText text3D_ = TRtS3DText::s3dNone;
    bool alternate_ = false;
};

}  // namespace lks::richtext
