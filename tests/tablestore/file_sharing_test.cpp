// Share modes and byte-range locks between two processes and between two
// openers (sessions) of one process, checked against /proc/locks.

#include "files_support.h"
#include "tablestore/engine_error.h"
#include "tablestore/file_handler.h"
#include "tablestore/table_locks.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace lks::tablestore {
namespace {

using namespace lock_layout;
using testing::HasSystemLock;
using testing::HelperProcess;
using testing::ScratchDir;

// The outcome becomes a number the tests can compare: 0 when the open succeeds, otherwise the code
// carried by the engine error. The handler is a local, so the caller gets no open file back.
int OpenCode(const std::string& path, bool exclusive) {
    TFileHandler file;
    file.SetFileName(path);
    file.SetExclusive(exclusive);
    try {
        file.Open();
    } catch (const ELksEngineError& e) {
        return e.Code();
    }
    return 0;
}

// Leaves the exclusive setting alone, so the handler's default share mode applies. The caller owns
// the result, and a refused open throws from here instead of giving a null pointer.
std::unique_ptr<TFileHandler> Opened(const std::string& path) {
    auto file = std::make_unique<TFileHandler>();
    file->SetFileName(path);
    file->Open();
    return file;
}

// Lock(5, 1) gives "lock 5 1". The tests below expect the helper to answer "1" for a lock it got
// and "0" for one it was refused.
std::string Lock(std::uint32_t first, std::uint32_t length) {
    return "lock " + std::to_string(first) + " " + std::to_string(length);
}

std::string Unlock(std::uint32_t first, std::uint32_t length) {
    return "unlock " + std::to_string(first) + " " + std::to_string(length);
}

// Member order matters: path_ is built from dir_, and destruction in reverse order ends the helper
// process before the folder is removed.
class FileSharing : public ::testing::Test {
  protected:
    void SetUp() override { testing::WriteDiskFile(path_, "table data"); }
    ScratchDir dir_;
    std::string path_ = dir_.File("PEOPLE.DAT");
    HelperProcess other_;
};

TEST_F(FileSharing, ExclusiveOpenInAnotherProcessRefusesEveryOpen) {
    ASSERT_EQ(other_.Send("open " + path_ + " exclusive"), "ok");
    // The share mode is a byte-range lock past the lock layout, which holds on
    // network file systems too.
    const auto locks = testing::SystemLocksOf(path_);
    // Must stop the test on failure, since the lines below index the first element.
    ASSERT_EQ(locks.size(), 1u);
    EXPECT_EQ(locks[0].kind, "OFDLCK");
    EXPECT_EQ(locks[0].mode, "WRITE");
    EXPECT_EQ(locks[0].first, static_cast<std::int64_t>(lock_layout::kShareModeByte));
    EXPECT_EQ(locks[0].last, static_cast<std::int64_t>(lock_layout::kShareModeByte));
    EXPECT_EQ(OpenCode(path_, false), err::AccessDenied);
    EXPECT_EQ(OpenCode(path_, true), err::AccessDenied);
    ASSERT_EQ(other_.Send("close"), "ok");
    // The same exclusive open was refused just above, so its success shows that the close gave up
    // the share-mode byte.
    EXPECT_EQ(OpenCode(path_, true), 0);
}

TEST_F(FileSharing, SharedOpenAllowsSharersAndRefusesExclusive) {
    auto mine = Opened(path_);
    EXPECT_EQ(other_.Send("open " + path_ + " exclusive"), "err 11013");
    EXPECT_EQ(other_.Send("open " + path_ + " shared"), "ok");
    // While open elsewhere the file is neither replaced, renamed nor deleted.
    EXPECT_EQ(other_.Send("close"), "ok");
    // The helper closed its own opener first, so the refusals come from the one this process
    // holds.
    EXPECT_EQ(other_.Send("create " + path_), "err 11013");
    EXPECT_EQ(other_.Send("delete " + path_), "err 11013");
    EXPECT_EQ(other_.Send("rename " + path_ + " " + dir_.File("MOVED.DAT")), "err 11013");
    // Read past the engine: a refused create must not have truncated the file.
    EXPECT_EQ(testing::ReadDiskFile(path_), "table data");
    mine->Close();
    EXPECT_EQ(other_.Send("rename " + path_ + " " + dir_.File("MOVED.DAT")), "ok");
}

TEST_F(FileSharing, RecordAndWriteLocksExcludeTheOtherProcess) {
    auto mine = Opened(path_);
    ASSERT_TRUE(LockWriteByte(*mine));
    ASSERT_TRUE(LockRecordByte(*mine, 1));
    // The offsets are written out instead of taken from the layout constants, so a changed layout
    // fails here even if both processes agree on it.
    EXPECT_TRUE(HasSystemLock(path_, "OFDLCK", 0x7FFFFFFF, 0x7FFFFFFF));
    EXPECT_TRUE(HasSystemLock(path_, "OFDLCK", 0x7FFFFFFD, 0x7FFFFFFD));

    ASSERT_EQ(other_.Send("open " + path_ + " shared"), "ok");
    EXPECT_EQ(other_.Send(Lock(kDataWriteByte, 1)), "0");
    EXPECT_EQ(other_.Send(Lock(RecordLockByte(1), 1)), "0");
    EXPECT_EQ(other_.Send(Lock(RecordLockByte(2), 1)), "1");
    // The helper has just taken record 2, so the exclusion is now tested in the other direction.
    EXPECT_FALSE(LockRecordByte(*mine, 2));

    // Unlocking needs the exact range: a wider one leaves the byte held.
    EXPECT_FALSE(mine->LockRegion(RecordLockByte(1) - 1, 2, false));
    // The refused unlock covered 0x7FFFFFFC and 0x7FFFFFFD; the second is the held byte, and the
    // helper still cannot get it.
    EXPECT_EQ(other_.Send(Lock(RecordLockByte(1), 1)), "0");
    EXPECT_TRUE(UnlockRecordByte(*mine, 1));
    EXPECT_FALSE(HasSystemLock(path_, "OFDLCK", 0x7FFFFFFD, 0x7FFFFFFD));
    EXPECT_EQ(other_.Send(Lock(RecordLockByte(1), 1)), "1");
    EXPECT_TRUE(UnlockWriteByte(*mine));
    EXPECT_EQ(other_.Send(Lock(kDataWriteByte, 1)), "1");
    // The helper now holds the write byte; small retry values keep the wait for this expected
    // refusal short.
    EXPECT_FALSE(LockWriteByte(*mine, LockRetry{3, std::chrono::milliseconds(1)}));
}

TEST_F(FileSharing, ReadSlotsAndTheWriteRangeExcludeEachOther) {
    const std::string index = dir_.File("PEOPLE.IDX");
    testing::WriteDiskFile(index, "");
    auto mine = Opened(index);
    ASSERT_EQ(other_.Send("open " + index + " shared"), "ok");
    const std::string slot = other_.Send("readslot");
    ASSERT_NE(slot, "0");
    // The helper answers with a slot number, while the lock list and the unlock command need the
    // byte that belongs to the slot.
    const auto slotByte = ReadSlotByte(static_cast<std::uint16_t>(std::stoi(slot)));
    EXPECT_TRUE(HasSystemLock(index, "OFDLCK", slotByte, slotByte));
    const LockRetry brief{3, std::chrono::milliseconds(1)};
    EXPECT_FALSE(LockWriteRange(*mine, brief));
    // Readers do not exclude each other.
    std::uint16_t mySlot = 0;
    ASSERT_TRUE(LockReadSlot(*mine, mySlot, brief));
    EXPECT_GE(mySlot, 1);
    EXPECT_LE(mySlot, kMaxReadSlot);
    EXPECT_TRUE(UnlockReadSlot(*mine, mySlot));
    EXPECT_EQ(other_.Send(Unlock(slotByte, 1)), "1");

    ASSERT_TRUE(LockWriteRange(*mine, brief));
    // The range ends at 0x7FFFFFFE, one short of the data write byte at 0x7FFFFFFF, so the two
    // locks do not overlap.
    EXPECT_TRUE(HasSystemLock(index, "OFDLCK", 0x7FFF0000, 0x7FFFFFFE));
    EXPECT_EQ(other_.Send("readslot"), "0");
    EXPECT_TRUE(UnlockWriteRange(*mine));
    EXPECT_NE(other_.Send("readslot"), "0");
}

TEST_F(FileSharing, TwoSessionsOfOneProcessExcludeEachOther) {
    auto first = Opened(path_);
    auto second = Opened(path_);  // another session's table on the same file object
    ASSERT_TRUE(LockRecordByte(*first, 7));
    // Same process, same file: the refusal has to depend on which opener holds the record.
    EXPECT_FALSE(LockRecordByte(*second, 7));
    ASSERT_TRUE(LockWriteByte(*second));
    EXPECT_FALSE(LockWriteByte(*first, LockRetry{2, std::chrono::milliseconds(1)}));
    // The system sees the process's locks once, and other processes are kept out.
    EXPECT_TRUE(HasSystemLock(path_, "OFDLCK", RecordLockByte(7), RecordLockByte(7)));
    ASSERT_EQ(other_.Send("open " + path_ + " shared"), "ok");
    EXPECT_EQ(other_.Send(Lock(RecordLockByte(7), 1)), "0");
    // Closing the last opener gives every lock back.
    first->Close();
    // first holds the record byte and second the write byte, so both are closed before the checks
    // below.
    second->Close();
    EXPECT_FALSE(HasSystemLock(path_, "OFDLCK", 0x7FFFFFFF, 0x7FFFFFFF));
    EXPECT_EQ(other_.Send(Lock(RecordLockByte(7), 1)), "1");
}

TEST_F(FileSharing, ACompositeLockFailingHalfWayHoldsNothing) {
    const std::string index = dir_.File("PEOPLE.IDX");
    testing::WriteDiskFile(index, "");
    auto data = Opened(path_);
    auto indexFile = Opened(index);
    ASSERT_EQ(other_.Send("open " + index + " shared"), "ok");
    ASSERT_NE(other_.Send("readslot"), "0");  // a reader in the other process
    {
        // Gives the locks it was told about back when the scope ends, unless Keep was called.
        // Taken comes after the lock has succeeded, so that nothing is undone that was not held.
        LockUndo undo;
        ASSERT_TRUE(LockWriteByte(*data));
        undo.Taken(*data, kDataWriteByte, 1);
        EXPECT_TRUE(HasSystemLock(path_, "OFDLCK", kDataWriteByte, kDataWriteByte));
        EXPECT_FALSE(LockWriteRange(*indexFile, LockRetry{2, std::chrono::milliseconds(1)}));
    }
    EXPECT_FALSE(HasSystemLock(path_, "OFDLCK", kDataWriteByte, kDataWriteByte));
    // The file object's own count is checked beside the system list, so a lock forgotten by one of
    // them shows up.
    EXPECT_EQ(data->FileObject()->LockCount(), 0);
    {
        LockUndo undo;
        ASSERT_TRUE(LockWriteByte(*data));
        undo.Taken(*data, kDataWriteByte, 1);
        undo.Keep();
    }
    EXPECT_TRUE(HasSystemLock(path_, "OFDLCK", kDataWriteByte, kDataWriteByte));
}

TEST_F(FileSharing, ReadOnlyOpenersStillKeepWritersOut) {
    // The helper cannot write to the file, so it opens it read-only.
    ASSERT_EQ(::chmod(path_.c_str(), 0644), 0);
    // Must precede the open, because file permissions are checked when a file is opened.
    ASSERT_EQ(other_.Send("dropuser"), "ok");
    ASSERT_EQ(other_.Send("open " + path_ + " shared"), "ok");
    const std::string slot = other_.Send("readslot");
    ASSERT_NE(slot, "0");
    auto mine = Opened(path_);
    EXPECT_FALSE(mine->ReadOnly());
    const LockRetry brief{3, std::chrono::milliseconds(1)};
    EXPECT_FALSE(LockWriteRange(*mine, brief));
    const auto slotByte = ReadSlotByte(static_cast<std::uint16_t>(std::stoi(slot)));
    EXPECT_EQ(other_.Send(Unlock(slotByte, 1)), "1");
    ASSERT_TRUE(LockWriteRange(*mine, brief));
    EXPECT_EQ(other_.Send("readslot"), "0");
}

TEST_F(FileSharing, ReadOnlyFilesOpenReadOnlyAndAreNotDeleted) {
    ASSERT_EQ(::chmod(path_.c_str(), 0444), 0);
    auto mine = Opened(path_);
    EXPECT_TRUE(mine->ReadOnly());
    EXPECT_THROW(mine->Write(std::as_bytes(std::span("x", 1))), ELksEngineError);
    // Closed first, so that the refused delete below comes from the file's mode and not from this
    // opener.
    mine->Close();
    TFileHandler remover;
    remover.SetFileName(path_);
    try {
        remover.Delete();
        FAIL() << "a read-only file was deleted";
    } catch (const ELksEngineError& e) {
        EXPECT_EQ(e.Code(), err::AccessDenied);
    }
    EXPECT_EQ(testing::ReadDiskFile(path_), "table data");
}

}  // namespace
}  // namespace lks::tablestore
