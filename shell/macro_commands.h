#pragma once

// The Macros menus of every tab: Record Macro and Play Macro over the program's one macro
// recorder ("Mac").

#include <QObject>
#include <QString>
#include <exception>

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
    // The recorder's ends, each said in a short notice over the window's pages: "End of
    // Macro: " with the macro's file name, "End of Recording Macro: " with the file written,
    // "Macro playback cancelled", "Macro recording cancelled".
    void MacPlayEnded();
    void MacRecordEnded();
    void MacPlayCancelled();
    void MacRecordCancelled();

  private:
    void Report(const std::exception& error);
    void Notice(const QString& text);

    TMainForm& form_;
    TMagicMacros* mac_;
};

// Adds the commands to the main window, which owns them (find them as "MacroCommands").
void RegisterMacroCommands(TMainForm& form);

}  // namespace lks::shell
