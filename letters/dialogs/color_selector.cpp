#include "letters/dialogs/color_selector.h"

#include <QMouseEvent>
#include <QPainter>

#include "platform/qt/qt_color.h"
#include "richtext/editor/qt/custom_rtf_edit.h"

namespace lks::letters {

namespace {

constexpr int kBorder = 3;
constexpr int kRows = TRtTColorSelector::kColours / TRtTColorSelector::kColumns;

QRect CellRect(int index) {
    const int column = index % TRtTColorSelector::kColumns;
    const int row = index / TRtTColorSelector::kColumns;
    return {kBorder + column * TRtTColorSelector::kCell, kBorder + row * TRtTColorSelector::kCell,
            TRtTColorSelector::kCell, TRtTColorSelector::kCell};
}

}  // namespace

TRtTColorSelector::TRtTColorSelector(richtext::TRtCustomRtfEdit& editor, QWidget* parent)
    : QDialog(parent, Qt::Popup | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      editor_(editor) {
    setObjectName("RtTColorSelector");
    setWindowTitle("Colors");
    setMouseTracking(true);
    setFixedSize(2 * kBorder + kColumns * kCell, 2 * kBorder + kRows * kCell);
}

int TRtTColorSelector::CellAt(QPoint point) {
    for (int i = 0; i < kColours; ++i)
        if (CellRect(i).contains(point)) return i;
    return -1;
}

void TRtTColorSelector::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Button));
    for (int i = 0; i < kColours; ++i) {
        const QRect cell = CellRect(i);
        p.fillRect(cell.adjusted(2, 2, -2, -2),
                   platform::ToQColor(editor_.RtfText().GetPaletteColor(i)));
        p.setPen(i == hot_ ? Qt::black : palette().color(QPalette::Dark));
        p.setBrush(Qt::NoBrush);
        p.drawRect(cell.adjusted(1, 1, -2, -2));
    }
}

void TRtTColorSelector::mouseMoveEvent(QMouseEvent* event) {
    const int cell = CellAt(event->position().toPoint());
    if (cell != hot_) {
        hot_ = cell;
        update();
    }
}

void TRtTColorSelector::mouseReleaseEvent(QMouseEvent* event) {
    selected_ = CellAt(event->position().toPoint());
    if (selected_ >= 0)
        accept();
    else
        reject();
}

void ShowColorSelector(QWidget* owner, const QWidget& anchor, richtext::TRtCustomRtfEdit* editor,
                       int& colour, const ColorSelectorRunner& run) {
    if (editor == nullptr) return;
    TRtTColorSelector picker(*editor, owner);
    picker.move(anchor.mapToGlobal(QPoint(0, anchor.height())));
    const int result = run ? run(picker) : picker.exec();
    colour = result == QDialog::Accepted ? picker.Selected() : -1;
}

}  // namespace lks::letters
