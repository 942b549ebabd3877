/*
 * Rebuilds the ownership of BLOB blocks from the raw bytes of the two files. BlobSpaceFaults reads
 * the header numbers through Load, walks the chain of each blob field of the live records, then
 * the free list, and collects a line of text per fault. The free list walk checks against the
 * owners the record walk noted, so the records must come first.
 */
#include "blob_space_support.h"

#include "files_support.h"

#include <cstdint>
#include <map>
#include <set>

namespace lks::tablestore::testing {
namespace {

// Assembles a little-endian number from the last byte down: 01 02 gives 0x0201, 513. A read past
// the end gives -1. Four bytes are taken as signed, two bytes are not.
std::int64_t Load(const std::string& bytes, std::size_t at, int size) {
    if (at + static_cast<std::size_t>(size) > bytes.size()) return -1;
    std::uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i)
        value = (value << 8) | static_cast<std::uint8_t>(bytes[at + static_cast<std::size_t>(i)]);
    return size == 4 ? static_cast<std::int32_t>(value) : static_cast<std::int64_t>(value);
}

}  // namespace

std::vector<std::string> BlobSpaceFaults(const std::string& dataPath, const std::string& blobPath,
                                         const std::vector<std::size_t>& blobFields,
                                         bool orphansAllowed) {
    std::vector<std::string> faults;
    const std::string data = ReadDiskFile(dataPath);
    const std::string blobs = ReadDiskFile(blobPath);
    const std::int64_t blockSize = Load(data, 4, 2) == 0 ? 512 : Load(data, 4, 2);
    const std::int64_t recordSize = Load(data, 21, 2);
    const std::int64_t fieldCount = Load(data, 23, 2);
    const std::int64_t nextBlock = Load(blobs, 13, 4);
    const std::int64_t freeHead = Load(blobs, 9, 4);
    // Rules out bad sizes before they drive the loops below; a failed Load, being -1, is caught
    // here too.
    if (recordSize <= 0 || fieldCount < 0 || nextBlock < 512 || (nextBlock - 512) % blockSize != 0)
        return {"headers unreadable"};
    if (static_cast<std::int64_t>(blobs.size()) < nextBlock)
        faults.push_back("BLOB file shorter than its next-block offset");
    // With 512-byte blocks and a next-block offset of 2048, the offsets accepted are 512, 1024 and
    // 1536, if the file reaches that far.
    const auto isBlock = [&](std::int64_t offset) {
        return offset >= 512 && offset < nextBlock && (offset - 512) % blockSize == 0 &&
               offset + blockSize <= static_cast<std::int64_t>(blobs.size());
    };
    std::map<std::int64_t, std::string> owner;
    const auto start = static_cast<std::size_t>(127 + fieldCount * 768);
    int n = 0;
    for (std::size_t at = start; at + static_cast<std::size_t>(recordSize) <= data.size();
         at += static_cast<std::size_t>(recordSize)) {
        // Deleted records are counted too, so the number in a fault is the record's position in
        // the file.
        ++n;
        if (data[at] != 0) continue;  // deleted
        for (std::size_t field : blobFields) {
            if (data[at + field] == 0) continue;
            std::int64_t link = Load(data, at + field + 1, 4);
            const std::string who = "record " + std::to_string(n);
            while (link != 0) {
                if (!isBlock(link)) {
                    faults.push_back(who + " links to " + std::to_string(link));
                    break;
                }
                // Also ends a chain that loops back on itself; the record is then named as sharing
                // with itself.
                if (owner.contains(link)) {
                    faults.push_back(who + " shares block " + std::to_string(link) + " with " +
                                     owner[link]);
                    break;
                }
                owner[link] = who;
                link = Load(blobs, static_cast<std::size_t>(link) + 4, 4);
            }
        }
    }
    std::set<std::int64_t> free;
    for (std::int64_t link = freeHead; link != 0;) {
        if (!isBlock(link)) {
            faults.push_back("free list links to " + std::to_string(link));
            break;
        }
        if (free.contains(link)) {
            faults.push_back("free list returns to " + std::to_string(link));
            break;
        }
        if (owner.contains(link)) {
            faults.push_back("free list holds block " + std::to_string(link) + " of " +
                             owner[link]);
            break;
        }
        free.insert(link);
        link = Load(blobs, static_cast<std::size_t>(link) + 4, 4);
    }
    // A chain cut short by a fault leaves its remaining blocks uncounted, so the totals are
    // compared only when nothing else was found.
    if (!orphansAllowed && faults.empty()) {
        const std::int64_t blocks = (nextBlock - 512) / blockSize;
        const auto held = static_cast<std::int64_t>(owner.size() + free.size());
        if (held != blocks)
            faults.push_back(std::to_string(blocks - held) + " blocks neither held nor free");
    }
    return faults;
}

}  // namespace lks::tablestore::testing
