// The BLOB file: values saved into block chains, loaded, rewritten, freed
// and reused; damaged chains; header verification and repair.

#include "tablestore/blob_file.h"
#include "files_support.h"
#include "table_files_support.h"
#include "tablestore/blob_buffer.h"
#include "tablestore/blob_space_check.h"
#include "tablestore/engine_error.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace lks::tablestore {
namespace {

using testing::FakeFileCursor;
using testing::FakeTableOwner;
using testing::ScratchDir;

// The other 18 bytes of a block are not available to the value, so lengths in these tests turn
// into blocks by dividing by 494 and rounding up.
constexpr std::size_t kPayload = 494;  // 512-byte blocks

// The pattern repeats every 23 bytes, which does not divide the 494 of a block: the second block
// starts 11 steps into the pattern. Blocks loaded in the wrong order therefore do not compare
// equal, and different seeds keep values apart.
std::vector<std::byte> Value(std::size_t length, char seed = 'a') {
    std::vector<std::byte> bytes(length);
    for (std::size_t i = 0; i < length; ++i)
        bytes[i] = static_cast<std::byte>(seed + static_cast<char>(i % 23));
    return bytes;
}

// A copy of a block's links and lengths that can be compared after the block itself was released.
// The total length stands in a chain's first block; the later blocks of a saved value hold 0
// there.
struct BlockFacts {
    std::int32_t previous;
    std::int32_t next;
    int used;
    std::int32_t id;
    std::int32_t total;
    bool operator==(const BlockFacts&) const = default;
};

// Lets a failed comparison print the five numbers instead of raw bytes.
std::ostream& operator<<(std::ostream& out, const BlockFacts& b) {
    return out << "{" << b.previous << "," << b.next << "," << b.used << "," << b.id << ","
               << b.total << "}";
}

// Holds one BLOB file in a scratch directory and the helpers that save, load, inspect and damage
// its chains. A test normally saves, perhaps changes a block in place, calls Reopen so that the
// file is read from disk again, and then loads. Blocks start at offset 512, after the header, so
// the first value saved into a new file begins there.
class BlobFileTest : public ::testing::Test {
  public:
    // Tests that loop over cases call this again to start each case with a new, empty file.
    void SetUp() override {
        file_ = Make();
        file_->CreateFile();
    }

    // Only prepares the object: the caller still has to call CreateFile or Open, and to set
    // encryption before that where it is wanted.
    std::unique_ptr<TBlobFile> Make() {
        auto file = std::make_unique<TBlobFile>(&owner_);
        file->SetFileName(dir_.File("T.BLB"));
        file->SetBlockSize(512);
        return file;
    }

    // Saves a value as a new chain or over an old one; answers the first block.
    std::int32_t Save(std::span<const std::byte> value, std::int32_t id, std::int32_t first = 0) {
        // The buffer does not load the old chain first, so the written bytes are the whole new
        // value, even when it is shorter than the old one. A first block of 0 means there is no
        // chain yet.
        TBlobBuffer buffer(*file_, nullptr);
        buffer.SetFirstBlock(first);
        buffer.SetBlobId(id);
        buffer.Write(0, value);
        buffer.Save();
        EXPECT_FALSE(buffer.Modified());
        return buffer.FirstBlock();
    }

    std::vector<std::byte> Load(std::int32_t first, std::int32_t id,
                                TableFileCursor* cursor = nullptr) {
        // The ID must be set before the load, which compares it with the one stored in the blocks
        // and fails when they differ.
        TBlobBuffer buffer(*file_, cursor);
        buffer.SetFirstBlock(first);
        buffer.SetBlobId(id);
        buffer.Load();
        std::vector<std::byte> value(buffer.Length());
        EXPECT_EQ(buffer.Read(0, value), value.size());
        return value;
    }

    BlockFacts Facts(std::uint32_t offset) {
        // Each block fetched is released again, and the fields are copied out before the release
        // because the pointer is not to be used after it.
        TBlock* block = file_->GetBlock(nullptr, offset);
        const BlockFacts facts{block->Previous(), block->Next(), block->BytesUsed(),
                               block->BlobId(), block->TotalLength()};
        file_->ReleaseBlock(block);
        return facts;
    }

    // Edits a block in place through its setters. The change reaches the disk with the next
    // Reopen, which is how the tests plant damage.
    template <typename Change>
    void ChangeBlock(std::uint32_t offset, Change change) {
        TBlock* block = file_->GetBlock(nullptr, offset);
        change(*block);
        file_->ReleaseBlock(block);
    }

