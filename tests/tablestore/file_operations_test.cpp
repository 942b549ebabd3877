// Every file operation, run alike on disk files and in-memory files.

#include "files_support.h"
#include "tablestore/engine_error.h"
#include "tablestore/file_handler.h"
#include "tablestore/file_list.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace lks::tablestore {
namespace {

using testing::ScratchDir;

// A view that does not own its bytes. A temporary string made for the argument lives until the end
// of the full expression, which is long enough for a call such as Write(Bytes("x")).
std::span<const std::byte> Bytes(const std::string& text) {
    return std::as_bytes(std::span(text.data(), text.size()));
}

// Returns the engine error code, or 0 if the action throws nothing. Other exceptions pass through
// and fail the test.
int CodeOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const ELksEngineError& e) {
        return e.Code();
    }
    return 0;
}

// Runs each TEST_P once for disk files and once for in-memory files. Tests use short base names,
// and Name turns them into a scratch folder path or a unique memory name.
class FileOperations : public ::testing::TestWithParam<FileKind> {
  protected:
    FileKind Kind() const { return GetParam(); }

    // The same base always gives the same name within a test.
    std::string Name(const std::string& base) {
        // The full name is made only when the base is first seen; later calls must find the same
        // one, or a second handler would miss the file.
        auto [it, added] = names_.try_emplace(base);
        if (added)
            it->second =
                Kind() == FileKind::Disk ? dir_.File(base) : testing::UniqueMemoryName(base);
        return it->second;
    }

    // Returns a new handler that is not open yet. Two handlers for the same base are two separate
    // openers of one file.
    std::unique_ptr<TFileHandler> Handler(const std::string& base, bool exclusive = false,
                                          bool temporary = false) {
        auto handler = std::make_unique<TFileHandler>(Kind());
        handler->SetFileName(Name(base));
        handler->SetExclusive(exclusive);
        handler->SetTemporary(temporary);
        return handler;
    }

    // Creates the file with the text and closes it.
    void MakeFile(const std::string& base, const std::string& text) {
        auto file = Handler(base);
        file->CreateFile();
        file->Write(Bytes(text));
        file->Close();
    }

    // Reads from the start whatever the position was, and leaves the position at the end. The read
    // is strict, so fewer bytes than GetSize reports would throw.
    static std::string ReadAll(TFileHandler& file) {
        std::string text(static_cast<std::size_t>(file.GetSize()), '\0');
        file.Seek(0, SeekOrigin::Begin);
        file.Read(std::as_writable_bytes(std::span(text.data(), text.size())));
        return text;
    }

    // Opens the file shared, so this fails while another handler holds it exclusively. The
    // handler's end closes the file again.
    std::string Contents(const std::string& base) {
        auto file = Handler(base);
        file->Open();
        return ReadAll(*file);
    }

    ScratchDir dir_;
    std::map<std::string, std::string> names_;
};

TEST_P(FileOperations, WrittenDataIsThereAfterReopening) {
    MakeFile("A.DAT", "hello world");
    auto file = Handler("A.DAT");
    file->Open();
    EXPECT_TRUE(file->Opened());
    EXPECT_FALSE(file->ReadOnly());
    EXPECT_EQ(file->GetSize(), 11);
    EXPECT_EQ(ReadAll(*file), "hello world");
    file->Seek(6, SeekOrigin::Begin);
    std::array<std::byte, 10> buffer{};
    // From position 6 only 5 of the 11 bytes are left. With true as second argument a short read
    // returns its count; without it, the same read throws ReadError.
    EXPECT_EQ(file->Read(buffer, true), 5u);
    EXPECT_EQ(file->Seek(0, SeekOrigin::Current), 11);
    file->Seek(6, SeekOrigin::Begin);
    EXPECT_EQ(CodeOf([&] { file->Read(buffer); }), err::ReadError);
    // Seeking before the start does not throw by itself. A lenient read there gets nothing, and a
    // write fails.
    file->Seek(-3, SeekOrigin::Begin);
    EXPECT_EQ(file->Read(buffer, true), 0u);
    EXPECT_EQ(CodeOf([&] { file->Write(Bytes("x")); }), err::WriteError);
    file->Flush();
}

