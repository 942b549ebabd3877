#pragma once

#include "addresses/forms/address_form_shell.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace lks::addresses {

class TTextGrid;

// What the address-book forms need of the application shell beyond the other address forms.
class TBookFormShell : public TAddressFormShell {
  public:
    // A one-line input box; the text entered, nothing when cancelled.
    virtual std::optional<QString> InputBox(const QString& caption, const QString& prompt,
                                            const QString& text) = 0;
    // The main window's address-book grid (column 0 the tag mark, column 1 the description,
    // column 1's object slot the entry's key).
    virtual TTextGrid& MainBookGrid() = 0;
    // Prints the lines as plain text.
    virtual void PrintTextLines(const QStringList& lines) = 0;
    // The save dialog: the file chosen, nothing when cancelled.
    virtual std::optional<QString> ChooseSaveFile(const QString& title, const QString& folder,
                                                  const QString& fileName) = 0;
    // The window placement kept in the program's INI file, by the form's object name.
    virtual void RestorePlacement(QWidget& form) = 0;
    virtual void SavePlacement(const QWidget& form) = 0;
};

}  // namespace lks::addresses
