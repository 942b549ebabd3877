/*
 * Clears the fax record before loading, so no earlier values linger.
 */
#include "shell/core/fax_object.h"

namespace lks::shell {

void FaxSettingsObject::ResetSettings(const SettingsFile& settings) {
    data_ = FaxDataRecord{};
    LoadFaxData(settings, data_);
}

}  // namespace lks::shell
