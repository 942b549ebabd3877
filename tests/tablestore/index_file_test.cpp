// The index file: header and descriptors, their limits and errors, the page
// caches, free pages, verification and repair.

#include "files_support.h"
#include "index_support.h"
#include "tablestore/engine_error.h"
#include "tablestore/index_tree.h"
#include "tablestore/scrambler.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <set>

namespace lks::tablestore {
namespace {

using namespace index_page;
using testing::ByteWalker;
using testing::FakeIndexOwner;
using testing::MakeDescriptor;

// Returns 0 when the action raises no engine error, so a test can expect success and failure
// through the same comparison. Exceptions of other types are not caught here and fail the test.
int CodeOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const ELksEngineError& e) {
        return e.Code();
    }
    return 0;
}

// The counterpart of CodeOf for tests that compare the whole text; an action that succeeds gives
// an empty string.
std::string MessageOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const ELksEngineError& e) {
        return e.what();
    }
    return {};
}

// An open in-memory index file with a primary index over field 1.
class IndexFileTest : public ::testing::Test {
  protected:
    // Field 5 is the BLOB field that the definition and verification tests use as an illegal key
    // field. The unique name keeps the in-memory files of different tests apart. Writing the
    // header at once gives the file its first 4096 bytes, and the size checks below count from
    // there.
    void SetUp() override {
        owner_.SetField(5, 64, FieldType::Blob);  // a BLOB field
        file_.SetFileName(testing::UniqueMemoryName("T.IDX"));
        file_.CreateFile();
        file_.WriteHeader(false, false);
    }

    // Builds a unique, uncompressed index of one field with a key of 21 bytes. Only the field
    // number is replaced, so a caller that names a field of another size must also adjust the key
    // size.
    IndexDescriptor Secondary(const std::string& name, int field = 2) {
        IndexDescriptor d = MakeDescriptor(name, 21, true, KeyCompression::None);
        d.fieldNumbers[0] = static_cast<std::uint16_t>(field);
        return d;
    }

    // In a file without other secondary indexes the number in a name is one less than its slot:
    // Index0 lands in slot 1 and Index1 in slot 2. Later tests depend on this when they address
    // slots by number.
    void AddSecondaries(int count) {
        for (int i = 0; i < count; ++i)
            file_.AddSecondaryIndex(Secondary("Index" + std::to_string(i)));
    }

    // Inserts keys into a slot until its tree has pages; answers them.
    std::vector<std::int32_t> GrowTree(int slot, int keys) {
        ByteWalker walker(slot);
        IndexTree tree(file_, walker);
        const int k = file_.GetIndexDescriptor(slot).keySize;
        for (int i = 0; i < keys; ++i) {
            std::vector<std::uint8_t> key(static_cast<std::size_t>(k), 0);
            // The first two bytes hold the counter with its high byte first, so byte order equals
            // insertion order. Key 300 begins with 1 and 44 and belongs to record 301. The counter
            // must stay below 65536, or keys would repeat.
            key[0] = static_cast<std::uint8_t>(i >> 8);
            key[1] = static_cast<std::uint8_t>(i);
            tree.InsertKey(key.data(), i + 1);
        }
        return {};
    }

    // The owner is declared before the file because the file is constructed with it; members are
    // destroyed in reverse order, so the owner also outlives the file.
    FakeIndexOwner owner_;
    TIndexFile file_{owner_, FileKind::Memory};
};

// ---- Header and descriptors ----

TEST_F(IndexFileTest, ANewFileHoldsOnlySlot31) {
    const IndexFileHeader& h = file_.Header();
    EXPECT_EQ(h.version, 4);
    EXPECT_EQ(h.nextPage, 4096);
    EXPECT_EQ(h.secondaryCount, 0);
    EXPECT_EQ(h.activeCount, 0);
    EXPECT_EQ(file_.GetSize(), 4096);
    const IndexDescriptor& deleted = h.slots[kDeletedRecordsSlot];
    EXPECT_EQ(deleted.name, "Sys Deleted");
    EXPECT_EQ(deleted.keySize, 5);
    EXPECT_FALSE(deleted.unique);
    EXPECT_EQ(deleted.compression, 0);
    EXPECT_EQ(deleted.fieldCount, 0);
    // A new file has nothing in its other slots, not even a primary index, so each of them must
    // equal a default descriptor.
    for (int slot = 0; slot < kIndexSlotCount; ++slot)
        if (slot != kDeletedRecordsSlot) {
            EXPECT_EQ(h.slots[slot], IndexDescriptor{}) << slot;
        }
}

TEST_F(IndexFileTest, DescriptorsKeepEveryStoredByte) {
    // Nearly every field gets a value that differs from its default, so a byte written to the
    // wrong place or left out shows up below.
    IndexDescriptor d = MakeDescriptor("Zip and City", 48, false, KeyCompression::Full, true);
    d.caseInsensitive = true;
    d.fieldCount = 2;
    d.fieldNumbers[1] = 700;
    d.fieldDescending[1] = 1;
    d.root = 0x01020304;
    d.freeHead = 8192;
    d.rebuildMark = 1;
    d.reserved[23] = 9;
    std::array<std::uint8_t, kIndexDescriptorSize> bytes{};
    d.Write(bytes);
    EXPECT_EQ(bytes[0], 12);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&bytes[1]), 12), "Zip and City");
    // The name takes byte 0 for its length and has room for 30 characters after it, which puts the
    // key size at 31.
    EXPECT_EQ(ReadUInt16(&bytes[31]), 48);
    EXPECT_EQ(bytes[33], 1);  // descending
    EXPECT_EQ(bytes[34], 1);  // case-insensitive
    EXPECT_EQ(bytes[35], 0);  // not unique
    EXPECT_EQ(bytes[36], 3);  // full compression
    EXPECT_EQ(bytes[37], 2);
    // The descending flags take one byte per field from 38 on and the field numbers two bytes each
    // from 54 on. The second field is therefore found at 39 and at 56.
    EXPECT_EQ(bytes[39], 1);
    EXPECT_EQ(ReadUInt16(&bytes[54]), 1);
    EXPECT_EQ(ReadUInt16(&bytes[56]), 700);
    EXPECT_EQ(ReadInt32(&bytes[86]), 0x01020304);
    EXPECT_EQ(ReadInt32(&bytes[90]), 8192);
    EXPECT_EQ(bytes[94], 1);
    EXPECT_EQ(bytes[119], 9);
    EXPECT_EQ(IndexDescriptor::Read(bytes), d);

    // The stored length is limited on reading, so a damaged length byte can't make the name run
    // into the key size and the flags behind it.
    bytes[0] = 200;  // a name length beyond its room reads as 30 characters
    EXPECT_EQ(IndexDescriptor::Read(bytes).name.size(), 30u);
}

TEST_F(IndexFileTest, HeaderRoundTripsThroughItsStoredForm) {
    AddSecondaries(3);
    file_.SetActiveCount(77);
    file_.SetNoPrimaryIndex(true);
    std::array<std::uint8_t, kIndexHeaderSize> bytes{};
    file_.Header().Write(bytes);
    EXPECT_EQ(bytes[13], 3);
    EXPECT_EQ(ReadInt32(&bytes[3974]), 77);
    EXPECT_EQ(bytes[3978], 1);
    // The descriptors begin at byte 14 and take 120 bytes each, so slot 2 begins at 254 with the
    // length of its name.
    EXPECT_EQ(bytes[14 + 2 * 120], 6);  // "Index1"
    EXPECT_EQ(IndexFileHeader::Read(bytes), file_.Header());
}

