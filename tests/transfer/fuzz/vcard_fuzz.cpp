// Reads the fuzzer's bytes as a vCard file and turns every contact into the records, lines
// and preview values the contact import shows. Nothing may throw: a property the reader
// cannot read is skipped.

#include "transfer/contact_import.h"
#include "transfer/vcard_reader.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace lks::transfer;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    for (const VCardContact& contact : ReadVCards(text)) {
        const ContactRecord record = ContactRecordOf(contact);
        (void)ContactListName(record);
        (void)SharedContactLines(record);
        (void)ContactBookLines(record);
        const std::vector<std::string> lines = ContactDataLines(record);
        (void)PreviewValues(lines);
    }
    return 0;
}
