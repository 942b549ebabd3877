#pragma once

// The dialogs of the Macros menus: TRecordForm asks for the new macro's description,
// TPlayForm chooses a recorded macro, its speed and whether only its keys play.

#include <QDialog>
#include <QString>

class QButtonGroup;
class QCheckBox;
class QLineEdit;
class QListWidget;

namespace lks::platform {
class Dialogs;
}  // namespace lks::platform

namespace lks::shell {

class TRecordForm final : public QDialog {
  public:
    // `macrosFolder` ends with "/".
    TRecordForm(platform::Dialogs& dialogs, QString macrosFolder, QWidget* parent = nullptr);

    QLineEdit& edDescription() { return *description_; }
    QString Description() const;
    // " &Start Recording ": closes with OK when the description is usable (an existing macro
    // only when the user agrees to overwrite it).
    void StartClick();

  private:
    platform::Dialogs& dialogs_;
    QString folder_;
    QLineEdit* description_;
};

class TPlayForm final : public QDialog {
  public:
    TPlayForm(platform::Dialogs& dialogs, QString macrosFolder, int playSpeed,
              QWidget* parent = nullptr);

    // The play speed of each speed choice, slow to fast.
    static int SpeedOfChoice(int index);
    static int ChoiceOfSpeed(int speed);

    QListWidget& lbMacros() { return *list_; }
    // The chosen macro's file.
    QString MacroFile() const;
    int PlaySpeed() const;
    void SetSpeedChoice(int index);
    bool Loop() const;
    bool KeyboardOnly() const;
    void SetKeyboardOnly(bool on);
    void PlayClick();
    void DeleteClick();
    // Lists the names of the "*.mcr" files of the macros folder.
    void ReadMacros();

  private:
    QString Selected() const;
    void Show(const std::string& text);

    platform::Dialogs& dialogs_;
    QString folder_;
    QListWidget* list_;
    QButtonGroup* speeds_;
    QCheckBox* loop_;
    QCheckBox* keyboardOnly_;
};

}  // namespace lks::shell
