// The logo picker: which files it lists and in what order, damaged pictures left empty, the
// limit of thumbnails, Cancel, and the outside editor started without a shell.
#include "shell/logo_picker.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QImage>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QTreeView>
#include <filesystem>

#include "platform/scripted_dialogs.h"
#include "shell/core/globals.h"
#include "tests/platform/scratch_folder.h"
#include "tests/shell/gui_app_support.h"

namespace lks::shell {
namespace {

namespace fs = std::filesystem;

// Every test gets a fresh folder of six files and settings that point to it. The pickers are
// locals of the tests, so they are gone before the settings and dialogs they refer to.
class LogoPickerTest : public ::testing::Test {
  protected:
    LogoPickerTest() {
        // No QWidget can be constructed without a QApplication, so it has to exist before a test
        // builds a picker.
        testing::EnsureQtApp();
        folder = scratch.path() / "logos";
        fs::create_directories(folder);
        QImage picture(30, 20, QImage::Format_RGB32);
        picture.fill(Qt::blue);
        picture.save(Path("a.bmp"), "BMP");
        picture.save(Path("b.jpg"), "JPEG");
        picture.save(Path("c.jpeg"), "JPEG");
        picture.save(Path("x.png"), "PNG");
        // The GIF signature is right but what follows is no picture, so the file is listed by its
        // extension while its thumbnail cannot be loaded.
        Write("bad.gif", "GIF89a\xff\xff\xff\xff garbage");
        // This kind of file is not listed at all: six files are written, but the picker counts
        // five.
        Write("d.emf", "not a metafile");
        globals.LogosDir = folder.string() + "/";
        globals.LogoFileName = "/old/logo.bmp";
    }
    QString Path(const char* name) const {
        return QString::fromStdString((folder / name).string());
    }
    // ASSERT_TRUE needs a function returning void, and a failure leaves just this function while
    // the caller goes on. The file is opened without the Text flag, so the bytes reach the disk
    // unchanged.
    void Write(const char* name, const std::string& bytes) {
        QFile file(Path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes.data(), static_cast<qint64>(bytes.size()));
    }

