#pragma once

#include <QString>

#include <optional>

class QPainter;
class QSize;
class QWidget;

namespace lks::platform {
class Dialogs;
}

namespace lks::addresses {

// What the address configuration dialogs need of the application shell.
class TAddressFormShell {
  public:
    virtual ~TAddressFormShell() = default;
    virtual platform::Dialogs& Dialogs() = 0;
    // The character-set adjustment of a form being activated.
    virtual void ApplyCharSetToForm(QWidget& form) = 0;
    // The help topic of the form (known by its object name).
    virtual void ShowFormHelp(const QWidget& form) = 0;
    // A gradient panel in the colour scheme's colours (GradientBeginColor to
    // GradientEndColor).
    virtual QWidget* CreateGradientPanel(QWidget& parent) = 0;
    // The black-to-blue gradient background.
    virtual void PaintFormGradient(QPainter& painter, const QSize& client) = 0;
};

}  // namespace lks::addresses
