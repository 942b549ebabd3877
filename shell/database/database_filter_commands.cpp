/*
 * Runs the filter dialogs on the address table and keeps the table's filtered state, the criteria,
 * the global flags and the buttons in step. Each click command starts with Ready, which fetches
 * the table and criteria pointers that the other helpers use unchecked. It then changes the filter
 * and ends by refreshing the buttons and the status. The quick filter saves the name of the
 * table's index, and cancelling selects that index again.
 */
#include "shell/database/database_filter_commands.h"

#include "addresses/address_data_module.h"
#include "addresses/address_dbi.h"
#include "addresses/field_names.h"
#include "addresses/filter_commands.h"
#include "addresses/forms/get_filter_form.h"
#include "addresses/forms/quick_filter_form.h"
#include "addresses/table_position.h"
#include "platform/dialogs.h"
#include "shell/address_filter_criteria.h"
#include "shell/address_form_services.h"
#include "shell/address_table_data_module.h"
#include "shell/core/globals.h"
#include "shell/core/settings_writers.h"
#include "shell/database/database_grid.h"
#include "shell/database/database_tab_commands.h"
#include "shell/main_form.h"
#include "tabledb/table.h"

#include <QAction>
#include <QToolButton>

namespace lks::shell {

namespace {

constexpr const char* kNoCriteria = "No Filter criteria set.";

// The dialogs' results.
constexpr int kApply = 1;
constexpr int kTag = 4;
// This equals kApply but is the result of the other dialog, so the two are never tested against
// the same value.
constexpr int kSearch = 1;

// A name may belong to a tool button, a menu item or both; whichever is not found is skipped, so
// callers can pass either kind.
void Enable(TMainForm& form, const char* name, bool on) {
    if (auto* button = form.findChild<QToolButton*>(name)) button->setEnabled(on);
    if (QAction* item = form.MenuAction(name)) item->setEnabled(on);
}

}  // namespace

DatabaseFilterCommands::DatabaseFilterCommands(TMainForm& form, AddressFormServices& services)
    : form_(form), services_(services) {}

bool DatabaseFilterCommands::Ready(const char* caption) {
    MainFormEnvironment& env = form_.Environment();
    // The cast gives null for an absent module as well as for one of another type, so both cases
    // end in the message below. After a false result the pointers may be null and Table() and
    // FieldNames() must not be called.
    table_ = dynamic_cast<AddressTableDataModule*>(env.modules.addressTable.get());
    criteria_ = dynamic_cast<AddressFilterCriteria*>(form_.FilterObj());
    if (table_ != nullptr && criteria_ != nullptr && table_->Module().FieldNames() != nullptr)
        return true;
    env.dialogs.ShowMessage({platform::MessageKind::Plain, platform::Buttons::Ok,
                             TMainForm::NotAvailableText(caption).toStdString()});
    return false;
}

tabledb::TLksTable& DatabaseFilterCommands::Table() {
    return table_->Module().tblAddress();
}

addresses::TFldObj& DatabaseFilterCommands::FieldNames() {
    return *table_->Module().FieldNames();
}

void DatabaseFilterCommands::NoCriteria() {
    form_.Environment().dialogs.ShowMessage(
        {platform::MessageKind::Information, platform::Buttons::Ok, kNoCriteria});
}

void DatabaseFilterCommands::SetFilterCMDClick() {
    if (!Ready("Set Filter")) return;
    MainFormEnvironment& env = form_.Environment();
    Globals& g = env.globals;
    tabledb::TLksTable& table = Table();
    addresses::TFilterObj& filter = criteria_->Filter();
    g.QuickFilterActive = false;
    // Filtering goes off before the dialog opens, and this method turns it on again only for an
    // apply with criteria. Leaving the dialog any other way therefore does not bring the former
    // filter back.
    table.SetFiltered(false);

    int result = 0;
    {
        // The inner scope destroys the dialog before tagging starts, so what is needed from it is
        // copied out here.
        addresses::TGetFilterForm dialog(filter, FieldNames(), criteria_->History(), services_,
                                         &form_);
        result = dialog.exec();
        // The options and the match-all choice are stored whatever the result, even when the
        // dialog is dismissed. The two options are the reverse of the dialog's answers: partial
        // comparison chosen means NoPartialCompare is cleared.
        dataset::FilterOptions options = table.FilterOptions();
        options.Set(dataset::FilterOption::CaseInsensitive, !dialog.CaseSensitive());
        options.Set(dataset::FilterOption::NoPartialCompare, !dialog.PartialCompare());
        table.SetFilterOptions(options);
        filter.SetMatchAll(dialog.MatchAll());
        g.MatchAllWhenFiltering = dialog.MatchAll();
        WriteSetting(env.settings, g, &Globals::MatchAllWhenFiltering);
    }

    if (result == kApply) {
        if (filter.IsEmpty())
            NoCriteria();
        else
            table.SetFiltered(true);
    } else if (result == kTag) {
        // The scope object lives to the end of this branch and so covers the whole walk through
        // the records.
        const TMainForm::WalkScope walk(form_);
        addresses::TagFilteredRecords(table, filter, g.MatchAllWhenFiltering, env.dialogs,
                                      &services_.WalkProgress());
    } else {
        // Any other result discards the criteria, including those from before the dialog, to agree
        // with the table, which is already unfiltered.
        filter.Reset(g.MatchAllWhenFiltering);
    }
    UpdateFilterButtons();
    form_.RefreshDatabaseStatus();
}

void DatabaseFilterCommands::QuickFilterCMDClick() {
    if (!Ready("Quick Filter")) return;
    Globals& g = form_.Environment().globals;
    tabledb::TLksTable& table = Table();
    g.QuickFilterActive = true;
    addresses::TQuickFilterObj& quick = criteria_->QuickFilter();
    quick.Reset();
    // The index name is taken before the dialog runs, so it is saved even when no search follows.
    quickFilterSavedIndex_ = table.IndexName();
    // Whatever filter was on goes; the record the user stands on stays current.
    addresses::SavedPosition place(table);
    table.SetFiltered(false);
    place.Restore();

    addresses::TQuickFilterForm dialog(FieldNames(), criteria_->History(), services_, &form_);
    if (dialog.exec() == kSearch) {
        // The criteria are activated before filtering goes on, so that the table does not filter
        // by the ones just reset.
        quick.Activate(dialog.SelectedFieldName(), dialog.Values(), dialog.MatchMode(),
                       dialog.Exclude());
        table.SetFiltered(true);
    }
    // A dialog left without a search has switched a filter off all the same.
    UpdateFilterButtons();
    form_.RefreshDatabaseStatus();
}

void DatabaseFilterCommands::CancelFilterCMDClick() {
    if (!Ready("Cancel Filter")) return;
    tabledb::TLksTable& table = Table();
    table.SetFiltered(false);
    addresses::tAddDbi& dbi = table_->Module().AddDbi();
    // An empty saved name selects the table's order without a named index; a real name goes
    // through the variant for an index that may be gone by now.
    if (quickFilterSavedIndex_.empty())
        dbi.SelectIndex("");
    else
        dbi.SelectIndexIfPresent(quickFilterSavedIndex_);
    // The grid's titles and alphabet tabs show the order the table is back in.
    if (auto* database = form_.findChild<DatabaseTabCommands*>("DatabaseTabCommands"))
        database->Grid().ShowOrder();
    // Only the full filter's criteria are cleared here; those of the quick filter are reset when
    // its dialog is next opened.
    criteria_->Filter().Reset(form_.Environment().globals.MatchAllWhenFiltering);
    form_.RefreshDatabaseStatus();
    UpdateFilterButtons();
}

void DatabaseFilterCommands::UpdateFilterButtons() {
    // The module is looked up afresh rather than through table_, so this also works before Ready
    // has run; without a module the table counts as unfiltered.
    AddressTableModule* table = form_.Environment().modules.addressTable.get();
    const bool filtered = table != nullptr && table->IsFiltered();
    Enable(form_, "SetFilterCMD", !filtered);
    Enable(form_, "SetNewFilter1", !filtered);
    for (const char* name :
         {"EditFilterCMD", "EditCurrentFilter1", "CancelFilterCMD", "CancelCurrentFilter1"})
        Enable(form_, name, filtered);
}

}  // namespace lks::shell