// One definition attempt and its expected outcome. Code 0 means the action must succeed. With an
// empty message only the code is compared.
struct DefinitionCase {
    const char* what;
    std::function<void(TIndexFile&)> action;
    EngineErrorCode code;
    const char* message;  // when not empty, the whole message
};

TEST_F(IndexFileTest, DefinitionRulesAndTheirErrors) {
    auto secondary = [](const std::string& name) {
        return MakeDescriptor(name, 21, true, KeyCompression::None);
    };
    // Raises the count alone and leaves the field numbers as they are, so it is the number of
    // fields that breaks the rule.
    auto withFields = [](IndexDescriptor d, int count) {
        d.fieldCount = static_cast<std::uint8_t>(count);
        return d;
    };
    const DefinitionCase cases[] = {
        {"a second primary index",
         [](TIndexFile& f) {
             f.AddPrimaryIndex(MakeDescriptor("", 21, true, KeyCompression::None));
             f.AddPrimaryIndex(MakeDescriptor("", 21, true, KeyCompression::None));
         },
         err::PrimaryIndexExists,
         "Table Engine Error # 9993 A primary index is already defined for table 'PEOPLE.DAT' "
         "and cannot be added again"},
        {"a primary index of 17 fields",
         [&](TIndexFile& f) {
             // A descriptor has room for 16 field numbers, so 17 is the first count that can't be
             // stored.
             f.AddPrimaryIndex(withFields(MakeDescriptor("", 21, true, KeyCompression::None), 17));
         },
         err::IndexLimits, ""},
        {"a primary index over a BLOB field",
         [](TIndexFile& f) {
             IndexDescriptor d = MakeDescriptor("", 21, true, KeyCompression::None);
             d.fieldNumbers[0] = 5;
             f.AddPrimaryIndex(d);
         },
         err::InvalidIndexFieldType,
         "Table Engine Error # 12292 Invalid field type specified for index 'Primary' in table "
         "'PEOPLE.DAT'"},
        {"a primary key above 524 bytes",
         [](TIndexFile& f) {
             // One byte above the largest permitted key of 524.
             f.AddPrimaryIndex(MakeDescriptor("", 525, true, KeyCompression::None));
         },
         err::InvalidKeySize, ""},
        {"a 31st secondary index",
         [&](TIndexFile& f) {
             // The names I0 to I29 fill the 30 secondary slots, and I30 is the one refused.
             for (int i = 0; i < 31; ++i) f.AddSecondaryIndex(secondary("I" + std::to_string(i)));
         },
         err::IndexLimits,
         "Table Engine Error # 9487 Maximum or minimum limits on number of indexes or fields in "
         "an index exceeded in table 'PEOPLE.DAT'"},
        {"a secondary index of 17 fields",
         [&](TIndexFile& f) { f.AddSecondaryIndex(withFields(secondary("Many"), 17)); },
         err::IndexLimits, ""},
        {"a secondary index without a name",
         [&](TIndexFile& f) { f.AddSecondaryIndex(secondary("   ")); }, err::IndexNameMissing, ""},
        {"a name beginning with a digit",
         [&](TIndexFile& f) { f.AddSecondaryIndex(secondary("1st")); }, err::InvalidIndexName,
         "Table Engine Error # 10022 Invalid secondary index name '1st' specified for table "
         "'PEOPLE.DAT'"},
        {"a name beginning with a dash",
         [&](TIndexFile& f) { f.AddSecondaryIndex(secondary("-x")); }, err::InvalidIndexName, ""},
        {"a name like another in another case",
         [&](TIndexFile& f) {
             f.AddSecondaryIndex(secondary("City"));
             // Names are compared without regard to case or surrounding blanks, yet the message
             // quotes the name exactly as it was given.
             f.AddSecondaryIndex(secondary(" CITY "));
         },
         err::IndexExists,
         "Table Engine Error # 10027 The secondary index ' CITY ' already exists for table "
         "'PEOPLE.DAT'"},
        {"a secondary index over a BLOB field",
         [&](TIndexFile& f) {
             IndexDescriptor d = secondary("Notes");
             d.fieldNumbers[0] = 5;
             f.AddSecondaryIndex(d);
         },
         err::InvalidIndexFieldType, ""},
        {"521 bytes of fields and the record-ID suffix",
         [](TIndexFile& f) {
             // The index isn't unique, so its key size includes four bytes for the record ID: 521
             // + 4 = 525, one more than the limit of 524.
             f.AddSecondaryIndex(MakeDescriptor("Wide", 525, false, KeyCompression::None));
         },
         err::InvalidKeySize,
         "Table Engine Error # 10026 Invalid key size specified in index 'Wide' for table "
         "'PEOPLE.DAT'"},
        {"names that may begin an identifier",
         [&](TIndexFile& f) {
             // An underscore, a byte above 127 and a lower-case letter are all accepted as a first
             // character. The three names also differ from each other, so the duplicate rule stays
             // out of the way.
             f.AddSecondaryIndex(secondary("_x"));
             f.AddSecondaryIndex(secondary("\xC4rger"));
             f.AddSecondaryIndex(secondary("zip"));
         },
         0, ""},
    };
    for (const DefinitionCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from a file of its own, since an index left over from one case could
        // cause a duplicate or limit error in the next.
        TIndexFile file(owner_, FileKind::Memory);
        file.SetFileName(testing::UniqueMemoryName("D.IDX"));
        file.CreateFile();
        int code = 0;
        std::string message;
        // The error is caught here and not through CodeOf and MessageOf, as each of those would
        // run the action again on a file it has already changed.
        try {
            c.action(file);
        } catch (const ELksEngineError& e) {
            code = e.Code();
            message = e.what();
        }
        EXPECT_EQ(code, c.code) << message;
        if (*c.message != 0) {
            EXPECT_EQ(message, c.message);
        }
    }
}

TEST_F(IndexFileTest, APrimaryIndexWithoutFieldsMeansNaturalOrder) {
    // A descriptor without fields doesn't count as a primary index. It sets the no-primary flag,
    // and a real primary index can still be added afterwards without the error for a second one.
    IndexDescriptor none;
    file_.AddPrimaryIndex(none);
    EXPECT_TRUE(file_.GetNoPrimaryIndex());
    EXPECT_EQ(file_.GetIndexDescriptor(0).keySize, 0);
    IndexDescriptor d = MakeDescriptor("ignored", 21, false, KeyCompression::TrailingBytes);
    file_.AddPrimaryIndex(d);
    EXPECT_FALSE(file_.GetNoPrimaryIndex());
    // The primary index is stored without a name and as unique, whatever the caller's descriptor
    // says. Its compression is kept, here 2 for trailing bytes.
    EXPECT_EQ(file_.GetIndexDescriptor(0).name, "");
    EXPECT_TRUE(file_.GetIndexDescriptor(0).unique);
    EXPECT_EQ(file_.GetIndexDescriptor(0).compression, 2);
}

