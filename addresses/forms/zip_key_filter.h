#pragma once

#include <QObject>

#include <functional>

namespace lks::addresses {

// The key rule of a ZIP edit: only the digits, "-", Backspace and Enter are typed; any other
// character is swallowed, and Enter runs `onEnter` instead of reaching the dialog. Keys
// without a character (arrows, Delete) pass unchanged.
class TZipKeyFilter : public QObject {
  public:
    TZipKeyFilter(QObject* parent, std::function<void()> onEnter);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    std::function<void()> onEnter_;
};

}  // namespace lks::addresses
