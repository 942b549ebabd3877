#pragma once

// A short notice over the main window's pages: a framed panel, 400 by 60 pixels, centred at the
// top of the page control, in bold red on the window colour, that goes away by itself.

#include <QString>
#include <functional>

class QWidget;

namespace lks::shell {

inline constexpr int kTimedNoticeMilliseconds = 2000;

// Shows `text` ("\r" starts a line) over `pages` for `milliseconds` with a beep; a notice still
// showing there gives way to it. `done` runs when it goes.
void ShowTimedNotice(QWidget& pages, const QString& text,
                     int milliseconds = kTimedNoticeMilliseconds, std::function<void()> done = {});

}  // namespace lks::shell
