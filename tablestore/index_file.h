#pragma once

// The index file (.IDX) of one open table: a 4096-byte header with the 33
// index slots, then 4096-byte B-tree pages. It keeps the header image, hands
// out cached pages per index (pinned while a caller uses them), allocates and
// frees pages through each index's own free list, writes the changed bytes of
// changed pages (runs of consecutive pages in one write where they meet), and
// offers the file's read and write locks. Every
// offset and length read from the file is checked before it is used.

#include "tablestore/file_handler.h"
#include "tablestore/index_file_header.h"
#include "tablestore/index_file_owner.h"
#include "tablestore/index_header_check.h"
#include "tablestore/index_page.h"
#include "tablestore/index_page_budget.h"
#include "tablestore/index_page_images.h"
#include "tablestore/unit_cache.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace lks::tablestore {

class IndexWalker;

// The cached pages of one index, by offset, and the pool of idle pages; pages
// made by the pool name the table whose name it holds.
using IndexPageCache = UnitCache<TPage>;
using TPageStack = UnitStack<TPage, const std::string>;

class TIndexFile : public TFileHandler {
  public:
    // Pages all indexes of the file cache together: 4 MB, enough for the
    // upper levels and many leaves of a large table, so that a lookup reads
    // one page or none. Changes an index holds back are written once they
    // exceed this many pages, as with the classic cache.
    static constexpr int kPageCacheSize = 1024;
    // Pages all indexes of an open table keep cached together, sized for
    // today's memory: 4096 pages holding at most 16 MB, so that an ordered
    // walk over a large index finds its leaves again, whatever number of
    // indexes the table has.
    static constexpr int kTablePageCacheSize = 4096;
    static constexpr std::size_t kTablePageCacheBytes = std::size_t{16} << 20;
    // A bare index file's pages are limited by their number only.
    static constexpr std::size_t kNoByteLimit = std::size_t{1} << 50;

    explicit TIndexFile(IndexFileOwner& owner, FileKind kind = FileKind::Disk);
    ~TIndexFile() override;

    // Opens the file and reads its header; err::HeaderCorrupt for a header whose secondary
    // index count lies above 30.
    void Open() override;
    // Returns the cached pages to the pool unwritten and closes the file.
    void Close() override;
    // A new empty file with a fresh header image, marked changed.
    void CreateFile() override;

    // Reads the header (unscrambled) and clears the changed flag.
    void ReadHeader();
    // Re-reads the header; when its change counter moved, takes it and
    // answers true.
    bool ReloadHeaderIfChanged();
    // When forced or changed: counter + 1 and the header written at 0.
    void WriteHeader(bool force, bool flush);
    // Counter + 1, changed, the table marked written (inside transactions).
    void MarkChanged();
    bool HeaderChanged() const { return changed_; }
    // Cuts the file after its header: no pages, no keys, no free pages.
    void Empty();

    // The index definitions.
    void AddPrimaryIndex(const IndexDescriptor& descriptor);
    void AddSecondaryIndex(const IndexDescriptor& descriptor);
    // Removes an index whose pages were freed before. Slot 0 leaves the table
    // without a primary index; a secondary slot moves the later secondary
    // indexes down one slot, and its descriptor, with its free pages, goes
    // to the slot after them, where the next added index takes it over.
    void RemoveIndex(int slot, bool compact);
    void SetIndexDescriptor(int slot, const IndexDescriptor& descriptor);
    void SetIndexNameAndFields(int slot, const IndexDescriptor& descriptor);
    const IndexDescriptor& GetIndexDescriptor(int slot) const;
    const std::array<std::uint16_t, kMaxKeyFields>& GetIndexFieldNumbers(int slot) const;
    // Clears everything but the free-page head and the removal mark.
    static void ClearIndexDescriptor(IndexDescriptor& descriptor);

