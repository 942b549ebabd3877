#pragma once

#include "shell/core/main_form_services.h"

namespace lks::platform {
class PrinterDevice;
}  // namespace lks::platform

namespace lks::shell {

// Makers of the in-memory doubles for every global object of the main window; the printer
// store keeps the name of `printer`'s current printer and the fax object reads the settings.
MainObjectMakers MakeInMemoryObjects(platform::PrinterDevice& printer);

}  // namespace lks::shell
