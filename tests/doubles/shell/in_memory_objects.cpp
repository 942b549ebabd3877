/*
 * Fills a MainObjectMakers with functions that each build a new object when called, so nothing is
 * created here and two calls of one maker share no state. Most of them build in-memory doubles,
 * but the envelope layouts and the fax object are the shell's own classes.
 */
#include "tests/doubles/shell/in_memory_objects.h"

#include "shell/core/fax_object.h"
#include "tests/doubles/shell/in_memory_address_services.h"
#include "tests/doubles/shell/in_memory_envelope_objects.h"
#include "tests/doubles/shell/named_printer_store.h"

namespace lks::shell {

MainObjectMakers MakeInMemoryObjects(platform::PrinterDevice& printer) {
    MainObjectMakers makers;
    makers.fieldNames = [] { return std::make_unique<InMemoryFieldNames>(); };
    makers.addressFormats = [] { return std::make_unique<InMemoryAddressFormats>(); };
    makers.filter = [] { return std::make_unique<InMemoryFilter>(); };
    makers.gridColumns = [] { return std::make_unique<InMemoryGridColumns>(); };
    makers.envelopeLayouts = [] { return std::make_unique<EnvelopeLayouts>(); };
    makers.fax = [] { return std::make_unique<FaxSettingsObject>(); };
    makers.officeLabels = [] { return std::make_unique<InMemoryOfficeLabels>(); };
    // Captured by reference and passed on to the store, which keeps a reference as well, so the
    // printer must outlive both the makers and the stores they build.
    makers.printerStore = [&printer] { return std::make_unique<NamedPrinterStore>(printer); };
    makers.backupWarning = [] { return std::make_unique<NoBackupWarning>(); };
    makers.envelopePrintLog = [] { return std::make_unique<InMemoryEnvelopePrintLog>(); };
    makers.returnAddresses = [] { return std::make_unique<InMemoryReturnAddresses>(); };
    makers.addressTable = [] { return std::make_unique<InMemoryAddressTable>(); };
    return makers;
}

}  // namespace lks::shell
