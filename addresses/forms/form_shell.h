#pragma once

class QPainter;
class QSize;
class QWidget;

namespace lks::platform {
class Dialogs;
}  // namespace lks::platform

namespace lks::addresses {

// What every data-entry form of the address data needs of the application shell.
class TFormShell {
  public:
    virtual ~TFormShell() = default;
    // Message boxes.
    virtual platform::Dialogs& Dialogs() = 0;
    // The character-set adjustment of a form being activated.
    virtual void ApplyCharSetToForm(QWidget& form) = 0;
    virtual void ShowHelpTopic(int context) = 0;
    // The blue gradient background of the record form.
    virtual void PaintFormGradient(QPainter& painter, const QSize& client) = 0;
};

}  // namespace lks::addresses
