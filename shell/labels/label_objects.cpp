/*
 * Connects the label kind table and the return-address store to the program's globals, settings
 * and message boxes. Kind lookups are passed on to the table, while creating the sample address
 * also updates the default return address in memory and in the settings.
 */
#include "shell/labels/label_objects.h"

#include "platform/dialogs.h"
#include "shell/core/globals.h"
#include "shell/core/settings_writers.h"

namespace lks::shell {

LabelKindServices::LabelKindServices(const Globals& globals, platform::Dialogs& dialogs)
    : kinds_(dialogs) {
    // The lambda reads the globals each time it runs, so a later unit change yields the other
    // file. It holds a reference, so globals must outlive this object.
    kinds_.FollowLabelKindFile([&globals] {
        return labels::LabelKindTable::KindFile{
            labels::LabelKindFileName(globals.ConfigDir, globals.MetricMode), globals.MetricMode};
    });
}

void LabelKindServices::EnsureLabelKindsLoaded() {
    kinds_.EnsureLabelKindsLoaded();
}

EnvelopeLabelServices::LabelKind LabelKindServices::LabelKindOf(int kind) const {
    // An unknown kind gives a default LabelKind instead of reaching the table.
    if (kind < 0 || kind >= labels::kLabelKinds) return {};
    const labels::LabelKindRecord& record = kinds_.Kind(kind);
    return {record.columns, record.rows, record.width, record.height};
}

ReturnAddressObjects::ReturnAddressObjects(const std::string& programDir, Globals& globals,
                                           const SettingsFile& settings, platform::Dialogs& dialogs)
    : globals_(globals), settings_(settings), store_(programDir + labels::kReturnAddressFile) {
    if (!store_.LoadError().empty())
        dialogs.ShowMessage({platform::MessageKind::Warning, platform::Buttons::Ok,
                             "The return addresses in " + store_.FileName().string() +
                                 " could not be read (" + store_.LoadError() +
                                 "). The file is kept as " + store_.FileName().string() +
                                 ".bad when a return address is saved."});
}

void ReturnAddressObjects::CreateSampleEntry() {
    operations_.CreateSampleEntry();
    // Set before globals_ is handed to the settings writer.
    globals_.DefaultReturnAddress = labels::kSampleReturnAddress;
    SetIniDefaultReturnAddress(settings_, globals_);
}

}  // namespace lks::shell