    bool GetNoPrimaryIndex() const { return header_.noPrimaryIndex; }
    void SetNoPrimaryIndex(bool flag);
    int GetSecondaryCount() const { return header_.secondaryCount; }
    void SetSecondaryCount(int count);
    std::int32_t GetActiveCount() const { return header_.activeCount; }
    void SetActiveCount(std::int32_t count);
    void IncActiveCount() { SetActiveCount(header_.activeCount + 1); }
    void DecActiveCount() { SetActiveCount(header_.activeCount - 1); }
    std::int32_t GetRoot(int slot) const;
    void SetRoot(int slot, std::int32_t offset);
    std::int32_t GetChangeCounter() const { return header_.changeCounter; }
    std::int32_t GetNextPageOffset() const { return header_.nextPage; }
    const IndexFileHeader& Header() const { return header_; }

    // The pinned page at an offset of the walker's index; nullptr when the
    // walker found the table changed before the page had to be read. A page
    // at the next-page offset is a new page at the end of the file; with
    // isNew a page read from the file keeps only its header. With readAhead
    // (a walk from leaf to leaf) a page read from the file brings the pages
    // around it along while the cache has room.
    TPage* GetPage(IndexWalker& walker, std::int32_t offset, bool isNew, bool readAhead = false);
    // Unpins the page (nullptr allowed).
    void ReleasePage(TPage* page);
    // The pinned root page of the walker's index with the chosen position on
    // its first entry; nullptr when the index has no keys, or with changed set
    // when the walker found the table changed.
    TPage* GetRootPage(IndexWalker& walker, PagePosition which, bool& changed);
    // A new empty page of the walker's index, from its free list or the end
    // of the file.
    TPage* AllocatePage(IndexWalker& walker);
    // Puts a page on the head of its index's free list.
    void FreePage(IndexWalker& walker, TPage& page);
    // Writes the modified pages: of a page whose image in the file is the
    // one last read or written, its header and the entries that changed;
    // other pages whole. Parts that meet go in one write. A write leaves the
    // bytes around it as they were, even when it is cut short. True when
    // anything was written.
    bool WriteChangedPages(bool flush);
    // Within a transaction, writes a changed page that lies past the file's
    // end as the transaction began into the file now rather than at the
    // commit: a page that keys arriving in order have left behind, which
    // then reaches the disk while the transaction runs.
    void WriteFinishedPage(TPage& page);
    // After a write that may have stopped half-way: each cached page is
    // written whole next time, whatever the file holds of it.
    void ForgetStoredImages();
    // Returns the cached pages to the pool unwritten. A page still pinned
    // leaves the cache at once and goes to the pool when it is released.
    void DropPages(bool withDeletedRecords);
    // Pages, and the memory they hold, all indexes cache together
    // (kPageCacheSize pages unless set).
    void SetPageCacheSize(int pages, std::size_t bytes = kNoByteLimit);
    // What they may cache now: more inside a transaction whose changed
    // pages filled the budget.
    int PageBudget() const { return budget_.Pages(); }
    // The memory the cached pages hold, as last taken.
    std::size_t CachedPageBytes() const { return budget_.Held(); }
    // Pages cached for all indexes.
    int CachedPages() const;
    // Shrinks the caches to the set budget, the pages used longest ago first.
    void TrimPages(bool withDeletedRecords);
    const IndexPageCache& Cache(int slot) const;
    // Reads of pages from the file, single or in blocks, since it was made.
    std::uint64_t PageReads() const { return pageReads_; }
    // Pages read ahead that no index has asked for yet.
    std::int64_t PagesReadAhead() const { return ahead_.Size(); }

    // A page object of the table's pool, for a cursor's copy of its leaf.
    std::unique_ptr<TPage> NewPageObject();
    void FreePageObject(std::unique_ptr<TPage> page);

    bool LockWriteRange();
    bool UnlockWriteRange();
    // Takes a random read slot; slot names it.
    bool LockReadSlot(std::uint16_t& slot);
    bool UnlockReadSlot(std::uint16_t slot);

    // Raises err::IndexBuffersCorrupt naming the table.
    [[noreturn]] void PagesCorrupt() const;

    // err::WrongVersion for another version; err::HeaderCorrupt on the first damaged slot.
    void VerifyHeader();
    // Mends names, field lists and key sizes, and removes indexes whose keys
    // cannot be mended, logging each fix. Verify only changes nothing.
    void RepairHeader(const RepairLog& log, bool verifyOnly);

