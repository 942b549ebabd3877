/*
 * Converts between the old fixed-size address records and the current address book. TOldAddressObj
 * gives text access to the slots of one raw record; TSortList loads and saves a file of such
 * records and keeps the header record out of the list. To import, ReadFile fills a list and
 * AddOldBookEntries copies it into a book; to export, FillOldBook fills a list and SaveFile writes
 * it.
 */
#include "addresses/old_address_book.h"

#include <cassert>
#include <cstring>
#include <optional>
#include <vector>

#include "addresses/address_book.h"
#include "addresses/short_string_slot.h"
#include "platform/atomic_file.h"
#include "platform/file_case.h"

namespace lks::addresses {

namespace {

// One length byte plus kTextLength characters. Ten slots must fill kRecordSize exactly, 10 * 41 =
// 410, because SlotBytes finds a slot by multiplication alone: slot 3 covers bytes 123 to 163.
constexpr std::size_t kSlotSize = 41;
constexpr std::size_t kRecordSize = TOldAddressObj::kRecordSize;
constexpr std::string_view kHeaderCaptions[] = {"Phone", "Fax", "Email", "Phone2", "Comments"};

}  // namespace

std::span<unsigned char> TOldAddressObj::SlotBytes(int slot) {
    assert(slot >= 0 && slot < kSlotCount);
    return std::span<unsigned char>(record_).subspan(static_cast<std::size_t>(slot) * kSlotSize,
                                                     kSlotSize);
}

std::span<const unsigned char> TOldAddressObj::SlotBytes(int slot) const {
    assert(slot >= 0 && slot < kSlotCount);
    return std::span<const unsigned char>(record_).subspan(
        static_cast<std::size_t>(slot) * kSlotSize, kSlotSize);
}

std::string TOldAddressObj::Slot(int slot) const {
    return ReadSlotText(SlotBytes(slot));
}

void TOldAddressObj::SetSlot(int slot, std::string_view text) {
    WriteSlotText(SlotBytes(slot), FitSlotText(text, kTextLength, "An old address-book field"));
}

bool TSortList::ReadFile() {
    const std::optional<std::string> read = ReadBookFile(fileName_);
    if (!read) return false;
    // From here on the former items are gone, even when the size check below throws.
    Clear();
    const std::string& contents = *read;
    if (contents.size() < kRecordSize)
        throw BookReadError(fileName_ + " is too short to be an address book");
    TOldAddressObj::Record header;
    std::memcpy(header.data(), contents.data(), kRecordSize);
    if (TOldAddressObj(header).Slot(0) != kOldBookVersion) return false;

    // The header is not counted, and the size check above keeps this from going below zero. A file
    // of 1000 bytes gives 1000 / 410 - 1 = 1 entry with 180 bytes over, so that entry is added
    // before the exception below is thrown.
    const std::size_t records = contents.size() / kRecordSize - 1;
    for (std::size_t i = 0; i < records; ++i) {
        TOldAddressObj::Record record;
        std::memcpy(record.data(), contents.data() + (i + 1) * kRecordSize, kRecordSize);
        AddRecord(TOldAddressObj(record));
    }
    if (contents.size() % kRecordSize != 0)
        throw BookReadError(fileName_ + " ends in a partial record after " +
                            std::to_string(records) + " entries");
    return true;
}

bool TSortList::SaveFile() {
    TOldAddressObj header;
    header.SetSlot(0, kOldBookVersion);
    header.SetSlot(1, FirstChars(dateText_ ? dateText_() : SystemShortDateText(),
                                 TOldAddressObj::kTextLength));
    for (int field = 0; field < 5; ++field) header.SetSlot(5 + field, kHeaderCaptions[field]);

    std::string contents(reinterpret_cast<const char*>(header.Bytes().data()), kRecordSize);
    for (int i = 0; i < Count(); ++i)
        contents.append(reinterpret_cast<const char*>(Objects(i)->Bytes().data()), kRecordSize);
    try {
        platform::WriteFileAtomicallyOwnerOnly(platform::ResolveFileCase(fileName_), contents);
    } catch (const platform::FileWriteError&) {
        return false;
    }
    return true;
}

std::string TSortList::GetLine(int index, int line) const {
    if (index < 0 || index >= Count() || line < 0 || line > 4) return {};
    return Objects(index)->Slot(line);
}

std::string TSortList::GetExtraField(int index, int field) const {
    // The upper limit stops field 5 from reaching past the last slot. Field 2 reads slot 7, the
    // e-mail address.
    if (index < 0 || index >= Count() || field < 0 || field > 4) return {};
    return Objects(index)->Slot(5 + field);
}

void TSortList::AddRecord(const TOldAddressObj& record) {
    AddObject(std::to_string(Count()), std::make_unique<TOldAddressObj>(record));
}

void AddOldBookEntries(const TSortList& old, TBookList& book) {
    for (int i = 0; i < old.Count(); ++i) {
        std::vector<std::string> lines;
        lines.reserve(5);
        for (int line = 0; line < 5; ++line) lines.push_back(old.GetLine(i, line));
        std::array<std::string, 5> extras;
        for (int field = 0; field < 5; ++field) extras[field] = old.GetExtraField(i, field);
        book.AddEntry(lines, lines[0], 0, "", extras);
    }
}

void FillOldBook(const TBookList& book, TSortList& old) {
    old.Clear();
    for (int i = 0; i < book.Count(); ++i) {
        // A fresh record for each entry is all zeros, so slots without a line stay empty instead
        // of keeping the previous entry's text. If SetSlot throws, the entries before this one are
        // already in `old`.
        TOldAddressObj record;
        const std::vector<std::string> lines = book.GetLines(i);
        // Stopping at five keeps a sixth line from landing in slot 5, the phone number.
        for (std::size_t line = 0; line < lines.size() && line < 5; ++line)
            record.SetSlot(static_cast<int>(line), lines[line]);
        for (int field = 0; field < 5; ++field)
            record.SetSlot(5 + field, book.GetExtraField(i, field));
        old.AddRecord(record);
    }
}

}  // namespace lks::addresses
