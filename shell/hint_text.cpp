/*
 * Takes over the tooltips of the whole application: an event filter on the application object
 * shows the widgets' hints itself, wrapped and with its own display time, while a proxy style
 * supplies the delay before a hint appears. Install ties the two together and keeps the one
 * wrapper in a file-level pointer, through which SetShowHints reaches it.
 */
#include "shell/hint_text.h"

#include <QApplication>
#include <QHelpEvent>
#include <QPointer>
#include <QProxyStyle>
#include <QToolTip>
#include <QWidget>
#include <optional>

#include "platform/dialogs.h"

namespace lks::shell {

namespace {

constexpr int kWordsPerHintLine = 9;

// The application's style with the hint delay of the program; until the delay is set, the
// delay of the style it stands for.
class HintTimingStyle : public QProxyStyle {
  public:
    explicit HintTimingStyle(std::optional<int> wakeUpMs) : wakeUpMs_(wakeUpMs) {}

    void SetWakeUpMs(int wakeUpMs) { wakeUpMs_ = wakeUpMs; }

    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* data) const override {
        if (hint == SH_ToolTip_WakeUpDelay && wakeUpMs_) return *wakeUpMs_;
        return QProxyStyle::styleHint(hint, option, widget, data);
    }

  private:
    std::optional<int> wakeUpMs_;
};

HintTimingStyle* ApplicationHintStyle() {
    return dynamic_cast<HintTimingStyle*>(QApplication::style());
}

}  // namespace

// Works on a copy and replaces blanks in place, so the length stays the same. Blanks are counted,
// not words: two in a row count twice. In "a b c d e f g h i j" the blank after i becomes the
// break.
QString WrapHintText(QString hint) {
    int blanks = 0;
    for (qsizetype i = 0; i < hint.size(); ++i) {
        if (hint[i] != u' ') continue;
        if (++blanks == kWordsPerHintLine) {
            hint[i] = u'\r';
            blanks = 0;
        }
    }
    return hint;
}

namespace {
// The application owns the wrapper; the pointer turns null by itself when the application deletes
// it.
QPointer<HintWrapper> installed;
}  // namespace

void HintWrapper::PrepareStyle() {
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) return;
    if (ApplicationHintStyle() == nullptr)
        QApplication::setStyle(new HintTimingStyle(std::nullopt));
}

void HintWrapper::Install(int wakeUpMs, int displayMs) {
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (app == nullptr) return;
    // A later call changes only the display time.
    if (installed == nullptr) {
        installed = new HintWrapper(app);
        app->installEventFilter(installed);
        PrepareStyle();
        ApplicationHintStyle()->SetWakeUpMs(wakeUpMs);
    }
    installed->displayMs_ = displayMs;
}

void HintWrapper::SetShowHints(bool show) {
    if (installed != nullptr) installed->show_ = show;
}

bool HintWrapper::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::ToolTip) return false;
    // Swallowing the event keeps Qt from showing the hint itself.
    if (!show_) return true;
    auto* widget = qobject_cast<QWidget*>(watched);
    if (widget == nullptr || widget->toolTip().isEmpty()) return false;
    const auto* help = static_cast<QHelpEvent*>(event);
    const std::string shown =
        platform::DisplayLineBreaks(WrapHintText(widget->toolTip()).toStdString());
    QToolTip::showText(help->globalPos(), QString::fromStdString(shown), widget, QRect(),
                       displayMs_);
    return true;
}

}  // namespace lks::shell
