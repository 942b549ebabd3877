/*
 * Reorders a data file's records by reading them all out, sorting them by encoded keys and writing
 * them back from the first record on. Sort picks one of two paths, and both turn raw file bytes
 * into plain images, let KeyBuilder make their keys and hand the images in key order to
 * Output::Take. Output drops or folds records with equal key fields, renumbers the rest and writes
 * them in chunks. Both paths read the file past the record cache, so Sort stores changed records
 * and empties the cache first. Neither path gives Output a record before the last one has been
 * read, since the output lands on the same place in the file.
 */
#include "tablestore/table_sorter.h"

#include "platform/scope_guard.h"
#include "tablestore/engine_error.h"
#include "tablestore/file_handler.h"
#include "tablestore/file_list.h"
#include "tablestore/index_key.h"
#include "tablestore/key_encoding.h"
#include "tablestore/scrambler.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <queue>

namespace lks::tablestore {
namespace {

// Each index key holds at most 16 fields in 524 bytes; a sort key is made of
// as many of them as its fields need.
constexpr int kChunkBytes = kMaxKeySize;

std::span<const std::uint8_t> AsBytes(std::span<const std::byte> bytes) {
    return {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()};
}

}  // namespace

// The sort key of a record: its key fields encoded as index key parts, then
// its record ID, so that equal key fields keep their physical order.
class TableSorter::KeyBuilder {
  public:
    // Splits the sort fields, in their order, over as many index keys as the limits on fields and
    // bytes require. With 524 bytes to a key, two fields of 300 bytes count 301 each; 602 is too
    // much, so the second one starts a new chunk.
    KeyBuilder(const RecordLayout& layout, const TableLanguage& language,
               const SortRequest& request, const std::string& table) {
        IndexKeyDef def;
        def.unique = true;
        def.caseInsensitive = request.caseInsensitive;
        int bytes = 0;
        // Turns the collected fields into a chunk and starts the next one. Only the fields are
        // cleared, so unique and caseInsensitive hold for every chunk. With no fields collected it
        // does nothing, which keeps empty chunks out when the first field alone passes the limit
        // or the request names no field.
        const auto close = [&] {
            if (def.fields.empty()) return;
            chunks_.emplace_back(layout, def, language, table);
            def.fields.clear();
            bytes = 0;
        };
        for (const SortField& field : request.fields) {
            // Field numbers count from 1; the check comes before the layout is asked for the
            // field.
            if (field.fieldNumber < 1 || field.fieldNumber > layout.FieldCount())
                SignalEngineError(err::InvalidField, table, std::to_string(field.fieldNumber));
            const int width = layout.Field(field.fieldNumber).physicalSize + 1;
            if (static_cast<int>(def.fields.size()) == kMaxKeyFields || bytes + width > kChunkBytes)
                close();
            def.fields.push_back({field.fieldNumber, field.descending});
            bytes += width;
        }
        close();
        for (const IndexKey& chunk : chunks_)
            fieldsSize_ += static_cast<std::size_t>(chunk.KeySize());
    }

    std::size_t Size() const { return fieldsSize_ + kRecordIdKeySize; }

    // Writes the chunks' keys one after the other and the record ID last. The key must have room
    // for Size() bytes, and the record must be unscrambled, since its fields and ID are read
    // directly.
    void Build(std::span<const std::uint8_t> record, std::uint8_t* key) const {
        std::size_t at = 0;
        for (const IndexKey& chunk : chunks_) {
            chunk.BuildKey(record, std::span(key + at, static_cast<std::size_t>(chunk.KeySize())));
            at += static_cast<std::size_t>(chunk.KeySize());
        }
        EncodeInt32Key(ReadInt32(record.data() + kRecordIdOffset), key + at);
    }

    // -1, 0 or 1; without the ID only the key fields count.
    int Compare(const std::uint8_t* a, const std::uint8_t* b, bool withId) const {
        std::size_t at = 0;
        for (const IndexKey& chunk : chunks_) {
            const auto size = static_cast<std::size_t>(chunk.KeySize());
            if (const int r = chunk.CompareKeys(a + at, b + at, size); r != 0) return r;
            at += size;
        }
        if (!withId) return 0;
        const int r = std::memcmp(a + at, b + at, kRecordIdKeySize);
        // Reduces memcmp's result, of which only the sign is defined, to one step: -7 becomes 0 -
        // 1 = -1.
        return (r > 0) - (r < 0);
    }

