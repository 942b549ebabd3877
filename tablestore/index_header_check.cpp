/*
 * Checks a header already read into memory against the table's fields and the file's size, or
 * mends its slots. VerifyIndexHeader changes nothing and signals an error at the first fault,
 * while RepairIndexSlots goes through the used slots, logs what it finds and carries on. Both work
 * out a key's size from the table's field sizes and compare the stored size with it. Indexes
 * beyond repair only get a removal mark here; taking them out is left to the caller.
 */
#include "tablestore/index_header_check.h"

#include "platform/text_case.h"
#include "tablestore/engine_error.h"
#include "tablestore/engine_text.h"
#include "tablestore/file_names.h"

#include <algorithm>
#include <cctype>

namespace lks::tablestore {
namespace {

using index_page::kPageSize;

// The underscore gives the name a valid first character and sets it apart from its twin: "1st"
// becomes "_1st". A name already at the maximum length loses its last character.
std::string Prefixed(const std::string& name) {
    return ("_" + name).substr(0, kMaxIndexNameLength);
}

// Whether an offset read from the header names a page of the file (0: none).
bool ValidPageOffset(std::int32_t offset, std::int32_t nextPage) {
    // With nextPage at 12288 the pages lie at 4096 and 8192; 12288 itself is refused, being where
    // the next new page goes.
    if (offset == 0) return true;
    if (nextPage == kPageSize) return false;
    return offset >= kPageSize && offset <= nextPage - kPageSize && offset % kPageSize == 0;
}

// The key bytes of a slot's listed fields; -1 when a field is unknown or a
// BLOB. Slot 0 without a primary index stops at its first unknown field.
int KeyFieldBytes(const IndexDescriptor& d, bool primaryWithout, const IndexFileOwner& owner) {
    // Fields of 4 and 10 bytes give 5 + 11 = 16, as each key part takes one byte more than its
    // field. The list ends at the first zero or after kMaxKeyFields entries.
    int sum = 0;
    for (int i = 0; i < kMaxKeyFields; ++i) {
        const int number = d.fieldNumbers[static_cast<std::size_t>(i)];
        if (number == 0) break;
        const auto field = owner.FindField(number);
        if (!field) {
            if (primaryWithout) break;
            return -1;
        }
        if (field->type == FieldType::Blob) return -1;
        sum += field->physicalSize + 1;
    }
    return sum;
}

}  // namespace

bool BeginsLikeIdentifier(const std::string& name) {
    const std::string trimmed = TrimName(name);
    // The cast keeps bytes above 127 from turning negative where char is signed.
    return !trimmed.empty() && IsIdentStartChar(static_cast<std::uint8_t>(trimmed.front()));
}

bool SameIndexName(const std::string& a, const std::string& b) {
    const std::string x = TrimName(a);
    const std::string y = TrimName(b);
    return platform::EqualsIgnoringAsciiCase(x, y);
}

void VerifyIndexHeader(const IndexFileHeader& h, std::int64_t fileSize,
                       const IndexFileOwner& owner) {
    const std::string& table = owner.TableName();
    auto corrupt = [&table] { SignalEngineError(err::HeaderCorrupt, table); };
    if (h.version != kIndexFileVersion) SignalEngineError(err::WrongVersion, table);
    const int count = h.secondaryCount;
    // Must come before the loop below: the count is a stored byte, and a value such as 255 would
    // index far past the 33 slots.
    if (count > kMaxSecondaryIndexes) corrupt();
    // The last page that fits under kMaxPageOffset starts at 1999998976, which puts nextPage at
    // 2000003072; hence the limit is one page higher than for a page offset. The file may be
    // longer than nextPage, but not shorter.
    if (h.nextPage < kPageSize || h.nextPage % kPageSize != 0 ||
        h.nextPage > kMaxPageOffset + kPageSize || h.nextPage > fileSize)
        corrupt();

    for (int slot = 0; slot <= count; ++slot) {
        const IndexDescriptor& d = h.slots[static_cast<std::size_t>(slot)];
        const bool primaryWithout = slot == kPrimarySlot && h.noPrimaryIndex;
        if (slot > 0) {
            if (!BeginsLikeIdentifier(d.name)) corrupt();
            for (int other = 1; other <= count; ++other)
                if (other != slot &&
                    SameIndexName(d.name, h.slots[static_cast<std::size_t>(other)].name))
                    corrupt();
        } else if (!d.name.empty() || (!d.unique && !h.noPrimaryIndex)) {
            // The primary index carries no name, and may be non-unique only while the table has
            // none.
            corrupt();
        }
        if (d.fieldCount > kMaxKeyFields) corrupt();
        const int sum = KeyFieldBytes(d, primaryWithout, owner);
        if (sum < 0) corrupt();
        if (sum > kMaxKeySize || (sum == 0 && !primaryWithout)) corrupt();
        if (!primaryWithout) {
            // A non-unique key ends with the record ID, so the limit is tested again with it:
            // fields adding up to exactly 524 bytes fit a unique index but not a non-unique one.
            const int expected = sum + (d.unique ? 0 : kRecordIdKeySize);
            if (expected > kMaxKeySize || d.keySize != expected) corrupt();
            if (!d.PageSettings(slot).Valid()) corrupt();
        }
        // Checked for slot 0 even without a primary index, because its descriptor can still head a
        // list of free pages.
        if (!ValidPageOffset(d.root, h.nextPage) || !ValidPageOffset(d.freeHead, h.nextPage))
            corrupt();
    }
    // The loop ends at slot 30 at the latest, so the hidden index is checked on its own, against a
    // fixed key size instead of table fields.
    const IndexDescriptor& deleted = h.slots[kDeletedRecordsSlot];
    if (deleted.keySize != kDeletedRecordsKeySize ||
        !deleted.PageSettings(kDeletedRecordsSlot).Valid() ||
        !ValidPageOffset(deleted.root, h.nextPage) ||
        !ValidPageOffset(deleted.freeHead, h.nextPage))
        corrupt();
}

void RepairIndexSlots(IndexFileHeader& h, const IndexFileOwner& owner, const RepairLog& log,
                      bool verifyOnly) {
    // A verification changes nothing, and its lines say so.
    const std::string outcome = verifyOnly ? ", error not fixed" : ", error fixed";
    // Capped rather than refused, so that a damaged count cannot lead the loops out of the slot
    // array.
    const int count = std::min<int>(h.secondaryCount, kMaxSecondaryIndexes);
    for (int slot = 0; slot <= count; ++slot) {
        IndexDescriptor& d = h.slots[static_cast<std::size_t>(slot)];
        d.removalMark = 0;

        // 1. Names.
        if (slot > 0) {
            if (!BeginsLikeIdentifier(d.name)) {
                log("Invalid index name for index " + d.name + outcome);
                if (!verifyOnly) d.name = Prefixed(d.name);
            }
            // Of two equal names the earlier slot is renamed: with "A" in slot 1 and "a" in slot
            // 2, slot 1 becomes "_A" and slot 2 then finds no twin. When only verifying, nothing
            // is renamed and both are logged.
            for (int other = 1; other <= count; ++other) {
                if (other == slot ||
                    !SameIndexName(d.name, h.slots[static_cast<std::size_t>(other)].name))
                    continue;
                log("Duplicate index name for index " + d.name + outcome);
                if (!verifyOnly) d.name = Prefixed(d.name);
                break;
            }
        } else {
            d.name.clear();
            d.unique = true;
        }

        // 2. Fields: unknown ones leave the list, the later ones moving up.
        int sum = 0;
        int kept = 0;
        if (d.fieldNumbers[0] != 0) {
            int i = 0;
            // After a removal i stays put, since the next field has moved into its place: 3, 99, 5
            // with 99 unknown becomes 3, 5. The zero put in at the end makes sure the loop
            // finishes.
            while (i < kMaxKeyFields && d.fieldNumbers[static_cast<std::size_t>(i)] != 0) {
                const int number = d.fieldNumbers[static_cast<std::size_t>(i)];
                if (const auto field = owner.FindField(number)) {
                    sum += field->physicalSize + 1;
                    // One known field proves that the primary index exists, whatever the flag
                    // said; unknown fields after it are then removed like those of other indexes.
                    if (slot == kPrimarySlot) h.noPrimaryIndex = false;
                    ++i;
                    ++kept;
                    continue;
                }
                if (slot == kPrimarySlot && h.noPrimaryIndex) break;
                log("Invalid field number " + std::to_string(number) + " in index " + d.name +
                    (verifyOnly ? outcome : ", field removed from index"));
                for (int j = i; j + 1 < kMaxKeyFields; ++j) {
                    d.fieldNumbers[static_cast<std::size_t>(j)] =
                        d.fieldNumbers[static_cast<std::size_t>(j) + 1];
                    d.fieldDescending[static_cast<std::size_t>(j)] =
                        d.fieldDescending[static_cast<std::size_t>(j) + 1];
                }
                d.fieldNumbers[kMaxKeyFields - 1] = 0;
                d.fieldDescending[kMaxKeyFields - 1] = 0;
            }
        } else if (slot == kPrimarySlot) {
            h.noPrimaryIndex = true;
        }

        // 3. Keys that cannot be mended; the record-ID suffix counts too.
        const bool primaryWithout = slot == kPrimarySlot && h.noPrimaryIndex;
        const int suffix = d.unique || primaryWithout ? 0 : kRecordIdKeySize;
        // An index whose fields were all unknown ends up here with a sum of 0. Only a table
        // without a primary index may have an empty key, in slot 0.
        const bool unmendable = sum + suffix > kMaxKeySize || (sum == 0 && !primaryWithout);
        if (unmendable) {
            if (verifyOnly) {
                log("Invalid key size of " + std::to_string(sum) + " for index " + d.name +
                    ", error not fixed");
            } else {
                log("Invalid key size of " + std::to_string(sum) + " for index " + d.name +
                    ", error fixed and index removed");
                d.removalMark = 1;
            }
        }

        // 4. Stored key sizes, and a compression mode the pages can hold.
        if (!unmendable) {
            // At most 524 at this point, so the cast to 16 bits below loses nothing.
            const int expected = sum + suffix;
            if (d.keySize != expected) {
                log("Invalid key size of " + std::to_string(d.keySize) + " for index " + d.name +
                    outcome);
                d.keySize = static_cast<std::int16_t>(expected);
            }
            if (d.compression > static_cast<std::uint8_t>(KeyCompression::Full)) {
                log("Invalid key compression for index " + d.name + outcome);
                d.compression = 0;
            }
        }

        // 5.
        d.fieldCount = static_cast<std::uint8_t>(kept);
    }
    // Restored without a log line, whether or not the values differed; the root and free-page head
    // stay as they are.
    IndexDescriptor& deleted = h.slots[kDeletedRecordsSlot];
    deleted.name = kDeletedRecordsName;
    deleted.keySize = kDeletedRecordsKeySize;
    deleted.compression = 0;
}

}  // namespace lks::tablestore
