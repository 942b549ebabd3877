/*
 * Holds the shared parts of the editor dialogs: caption lookup by number, the base for commands
 * that run a form on an editor, a label that takes its caption from the lookup, a panel with a
 * grey gradient or image background, and a base form. Captions come from a built-in table first
 * and from the engine's messages otherwise. The panel's setters only store state and request a
 * repaint; paintEvent does the drawing, from the background inwards to the bevels on top.
 */
#include "letters/dialogs/dialog_kit.h"

#include <QPainter>
#include <QPalette>
#include <cmath>
#include <map>
#include <string_view>

#include "richtext/document/engine_messages.h"
#include "richtext/editor/qt/custom_rtf_edit.h"

namespace lks::letters {

namespace {

const std::map<int, std::string_view>& Texts() {
    // Built on first use and then shared. The views point at string literals, which live as long
    // as the program, so new entries must be literals too.
    static const std::map<int, std::string_view> texts = {
        {52000, "OK"},
        {52001, "Cancel"},
        {52010, "Insert Table"},
        {52011, "Number of Columns:"},
        {52012, "Number of Rows:"},
        {52013, "Borders:"},
        {52014, "Width:"},
        {52051, "Alignment"},
        {52070, "Tabs"},
        {52071, "Default tabstop:"},
        {52072, "&Delete"},
        {52073, "Delete &All"},
        {52074, "Tabstop"},
        {52075, "&Insert"},
        {52076, "&Alignment"},
        {52077, "Left"},
        {52078, "Right"},
        {52079, "Center"},
        {52080, "Decimal"},
        {52085, "Bullets"},
        {52090, "Symbol"},
        {52091, "Font"},
    };
    return texts;
}

}  // namespace

// The table wins over ProgramString when both know an id.
std::string DialogText(int id) {
    const auto found = Texts().find(id);
    if (found != Texts().end()) return std::string(found->second);
    return std::string(richtext::ProgramString(id));
}

QString DialogQText(int id) {
    return QString::fromStdString(DialogText(id));
}

// ------------------------------------------------------------------ TRtCustomAttrDlg

void TRtCustomAttrDlg::SetEditBox(richtext::TRtCustomRtfEdit* editor) {
    editBox_ = editor;
    watch_ = editor;
}

// Without an editor the answer is true, so a caller must still check for one before using it. With
// an editor, it must not be read-only and its document must accept changes.
bool TRtCustomAttrDlg::CanExecute() const {
    const richtext::TRtCustomRtfEdit* editor = EditBox();
    if (editor == nullptr) return true;
    return !editor->GetReadOnly() && editor->RtfText().CanChange();
}

// A ModalRunner replaces exec() entirely, and its return value is passed on as the dialog result.
int TRtCustomAttrDlg::RunForm(QDialog& form) const {
    return ModalRunner ? ModalRunner(form) : form.exec();
}

// ------------------------------------------------------------------ TRtResLabel

TRtResLabel::TRtResLabel(const QString& designed, int resourceBase, int resourceIndex,
                         QWidget* parent)
    : QLabel(designed, parent), base_(resourceBase), index_(resourceIndex) {
    // A base of zero or less keeps the designed caption, as does an empty lookup. Base 10 with
    // index 2 reads id 52012, "Number of Rows:".
    if (base_ <= 0) return;
    const QString text = DialogQText(52000 + base_ + index_);
    if (!text.isEmpty()) setText(text);
}

// ------------------------------------------------------------------ TRtShadedPanel

TRtShadedPanel::TRtShadedPanel(QWidget* parent) : QWidget(parent) {
    // Qt does not erase the widget before an opaque paint event, so paintEvent has to cover the
    // whole area itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TRtShadedPanel::SetShadeBothWays(bool value) {
    if (value == shadeBothWays_) return;
    shadeBothWays_ = value;
    update();
}

void TRtShadedPanel::SetHorizontal(bool value) {
    if (value == horizontal_) return;
    horizontal_ = value;
    update();
}

void TRtShadedPanel::SetImageTiled(bool value) {
    if (value == imageTiled_) return;
    imageTiled_ = value;
    update();
}

void TRtShadedPanel::SetImage(const QPixmap& image) {
    // Unlike the other setters this one repaints even for the same value, as pixmaps are not
    // compared.
    image_ = image;
    update();
}

// Resets the gradient and image settings but leaves the bevels, BorderWidth and OnPaint as they
// are.
void TRtShadedPanel::ApplyDefaults() {
    horizontal_ = false;
    shadeBothWays_ = false;
    imageTiled_ = false;
    image_ = QPixmap();
    update();
}

// Runs from 192 at step 0 down to 128 at step == steps; step 50 of 100 gives 192 - 32 = 160. The
// guard avoids a division by zero.
int TRtShadedPanel::GradientLevel(int step, int steps) {
    if (steps <= 0) return 192;
    return 192 - static_cast<int>(std::lround(64.0 * step / steps));
}

void TRtShadedPanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Each visible bevel takes one pixel per side, matching the inset the bevel lambda returns.
    // Two bevels and a BorderWidth of 2 leave the background 4 pixels in.
    const int bevels = (BevelOuter != Bevel::None ? 1 : 0) + (BevelInner != Bevel::None ? 1 : 0);
    const QRect area = rect().adjusted(bevels + BorderWidth, bevels + BorderWidth,
                                       -(bevels + BorderWidth), -(bevels + BorderWidth));
    const QColor panel = palette().color(QPalette::Window);
    if (!image_.isNull()) {
        if (imageTiled_)
            painter.drawTiledPixmap(area, image_, QPoint(0, 0));
        else
            painter.drawPixmap(area, image_);
    } else {
        const int length = horizontal_ ? area.width() : area.height();
        const int steps = shadeBothWays_ ? std::max(length / 2, 1) : std::max(length, 1);
        for (int i = 0; i < length; ++i) {
            // Both ways, the second half mirrors the first: at length 100, steps is 50, i = 49 and
            // i = 50 both give step 49, and i = 99 gives 0. An odd length such as 101 would end at
            // -1, hence the clamp.
            const int step = shadeBothWays_ && i >= steps ? std::max(2 * steps - i - 1, 0) : i;
            const int level = GradientLevel(step, steps);
            const QColor colour(level, level, level);
            if (horizontal_)
                painter.fillRect(area.left() + i, area.top(), 1, area.height(), colour);
            else
                painter.fillRect(area.left(), area.top() + i, area.width(), 1, colour);
        }
    }
    // Runs above the background but below the border and bevels, which overdraw its edges. The
    // same painter is used afterwards, so a handler must undo changes to its transform or
    // clipping.
    if (OnPaint) OnPaint(painter);
    const auto bevel = [&](QRect r, Bevel kind) {
        if (kind == Bevel::None) return r;
        const QColor light = palette().color(QPalette::Light);
        const QColor dark = palette().color(QPalette::Dark);
        const QColor topLeft = kind == Bevel::Raised ? light : dark;
        const QColor bottomRight = kind == Bevel::Raised ? dark : light;
        painter.setPen(topLeft);
        painter.drawLine(r.topLeft(), r.topRight());
        painter.drawLine(r.topLeft(), r.bottomLeft());
        painter.setPen(bottomRight);
        painter.drawLine(r.bottomLeft(), r.bottomRight());
        painter.drawLine(r.topRight(), r.bottomRight());
        return r.adjusted(1, 1, -1, -1);
    };
    QRect r = bevel(rect(), BevelOuter);
    if (BorderWidth > 0) {
        painter.setPen(QPen(panel, BorderWidth));
        painter.setBrush(Qt::NoBrush);
        // The pen is centred on the rectangle, so the rectangle moves in by half the width to fill
        // the strip inside the outer bevel. Width 3 insets it by 1 at the left and top and 2 at
        // the right and bottom.
        painter.drawRect(r.adjusted(BorderWidth / 2, BorderWidth / 2, -(BorderWidth + 1) / 2,
                                    -(BorderWidth + 1) / 2));
        r = r.adjusted(BorderWidth, BorderWidth, -BorderWidth, -BorderWidth);
    }
    bevel(r, BevelInner);
}

// ------------------------------------------------------------------ TRtShadedForm

TRtShadedForm::TRtShadedForm(QWidget* parent) : QDialog(parent) {
    // Clears just the title bar's help button and keeps the other flags QDialog has set.
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
}

}  // namespace lks::letters