  private:
    std::vector<IndexKey> chunks_;
    std::size_t fieldsSize_ = 0;
};

// Takes the records in sorted order and writes what is kept over the data
// file's records from the first one, in chunks.
class TableSorter::Output {
  public:
    // Keeps references to the keys and the request, which must outlive it. A chunk holds at least
    // one record: with 0, the test in Write would match only an empty buffer and nothing would go
    // out before Finish.
    Output(TDataFile& data, const KeyBuilder& keys, const SortRequest& request, int chunkRecords)
        : data_(data),
          keys_(keys),
          request_(request),
          recordSize_(data.GetRecordSize()),
          chunkRecords_(std::max(chunkRecords, 1)) {
        buffer_.reserve(static_cast<std::size_t>(chunkRecords_) * recordSize_);
    }

    bool Grouping() const { return static_cast<bool>(request_.group.aggregate); }

    // Expects records in key order, since it compares each one only with its predecessor. Grouping
    // goes before distinct when both are asked for. The image may be changed: a group's first
    // record is prepared in place, and Write sets its record number.
    void Take(std::vector<std::uint8_t>& image, const std::uint8_t* key) {
        // An empty previous key marks the first record; later it is never empty, as each key ends
        // with the record ID.
        const bool sameAsPrevious =
            !previousKey_.empty() && keys_.Compare(previousKey_.data(), key, false) == 0;
        // Remembered for dropped records too, which changes nothing: their key fields equal those
        // already there and the ID is not compared here.
        previousKey_.assign(key, key + keys_.Size());
        if (Grouping()) {
            if (sameAsPrevious) {
                request_.group.aggregate(false, image, group_);
                return;
            }
            CloseGroup();
            request_.group.aggregate(true, image, image);
            group_ = image;
            return;
        }
        if (request_.distinct && sameAsPrevious) return;
        Write(image);
    }

    // The last group, then what the buffer holds; answers the records written.
    std::int32_t Finish() {
        CloseGroup();
        Flush();
        return written_;
    }

  private:
    // An empty group_ means that no group is open, as before the first record or in an empty
    // table. The finalize step runs before having, which so judges the completed values.
    void CloseGroup() {
        if (group_.empty()) return;
        if (request_.group.finalize) request_.group.finalize(group_);
        if (!request_.group.having || request_.group.having(group_)) Write(group_);
        group_.clear();
    }

    void Write(std::vector<std::uint8_t>& image) {
        if (buffered_ == chunkRecords_) Flush();
        // Records are numbered anew by their place in the output: with 8191 written and 2
        // buffered, the next one gets 8194. The number must be set before the bytes are copied and
        // scrambled.
        WriteInt32(image.data() + kRecordNumberOffset, written_ + buffered_ + 1);
        const std::size_t at = buffer_.size();
        buffer_.resize(at + recordSize_);
        std::memcpy(buffer_.data() + at, image.data(), recordSize_);
        // Scrambles only the copy in the buffer, so the caller's image stays plain.
        if (data_.GetEncrypted())
            ScrambleBytes(std::span(buffer_).subspan(at, recordSize_), kDataSeeds);
        ++buffered_;
    }

    void Flush() {
        if (buffered_ == 0) return;
        {
            FileLockGuard lock(data_);
            // Since written_ counts the records of earlier flushes, each chunk lands right behind
            // the one before. It may be raised only after the write, as the offset is taken from
            // it.
            data_.Seek(data_.RecordsOrigin() + static_cast<std::int64_t>(written_) * recordSize_,
                       SeekOrigin::Begin);
            data_.Write(buffer_);
        }
        written_ += buffered_;
        buffered_ = 0;
        buffer_.clear();
    }

    TDataFile& data_;
    const KeyBuilder& keys_;
    const SortRequest& request_;
    std::size_t recordSize_;
    int chunkRecords_;
    std::vector<std::byte> buffer_;
    int buffered_ = 0;
    std::int32_t written_ = 0;
    std::vector<std::uint8_t> previousKey_;
    std::vector<std::uint8_t> group_;
};

namespace {

// Records and their keys, read in one run from a file.
struct SortEntry {
    std::vector<std::uint8_t> key;
    std::vector<std::uint8_t> image;
};

// A run of sorted records in a file of its own, deleted when it goes.
class RunFile {
  public:
    RunFile(const std::string& folder, FileKind kind) : file_(kind) {
        file_.SetFileName(MakeTempTableName(folder, ".TMP", kind));
        file_.SetExclusive(true);
        file_.Open();
    }
    // Closes the file before deleting it. Engine errors stop here because an exception that leaves
    // a destructor ends the program.
    ~RunFile() {
        try {
            file_.Close();
            if (file_.Exists()) file_.Delete();
        } catch (const ELksEngineError&) {
            // A run file that cannot go is left; the sort's own error counts.
        }
    }
    // A copy would delete the same file a second time.
    RunFile(const RunFile&) = delete;
    RunFile& operator=(const RunFile&) = delete;

