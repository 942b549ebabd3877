/*
 * Checks path, size, date and permission helpers mostly against real files in temporary folders,
 * so the answers come from the file system. ClearFileReadOnly also takes a ScriptedDialogs, whose
 * recorded messages show whether the user was told anything. The steps on a.dat depend on their
 * order: it is written and dated while writable, then made read-only, then cleared.
 */
#include "shell/file_info_routines.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "platform/scripted_dialogs.h"

namespace lks::shell {
namespace {

void Write(const QString& path, const QByteArray& contents) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(contents);
}

TEST(FileInfoRoutines, WithTrailingBackslash) {
    // An empty path stays empty instead of turning into the root, and a path that already ends in
    // a slash gets no second one.
    const struct {
        const char* in;
        const char* out;
    } cases[] = {{"", ""}, {"/", "/"}, {"/a", "/a/"}, {"/a/", "/a/"}, {"rel", "rel/"}};
    for (const auto& c : cases) EXPECT_EQ(WithTrailingBackslash(c.in), c.out) << c.in;
}

TEST(FileInfoRoutines, WindowsFolderIsTheConfigurationFolder) {
    // The variable belongs to the whole process, and unset is not the same as empty, so the flag
    // is kept beside the value to restore either state.
    const bool wasSet = qEnvironmentVariableIsSet("XDG_CONFIG_HOME");
    const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", "/home/user/.config/");
    EXPECT_EQ(GetWindowsFolder(), "/home/user/.config/Larkspur");
    EXPECT_EQ(GetWindowsDirectoryName(), "/home/user/.config/Larkspur");
    if (wasSet)
        qputenv("XDG_CONFIG_HOME", saved);
    else
        qunsetenv("XDG_CONFIG_HOME");
    EXPECT_FALSE(GetSystemDirectoryName().isEmpty());
}

TEST(FileInfoRoutines, SizeDateAndReadOnly) {
    QTemporaryDir dir;
    const QString file = dir.filePath("a.dat");
    Write(file, QByteArray(1234, 'x'));
    const QDateTime stamp(QDate(2001, 2, 3), QTime(4, 5, 6));
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(stamp, QFileDevice::FileModificationTime));
    }
    EXPECT_EQ(GetFileSizeByName(file), 1234);
    EXPECT_EQ(GetFileSizeByName(dir.filePath("missing")), -1);
    // A folder or an empty name counts as no file and gives -1, as a missing file does.
    EXPECT_EQ(GetFileSizeByName(dir.path()), -1);
    EXPECT_EQ(GetFileSizeByName(""), -1);
    EXPECT_EQ(GetFileDateTime(file), stamp);
    EXPECT_FALSE(GetFileDateTime(dir.filePath("missing")).isValid());

    EXPECT_FALSE(IsFileReadOnly(file));
    QFile::setPermissions(file, QFile::ReadOwner | QFile::ReadGroup);
    EXPECT_TRUE(IsFileReadOnly(file));

    platform::ScriptedDialogs dialogs;
    EXPECT_TRUE(ClearFileReadOnly(dialogs, file));
    EXPECT_FALSE(IsFileReadOnly(file));
    // Clearing adds the owner's write bit and keeps the group's read bit: 0440 becomes 0640. Qt
    // reports the User flags as well, for the user running the test, who owns the file.
    EXPECT_EQ(QFile::permissions(file), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                                            QFile::ReadUser | QFile::WriteUser);
    EXPECT_TRUE(dialogs.Messages().empty());
}

TEST(FileInfoRoutines, ClearReadOnlyFailureIsShown) {
    QTemporaryDir dir;
    platform::ScriptedDialogs dialogs{"OK"};
    EXPECT_FALSE(ClearFileReadOnly(dialogs, dir.filePath("missing")));
    ASSERT_EQ(dialogs.Messages().size(), 1u);
    EXPECT_EQ(dialogs.Messages()[0].text, "Error Copying File: No such file or directory");
}

}  // namespace
}  // namespace lks::shell