  private:
    const std::string& TableName() const { return owner_.TableName(); }
    [[noreturn]] void HeaderCorrupt() const;
    void SetChanged() { changed_ = true; }
    IndexDescriptor& Slot(int slot);
    const IndexDescriptor& Slot(int slot) const;
    // Reads and unscrambles the stored header.
    IndexFileHeader LoadHeader();
    // A cache entry for a page of the slot at offset (configured and cleared).
    TPage* TakeCacheSlot(int slot, std::int32_t offset);
    void ReadPage(TPage& page, bool isNew, bool readAhead);
    // Reads the aligned block around the page in one read into the read
    // buffer (the page) and the images read ahead (the pages no cache holds);
    // false when the slot's cache has no room for them or the block is short.
    bool ReadBlockAround(const TPage& page);
    bool CachedInAnySlot(std::int32_t offset) const;
    // Inside a transaction, whether the memory of the cached pages reached
    // the table's spill point.
    bool SpillDue() const;
    // Keeps the changed, unpinned pages used longest ago aside in the
    // journal, a share of all cached pages, in file order; they are then
    // idle and can leave the caches.
    void SpillOldestPages(int cached);
    // Keeps the image of a changed page aside; it is then unchanged. A
    // settled page is not expected to change again in this transaction.
    void SpillPage(TPage& page, bool settled);
    void ReturnToPool(std::vector<std::unique_ptr<TPage>> pages);
    // Every cache of the slots written, dropped and trimmed.
    template <typename Visit>
    void ForEachCache(bool withDeletedRecords, Visit visit);
    // Tells every page cached for slot the slot its index now has.
    void RenumberCache(int slot);
    // Adds the changed bytes of the page encoded at pageAt in the write
    // buffer to the pieces to write.
    void AddChangedPieces(std::size_t pageAt, const StoredPageChange& change);

    IndexFileOwner& owner_;
    IndexFileHeader header_ = IndexFileHeader::Fresh();
    bool changed_ = false;
    std::vector<IndexPageCache> caches_;  // one per slot
    IndexPageBudget budget_{kPageCacheSize, kNoByteLimit};
    // False while no cache has been given a page since all were dropped.
    bool pagesCached_ = false;
    TPageStack pool_;
    // Pinned pages dropped from their cache, pooled when released.
    std::vector<std::unique_ptr<TPage>> detached_;
    std::vector<std::uint8_t> readBuffer_;
    std::vector<std::uint8_t> blockBuffer_;
    IndexPageImages ahead_;
    std::uint64_t pageReads_ = 0;
    std::vector<std::uint8_t> writeBuffer_;
    // Changed bytes of the write buffer, each piece one write.
    std::vector<BlockPiece> pieces_;
};

// Holds one pin of a page of an index file for a scope.
class PinnedPage {
  public:
    PinnedPage() = default;
    PinnedPage(TIndexFile& file, TPage* page) : file_(&file), page_(page) {}
    ~PinnedPage() { Release(); }
    PinnedPage(PinnedPage&& other) noexcept : file_(other.file_), page_(other.page_) {
        other.page_ = nullptr;
    }
    PinnedPage& operator=(PinnedPage&& other) noexcept {
        if (this != &other) {
            Release();
            file_ = other.file_;
            page_ = other.page_;
            other.page_ = nullptr;
        }
        return *this;
    }
    PinnedPage(const PinnedPage&) = delete;
    PinnedPage& operator=(const PinnedPage&) = delete;

    TPage* get() const { return page_; }
    TPage* operator->() const { return page_; }
    TPage& operator*() const { return *page_; }
    explicit operator bool() const { return page_ != nullptr; }
    void Release() {
        if (page_ != nullptr) file_->ReleasePage(page_);
        page_ = nullptr;
    }
    // The page, now the caller's to give back.
    TPage* Detach() {
        TPage* page = page_;
        page_ = nullptr;
        return page;
    }

  private:
    TIndexFile* file_ = nullptr;
    TPage* page_ = nullptr;
};

}  // namespace lks::tablestore
