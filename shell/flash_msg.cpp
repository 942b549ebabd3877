/*
 * Shows a short notice in the middle of the parent window and takes it away again by timer. Flash
 * sizes and places the label, enters the warning phase and starts the ticks; Tick then moves the
 * phase from 1 to 2 and back to 0. ColorTime and WarningTime both count from the start of the
 * flash, so the normal colours last only for the difference between them.
 */
#include "shell/flash_msg.h"

#include <QApplication>

#include "shell/shell_fonts.h"

namespace lks::shell {

namespace {
constexpr int kTickMs = 100;
}

TFlashMsg::TFlashMsg(QWidget* parent, std::unique_ptr<IntervalTimer> timer)
    : QLabel(parent), timer_(std::move(timer)) {
    Beep = [] { QApplication::beep(); };
    setObjectName("FlashMsg");
    resize(30, 30);
    setText("FM");
    setAlignment(Qt::AlignCenter);
    setFont(MakeFont("Arial", 10, true));
    setAutoFillBackground(true);
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    ShowColors(normalBackground_, normalText_);
    hide();
}

void TFlashMsg::SetNormalColors(const QColor& background, const QColor& text) {
    normalBackground_ = background;
    normalText_ = text;
    // In the warning phase the new colours are only stored; Tick applies them when that phase
    // ends.
    if (phase_ != 1) ShowColors(background, text);
}

QColor TFlashMsg::CurrentBackground() const {
    return palette().color(QPalette::Window);
}

QColor TFlashMsg::CurrentText() const {
    return palette().color(QPalette::WindowText);
}

void TFlashMsg::ShowColors(const QColor& background, const QColor& text) {
    QPalette p = palette();
    p.setColor(QPalette::Window, background);
    p.setColor(QPalette::WindowText, text);
    setPalette(p);
}

void TFlashMsg::Flash(const QString& text) {
    // A notice that is still showing wins: the new text is dropped, not queued.
    if (isVisible()) return;
    QWidget* form = parentWidget();
    if (form == nullptr || !form->isWindow()) throw EInvalidCast();

    const QFontMetrics metrics(font());
    const int textWidth = metrics.horizontalAdvance(text);
    const int textHeight = metrics.height();
    // The label only grows. At 30 pixels wide, a text of 50 makes it 70, a text of 25 leaves it
    // alone, and it keeps the larger size for later notices.
    if (width() < textWidth) resize(textWidth + 20, height());
    if (height() < textHeight) resize(width(), textHeight + 20);

    const QSize outer = form->frameGeometry().size();
    move(outer.width() / 2 - width() / 2, outer.height() / 2 - height() / 2);

    // A notice interrupted while in its warning phase (hidden from outside) starts afresh
    // instead of waiting for the old one.
    timer_->Stop();
    show();

    setText(text);
    elapsed_ = 0;
    phase_ = 1;
    ShowColors(WarningBGColor, WarningFGColor);
    // Paints at once, so the warning colours are on screen before the beep and without waiting for
    // the event loop.
    repaint();

    if (DoBeep && Beep) Beep();
    timer_->Start(std::chrono::milliseconds(kTickMs), [this] { Tick(); });
}

void TFlashMsg::Tick() {
    elapsed_ += kTickMs;
    // The comparison is strict, so a time of 300 runs out at the fourth tick, at 400 ms.
    if (phase_ == 1 && elapsed_ > ColorTime) {
        ShowColors(normalBackground_, normalText_);
        phase_ = 2;
    }
    // Not an else branch: with equal times, as by default, one tick leaves the warning phase and
    // ends the notice.
    if (phase_ == 2 && elapsed_ > WarningTime) {
        timer_->Stop();
        setText(QString());
        // The label is still visible here, so a Flash call from the handler is ignored. The
        // handler must not delete the label, which is used again right after.
        if (OnTimer) OnTimer(*this);
        hide();
        phase_ = 0;
    }
}

}  // namespace lks::shell
