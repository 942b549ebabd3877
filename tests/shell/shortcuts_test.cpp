/*
 * Runs the shortcut functions against a scratch home folder and checks the .desktop files they
 * leave there. A ScratchHome redirects HOME and two XDG variables, so it has to exist before the
 * first call that looks up a folder. The tests then read the entries back through Read and have
 * them judged by Validate, which needs the desktop-file-validate program installed. The
 * environment belongs to the whole process, so tests using a ScratchHome must not run side by side
 * in threads.
 */
#include "shell/shortcuts.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace lks::shell {
namespace {

// Points the user's folders at a scratch home for the length of a test.
class ScratchHome {
  public:
    ScratchHome() {
        // qgetenv gives an empty array both for an unset and for an empty variable, so the set
        // flag is kept beside the value.
        for (const char* name : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME"})
            saved_.append({name, qgetenv(name), qEnvironmentVariableIsSet(name)});
        qputenv("HOME", QFile::encodeName(home_.path()));
        qputenv("XDG_DATA_HOME", QFile::encodeName(home_.filePath("data")));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(home_.filePath("config")));
    }
    ~ScratchHome() {
        // Runs before the members are destroyed, so the environment no longer points at the
        // scratch folder when home_ deletes it.
        for (const Saved& s : saved_) {
            if (s.set)
                qputenv(s.name, s.value);
            else
                qunsetenv(s.name);
        }
    }
    QString Path(const QString& relative) const { return home_.filePath(relative); }