TEST_F(IndexFileTest, RemovingASecondaryIndexRotatesItsSlotAfterTheOthers) {
    AddSecondaries(5);
    // Index1 (slot 2) gets pages, then frees them onto its own list.
    ByteWalker walker(2);
    // An index without pages has no free list, so the tree is first grown and then emptied. The
    // head must be nonzero, or the comparisons below would prove nothing.
    GrowTree(2, 400);
    IndexTree(file_, walker).FreeAllPages();
    const std::int32_t freeHead = file_.GetIndexDescriptor(2).freeHead;
    ASSERT_NE(freeHead, 0);

    // Slots 3 to 5 move down to 2 to 4, and the removed descriptor goes to slot 5, just behind the
    // indexes still in use. It keeps its free list there, because pages that no slot leads to
    // could not be used again.
    file_.RemoveIndex(2, true);
    EXPECT_EQ(file_.GetSecondaryCount(), 4);
    EXPECT_EQ(file_.GetIndexDescriptor(2).name, "Index2");
    EXPECT_EQ(file_.GetIndexDescriptor(4).name, "Index4");
    EXPECT_EQ(file_.GetIndexDescriptor(5).name, "Index1");
    EXPECT_EQ(file_.GetIndexDescriptor(5).freeHead, freeHead);
    EXPECT_EQ(file_.GetIndexDescriptor(6), IndexDescriptor{});

    // The next index takes slot 5 with those free pages.
    file_.AddSecondaryIndex(Secondary("Fresh"));
    EXPECT_EQ(file_.GetIndexDescriptor(5).name, "Fresh");
    EXPECT_EQ(file_.GetIndexDescriptor(5).freeHead, freeHead);
    // The end of the file is noted before the allocation. If it is unchanged afterwards, the page
    // came from the inherited free list and was not appended.
    const std::int32_t end = file_.GetNextPageOffset();
    ByteWalker fresh(5);
    PinnedPage page(file_, file_.AllocatePage(fresh));
    EXPECT_EQ(page->Offset(), freeHead);
    EXPECT_EQ(file_.GetNextPageOffset(), end);
}

TEST_F(IndexFileTest, RemovingTheLastOfSeveralRemovedIndexesLosesNoFreeList) {
    AddSecondaries(3);
    // Each index gets a free list of its own. Pages belong to one index at a time, so the three
    // heads are different offsets and can be compared as a set.
    for (int slot = 1; slot <= 3; ++slot) {
        ByteWalker walker(slot);
        GrowTree(slot, 300);
        IndexTree(file_, walker).FreeAllPages();
    }
    std::set<std::int32_t> heads;
    for (int slot = 1; slot <= 3; ++slot) heads.insert(file_.GetIndexDescriptor(slot).freeHead);
    // Removing slot 1 three times works because the next index moves into it after each removal. A
    // list that was lost or held twice would make the second set differ from the first.
    file_.RemoveIndex(1, true);
    file_.RemoveIndex(1, true);
    file_.RemoveIndex(1, true);
    std::set<std::int32_t> after;
    for (int slot = 1; slot <= 3; ++slot) after.insert(file_.GetIndexDescriptor(slot).freeHead);
    EXPECT_EQ(after, heads) << "every free list is still held by exactly one slot";
}

TEST_F(IndexFileTest, RemovingThePrimaryIndexKeepsItsFreePages) {
    file_.AddPrimaryIndex(MakeDescriptor("", 21, true, KeyCompression::None));
    ByteWalker walker(0);
    GrowTree(0, 300);
    IndexTree(file_, walker).FreeAllPages();
    const std::int32_t head = file_.GetIndexDescriptor(0).freeHead;
    // The primary index has a fixed slot, so nothing rotates here. Slot 0 stays where it is, loses
    // its definition and keeps the head of its free list.
    file_.RemoveIndex(0, true);
    EXPECT_TRUE(file_.GetNoPrimaryIndex());
    EXPECT_EQ(file_.GetIndexDescriptor(0).keySize, 0);
    EXPECT_EQ(file_.GetIndexDescriptor(0).freeHead, head);
}

TEST_F(IndexFileTest, SettersCopyWhatTheyNameAndKeepTheFreeList) {
    AddSecondaries(1);
    IndexDescriptor d = MakeDescriptor("Renamed", 30, false, KeyCompression::Full);
    // The root, the free head and a reserved byte are filled in to show that the setter ignores
    // them. Taking over foreign offsets would lead the index into pages that aren't its own.
    d.root = 8192;
    d.freeHead = 4096;
    d.reserved[0] = 7;
    file_.SetIndexDescriptor(1, d);
    const IndexDescriptor& now = file_.GetIndexDescriptor(1);
    EXPECT_EQ(now.name, "Renamed");
    EXPECT_EQ(now.keySize, 30);
    EXPECT_EQ(now.root, 0);
    EXPECT_EQ(now.freeHead, 0);
    EXPECT_EQ(now.reserved[0], 0);
    EXPECT_TRUE(file_.HeaderChanged());

    IndexDescriptor names = MakeDescriptor("Other", 99, true, KeyCompression::None);
    names.fieldNumbers[1] = 3;
    // This setter takes the name and the fields only; the key size of 99 in the argument is
    // ignored and 30 remains.
    file_.SetIndexNameAndFields(1, names);
    EXPECT_EQ(file_.GetIndexDescriptor(1).name, "Other");
    EXPECT_EQ(file_.GetIndexFieldNumbers(1)[1], 3);
    EXPECT_EQ(file_.GetIndexDescriptor(1).keySize, 30);

    IndexDescriptor cleared = file_.GetIndexDescriptor(1);
    // Clearing resets the whole descriptor except for its free head, the same rule that removal
    // follows.
    cleared.freeHead = 12288;
    TIndexFile::ClearIndexDescriptor(cleared);
    IndexDescriptor expected;
    expected.freeHead = 12288;
    EXPECT_EQ(cleared, expected);
}

// ---- Writing and reading the header ----

TEST(IndexFileHeaderIo, WritesCountChangesAndOtherOpenersSeeThem) {
    testing::ScratchDir dir;
    FakeIndexOwner owner;
    // With an encrypted table the test also shows that the header is scrambled on disk and that a
    // second opener can still read it.
    owner.encrypted = true;
    const std::string path = dir.File("SHARED.IDX");
    TIndexFile writer(owner);
    writer.SetFileName(path);
    writer.CreateFile();
    writer.WriteHeader(false, false);
    EXPECT_EQ(writer.GetChangeCounter(), 1);
    EXPECT_EQ(owner.written, 1);
    // Without a change and without force the write is skipped. If it counted anyway, other openers
    // would reload for nothing.
    writer.WriteHeader(false, false);  // nothing changed: nothing written
    EXPECT_EQ(writer.GetChangeCounter(), 1);
    writer.Close();

    const std::string stored = testing::ReadDiskFile(path);
    ASSERT_EQ(stored.size(), 4096u);
    // Byte 8 holds the version, which is 4 in a plain header.
    EXPECT_NE(stored[8], 4) << "an encrypted table's header is scrambled";

    writer.Open();
    TIndexFile reader(owner);
    reader.SetFileName(path);
    reader.Open();
    EXPECT_EQ(reader.Header().slots[kDeletedRecordsSlot].name, "Sys Deleted");
    // Nothing was written since the reader opened the file, so there is nothing to reload.
    EXPECT_FALSE(reader.ReloadHeaderIfChanged());
    writer.SetActiveCount(12);
    writer.WriteHeader(false, true);
    // The writer's second write raised the counter from 1 to 2. The reader takes over the whole
    // header, counter included, and doesn't regard it as a change of its own.
    EXPECT_TRUE(reader.ReloadHeaderIfChanged());
    EXPECT_EQ(reader.GetActiveCount(), 12);
    EXPECT_EQ(reader.GetChangeCounter(), 2);
    EXPECT_FALSE(reader.HeaderChanged());

    // Marking raises the counter in memory at once, to 3, and leaves the header waiting to be
    // written. The write then counts once more, which gives 4.
    writer.MarkChanged();
    EXPECT_EQ(writer.GetChangeCounter(), 3);
    EXPECT_TRUE(writer.HeaderChanged());
    writer.WriteHeader(false, false);
    EXPECT_EQ(writer.GetChangeCounter(), 4);
}