// Truncate ends the file at the current position, which can shorten it or lengthen it.
TEST_P(FileOperations, EmptyWriteSetsTheEndAtThePosition) {
    MakeFile("A.DAT", "0123456789abcdefghij");
    auto file = Handler("A.DAT");
    file->Open();
    // 20 - 5 = 15.
    EXPECT_EQ(file->Seek(-5, SeekOrigin::End), 15);
    file->Truncate();
    EXPECT_EQ(file->GetSize(), 15);
    file->Seek(10, SeekOrigin::Begin);
    file->Truncate();
    // Writing past the end again: the gap reads as zeros, as on disk.
    file->Seek(12, SeekOrigin::Begin);
    // The file was cut to 10 bytes, so Z at 12 makes it 13 long. Bytes 10 and 11 must be zeros and
    // not the old "ab" that stood there before the cut.
    file->Write(Bytes("Z"));
    EXPECT_EQ(ReadAll(*file), std::string("0123456789\0\0Z", 13));
    // Past the end of the 13 bytes, so this cut adds three zeros.
    file->Seek(16, SeekOrigin::Begin);
    file->Truncate();
    EXPECT_EQ(ReadAll(*file), std::string("0123456789\0\0Z\0\0\0", 16));
    // A cut where the file already ends keeps it whole.
    file->Seek(16, SeekOrigin::Begin);
    file->Truncate();
    EXPECT_EQ(ReadAll(*file), std::string("0123456789\0\0Z\0\0\0", 16));
    file->Seek(0, SeekOrigin::Begin);
    file->Truncate();
    EXPECT_EQ(file->GetSize(), 0);
    // The position is still 0; cutting an empty file again must do no harm.
    file->Truncate();
    EXPECT_EQ(file->GetSize(), 0);
}

// A file this process alone may change keeps its size in mind: each cut
// after writes and earlier cuts still ends the file where it says.
TEST_P(FileOperations, CutsOfAnExclusiveFileFollowItsWrites) {
    // The first round starts from a newly created file, the second from an existing one of 10
    // bytes, where the size has to be known from opening and the first cut has something to
    // remove.
    for (const bool created : {true, false}) {
        if (!created) MakeFile("B.DAT", "0123456789");
        auto file = Handler("B.DAT", true);
        if (created)
            file->CreateFile();
        else
            file->Open();
        file->Seek(0, SeekOrigin::Begin);
        file->Truncate();
        file->Write(Bytes("abc"));
        file->Seek(0, SeekOrigin::Begin);
        file->Truncate();
        EXPECT_EQ(file->GetSize(), 0);
        // The position is 0 after the cut, so these six bytes are the whole file, and the cut at 2
        // leaves "ab".
        file->Write(Bytes("abcdef"));
        file->Seek(2, SeekOrigin::Begin);
        file->Truncate();
        EXPECT_EQ(ReadAll(*file), "ab");
        // Z at 5 brings the size to 6 with zeros at 2 to 4. The cut at 6 is then exactly at the
        // end and must change nothing.
        file->Seek(5, SeekOrigin::Begin);
        file->Write(Bytes("Z"));
        file->Seek(6, SeekOrigin::Begin);
        file->Truncate();
        EXPECT_EQ(ReadAll(*file), std::string("ab\0\0\0Z", 6));
        file->Seek(2, SeekOrigin::Begin);
        file->Truncate();
        // The same cut twice: the second finds the file already ending there.
        file->Seek(2, SeekOrigin::Begin);
        file->Truncate();
        EXPECT_EQ(ReadAll(*file), "ab");
        file->Close();
        // Opens the file anew, which shows the length really stored and not the one the closed
        // handler kept in mind. The exclusive handler has to be closed before this.
        EXPECT_EQ(Contents("B.DAT"), "ab");
    }
}

