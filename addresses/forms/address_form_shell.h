#pragma once

#include "addresses/forms/form_shell.h"

namespace lks::addresses {

// What the address configuration dialogs need of the application shell.
class TAddressFormShell : public TFormShell {
  public:
    // The help topic of the form (known by its object name).
    virtual void ShowFormHelp(const QWidget& form) = 0;
    // A gradient panel in the colour scheme's colours (GradientBeginColor to
    // GradientEndColor).
    virtual QWidget* CreateGradientPanel(QWidget& parent) = 0;
};

}  // namespace lks::addresses
