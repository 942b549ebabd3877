/*
 * Keeps the header of an index file and the pages of its B-trees in memory and moves both to and
 * from the file. Walkers ask for pages by offset and get them pinned from one cache per index
 * slot, filled from the transaction's spilled images, images read ahead or the file itself; each
 * page obtained must be released again. All caches share one budget, which decides when idle pages
 * give way or changed ones are written or spilled. Changes collect in memory until
 * WriteChangedPages stores the pages and WriteHeader the header, two separate calls that must come
 * before Close, which discards what is left.
 */
#include "tablestore/index_file.h"

#include "tablestore/engine_error.h"
#include "tablestore/file_names.h"
#include "tablestore/index_header_check.h"
#include "tablestore/index_walker.h"
#include "tablestore/scrambler.h"
#include "tablestore/table_locks.h"

#include <algorithm>
#include <cassert>

namespace lks::tablestore {
namespace {

using index_page::kPageSize;

constexpr int kAllSlots = kIndexSlotCount;
// Each index looks at its 2 newest cached pages before searching, and its
// cache grows by 64 when every page is pinned or holds changes not to be
// written yet.
constexpr int kPageCacheProbe = 2;
constexpr int kPageCacheGrowth = 64;
// Idle page objects the pool has room for at first.
constexpr int kPagePoolStart = 4095;
// Caches that must spill changed pages (keep them aside in the journal)
// spill an eighth of what they hold at a time, those used longest ago first.
// How much they hold before is the owner's (TransactionMemory).
constexpr int kSpillFraction = 8;

// Keeps a name within its 31-byte field, which holds a length byte and 30 characters: a name of 35
// characters loses its last 5.
std::string CutName(const std::string& name) {
    return name.substr(0, kMaxIndexNameLength);
}

std::span<std::byte> AsBytes(std::span<std::uint8_t> bytes) {
    return std::as_writable_bytes(bytes);
}

// The definition part of a descriptor: name, key size, flags and fields.
void TakeDefinition(IndexDescriptor& d, const IndexDescriptor& from) {
    // Root, free list, marks and reserved bytes are left untouched, so each caller decides what
    // becomes of them.
    d.name = CutName(from.name);
    d.keySize = from.keySize;
    d.descending = from.descending;
    d.caseInsensitive = from.caseInsensitive;
    d.unique = from.unique;
    d.compression = from.compression;
    d.fieldCount = from.fieldCount;
    d.fieldDescending = from.fieldDescending;
    d.fieldNumbers = from.fieldNumbers;
}

}  // namespace

TIndexFile::TIndexFile(IndexFileOwner& owner, FileKind kind)
    : TFileHandler(kind), owner_(owner), pool_(owner.TableName()) {
    // One cache per slot, in slot order, since the slot number is the index into this vector. The
    // read buffer has its final size from the start, while the write buffer only gets room and is
    // sized by the longest run written.
    caches_.reserve(kIndexSlotCount);
    for (int slot = 0; slot < kIndexSlotCount; ++slot) {
        caches_.emplace_back(kPageCacheProbe);
    }
    pool_.Reserve(kPagePoolStart);
    readBuffer_.resize(kPageSize);
    writeBuffer_.reserve(16384);
}

TIndexFile::~TIndexFile() = default;

// Callers have no return after this call and go on to use the value they checked, so the signal
// has to leave by an exception. The same holds for HeaderCorrupt.
void TIndexFile::PagesCorrupt() const {
    SignalEngineError(err::IndexBuffersCorrupt, TableName());
}

void TIndexFile::HeaderCorrupt() const {
    SignalEngineError(err::HeaderCorrupt, TableName());
}

// Slot numbers are checked here, before the array is indexed, so callers may pass one they
// computed, such as the count plus one.
IndexDescriptor& TIndexFile::Slot(int slot) {
    if (slot < 0 || slot >= kIndexSlotCount) HeaderCorrupt();
    return header_.slots[static_cast<std::size_t>(slot)];
}

const IndexDescriptor& TIndexFile::Slot(int slot) const {
    if (slot < 0 || slot >= kIndexSlotCount) HeaderCorrupt();
    return header_.slots[static_cast<std::size_t>(slot)];
}

// ---- File life ----

void TIndexFile::Open() {
    // A second Open must not read the header again, because that would replace changes not yet
    // written.
    if (Opened()) return;
    TFileHandler::Open();
    try {
        // If the header can't be read, the file is closed again. Left open, it would make the next
        // Open return at once with a header that was not loaded.
        ReadHeader();
    } catch (...) {
        TFileHandler::Close();
        throw;
    }
}

void TIndexFile::Close() {
    // Changed pages are dropped here, not written.
    DropPages(true);
    TFileHandler::Close();
}

void TIndexFile::CreateFile() {
    DropPages(true);
    TFileHandler::CreateFile();
    // The new header exists only in memory so far; setting changed_ makes the next WriteHeader
    // store it even without force.
    header_ = IndexFileHeader::Fresh();
    changed_ = true;
}

// ---- Header ----

IndexFileHeader TIndexFile::LoadHeader() {
    // The buffer starts zeroed because a repair accepts a read that comes up short, and the bytes
    // it didn't reach must have a defined value.
    std::array<std::uint8_t, kIndexHeaderSize> bytes{};
    {
        FileLockGuard guard(*this);
        Seek(0, SeekOrigin::Begin);
        Read(AsBytes(bytes), Repairing());
    }
    if (owner_.Encrypted()) UnscrambleBytes(AsBytes(bytes), kDataSeeds);
    IndexFileHeader header = IndexFileHeader::Read(bytes);
    if (header.secondaryCount > kMaxSecondaryIndexes) {
        // A repair checks every slot and drops those that hold no index.
        if (!Repairing()) HeaderCorrupt();
        // Loops over the secondary slots run up to this count, so a larger one would lead them out
        // of the slot array.
        header.secondaryCount = kMaxSecondaryIndexes;
    }
    return header;
}

void TIndexFile::ReadHeader() {
    header_ = LoadHeader();
    changed_ = false;
}

// Returns true when the stored header differs and has replaced the one in memory. Pages cached
// under the old header stay where they are, so a caller that gets true has to deal with them.
bool TIndexFile::ReloadHeaderIfChanged() {
    // Most calls find nothing changed: the counter alone tells that, unless
    // the header is scrambled.
    if (!owner_.Encrypted()) {
        // The counter is compared with the first word of the file, so it must stay the first field
        // of the stored header. If the word can't be read, the whole header is loaded instead.
        const std::optional<std::uint32_t> counter = ReadLeadingWord();
        if (counter && *counter == static_cast<std::uint32_t>(header_.changeCounter)) return false;
    }
    IndexFileHeader stored = LoadHeader();
    if (stored.changeCounter == header_.changeCounter) return false;
    // Header changes still waiting to be written are lost with the copy replaced here.
    header_ = std::move(stored);
    changed_ = false;
    return true;
}

void TIndexFile::WriteHeader(bool force, bool flush) {
    if (!force && !changed_) return;
    // Raising the counter with each write is what lets ReloadHeaderIfChanged notice, through
    // another handle, that its copy is out of date.
    ++header_.changeCounter;
    header_.changedFlag = changed_;
    std::array<std::uint8_t, kIndexHeaderSize> bytes{};
    header_.Write(bytes);
    // Only the local bytes are scrambled; header_ stays readable for further use.
    if (owner_.Encrypted()) ScrambleBytes(AsBytes(bytes), kDataSeeds);
    {
        FileLockGuard guard(*this);
        Seek(0, SeekOrigin::Begin);
        Write(AsBytes(bytes));
    }
    if (flush || owner_.ForceBufferFlush()) Flush();
    owner_.MarkWritten();
    // Cleared last, so a write or flush that throws leaves the header due for the next call.
    changed_ = false;
}

// Raises the counter in memory before anything is stored. WriteHeader raises it once more: from 7
// it goes to 8 here and is stored as 9.
void TIndexFile::MarkChanged() {
    ++header_.changeCounter;
    changed_ = true;
    owner_.MarkWritten();
}

// Removes all keys but keeps the index definitions. The cached pages go first, since they belong
// to the part of the file cut off next. The header is only marked as changed and must still be
// written.
void TIndexFile::Empty() {
    DropPages(true);
    {
        FileLockGuard guard(*this);
        Seek(kIndexHeaderSize, SeekOrigin::Begin);
        Truncate();
    }
    if (owner_.ForceBufferFlush()) Flush();
    header_.version = kIndexFileVersion;
    header_.nextPage = kPageSize;
    header_.activeCount = 0;
    for (int slot = 0; slot <= kDeletedRecordsSlot; ++slot) {
        // Both offsets would point past the new end of the file: the free pages disappear with the
        // truncation just as the tree pages do.
        Slot(slot).root = 0;
        Slot(slot).freeHead = 0;
    }
    SetChanged();
}

// ---- Index definitions ----

void TIndexFile::ClearIndexDescriptor(IndexDescriptor& d) {
    // The free list outlives the definition, so its pages can serve the next index in this slot.
    // The removal mark is kept too, and RepairHeader resets it at its end.
    const std::int32_t freeHead = d.freeHead;
    const std::uint8_t removalMark = d.removalMark;
    d = IndexDescriptor{};
    d.freeHead = freeHead;
    d.removalMark = removalMark;
}

// A key size other than 0 tells that a primary index exists. A descriptor that lists no field is
// valid and means a table without a primary index.
void TIndexFile::AddPrimaryIndex(const IndexDescriptor& descriptor) {
    if (Slot(kPrimarySlot).keySize != 0) SignalEngineError(err::PrimaryIndexExists, TableName());
    if (descriptor.fieldCount > kMaxKeyFields) SignalEngineError(err::IndexLimits, TableName());
    const int fields = descriptor.ListedFieldCount();
    if (fields == 0) {
        SetNoPrimaryIndex(true);
        return;
    }
    SetNoPrimaryIndex(false);
    for (int i = 0; i < fields; ++i) {
        const auto field = owner_.FindField(descriptor.fieldNumbers[static_cast<std::size_t>(i)]);
        if (field != nullptr && field->type == FieldType::Blob)
            SignalEngineError(err::InvalidIndexFieldType, TableName(), {}, "Primary");
    }
    if (descriptor.keySize < 1 || descriptor.keySize > kMaxKeySize)
        SignalEngineError(err::InvalidKeySize, TableName(), {}, "Primary");
    IndexDescriptor& d = Slot(kPrimarySlot);
    // The primary index has no name and is unique whatever the descriptor says. The free list
    // already in the slot is not touched.
    d.name.clear();
    d.keySize = descriptor.keySize;
    d.descending = descriptor.descending;
    d.caseInsensitive = descriptor.caseInsensitive;
    d.compression = descriptor.compression;
    d.unique = true;
    d.fieldCount = descriptor.fieldCount;
    d.fieldNumbers = descriptor.fieldNumbers;
    d.fieldDescending = descriptor.fieldDescending;
    SetChanged();
}

// Appends an index after the last secondary slot. All checks come before the first change, so a
// refused definition leaves the header as it was.
void TIndexFile::AddSecondaryIndex(const IndexDescriptor& descriptor) {
    const int count = header_.secondaryCount;
    if (count >= kMaxSecondaryIndexes || descriptor.fieldCount > kMaxKeyFields)
        SignalEngineError(err::IndexLimits, TableName());
    if (TrimName(descriptor.name).empty()) SignalEngineError(err::IndexNameMissing, TableName());
    if (!BeginsLikeIdentifier(descriptor.name))
        SignalEngineError(err::InvalidIndexName, TableName(), {}, descriptor.name);
    for (int slot = 1; slot <= count; ++slot) {
        if (SameIndexName(Slot(slot).name, descriptor.name))
            SignalEngineError(err::IndexExists, TableName(), {}, descriptor.name);
    }
    const int fields = descriptor.ListedFieldCount();
    for (int i = 0; i < fields; ++i) {
        const auto field = owner_.FindField(descriptor.fieldNumbers[static_cast<std::size_t>(i)]);
        if (field != nullptr && field->type == FieldType::Blob)
            SignalEngineError(err::InvalidIndexFieldType, TableName(), {}, descriptor.name);
    }
    // A key that need not be unique has to be at least one byte longer than kRecordIdKeySize; a
    // unique key may be a single byte.
    const int minimum = descriptor.unique ? 1 : kRecordIdKeySize + 1;
    if (descriptor.keySize < minimum || descriptor.keySize > kMaxKeySize)
        SignalEngineError(err::InvalidKeySize, TableName(), {}, descriptor.name);

    IndexDescriptor& d = Slot(count + 1);
    // The slot past the last index may hold the descriptor of one removed earlier, with a free
    // list still worth using. Everything else of it, its old root above all, is wiped. With 3
    // indexes the new one goes into slot 4 and the count becomes 4.
    const std::int32_t freeHead = d.freeHead;
    d = IndexDescriptor{};
    TakeDefinition(d, descriptor);
    d.freeHead = freeHead;
    header_.secondaryCount = static_cast<std::uint8_t>(count + 1);
    SetChanged();
}

void TIndexFile::RemoveIndex(int slot, bool /*compact*/) {
    if (slot == kPrimarySlot) {
        SetNoPrimaryIndex(true);
        // Needed although SetNoPrimaryIndex marks changes itself: it doesn't when the flag was
        // already set, yet the slot has been cleared.
        SetChanged();
        return;
    }
    // A removal that left a gap among the secondary slots would fail the
    // header's own checks, so a secondary slot is always compacted: the slots
    // from it to the last index rotate by one, and nothing beyond them moves,
    // so every slot keeps a free list of its own.
    const int count = header_.secondaryCount;
    if (slot < 1 || slot > count) return;
    // With 4 indexes and slot 2 removed, 3 moves to 2 and 4 to 3, the removed descriptor ends in
    // slot 4 and the count drops to 3.
    IndexDescriptor removed = Slot(slot);
    // The caches must move together with the descriptors: pages are looked up in the cache of
    // their slot, so a cache left behind would answer for another index.
    IndexPageCache removedCache = std::move(caches_[static_cast<std::size_t>(slot)]);
    for (int s = slot; s < count; ++s) {
        Slot(s) = Slot(s + 1);
        caches_[static_cast<std::size_t>(s)] = std::move(caches_[static_cast<std::size_t>(s) + 1]);
        RenumberCache(s);
    }
    // The removed descriptor is parked just past the last index, where AddSecondaryIndex picks up
    // its free list.
    Slot(count) = std::move(removed);
    caches_[static_cast<std::size_t>(count)] = std::move(removedCache);
    RenumberCache(count);
    header_.secondaryCount = static_cast<std::uint8_t>(count - 1);
    SetChanged();
}

// Redefines the index in a slot and leaves it without keys: the root becomes 0, while the free
// list and the removal mark stay. The slot's cached pages are not dropped here.
void TIndexFile::SetIndexDescriptor(int slot, const IndexDescriptor& descriptor) {
    IndexDescriptor& d = Slot(slot);
    TakeDefinition(d, descriptor);
    d.root = 0;
    d.rebuildMark = 0;
    d.reserved = {};
    SetChanged();
}

// The root stays, and with it the stored keys, so this suits only changes under which those keys
// remain valid. Key size, flags and compression keep their values.
void TIndexFile::SetIndexNameAndFields(int slot, const IndexDescriptor& descriptor) {
    IndexDescriptor& d = Slot(slot);
    d.name = CutName(descriptor.name);
    d.fieldNumbers = descriptor.fieldNumbers;
    SetChanged();
}

const IndexDescriptor& TIndexFile::GetIndexDescriptor(int slot) const {
    return Slot(slot);
}

const std::array<std::uint16_t, kMaxKeyFields>& TIndexFile::GetIndexFieldNumbers(int slot) const {
    return Slot(slot).fieldNumbers;
}

void TIndexFile::SetNoPrimaryIndex(bool flag) {
    // Clearing comes before the comparison, so the slot is emptied even if the flag was set
    // already. In that case the header isn't marked here, and the caller has to do it.
    if (flag) ClearIndexDescriptor(Slot(kPrimarySlot));
    if (flag == header_.noPrimaryIndex) return;
    header_.noPrimaryIndex = flag;
    SetChanged();
}

void TIndexFile::SetSecondaryCount(int count) {
    // A count of -1 becomes 0. The slots themselves are not cleared when the count shrinks.
    count = std::clamp(count, 0, kMaxSecondaryIndexes);
    if (count == header_.secondaryCount) return;
    header_.secondaryCount = static_cast<std::uint8_t>(count);
    SetChanged();
}

void TIndexFile::SetActiveCount(std::int32_t count) {
    if (count == header_.activeCount) return;
    header_.activeCount = count;
    SetChanged();
}

std::int32_t TIndexFile::GetRoot(int slot) const {
    return Slot(slot).root;
}

void TIndexFile::SetRoot(int slot, std::int32_t offset) {
    IndexDescriptor& d = Slot(slot);
    // An unchanged root must not mark the header, or it would be written again for nothing.
    if (d.root == offset) return;
    d.root = offset;
    SetChanged();
}

// ---- Pages ----

template <typename Visit>
void TIndexFile::ForEachCache(bool withDeletedRecords, Visit visit) {
    for (int slot = 0; slot < kAllSlots; ++slot) {
        if (slot == kDeletedRecordsSlot && !withDeletedRecords) continue;
        visit(caches_[static_cast<std::size_t>(slot)]);
    }
}

// Each page carries its slot number in its settings. The other settings come from the descriptor,
// which moved along with the cache, so they still fit.
void TIndexFile::RenumberCache(int slot) {
    const IndexPageCache& cache = caches_[static_cast<std::size_t>(slot)];
    cache.ForEach([slot](TPage* page) { page->settings_.slot = slot; });
}

const IndexPageCache& TIndexFile::Cache(int slot) const {
    if (slot < 0 || slot >= kIndexSlotCount) HeaderCorrupt();
    return caches_[static_cast<std::size_t>(slot)];
}

// Takes pages already removed from their cache. A pinned page can't be reused while a walker still
// holds a pointer to it, so it waits in detached_ until ReleasePage drops its last pin. Changes in
// these pages are not saved.
void TIndexFile::ReturnToPool(std::vector<std::unique_ptr<TPage>> pages) {
    for (auto& page : pages) {
        budget_.Left(*page);
        if (page->Pins() > 0) {
            page->detached_ = true;
            detached_.push_back(std::move(page));
        } else {
            page->ReleaseLargeRoom();
            pool_.Release(std::move(page));
        }
    }
}

void TIndexFile::SetPageCacheSize(int pages, std::size_t bytes) {
    budget_.Set(pages, bytes);
}

int TIndexFile::CachedPages() const {
    int cached = 0;
    for (const IndexPageCache& cache : caches_) cached += cache.Size();
    return cached;
}

bool TIndexFile::SpillDue() const {
    const std::size_t spillLimit = owner_.PageSpillLimit();
    // A limit of 0 turns spilling off.
    return spillLimit > 0 && budget_.Held() >= spillLimit;
}

// Makes room if needed and adds a page object for the offset to the slot's cache. The page comes
// back unpinned and without content, so the caller must fill and pin it before another slot is
// taken, or it could itself be given up.
TPage* TIndexFile::TakeCacheSlot(int slot, std::int32_t offset) {
    IndexPageCache& cache = caches_[static_cast<std::size_t>(slot)];
    // Changes held back beyond the classic cache's size are written once the
    // change is done, however large the cache.
    if (owner_.DeferWrites() && cache.BusyCount() >= kPageCacheSize) owner_.CacheGrown();
    // Idle pages give way, the one used longest ago first, until the caches
    // are within their budget again: pages grow while keys go into them, and
    // a compressed leaf can outgrow many others between two new pages. The
    // first page taken is used again for the new one.
    std::unique_ptr<TPage> page;
    std::vector<std::unique_ptr<TPage>> givenUp;
    // Each round takes exactly one page out of the caches, so counting down replaces a new count
    // over all slots.
    for (int cached = CachedPages(); budget_.Full(cached) || SpillDue(); --cached) {
        int victim = IndexPageBudget::OldestIdleCache(std::span(caches_));
        // The cheapest way comes first: give up an idle page, else write the changed pages so that
        // they become idle, else spill some of them. Writing is out of the question while the
        // owner defers writes.
        if (victim < 0 && !owner_.DeferWrites()) {
            WriteChangedPages(false);
            victim = IndexPageBudget::OldestIdleCache(std::span(caches_));
        }
        if (victim < 0 && SpillDue()) {
            SpillOldestPages(cached);
            victim = IndexPageBudget::OldestIdleCache(std::span(caches_));
        }
        if (victim < 0) {
            // Every cached page is pinned or holds changes that may not be
            // written yet: the caches grow rather than failing the walk.
            if (page == nullptr && budget_.Full(cached)) {
                budget_.Grow(kPageCacheGrowth);
                owner_.CacheGrown();
            }
            break;
        }
        // The victim can belong to any index, since the budget counts the pages of all slots
        // together.
        IndexPageCache& from = caches_[static_cast<std::size_t>(victim)];
        TPage* oldest = from.OldestIdle();
        budget_.Left(*oldest);
        std::unique_ptr<TPage> taken = from.Remove(oldest);
        if (page == nullptr)
            page = std::move(taken);
        else
            givenUp.push_back(std::move(taken));
    }
    if (!givenUp.empty()) ReturnToPool(std::move(givenUp));
    if (page == nullptr) page = pool_.Acquire();
    // A reused object still belongs to its former page, perhaps of another index, until it gets
    // this offset and these settings.
    page->Configure(offset, Slot(slot).PageSettings(slot));
    budget_.Use(*page);
    pagesCached_ = true;
    return cache.Add(std::move(page));
}

// Spills part of the changed pages so that TakeCacheSlot finds idle ones.
void TIndexFile::SpillOldestPages(int cached) {
    std::vector<TPage*> changed;
    for (const IndexPageCache& cache : caches_) {
        if (cache.ModifiedCount() == 0) continue;
        const std::vector<TPage*> pages = cache.Changed();
        changed.insert(changed.end(), pages.begin(), pages.end());
    }
    // With 800 pages cached, 100 are spilled; with 5 the division gives 0, and one page is spilled
    // so that the caller makes progress.
    const std::size_t batch = static_cast<std::size_t>(std::max(1, cached / kSpillFraction));
    if (changed.size() > batch) {
        // Only the set of pages used longest ago matters here, not their order, so a partial
        // selection does instead of a full sort.
        std::nth_element(
            changed.begin(), changed.begin() + static_cast<std::ptrdiff_t>(batch), changed.end(),
            [](const TPage* a, const TPage* b) { return a->LastUse() < b->LastUse(); });
        changed.resize(batch);
    }
    // In file order: images past the file's old end go into it as neighbours.
    std::sort(changed.begin(), changed.end(),
              [](const TPage* a, const TPage* b) { return a->Offset() < b->Offset(); });
    for (TPage* page : changed) SpillPage(*page, false);
}

// Hands over a page its user is done with right away, but only if the owner puts its image into
// the file itself. Other changed pages wait for WriteChangedPages or a spill.
void TIndexFile::WriteFinishedPage(TPage& page) {
    if (page.Modified() && owner_.SpillsIntoFile(*this, page.Offset())) SpillPage(page, true);
}

void TIndexFile::SpillPage(TPage& page, bool settled) {
    std::array<std::uint8_t, kPageSize> stored{};
    page.Encode(stored);
    if (owner_.Encrypted()) ScrambleBytes(AsBytes(stored), kDataSeeds);
    try {
        owner_.SpillPage(*this, page.Offset(), std::as_bytes(std::span(stored)), settled);
    } catch (...) {
        // Encoding has already taken the page as stored. Without the mark it would count as idle
        // and could be given up with its changes unsaved.
        page.SetModified(true);
        throw;
    }
}

// Fills the page from the newest source: first an image spilled in this transaction, then one read
// ahead, then a block around the page, and last a read of this page alone.
void TIndexFile::ReadPage(TPage& page, bool isNew, bool readAhead) {
    const std::span<std::uint8_t> image(readBuffer_.data(), kPageSize);
    bool shortRead = false;
    // A page spilled in this transaction reads as it was spilled.
    if (owner_.ReadSpilledUnit(*this, page.Offset(), AsBytes(image))) {
        // The image read ahead is older than the spilled one and must not be served later.
        ahead_.Forget(page.Offset());
    } else if (!ahead_.Take(page.Offset(), image) && !(readAhead && ReadBlockAround(page))) {
        std::size_t got = 0;
        {
            FileLockGuard guard(*this);
            Seek(page.Offset(), SeekOrigin::Begin);
            got = Read(AsBytes(image), owner_.ShortReadsAllowed());
        }
        ++pageReads_;
        // The buffer still holds the previous page, so whatever a short read didn't reach is
        // cleared before decoding.
        std::fill(readBuffer_.begin() + static_cast<std::ptrdiff_t>(got), readBuffer_.end(), 0);
        shortRead = got < kPageSize;
    }
    // All sources deliver the bytes in their stored form, spilled images included, so unscrambling
    // once here fits every path.
    if (owner_.Encrypted()) UnscrambleBytes(AsBytes(readBuffer_), kDataSeeds);
    const std::span<const std::uint8_t, kPageSize> stored(readBuffer_.data(), kPageSize);
    // A page handed out again from a free list was written without entries.
    if (isNew && ReadUInt16(stored.data() + index_page::kCountOffset) != 0) PagesCorrupt();
    page.Decode(stored, isNew);
    // Bytes past the end of the file are not there to keep.
    if (shortRead) page.ForgetStoredImage();
}

bool TIndexFile::CachedInAnySlot(std::int32_t offset) const {
    return std::any_of(caches_.begin(), caches_.end(), [offset](const IndexPageCache& cache) {
        return cache.Peek(static_cast<std::uint32_t>(offset)) != nullptr;
    });
}

// Reads the block the page lies in, puts the page into readBuffer_ and keeps its neighbours for
// later calls. False means nothing usable was read and ReadPage has to read the page alone.
bool TIndexFile::ReadBlockAround(const TPage& page) {
    // Inside a transaction pages may be spilled and written back behind the
    // cache's back: images kept from the file could then be stale.
    if (owner_.TransactionActive()) return false;
    constexpr int kBlockPages = IndexPageImages::kBlockPages;
    if (budget_.Held() >= budget_.Bytes()) return false;
    // Images read ahead count against the page budget like cached pages, and a whole block must
    // fit, so reading ahead doesn't push out pages in use.
    const std::int64_t room = budget_.Pages() - CachedPages() - ahead_.Size();
    if (room < kBlockPages) return false;
    constexpr std::int64_t kBlockBytes = static_cast<std::int64_t>(kBlockPages) * kPageSize;
    const std::int64_t offset = page.Offset();
    // Taking 8 pages a block as an example, page 13 leads to pages 8 to 15. Page 3 leads to 1 to
    // 7, since the first page's place belongs to the header, and with nextPage at page 12 the
    // first block would end after page 11.
    const std::int64_t aligned = offset / kBlockBytes * kBlockBytes;
    const std::int64_t first = std::max<std::int64_t>(aligned, kPageSize);
    const std::int64_t end = std::min<std::int64_t>(aligned + kBlockBytes, header_.nextPage);
    if (offset < first || offset + kPageSize > end) return false;
    blockBuffer_.resize(static_cast<std::size_t>(end - first));
    std::size_t got = 0;
    {
        FileLockGuard guard(*this);
        Seek(first, SeekOrigin::Begin);
        got = Read(AsBytes(std::span(blockBuffer_)), true);
    }
    ++pageReads_;
    // A short block leaves the page to the single read and its checks.
    if (static_cast<std::int64_t>(got) < offset - first + kPageSize) return false;
    // A page cut off by the end of the file is left out: two and a half pages read count as two.
    const std::size_t whole = got / kPageSize * kPageSize;
    for (std::size_t at = 0; at < whole; at += kPageSize) {
        const std::int32_t there = static_cast<std::int32_t>(first + static_cast<std::int64_t>(at));
        const std::span<const std::uint8_t> image(blockBuffer_.data() + at, kPageSize);
        if (there == offset)
            std::copy(image.begin(), image.end(), readBuffer_.begin());
        else if (!CachedInAnySlot(there))
            ahead_.Keep(there, image);
    }
    return true;
}

// Returns the page pinned, and the caller must hand it to ReleasePage. A null pointer means that
// the table changed before the read, and the walker can't go on with the offsets it holds. An
// offset equal to nextPage adds a page to the file.
TPage* TIndexFile::GetPage(IndexWalker& walker, std::int32_t offset, bool isNew, bool readAhead) {
    const int slot = walker.IndexSlot();
    if (slot < 0 || slot >= kIndexSlotCount || offset == 0) PagesCorrupt();
    IndexPageCache& cache = caches_[static_cast<std::size_t>(slot)];
    if (TPage* cached = cache.Find(offset)) {
        cached->Pin();
        budget_.Use(*cached);
        return cached;
    }
    // Checked before a page is taken or decoded, because decoding depends on the key size and the
    // other settings of the descriptor.
    if (!Slot(slot).PageSettings(slot).Valid()) PagesCorrupt();

    if (offset == header_.nextPage) {
        if (offset > kMaxPageOffset) SignalEngineError(err::TableFull, TableName());
        TPage* page = TakeCacheSlot(slot, offset);
        page->Pin();
        // Nothing is read for a page past the end. The space is claimed in the header alone, and
        // the file grows when the page is written or spilled.
        header_.nextPage += kPageSize;
        SetChanged();
        return page;
    }
    if (offset < kPageSize || offset % kPageSize != 0 || offset > header_.nextPage) PagesCorrupt();

    // Asked before a cache slot is taken, so giving up here leaves the caches as they were.
    if (walker.TableChangedBeforeRead()) return nullptr;
    TPage* page = TakeCacheSlot(slot, offset);
    try {
        ReadPage(*page, isNew, readAhead);
    } catch (...) {
        // The page is already in the cache with incomplete content. Left there, the next GetPage
        // would find it and return it as good.
        budget_.Left(*page);
        pool_.Release(cache.Remove(page));
        throw;
    }
    page->Pin();
    return page;
}

// Ends one use of a page obtained from GetPage, GetRootPage or AllocatePage. Null is accepted, so
// callers can pass on what a failed call gave them.
void TIndexFile::ReleasePage(TPage* page) {
    if (page == nullptr) return;
    page->Unpin();
    // The page may have grown while its user changed or read it into memory.
    if (!page->detached_) budget_.Use(*page);
    // A detached page left its cache while it was pinned, so the last user to let go returns it to
    // the pool.
    if (!page->detached_ || page->Pins() > 0) return;
    auto it = std::find_if(detached_.begin(), detached_.end(),
                           [page](const std::unique_ptr<TPage>& p) { return p.get() == page; });
    if (it == detached_.end()) return;
    std::unique_ptr<TPage> owned = std::move(*it);
    detached_.erase(it);
    pool_.Release(std::move(owned));
}

// A null result has two meanings, told apart by changed: false for an index without keys, true for
// a table that changed before the root could be read.
TPage* TIndexFile::GetRootPage(IndexWalker& walker, PagePosition which, bool& changed) {
    changed = false;
    const std::int32_t root = GetRoot(walker.IndexSlot());
    if (root == 0) return nullptr;
    TPage* page = GetPage(walker, root, false);
    if (page == nullptr) {
        changed = true;
        return nullptr;
    }
    if (!page->IsRoot()) {
        // The pin has to go before the signal, since the caller never receives the page and
        // couldn't release it.
        ReleasePage(page);
        PagesCorrupt();
    }
    page->First(which);
    return page;
}

// Takes the first page of the slot's free list or, if that is empty, a new one at the end of the
// file. The page comes back pinned and marked as modified. On null the free list is unchanged.
TPage* TIndexFile::AllocatePage(IndexWalker& walker) {
    const int slot = walker.IndexSlot();
    IndexDescriptor& d = Slot(slot);
    const bool fromFreeList = d.freeHead != 0;
    const std::int32_t offset = fromFreeList ? d.freeHead : header_.nextPage;
    TPage* page = GetPage(walker, offset, true);
    if (page == nullptr) return nullptr;
    if (fromFreeList) {
        // A page of the free list that still holds entries is in use elsewhere.
        if (!page->IsFree() && page->Count() != 0) {
            ReleasePage(page);
            PagesCorrupt();
        }
        // The link to the next free page is read while the page still has it, before Configure
        // prepares the page for its new use.
        d.freeHead = page->NextPage();
        SetChanged();
    }
    page->Configure(offset, d.PageSettings(slot));
    page->SetModified(true);
    return page;
}

// Puts the page at the front of its index's free list: with A at the head, freeing B links B to A
// and makes B the head, so AllocatePage hands out B first. The page must be marked as modified for
// the link to reach the file, and the caller still has to release its pin.
void TIndexFile::FreePage(IndexWalker& walker, TPage& page) {
    assert(page.Pinned());
    IndexDescriptor& d = Slot(walker.IndexSlot());
    page.SetNext(d.freeHead);
    page.SetFree(true);
    page.SetModified(true);
    d.freeHead = page.Offset();
    SetChanged();
}

namespace {

// Runs longer than this are written in parts, so that the write buffer (and
// a journal's copy of it) stays small however many pages a transaction changed.
constexpr std::size_t kPagesPerWrite = 256;
// Changed parts of pages closer than this are written together.
constexpr std::size_t kPieceGap = 1024;

}  // namespace

// Writes the changed pages of all indexes in file order, joining neighbours into one run. Returns
// false when there was nothing to write. The header is not written here, though new roots and free
// lists are recorded there.
bool TIndexFile::WriteChangedPages(bool flush) {
    if (header_.secondaryCount > 32) return false;
    std::vector<TPage*> pages;
    ForEachCache(true, [&pages](IndexPageCache& cache) {
        const std::vector<TPage*> changed = cache.Changed();
        pages.insert(pages.end(), changed.begin(), changed.end());
    });
    if (pages.empty()) return false;
    std::sort(pages.begin(), pages.end(),
              [](const TPage* a, const TPage* b) { return a->Offset() < b->Offset(); });
    std::size_t first = 0;
    while (first < pages.size()) {
        std::size_t last = first;
        // Changed pages 3, 4, 5 and 9 give two runs, one of three pages and one of a single page.
        while (last + 1 < pages.size() && last - first + 1 < kPagesPerWrite &&
               pages[last + 1]->Offset() == pages[last]->Offset() + kPageSize)
            ++last;
        const std::size_t runLength = last - first + 1;
        // Each page is encoded whole, gaps included; the buffer only grows,
        // since encoding writes every byte of a page.
        if (writeBuffer_.size() < runLength * kPageSize) writeBuffer_.resize(runLength * kPageSize);
        pieces_.clear();
        for (std::size_t i = 0; i < runLength; ++i) {
            std::span<std::uint8_t, kPageSize> stored(writeBuffer_.data() + i * kPageSize,
                                                      kPageSize);
            const StoredPageChange change = pages[first + i]->Encode(stored);
            // From now on the image read ahead is older than the page and must not be used again.
            ahead_.Forget(pages[first + i]->Offset());
            if (owner_.Encrypted()) ScrambleBytes(AsBytes(stored), kDataSeeds);
            // Positions are relative to the start of the run, as WritePieces expects them beside
            // the offset of the first page.
            AddChangedPieces(i * kPageSize, change);
        }
        try {
            FileLockGuard guard(*this);
            WritePieces(pages[first]->Offset(),
                        AsBytes(std::span(writeBuffer_.data(), runLength * kPageSize)), pieces_);
        } catch (...) {
            // Encoding took the pages of this run as stored, so they are marked again. Pages of
            // later runs still have their marks, and those of earlier runs are already in the
            // file.
            for (std::size_t i = first; i < pages.size(); ++i) pages[i]->SetModified(true);
            throw;
        }
        if (flush || owner_.ForceBufferFlush()) Flush();
        owner_.MarkWritten();
        first = last + 1;
    }
    return true;
}

// Adds the changed ranges of one page to pieces_. Only the last piece is compared, so ranges must
// come in ascending order. An empty range adds nothing.
void TIndexFile::AddChangedPieces(std::size_t pageAt, const StoredPageChange& change) {
    const auto add = [this](std::size_t at, std::size_t end) {
        if (end <= at) return;
        // Pieces a few bytes apart go as one: the bytes between are unchanged.
        if (!pieces_.empty() && at <= pieces_.back().at + pieces_.back().length + kPieceGap) {
            // If the last piece covers 4096 to 4196 and the next range is 5000 to 5200, the gap of
            // 804 bytes is within the limit and the piece becomes 1104 bytes long. The bytes
            // between are valid because whole pages were encoded.
            pieces_.back().length = end - pieces_.back().at;
            return;
        }
        pieces_.push_back({at, end - at});
    };
    if (change.whole) {
        add(pageAt, pageAt + kPageSize);
        return;
    }
    if (change.header) add(pageAt, pageAt + index_page::kHeaderSize);
    add(pageAt + static_cast<std::size_t>(change.from),
        pageAt + static_cast<std::size_t>(change.to));
}

void TIndexFile::ForgetStoredImages() {
    ForEachCache(true, [](IndexPageCache& cache) {
        cache.ForEach([](TPage* page) { page->ForgetStoredImage(); });
    });
}

// Empties the caches without writing anything, so changes worth keeping must be stored first.
// Pages still pinned stay usable for their holders until released.
void TIndexFile::DropPages(bool withDeletedRecords) {
    ahead_.Clear();
    if (!pagesCached_) return;
    ForEachCache(withDeletedRecords, [this](IndexPageCache& cache) {
        if (cache.Size() > 0) ReturnToPool(cache.RemoveAll());
    });
    // If the deleted-records cache was left out it may still hold pages, and the flag must stay
    // set for a later call to reach them.
    if (withDeletedRecords) pagesCached_ = false;
}

// Brings the caches back within the budget after they grew, giving up idle pages only. Pinned and
// changed pages remain, even if that leaves the caches above their limits.
void TIndexFile::TrimPages(bool withDeletedRecords) {
    ahead_.Clear();
    budget_.Reset();
    if (!pagesCached_) return;
    // -1 matches no slot, so nothing is skipped.
    const int skip = withDeletedRecords ? -1 : kDeletedRecordsSlot;
    std::vector<std::unique_ptr<TPage>> removed;
    for (int cached = CachedPages(); cached > budget_.Pages() || budget_.Held() > budget_.Bytes();
         --cached) {
        const int slot = IndexPageBudget::OldestIdleCache(std::span(caches_), skip);
        if (slot < 0) break;
        IndexPageCache& cache = caches_[static_cast<std::size_t>(slot)];
        TPage* oldest = cache.OldestIdle();
        budget_.Left(*oldest);
        removed.push_back(cache.Remove(oldest));
    }
    if (!removed.empty()) ReturnToPool(std::move(removed));
}

// Gives out a page object that belongs to no cache and doesn't count against the budget. The
// caller owns it until FreePageObject.
std::unique_ptr<TPage> TIndexFile::NewPageObject() {
    return pool_.Acquire();
}

void TIndexFile::FreePageObject(std::unique_ptr<TPage> page) {
    pool_.Release(std::move(page));
}

// ---- Locks ----

bool TIndexFile::LockWriteRange() {
    // The full qualification is needed here and in the next three methods: the plain name would
    // find the member itself and not the free function.
    return lks::tablestore::LockWriteRange(*this);
}

bool TIndexFile::UnlockWriteRange() {
    return lks::tablestore::UnlockWriteRange(*this);
}

bool TIndexFile::LockReadSlot(std::uint16_t& slot) {
    return lks::tablestore::LockReadSlot(*this, slot);
}

bool TIndexFile::UnlockReadSlot(std::uint16_t slot) {
    return lks::tablestore::UnlockReadSlot(*this, slot);
}

// ---- Header checks ----

void TIndexFile::VerifyHeader() {
    VerifyIndexHeader(header_, GetSize(), owner_);
}

void TIndexFile::RepairHeader(const RepairLog& log, bool verifyOnly) {
    // The repair works on a copy, so a verification, or a repair that throws, leaves the header in
    // use unchanged.
    IndexFileHeader repaired = header_;
    RepairIndexSlots(repaired, owner_, log, verifyOnly);
    // A verification reports and leaves the header as it is.
    if (verifyOnly) return;
    header_ = std::move(repaired);
    // Runs downwards because RemoveIndex moves the higher slots down by one. With slots 2 and 3
    // marked, going up would move 3 into 2 after that slot was handled and miss it.
    for (int slot = header_.secondaryCount; slot >= 0; --slot) {
        if (Slot(slot).removalMark != 0) RemoveIndex(slot, true);
    }
    // Covers all slots, not just those in use: removed descriptors were parked past the last index
    // with their marks still set, and a cleared primary slot keeps its mark too.
    for (IndexDescriptor& d : header_.slots) d.removalMark = 0;
    SetChanged();
}

}  // namespace lks::tablestore