TEST_P(FileOperations, OpenersShareOneFileObjectUnlessExclusive) {
    MakeFile("A.DAT", "x");
    auto first = Handler("A.DAT");
    auto second = Handler("A.DAT");
    first->Open();
    second->Open();
    // Both handlers point to one shared file object, which counts its openers. That count is what
    // lets the later requests for sole use be refused.
    ASSERT_EQ(first->FileObject(), second->FileObject());
    EXPECT_EQ(first->FileObject()->OpenCount(), 2);
    EXPECT_EQ(CodeOf([&] { Handler("A.DAT", true)->Open(); }), err::AccessDenied);
    // A file in use cannot be created anew, renamed or deleted.
    EXPECT_EQ(CodeOf([&] { Handler("A.DAT")->CreateFile(); }), err::AccessDenied);
    EXPECT_EQ(CodeOf([&] { Handler("A.DAT")->Rename(Name("B.DAT")); }), err::AccessDenied);
    EXPECT_EQ(CodeOf([&] { Handler("A.DAT")->Delete(); }), err::AccessDenied);
    first->Close();
    second->Close();
    const TAbstractFile* left = TFileList::Instance().Find(Name("A.DAT"), Kind());
    // A disk file's object leaves the list with its last opener; an in-memory file stays.
    EXPECT_EQ(left != nullptr, Kind() == FileKind::Memory);

    // Sole use works both ways: it is refused while others have the file open, and it keeps others
    // out until it is closed.
    auto exclusive = Handler("A.DAT", true);
    exclusive->Open();
    EXPECT_EQ(CodeOf([&] { Handler("A.DAT")->Open(); }), err::AccessDenied);
    exclusive->Close();
    EXPECT_EQ(CodeOf([&] { Handler("A.DAT")->Open(); }), 0);
}

TEST_P(FileOperations, MissingFilesAre11010) {
    EXPECT_EQ(CodeOf([&] { Handler("NONE.DAT")->Open(); }), err::InvalidPath);
    EXPECT_EQ(CodeOf([&] { Handler("NONE.DAT")->Delete(); }), err::InvalidPath);
    EXPECT_EQ(CodeOf([&] { Handler("NONE.DAT")->Rename(Name("B.DAT")); }), err::InvalidPath);
    // A name that is blank apart from its extension is refused even for creating.
    TFileHandler nameless(Kind());
    nameless.SetFileName(Kind() == FileKind::Disk ? dir_.File(" .DAT") : " .DAT");
    EXPECT_EQ(CodeOf([&] { nameless.CreateFile(); }), err::InvalidPath);
    EXPECT_FALSE(Handler("NONE.DAT")->Exists());
}

TEST_P(FileOperations, RenameMovesTheDataAndNeverReplaces) {
    MakeFile("A.DAT", "alpha");
    MakeFile("C.DAT", "gamma");
    auto file = Handler("A.DAT");
    // The handler is not open here; a rename needs the file to be unused. The handler takes over
    // the new name, so the later calls on it mean B.DAT.
    file->Rename(Name("B.DAT"));
    EXPECT_EQ(file->FileName(), Name("B.DAT"));
    EXPECT_FALSE(Handler("A.DAT")->Exists());
    EXPECT_EQ(Contents("B.DAT"), "alpha");
    // The target exists, so the rename fails and both files must keep their contents.
    EXPECT_EQ(CodeOf([&] { file->Rename(Name("C.DAT")); }), err::UnknownOsError);
    EXPECT_EQ(Contents("C.DAT"), "gamma");
    EXPECT_EQ(Contents("B.DAT"), "alpha");
    file->Delete();
    EXPECT_FALSE(file->Exists());
    EXPECT_EQ(CodeOf([&] { file->Open(); }), err::InvalidPath);
}

TEST_P(FileOperations, CopyToTakesEveryByteAcrossChunkBoundaries) {
    // 65535 and 131070 are one and two times 65535, and the sizes after them are one byte more,
    // which leaves a last piece of a single byte. Sizes 0 and 1 cover the smallest copies.
    for (const std::size_t size : {0, 1, 65535, 65536, 131070, 131071}) {
        SCOPED_TRACE(size);
        std::string text(size, '\0');
        // A pattern of 23 letters does not line up with 65535: byte 65535 is 'i' (65535 % 23 = 8)
        // while byte 0 is 'a'. A block copied twice or put in the wrong place therefore shows.
        for (std::size_t i = 0; i < size; ++i) text[i] = static_cast<char>('a' + i % 23);
        MakeFile("S.DAT", text);
        MakeFile("T.DAT", std::string(200000, 'x'));  // replaced, not overwritten in place
        auto source = Handler("S.DAT");
        source->Open();
        // The copy must start at the beginning of the source, whatever its position.
        source->Seek(7, SeekOrigin::Begin);
        source->CopyTo(Name("T.DAT"));
        EXPECT_EQ(Contents("T.DAT"), text);
    }
}

