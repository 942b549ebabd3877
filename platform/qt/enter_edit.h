#pragma once

#include <QLineEdit>

namespace lks::platform {

// An edit in which Enter moves the focus to the next control of its form; the key itself is
// dropped.
class TEnterEdit : public QLineEdit {
  public:
    using QLineEdit::QLineEdit;

  protected:
    void keyPressEvent(QKeyEvent* event) override;
};

}  // namespace lks::platform
