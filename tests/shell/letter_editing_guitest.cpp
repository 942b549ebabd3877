// Writing a letter in the program as it ships, with the keyboard: a style switched off stays
// off on the next line.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <string>

#include "letters/memo_form.h"
#include "richtext/document/paragraph.h"
#include "richtext/editor/qt/custom_rtf_edit.h"
#include "shell/main_form.h"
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

}  // namespace
}  // namespace lks::shell