TEST(IndexFileHeaderIo, ReadAndWriteFailures) {
    testing::ScratchDir dir;
    FakeIndexOwner owner;
    // A file shorter than its header.
    testing::WriteDiskFile(dir.File("SHORT.IDX"), std::string(100, '\0'));
    // The header needs 4096 bytes and the file has 100, so opening already fails while reading.
    TIndexFile shortFile(owner);
    shortFile.SetFileName(dir.File("SHORT.IDX"));
    EXPECT_EQ(CodeOf([&] { shortFile.Open(); }), err::ReadError);

    // More than 30 secondary indexes.
    std::string bytes(4096, '\0');
    // Builds the smallest header that opening looks at. The next-page offset is stored low byte
    // first from byte 9 on, so 00 10 means 0x1000. Byte 13 is the number of secondary indexes, and
    // 31 is one more than allowed.
    bytes[8] = 4;
    bytes[9] = 0x00;
    bytes[10] = 0x10;  // next page 4096
    bytes[13] = 31;
    testing::WriteDiskFile(dir.File("MANY.IDX"), bytes);
    TIndexFile many(owner);
    many.SetFileName(dir.File("MANY.IDX"));
    EXPECT_EQ(MessageOf([&] { many.Open(); }),
              "Table Engine Error # 8961 Header information corrupt in table 'PEOPLE.DAT'");

    // A read-only file cannot take the header.
    bytes[13] = 0;
    testing::WriteDiskFile(dir.File("RO.IDX"), bytes);
    ::chmod(dir.File("RO.IDX").c_str(), 0444);
    // This relies on the system enforcing file permissions, which it doesn't do for the root user.
    TIndexFile readOnly(owner);
    readOnly.SetFileName(dir.File("RO.IDX"));
    readOnly.Open();
    // Writing is forced because an unchanged header would otherwise be skipped and no error would
    // appear.
    EXPECT_EQ(CodeOf([&] { readOnly.WriteHeader(true, false); }), err::WriteError);
}

TEST_F(IndexFileTest, EmptyingCutsTheFileAfterItsHeader) {
    AddSecondaries(2);
    GrowTree(1, 500);
    file_.SetActiveCount(500);
    // The pages are written first so that the file really grows; otherwise a size of 4096 after
    // Empty would show nothing.
    file_.WriteChangedPages(false);
    ASSERT_GT(file_.GetSize(), 4096);
    file_.Empty();
    EXPECT_EQ(file_.GetSize(), 4096);
    EXPECT_EQ(file_.GetNextPageOffset(), 4096);
    EXPECT_EQ(file_.GetActiveCount(), 0);
    // The root and the free list must go together with the pages, as their offsets now lie beyond
    // the end of the file.
    EXPECT_EQ(file_.GetRoot(1), 0);
    EXPECT_EQ(file_.GetIndexDescriptor(1).freeHead, 0);
    EXPECT_EQ(file_.GetIndexDescriptor(1).name, "Index0") << "definitions stay";
    EXPECT_EQ(file_.Cache(1).Size(), 0);
}

// ---- Pages and their caches ----

TEST_F(IndexFileTest, AllocationAppendsOrReusesTheIndexsOwnFreePages) {
    AddSecondaries(2);
    ByteWalker first(1);
    ByteWalker second(2);
    // A page comes back pinned once for the caller and already marked as modified. With an empty
    // free list it is taken from the next-page offset, which then moves on by 4096.
    TPage* a = file_.AllocatePage(first);
    EXPECT_EQ(a->Offset(), 4096);
    EXPECT_EQ(file_.GetNextPageOffset(), 8192);
    EXPECT_EQ(a->Pins(), 1);
    EXPECT_TRUE(a->Modified());
    TPage* b = file_.AllocatePage(first);
    EXPECT_EQ(b->Offset(), 8192);
    // The free list works as a stack. Page 4096 goes in first and 8192 on top of it, so the head
    // is 8192 and that page links to 4096.
    file_.FreePage(first, *a);
    file_.FreePage(first, *b);
    file_.ReleasePage(a);
    file_.ReleasePage(b);
    EXPECT_EQ(file_.GetIndexDescriptor(1).freeHead, 8192);
    EXPECT_EQ(b->NextPage(), 4096);

    // Slot 2 has no free pages, so its page is appended at 12288 although slot 1 has two to spare.
    PinnedPage other(file_, file_.AllocatePage(second));
    EXPECT_EQ(other->Offset(), 12288) << "another index never takes these pages";
    PinnedPage again(file_, file_.AllocatePage(first));
    // The page freed last is reused first. It must come back blank: a leftover link or entry count
    // would make it look like part of the old list or tree.
    EXPECT_EQ(again->Offset(), 8192);
    EXPECT_EQ(again->Type(), 0);
    EXPECT_EQ(again->Count(), 0);
    EXPECT_EQ(again->NextPage(), 0);
    EXPECT_EQ(file_.GetIndexDescriptor(1).freeHead, 4096);

    // After a trip through the file, the free page is still found.
    file_.WriteChangedPages(false);
    // Dropping the cache forces the link of the last free page to be read from the file, which
    // shows that freeing a page also changes its stored form.
    file_.DropPages(true);
    PinnedPage last(file_, file_.AllocatePage(first));
    EXPECT_EQ(last->Offset(), 4096);
    EXPECT_EQ(file_.GetIndexDescriptor(1).freeHead, 0);
}

TEST_F(IndexFileTest, AFreeListLeadingIntoAPageInUseIs8965) {
    AddSecondaries(2);
    GrowTree(1, 400);
    // The pages are written and dropped so that the allocation below has to read the page and look
    // at what it holds.
    file_.WriteChangedPages(false);
    file_.DropPages(true);
    // Index1's free list claims the root page of Index0.
    const_cast<IndexDescriptor&>(file_.GetIndexDescriptor(2)).freeHead = file_.GetRoot(1);
    ByteWalker walker(2);
    EXPECT_EQ(CodeOf([&] { file_.AllocatePage(walker); }), err::IndexBuffersCorrupt);
}

TEST_F(IndexFileTest, PageOffsetsThatNameNoPageAre8965) {
    AddSecondaries(1);
    GrowTree(1, 200);
    ByteWalker walker(1);
    const std::int32_t end = file_.GetNextPageOffset();
    // The first page lies at 4096 and pages follow in steps of 4096. So 0, 100, 4095 and -4096
    // come before the first page, 6000 lies inside one, and end + 4096 is beyond the last.
    for (const std::int32_t offset : {0, 100, 4095, 6000, end + 4096, -4096}) {
        SCOPED_TRACE(offset);
        EXPECT_EQ(CodeOf([&] { file_.GetPage(walker, offset, false); }), err::IndexBuffersCorrupt);
    }
    // Slots run from 0 to 31, so 40 names no index, even though the offset itself is a good one.
    ByteWalker nowhere(40);
    EXPECT_EQ(CodeOf([&] { file_.GetPage(nowhere, 4096, false); }), err::IndexBuffersCorrupt);
}