  private:
    struct Saved {
        const char* name;
        QByteArray value;
        bool set;
    };
    QTemporaryDir home_;
    QList<Saved> saved_;
};

QString Read(const QString& path) {
    QFile file(path);
    // A file that cannot be opened reads as empty text, so a check that something is absent proves
    // little without a check that something is present.
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// desktop-file-validate's verdict: empty when the entry is valid.
QString Validate(const QString& file) {
    QProcess validate;
    // The verdict may come on either output channel; merged, one readAll gets both.
    validate.setProcessChannelMode(QProcess::MergedChannels);
    validate.start("desktop-file-validate", {file});
    // Also false when the program could not be started, so a machine without the tool fails the
    // test instead of passing it.
    if (!validate.waitForFinished(30000)) return "desktop-file-validate did not run";
    const QString output = QString::fromUtf8(validate.readAll());
    // Exit code 0 with remarks that do not contain "error" still counts as valid.
    return validate.exitCode() == 0 && !output.contains("error") ? QString() : output;
}

TEST(Shortcuts, FoldersFollowTheUsersXdgFolders) {
    ScratchHome home;
    EXPECT_EQ(GetShellFolder(kStartMenuFolder), home.Path("data/applications"));
    EXPECT_EQ(GetShellFolder(4), home.Path("data/applications"));
    EXPECT_EQ(GetShellFolder(kStartupFolder), home.Path("config/autostart"));
    EXPECT_EQ(GetShellFolder(kDesktopFolder), home.Path("Desktop"));
    // Numbers without a folder, a negative one included, give an empty path rather than some
    // default folder.
    for (int index : {1, 3, 5, 6, 10, -1}) EXPECT_EQ(GetShellFolder(index), "") << index;
}

TEST(Shortcuts, CreatedEntriesAreValidAndStartTheProgram) {
    ScratchHome home;
    // Blank, quotes, dollar and percent sign are the characters that the Exec line has to treat
    // specially.
    const QString program = home.Path("My Programs/Lark \"spur\" $1 100%/larkspur");
    using Create = bool (*)(const QString&, const QString&);
    const struct {
        Create create;
        QString file;
    } cases[] = {
        {CreateDesktopShortcut, home.Path("Desktop/Larkspur.desktop")},
        {CreateStartMenuShortcut, home.Path("data/applications/Larkspur.desktop")},
        {CreateStartupShortcut, home.Path("config/autostart/Larkspur.desktop")},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(c.create("Larkspur", program)) << c.file.toStdString();
        EXPECT_EQ(Validate(c.file), "") << c.file.toStdString();
        const QString entry = Read(c.file);
        EXPECT_TRUE(entry.startsWith("[Desktop Entry]\n"));
        EXPECT_TRUE(entry.contains("\nName=Larkspur\n"));
        EXPECT_TRUE(entry.contains("\nComment=larkspur\n"));
        // A quote takes a backslash from the Exec quoting, and that backslash is doubled because
        // the value is also an escaped string. The file thus holds two backslashes before each
        // quote and before the dollar sign, and 100% becomes 100%%.
        EXPECT_TRUE(entry.contains(
            "\nExec=\"" + home.Path("My Programs/Lark \\\\\"spur\\\\\" \\\\$1 100%%/larkspur") +
            "\"\n"))
            << entry.toStdString();
        // Path is the program's folder and is no command line, so quotes, dollar and percent sign
        // stay as they are.
        EXPECT_TRUE(entry.contains("\nPath=" + home.Path("My Programs/Lark \"spur\" $1 100%/\n")));
        EXPECT_TRUE(entry.contains("\nIcon=larkspur\n"));
        EXPECT_TRUE(QFileInfo(c.file).isExecutable());
    }
    EXPECT_TRUE(QFileInfo::exists(home.Path("data/icons/hicolor/64x64/apps/larkspur.png")));
}

TEST(Shortcuts, ASecondShortcutOfTheSameNameReplacesTheFirst) {
    ScratchHome home;
    ASSERT_TRUE(CreateDesktopShortcut("Larkspur", "/opt/old/larkspur"));
    ASSERT_TRUE(CreateDesktopShortcut("Larkspur", "/opt/new/larkspur"));
    const QString entry = Read(home.Path("Desktop/Larkspur.desktop"));
    EXPECT_TRUE(entry.contains("Exec=/opt/new/larkspur\n"));
    EXPECT_FALSE(entry.contains("/opt/old"));
    // Hidden files are counted too, so a leftover temporary file with a dot name would show.
    EXPECT_EQ(QDir(home.Path("Desktop")).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

TEST(Shortcuts, DeleteRemovesOnlyThatEntry) {
    ScratchHome home;
    ASSERT_TRUE(CreateStartupShortcut("Larkspur", "/opt/larkspur"));
    ASSERT_TRUE(CreateStartupShortcut("Other", "/opt/other"));
    EXPECT_TRUE(DeleteStartupShortcut("Larkspur"));
    EXPECT_FALSE(QFileInfo::exists(home.Path("config/autostart/Larkspur.desktop")));
    EXPECT_TRUE(QFileInfo::exists(home.Path("config/autostart/Other.desktop")));
    EXPECT_TRUE(DeleteStartupShortcut("Larkspur"));  // already gone
    // Nothing was ever created on this desktop or in this start menu; deleting there still
    // succeeds.
    EXPECT_TRUE(DeleteDesktopShortcut("Larkspur"));
    EXPECT_TRUE(DeleteStartMenuShortcut("Larkspur"));
}

TEST(Shortcuts, NamesThatWouldLeaveTheFolderAreRefused) {
    ScratchHome home;
    // Deleting must refuse these names as well, or "../Larkspur" would reach a file outside the
    // folder.
    for (const char* name : {"", "  ", "../Larkspur", "a/b", ".."}) {
        EXPECT_FALSE(CreateDesktopShortcut(name, "/opt/larkspur")) << name;
        EXPECT_FALSE(DeleteDesktopShortcut(name)) << name;
    }
    // From the Desktop folder, "../Larkspur" would land here, directly in the home folder.
    EXPECT_FALSE(QFileInfo::exists(home.Path("Larkspur.desktop")));
}

TEST(Shortcuts, ExecValueQuotesOnlyWhenNeeded) {
    EXPECT_EQ(DesktopExecValue("/usr/bin/larkspur"), "/usr/bin/larkspur");
    EXPECT_EQ(DesktopExecValue("/a b/x"), "\"/a b/x\"");
    // A backquote forces the quotes even without a blank in the path; a percent sign, below, is
    // doubled but forces none.
    EXPECT_EQ(DesktopExecValue("/a`b/x"), "\"/a\\\\`b/x\"");
    EXPECT_EQ(DesktopExecValue("/50%/x"), "/50%%/x");
}

}  // namespace
}  // namespace lks::shell
