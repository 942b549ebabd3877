#pragma once

#include <functional>

#include "platform/qt/enter_edit.h"

namespace lks::shell {

using platform::TEnterEdit;

// As TEnterEdit, taking only the digits 0 to 9 and backspace of the typed characters; any
// other typed character sounds a beep and is dropped. Keys that type nothing (arrows, Delete)
// work as usual.
class TEnterIntEdit : public TEnterEdit {
  public:
    explicit TEnterIntEdit(QWidget* parent = nullptr);

    std::function<void()> Beep;  // the application's beep unless replaced

  protected:
    void keyPressEvent(QKeyEvent* event) override;
};

}  // namespace lks::shell
