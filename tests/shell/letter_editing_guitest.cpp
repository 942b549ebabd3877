// Writing a letter in the program as it ships, with the keyboard: a style switched off stays
// off on the next line; a font picked with the mouse gives the keyboard back to the text.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QTest>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "letters/memo_form.h"
#include "letters/merge_fields_form.h"
#include "richtext/document/font_table.h"
#include "richtext/document/paragraph.h"
#include "richtext/editor/qt/custom_rtf_edit.h"
#include "shell/core/spell_settings.h"
#include "shell/main_form.h"
#include "tests/platform/scratch_folder.h"
#include "tests/shell/program_fixture.h"

namespace lks::shell {
namespace {

class LetterEditingTest : public testing::ProgramTest {
  protected:
    LetterEditingTest() {
        Start();
        Form().SelectTab(MainTab::Documents);
        Form().activateWindow();
        Editor().setFocus();
        QApplication::processEvents();
    }

    letters::TMemoForm& Memo() { return dynamic_cast<letters::TMemoForm&>(*Form().MemoForm()); }
    richtext::TRtCustomRtfEdit& Editor() { return Memo().Editor(); }

    // The attribute of each character of the text, paragraph after paragraph.
    std::vector<std::pair<char16_t, richtext::TAttr>> Characters() {
        std::vector<std::pair<char16_t, richtext::TAttr>> found;
        for (const richtext::TParagraph* p = Editor().RtfText().FirstPar(); p != nullptr;
             p = p->Next().get())
            for (const richtext::TLine* l = p->FirstLine().get(); l != nullptr; l = l->Next().get())
                for (int32_t i = 0; l->HasAttrs() && i < l->Length(); ++i)
                    found.emplace_back(l->Chars()[i], l->Attrs()[i]);
        return found;
    }
    bool Italic(const richtext::TAttr& attr) {
        return attr.Style.Contains(richtext::TOneWrtStyle::afsItalic);
    }
};

// Italic switched off before Enter is off on the next line.
TEST_F(LetterEditingTest, AStyleSwitchedOffBeforeEnterStaysOff) {
    QTest::keyClicks(&Editor(), "abc ");
    QTest::keyClick(&Editor(), Qt::Key_I, Qt::ControlModifier);
    QTest::keyClicks(&Editor(), "def");
    QTest::keyClick(&Editor(), Qt::Key_I, Qt::ControlModifier);
    QTest::keyClick(&Editor(), Qt::Key_Return);
    QTest::keyClicks(&Editor(), "ghi");
    std::string italic;
    std::string plain;
    for (const auto& [c, attr] : Characters())
        (Italic(attr) ? italic : plain) += static_cast<char>(c);
    EXPECT_EQ(italic, "def");
    EXPECT_EQ(plain, "abc ghi");
}

// A size and a font name picked with the mouse in the tool bar's boxes give the keyboard back
// to the text: the next End moves the caret and leaves the size picked, not the list's last.
TEST_F(LetterEditingTest, AFontPickedWithTheMouseGivesTheKeyboardBackToTheText) {
    struct Pick {
        const char* box;
        QString item;
    };
    const QString family = "Liberation Serif";
    for (const Pick& pick : {Pick{"cmboFontSize", " 14"}, Pick{"cmboFontName", family}}) {
        SCOPED_TRACE(pick.box);
        auto* box = Memo().findChild<QComboBox*>(pick.box);
        ASSERT_NE(box, nullptr);
        ASSERT_TRUE(box->isVisible());
        QTest::mouseClick(box, Qt::LeftButton);
        ASSERT_TRUE(box->view()->isVisible());
        // A release soon after the press that opened the list is not a pick.
        QTest::qWait(QApplication::doubleClickInterval() + 100);
        const int row = box->findText(pick.item);
        ASSERT_GE(row, 0);
        QAbstractItemView& list = *box->view();
        list.scrollTo(list.model()->index(row, 0));
        const QPoint at(list.viewport()->width() / 2,
                        list.visualRect(list.model()->index(row, 0)).center().y());
        QTest::mouseMove(list.viewport(), at);
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, at);
        QApplication::processEvents();
        EXPECT_FALSE(list.isVisible());
        EXPECT_EQ(box->currentText(), pick.item);
        EXPECT_EQ(QApplication::focusWidget(), &Editor());
        QWidget* keyboard = QApplication::focusWidget();
        ASSERT_NE(keyboard, nullptr);
        QTest::keyClicks(keyboard, "x");
        QTest::keyClick(keyboard, Qt::Key_End);
        QApplication::processEvents();
        EXPECT_EQ(box->currentText(), pick.item);
    }
    const auto characters = Characters();
    ASSERT_EQ(characters.size(), 2u);
    const richtext::FontTable& fonts = Editor().RtfText().Header().Fonts();
    for (const auto& [c, attr] : characters) {
        EXPECT_EQ(c, u'x');
        EXPECT_EQ(attr.Size, 14);
    }
    EXPECT_EQ(fonts.FontNames()[characters[1].second.FontNr], family.toStdString());
}

}  // namespace
}  // namespace lks::shell