    // Writes everything and opens the file anew.
    void Reopen() {
        // The free-list head and the next-block offset live in the header, so it has to be written
        // along with the blocks; otherwise the new object would start from stale numbers.
        file_->WriteChangedBlocks(false);
        file_->WriteHeader(false, false);
        file_->Close();
        file_ = Make();
        file_->Open();
    }

    std::vector<std::int32_t> FreeList() {
        std::vector<std::int32_t> list;
        // Follows the next links from the head, where 0 ends the list. The limit of 100 entries
        // keeps a damaged list that loops from hanging the test.
        for (std::int32_t at = file_->GetFreeListHead(); at != 0 && list.size() < 100;) {
            list.push_back(at);
            at = Facts(static_cast<std::uint32_t>(at)).next;
        }
        return list;
    }

    // Members are destroyed in reverse order, so the file goes before the owner it points to and
    // before its directory.
    ScratchDir dir_;
    FakeTableOwner owner_;
    std::unique_ptr<TBlobFile> file_;
};

TEST_F(BlobFileTest, AThousandBytesTakeThreeChainedBlocks) {
    const auto value = Value(1000);
    const std::int32_t first = Save(value, 7);
    EXPECT_EQ(first, 512);
    // 1000 bytes split into 494 + 494 + 12. The links are file offsets, 0 marks either end of the
    // chain, and the total length is kept in the first block.
    EXPECT_EQ(Facts(512), (BlockFacts{0, 1024, 494, 7, 1000}));
    EXPECT_EQ(Facts(1024), (BlockFacts{512, 1536, 494, 7, 0}));
    EXPECT_EQ(Facts(1536), (BlockFacts{1024, 0, 12, 7, 0}));
    EXPECT_EQ(file_->GetNextBlockOffset(), 2048);
    Reopen();
    EXPECT_EQ(Load(first, 7), value);
    EXPECT_EQ(file_->GetSize(), 2048);
}

TEST_F(BlobFileTest, ValuesOfEveryLengthComeBack) {
    // The lengths sit on both sides of the block limit: 494 bytes fill one block and 495 need a
    // second. The 40000 bytes take 81 blocks, 80 full ones and 480 bytes in the last.
    const std::size_t lengths[] = {1, kPayload - 1, kPayload, kPayload + 1, 3 * kPayload, 40000};
    std::vector<std::int32_t> firsts;
    for (std::size_t i = 0; i < std::size(lengths); ++i)
        firsts.push_back(
            Save(Value(lengths[i], static_cast<char>('a' + i)), static_cast<std::int32_t>(i + 1)));
    // The one-byte value has a single block and so no next link, while the 495-byte value at
    // firsts[3] continues in the block right after its first.
    EXPECT_EQ(Facts(512).next, 0);
    EXPECT_EQ(Facts(static_cast<std::uint32_t>(firsts[3])).next, firsts[3] + 512);
    Reopen();
    for (std::size_t i = 0; i < std::size(lengths); ++i) {
        SCOPED_TRACE(lengths[i]);
        EXPECT_EQ(Load(firsts[i], static_cast<std::int32_t>(i + 1)),
                  Value(lengths[i], static_cast<char>('a' + i)));
    }
}

TEST_F(BlobFileTest, AnEmptyValueHasNoChain) {
    TBlobBuffer buffer(*file_, nullptr);
    // With no first block set, both loading and freeing have nothing to do and must not fail.
    buffer.Load();
    EXPECT_EQ(buffer.Length(), 0u);
    buffer.Free();
    EXPECT_EQ(buffer.FirstBlock(), 0);

    // Emptying a stored value frees its blocks.
    TBlobBuffer stored(*file_, nullptr);
    stored.SetBlobId(3);
    stored.Write(0, Value(600));
    stored.Save();
    // Setting the size to 0 only changes the buffer. The blocks are given up by Free, which also
    // resets the first block to 0.
    stored.SetSize(0);
    EXPECT_TRUE(stored.Modified());
    stored.Free();
    EXPECT_EQ(stored.FirstBlock(), 0);
    // The 600 bytes took two blocks. They are freed from the front of the chain and each goes to
    // the head of the list, so the last one freed comes first.
    EXPECT_EQ(FreeList(), (std::vector<std::int32_t>{1024, 512}));
}

TEST_F(BlobFileTest, RewritingShorterFreesTheSurplusBlocks) {
    const std::int32_t first = Save(Value(1000), 1);
    EXPECT_EQ(Save(Value(100, 'x'), 2, first), first);
    // The first block keeps its offset, so a reference to the value stays valid, while its ID,
    // length and next link are replaced.
    EXPECT_EQ(Facts(512), (BlockFacts{0, 0, 100, 2, 100}));
    EXPECT_EQ(FreeList(), (std::vector<std::int32_t>{1536, 1024}));
    Reopen();
    EXPECT_EQ(Load(first, 2), Value(100, 'x'));
    EXPECT_EQ(FreeList(), (std::vector<std::int32_t>{1536, 1024}));
}

TEST_F(BlobFileTest, RewritingLongerReusesTheChainAndThenFreedBlocks) {
    const std::int32_t other = Save(Value(1000), 1);      // 512, 1024, 1536
    const std::int32_t first = Save(Value(200, 'q'), 2);  // 2048
    EXPECT_EQ(first, 2048);
    Save(Value(10), 3, other);  // frees 1536 then... leaves 1024, 1536 free
    EXPECT_EQ(FreeList(), (std::vector<std::int32_t>{1536, 1024}));
    const auto longer = Value(1400, 'k');
    EXPECT_EQ(Save(longer, 4, first), first);
    // 1400 bytes need three blocks. The chain keeps 2048 and takes 1536 and then 1024 from the
    // head of the free list, so the next-block offset stays at 2560.
    EXPECT_EQ(Facts(2048).next, 1536);
    EXPECT_EQ(Facts(1536).next, 1024);
    EXPECT_EQ(FreeList(), (std::vector<std::int32_t>{}));
    EXPECT_EQ(file_->GetNextBlockOffset(), 2560);
    Reopen();
    EXPECT_EQ(Load(first, 4), longer);
    EXPECT_EQ(Load(other, 3), Value(10));
}

TEST_F(BlobFileTest, FreedChainsAreReusedBeforeTheFileGrows) {
    std::int32_t first = Save(Value(1000), 1);
    // The fifth argument is the ID the chain must carry. The last is passed by reference and set
    // to 0 on success, so the caller is not left with an offset to freed blocks.
    file_->FreeChain(nullptr, false, false, 1, 1, first);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(FreeList(), (std::vector<std::int32_t>{1536, 1024, 512}));
    const std::int32_t again = Save(Value(700), 2);
    // 700 bytes need two blocks, which come from the head of the free list: 1536 becomes the first
    // block although it was the last one of the old chain.
    EXPECT_EQ(again, 1536);
    EXPECT_EQ(Facts(1536).next, 1024);
    EXPECT_EQ(FreeList(), (std::vector<std::int32_t>{512}));
    EXPECT_EQ(file_->GetNextBlockOffset(), 2048);
}

TEST_F(BlobFileTest, WritesWithinTheLengthStillMarkTheBufferChanged) {
    TBlobBuffer buffer(*file_, nullptr);
    buffer.SetBlobId(1);
    buffer.Write(0, Value(300));
    buffer.Save();
    // The three bytes lie inside the 300 already held, so the length cannot show the change; the
    // modified flag has to, or a save could be skipped and the edit lost.
    buffer.Write(10, testing::BytesOf("XYZ"));
    EXPECT_TRUE(buffer.Modified());
    EXPECT_EQ(buffer.Length(), 300u);
    buffer.SetBlobId(2);
    buffer.Save();
    auto expected = Value(300);
    expected[10] = std::byte{'X'};
    expected[11] = std::byte{'Y'};
    expected[12] = std::byte{'Z'};
    Reopen();
    // The load uses offset 512 and ID 2: the second save wrote over the same chain and replaced
    // the ID along with the data.
    EXPECT_EQ(Load(512, 2), expected);

    // Setting the same length is no change.
    TBlobBuffer same(*file_, nullptr);
    same.Write(0, Value(5));
    same.Save();
    same.SetSize(5);
    EXPECT_FALSE(same.Modified());
}

TEST_F(BlobFileTest, BlockDataBeyondThePayloadIsAnInvalidLength) {
    TBlock* block = file_->AllocateBlock(nullptr);
    EXPECT_EQ(testing::EngineCode([&] { block->WriteData(0, Value(kPayload + 1)); }),
              err::InvalidBlobLength);
    // The limit applies to offset plus length: 10 + 485 is 495, one byte more than a block's
    // payload.
    EXPECT_EQ(testing::EngineCode([&] { block->WriteData(10, Value(kPayload - 9)); }),
              err::InvalidBlobLength);
    // Ten bytes written at offset 4 make 14 bytes used. A read of 100 bytes from offset 10 stays
    // within the payload limit and is cut to the 4 bytes that are there.
    block->WriteData(4, Value(10));
    EXPECT_EQ(block->BytesUsed(), 14);
    std::vector<std::byte> out(kPayload + 1);
    EXPECT_EQ(testing::EngineCode([&] { block->ReadData(0, kPayload + 1, out); }),
              err::InvalidBlobLength);
    EXPECT_EQ(block->ReadData(10, 100, out), 4u);
    file_->ReleaseBlock(block);
}

TEST_F(BlobFileTest, DamagedChainsFailToLoad) {
    struct Case {
        const char* what;
        std::function<void(BlobFileTest&)> damage;
        std::int32_t id;
        int code;
    };
    // The chain before the damage is 512, 1024, 1536 with ID 1. A wrong ID gives RecordChanged, a
    // link or length that cannot be valid gives BlobBuffersCorrupt, and a chain that runs out of
    // bytes early gives EndOfBlob. The offset 1 << 30 is on a block boundary, so that case tests
    // the end of the file and not the alignment.
    const Case cases[] = {
        {"another value's ID (replaced by another user)", [](BlobFileTest&) {}, 99,
         err::RecordChanged},
        {"a next link below the first block",
         [](BlobFileTest& t) { t.ChangeBlock(1024, [](TBlock& b) { b.SetNext(300); }); }, 1,
         err::BlobBuffersCorrupt},
        {"a next link off a block boundary",
         [](BlobFileTest& t) { t.ChangeBlock(512, [](TBlock& b) { b.SetNext(1030); }); }, 1,
         err::BlobBuffersCorrupt},
        {"a next link beyond the file",
         [](BlobFileTest& t) { t.ChangeBlock(512, [](TBlock& b) { b.SetNext(1 << 30); }); }, 1,
         err::BlobBuffersCorrupt},
        {"a chain that loops",
         [](BlobFileTest& t) { t.ChangeBlock(1024, [](TBlock& b) { b.SetNext(512); }); }, 1,
         err::BlobBuffersCorrupt},
        {"a chain shorter than its length",
         [](BlobFileTest& t) { t.ChangeBlock(1024, [](TBlock& b) { b.SetNext(0); }); }, 1,
         err::EndOfBlob},
        {"a block in the chain with fewer bytes",
         [](BlobFileTest& t) { t.ChangeBlock(1024, [](TBlock& b) { b.SetBytesUsed(3); }); }, 1,
         err::EndOfBlob},
        {"a length more than the file holds",
         [](BlobFileTest& t) {
             // This length would take about four million blocks. The links themselves are sound,
             // so the load fails when the third block ends the chain.
             t.ChangeBlock(512, [](TBlock& b) { b.SetTotalLength(2000000000); });
         },
         1, err::EndOfBlob},
        {"a negative length",
         [](BlobFileTest& t) { t.ChangeBlock(512, [](TBlock& b) { b.SetTotalLength(-4); }); }, 1,
         err::BlobBuffersCorrupt},
        {"a middle block of another value",
         [](BlobFileTest& t) { t.ChangeBlock(1024, [](TBlock& b) { b.SetBlobId(5); }); }, 1,
         err::RecordChanged},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        Save(Value(1000), 1);
        c.damage(*this);
        // Reopening makes the load read the damaged blocks from disk.
        Reopen();
        EXPECT_EQ(testing::EngineCode([&] { Load(512, c.id); }), c.code);
        // An offset of 1 MB is aligned but far beyond this small file, so the starting block is
        // checked as well as the links.
        EXPECT_EQ(testing::EngineCode([&] { Load(1 << 20, c.id); }), err::BlobBuffersCorrupt);
    }
}

TEST_F(BlobFileTest, AChainIsReadWithReadAhead) {
    const auto value = Value(20 * kPayload);
    const std::int32_t first = Save(value, 1);
    Reopen();
    // The counts are taken after reopening, so that the reads made by opening are left out.
    const auto before = file_->Counts();
    EXPECT_EQ(Load(first, 1), value);
    // Two reads bring in all 20 blocks, and the byte count shows that no block was read twice and
    // nothing beyond the chain was fetched.
    EXPECT_EQ(file_->Counts().reads - before.reads, 2u);
    EXPECT_EQ(file_->Counts().bytesRead - before.bytesRead, 20u * 512);
    EXPECT_EQ(file_->ReadAheadLimit(), 127);
}

TEST_F(BlobFileTest, ALoadThatFindsTheTableChangedStartsAgain) {
    const std::int32_t first = Save(Value(1000), 1);
    Reopen();
    FakeFileCursor cursor;
    // The cursor reports a changed table for two fetches. The load has to start over each time and
    // still return the whole value, not a mix of attempts.
    cursor.changedFetches = 2;
    EXPECT_EQ(Load(first, 1, &cursor), Value(1000));
    EXPECT_EQ(cursor.lockCalls, 4);
}

TEST_F(BlobFileTest, FreeingAChainOfAnotherIdNeedsForce) {
    std::int32_t first = Save(Value(1000), 1);
    EXPECT_EQ(testing::EngineCode([&] { file_->FreeChain(nullptr, false, false, 4, 2, first); }),
              err::BlobBuffersCorrupt);
    // A refused free leaves the caller's first block and the free list as they were, so the value
    // can still be reached.
    EXPECT_EQ(first, 512);
    EXPECT_EQ(FreeList(), (std::vector<std::int32_t>{}));
    // The third argument forces the free, and the same wrong ID no longer stops it.
    file_->FreeChain(nullptr, false, true, 4, 2, first);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(FreeList().size(), 3u);
}

TEST_F(BlobFileTest, FreeingStopsAtBlocksOfOtherChains) {
    Save(Value(1000), 1);                                 // 512, 1024, 1536
    const std::int32_t other = Save(Value(600, 'z'), 2);  // 2048, 2560
    // The chain now runs 512, 1024, 2560, and its third block belongs to value 2.
    ChangeBlock(1024, [](TBlock& b) { b.SetNext(2560); });
    std::int32_t first = 512;
    EXPECT_EQ(testing::EngineCode([&] { file_->FreeChain(nullptr, false, false, 1, 1, first); }),
              err::BlobBuffersCorrupt);
    // Nothing was freed.
    EXPECT_EQ(FreeList(), (std::vector<std::int32_t>{}));
    // The link out of the first block is untouched as well, which shows that the chain is checked
    // before the first block is released.
    EXPECT_EQ(Facts(512).next, 1024);

    // A repair logs the pointer, cuts it, frees what is ours and leaves the
    // other value alone.
    FakeFileCursor repair;
    repair.repair = true;
    file_->FreeChain(&repair, false, false, 1, 1, first);
    EXPECT_EQ(repair.log, (std::vector<std::string>{
                              "Invalid intra-block pointer in BLOB file for physical record # "
                              "1, error fixed"}));
    EXPECT_EQ(Load(other, 2), Value(600, 'z'));
}

// A forced free (a record's delete) never takes another value's blocks: it
// stops at the first block of another chain, or after the blocks its own
// length needs, and logs what it left.
TEST_F(BlobFileTest, AForcedFreeLeavesACrossLinkedValueWhole) {
    struct Case {
        const char* what;
        std::uint32_t linkFrom;
        std::int32_t linkTo;
        std::size_t freed;
        const char* logged;
    };
    // Value 1 needs three blocks. In the first case the link at 1024 leads to a first block, so
    // 512 and 1024 are freed and the cut-off 1536 is not. In the second case all three own blocks
    // are freed, and the link out of 1536 is one block more than 1000 bytes need.
    const Case cases[] = {
        {"into the other value's first block", 1024, 2048, 2,
         "BLOB chain linked into another BLOB, linked blocks left in BLOB file for physical "
         "record # 1, error fixed"},
        {"into the middle of the other value", 1536, 2560, 3,
         "BLOB chain longer than its length, blocks beyond it left in BLOB file for physical "
         "record # 1, error fixed"},
    };
    for (const Case& c : cases) {
        SetUp();
        Save(Value(1000), 1);                                 // 512, 1024, 1536
        const std::int32_t other = Save(Value(600, 'z'), 2);  // 2048, 2560
        ChangeBlock(c.linkFrom, [&](TBlock& b) { b.SetNext(c.linkTo); });
        FakeFileCursor cursor;
        std::int32_t first = 512;
        // The first block becomes 0 even though the chain was faulty, so the record can be
        // deleted; the log tells what was left behind.
        file_->FreeChain(&cursor, false, true, 1, 1, first);
        EXPECT_EQ(first, 0) << c.what;
        EXPECT_EQ(FreeList().size(), c.freed) << c.what;
        EXPECT_EQ(cursor.log, (std::vector<std::string>{c.logged})) << c.what;
        EXPECT_EQ(Load(other, 2), Value(600, 'z')) << c.what;
    }
}

// A save over a chain that loops back is refused before any block changes:
// the old value stays loadable under its own ID.
TEST_F(BlobFileTest, ASaveIntoALoopedChainChangesNothing) {
    const std::int32_t first = Save(Value(1400), 1);  // 512, 1024, 1536
    ChangeBlock(1024, [](TBlock& b) { b.SetNext(512); });
    const BlockFacts before = Facts(512);
    // The new value would need three blocks as well, so a save that wrote while following the
    // links would come back to 512 and overwrite its own first block.
    EXPECT_EQ(testing::EngineCode([&] { Save(Value(1200, 'q'), 7, first); }),
              err::BlobBuffersCorrupt);
    EXPECT_EQ(Facts(512), before);
    // The second block still has the old ID, so the save had not begun to mark blocks as its own.
    EXPECT_EQ(Facts(1024).id, 1);
}

TEST_F(BlobFileTest, CheckingChainsLogsEachFault) {
    struct Case {
        const char* what;
        std::function<void(BlobFileTest&)> damage;
        std::int32_t id;
        std::vector<std::string> lines;  // verify only; a mending check logs "error fixed"
    };
    const std::string tail = " in BLOB file for physical record # 8, error not fixed";
    // A fault in the links or block sizes also brings a size mismatch. With 100 bytes in the
    // middle block the chain holds 494 + 100 + 12 = 606 instead of 1000; with the link at 1024 cut
    // it holds 988.
    const Case cases[] = {
        {"a sound chain", [](BlobFileTest&) {}, 1, {}},
        {"another ID", [](BlobFileTest&) {}, 3, {"Invalid BLOB offset" + tail}},
        {"a short middle block",
         [](BlobFileTest& t) { t.ChangeBlock(1024, [](TBlock& b) { b.SetBytesUsed(100); }); },
         1,
         {"Invalid block size" + tail, "BLOB size mismatch" + tail}},
        {"a link out of the file",
         [](BlobFileTest& t) { t.ChangeBlock(1024, [](TBlock& b) { b.SetNext(300); }); },
         1,
         {"Invalid intra-block pointer" + tail, "BLOB size mismatch" + tail}},
        {"a link back into the chain",
         [](BlobFileTest& t) { t.ChangeBlock(1024, [](TBlock& b) { b.SetNext(512); }); },
         1,
         {"Recursive intra-block pointer" + tail, "BLOB size mismatch" + tail}},
        {"a wrong length",
         [](BlobFileTest& t) { t.ChangeBlock(512, [](TBlock& b) { b.SetTotalLength(999); }); },
         1,
         {"BLOB size mismatch" + tail}},
    };
    // The same damage is run twice: once only reported, once mended. The first block and the
    // wording of the log differ between the two.
    for (bool verifyOnly : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (verifyOnly ? " verify" : " mend"));
            SetUp();
            Save(Value(1000), 1);
            c.damage(*this);
            FakeFileCursor cursor;
            cursor.repair = true;
            std::int32_t first = 512;
            BlobSpaceCheck(*file_, cursor, verifyOnly, file_->GetFreeListHead())
                .MendChain(8, c.id, false, first);
            std::vector<std::string> expected = c.lines;
            // The last nine characters of a line are "not fixed", so this turns "error not fixed"
            // into "error fixed".
            if (!verifyOnly)
                for (std::string& line : expected) line.replace(line.size() - 9, 9, "fixed");
            EXPECT_EQ(cursor.log, expected);
            // A check that only verifies must leave the first block alone, even when it found a
            // fault.
            if (verifyOnly || c.lines.empty()) {
                EXPECT_EQ(first, 512);
                continue;
            }
            // A chain with another value's ID cannot be mended for this record, so the reference
            // is dropped by setting the first block to 0.
            if (c.id != 1) {
                EXPECT_EQ(first, 0);
                continue;
            }
            // The mended chain checks clean and loads what it holds.
            FakeFileCursor again;
            again.repair = true;
            BlobSpaceCheck(*file_, again, true, file_->GetFreeListHead())
                .MendChain(8, 1, false, first);
            EXPECT_TRUE(again.log.empty()) << again.log.front();
            // Mending may shorten the value. What is loaded has to agree with the total length now
            // stored in the first block, not with the original 1000.
            EXPECT_EQ(Load(first, 1).size(), static_cast<std::size_t>(Facts(512).total));
        }
    }
}

