#pragma once

// Answers the help requests of every window of the program: a window's Help item, and F1 in a
// window that has a help context, open that window's page; F1 in the main window opens the
// page of its current tab. Lives as long as the program's windows.

#include <QObject>

namespace lks::shell {

class HelpCommands;
class TMainForm;

class HelpRouter final : public QObject {
  public:
    HelpRouter(TMainForm& form, HelpCommands& commands);
    ~HelpRouter() override;
    HelpRouter(const HelpRouter&) = delete;
    HelpRouter& operator=(const HelpRouter&) = delete;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    // F1 on a widget: true when its window has a page. `late` once it waited for a click.
    bool HelpKey(QObject* watched, bool late = false);

    TMainForm& form_;
    HelpCommands& commands_;
};

}  // namespace lks::shell
