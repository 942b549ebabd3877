#pragma once

// The address data's filter criteria and grid column table as the main window's global
// objects, made over the address table module's field names.

#include "shell/core/main_form_services.h"

namespace lks::platform {
class Dialogs;
}  // namespace lks::platform

namespace lks::shell {

struct Globals;

// Replaces the filter and grid-column makers by the address data's own. Each makes the
// address table module first (with makers.addressTable) when it is not there yet; the
// module must be an AddressTableDataModule.
void UseAddressViewObjects(MainObjectMakers& makers, ApplicationModules& modules, Globals& globals,
                           platform::Dialogs& dialogs);

}  // namespace lks::shell