TEST_F(BlobFileTest, HeaderVerification) {
    struct Case {
        const char* what;
        std::function<void(std::string&)> damage;
        int code;
    };
    // Makes a change that writes a 32-bit number into the file image at the given offset, lowest
    // byte first.
    const auto setInt = [](std::size_t at, std::int32_t value) {
        return [=](std::string& image) {
            for (int i = 0; i < 4; ++i)
                image[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
        };
    };
    // The file has blocks at 512, 1024 and 1536 and its next-block offset is 2048, so a free-list
    // head of 2048 is just past the last block. The head 1024 is accepted although the value uses
    // that block: this check looks at the range and the alignment, not at what the block holds.
    const Case cases[] = {
        {"a sound header", [](std::string&) {}, 0},
        {"another version", [](std::string& image) { image[8] = 3; }, err::WrongVersion},
        {"a free-list head in the header", setInt(9, 100), err::HeaderCorrupt},
        {"a free-list head beyond the blocks", setInt(9, 2048), err::HeaderCorrupt},
        {"a free-list head off a boundary", setInt(9, 700), err::HeaderCorrupt},
        {"a free block", setInt(9, 1024), 0},
        {"a next-block offset inside the header", setInt(13, 100), err::HeaderCorrupt},
        {"a next-block offset off a boundary", setInt(13, 2000), err::HeaderCorrupt},
    };
    Save(Value(1000), 1);
    Reopen();
    // The file is closed before its image is read and rewritten behind the object's back; each
    // case starts from the same undamaged copy.
    file_->Close();
    const std::string path = dir_.File("T.BLB");
    const std::string pristine = testing::ReadDiskFile(path);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string image = pristine;
        c.damage(image);
        testing::WriteDiskFile(path, image);
        file_ = Make();
        file_->Open();
        // Opening accepts a damaged header, and the fault shows up when the header is verified. A
        // code of 0 stands for no error.
        EXPECT_EQ(testing::EngineCode([&] { file_->VerifyHeader(); }), c.code);
        file_->Close();
    }
}

