// The Documents tab's tools in the program as it ships: the print preview, the page-number
// dialog and the file search with its preview, open, delete and rename.
#include <gtest/gtest.h>

#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QFileSystemModel>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "letters/goto_form.h"
#include "letters/memo_form.h"
#include "letters/print_preview_form.h"
#include "richtext/editor/qt/custom_rtf_edit.h"
#include "richtext/editor/qt/tool_bar.h"
#include "shell/core/globals.h"
#include "shell/documents/file_search.h"
#include "shell/documents/search_files_form.h"
#include "shell/main_form.h"
#include "shell/printer_setup_dialog.h"
#include "tests/platform/scratch_folder.h"
#include "tests/shell/gui_app_support.h"
#include "tests/shell/program_fixture.h"

namespace lks::shell {
namespace {

namespace fs = std::filesystem;

// Binary mode writes the bytes as given, and the temporary stream closes at the end of the
// statement, so a caller can load the file straight away. An existing file is replaced.
void WriteText(const fs::path& file, const std::string& text) {
    std::ofstream(file, std::ios::binary) << text;
}

// Stream-buffer iterators take white space and line ends as they are. A file that cannot be opened
// gives an empty string, so a test then fails on its comparison instead of stopping here.
std::string ReadText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// A letter of `pages` pages.
std::string Letter(int pages) {
    // \fs24 counts half-points, so the text is 12 point. The space at the end closes the control
    // word and is not part of the letter's text.
    std::string rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs24 ";
    // The break goes before each page but the first: Letter(3) has two breaks and the texts "Text
    // of page 1" to "Text of page 3". Letter(0) skips the loop and leaves the bare header.
    for (int p = 0; p < pages; ++p)
        rtf += (p > 0 ? "\\page " : "") + std::string("Text of page ") + std::to_string(p + 1) +
               "\\par ";
    return rtf + "}";
}

// Each test gets its own running program on the Documents tab and works on it through the main
// form, so menu items, globals and the letter's editor are the ones the user would reach.
class DocumentToolsTest : public testing::ProgramTest {
  protected:
    DocumentToolsTest() {
        // Deleted files go to a trash inside the test's folder.
        fs::create_directories(scratch.path() / "xdg");
        // Set before Start(), so the program has the scratch folder as its data home from its
        // first moment. The deletion test looks for its file in there, under xdg/Trash/files.
        qputenv("XDG_DATA_HOME", (scratch.path() / "xdg").string().c_str());
        Start().SelectTab(MainTab::Documents);
    }
    ~DocumentToolsTest() override {
        // The program ends while the variable still points into the scratch folder, so nothing it
        // does on closing can reach the user's own data folder.
        program.reset();
        qunsetenv("XDG_DATA_HOME");
    }