// A write that never reached the file (lost with a failed journal): once
// the cached pages forget what they were written as, the next write puts
// each changed page in the file whole.
TEST_F(IndexFileTest, PagesForgettingAWriteThatWasLostAreWrittenWhole) {
    // Takes each write and discards it, so the pages count as written while the file keeps its old
    // bytes.
    class LosingCapture : public WriteCapture {
      public:
        void Take(const TFileHandler&, std::int64_t, std::span<const std::byte>) override {}
    } lost;
    AddSecondaries(1);
    GrowTree(1, 300);
    file_.WriteChangedPages(false);
    ByteWalker walker(1);
    IndexTree tree(file_, walker);
    // The third byte places the new key directly after key n of GrowTree, which has a zero there,
    // and before key n + 1. Records 1160 and 1250 can't be confused with the records 1 to 300.
    const auto insert = [&](int n) {
        std::vector<std::uint8_t> key(21, 0);
        key[0] = static_cast<std::uint8_t>(n >> 8);
        key[1] = static_cast<std::uint8_t>(n);
        key[2] = 1;  // after key n
        tree.InsertKey(key.data(), 1000 + n);
    };
    // The keys in order filled the first leaf; the second has room for both.
    insert(160);
    file_.SetCapture(&lost);
    file_.WriteChangedPages(false);
    file_.SetCapture(nullptr);
    // Without this step the next write would compare the page with an image that isn't in the file
    // and store just the later difference. The entry for key 160 would then be missing from the
    // file.
    file_.ForgetStoredImages();
    insert(250);  // the same leaf, entries well after the first
    file_.WriteChangedPages(false);
    // Dropping the pages makes CheckTree read the file and not the cache.
    file_.DropPages(true);
    const std::vector<testing::TreeEntry> entries = testing::CheckTree(file_, walker);
    // The 300 keys of GrowTree plus the two inserted here.
    ASSERT_EQ(entries.size(), 302u);
    EXPECT_TRUE(std::any_of(entries.begin(), entries.end(),
                            [](const testing::TreeEntry& e) { return e.record == 1160; }));
}

TEST_F(IndexFileTest, PagesPastTheFilesEndReadShortOnlyWhenAllowed) {
    AddSecondaries(1);
    GrowTree(1, 300);
    file_.WriteChangedPages(false);
    file_.DropPages(true);
    const std::int32_t end = file_.GetNextPageOffset();
    // The header claims pages that the file no longer has.
    {
        // The lock is held just for the cut and released at the end of the block. The file then
        // has its header and one page, while the next-page offset still promises more.
        FileLockGuard guard(file_);
        file_.Seek(8192, SeekOrigin::Begin);
        file_.Truncate();
    }
    ByteWalker walker(1);
    // The offset is legal according to the header, so the error is a failed read and not 8965.
    EXPECT_EQ(CodeOf([&] { file_.GetPage(walker, end - 4096, false); }), err::ReadError);
    // When the owner permits short reads, the missing bytes are taken as zeros, which gives a page
    // of type 0 without entries.
    owner_.shortReads = true;
    PinnedPage page(file_, file_.GetPage(walker, end - 4096, false));
    EXPECT_EQ(page->Count(), 0);
    EXPECT_EQ(page->Type(), 0);
}

TEST_F(IndexFileTest, ANewPageBeyondTwoBillionIsTableFull) {
    AddSecondaries(1);
    // The offset becomes 2000008192, above the limit of two billion. The index has no free pages,
    // so the allocation has to append and runs into the limit.
    const_cast<IndexFileHeader&>(file_.Header()).nextPage = 2000000000 + 4096 * 2;
    ByteWalker walker(1);
    EXPECT_EQ(MessageOf([&] { file_.AllocatePage(walker); }),
              "Table Engine Error # 9479 The table 'PEOPLE.DAT' is full and cannot contain any "
              "more data");
}

TEST_F(IndexFileTest, AFullCacheWritesItsChangesOrGrowsInsideTransactions) {
    AddSecondaries(1);
    ByteWalker walker(1);
    constexpr int kCached = TIndexFile::kPageCacheSize;
    // Each page is released at once, so it stays cached as modified but unpinned and could be
    // replaced.
    for (int i = 0; i < kCached; ++i) file_.ReleasePage(file_.AllocatePage(walker));
    EXPECT_EQ(file_.GetSize(), 4096) << "nothing written while the cache has room";
    // The extra page needs room, and a modified page can't go before it is written. The changed
    // pages go out together, kCached of them, while the new page itself is still only in memory.
    file_.ReleasePage(file_.AllocatePage(walker));
    EXPECT_EQ(file_.GetSize(), 4096 + kCached * 4096) << "one page more wrote the changed ones";
    EXPECT_EQ(file_.Cache(1).Size(), kCached);

    // Inside a transaction nothing may reach the file, so changed pages can't make room. The
    // budget grows instead, by half but by at least 64 pages.
    owner_.transaction = true;
    for (int i = 0; i < kCached; ++i) file_.ReleasePage(file_.AllocatePage(walker));
    EXPECT_EQ(file_.PageBudget(), kCached + std::max(64, kCached / 2))
        << "a full cache grows by half";
    EXPECT_EQ(file_.GetSize(), 4096 + kCached * 4096) << "a transaction writes nothing";
    // Trimming restores the budget but keeps pages with unwritten changes, since dropping them
    // would lose those changes. The cache may therefore stay larger than its budget for a while.
    file_.TrimPages(true);
    EXPECT_EQ(file_.PageBudget(), kCached);
    EXPECT_GE(file_.Cache(1).Size(), kCached) << "changed pages stay";
}

// Many indexes cache no more pages than one, and the page any of them used
// longest ago gives way first.
TEST_F(IndexFileTest, TheIndexesShareOnePageBudget) {
    AddSecondaries(3);
    constexpr int kCached = TIndexFile::kPageCacheSize;
    std::vector<std::int32_t> first;
    for (int slot = 1; slot <= 3; ++slot) {
        ByteWalker walker(slot);
        // Each index asks for half the budget, one and a half budgets in total. With a budget of
        // 400 the 200 pages of slot 3 would push out the 200 of slot 1, which were used longest
        // ago.
        for (int i = 0; i < kCached / 2; ++i) {
            TPage* page = file_.AllocatePage(walker);
            if (slot == 1) first.push_back(page->Offset());
            file_.ReleasePage(page);
        }
        // Written pages can be replaced without another write, so age alone decides which ones go.
        file_.WriteChangedPages(false);
    }
    EXPECT_EQ(file_.CachedPages(), kCached) << "three indexes share the budget of one";
    EXPECT_EQ(file_.Cache(1).Size(), 0) << "the first index's pages were used longest ago";
    EXPECT_EQ(file_.Cache(2).Size(), kCached / 2);
    EXPECT_EQ(file_.Cache(3).Size(), kCached / 2);

    // A page used again stays while the others of its index go.
    ByteWalker walker(2);
    const std::int32_t kept = file_.Cache(2).Oldest()->Offset();
    // Fetching the oldest page of slot 2 makes it the most recently used one, so it should outlast
    // the pages that were younger before.
    file_.ReleasePage(file_.GetPage(walker, kept, false));
    ByteWalker reader(1);
    // Reading a quarter of the budget back for slot 1 displaces as many pages of slot 2, now the
    // oldest. With a budget of 400, slot 2 falls from 200 to 100 pages, and slot 3 loses none.
    for (int i = 0; i < kCached / 4; ++i)
        file_.ReleasePage(file_.GetPage(reader, first[static_cast<std::size_t>(i)], false));
    EXPECT_EQ(file_.CachedPages(), kCached);
    EXPECT_EQ(file_.Cache(1).Size(), kCached / 4);
    EXPECT_NE(file_.Cache(2).Peek(static_cast<std::uint32_t>(kept)), nullptr);
    EXPECT_EQ(file_.Cache(2).Size(), kCached / 4);
    EXPECT_EQ(file_.Cache(3).Size(), kCached / 2);
}