TEST_F(BlobFileTest, RepairCutsAPartialBlock) {
    Save(Value(1000), 1);
    file_->WriteChangedBlocks(false);
    file_->WriteHeader(false, false);
    // The cut falls at 1792, in the middle of the third block, which starts at 1536. The repair
    // drops that half block and moves the end back to 1536.
    file_->Seek(512 + 2 * 512 + 256, SeekOrigin::Begin);
    file_->Truncate();
    FakeFileCursor cursor;
    file_->RepairHeader(&cursor);
    EXPECT_EQ(cursor.log, (std::vector<std::string>{
                              "BLOB blocks not aligned on even block size boundaries, error "
                              "fixed"}));
    EXPECT_EQ(file_->GetSize(), 512 + 2 * 512);
    EXPECT_EQ(file_->GetNextBlockOffset(), 512 + 2 * 512);
    EXPECT_EQ(file_->GetFreeListHead(), 0);
    // The repaired header is so far only in memory; the flag tells that it still has to be
    // written.
    EXPECT_TRUE(file_->HeaderChanged());
    EXPECT_EQ(testing::EngineCode([&] { file_->VerifyHeader(); }), 0);
}

TEST_F(BlobFileTest, EmptyingLeavesOnlyTheHeader) {
    Save(Value(1000), 1);
    Reopen();
    file_->Empty();
    EXPECT_EQ(file_->GetSize(), 512);
    EXPECT_EQ(file_->GetNextBlockOffset(), 512);
    // A value saved after emptying starts at 512 again, so neither old blocks nor an old free list
    // remain in use.
    EXPECT_EQ(Save(Value(10), 2), 512);
}

