#pragma once

// The Macros menus of every tab: Record Macro and Play Macro over the program's one macro
// recorder ("Mac").

#include <QObject>

namespace lks::shell {

class TMainForm;
class TMagicMacros;

class MacroCommands : public QObject {
  public:
    explicit MacroCommands(TMainForm& form);

    TMagicMacros& Mac() { return *mac_; }
    // The macros folder, with a trailing "/".
    QString MacrosFolder() const;
    void RecordMacro1Click();
    void PlayMacro1Click();

  private:
    void Report(const std::exception& error);

    TMainForm& form_;
    TMagicMacros* mac_;
};

// Adds the commands to the main window, which owns them (find them as "MacroCommands").
void RegisterMacroCommands(TMainForm& form);

}  // namespace lks::shell
