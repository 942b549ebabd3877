#pragma once

#include <QObject>
#include <QPointer>

class QWidget;

namespace lks::shell {

// Gives every window and dialog of the program an owner, so that the window manager keeps it
// above the window it belongs to: a window shown without a parent widget becomes transient for
// the program's active window, or else (right after a box closed, before the window manager
// has given the activation back) for the window that was active last, or else for the main
// window. Without that, a window manager
// raises the main window over the label window or the e-mail form as soon as a message box of
// theirs closes, and they look closed. Made a child of the main window, it watches the whole
// application while that lives.
class WindowOwnership final : public QObject {
  public:
    explicit WindowOwnership(QWidget& mainWindow);

    // The owner a window without a parent widget gets when it is shown; null for none.
    QWidget* OwnerFor(const QWidget& window) const;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    // The active window, or while none is the one active last (or, once that closed, the
    // window it belonged to).
    QWidget* WorkingWindow() const;

    QWidget& main_;
    QPointer<QWidget> lastActive_;
};

}  // namespace lks::shell