TEST_P(FileOperations, CopyFromLeavesTheTargetAsLongAsTheSource) {
    MakeFile("S.IBK", "short");
    MakeFile("T.IDX", std::string(100, 'y'));
    auto target = Handler("T.IDX");
    target->Open();
    // The target's position must not matter either: the five bytes go to the start, and the
    // remaining 95 old ones are cut off.
    target->Seek(50, SeekOrigin::Begin);
    target->CopyFrom(Name("S.IBK"));
    EXPECT_EQ(target->GetSize(), 5);
    EXPECT_EQ(ReadAll(*target), "short");
    // The source was opened exclusively and is free again.
    EXPECT_EQ(CodeOf([&] { Handler("S.IBK", true)->Open(); }), 0);
    EXPECT_EQ(CodeOf([&] { target->CopyFrom(Name("NONE.IBK")); }), err::InvalidPath);
}

// Closing one of two openers must not remove the file, since the other still uses it. Only the
// second close does.
TEST_P(FileOperations, TemporaryFileGoesWithItsLastOpener) {
    MakeFile("TMP.DAT", "scratch");
    auto first = Handler("TMP.DAT", false, true);
    auto second = Handler("TMP.DAT", false, true);
    first->Open();
    second->Open();
    first->Close();
    EXPECT_TRUE(second->Exists());
    second->Close();
    EXPECT_FALSE(Handler("TMP.DAT")->Exists());
    EXPECT_EQ(CodeOf([&] { Handler("TMP.DAT")->Open(); }), err::InvalidPath);
}

// The two kinds differ here: after the close the created disk file is still there, while the
// in-memory file is gone.
TEST_P(FileOperations, CreatedTemporaryFileStaysAfterClose) {
    auto file = Handler("TMP.DAT", false, true);
    file->CreateFile();
    file->Write(Bytes("kept"));
    file->Close();
    // Only a temporary file opened through Open is deleted by its last close.
    EXPECT_EQ(Kind() == FileKind::Disk, Handler("TMP.DAT")->Exists());
}

// The file is empty, so ranges can be locked where there are no bytes. A handler's own locks also
// stand in its way, as the steps all use the same one.
TEST_P(FileOperations, LocksExcludeOverlapsAndUnlockNeedsTheExactRange) {
    MakeFile("L.DAT", "");
    auto file = Handler("L.DAT");
    file->Open();
    struct Step {
        std::uint32_t first, length;
        bool lock, expected;
    };
    // The first lock covers 100 to 109. So 109 is taken and 110 is free; 95 with length 6 reaches
    // 100 and is refused, while 90 with length 10 ends at 99 and fits. Unlocking only the first 5
    // bytes fails; the exact range works once and fails when repeated. A lock of length 0 is
    // refused.
    const Step steps[] = {
        {100, 10, true, true},   {109, 1, true, false}, {110, 1, true, true},
        {95, 6, true, false},    {90, 10, true, true},  {100, 5, false, false},
        {100, 10, false, true},  {109, 1, true, true},  {0x7FFFFFFF, 1, true, true},
        {100, 10, false, false}, {0, 0, true, false},
    };
    for (const auto& [first, length, lock, expected] : steps) {
        SCOPED_TRACE(std::to_string(first) + "," + std::to_string(length));
        EXPECT_EQ(file->LockRegion(first, length, lock), expected);
    }
    // Another opener in this process (another session) meets the same locks.
    auto other = Handler("L.DAT");
    other->Open();
    EXPECT_FALSE(other->LockRegion(0x7FFFFFFF, 1, true));
    // The second handler can release a lock that the first one took, so locks belong to the file
    // and not to the handler that asked for them.
    EXPECT_TRUE(other->LockRegion(0x7FFFFFFF, 1, false));
    EXPECT_TRUE(other->LockRegion(0x7FFFFFFF, 1, true));
}