    // Adds the bytes at the end and counts them as one record, whatever their length; after a
    // whole chunk CountRecords must set the real number.
    void Append(std::span<const std::byte> bytes) {
        FileLockGuard lock(file_);
        file_.Seek(0, SeekOrigin::End);
        file_.Write(bytes);
        ++count_;
    }
    // Reads the next record into image; false when the run is done.
    bool Next(std::vector<std::uint8_t>& image) {
        // The image must already have the record's size, which gives both the length to read and
        // the offset: after 3 records of 100 bytes the next read starts at 300. The bytes arrive
        // as stored, scrambled if the table is encrypted.
        if (taken_ == count_) return false;
        FileLockGuard lock(file_);
        file_.Seek(static_cast<std::int64_t>(taken_) * static_cast<std::int64_t>(image.size()),
                   SeekOrigin::Begin);
        file_.Read(std::as_writable_bytes(std::span(image)));
        ++taken_;
        return true;
    }
    void CountRecords(int count) { count_ = count; }

  private:
    TFileHandler file_;
    int count_ = 0;
    int taken_ = 0;
};

void Unscramble(TDataFile& data, std::span<std::uint8_t> image) {
    if (data.GetEncrypted()) UnscrambleBytes(std::as_writable_bytes(image), kDataSeeds);
}

}  // namespace

TableSorter::TableSorter(TDataFile& data, TIndexFile& index, const RecordLayout& layout,
                         const TableLanguage& language, std::string runFolder)
    : data_(data),
      index_(index),
      layout_(layout),
      language_(language),
      runFolder_(std::move(runFolder)) {}

void TableSorter::Sort(const SortRequest& request) {
    // Reset here so that a sort in memory leaves the count at 0.
    runCount_ = 0;
    // Built before the cache or the file is touched, so a field number out of range is reported
    // while the table is still as it was.
    const KeyBuilder keys(layout_, language_, request, data_.ErrorName());
    const std::int32_t count = data_.GetPhysicalRecordCount();
    // A table the classic record cache holds whole, or a memory file's of
    // that size, is sorted in memory; a larger one through run files, which
    // bound what the sort takes.
    const int classic = std::min(TDataFile::kCacheBytes / std::max<int>(data_.GetRecordSize(), 1),
                                 TDataFile::kMaxCachedRecords);
    // Must be worked out before DropCache, since it depends on how many records are cached.
    const bool inMemory =
        (data_.CachedRecordCount() >= count || data_.InMemory()) && count <= classic;
    // Changed records must reach the file before the cache is dropped, or the sort would read
    // their old contents.
    data_.WriteChangedRecords(false);
    data_.DropCache();
    // The smaller of two limits: records of 1000 bytes give 2097 to a run by size, while records
    // of 100 bytes would give 20971 and are held to 8191.
    const int runSize =
        std::min(kMaxRunRecords, kRunBytes / std::max<int>(data_.GetRecordSize(), 1));
    // In memory the buffer takes the whole table, so the file is written once, in Finish.
    // Otherwise the output goes out in chunks of a run's size.
    Output output(data_, keys, request, inMemory ? std::max(count, 1) : runSize);
    if (inMemory)
        SortInMemory(keys, output);
    else
        SortThroughRuns(keys, output);
    const std::int32_t written = output.Finish();
    // A plain sort writes as many records as it read, so the counts change only when records were
    // dropped or folded. The data file and the index file must be given the same number.
    if (request.distinct || output.Grouping()) {
        data_.SetRecordCount(written);
        index_.SetActiveCount(written);
    }
    // Record numbers now stand for other records, so nothing cached under them may stay.
    data_.DropCache();
}

void TableSorter::SortInMemory(const KeyBuilder& keys, Output& output) {
    const std::int32_t count = data_.GetPhysicalRecordCount();
    const std::size_t size = data_.GetRecordSize();
    std::vector<std::byte> all(static_cast<std::size_t>(count) * size);
    {
        FileLockGuard lock(data_);
        data_.Seek(data_.RecordsOrigin(), SeekOrigin::Begin);
        data_.Read(all);
    }
    std::vector<SortEntry> entries(static_cast<std::size_t>(count));
    for (std::size_t i = 0; i < entries.size(); ++i) {
        SortEntry& e = entries[i];
        const auto bytes = AsBytes(std::span(all).subspan(i * size, size));
        e.image.assign(bytes.begin(), bytes.end());
        // Unscrambled before the key is built, which reads the plain fields.
        Unscramble(data_, e.image);
        e.key.resize(keys.Size());
        keys.Build(e.image, e.key.data());
    }
    // The ID takes part in the comparison because std::sort does not keep the order of equal
    // elements by itself.
    std::sort(entries.begin(), entries.end(), [&](const SortEntry& a, const SortEntry& b) {
        return keys.Compare(a.key.data(), b.key.data(), true) < 0;
    });
    for (SortEntry& e : entries) output.Take(e.image, e.key.data());
}

void TableSorter::SortThroughRuns(const KeyBuilder& keys, Output& output) {
    const std::int32_t count = data_.GetPhysicalRecordCount();
    const std::size_t size = data_.GetRecordSize();
    const int runSize = std::min(kMaxRunRecords, kRunBytes / static_cast<int>(size));
    std::vector<std::unique_ptr<RunFile>> runs;
    std::vector<std::byte> chunk;
    // Cuts the file into sorted runs, the last one holding the rest: 20000 records at 8191 to a
    // run give 8191, 8191 and 3618.
    for (std::int32_t first = 0; first < count; first += runSize) {
        const int n = std::min(runSize, count - first);
        chunk.resize(static_cast<std::size_t>(n) * size);
        {
            FileLockGuard lock(data_);
            data_.Seek(data_.RecordsOrigin() +
                           static_cast<std::int64_t>(first) * static_cast<std::int64_t>(size),
                       SeekOrigin::Begin);
            data_.Read(chunk);
        }
        std::vector<SortEntry> entries(static_cast<std::size_t>(n));
        for (std::size_t i = 0; i < entries.size(); ++i) {
            const auto bytes = AsBytes(std::span(chunk).subspan(i * size, size));
            entries[i].image.assign(bytes.begin(), bytes.end());
            Unscramble(data_, entries[i].image);
            entries[i].key.resize(keys.Size());
            keys.Build(entries[i].image, entries[i].key.data());
        }
        std::sort(entries.begin(), entries.end(), [&](const SortEntry& a, const SortEntry& b) {
            return keys.Compare(a.key.data(), b.key.data(), true) < 0;
        });
        // Run files hold the records as the data file does.
        for (std::size_t i = 0; i < entries.size(); ++i) {
            std::memcpy(chunk.data() + i * size, entries[i].image.data(), size);
            if (data_.GetEncrypted())
                ScrambleBytes(std::span(chunk).subspan(i * size, size), kDataSeeds);
        }
        runs.push_back(std::make_unique<RunFile>(runFolder_, data_.Kind()));
        runs.back()->Append(chunk);
        // Replaces the single count that Append made for the whole chunk; without it Next would
        // stop after one record.
        runs.back()->CountRecords(n);
    }
    runCount_ = static_cast<int>(runs.size());

    // Merge: the smallest head of all runs goes out next.
    struct Head {
        SortEntry entry;
        std::size_t run = 0;
    };
    // Sized once for all runs. The queue holds only run numbers, so its moves copy no records, and
    // memory holds one record of each run besides the output's buffer.
    std::vector<Head> heads(runs.size());
    // A priority_queue puts its largest element on top, so the comparison is reversed to bring up
    // the smallest key: of heads 5, 2 and 9, the run with 2 comes first.
    const auto later = [&](std::size_t a, std::size_t b) {
        return keys.Compare(heads[a].entry.key.data(), heads[b].entry.key.data(), true) > 0;
    };
    std::priority_queue<std::size_t, std::vector<std::size_t>, decltype(later)> queue(later);
    const auto load = [&](std::size_t run) {
        Head& head = heads[run];
        head.run = run;
        head.entry.image.resize(size);
        // A finished run is not queued again, so the queue runs empty when the last run is done.
        if (!runs[run]->Next(head.entry.image)) return;
        Unscramble(data_, head.entry.image);
        head.entry.key.resize(keys.Size());
        keys.Build(head.entry.image, head.entry.key.data());
        queue.push(run);
    };
    for (std::size_t run = 0; run < runs.size(); ++run) load(run);
    while (!queue.empty()) {
        const std::size_t run = queue.top();
        // Popped before load replaces this head: the queue compares through heads, and a key that
        // changed while its run was queued would upset the order. Take comes before load as well,
        // because load overwrites the image.
        queue.pop();
        output.Take(heads[run].entry.image, heads[run].entry.key.data());
        load(run);
    }
}

}  // namespace lks::tablestore