// Pages count by the memory they hold too: a page keeps every key at its
// index's full size, many times its stored bytes for a wide compressed key.
TEST_F(IndexFileTest, ThePageBudgetCountsTheMemoryPagesHold) {
    AddSecondaries(1);
    // 262144 bytes, the stored size of just 64 pages, so memory runs out long before the page
    // count does.
    constexpr std::size_t kBytes = 256 << 10;
    file_.SetPageCacheSize(TIndexFile::kPageCacheSize, kBytes);
    GrowTree(1, 20000);
    file_.WriteChangedPages(false);
    const int pages = file_.CachedPages();
    EXPECT_LT(pages, 100) << "far fewer pages than the page count allows";
    // A quarter above the limit is tolerated, 327680 bytes in all, because pages go on growing
    // after they were admitted.
    EXPECT_LE(file_.CachedPageBytes(), kBytes + kBytes / 4);
    EXPECT_GT(file_.CachedPageBytes(), static_cast<std::size_t>(pages) * 4096)
        << "each page holds more than its stored bytes";
    file_.DropPages(true);
    // The byte total must return to exactly zero; a remainder would shrink the usable budget a
    // little more with each drop.
    EXPECT_EQ(file_.CachedPageBytes(), 0u);
}

// Pages grow while keys go into them: a compressed leaf of wide, mostly equal
// keys holds hundreds of them at their full size. When a new page is wanted,
// as many idle pages give way as bring the caches within their memory again,
// not just one.
TEST_F(IndexFileTest, PagesThatGrewGiveWayUntilTheMemoryBudgetHolds) {
    // Keys of 200 bytes that differ in their first two bytes compress to very little, so a page
    // stores many of them but holds each at full size in memory.
    IndexDescriptor wide = MakeDescriptor("Wide", 200, true, KeyCompression::Full);
    wide.fieldNumbers[0] = 2;
    file_.AddSecondaryIndex(wide);
    constexpr std::size_t kBytes = 1 << 20;
    file_.SetPageCacheSize(TIndexFile::kPageCacheSize, kBytes);
    ByteWalker walker(1);
    IndexTree tree(file_, walker);
    constexpr int kKeys = 20000;
    std::size_t most = 0;
    for (int i = 0; i < kKeys; ++i) {
        // 7919 shares no factor with 20000, so n takes each value from 0 to 19999 exactly once, in
        // scattered order: 0, 7919, 15838, 3757 and so on. The product is formed as a long to keep
        // it from overflowing an int.
        const int n = static_cast<int>((static_cast<long>(i) * 7919) % kKeys);
        std::vector<std::uint8_t> key(200, 0);
        key[0] = static_cast<std::uint8_t>(n >> 8);
        key[1] = static_cast<std::uint8_t>(n);
        tree.InsertKey(key.data(), n + 1);
        // The highest level is tracked after every insert, since an excess in between could be
        // gone again by the end.
        most = std::max(most, file_.CachedPageBytes());
    }
    // Looks up a sample of 207 keys to show that pages which gave way were stored and can be read
    // back with their entries.
    for (int n = 0; n < kKeys; n += 97) {
        std::vector<std::uint8_t> key(200, 0);
        key[0] = static_cast<std::uint8_t>(n >> 8);
        key[1] = static_cast<std::uint8_t>(n);
        EXPECT_TRUE(tree.FindKey(key.data())) << n;
    }
    EXPECT_LE(most, kBytes + kBytes / 2) << "keys in random order grow the pages in between";
}

TEST_F(IndexFileTest, PinnedPagesAreNeverTakenAndSurviveADrop) {
    AddSecondaries(1);
    ByteWalker walker(1);
    std::vector<TPage*> pinned;
    // Every page stays pinned, so none can be replaced, and the last five fit only if the budget
    // grows.
    for (int i = 0; i < TIndexFile::kPageCacheSize + 5; ++i)
        pinned.push_back(file_.AllocatePage(walker));
    EXPECT_GE(file_.PageBudget(), TIndexFile::kPageCacheSize + 5)
        << "a cache of pinned pages grows";
    // The drop takes pinned pages out of the cache but must not destroy them, as their holders
    // still have pointers to them. Reading their pin counts afterwards depends on that.
    file_.DropPages(true);
    EXPECT_EQ(file_.Cache(1).Size(), 0);
    for (TPage* page : pinned) EXPECT_EQ(page->Pins(), 1);
    // Each pin is given back even though the cache no longer knows the page. Releasing a null
    // pointer is permitted and does nothing, so callers needn't test for it.
    for (TPage* page : pinned) file_.ReleasePage(page);
    file_.ReleasePage(nullptr);
}

TEST_F(IndexFileTest, AWalkerThatFindsTheTableChangedGetsNoPage) {
    AddSecondaries(1);
    GrowTree(1, 300);
    file_.WriteChangedPages(false);
    const std::int32_t root = file_.GetRoot(1);
    ByteWalker walker(1);
    PinnedPage cached(file_, file_.GetPage(walker, root, false));
    // The walker counts the reads made on its behalf; a page found in the cache leaves that count
    // at zero.
    EXPECT_EQ(walker.reads, 0) << "cached pages need no read";
    // The pin is given up before the drop, so the page is really gone and the next request has to
    // read the file.
    cached.Release();
    file_.DropPages(true);
    walker.reportChange = true;
    // A change noticed while reading means that the caller's offsets may be out of date, so it
    // gets a null pointer and no page.
    EXPECT_EQ(file_.GetPage(walker, root, false), nullptr);
    bool changed = false;
    // GetRootPage also returns null for an index without pages. The flag tells the two apart: true
    // here for a changed table, false for the empty index at the end.
    EXPECT_EQ(file_.GetRootPage(walker, PagePosition::Scan, changed), nullptr);
    EXPECT_TRUE(changed);
    walker.reportChange = false;
    PinnedPage page(file_, file_.GetRootPage(walker, PagePosition::Scan, changed));
    EXPECT_FALSE(changed);
    // Fetching the root for a scan also sets that scan's position in the page to the first entry,
    // which has number 1.
    EXPECT_EQ(page->Position(PagePosition::Scan), 1);
    ByteWalker empty(2);
    file_.AddSecondaryIndex(Secondary("Empty"));
    EXPECT_EQ(file_.GetRootPage(empty, PagePosition::Edit, changed), nullptr);
    EXPECT_FALSE(changed);
}

