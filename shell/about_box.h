#pragma once

#include <QDialog>

#include "platform/file_version.h"
#include "shell/core/globals.h"

class QLabel;
class QPushButton;

namespace lks::shell {

class TDataLabel;
class TGradPanel;

// "version: " + major.minor + "." + release.
QString VersionInfoText(const platform::FileVersionInfo& version);

// The About box: product name, version, revision date and the maker's details. A typed
// character, a press on the box or "&Continue" (also Esc) closes it.
class TAboutBox : public QDialog {
  public:
    TAboutBox(const Globals& globals, const platform::FileVersionInfo& version,
              QWidget* parent = nullptr);

    TGradPanel* GradPanel1;
    QWidget* Panel1;
    QLabel* ProgramIcon;
    QLabel* ProductName;
    QLabel* lblverinfo;
    TDataLabel* DataLabel1;
    QPushButton* ButContinue;

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void done(int result) override;

  private:
    void ApplySchemeColors(const Globals& globals);
};

// The About command: plays the zoom animation over the box's place (kind 1, 1 ms, 20 steps),
// then shows the box modally with the running program's version.
void ShowAboutBox(const Globals& globals, QWidget* parent);

}  // namespace lks::shell
