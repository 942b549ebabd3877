#include "shell/help_router.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

#include "platform/qt/help_request.h"
#include "shell/help_commands.h"
#include "shell/help_contexts.h"
#include "shell/main_form.h"

namespace lks::shell {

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

bool HelpRouter::HelpKey(QObject* watched) {
    auto* widget = qobject_cast<QWidget*>(watched);
    if (widget == nullptr) return false;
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
