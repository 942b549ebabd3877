#pragma once

// Address books of the predecessor product, read to bring their entries into the address
// book and written so that the older program can use the current one.
//
// Old address-book record: 410 bytes, ten slots of 41 bytes; a slot is one length byte, then
// that many Windows-1252 characters (at most 40); the slot's other bytes carry no meaning.
//
//   OFFSET  SLOT  FIELD
//   0       0     LINE1, also the description
//   41      1     LINE2
//   82      2     LINE3
//   123     3     LINE4
//   164     4     LINE5
//   205     5     PHONE
//   246     6     FAX
//   287     7     EMAIL
//   328     8     PHONE2
//   369     9     COMMENTS
//
// Old address-book file: such records, the first a header: slot 0 "Wrenfield 1.02", slot 1
// the date of writing as short date text (at most 40 characters), slots 2-4 empty, slots 5-9
// "Phone", "Fax", "Email", "Phone2", "Comments"; every other header byte zero. The reader
// checks only slot 0. Writing is atomic.

#include <array>
#include <cstddef>
#include <functional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

#include "addresses/sortable_list.h"

namespace lks::addresses {

class TBookList;

inline constexpr std::string_view kOldBookVersion = "Wrenfield 1.02";

// One old record, byte for byte.
class TOldAddressObj {
  public:
    static constexpr std::size_t kRecordSize = 410;
    static constexpr int kSlotCount = 10;
    static constexpr std::size_t kTextLength = 40;
    using Record = std::array<unsigned char, kRecordSize>;

    TOldAddressObj() = default;
    explicit TOldAddressObj(const Record& record) : record_(record) {}

    const Record& Bytes() const { return record_; }
    // Slot 0 to 9 as UTF-8 text; setting cuts the text to 40 characters and raises
    // SlotTextError for a character Windows-1252 cannot hold.
    std::string Slot(int slot) const;
    void SetSlot(int slot, std::string_view text);

  private:
    std::span<unsigned char> SlotBytes(int slot);
    std::span<const unsigned char> SlotBytes(int slot) const;

    Record record_{};
};

// An old book read or to be written; items are reached by index, their texts are unused.
class TSortList : public TSortableList<TOldAddressObj> {
  public:
    TSortList() : TSortableList<TOldAddressObj>(true) {}

    const std::string& FileName() const { return fileName_; }
    void SetFileName(std::string fileName) { fileName_ = std::move(fileName); }
    // The short date text written into the header; the system's by default.
    void SetDateText(std::function<std::string()> dateText) { dateText_ = std::move(dateText); }

    // Reads FileName into the list. False when it cannot be opened (the list as it was) or
    // its header is not "Wrenfield 1.02" (the list empty). Raises BookReadError when the file
    // ends in part of a record; the records read so far stay.
    bool ReadFile();
    // Writes the list as an old book; false (FileName as it was) when it cannot be written.
    bool SaveFile();

    // Slot 0 to 4 of the record, and slot 5 to 9 as extra field 0 to 4; empty outside the
    // list.
    std::string GetLine(int index, int line) const;
    std::string GetExtraField(int index, int field) const;

    // Appends a record.
    void AddRecord(const TOldAddressObj& record);

  private:
    std::string fileName_;
    std::function<std::string()> dateText_;
};

// Each old record becomes an entry of `book`: lines from slots 0 to 4, the description from
// slot 0, extra fields from slots 5 to 9, tag 0, no note. The book is not saved here.
void AddOldBookEntries(const TSortList& old, TBookList& book);
// Fills `old` (emptied first) from `book`: slots 0 to 4 the first five non-empty lines of
// each entry, slots 5 to 9 its extra fields, each cut to 40 characters.
void FillOldBook(const TBookList& book, TSortList& old);

}  // namespace lks::addresses
