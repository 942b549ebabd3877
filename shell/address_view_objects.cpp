/*
 * Installs two makers that share one helper, which creates the address table module on first use
 * and checks its type and field names. Both products therefore work over the same module and
 * names, whichever is made first.
 */
#include "shell/address_view_objects.h"

#include "addresses/address_data_module.h"
#include "shell/address_filter_criteria.h"
#include "shell/address_grid_columns.h"
#include "shell/address_table_data_module.h"
#include "shell/core/globals.h"

#include <stdexcept>

namespace lks::shell {

void UseAddressViewObjects(MainObjectMakers& makers, ApplicationModules& modules, Globals& globals,
                           platform::Dialogs& dialogs) {
    // Holds modules by reference, so it must outlive the makers, but copies the addressTable
    // maker: replacing that one later has no effect here.
    auto module = [&modules, makeTable = makers.addressTable]() -> AddressTableDataModule& {
        if (modules.addressTable == nullptr) modules.addressTable = makeTable();
        auto* table = dynamic_cast<AddressTableDataModule*>(modules.addressTable.get());
        if (table == nullptr || table->Module().FieldNames() == nullptr)
            throw std::logic_error("The address view objects need the address table module");
        return *table;
    };
    makers.filter = [module, &dialogs]() -> std::unique_ptr<FilterCriteria> {
        addresses::TDBIDM& data = module().Module();
        return std::make_unique<AddressFilterCriteria>(data, *data.FieldNames(), dialogs);
    };
    makers.gridColumns = [module, &globals, &dialogs]() -> std::unique_ptr<GridColumnTable> {
        AddressTableDataModule& table = module();
        auto grid = std::make_unique<AddressGridColumns>(*table.Module().FieldNames(), dialogs,
                                                         globals.ConfigDir);
        table.SetAddressGrid(grid.get());
        // The module keeps only a bare pointer to the grid, so the grid clears it when destroyed.
        // The module must still exist then.
        grid->OnDestroy([&table] { table.SetAddressGrid(nullptr); });
        return grid;
    };
}

}  // namespace lks::shell
