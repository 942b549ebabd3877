#pragma once

#include <QDialog>
#include <functional>

#include "shell/core/globals.h"
#include "shell/core/settings_file.h"

class QGroupBox;
class QPushButton;
class QRadioButton;

namespace lks::shell {

class TGradPanel;

// "Select a Color Scheme": choosing an item makes it the "ColorScheme" setting and recolours
// the program at once; "&Close" also writes it to the settings file, the close box does not.
class TColorSchemeForm : public QDialog {
  public:
    // `applyColorScheme` is the main window's: it recolours the program from `globals`.
    TColorSchemeForm(Globals& globals, const SettingsFile& settings,
                     std::function<void()> applyColorScheme, QWidget* parent = nullptr);

    TGradPanel* GradPanel1;
    QWidget* Panel1;
    QGroupBox* rgColorScheme;
    QRadioButton* Items[3];
    QPushButton* acceptCMD;

    void rgColorSchemeClick(int item);
    void acceptCMDClick();

  private:
    void ApplySchemeColors();

    Globals& globals_;
    const SettingsFile& settings_;
    std::function<void()> applyColorScheme_;
};

}  // namespace lks::shell