    lks::testing::ScratchFolder scratch;
    fs::path folder;
    Globals globals;
    platform::ScriptedDialogs dialogs;
};

TEST_F(LogoPickerTest, PictureFilesAreListedByKindAndDamagedOnesStayEmpty) {
    TGetLogoForm picker(globals, dialogs);
    ASSERT_EQ(picker.ThumbnailCount(), 5);
    const QStringList files = LogoFiles(QString::fromStdString(globals.LogosDir), 160);
    QStringList names;
    for (const QString& file : files) names.push_back(QFileInfo(file).fileName());
    // The files are grouped by extension (bmp, gif, jpg, jpeg, png), not sorted by name: in plain
    // name order "b.jpg" would stand before "bad.gif". Thumbnail indexes follow this list, so 1
    // below is bad.gif and 3 is c.jpeg.
    EXPECT_EQ(names, (QStringList{"a.bmp", "bad.gif", "b.jpg", "c.jpeg", "x.png"}));
    EXPECT_TRUE(picker.ThumbnailLoaded(0));
    EXPECT_FALSE(picker.ThumbnailLoaded(1));
    EXPECT_TRUE(picker.ThumbnailLoaded(3));
    EXPECT_TRUE(picker.ThumbnailLoaded(4));
    // A file without a thumbnail can still be chosen. The answer is queued before CloseCMDClick
    // because the message box is answered from the script while that call runs.
    picker.PanelClick(1);
    dialogs.Answer("OK");
    picker.CloseCMDClick();
    EXPECT_EQ(picker.result(), QDialog::Accepted);
    EXPECT_EQ(QString::fromStdString(globals.LogoFileName), Path("bad.gif"));
}

TEST_F(LogoPickerTest, TheFolderTreeOpensOnTheLogoFolder) {
    TGetLogoForm picker(globals, dialogs);
    auto* tree = picker.findChild<QTreeView*>("DirectoryListBox1");
    ASSERT_NE(tree, nullptr);
    auto* model = qobject_cast<QFileSystemModel*>(tree->model());
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->filePath(tree->currentIndex()), QString::fromStdString(folder.string()));
    // An item is visible in a tree only when each folder above it is expanded. The walk ends at
    // the invalid index above the topmost folder.
    for (QModelIndex parent = tree->currentIndex().parent(); parent.isValid();
         parent = parent.parent())
        EXPECT_TRUE(tree->isExpanded(parent)) << model->filePath(parent).toStdString();
}

TEST_F(LogoPickerTest, TheLogoFolderIsScrolledIntoViewWhenThePickerShows) {
    // The tree stood at "/" with the logo folder far below: it was scrolled to before the
    // folders around it had been read, and they pushed it out of view.
    // Here the folder's own parent is read at once and the crowded one above it later.
    for (int i = 0; i < 400; ++i)
        fs::create_directories(scratch.path() / ("f" + std::to_string(i)));
    // "z" sorts after f0 to f399, so the wanted row lies far below the top of the list.
    const fs::path deep = scratch.path() / "z" / "logos";
    fs::create_directories(deep);
    // The folder must be set before the picker is constructed, since the constructor opens the
    // tree on it.
    globals.LogosDir = deep.string() + "/";
    TGetLogoForm picker(globals, dialogs);
    auto* tree = picker.findChild<QTreeView*>("DirectoryListBox1");
    ASSERT_NE(tree, nullptr);
    const auto* model = qobject_cast<const QFileSystemModel*>(tree->model());
    ASSERT_NE(model, nullptr);
    const QModelIndex crowded = model->index(QString::fromStdString(scratch.path().string()));
    bool inView = false;
    // Shown as the program shows it; looked at once the crowded folder has been read.
    QTimer::singleShot(0, &picker, [&] {
        // QFileSystemModel reads folders in the background and adds rows as events are served, so
        // the row count tells when reading is done. The 400 f folders and z make 401, and the
        // fixture's own logos folder comes on top.
        if (QTest::qWaitFor([&] { return model->rowCount(crowded) >= 401; }, 5000)) {
            // The view needs some more event time after the last rows arrive to lay them out and
            // scroll.
            QTest::qWait(100);
            const QRect row = tree->visualRect(tree->currentIndex());
            inView = row.isValid() && tree->viewport()->rect().contains(row.center());
        }
        // This runs after a time-out too, so the test fails on inView instead of hanging in exec.
        picker.reject();
    });
    // exec starts the event loop in which the zero timer fires. It blocks until reject, so the
    // locals captured by reference outlive the lambda.
    picker.exec();
    EXPECT_TRUE(inView);
}

TEST_F(LogoPickerTest, TheLimitCutsTheListOnceAndCancelKeepsTheLogo) {
    globals.MaximumLogosToShow = 2;
    // The message comes from the constructor, so its answer has to be queued before the picker is
    // made.
    dialogs.Answer("OK");
    TGetLogoForm picker(globals, dialogs);
    EXPECT_EQ(picker.ThumbnailCount(), 2);
    ASSERT_EQ(dialogs.Messages().size(), 1U);
    EXPECT_EQ(dialogs.Messages()[0].text,
              "Too many images in this folder to display. \r2 shown.\rUse the Configure Menu to "
              "change the setting.");
    // A picture is selected first, so Cancel has a choice to throw away.
    picker.PanelClick(0);
    picker.AbortCMDClick();
    EXPECT_EQ(globals.LogoFileName, "/old/logo.bmp");
}

TEST_F(LogoPickerTest, TheEditorGetsTheFileAsOneArgumentAndNoShellReadsIt) {
    // Read by a shell, this name would end at the semicolon and the rest would run as a command of
    // its own.
    const fs::path hostile = folder / "x; touch pwned.bmp";
    fs::copy_file(folder / "a.bmp", hostile);
    const fs::path script = scratch.path() / "editor.sh";
    const fs::path out = scratch.path() / "args.txt";
    // The script writes its argument count and first argument to a side file, then renames it. The
    // waiting loop below therefore cannot see a half-written result.
    lks::testing::WriteText(script, "#!/bin/sh\nprintf '%s|%s' \"$#\" \"$1\" > \"" + out.string() +
                                        ".tmp\" && mv \"" + out.string() + ".tmp\" \"" +
                                        out.string() + "\"\n");
    fs::permissions(script, fs::perms::owner_all);
    globals.PaintProgram = script.string();
    TGetLogoForm picker(globals, dialogs);
    int hostileIndex = -1;
    const QStringList files = LogoFiles(QString::fromStdString(globals.LogosDir), 160);
    for (int i = 0; i < files.size(); ++i)
        if (files[i].endsWith("pwned.bmp")) hostileIndex = i;
    // The index stays -1 if the file is not listed, and the test stops here before that reaches
    // PanelClick.
    ASSERT_GE(hostileIndex, 0);
    picker.PanelClick(hostileIndex);
    dialogs.Answer("Cancel");
    EXPECT_TRUE(picker.EditCMDClick());
    // The editor is a process of its own, still running when EditCMDClick returns, so its output
    // is polled for up to five seconds.
    QElapsedTimer waited;
    waited.start();
    while (!fs::exists(out) && waited.elapsed() < 5000) QThread::msleep(20);
    ASSERT_TRUE(fs::exists(out));
    // A count of 1 shows that the blanks in the name did not split the path.
    EXPECT_EQ(lks::testing::ReadText(out), "1|" + hostile.string());
    EXPECT_FALSE(fs::exists(folder / "pwned"));
    EXPECT_FALSE(fs::exists(scratch.path() / "pwned"));
}

TEST_F(LogoPickerTest, EditingWithoutAnEditorSaysHowToChooseOne) {
    TGetLogoForm picker(globals, dialogs);
    picker.PanelClick(0);
    dialogs.Answer("OK");
    EXPECT_FALSE(picker.EditCMDClick());
    EXPECT_EQ(dialogs.Messages().back().text,
              "Use the \"Configure\" menu item to select a image editing program");
}

TEST_F(LogoPickerTest, AnotherFolderRebuildsTheThumbnailsForTheRun) {
    const fs::path other = scratch.path() / "other";
    fs::create_directories(other);
    QImage picture(10, 10, QImage::Format_RGB32);
    picture.fill(Qt::red);
    picture.save(QString::fromStdString((other / "only.bmp").string()), "BMP");
    TGetLogoForm picker(globals, dialogs);
    // Something is selected first, so the empty selection after the change of folder proves that
    // it was cleared.
    picker.PanelClick(0);
    picker.DirectoryListBox1Change(QString::fromStdString(other.string()));
    // The folder was passed without a final slash; LogosDir gets one.
    EXPECT_EQ(globals.LogosDir, other.string() + "/");
    EXPECT_EQ(picker.ThumbnailCount(), 1);
    EXPECT_TRUE(picker.Selected().isEmpty());
    const std::string info = picker.FileInformation(0);
    EXPECT_NE(info.find("File Name:   only.bmp"), std::string::npos) << info;
    // The pictures of the first folder are 30 pixels wide, so 10 shows that the information
    // belongs to the new one.
    EXPECT_NE(info.find(" Width:      10 pixels"), std::string::npos) << info;
}

TEST_F(LogoPickerTest, TheEditProgramAndTheMostLogosAreChosenAndWritten) {
    int saved = 0;
    TGetLogoForm picker(globals, dialogs);
    picker.SaveSettings = [&] { ++saved; };
    const std::string editor = (scratch.path() / "paint").string();
    // Relative to the logos folder, "../paint" is the very path held in editor, so the program
    // chosen below exists.
    Write("../paint", "#!/bin/sh\n");
    globals.PaintProgram = "/usr/bin/oldpaint";
    dialogs.Answer("No");
    picker.EditProgram1Click();
    EXPECT_EQ(globals.PaintProgram, "/usr/bin/oldpaint");
    EXPECT_NE(dialogs.Messages().back().text.find("will launch: /usr/bin/oldpaint."),
              std::string::npos);
    // Two answers are used in turn: Yes to the question about changing the program, then the path
    // for the file choice.
    dialogs.Answer("Yes");
    dialogs.Answer(editor);
    picker.EditProgram1Click();
    EXPECT_EQ(globals.PaintProgram, editor);
    EXPECT_EQ(saved, 1);
    // A program that is not there is kept for the run but not written.
    dialogs.Answer("Yes");
    dialogs.Answer((scratch.path() / "gone").string());
    dialogs.Answer("OK");
    picker.EditProgram1Click();
    EXPECT_EQ(dialogs.Messages().back().text,
              (scratch.path() / "gone").string() + " can't be found.");
    EXPECT_EQ(saved, 1);

    // The number is asked for through a callback, which gets the current limit and returns the new
    // one.
    picker.MaximumImagestoShow1Click([](int current) -> std::optional<int> {
        EXPECT_EQ(current, 160);
        return 2;
    });
    EXPECT_EQ(globals.MaximumLogosToShow, 2);
    EXPECT_EQ(saved, 2);
    // Five pictures now exceed the limit of two, so the rebuild shows the message about too many
    // images and needs an answer.
    dialogs.Answer("OK");
    picker.BuildThumbnails();
    EXPECT_EQ(picker.ThumbnailCount(), 2);
}

}  // namespace
}  // namespace lks::shell