TEST_F(BlobFileTest, AnEncryptedFileLoadsWhatItSaved) {
    // SetUp made a plain file. It is replaced before any value is saved, because encryption has to
    // be set before the file is created, and again before it is reopened.
    file_->Close();
    file_ = Make();
    file_->SetEncrypted(true);
    file_->CreateFile();
    const auto value = Value(1200, 'm');
    Save(value, 5);
    file_->WriteChangedBlocks(false);
    file_->WriteHeader(false, false);
    file_->Close();
    const std::string disk = testing::ReadDiskFile(dir_.File("T.BLB"));
    // The first 40 bytes of the value would appear unbroken in the first block if it had been
    // written as plain text.
    EXPECT_EQ(disk.find(testing::TextOf(std::span(value).first(40))), std::string::npos);
    file_ = Make();
    file_->SetEncrypted(true);
    file_->Open();
    EXPECT_EQ(file_->GetNextBlockOffset(), 2048);
    EXPECT_EQ(Load(512, 5), value);
}

// A value longer than any BLOB file holds is refused at the write or resize that asks for it,
// before its memory is taken: the child's address space is far smaller than the value.
TEST_F(BlobFileTest, AValueTooLongForAnyFileIsRefusedBeforeItsMemoryIsTaken) {
    const std::int64_t most = file_->MaxValueLength();
    EXPECT_GT(most, std::int64_t{1} << 30);
    EXPECT_LE(most, std::numeric_limits<std::int32_t>::max());
    // The limit on address space is set in a child process, since lowering it here would bind all
    // later tests. The child's exit status names the step that failed, from 10 to 15, and 0 means
    // that all steps passed.
    EXPECT_EQ(testing::ExitStatusInChild([&] {
                  const rlimit limit{std::size_t{1} << 30, std::size_t{1} << 30};
                  if (setrlimit(RLIMIT_AS, &limit) != 0) return 10;
                  TBlobBuffer buffer(*file_, nullptr);
                  const auto bytes = Value(100);
                  const auto at = static_cast<std::size_t>(most);
                  if (testing::EngineCode([&] { buffer.SetSize(at + 1); }) != err::TableFull)
                      return 11;
                  // The start is within the limit but the end is 50 bytes past it, so the check
                  // has to use the end of the write.
                  if (testing::EngineCode([&] { buffer.Write(at - 50, bytes); }) != err::TableFull)
                      return 12;
                  // Offset plus length wraps around here: 100 bytes from 10 below the maximum
                  // would end at 89, which looks small. The length check must not be fooled by
                  // that sum.
                  if (testing::EngineCode([&] {
                          buffer.Write(std::numeric_limits<std::size_t>::max() - 10, bytes);
                      }) != err::TableFull)
                      return 13;
                  // The refused calls leave the buffer empty and unmodified, so it can still be
                  // used for the write that follows.
                  if (buffer.Length() != 0 || buffer.Modified()) return 14;
                  buffer.Write(1000, bytes);  // values within the limit still grow
                  return buffer.Length() == 1100 ? 0 : 15;
              }),
              0);
}