TEST_P(FileOperations, TemporaryNamesSkipTakenOnesAndTakeTheirName) {
    // In-memory names take a unique folder part, so that no earlier test's names interfere.
    const std::string folder =
        Kind() == FileKind::Disk ? dir_.Path() : testing::UniqueMemoryName("/");
    const std::string prefix = folder + ThreadIdPrefix();
    // Takes the first two numbers, so that the search has to go on to 2.
    for (const char* taken : {"0.TMP", "1.TMP"}) {
        TAbstractFile* object = nullptr;
        ASSERT_GT(TFileList::Instance().CreateFile(prefix + taken, Kind(), false, object), 0);
    }
    EXPECT_LE(ThreadIdPrefix().size(), 5u);
    const std::string name = MakeTempTableName(folder, ".TMP", Kind());
    EXPECT_EQ(name, prefix + "2.TMP");
    EXPECT_TRUE(EngineFileExists(name, Kind()));
    // The call before created its file and did not just return a name, so 2 is now taken as well.
    EXPECT_EQ(MakeTempTableName(folder, ".TMP", Kind()), prefix + "3.TMP");
}

INSTANTIATE_TEST_SUITE_P(BothKinds, FileOperations,
                         ::testing::Values(FileKind::Disk, FileKind::Memory), [](const auto& info) {
                             // Becomes the last part of the test name, so a failure tells which
                             // kind of file it was.
                             return info.param == FileKind::Disk ? "Disk" : "Memory";
                         });

// A memory file's bytes read and written at a position: the handle keeps its
// own position, a read stops at the end and a gap reads as zeros.
TEST(MemoryFileBytes, ReadAndWriteAtAPositionPastTheHandle) {
    TFileHandler file(FileKind::Memory);
    file.SetFileName(testing::UniqueMemoryName("AT.DAT"));
    file.SetExclusive(true);
    // The bytes can be reached directly only once the file is open or created.
    EXPECT_FALSE(file.BytesInMemory());
    file.CreateFile();
    ASSERT_TRUE(file.BytesInMemory());
    file.Write(Bytes("0123456789"));
    file.Seek(3, SeekOrigin::Begin);
    // Puts "ab" over bytes 8 and 9. The next write at 13 leaves a gap at 10 to 12 and makes the
    // file 14 bytes long.
    file.WriteAt(8, Bytes("ab"));
    file.WriteAt(13, Bytes("Z"));
    EXPECT_EQ(file.Seek(0, SeekOrigin::Current), 3);
    EXPECT_EQ(file.GetSize(), 14);
    std::array<std::byte, 8> buffer{};
    // The buffer has room for 8 bytes, but only 7 to 13 exist.
    ASSERT_EQ(file.ReadAt(7, buffer), 7u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(buffer.data()), 7),
              std::string("7ab\0\0\0Z", 7));
    EXPECT_EQ(file.ReadAt(14, buffer), 0u);
    EXPECT_EQ(file.Seek(0, SeekOrigin::Current), 3);
    // Bytes cut off read as zeros when a write past the end brings them back.
    file.Seek(5, SeekOrigin::Begin);
    file.Truncate();
    // The file was cut to 5 bytes and now becomes 10 long. Reading from 3 gives "34", zeros at 5
    // to 8, then x.
    file.WriteAt(9, Bytes("x"));
    ASSERT_EQ(file.ReadAt(3, buffer), 7u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(buffer.data()), 7),
              std::string("34\0\0\0\0x", 7));
    // So do those a write through the handle past the end brings back, and a
    // cut past the end.
    file.Seek(3, SeekOrigin::Begin);
    file.Truncate();
    file.Seek(6, SeekOrigin::Begin);
    // After the cut at 3, w at 6 must leave zeros at 3 to 5, where "34" stood until then. The cut
    // at 10 adds zeros at 7 to 9, the last of them where x was.
    file.Write(Bytes("w"));
    file.Seek(10, SeekOrigin::Begin);
    file.Truncate();
    std::array<std::byte, 12> all{};
    ASSERT_EQ(file.ReadAt(0, all), 10u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(all.data()), 10),
              std::string("012\0\0\0w\0\0\0", 10));
    file.Close();
    // An in-memory file outlives its last close, so the test removes it itself.
    file.Delete();
}

