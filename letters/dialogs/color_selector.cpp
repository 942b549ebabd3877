/*
 * Shows a pop-up grid of sixteen palette colours and reports the index picked. Mouse moves store
 * the cell under the pointer in hot_, painting highlights that cell, and releasing the button
 * turns hot_ into selected_ and closes the dialog. ShowColorSelector wraps this for callers: it
 * places the picker, runs it and turns the outcome into an index or -1.
 */
#include "letters/dialogs/color_selector.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include "platform/qt/qt_color.h"
#include "richtext/editor/qt/custom_rtf_edit.h"

namespace lks::letters {

namespace {

constexpr int kRows = TRtTColorSelector::kColours / TRtTColorSelector::kColumns;

// Cell i of the grid, one pixel in from the form's edge.
QRect CellRect(int index) {
    const int column = index % TRtTColorSelector::kColumns;
    const int row = index / TRtTColorSelector::kColumns;
    return {1 + column * TRtTColorSelector::kCell, 1 + row * TRtTColorSelector::kCell,
            TRtTColorSelector::kCell, TRtTColorSelector::kCell};
}

// A one-pixel frame just inside r.
void Frame(QPainter& p, const QRect& r, const QColor& colour) {
    p.setPen(colour);
    p.setBrush(Qt::NoBrush);
    // With a one-pixel pen drawRect covers one pixel more than the given width and height, so the
    // rectangle is shrunk to stay inside r.
    p.drawRect(r.adjusted(0, 0, -1, -1));
}

}  // namespace

TRtTColorSelector::TRtTColorSelector(richtext::TRtCustomRtfEdit& editor, QWidget* parent)
    : QDialog(parent, Qt::Popup | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      editor_(editor) {
    static_assert(kRows == 2);
    setObjectName("RtTColorSelector");
    setWindowTitle("Colors");
    // Without tracking, moves would arrive only while a button is held, and hovering would not
    // update hot_.
    setMouseTracking(true);
    setFixedSize(kWidth, kHeight);
}

int TRtTColorSelector::CellAt(QPoint point) const {
    const int x = point.x();
    const int y = point.y();
    if (x < 2 || x > width() || y < 2 || y > height()) return -1;
    // Point (20, 18) gives 17 / 16 = 1 and 19 / 16 = 1, so index 9. At y = 33 the row is 2 and the
    // index at least 16, which highlights no cell and makes a release cancel.
    return ((y - 1) / kCell) * kColumns + (x - 1) / kCell;
}

void TRtTColorSelector::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QColor face = palette().color(QPalette::Button);
    p.fillRect(rect(), face);
    for (int i = 0; i < kColours; ++i) {
        const bool selected = i == hot_;
        QRect cell = CellRect(i);
        p.fillRect(cell, face);
        Frame(p, cell, face);
        // Three one-pixel rings are drawn from the outside in, leaving 10 x 10 of the 16 x 16 cell
        // for the colour.
        cell.adjust(1, 1, -1, -1);
        Frame(p, cell, selected ? QColor(Qt::blue) : palette().color(QPalette::Dark));
        cell.adjust(1, 1, -1, -1);
        Frame(p, cell, selected ? QColor(Qt::white) : face);
        cell.adjust(1, 1, -1, -1);
        p.fillRect(cell, platform::ToQColor(editor_.RtfText().GetPaletteColor(i)));
    }
}

void TRtTColorSelector::mouseMoveEvent(QMouseEvent* event) {
    const int cell = CellAt(event->position().toPoint());
    if (cell < 0 || cell == hot_) return;
    hot_ = cell;
    update();
}

void TRtTColorSelector::mouseReleaseEvent(QMouseEvent*) {
    // Wherever the mouse is let go: the cell it last moved over, if one of the sixteen.
    selected_ = hot_ >= 0 && hot_ < kColours ? hot_ : -1;
    if (selected_ >= 0)
        accept();
    else
        reject();
}

void TRtTColorSelector::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        selected_ = -1;
        reject();
        return;
    }
    QDialog::keyPressEvent(event);
}

void ShowColorSelector(QWidget* owner, const QWidget& anchor, richtext::TRtCustomRtfEdit* editor,
                       int& colour, const ColorSelectorRunner& run) {
    if (editor == nullptr) return;
    TRtTColorSelector picker(*editor, owner);
    picker.move(anchor.mapToGlobal(QPoint(0, anchor.height())));
    const int result = run ? run(picker) : picker.exec();
    // A runner has to return QDialog::Accepted for the pick to count.
    colour = result == QDialog::Accepted ? picker.Selected() : -1;
}

}  // namespace lks::letters
