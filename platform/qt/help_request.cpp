/*
 * Stores a help context number on windows as a dynamic property and sends requests for help pages
 * as events. A window request looks its number up by walking from the widget to its window, then
 * goes to that widget; a program request goes to the application object.
 */
#include "platform/qt/help_request.h"

#include <QAction>
#include <QCoreApplication>
#include <QMenuBar>
#include <QVariant>
#include <QWidget>

namespace lks::platform {

namespace {

constexpr const char* kHelpContextProperty = "helpContext";

}  // namespace

QEvent::Type HelpRequestEvent::Kind() {
    // Registered once, on first use: another registerEventType call would return a different
    // number, and senders and receivers would no longer agree.
    static const auto kind = static_cast<QEvent::Type>(QEvent::registerEventType());
    return kind;
}

void SetHelpContext(QWidget& window, int context) {
    window.setProperty(kHelpContextProperty, context);
}

int HelpContextOf(const QWidget* widget) {
    // Within its own window: a dialog without a page does not borrow its owner's.
    for (; widget != nullptr; widget = widget->parentWidget()) {
        const QVariant context = widget->property(kHelpContextProperty);
        // A stored 0 counts as no context, so the walk goes on to the parent.
        if (context.isValid() && context.toInt() != 0) return context.toInt();
        if (widget->isWindow()) break;
    }
    return 0;
}

void RequestHelp(QWidget& from, int context) {
    HelpRequestEvent request(context);
    QCoreApplication::sendEvent(&from, &request);
}

void RequestHelp(int context) {
    if (QCoreApplication* application = QCoreApplication::instance()) {
        HelpRequestEvent request(context);
        QCoreApplication::sendEvent(application, &request);
    }
}

void RequestWindowHelp(QWidget& from) {
    RequestHelp(from, HelpContextOf(&from));
}

QAction* AddHelpItem(QMenuBar& bar, QWidget& window, int context, const QString& caption) {
    SetHelpContext(window, context);
    QAction* help = bar.addAction(caption);
    help->setObjectName(QStringLiteral("Help1"));
    // The context is looked up at each trigger, so a later SetHelpContext on the window takes
    // effect.
    QObject::connect(help, &QAction::triggered, &window, [&window] { RequestWindowHelp(window); });
    return help;
}

}  // namespace lks::platform
