#pragma once

#include "addresses/forms/address_form_shell.h"
#include "dataset/field_datetime.h"
#include "platform/dialogs.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <string>

namespace lks::addresses {

class TMemLoadProgress;

// The quick-filter window's three choices as list positions (settings section
// "QUICK SEARCH").
struct QuickFilterPositions {
    int SelectedField = 0;
    int IncludeOrExclude = 0;
    int MatchCriteria = 1;
};

// What the filter, quick filter, quick search and fill dialogs need of the application
// shell beyond the other forms.
class TFilterFormShell : public TAddressFormShell {
  public:
    // The main window's name prompt; nothing when cancelled.
    virtual std::optional<QString> AskName(const QString& caption, const QString& preset) = 0;
    // The filters folder, ending in "/".
    virtual std::string FiltersDir() = 0;
    // How dates are shown and read (the short date format).
    virtual dataset::TFormatSettings DateFormat() = 0;
    // The items of the main window's category box.
    virtual QStringList CategoryItems() = 0;
    // The settings section "QUICK SEARCH".
    virtual QuickFilterPositions ReadQuickSearchPositions() = 0;
    virtual void WriteQuickSearchPositions(const QuickFilterPositions& positions) = 0;
    // The current address lines (CurrentAddress), and whether the address table is the
    // address source (DatabaseMode).
    virtual QStringList CurrentAddress() = 0;
    virtual bool DatabaseMode() = 0;
    // The colour scheme chosen (0 the first).
    virtual int ColorScheme() = 0;
    // The main window's warning panel as the progress of a long walk: it paints while the
    // walk runs, and user input waits.
    virtual TMemLoadProgress& WalkProgress() = 0;
};

}  // namespace lks::addresses