TEST_F(IndexFileTest, ChangedPagesGoOutInRunsAndComeBackScrambled) {
    owner_.encrypted = true;
    AddSecondaries(1);
    GrowTree(1, 2000);
    ByteWalker walker(1);
    const auto before = testing::CheckTree(file_, walker);
    // The result says whether anything had to be written, hence true at first and false right
    // after.
    EXPECT_TRUE(file_.WriteChangedPages(true));
    EXPECT_FALSE(file_.WriteChangedPages(true)) << "nothing left to write";
    // The stored pages are scrambled: no stored page type byte is a plain type.
    std::array<std::uint8_t, 4096> stored{};
    {
        // Reads the root page's raw bytes past the page cache, holding the lock while it seeks and
        // reads.
        FileLockGuard guard(file_);
        file_.Seek(file_.GetRoot(1), SeekOrigin::Begin);
        file_.Read(std::as_writable_bytes(std::span(stored)));
    }
    std::array<std::uint8_t, 4096> plain = stored;
    // Unscrambling a copy with the data seeds must give a plain page again, whose first byte is
    // its type. This ties the stored form to the shared scrambler and not just to the file's own
    // reading code.
    UnscrambleBytes(std::as_writable_bytes(std::span(plain)), kDataSeeds);
    EXPECT_NE(stored, plain);
    EXPECT_EQ(plain[0], kRoot);
    // The pages are dropped so that the second walk has to unscramble them from the file.
    file_.DropPages(true);
    EXPECT_EQ(testing::CheckTree(file_, walker), before);
}

// ---- Verification ----

struct DamageCase {
    const char* what;
    std::function<void(IndexFileHeader&)> damage;
    EngineErrorCode code;
};

TEST_F(IndexFileTest, VerificationFindsEachDamagedSlot) {
    // Two large fields that are legal by themselves. Used together in one key they exceed the
    // limit.
    owner_.SetField(9, 400);
    owner_.SetField(10, 200);
    file_.AddPrimaryIndex(MakeDescriptor("", 21, true, KeyCompression::None));
    AddSecondaries(2);
    GrowTree(1, 300);
    file_.WriteChangedPages(false);
    file_.WriteHeader(false, false);
    // A copy, taken after the pages and the header were written, so its offsets agree with the
    // file's real size. Each case starts from it again.
    const IndexFileHeader sound = file_.Header();
    const std::int32_t next = sound.nextPage;
    const DamageCase cases[] = {
        {"a sound header", [](IndexFileHeader&) {}, 0},
        {"version 3", [](IndexFileHeader& h) { h.version = 3; }, err::WrongVersion},
        {"a secondary name beginning with a digit",
         [](IndexFileHeader& h) { h.slots[2].name = "9lives"; }, err::HeaderCorrupt},
        {"two secondary names alike", [](IndexFileHeader& h) { h.slots[2].name = " index0"; },
         err::HeaderCorrupt},
        {"a named primary index", [](IndexFileHeader& h) { h.slots[0].name = "P"; },
         err::HeaderCorrupt},
        {"a primary index that is not unique",
         [](IndexFileHeader& h) { h.slots[0].unique = false; }, err::HeaderCorrupt},
        {"17 fields", [](IndexFileHeader& h) { h.slots[1].fieldCount = 17; }, err::HeaderCorrupt},
        {"an unknown field", [](IndexFileHeader& h) { h.slots[1].fieldNumbers[0] = 77; },
         err::HeaderCorrupt},
        {"a BLOB key field", [](IndexFileHeader& h) { h.slots[1].fieldNumbers[0] = 5; },
         err::HeaderCorrupt},
        {"a key above 524 bytes",
         [](IndexFileHeader& h) {
             // With one extra byte per field the key would need 401 + 201 = 602 bytes.
             h.slots[1].fieldNumbers[0] = 9;
             h.slots[1].fieldNumbers[1] = 10;
         },
         err::HeaderCorrupt},
        {"fields of 521 bytes and the record-ID suffix",
         [this](IndexFileHeader& h) {
             // The field gives 521 bytes and the record ID four more. The stored size is set to
             // that same 525, so the limit is what fails here and not a mismatch between stored
             // and computed size.
             owner_.SetField(11, 520);
             h.slots[2].fieldNumbers[0] = 11;
             h.slots[2].unique = false;
             h.slots[2].keySize = 525;
         },
         err::HeaderCorrupt},
        {"an empty secondary key", [](IndexFileHeader& h) { h.slots[2].fieldNumbers[0] = 0; },
         err::HeaderCorrupt},
        {"a stored key size other than its fields'",
         [](IndexFileHeader& h) { h.slots[1].keySize = 400; }, err::HeaderCorrupt},
        {"an unknown compression", [](IndexFileHeader& h) { h.slots[1].compression = 7; },
         err::HeaderCorrupt},
        {"a root at the next-page offset", [next](IndexFileHeader& h) { h.slots[1].root = next; },
         err::HeaderCorrupt},
        {"a root inside a page", [](IndexFileHeader& h) { h.slots[1].root = 4100; },
         err::HeaderCorrupt},
        {"a free-page head below the first page",
         [](IndexFileHeader& h) { h.slots[2].freeHead = 2048; }, err::HeaderCorrupt},
        {"a next-page offset beyond the file",
         [next](IndexFileHeader& h) { h.nextPage = next + 4096; }, err::HeaderCorrupt},
        {"a next-page offset inside a page", [next](IndexFileHeader& h) { h.nextPage = next - 10; },
         err::HeaderCorrupt},
        {"slot 31 with another key size", [](IndexFileHeader& h) { h.slots[31].keySize = 9; },
         err::HeaderCorrupt},
        {"no primary index, and slot 0 naming an unknown field",
         [](IndexFileHeader& h) {
             // Without a primary index the fields of slot 0 mean nothing, so even an unknown field
             // number there must not be reported.
             h.noPrimaryIndex = true;
             h.slots[0] = IndexDescriptor{};
             h.slots[0].fieldNumbers[0] = 99;
         },
         0},
    };
    for (const DamageCase& c : cases) {
        SCOPED_TRACE(c.what);
        IndexFileHeader& header = const_cast<IndexFileHeader&>(file_.Header());
        // The reference points at the file's own header, so this assignment undoes the previous
        // damage.
        header = sound;
        c.damage(header);
        EXPECT_EQ(CodeOf([&] { file_.VerifyHeader(); }), c.code);
    }
}

TEST(IndexFileVerify, ARootOf4096FailsInAFileWithoutPages) {
    FakeIndexOwner owner;
    TIndexFile file(owner, FileKind::Memory);
    file.SetFileName(testing::UniqueMemoryName("V.IDX"));
    file.CreateFile();
    file.WriteHeader(false, false);
    // An empty primary definition sets the no-primary flag, and the next line confirms that the
    // header passes before it is damaged.
    file.AddPrimaryIndex(IndexDescriptor{});
    EXPECT_EQ(CodeOf([&] { file.VerifyHeader(); }), 0);
    // The next-page offset of an empty file is 4096 as well, and a root must lie below it. This
    // also shows that the hidden slot 31 has its offsets checked.
    const_cast<IndexFileHeader&>(file.Header()).slots[31].root = 4096;
    EXPECT_EQ(CodeOf([&] { file.VerifyHeader(); }), err::HeaderCorrupt);
}

