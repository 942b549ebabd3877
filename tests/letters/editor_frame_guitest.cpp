// The editor frame a window builds with its own tool list: the parts it lays out, the editor
// keys, the zoom box and the picture rules.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QImage>
#include <QKeyEvent>
#include <QPixmap>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidget>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <vector>

#include "letters/editor_frame.h"
#include "platform/scripted_dialogs.h"
#include "richtext/document/picture_object.h"
#include "richtext/editor/qt/rich_text.h"
#include "richtext/editor/qt/ruler.h"
#include "richtext/editor/qt/tool_panel.h"
#include "tests/platform/scratch_folder.h"
#include "tests/qt_test_application.h"

namespace lks::letters {
namespace {

namespace fs = std::filesystem;

class EditorFrameTest : public ::testing::Test {
  protected:
    EditorFrame& Make(const EditorFrameSetup& setup) {
        frame_ = new EditorFrame(window_, dialogs, setup);
        frame_->AddTools(EditorPanel::Format, {"RTI_BOLD", "RTI_CENTER", "cmboZoom"});
        frame_->LayOut(*new QVBoxLayout(&window_));
        window_.resize(700, 500);
        window_.show();
        return *frame_;
    }
    std::string Picture(const char* name, int width, int height) {
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(Qt::darkBlue);
        const fs::path file = scratch.path() / name;
        EXPECT_TRUE(image.save(QString::fromStdString(file.string())));
        return file.string();
    }
    std::vector<std::pair<int, int>> PictureSizes() {
        std::vector<std::pair<int, int>> sizes;
        for (const auto& record : frame_->Editor().RtfText().TextObjects())
            if (dynamic_cast<const richtext::TRtOImage*>(record.Object.get()) != nullptr)
                sizes.emplace_back(record.Width, record.Height);
        return sizes;
    }

