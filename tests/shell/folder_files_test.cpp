/*
 * Runs the folder list, move and delete helpers on real temporary directories and checks both what
 * they report and what is left on disk. The tests build their own folders, so none depends on
 * another's files or on the order they run in. The move tests look at both ends, because a file
 * must arrive in the target and leave the source, while a name clash must change neither side.
 */
#include "shell/folder_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "platform/scripted_dialogs.h"

namespace lks::shell {
namespace {

// The ASSERT leaves this helper, not the calling test, so after a failed open the test goes on
// without the file. The contents reach the disk when the QFile closes at the end of the scope.
void Write(const QString& path, const QByteArray& contents) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(contents);
}

// The "<missing>" marker keeps a file that cannot be opened apart from an empty one, so a
// comparison fails with a readable value.
QByteArray Read(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

TEST(FolderFiles, ListsEveryEntryButDotAndDotDot) {
    QTemporaryDir dir;
    for (const char* name : {"b.dat", ".hidden", "A.IDX"}) Write(dir.filePath(name), "x");
    QDir(dir.path()).mkdir("sub");
    // The stale entry shows that the listing replaces the list's contents instead of appending to
    // them.
    QStringList list{"old"};
    ListFolderFiles(list, dir.path());
    EXPECT_EQ(list, (QStringList{".hidden", "A.IDX", "b.dat", "sub"}));
    ListFolderFiles(list, dir.filePath("missing"));
    EXPECT_TRUE(list.isEmpty());
}

TEST(FolderFiles, MoveNeverReplacesAndLeavesTheProgramBehind) {
    QTemporaryDir from, to;
    Write(from.filePath("larkspur"), "program");
    Write(from.filePath("Address.dat"), "new table");
    Write(from.filePath("Notes.txt"), "notes");
    QDir(from.path()).mkdir("Logos");
    Write(from.filePath("Logos/logo.bmp"), "logo");
    Write(to.filePath("Address.dat"), "shared table");  // another installation's file

    QStringList notMoved;
    EXPECT_FALSE(
        MoveFolderFiles(from.path(), to.path() + "/", from.filePath("larkspur"), &notMoved));
    // The program stays behind too, but it is held back on purpose and so is not reported; the
    // list names just the clash.
    EXPECT_EQ(notMoved, QStringList{"Address.dat"});
    EXPECT_EQ(Read(to.filePath("Address.dat")), "shared table");
    EXPECT_EQ(Read(from.filePath("Address.dat")), "new table");
    EXPECT_EQ(Read(to.filePath("Notes.txt")), "notes");
    EXPECT_EQ(Read(to.filePath("Logos/logo.bmp")), "logo");
    EXPECT_EQ(Read(from.filePath("larkspur")), "program");
    EXPECT_FALSE(QFile::exists(to.filePath("larkspur")));

    // Once the clash is gone everything but the program moves.
    QFile::remove(to.filePath("Address.dat"));
    // Emptied here so that the check below sees just what the second move reports.
    notMoved.clear();
    // By now the source holds the program and Address.dat alone. The result is true although the
    // program stays, and the target is given without the trailing slash used above.
    EXPECT_TRUE(MoveFolderFiles(from.path(), to.path(), from.filePath("larkspur"), &notMoved));
    EXPECT_TRUE(notMoved.isEmpty());
    EXPECT_EQ(Read(to.filePath("Address.dat")), "new table");
}

TEST(FolderFiles, TheProgramIsRecognisedByFileNotBySpelling) {
    QTemporaryDir from, to;
    Write(from.filePath("larkspur"), "program");
    Write(from.filePath("other"), "data");
    // The program reached through a link and a "..", as a user's path may spell it.
    ASSERT_TRUE(QFile::link(from.filePath("larkspur"), to.filePath("link-to-program")));
    // For a folder /tmp/abc this gives /tmp/abc/../abc/larkspur: the same file under a different
    // string, which a plain comparison of paths would miss.
    const QString spelled = from.path() + "/../" + QDir(from.path()).dirName() + "/larkspur";
    QTemporaryDir target;
    EXPECT_TRUE(MoveFolderFiles(from.path(), target.path(), spelled, nullptr));
    EXPECT_TRUE(QFile::exists(from.filePath("larkspur")));
    EXPECT_TRUE(QFile::exists(target.filePath("other")));
}

TEST(FolderFiles, MoveFromAnEmptyOrMissingFolderIsFalse) {
    QTemporaryDir from, to;
    EXPECT_FALSE(MoveFolderFiles(from.path(), to.path(), "", nullptr));
    EXPECT_FALSE(MoveFolderFiles(from.filePath("missing"), to.path(), "", nullptr));
}

TEST(FolderFiles, MoveAcrossFileSystemsCopiesFilesOnly) {
    QTemporaryDir local;
    struct stat a {
    }, b{};
    // A rename cannot cross devices, so the test needs two folders with different st_dev values
    // and is skipped where /dev/shm is absent or on the same device.
    if (::stat("/dev/shm", &a) != 0 || ::stat(QFile::encodeName(local.path()), &b) != 0 ||
        a.st_dev == b.st_dev)
        GTEST_SKIP() << "no second file system";
    QTemporaryDir other("/dev/shm/lks-move-XXXXXX");
    ASSERT_TRUE(other.isValid());
    Write(other.filePath("a.dat"), "across");
    QDir(other.path()).mkdir("folder");

    QStringList notMoved;
    EXPECT_FALSE(MoveFolderFiles(other.path(), local.path(), "", &notMoved));
    // The subfolder is not carried across, so it is reported and makes the result false, while the
    // file beside it is still copied and removed from the source.
    EXPECT_EQ(notMoved, QStringList{"folder"});
    EXPECT_EQ(Read(local.filePath("a.dat")), "across");
    EXPECT_FALSE(QFile::exists(other.filePath("a.dat")));
}

TEST(FolderFiles, DeleteReportsEachEntryItCannotDelete) {
    QTemporaryDir dir;
    Write(dir.filePath("a.tmp"), "x");
    Write(dir.filePath("b.tmp"), "x");
    QDir(dir.path()).mkdir("sub");
    platform::ScriptedDialogs dialogs{"OK"};

    EXPECT_FALSE(DeleteFolderFiles(dialogs, dir.path()));
    ASSERT_EQ(dialogs.Messages().size(), 1u);
    const platform::MessageRequest& box = dialogs.Messages()[0];
    EXPECT_EQ(box.title, "LKS Update");
    EXPECT_EQ(box.kind, platform::MessageKind::Warning);
    // EISDIR is the error Linux gives for unlinking a directory, which is why the subfolder serves
    // as the entry that cannot be deleted.
    EXPECT_EQ(box.text, "Error code: " + std::to_string(EISDIR) + ": Unable to Delete " +
                            dir.path().toStdString() + "/sub.\r\n");
    QStringList left;
    ListFolderFiles(left, dir.path());
    // One failure does not stop the run: both files are gone and the subfolder alone remains.
    EXPECT_EQ(left, QStringList{"sub"});

    QDir(dir.path()).rmdir("sub");
    EXPECT_TRUE(DeleteFolderFiles(dialogs, dir.path()));  // empty
}

}  // namespace
}  // namespace lks::shell
