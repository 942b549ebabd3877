/*
 * Checks how failures of the operating system turn into the engine's error codes. The mapping is
 * first tried alone on a table of errno values, then through real opens, creates and deletes on
 * the shared file list, which report a failure as the negated code. Failures that need dropped
 * rights or a lowered descriptor limit run in a helper process, so that the test process keeps its
 * own.
 */
#include "tablestore/os_error.h"
#include "files_support.h"
#include "tablestore/file_list.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>

namespace lks::tablestore {
namespace {

using testing::HelperProcess;
using testing::ScratchDir;

TEST(OsError, MapsToEngineCodes) {
    const struct {
        int error;
        EngineErrorCode code;
    } cases[] = {
        {ENOENT, 11010}, {ENOTDIR, 11010}, {EMFILE, 11012}, {ENFILE, 11012}, {EACCES, 11013},
        {EPERM, 11013},  {EBUSY, 11013},   {EAGAIN, 11013}, {EISDIR, 11013}, {EBADF, 11014},
        {ENOMEM, 11016}, {ENODEV, 11023},  {ENXIO, 11023},  {EXDEV, 11025},  {ENOSPC, 11047},
        {EIO, 11047},    {EEXIST, 11047},  {ELOOP, 11047},
    };
    for (const auto& [error, code] : cases) EXPECT_EQ(MapOsError(error), code) << error;
    EXPECT_EQ(NegatedOsError(ENOENT), -11010);
}

// A positive result means the file is open and goes back to CloseFile, so no check leaves a file
// open for the next; a negative one is returned untouched.
int OpenResult(const std::string& name) {
    bool readOnly = false;
    TAbstractFile* file = nullptr;
    const int result =
        TFileList::Instance().OpenFile(name, FileKind::Disk, false, false, readOnly, file);
    if (result > 0) TFileList::Instance().CloseFile(file, FileKind::Disk, result);
    return result;
}

int CreateResult(const std::string& name) {
    TAbstractFile* file = nullptr;
    const int result = TFileList::Instance().CreateFile(name, FileKind::Disk, false, file);
    if (result > 0) TFileList::Instance().CloseFile(file, FileKind::Disk, result);
    return result;
}

TEST(OsError, RealFailuresInThisProcess) {
    ScratchDir dir;
    testing::WriteDiskFile(dir.File("plain"), "x");
    EXPECT_EQ(OpenResult(dir.File("missing.DAT")), -11010);
    // A path through a plain file fails with ENOTDIR, which shares 11010 with ENOENT.
    EXPECT_EQ(OpenResult(dir.File("plain/inside.DAT")), -11010);
    EXPECT_EQ(CreateResult(dir.File("no/such/folder.DAT")), -11010);
    EXPECT_EQ(OpenResult(dir.Path()), -11013);  // a folder is no table file
    EXPECT_EQ(TFileList::Instance().DeleteFile(dir.File("missing.DAT"), FileKind::Disk), -11010);
}

TEST(OsError, PermissionDeniedIs11013) {
    ScratchDir dir;
    const std::string path = dir.File("SECRET.DAT");
    testing::WriteDiskFile(path, "x");
    ASSERT_EQ(::chmod(path.c_str(), 0), 0);
    // Mode 0 does not stop a superuser, so the helper gives up its rights before it tries the
    // file.
    HelperProcess unprivileged;
    ASSERT_EQ(unprivileged.Send("dropuser"), "ok");
    EXPECT_EQ(unprivileged.Send("open " + path + " shared"), "err 11013");
    EXPECT_EQ(unprivileged.Send("create " + dir.File("NEW.DAT")), "err 11013");
}

TEST(OsError, TooManyOpenFilesIs11012) {
    ScratchDir dir;
    const std::string path = dir.File("MANY.DAT");
    testing::WriteDiskFile(path, "x");
    HelperProcess limited;
    // Unlimited, the same open succeeds, and an open that fails raises the same
    // error type (which also lets a sanitizer build check the types involved
    // while descriptors are free).
    ASSERT_EQ(limited.Send("open " + path + " shared"), "ok");
    ASSERT_EQ(limited.Send("close"), "ok");
    // rfind from position 0 can match only at the start, so 0 means the answer begins with "err ".
    ASSERT_EQ(limited.Send("open " + dir.File("NONE.DAT") + " shared").rfind("err ", 0), 0u);
    // New descriptors must be numbered below the limit: with 0 to 2 taken, the next open gets
    // EMFILE, hence 11012.
    ASSERT_EQ(limited.Send("limitfiles 3"), "ok");  // stdin, stdout and stderr only
    EXPECT_EQ(limited.Send("open " + path + " shared"), "err 11012");
}

}  // namespace
}  // namespace lks::tablestore
