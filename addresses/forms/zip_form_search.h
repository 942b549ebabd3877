#pragma once

#include "addresses/forms/zip_form_services.h"
#include "addresses/zip_module.h"

#include <QString>

#include <optional>

namespace lks::addresses {

// What a ZIP form's search found.
struct TZipSearch {
    // False when the text was refused (the form then changes nothing).
    bool Valid = false;
    // The city, capitalised, and the state; nothing when the lookup failed.
    std::optional<TZipPlace> Place;
};

// The search of the ZIP forms: an invalid text shows the text followed by " invalid zip";
// otherwise the module looks the ZIP up, showing its own messages, and an error while a table
// loads is shown as the application shows errors.
TZipSearch SearchZipText(TZipModule& zips, TZipShell& shell, const QString& text,
                         TZipNotice& notice);

// A plain message box with an OK button.
void ShowZipFormMessage(TZipShell& shell, const QString& text);

}  // namespace lks::addresses
