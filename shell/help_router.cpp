#include "shell/help_router.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <chrono>

#include "platform/qt/help_request.h"
#include "shell/help_commands.h"
#include "shell/help_contexts.h"
#include "shell/main_form.h"

namespace lks::shell {

namespace {

// A button pressed by its Alt letter shows itself down and clicks 100 ms later.
constexpr auto kAfterPendingClick = std::chrono::milliseconds(150);

bool ClickPending(const QWidget& window) {
    for (const QAbstractButton* button : window.findChildren<QAbstractButton*>())
        if (button->isDown() && button->window() == &window) return true;
    return false;
}

}  // namespace

HelpRouter::HelpRouter(TMainForm& form, HelpCommands& commands) : form_(form), commands_(commands) {
    qApp->installEventFilter(this);
}

HelpRouter::~HelpRouter() {
    qApp->removeEventFilter(this);
}

bool HelpRouter::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == platform::HelpRequestEvent::Kind()) {
        int context = static_cast<platform::HelpRequestEvent*>(event)->Context();
        if (context == 0) context = FormHelpContext(qobject_cast<QWidget*>(watched));
        if (context != 0)
            commands_.ShowTopic(context);
        else
            commands_.Contents1Click();
        return true;
    }
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_F1 && key->modifiers() == Qt::NoModifier && !key->isAutoRepeat())
            return HelpKey(watched);
    }
    return false;
}

bool HelpRouter::HelpKey(QObject* watched, bool late) {
    auto* widget = qobject_cast<QWidget*>(watched);
    if (widget == nullptr) return false;
    // F1 typed right after a button's Alt letter (Alt+E, Edit Addr.) comes before the button's
    // click: it asks for the help of the form that click opens.
    if (!late && ClickPending(*widget->window())) {
        QTimer::singleShot(kAfterPendingClick, this, [this, target = QPointer<QWidget>(widget)] {
            if (target) HelpKey(target, true);
        });
        return true;
    }
    // A form just opened modal may not have the focus yet (the window manager gives it a
    // moment later): F1 pressed at once still goes to the window the form blocks. It asks for
    // the form's help.
    if (QWidget* modal = QApplication::activeModalWidget();
        modal != nullptr && modal->isVisible() && widget->window() != modal &&
        !modal->isAncestorOf(widget))
        widget = modal->focusWidget() != nullptr ? modal->focusWidget() : modal;
    // The main window, with the docked document window: the page of the current tab.
    if (widget->window() == &form_) {
        commands_.EditorHelp1Click();
        return true;
    }
    if (const int context = FormHelpContext(widget); context != 0) {
        commands_.ShowTopic(context);
        return true;
    }
    return false;
}

}  // namespace lks::shell