    // Casting to a reference throws std::bad_cast when the memo form is of another class, so a
    // test cannot go on with the wrong form.
    letters::TMemoForm& Memo() { return dynamic_cast<letters::TMemoForm&>(*Form().MemoForm()); }
    richtext::TRtCustomRtfEdit& Editor() { return Memo().Editor(); }
    // A dialog opened by the item runs its own event loop inside trigger(). Its OnModal handler
    // must therefore be set before this call, and what the dialog left behind can be checked right
    // after it.
    void Trigger(const char* item) { Form().MenuAction(item)->trigger(); }
    // ASSERT_TRUE needs a function that returns void, and when it fails it leaves this helper, not
    // the test that called it.
    void Load(int pages) {
        WriteText(scratch / "letter.rtf", Letter(pages));
        ASSERT_TRUE(Memo().LoadDocumentFile((scratch / "letter.rtf").string()));
    }
};

// The handler only gathers what the open form shows. The checks come after Trigger() has returned,
// when the closed form has also stored its zoom.
TEST_F(DocumentToolsTest, PrintPreviewShowsTheStoredZoomPagesAndStoresTheZoomOnClose) {
    Load(3);
    // Read before the preview opens, so the last check compares the editor with its own earlier
    // state and not with an assumed default.
    const bool wrap = Editor().WordWrap();
    Form().Environment().globals.LastPrintPreviewZoom = 40;
    QString zoomShown, zoomAfter, pageShown;
    // No page has the index -1, so the check on it fails if the handler stops before the caret is
    // read.
    int caretPage = -1;
    bool closedByExit = false;
    testing::OnModal<letters::TPrtPreviewForm>([&](letters::TPrtPreviewForm& form) {
        zoomShown = testing::Child<QLabel>(form, "ZoomLabel").text();
        const auto click = [&](int group, int number) {
            QToolButton* button = form.ToolButton(group, number);
            // In a lambda the assertion returns from the lambda alone, which is enough to skip the
            // click on a null button.
            ASSERT_NE(button, nullptr) << group << " " << number;
            QTest::mouseClick(button, Qt::LeftButton);
        };
        click(richtext::kViewPrintGroup, 7);  // next page
        click(richtext::kViewPrintGroup, 7);
        click(richtext::kViewPrintGroup, 7);  // stays on the last
        pageShown = testing::Child<QLabel>(form, "PageLabel").text();
        // A click on the page shown moves the caret there.
        QTest::mouseClick(&form.RtPreview1(), Qt::LeftButton, {}, QPoint(20, 20));
        // The caret's page counts from 0 and the page label from 1, so the label's "3" and a caret
        // page of 2 are the same page.
        caretPage = Editor().GetCaretPage();
        click(richtext::kViewPrintGroup, 5);  // zoom in: 40 -> 53
        zoomAfter = testing::Child<QLabel>(form, "ZoomLabel").text();
        click(richtext::kFileGroup, 1);  // exit
        // Read at once after the click: a form that is still visible has not obeyed its exit
        // button and must be closed by hand for Trigger() to return.
        closedByExit = !form.isVisible();
        if (!closedByExit) form.reject();  // a failure, not a hang
    });
    Trigger("PrintPreview1");
    EXPECT_TRUE(closedByExit);
    EXPECT_EQ(zoomShown, "40%");
    EXPECT_EQ(pageShown, "3");
    EXPECT_EQ(caretPage, 2);
    EXPECT_EQ(zoomAfter, "53%");
    EXPECT_EQ(Form().Environment().globals.LastPrintPreviewZoom, 53);
    // The globals live in memory; finding the line in the INI file shows that the zoom was written
    // to disk as well.
    EXPECT_NE(ReadText(Data() / "Larkspur.INI").find("Last Print Preview Zoom=53"),
              std::string::npos);
    // The editor is back in its screen layout.
    EXPECT_EQ(Editor().WordWrap(), wrap);
}

// The preview's buttons are those of the self-building toolbar, linked to the preview and on
// or off, up or down as the preview's state says.
TEST_F(DocumentToolsTest, PrintPreviewButtonsAreTheToolbarsAndFollowThePreview) {
    // Two pages are the fewest with which "next page" is on at the start and off after a single
    // click.
    Load(2);
    std::vector<std::string> names;
    std::map<std::string, bool> enabledAtStart, enabledAtEnd, downAfterClick;
    // Each flag starts as the opposite of what is expected, setupDown included, so a handler that
    // was not run cannot pass.
    bool linked = false, barOn = false, setupShown = false, setupDown = true;
    testing::OnModal<letters::TPrtPreviewForm>([&](letters::TPrtPreviewForm& form) {
        auto& bar = testing::Child<richtext::TRtToolBar>(form, "RtToolBar1");
        EXPECT_EQ(&bar, &form.RtToolBar1());
        // The addresses are compared: the bar must be linked to the preview's own control, not to
        // the letter's editor behind it.
        linked = bar.LinkedEditor() == &form.RtPreview1();
        barOn = bar.isEnabled();
        for (const auto& icon : bar.Icons()) {
            // The names go into a vector because the order of the buttons is checked too; the
            // states are kept by name in maps, where order does not matter.
            names.push_back(icon.Name);
            enabledAtStart[icon.Name] = icon.Button->isEnabled();
        }
        // The page step goes from page 1 to page 2 of two. Zooming in and then out is expected to
        // leave the enabled states alone, so the two page buttons are the only difference at the
        // end.
        for (const char* name : {"RTI_NEXTPAGE", "RTI_ZOOMIN", "RTI_ZOOMOUT"}) {
            QToolButton* button = form.findChild<QToolButton*>(name);
            ASSERT_NE(button, nullptr) << name;
            QTest::mouseClick(button, Qt::LeftButton);
            downAfterClick[name] = button->isChecked();
        }
        for (const auto& icon : bar.Icons()) enabledAtEnd[icon.Name] = icon.Button->isEnabled();
        // Printer setup runs the program's printer setup dialog.
        testing::OnModal<PrinterSetupDialog>([&](PrinterSetupDialog& setup) {
            setupShown = true;
            setup.reject();
        });
        // The setup dialog opens on top of the preview and the click does not return until it is
        // closed, which is why its handler is set inside this one and before the click.
        QTest::mouseClick(bar.ButtonOf(richtext::kViewPrintGroup, 2), Qt::LeftButton);
        setupDown = bar.ButtonOf(richtext::kViewPrintGroup, 2)->isChecked();
        form.reject();
    });
    Trigger("PrintPreview1");
    EXPECT_TRUE(linked);
    EXPECT_TRUE(barOn);
    EXPECT_TRUE(setupShown);
    EXPECT_FALSE(setupDown);
    EXPECT_EQ(names,
              (std::vector<std::string>{"RTI_EXIT", "RTI_ZOOMOUT", "RTI_ZOOMIN", "RTI_PRIORPAGE",
                                        "RTI_NEXTPAGE", "RTI_PRINT", "RTI_PRINTSETUP"}));
    const std::map<std::string, bool> atStart = {{"RTI_EXIT", true},      {"RTI_ZOOMOUT", true},
                                                 {"RTI_ZOOMIN", true},    {"RTI_PRIORPAGE", false},
                                                 {"RTI_NEXTPAGE", true},  {"RTI_PRINT", true},
                                                 {"RTI_PRINTSETUP", true}};
    EXPECT_EQ(enabledAtStart, atStart);
    // On the last page of two: next page off, prior page on.
    std::map<std::string, bool> atEnd = atStart;
    atEnd["RTI_PRIORPAGE"] = true;
    atEnd["RTI_NEXTPAGE"] = false;
    EXPECT_EQ(enabledAtEnd, atEnd);
    // Command buttons are released once their command ran.
    for (const auto& [name, down] : downAfterClick) EXPECT_FALSE(down) << name;
}

// In the preview's first, default size its tool bar shows the commands' pictures on one row.
TEST_F(DocumentToolsTest, PrintPreviewToolbarShowsGlyphsOnOneRow) {
    Load(1);
    // Collects the distinct top positions of the buttons: one entry means one row.
    std::set<int> rows;
    int pictures = 0, buttons = 0, barHeight = 0, buttonHeight = 0;
    testing::OnModal<letters::TPrtPreviewForm>([&](letters::TPrtPreviewForm& form) {
        // Pending layout and resize events run first, as positions and heights read before them
        // may not be the final ones.
        QApplication::processEvents();
        const auto& bar = form.RtToolBar1();
        barHeight = bar.height();
        for (const auto& icon : bar.Icons()) {
            ++buttons;
            rows.insert(icon.Button->y());
            buttonHeight = icon.Button->height();
            // A picture alone is not enough: the button must also be in the icon-only style, or it
            // could show its text instead.
            if (!icon.Button->icon().isNull() &&
                icon.Button->toolButtonStyle() == Qt::ToolButtonIconOnly)
                ++pictures;
        }
        form.reject();
    });
    Trigger("PrintPreview1");
    // The count is fixed first, because a bar without buttons would satisfy the next check with 0
    // == 0.
    EXPECT_EQ(buttons, 7);
    EXPECT_EQ(pictures, buttons);
    EXPECT_EQ(rows.size(), 1u);
    // A bar lower than two buttons has no room for a second row, even an empty one.
    EXPECT_LT(barHeight, 2 * buttonHeight);
}

// The preview is opened twice in one program: the first handler changes the size and closes with
// reject(), the second only reads the size it is given.
TEST_F(DocumentToolsTest, PrintPreviewOpensWhereItWasLeft) {
    Load(1);
    QSize first, second;
    testing::OnModal<letters::TPrtPreviewForm>([&](letters::TPrtPreviewForm& form) {
        first = form.size();
        // Differs from the default 440 x 460 in both directions, so the second opening cannot
        // match by chance.
        form.resize(610, 520);
        form.reject();
    });
    Trigger("PrintPreview1");
    testing::OnModal<letters::TPrtPreviewForm>([&](letters::TPrtPreviewForm& form) {
        second = form.size();
        form.reject();
    });
    Trigger("PrintPreview1");
    EXPECT_EQ(first, QSize(440, 460));
    EXPECT_EQ(second, QSize(610, 520));
}

TEST_F(DocumentToolsTest, GotoIsClampedToTheDocumentsPages) {
    Load(3);
    struct Case {
        const char* typed;
        int page;  // 0-based, where the caret lands
    };
    // The cases share one letter of three pages, and the caret stays where the previous case left
    // it. "99" is cut to page 3, index 2; "0" is raised to page 1, index 0; no number at all also
    // means page 1.
    const Case cases[] = {{"", 0}, {"2", 1}, {"3", 2}, {"99", 2}, {"0", 0}};
    for (const Case& c : cases) {
        testing::OnModal<letters::TGotoForm>([&](letters::TGotoForm& form) {
            form.Edit1().setText(c.typed);
            // The caption repeats the text as typed, so it says 99 even for a letter of three
            // pages. The limit is applied when the button is clicked.
            EXPECT_EQ(form.GotoCMD().text(), QString("&Go to Page Number  ") + c.typed);
            form.GotoCMD().click();
        });
        Trigger("Goto1");
        EXPECT_EQ(Editor().GetCaretPage(), c.page) << c.typed;
    }
}

// Works on the form alone, without showing it. With 3 pages, a step down at 1 stays at 1, and
// three steps up go 2, 3 and again 3.
TEST_F(DocumentToolsTest, GotoSpinStaysWithinTheDocument) {
    testing::EnsureQtApp();
    letters::TGotoForm form(3);
    form.SpinDown();
    EXPECT_EQ(form.Edit1().text(), "1");
    form.SpinUp();
    form.SpinUp();
    form.SpinUp();
    EXPECT_EQ(form.Edit1().text(), "3");
    letters::TGotoForm empty(0);
    // A document of 0 pages counts as having 1, so the range from 1 to the highest page is not
    // empty. Text that is no number is taken as page 1.
    EXPECT_EQ(empty.HighestPage(), 1);
    EXPECT_EQ(letters::TGotoForm::ClampedPage("abc", 5), 1);
}

// A folder of letters with a sub-folder and a symbolic link back up (a loop).
class FileSearchTest : public DocumentToolsTest {
  protected:
    // The upper-case extension of a.RTF tests that case is ignored, and the .doc and .txt files
    // must stay out of a search with the default mask.
    FileSearchTest() {
        fs::create_directories(Root() / "sub");
        WriteText(Root() / "b.rtf", Letter(1));
        WriteText(Root() / "a.RTF", Letter(1));
        WriteText(Root() / "sub" / "c.rtf", Letter(1));
        WriteText(Root() / "note.doc", "not a letter");
        WriteText(Root() / "notes.txt", "plain");
        // docs/sub/loop leads back to docs, so a search that followed links would go on through
        // docs/sub/loop/sub/loop without end. The link needs the sub folder, made above.
        fs::create_directory_symlink(Root(), Root() / "sub" / "loop");
    }
    fs::path Root() const { return scratch.path() / "docs"; }
    QStringList Listed(TSearchDiaForm& form) {
        QStringList out;
        for (int i = 0; i < form.lbFileresults().count(); ++i)
            out << form.lbFileresults().item(i)->text();
        return out;
    }
    // Rows are found by the full path, so the search must have run and listed the file. The
    // assertion also keeps found[0] from being read in an empty list.
    void Select(TSearchDiaForm& form, const fs::path& file) {
        const auto found =
            form.lbFileresults().findItems(QString::fromStdString(file.string()), Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1) << file;
        form.lbFileresults().setCurrentItem(found[0]);
    }
};

TEST_F(FileSearchTest, FindsFolderMatchesFirstWithoutChangingTheCurrentFolderOrLooping) {
    const fs::path before = fs::current_path();
    TSearchDiaForm form(dialogs, QString::fromStdString(Root().string()), {}, {});
    form.SearchClick();
    // The start folder's own files come first and those of the sub-folder after them. That c.rtf
    // is listed once shows that the link was not followed.
    EXPECT_EQ(Listed(form), (QStringList{QString::fromStdString((Root() / "a.RTF").string()),
                                         QString::fromStdString((Root() / "b.rtf").string()),
                                         QString::fromStdString((Root() / "sub/c.rtf").string())}));
    // The current folder belongs to the whole process; a search that moved it would change what
    // relative paths mean everywhere else.
    EXPECT_EQ(fs::current_path(), before);
    EXPECT_FALSE(form.Stopped());
    EXPECT_FALSE(form.pnlWarning().isVisible());
}

// The folder list opens on the start folder, read and scrolled into view, however deep it lies.
TEST_F(FileSearchTest, TheFolderListShowsTheStartFolder) {
    for (int i = 0; i < 60; ++i) fs::create_directory(Root() / ("folder" + std::to_string(i)));
    fs::path deep = Root();
    for (const char* part : {"zone", "two", "three"}) deep /= part;
    fs::create_directories(deep);
    const QString folder = QString::fromStdString(deep.string());
    // The folder is handed over with a slash at its end, while Folder() and the tree are expected
    // to give it without one.
    TSearchDiaForm form(dialogs, {}, folder + "/", {});
    QTreeView& tree = form.dirboxSearch();
    const auto* model = static_cast<const QFileSystemModel*>(tree.model());
    const QModelIndex root = model->index(QString::fromStdString(Root().string()));
    QString shownFolder;
    bool inSight = false;
    // Shown as the program shows it; looked at once every folder beside the way down is read.
    QTimer::singleShot(0, &form, [&] {
        // 62 is the 60 numbered folders plus "sub" and "zone". The files beside them are not
        // counted, as the model lists folders alone.
        if (QTest::qWaitFor([&] { return model->rowCount(root) == 62; }, 5000)) {
            // Leaves the view time to lay out the rows and scroll after the last of them has
            // arrived.
            QTest::qWait(100);
            const QModelIndex current = tree.currentIndex();
            shownFolder = model->filePath(current);
            // Both rectangles are in the viewport's coordinates, and the whole row must lie
            // inside: a row cut off at the edge does not count as in sight.
            inSight = tree.viewport()->rect().contains(tree.visualRect(current));
        }
        // Reached after a timeout too, so exec() returns and the checks fail instead of the test
        // hanging.
        form.reject();
    });
    form.exec();
    EXPECT_EQ(shownFolder, folder);
    EXPECT_TRUE(inSight);
    EXPECT_EQ(form.Folder(), folder);
}

// The timer can only fire while SearchClick() lets events run, so this also shows that the search
// does so. It is stopped after the first of the three matches, and that one stays listed.
TEST_F(FileSearchTest, StopKeepsWhatWasFound) {
    TSearchDiaForm form(dialogs, QString::fromStdString(Root().string()), {}, {});
    QTimer::singleShot(0, &form, [&] { form.StopClick(); });
    form.SearchClick();
    EXPECT_TRUE(form.Stopped());
    EXPECT_EQ(Listed(form).size(), 1);
}

TEST_F(FileSearchTest, AnEmptyMaskIsReported) {
    TSearchDiaForm form(dialogs, QString::fromStdString(Root().string()), {}, {});
    form.edFileMask().clear();
    // The answer is queued beforehand, because the message is shown and answered inside
    // SearchClick().
    dialogs.Answer("OK");
    form.SearchClick();
    ASSERT_EQ(dialogs.Messages().size(), 1u);
    EXPECT_EQ(dialogs.Messages()[0].text, "Enter a file name to search for");
}

TEST_F(FileSearchTest, ThePreviewReadsNoMoreThanTheFileHasAndAtMostTenThousandBytes) {
    std::string longText;
    // Whole numbered words are added until the text has at least 20000 bytes, twice what the
    // preview may read.
    for (int i = 0; longText.size() < 20000; ++i) longText += "word" + std::to_string(i) + " ";
    WriteText(Root() / "long.txt", longText);
    WriteText(Root() / "mid.txt", longText.substr(0, 1500));
    TSearchDiaForm form(dialogs, QString::fromStdString(Root().string()), {}, {});
    form.edFileMask().setText("*.txt");
    form.SearchClick();
    Select(form, Root() / "mid.txt");
    form.PreviewClick();
    // Exactly the file's 1500 bytes: a preview that handed on a whole fixed-size buffer would show
    // more.
    EXPECT_EQ(form.RtRTF().GetPlainText().size(), 1500u);
    Select(form, Root() / "long.txt");
    form.PreviewClick();
    EXPECT_EQ(form.RtRTF().GetPlainText().size(), 10000u);
}

TEST_F(FileSearchTest, OpenAndDoubleClickApplyTheSameExtensionRule) {
    TSearchDiaForm form(dialogs, QString::fromStdString(Root().string()), {}, {});
    // The mask has to be widened, as the default one does not list note.doc.
    form.edFileMask().setText("*.*");
    form.SearchClick();
    const std::string doc = (Root() / "note.doc").string();
    // The message names the extension in capitals although the file has it in small letters.
    const std::string expected =
        doc + " has an extension of \".DOC.\r\n.DOC isn't a valid Larkspur document extension";
    Select(form, Root() / "note.doc");
    dialogs.Answer("OK");
    form.OpenClick();
    dialogs.Answer("OK");
    form.ResultDoubleClick();
    ASSERT_EQ(dialogs.Messages().size(), 2u);
    EXPECT_EQ(dialogs.Messages()[0].text, expected);
    EXPECT_EQ(dialogs.Messages()[1].text, expected);
    // Still empty after both refusals, so the name found below can only come from the accepted
    // file.
    EXPECT_TRUE(form.ChosenFile().isEmpty());
    Select(form, Root() / "sub" / "c.rtf");
    form.ResultDoubleClick();
    EXPECT_EQ(form.ChosenFile().toStdString(), (Root() / "sub" / "c.rtf").string());
    EXPECT_EQ(form.result(), QDialog::Accepted);
}

// The same file is offered twice: "No" must leave it in place, and "Yes" must move it, so it is
// looked for both in its old place and in the trash.
TEST_F(FileSearchTest, DeletingAsksAndMovesTheFileToTheTrash) {
    TSearchDiaForm form(dialogs, QString::fromStdString(Root().string()), {}, {});
    form.SearchClick();
    Select(form, Root() / "b.rtf");
    dialogs.Answer("No");
    form.DeleteFile1Click();
    EXPECT_TRUE(fs::exists(Root() / "b.rtf"));
    dialogs.Answer("Yes");
    form.DeleteFile1Click();
    EXPECT_FALSE(fs::exists(Root() / "b.rtf"));
    EXPECT_TRUE(fs::exists(scratch.path() / "xdg" / "Trash" / "files" / "b.rtf"));
    // At least two, since there is one question for each click; the text is checked on the first.
    ASSERT_GE(dialogs.Messages().size(), 2u);
    EXPECT_EQ(dialogs.Messages()[0].text, "Are you sure you want to send 'b.rtf' to the Trash?");
}

// Goes through three rounds on one form: no file selected, an empty name, and a valid name. The
// two refused rounds must leave a.RTF in place for the third.
TEST_F(FileSearchTest, RenamingAsksForANameInTheSameFolder) {
    TSearchDiaForm form(dialogs, QString::fromStdString(Root().string()), {}, {});
    form.SearchClick();
    dialogs.Answer("OK");
    form.RenameFile1Click();
    EXPECT_EQ(dialogs.Messages().back().text, "Select a file in the Filelist to rename");
    Select(form, Root() / "a.RTF");
    QString offered;
    // The runner stands in for showing the dialog: it fills the fields and returns the dialog code
    // that the form then acts on.
    form.SetRenameRunner([&](TGetRenameForm& rename) {
        offered = rename.Edit1().text();
        rename.Edit1().clear();
        return int(QDialog::Accepted);
    });
    dialogs.Answer("OK");
    form.RenameFile1Click();
    EXPECT_EQ(offered, "a.RTF");
    EXPECT_EQ(dialogs.Messages().back().text, "You must enter a new filename");
    form.SetRenameRunner([&](TGetRenameForm& rename) {
        // A bare name without a folder; the file is then expected next to the old one.
        rename.Edit1().setText("first.rtf");
        return int(QDialog::Accepted);
    });
    form.RenameFile1Click();
    EXPECT_TRUE(fs::exists(Root() / "first.rtf"));
    EXPECT_FALSE(fs::exists(Root() / "a.RTF"));
}

TEST_F(FileSearchTest, TheMenuItemOpensTheChosenFileInTheDocumentWindow) {
    // Replaces the fixture's one-page letter with one of two pages, so the page count at the end
    // proves that this file was loaded.
    WriteText(Root() / "sub" / "c.rtf", Letter(2));
    // Leaves the open letter without unsaved changes before another one takes its place.
    Memo().Editor().SetModified(false);
    testing::OnModal<TSearchDiaForm>([&](TSearchDiaForm& form) {
        form.SetFolder(QString::fromStdString(Root().string()));
        form.SearchClick();
        Select(form, Root() / "sub" / "c.rtf");
        form.OpenClick();
    });
    Trigger("SearchForFiles1");
    EXPECT_EQ(Memo().LastFileName(), (Root() / "sub" / "c.rtf").string());
    EXPECT_EQ(Editor().GetPageCount(), 2);
}

// The mask must cover the whole name, so "a.rtf.bak" fails "*.rtf". "*.*" takes names without a
// dot as well, and a name that starts with a dot is not matched by a leading star.
TEST(FileMask, MatchesLikeTheOpenDialogs) {
    struct Case {
        const char* name;
        const char* mask;
        bool match;
    };
    const Case cases[] = {{"a.rtf", "*.rtf", true},      {"A.RTF", "*.rtf", true},
                          {"a.rtf.bak", "*.rtf", false}, {"readme", "*.*", true},
                          {"x.txt", "?.txt", true},      {".hidden.rtf", "*.rtf", false}};
    for (const Case& c : cases) EXPECT_EQ(MatchesFileMask(c.name, c.mask), c.match) << c.name;
}

}  // namespace
}  // namespace lks::shell