namespace lks::shell {
namespace {

// The letter window as it ships, checking words while they are typed with the installed
// English dictionary.
class LetterWordCheckTest : public testing::ProgramTest {
  protected:
    void SetUp() override {
        const std::vector<std::string> installed = InstalledDictionaries();
        if (std::ranges::find(installed, "en_US") == installed.end())
            GTEST_SKIP() << "no English hunspell dictionary installed";
        lks::testing::WriteText(Data() / "spell.cfg", "[Speller]\nDictionary=en_US\n");
        Start();
        Form().SelectTab(MainTab::Documents);
        Form().activateWindow();
        Editor().setFocus();
        QApplication::processEvents();
    }

    letters::TMemoForm& Memo() { return dynamic_cast<letters::TMemoForm&>(*Form().MemoForm()); }
    richtext::TRtCustomRtfEdit& Editor() { return Memo().Editor(); }

    // The text of the first paragraph with "~" under each character marked misspelled.
    std::pair<std::string, std::string> MarkedText() {
        std::string chars, marks;
        const richtext::TParagraph* p = Editor().RtfText().FirstPar();
        for (const richtext::TLine* l = p->FirstLine().get(); l != nullptr; l = l->Next().get())
            for (int32_t i = 0; l->HasAttrs() && i < l->Length(); ++i) {
                const char16_t c = l->Chars()[i];
                chars += c < 128 ? static_cast<char>(c) : '?';
                marks +=
                    l->Attrs()[i].Style.Contains(richtext::TOneWrtStyle::afsMisSpelled) ? '~' : ' ';
            }
        return {chars, marks};
    }
};

// Separators typed after a misspelled word carry no mark of it; the words keep theirs.
TEST_F(LetterWordCheckTest, SeparatorsTypedAfterAMisspelledWordAreNotMarked) {
    QTest::keyClicks(&Editor(), "Dear wrngword, thnks. Yours", Qt::NoModifier, 30);
    QApplication::processEvents();
    const auto [chars, marks] = MarkedText();
    EXPECT_EQ(chars, "Dear wrngword, thnks. Yours");
    EXPECT_EQ(marks, "     ~~~~~~~~  ~~~~~       ");
}

// A merge field is no word: neither inserted nor after the letter is saved and opened again.
TEST_F(LetterWordCheckTest, MergeFieldsAreNotMarkedInsertedOrReopened) {
    QTest::keyClicks(&Editor(), "Dear ");
    ASSERT_TRUE(letters::InsertMergeField(Editor(), "<<Whole_Name>>", "WHOLE_NAME"));
    QTest::keyClicks(&Editor(), ", thnks");
    QApplication::processEvents();
    std::pair<std::string, std::string> inserted = MarkedText();
    EXPECT_EQ(inserted.first, "Dear %<<Whole_Name>>, thnks");
    EXPECT_EQ(inserted.second, "                      ~~~~~");

    const std::filesystem::path file = Data() / "field letter.rtf";
    {
        std::ofstream out(file, std::ios::binary);
        Editor().RtfText().SaveToStream(out);
    }
    ASSERT_TRUE(Memo().LoadDocumentFile(file.string()));
    QApplication::processEvents();
    const std::pair<std::string, std::string> reopened = MarkedText();
    EXPECT_EQ(reopened.first, inserted.first);
    EXPECT_EQ(reopened.second, inserted.second);
}

}  // namespace
}  // namespace lks::shell
