/*
 * Starts real programs through the program starter and judges the result by the files they leave
 * behind, since a detached program hands no result back to the test. A successful start is
 * therefore followed by a wait for its file, in a temporary folder that goes away with the test.
 */
#include <gtest/gtest.h>

#include "qt_printers.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <chrono>
#include <thread>

#include "platform/scripted_dialogs.h"
#include "shell/program_starter.h"

namespace lks::shell {
namespace {

// Waits (sleeping, up to five seconds) for a detached program to leave its file.
bool WaitForFile(const QString& path) {
    // 500 turns of 10 ms make the five seconds. The file may still be empty when this returns
    // true.
    for (int i = 0; i < 500; ++i) {
        if (QFile::exists(path)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

TEST(ProgramStarterTest, OddFileNamesReachTheProgramUnchanged) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString names[] = {
        "plain.txt",
        "with blank.txt",
        "quote\"d and 'single'.txt",
        "semi;colon; touch pwned",
        "$HOME `id` & | > x.txt",
        QString(200, 'n') + " long",  // with the folder well over 260 characters
    };
    for (const QString& name : names) {
        const QString path = dir.filePath(name);
        ASSERT_TRUE(RunProgram("/usr/bin/touch", {path})) << name.toStdString();
        EXPECT_TRUE(WaitForFile(path)) << name.toStdString();
    }
    // Both lists are sorted before the comparison, as the folder's order need not be that of the
    // names.
    QStringList made = QDir(dir.path()).entryList(QDir::Files);
    made.sort();
    QStringList expected(std::begin(names), std::end(names));
    expected.sort();
    EXPECT_EQ(made, expected);  // nothing else was created, no "pwned", no "x.txt"
}

TEST(ProgramStarterTest, ProgramPathWithBlanksAndQuotes) {
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath("my \"tools\"; dir"));
    const QString program = dir.filePath("my \"tools\"; dir/touch it");
    ASSERT_TRUE(QFile::copy("/usr/bin/touch", program));
    // The copy can be started only if its owner may execute it.
    QFile::setPermissions(program, QFile::permissions(program) | QFileDevice::ExeOwner);
    const QString out = dir.filePath("made by copy.txt");
    EXPECT_TRUE(RunProgram(program, {out}));
    EXPECT_TRUE(WaitForFile(out));
}

TEST(ProgramStarterTest, ArgumentsArriveOneByOne) {
    QTemporaryDir dir;
    const QString out = dir.filePath("args");
    // After -c and the script, sh takes the next argument as $0, here the output file, and the
    // rest as "$@". printf repeats its format for each of them, so the empty one shows as two bars
    // in a row.
    const QStringList arguments{"-c",   "printf '%s|' \"$@\" > \"$0\"", out, "a b", "", "c;d",
                                "\"e\""};
    ASSERT_TRUE(RunProgram("/bin/sh", arguments));
    ASSERT_TRUE(WaitForFile(out));
    QFile file(out);
    QString text;
    // The shell creates the file before printf fills it, so existence is not enough. Reading goes
    // on, for about a second at most, until the last argument has arrived.
    for (int i = 0; i < 100 && !text.endsWith("|\"e\"|"); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        file.open(QIODevice::ReadOnly);
        text = QString::fromUtf8(file.readAll());
        file.close();
    }
    EXPECT_EQ(text, "a b||c;d|\"e\"|");
}

TEST(ProgramStarterTest, FailedStartWarns) {
    platform::ScriptedDialogs dialogs{"OK"};
    EXPECT_FALSE(RunProgramOrWarn(dialogs, "/no/such/program", {"x"}));
    ASSERT_EQ(dialogs.Messages().size(), 1u);
    EXPECT_EQ(dialogs.Messages()[0].text, "Can't Load:  /no/such/program");

    EXPECT_FALSE(RunProgram("", {}));
    QTemporaryDir dir;
    const QString out = dir.filePath("ok");
    EXPECT_TRUE(RunProgramOrWarn(dialogs, "/usr/bin/touch", {out}));
    // The count stays at one, because a start that succeeds shows no message.
    EXPECT_EQ(dialogs.Messages().size(), 1u);
    EXPECT_TRUE(WaitForFile(out));
}

}  // namespace
}  // namespace lks::shell