// ---- Repair ----

TEST_F(IndexFileTest, RepairMendsNamesFieldsAndKeySizesAndLogsEachFix) {
    file_.AddPrimaryIndex(MakeDescriptor("", 21, true, KeyCompression::None));
    file_.AddSecondaryIndex(Secondary("City"));
    file_.AddSecondaryIndex(Secondary("Zip"));
    file_.AddSecondaryIndex(Secondary("Name"));
    // A field of 600 needs a key of 601 bytes, above the limit of 524, which no change of the
    // stored size can mend.
    owner_.SetField(9, 600);
    IndexFileHeader& h = const_cast<IndexFileHeader&>(file_.Header());
    // Renaming slot 1 first means that "city" in slot 2 has no namesake left, so the log contains
    // no line about duplicate names.
    h.slots[1].name = "9th";
    h.slots[2].name = "city";
    h.slots[2].fieldCount = 3;
    // Field 77 is unknown. Its removal must move both arrays up: fields 77, 3, 4 with flags 0, 1,
    // 0 become fields 3, 4 with flags 1, 0.
    h.slots[2].fieldNumbers = {77, 3, 4};
    h.slots[2].fieldDescending = {0, 1, 0};
    h.slots[2].keySize = 99;
    h.slots[3].fieldNumbers[0] = 9;
    h.slots[31].name = "junk";
    h.slots[31].keySize = 80;
    h.slots[31].root = 4096;
    // The forced write clears the changed flag, so the check after the verifying pass can tell
    // whether that pass set it.
    file_.WriteHeader(true, false);
    const IndexFileHeader damaged = h;

    std::vector<std::string> lines;
    const RepairLog log = [&lines](const std::string& line) { lines.push_back(line); };
    // With true as second argument the pass reports what it finds and leaves the header alone,
    // which is why its lines end in "error not fixed".
    file_.RepairHeader(log, true);
    EXPECT_EQ(file_.Header(), damaged) << "verifying changes nothing";
    EXPECT_FALSE(file_.HeaderChanged());
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        "Invalid key size of 601 for index Name, error not fixed"),
              lines.end());

    // The verifying pass logged its own lines, which would otherwise stand before those of the
    // real repair.
    lines.clear();
    file_.RepairHeader(log, false);
    const std::vector<std::string> expected = {
        "Invalid index name for index 9th, error fixed",
        "Invalid field number 77 in index city, field removed from index",
        "Invalid key size of 99 for index city, error fixed",
        "Invalid key size of 601 for index Name, error fixed and index removed",
    };
    EXPECT_EQ(lines, expected);
    EXPECT_EQ(file_.GetSecondaryCount(), 2);
    EXPECT_EQ(file_.GetIndexDescriptor(1).name, "_9th");
    const IndexDescriptor& city = file_.GetIndexDescriptor(2);
    EXPECT_EQ(city.fieldCount, 2);
    EXPECT_EQ(city.fieldNumbers[0], 3);
    EXPECT_EQ(city.fieldNumbers[1], 4);
    EXPECT_EQ(city.fieldDescending[0], 1) << "flags move with their fields";
    // Two fields of 21 bytes each. The size is computed after the unknown field was removed.
    EXPECT_EQ(city.keySize, 42);
    // Repair removes an index by the same rotation as RemoveIndex. This one was already the last,
    // so it stays in slot 3 and just leaves the count.
    EXPECT_EQ(file_.GetIndexDescriptor(3).name, "Name") << "the removed slot follows the others";
    EXPECT_EQ(file_.GetIndexDescriptor(3).removalMark, 0);
    // Slot 31 gets its fixed name and key size back without a line in the log, as the expected
    // list shows.
    const IndexDescriptor& deleted = file_.GetIndexDescriptor(31);
    EXPECT_EQ(deleted.name, "Sys Deleted");
    EXPECT_EQ(deleted.keySize, 5);
    EXPECT_EQ(deleted.root, 4096) << "its other fields stay";
    EXPECT_TRUE(file_.HeaderChanged());
}

TEST_F(IndexFileTest, RepairRenamesDuplicateNamesAndSettlesThePrimaryIndex) {
    file_.AddPrimaryIndex(MakeDescriptor("", 21, true, KeyCompression::None));
    file_.AddSecondaryIndex(Secondary("City"));
    file_.AddSecondaryIndex(Secondary("Zip"));
    IndexFileHeader& h = const_cast<IndexFileHeader&>(file_.Header());
    // This differs from "City" by case and a trailing blank, so the two count as the same name.
    h.slots[2].name = "CITY ";
    h.slots[0].name = "Primary";
    h.slots[0].unique = false;
    // The primary index loses its only field, which leaves a key of size 0, and so the index is
    // removed. The log lines show an empty name because "Primary" was already cleared by then.
    h.slots[0].fieldNumbers[0] = 88;
    std::vector<std::string> lines;
    file_.RepairHeader([&lines](const std::string& line) { lines.push_back(line); }, false);
    const std::vector<std::string> expected = {
        "Invalid field number 88 in index , field removed from index",
        "Invalid key size of 0 for index , error fixed and index removed",
        "Duplicate index name for index City, error fixed",
    };
    EXPECT_EQ(lines, expected);
    // Of two equal names the one in the lower slot gets the underscore, and the later one keeps
    // its name unchanged, blank included.
    EXPECT_EQ(file_.GetIndexDescriptor(1).name, "_City");
    EXPECT_EQ(file_.GetIndexDescriptor(2).name, "CITY ");
    EXPECT_TRUE(file_.GetNoPrimaryIndex());
    EXPECT_EQ(file_.GetIndexDescriptor(0), IndexDescriptor{});
    // Verification applies its rules to the repaired header again, so this shows that both agree
    // on what is sound.
    EXPECT_EQ(CodeOf([&] { file_.VerifyHeader(); }), 0) << "a repaired header passes";
}

TEST(IndexFileOpenTest, AHeaderThatCannotBeReadLeavesTheFileClosed) {
    const std::string name = testing::UniqueMemoryName("SHORT.IDX");
    {
        TFileHandler writer(FileKind::Memory);
        writer.SetFileName(name);
        writer.CreateFile();
        const std::vector<std::byte> stub(100, std::byte{1});
        writer.Write(stub);
        // The writer lets go of the file here, so it can't be the one that blocks the exclusive
        // open below.
        writer.Close();
    }
    FakeIndexOwner owner;
    TIndexFile file(owner, FileKind::Memory);
    file.SetFileName(name);
    // The stub's 100 bytes are too few for a header, so Open fails after the file itself was
    // already opened and has to undo that step.
    EXPECT_NE(CodeOf([&] { file.Open(); }), 0);
    EXPECT_FALSE(file.Opened());
    // Nobody holds the file any more: an exclusive open succeeds.
    TFileHandler exclusive(FileKind::Memory);
    exclusive.SetFileName(name);
    // An exclusive open is refused while another handler has the file open, so success shows that
    // the failed Open left no hold behind.
    exclusive.SetExclusive(true);
    EXPECT_EQ(CodeOf([&] { exclusive.Open(); }), 0);
}

}  // namespace
}  // namespace lks::tablestore
