#pragma once

#include <QObject>
#include <QString>

namespace lks::shell {

// Breaks a hint after every ninth word: counting blanks from the start, the ninth blank
// becomes a carriage return and the count starts again.
QString WrapHintText(QString hint);

// Shows every hint of the program wrapped by WrapHintText, for `displayMs` milliseconds,
// after the pointer rests `wakeUpMs` milliseconds. Installed on the application once.
class HintWrapper : public QObject {
  public:
    explicit HintWrapper(QObject* parent = nullptr) : QObject(parent) {}

    // Gives the running application the style whose hint delay Install sets, still with the
    // delay of the style it stands for. Called before the windows are built, so that
    // installing later restyles none of their controls.
    static void PrepareStyle();
    // Installs the wrapper on the running application (once) with the given timing.
    static void Install(int wakeUpMs, int displayMs);
    // Whether the program shows hints at all ("Show Hints").
    static void SetShowHints(bool show);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    int displayMs_ = 5000;
    bool show_ = true;
};

}  // namespace lks::shell