    // Made before any widget member: the window below needs the application.
    QApplication& application_ = lks::testing::TestApplication();
    lks::testing::ScratchFolder scratch;
    platform::ScriptedDialogs dialogs;
    QWidget window_;
    EditorFrame* frame_ = nullptr;
};

TEST_F(EditorFrameTest, TheWindowGetsTheToolsItListsAndThePartsItAsksFor) {
    EditorFrameSetup setup;
    setup.editorName = "WP1";
    setup.verticalRuler = true;
    EditorFrame& frame = Make(setup);
    EXPECT_FALSE(frame.AddTool(EditorPanel::Format, "NoSuchTool"));
    EXPECT_EQ(frame.Editor().objectName(), "WP1");
    // The main panel has no tools: it is not shown; the format panel has only those listed.
    EXPECT_TRUE(frame.MainToolPanel().isHidden());
    EXPECT_FALSE(frame.FormatToolPanel().isHidden());
    EXPECT_NE(frame.FormatToolPanel().findChild<QToolButton*>("RTI_BOLD"), nullptr);
    EXPECT_EQ(frame.FormatToolPanel().findChild<QToolButton*>("RTI_ITALIC"), nullptr);
    EXPECT_EQ(frame.StatusBar(), nullptr);
    ASSERT_NE(frame.VerticalRuler(), nullptr);
    // The vertical ruler stands left of the editor, the horizontal one above it.
    EXPECT_LT(frame.VerticalRuler()->geometry().right(), frame.Editor().geometry().left());
    EXPECT_LT(frame.Ruler().geometry().bottom(), frame.Editor().geometry().top());
}

TEST_F(EditorFrameTest, TheEditorKeysStyleAlignAndZoom) {
    EditorFrame& frame = Make({});
    richtext::TRtRichText& editor = frame.Editor();
    editor.setFocus();
    QTest::keyClick(&editor, Qt::Key_B, Qt::ControlModifier);
    QTest::keyClicks(&editor, "Acme");
    EXPECT_TRUE(editor.GetCurrentAttr().Style.Contains(richtext::TOneWrtStyle::afsBold));
    QTest::keyClick(&editor, Qt::Key_E, Qt::ControlModifier);
    EXPECT_EQ(editor.RtfText().Cursor().Par->Alignment(), richtext::TParAlign::paralCenter);
    QTest::keyClick(&editor, Qt::Key_R, Qt::ControlModifier);
    EXPECT_EQ(editor.RtfText().Cursor().Par->Alignment(), richtext::TParAlign::paralRight);
    QTest::keyClick(&editor, Qt::Key_Plus, Qt::ControlModifier);
    EXPECT_EQ(editor.Zooming(), 125);
    ASSERT_NE(frame.ZoomBox(), nullptr);
    EXPECT_EQ(frame.ZoomBox()->currentText(), "125");
    frame.SetZoom(25);
    QTest::keyClick(&editor, Qt::Key_Minus, Qt::ControlModifier);
    EXPECT_EQ(editor.Zooming(), 25);
    // A blank typed with Ctrl held types nothing.
    QTest::keyClick(&editor, Qt::Key_Space, Qt::ControlModifier);
    EXPECT_EQ(QString::fromStdU16String(editor.GetPlainText()).trimmed(), "Acme");
}

TEST_F(EditorFrameTest, PicturesAreSizedByTheWindowsRuleAndTheFolderIsRemembered) {
    EditorFrameSetup setup;
    setup.pictureRule = PictureRule::Letterhead;
    setup.pictureFolder = scratch.path().string();
    EditorFrame& frame = Make(setup);
    int changes = 0;
    frame.SetOnChanged([&] { ++changes; });
    fs::create_directories(scratch.path() / "logos");
    dialogs.Answer(Picture("logos/wide.png", 100, 50));
    EXPECT_TRUE(frame.ChoosePicture());
    EXPECT_EQ(dialogs.FileRequests().back().folder, scratch.path().string());
    EXPECT_EQ(frame.PictureFolder(), (scratch.path() / "logos").string());
    EXPECT_EQ(PictureSizes(), (std::vector<std::pair<int, int>>{{720, 360}}));
    EXPECT_EQ(changes, 1);
    // A file that is no picture: said, nothing inserted, nothing changed.
    const fs::path bad = scratch.path() / "bad.jpg";
    std::ofstream(bad) << "not a picture";
    dialogs.Answer("Ok");
    EXPECT_FALSE(frame.InsertPictureFile(bad.string()));
    EXPECT_EQ(dialogs.Messages().back().kind, platform::MessageKind::Error);
    EXPECT_EQ(PictureSizes().size(), 1u);
    EXPECT_EQ(changes, 1);
}

TEST_F(EditorFrameTest, TheDocumentRuleKeepsSmallPicturesAndShrinksWideOnesToSixInches) {
    EditorFrame& frame = Make({});
    // Margins of an inch leave room for six inches.
    frame.Editor().RtfText().Header().SetLeftMargin(1440);
    frame.Editor().RtfText().Header().SetRightMargin(1440);
    const int ppi = frame.Editor().RtfText().ScreenPixelsPerInch();
    EXPECT_TRUE(frame.InsertPictureFile(Picture("small.png", ppi, ppi / 2)));
    EXPECT_TRUE(frame.InsertPictureFile(Picture("wide.png", 8 * ppi, 4 * ppi)));
    EXPECT_EQ(PictureSizes(), (std::vector<std::pair<int, int>>{{1440, 720}, {8640, 4320}}));
}

// Tools whose pictures are drawn letters: they have pictures whatever the desktop's icon theme.
constexpr std::initializer_list<const char*> kLetterPictureTools = {"RTI_SUB", "RTI_SUPER",
                                                                    "RTI_TABLE"};

TEST_F(EditorFrameTest, ButtonsGetTheirPicturesWhenTheirPanelShowsAndStandCloseTogether) {
    frame_ = new EditorFrame(window_, dialogs, {});
    frame_->AddTools(EditorPanel::Format, kLetterPictureTools);
    frame_->AddTools(EditorPanel::Main, kLetterPictureTools);
    frame_->LayOut(*new QVBoxLayout(&window_));
    // The main panel is switched off, as the View menu leaves it.
    frame_->MainToolPanel().hide();
    window_.resize(700, 500);
    window_.show();

    // Each button shows its picture and stands right after the one before, as picture-sized
    // buttons do (not where their words had put them).
    const auto expectPictureRow = [](richtext::TRtToolPanel& panel) {
        const QToolButton* before = nullptr;
        for (const char* name : kLetterPictureTools) {
            const auto* button = panel.findChild<QToolButton*>(name);
            ASSERT_NE(button, nullptr) << name;
            EXPECT_FALSE(button->icon().isNull()) << name;
            EXPECT_EQ(button->toolButtonStyle(), Qt::ToolButtonIconOnly) << name;
            EXPECT_EQ(button->size(), QSize(24, 24)) << name;
            if (before != nullptr) {
                EXPECT_EQ(button->y(), before->y()) << name;
                EXPECT_EQ(button->x(), before->geometry().right() + 1 + panel.XGap()) << name;
            }
            before = button;
        }
    };
    expectPictureRow(frame_->FormatToolPanel());
    // The panel switched off has not looked its pictures up ...
    for (const char* name : kLetterPictureTools)
        EXPECT_TRUE(frame_->MainToolPanel().findChild<QToolButton*>(name)->icon().isNull());
    // ... and has them once switched on.
    frame_->MainToolPanel().show();
    expectPictureRow(frame_->MainToolPanel());
}

TEST_F(EditorFrameTest, APictureTheWindowGivesItsOwnButtonStaysWhenThePanelShows) {
    frame_ = new EditorFrame(window_, dialogs, {});
    // A button of the window's own under a name the frame has a picture for.
    QToolButton* own = frame_->AddAction(EditorPanel::Main, "RTI_TABLE", "Table", "", [] {});
    QPixmap red(16, 16);
    red.fill(Qt::red);
    const QIcon picture(red);
    own->setIcon(picture);
    frame_->LayOut(*new QVBoxLayout(&window_));
    window_.show();
    EXPECT_EQ(own->icon().cacheKey(), picture.cacheKey());
    EXPECT_EQ(own->size(), QSize(24, 24));
}

}  // namespace
}  // namespace lks::letters
