/*
 * Checks TShellFileOp on real files in a temporary folder, with scripted dialogs giving the user's
 * answers. The fixture points XDG_DATA_HOME into that folder before a test and puts the old value
 * back afterwards, so trashed files land where the test can read them. The tests list paths with
 * AddFile and then call Delete or Rename. Both return false when all went through or nothing was
 * listed, and true when the user declined or a file could not be handled.
 */
#include "shell/shell_file_op.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "gui_app_support.h"
#include "platform/scripted_dialogs.h"

namespace lks::shell {
namespace {

// A scratch folder with the trash of the user's data folder inside it.
class ShellFileOpTest : public ::testing::Test {
  protected:
    void SetUp() override {
        testing::EnsureQtApp();
        // qgetenv gives an empty array both for an unset variable and for an empty one, so the
        // flag is needed to restore the right state.
        wasSet_ = qEnvironmentVariableIsSet("XDG_DATA_HOME");
        saved_ = qgetenv("XDG_DATA_HOME");
        // On Linux the trash lies under XDG_DATA_HOME, so this must be set before a test deletes
        // something, or its files would go to the real trash of whoever runs it.
        qputenv("XDG_DATA_HOME", QFile::encodeName(dir_.filePath("data")));
        QDir(dir_.path()).mkdir("data");
    }
    void TearDown() override {
        if (wasSet_)
            qputenv("XDG_DATA_HOME", saved_);
        else
            qunsetenv("XDG_DATA_HOME");
    }
    // Returns the full path, which is what AddFile needs. The file is closed when the local goes
    // out of scope, so the contents are on disk before the caller uses the path.
    QString Make(const QString& name, const QByteArray& contents = "x") {
        QFile file(dir_.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(contents);
        return file.fileName();
    }
    QString Trash(const QString& relative) const { return dir_.filePath("data/Trash/" + relative); }

    QTemporaryDir dir_;
    bool wasSet_ = false;
    QByteArray saved_;
};

TEST_F(ShellFileOpTest, NothingListedDoesNothing) {
    platform::ScriptedDialogs dialogs;
    TShellFileOp op(dialogs);
    EXPECT_FALSE(op.Delete());
    EXPECT_FALSE(op.Rename("x"));
    EXPECT_TRUE(dialogs.Texts().empty());
}

TEST_F(ShellFileOpTest, TheListIsSortedAndHoldsEachPathOnce) {
    platform::ScriptedDialogs dialogs;
    TShellFileOp op(dialogs);
    // The repeat is neither adjacent to its first entry nor in order, so the result cannot come
    // from dropping neighbours alone.
    op.AddFile("/b/t.dat");
    op.AddFile("/a/t.dat");
    op.AddFile("/b/t.dat");
    EXPECT_EQ(op.Files(), (QStringList{"/a/t.dat", "/b/t.dat"}));
}

TEST_F(ShellFileOpTest, DeleteMovesFilesToTheTrashAfterAsking) {
    const QString table = Make("Address.dat", "table");
    const QString index = Make("Address.idx", "index");
    platform::ScriptedDialogs dialogs{"Yes"};
    TShellFileOp op(dialogs);
    op.AddFile(table);
    op.AddFile(index);

    // False is the good result here: nothing was declined and nothing failed.
    EXPECT_FALSE(op.Delete());
    EXPECT_TRUE(op.AllowUndo());
    EXPECT_TRUE(op.Files().isEmpty());
    EXPECT_FALSE(QFile::exists(table));
    EXPECT_FALSE(QFile::exists(index));
    // The trash keeps the file itself under files and a matching .trashinfo entry under info, so
    // both halves are checked.
    QFile trashed(Trash("files/Address.dat"));
    ASSERT_TRUE(trashed.open(QIODevice::ReadOnly));
    EXPECT_EQ(trashed.readAll(), "table");
    EXPECT_TRUE(QFile::exists(Trash("info/Address.dat.trashinfo")));
    // Two files raise a single question that gives their number; one file is asked about by its
    // name, as in the next test.
    ASSERT_EQ(dialogs.Messages().size(), 1u);
    EXPECT_EQ(dialogs.Messages()[0].text,
              "Are you sure you want to send these 2 items to the Trash?");
    EXPECT_EQ(dialogs.Messages()[0].title, "Confirm Multiple File Delete");
}

TEST_F(ShellFileOpTest, NoKeepsTheFilesAndCountsAsAborted) {
    const QString book = Make("Default.bks");
    platform::ScriptedDialogs dialogs{"No"};
    TShellFileOp op(dialogs);
    op.AddFile(book);
    EXPECT_TRUE(op.Delete());
    EXPECT_TRUE(QFile::exists(book));
    EXPECT_EQ(dialogs.Messages()[0].text,
              "Are you sure you want to send 'Default.bks' to the Trash?");
    // Declining also empties the list, so a caller who wants to try again has to add the paths
    // again.
    EXPECT_TRUE(op.Files().isEmpty());
}

TEST_F(ShellFileOpTest, AFileThatCannotGoIsReportedAndCounts) {
    const QString real = Make("cover.cvr");
    platform::ScriptedDialogs dialogs{"OK"};
    TShellFileOp op(dialogs);
    // With the question switched off, the scripted OK is left for the failure message, which must
    // be the one message shown.
    op.NoConfirmation = true;
    op.Animate = false;
    op.AddFile(real);
    // This file is never created. Its failure makes Delete return true, yet cover.cvr still goes,
    // so true does not mean that nothing was changed.
    op.AddFile(dir_.filePath("missing.cvr"));
    EXPECT_TRUE(op.Delete());
    EXPECT_FALSE(QFile::exists(real));
    ASSERT_EQ(dialogs.Messages().size(), 1u);
    EXPECT_NE(dialogs.Messages()[0].text.find("missing.cvr"), std::string::npos);
}

TEST_F(ShellFileOpTest, RenameNeverReplaces) {
    const QString from = Make("Letter.rtf", "letter");
    const QString taken = Make("Taken.rtf", "taken");
    platform::ScriptedDialogs dialogs{"OK"};
    TShellFileOp op(dialogs);

    op.AddFile(from);
    EXPECT_TRUE(op.Rename("Taken.rtf"));
    ASSERT_EQ(dialogs.Messages().size(), 1u);
    EXPECT_NE(dialogs.Messages()[0].text.find("already exists"), std::string::npos);
    QFile kept(taken);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "taken");

    // The refused rename left the source in place, so the same operation object can be given it
    // again.
    op.AddFile(from);
    EXPECT_FALSE(op.Rename("Renamed.rtf"));  // a name in the same folder
    EXPECT_FALSE(QFile::exists(from));
    EXPECT_TRUE(QFile::exists(dir_.filePath("Renamed.rtf")));

    // The folder must be there first, so that the move has somewhere to land.
    QDir(dir_.path()).mkdir("sub");
    op.AddFile(dir_.filePath("Renamed.rtf"));
    EXPECT_FALSE(op.Rename(dir_.filePath("sub/Moved.rtf")));  // a full path
    EXPECT_TRUE(QFile::exists(dir_.filePath("sub/Moved.rtf")));
}

}  // namespace
}  // namespace lks::shell
