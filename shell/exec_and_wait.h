#pragma once

#include <QString>
#include <QStringList>

namespace lks::shell {

// How the started program's window should first show. Programs here choose their own window
// state, so the mode is accepted and not passed on.
enum class ShowMode { Normal, Minimized, Maximized, Hidden };

// Starts `program` with `arguments`, each passed as it is: no shell reads them, so blanks,
// quotes and ";" stay part of an argument. Without `wait` returns whether it started. With
// `wait`, keeps handling events (the windows stay painted and timers run) until the program
// ends, and returns true then. A request to quit the application that arrives while waiting
// stops the wait: the started program runs on, the function returns false, and the quit is
// passed on once the caller is back in the event loop, so the program closes by its normal
// path (close query, close handlers). False when the program cannot be started.
bool ExecAndWait(const QString& program, const QStringList& arguments, ShowMode show, bool wait);
bool RunAndWait(const QString& program, const QStringList& arguments, ShowMode show, bool wait);

// Returns after `milliseconds` have passed. The thread sleeps meanwhile (no events are
// handled and no processor time is spent).
void PauseMilliseconds(int milliseconds);

}  // namespace lks::shell