// A file whose last blocks are nearly all taken (a sparse file 2 GB long) takes a value that
// its new blocks and its free list hold, and refuses a longer one before any block changes.
TEST_F(BlobFileTest, AValueTheFileHasNoRoomForIsRefusedBeforeAnyBlockChanges) {
    file_->WriteHeader(true, false);
    // Room for 40 blocks after the end.
    const std::int64_t end = TBlobFile::kMaxBlockOffset - 39 * 512;
    file_->Close();
    ASSERT_EQ(truncate(dir_.File("T.BLB").c_str(), end), 0);
    file_ = Make();
    file_->Open();
    FakeFileCursor cursor;
    // Lengthening the file did not touch its header, which still gives the old next-block offset.
    // The repair sets it from the file's size, so new blocks are taken near the limit.
    file_->RepairHeader(&cursor);
    ASSERT_EQ(file_->GetNextBlockOffset(), end);
    // This takes 30 of the 40 blocks and then frees them, leaving 30 on the free list and 10 after
    // the end.
    std::int32_t first = Save(Value(30 * kPayload), 1);
    file_->FreeChain(nullptr, false, false, 0, 1, first);
    ASSERT_EQ(FreeList().size(), 30u);
    // 35 blocks: the 30 of the free list and 5 new ones.
    first = Save(Value(35 * kPayload, 'b'), 2);
    EXPECT_EQ(Load(first, 2), Value(35 * kPayload, 'b'));
    file_->FreeChain(nullptr, false, false, 0, 2, first);
    const std::int32_t next = file_->GetNextBlockOffset();
    const std::int32_t head = file_->GetFreeListHead();
    TBlobBuffer buffer(*file_, nullptr);
    buffer.SetBlobId(3);
    // 41 blocks are wanted, while the free list holds 35 and 5 more fit after the end. The room
    // has to be counted before the first block is taken, or the failed save would have used up
    // part of the list.
    buffer.Write(0, Value(41 * kPayload));
    EXPECT_EQ(testing::EngineCode([&] { buffer.Save(); }), err::TableFull);
    EXPECT_EQ(buffer.FirstBlock(), 0);
    EXPECT_EQ(file_->GetNextBlockOffset(), next);
    EXPECT_EQ(file_->GetFreeListHead(), head);
    EXPECT_EQ(FreeList().size(), 35u);
    // 40 blocks: the free list and the last 5 new ones.
    buffer.SetSize(40 * kPayload);
    buffer.Save();
    EXPECT_EQ(file_->GetFreeListHead(), 0);
}

}  // namespace
}  // namespace lks::tablestore
