#pragma once

// How a window asks for its help page. Every window that has a help page carries its help
// context number; F1 in it, or its Help item, asks the program to show that page. The request
// travels as an event, so windows of every subsystem reach the program's help window without
// knowing it; the program's help router answers it. Without a router nothing happens.

#include <QEvent>
#include <QString>

class QAction;
class QMenuBar;
class QWidget;

namespace lks::platform {

class HelpRequestEvent final : public QEvent {
  public:
    explicit HelpRequestEvent(int context) : QEvent(Kind()), context_(context) {}
    static QEvent::Type Kind();
    int Context() const { return context_; }

  private:
    int context_;
};

// Gives a window its help context; F1 anywhere in it opens that page.
void SetHelpContext(QWidget& window, int context);
// The help context of a widget or of the nearest widget around it, within its window, that has
// one; 0 for none.
int HelpContextOf(const QWidget* widget);
// Asks for the help page of a context, on behalf of a widget.
void RequestHelp(QWidget& from, int context);
// Asks for the help page of a context, on behalf of the program.
void RequestHelp(int context);
// Asks for the page of the window around a widget (its own help context).
void RequestWindowHelp(QWidget& from);

// Gives the window its help context and adds to its menu bar the item (object name "Help1")
// that opens its page.
QAction* AddHelpItem(QMenuBar& bar, QWidget& window, int context,
                     const QString& caption = QStringLiteral("&Help"));

}  // namespace lks::platform
