#pragma once

#include "addresses/forms/edit_notes_form.h"
#include "addresses/forms/zip_form_services.h"

#include <QColor>
#include <QString>
#include <QStringList>

class QDialog;
class QToolButton;

namespace lks::addresses {

class TAddressRecord;
class TFldObj;
class TZipModule;

// The letter case that data entry forces on the record form's edits (OPTIONS "Entry Edits
// Char Case"), numbered as stored.
enum class TEntryCharCase { Any = 0, Upper = 1, Lower = 2 };

// What the record form needs of the application shell and its main window.
class TRecVuShell : public TZipShell {
  public:
    // The colour scheme's colour of the form's pages and note panel (SchemeFormColor).
    virtual QColor SchemeFormColor() const = 0;

    // The settings the form reads; storing one also writes it to the INI file.
    virtual TEntryCharCase EntryEditsCharCase() const = 0;
    virtual void StoreEntryEditsCharCase(TEntryCharCase value) = 0;
    virtual bool UsePreviousCityStateZip() const = 0;
    virtual void StoreUsePreviousCityStateZip(bool value) = 0;
    virtual bool UsePreviousCategory() const = 0;
    virtual void StoreUsePreviousCategory(bool value) = 0;
    // Whether the ZIP data is installed.
    virtual bool ZipDataPresent() const = 0;
    // The ZIP lookup, made on first use.
    virtual TZipModule& ZipModule() = 0;

    // The main window's category and prefix lists, and reloading them from their files (the
    // prefix list also into the address-book tab's list).
    virtual QStringList CategoryItems() const = 0;
    virtual void ReloadCategoryList() = 0;
    virtual QStringList PrefixItems() const = 0;
    virtual void ReloadPrefixLists() = 0;
    virtual TPickListFiles PickListFiles() const = 0;

    // The field-name table, for the labels' display names.
    virtual const TFldObj& FieldNames() const = 0;
    // The main window's command that edits the field names.
    virtual void CustomizeFieldNames() = 0;
    // The preferences dialog on its page "Address Format".
    virtual void ShowAddressFormatPreferences() = 0;

    // Refills the current address (CurrentAddress) from a record.
    virtual void RebuildCurrentAddress(const TAddressRecord& record) = 0;
    // Prints the lines on the current printer as plain text (PrintTextLines).
    virtual void PrintTextLines(const QStringList& lines) = 0;
    // An error that a command raised, shown as the application shows errors.
    virtual void ShowException(const std::exception& error) = 0;

    // The named bitmap as the button's glyph, with the caption (SetButtonGlyphAndCaption), or
    // without one.
    virtual void SetButtonGlyphAndCaption(QToolButton& button, const QString& resourceName,
                                          const QString& caption) = 0;
    virtual void SetButtonGlyph(QToolButton& button, const QString& resourceName) = 0;

    // The form placement: the window's position and size kept in the INI file.
    virtual void RestoreFormPlacement(QWidget& form) = 0;
    virtual void SaveFormPlacement(const QWidget& form) = 0;

    // Shows a dialog modally and returns its result.
    virtual int ShowModal(QDialog& form) = 0;
};

}  // namespace lks::addresses