// A memory file opened shared reads at a position what another opener wrote
// there; one opened exclusive reads its own bytes alone.
TEST(MemoryFileBytes, SharedOpenersReadEachOthersBytesAtAPosition) {
    const std::string name = testing::UniqueMemoryName("SH.DAT");
    {
        // Creates the file with sole use, which must be given up before the two shared openers can
        // follow.
        TFileHandler creator(FileKind::Memory);
        creator.SetFileName(name);
        creator.SetExclusive(true);
        creator.CreateFile();
        creator.Write(Bytes("0123456789"));
        creator.Close();
    }
    TFileHandler first(FileKind::Memory);
    TFileHandler second(FileKind::Memory);
    for (TFileHandler* file : {&first, &second}) {
        file->SetFileName(name);
        file->SetExclusive(false);
        file->Open();
        ASSERT_TRUE(file->BytesInMemory());
    }
    // The earlier exclusive use must not stick to the file object that stayed in the list.
    ASSERT_FALSE(first.FileObject()->Exclusive());
    EXPECT_EQ(first.FileObject()->OpenCount(), 2);
    first.WriteAt(4, Bytes("ab"));
    second.WriteAt(10, Bytes("Z"));
    std::array<std::byte, 8> buffer{};
    // The file now reads "0123ab6789Z", 11 bytes long. From 3 the second handler gets 8 bytes,
    // including the "ab" written by the first; from 9 the first gets "9Z", including the second's
    // Z.
    ASSERT_EQ(second.ReadAt(3, buffer), 8u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(buffer.data()), 8), "3ab6789Z");
    ASSERT_EQ(first.ReadAt(9, buffer), 2u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(buffer.data()), 2), "9Z");
    EXPECT_EQ(first.ReadAt(11, buffer), 0u);
    second.Close();
    // Both openers must be gone before the file can be deleted.
    first.Close();
    first.Delete();
}

// Disk files are told apart by what they are, not by how their names are spelt.
TEST(DiskFileIdentity, NamesDifferingInCaseReachTwoFilesAndOneFileHasOneObject) {
    // Needs a file system that tells case apart, as the two folders differ in nothing else.
    ScratchDir dir;
    ASSERT_EQ(::mkdir((dir.Path() + "abc").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir((dir.Path() + "ABC").c_str(), 0755), 0);
    testing::WriteDiskFile(dir.Path() + "abc/T.DAT", "lower folder");
    testing::WriteDiskFile(dir.Path() + "ABC/T.DAT", "upper folder");
    const auto read = [](const std::string& path) {
        TFileHandler file;
        file.SetFileName(path);
        file.Open();
        // Both texts are 12 characters long, so the strict read takes each file whole.
        std::string text(12, ' ');
        file.Read(std::as_writable_bytes(std::span(text.data(), text.size())));
        return text;
    };
    TFileHandler lower;
    lower.SetFileName(dir.Path() + "abc/T.DAT");
    lower.Open();
    EXPECT_EQ(read(dir.Path() + "ABC/T.DAT"), "upper folder");
    // No file is spelt t.dat; the name leads to T.DAT in the same folder, and not to the one in
    // ABC.
    EXPECT_EQ(read(dir.Path() + "abc/t.dat"), "lower folder");
    // One file under two spellings shares the open object: an exclusive open
    // of it is refused while it is open.
    TFileHandler exclusive;
    exclusive.SetFileName(dir.Path() + "abc/t.dat");
    exclusive.SetExclusive(true);
    EXPECT_EQ(CodeOf([&] { exclusive.Open(); }), err::AccessDenied);
    exclusive.SetFileName(dir.Path() + "ABC/T.DAT");
    // The file in the other folder opens exclusively although abc/T.DAT is still open. The refused
    // attempt before it must not keep the handler from being used again.
    EXPECT_EQ(CodeOf([&] { exclusive.Open(); }), 0);
}

}  // namespace
}  // namespace lks::tablestore
