#pragma once

// A command of the main window that asks in a dialog of its own, chosen in another window (the
// label windows' printer setup, paper source, address formats and preferences). The main
// window runs it, and its dialog comes up over the main window, which the window manager leaves
// on top when the dialog closes: the window the command was chosen in comes back to the front,
// since that is where the user goes on.

#include <QPointer>
#include <QWidget>

#include <utility>

namespace lks::shell {

template <typename Command>
void RunMainWindowCommand(QWidget& chosenIn, Command&& command) {
    const QPointer<QWidget> window(&chosenIn);
    std::forward<Command>(command)();
    // The command may have closed the window.
    if (window.isNull() || !window->isVisible()) return;
    window->raise();
    window->activateWindow();
}

}  // namespace lks::shell
