#pragma once

// The small tools of the Tools menus: the calendar and the desktop's calculator.

#include <QObject>
#include <QString>
#include <QStringList>

namespace lks::shell {

class TMainForm;

class ToolCommands : public QObject {
  public:
    // The calculators looked for on the program's search path (its PATH), in this order.
    static const QStringList& CalculatorPrograms();
    static constexpr const char* kNoCalculatorText =
        "No calculator program was found on this computer.\r\n\r\nInstall one (for example "
        "gnome-calculator or galculator) to use it from Larkspur.";

    explicit ToolCommands(TMainForm& form);

    void Calendar1Click();
    // Starts the first calculator found; while the one started is still running, no second
    // one is started.
    void Calculator1Click();
    // The process id of the calculator started last; 0 when none.
    qint64 CalculatorPid() const { return calculatorPid_; }

  private:
    TMainForm& form_;
    qint64 calculatorPid_ = 0;
};

// Adds the commands to the main window, which owns them (find them as "ToolCommands").
void RegisterToolCommands(TMainForm& form);

}  // namespace lks::shell
