// Print List and Print Tags of the program as it ships, printing to PDF (LARKSPUR_PRINT_TO_PDF
// stands for the printer): every page of the file is read back with poppler and each merged
// letter must hold every paragraph of the letter, its fields filled with its record's values,
// on the letter's own paper.
#include "addresses/address_data_module.h"
#include "addresses/open_address_table.h"
#include "tabledb/table.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "letters/memo_form.h"
#include "letters/merge_fields_form.h"
#include "richtext/editor/qt/custom_rtf_edit.h"
#include "shell/address_table_data_module.h"
#include "shell/documents/document_tab_commands.h"
#include "shell/main_form.h"
#include "tests/pdf_text_lines.h"
#include "tests/shell/address_table_form_support.h"
#include "tests/shell/program_fixture.h"

namespace lks::shell {
namespace {

struct Person {
    std::string first, last, address, city, tag;
};

const std::vector<Person> kPeople = {
    {"Ann", "Lee", "12 Oak Street", "Lodi", "T"},
    {"Bob", "Moe", "7 Elm Road", "Galt", ""},
    {"Cy", "North", "3 Pine Lane", "Ione", "T"},
};

// The letter's paragraphs for one person; the first and the last hold no field.
std::vector<QString> LetterFor(const Person& p) {
    return {"Larkspur Mailings, Spring Sale",
            QString::fromStdString("Dear " + p.first + " " + p.last + ","),
            QString::fromStdString(p.address), QString::fromStdString(p.city),
            "Thank you for your order."};
}

// The page sizes pdfinfo gives, in points, page by page ("612 x 792").
std::vector<QString> PdfPageSizes(const QString& pdf, int pages) {
    QProcess process;
    process.start("pdfinfo", {"-f", "1", "-l", QString::number(pages), pdf});
    EXPECT_TRUE(process.waitForFinished(30000));
    std::vector<QString> sizes;
    const QRegularExpression size(R"(^Page\s+\d+ size:\s+([\d.]+ x [\d.]+) pts)");
    for (const QString& line : QString::fromUtf8(process.readAllStandardOutput()).split('\n')) {
        const QRegularExpressionMatch match = size.match(line);
        if (match.hasMatch()) sizes.push_back(match.captured(1));
    }
    return sizes;
}

class MergePrintTest : public testing::ProgramTest, public ::testing::WithParamInterface<bool> {
  protected:
    MergePrintTest() {
        pdf = out.path() + "/merge.pdf";
        qputenv("LARKSPUR_PRINT_TO_PDF", pdf.toUtf8());
        TMainForm& form = Start();
        form.SelectTab(MainTab::Database);
        tabledb::TLksTable& table = Table();
        while (table.Active() && !table.IsEmpty()) {
            table.First();
            table.Delete();
        }
        for (const Person& p : kPeople) {
            table.Append();
            table.FieldByName("FIRST").SetAsString(p.first);
            table.FieldByName("LAST").SetAsString(p.last);
            table.FieldByName("ADDRESS1").SetAsString(p.address);
            table.FieldByName("CITY").SetAsString(p.city);
            table.FieldByName("TAG").SetAsString(p.tag);
            table.Post();
        }
    }
    ~MergePrintTest() override {
        program.reset();
        qunsetenv("LARKSPUR_PRINT_TO_PDF");
    }

    tabledb::TLksTable& Table() { return program->AddressTable().Module().tblAddress(); }
    letters::TMemoForm& Memo() { return dynamic_cast<letters::TMemoForm&>(*Form().MemoForm()); }
    void Trigger(const char* item) { Form().MenuAction(item)->trigger(); }

    void Type(std::u16string_view text) { Memo().Editor().InputText(text); }
    void Field(QListWidget& list, const char* entry) {
        const auto found = list.findItems(entry, Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1) << entry;
        list.setCurrentItem(found.front());
        program->DocumentTab().FieldsForm()->findChild<QPushButton*>("btnInsert")->click();
    }

    // Typed as a user types it, the fields chosen in the Mail Merge Fields window.
    void WriteLetter() {
        Form().SelectTab(MainTab::Documents);
        Trigger("New1");
        Trigger("MailMergeField1");
        letters::TMergeFieldsForm* picker = program->DocumentTab().FieldsForm();
        ASSERT_NE(picker, nullptr);
        Type(u"Larkspur Mailings, Spring Sale\rDear ");
        Field(picker->Person(), "First Name");
        Type(u" ");
        Field(picker->Person(), "Last Name");
        Type(u",\r");
        Field(picker->Address(), "Address# 1");
        Type(u"\r");
        Field(picker->Address(), "City");
        Type(u"\rThank you for your order.");
    }

    // The lines of the printed file, page by page; each print job writes a file of its own.
    std::vector<std::vector<QString>> PrintedPages(const QString& file) {
        std::vector<std::vector<QString>> pages(
            static_cast<std::size_t>(std::max(lks::testing::PdfPageCount(file), 0)));
        for (const lks::testing::FoundLine& line : lks::testing::ReadPdfLines(file))
            if (line.page < static_cast<int>(pages.size()))
                pages[static_cast<std::size_t>(line.page)].push_back(line.text);
        return pages;
    }

    // Print List, Yes to the question and OK to the count: one whole letter a page, each
    // person's own.
    void PrintListOfEveryLetter() {
        dialogs.Answer("Yes");
        dialogs.Answer("OK");
        Trigger("PrintList2");
        const std::vector<std::vector<QString>> pages = PrintedPages(pdf);
        ASSERT_EQ(pages.size(), kPeople.size());
        for (std::size_t i = 0; i < kPeople.size(); ++i)
            EXPECT_EQ(pages[i], LetterFor(kPeople[i])) << "letter " << i;
    }

    QTemporaryDir out;
    QString pdf;
};

// Every page of the run is one letter, whole: the paragraphs without fields too.
TEST_P(MergePrintTest, EveryMergedLetterHoldsEveryParagraphOfTheLetter) {
    WriteLetter();
    Trigger(GetParam() ? "ReformatEachLetter1" : "FastMergenoreformatting1");
    PrintListOfEveryLetter();

    // Print Tags prints the tagged records' letters alike.
    dialogs.Answer("Yes");
    dialogs.Answer("OK");
    Trigger("PrintTags2");
    const std::vector<std::vector<QString>> tagged = PrintedPages(out.path() + "/merge-2.pdf");
    ASSERT_EQ(tagged.size(), 2u);
    EXPECT_EQ(tagged[0], LetterFor(kPeople[0]));
    EXPECT_EQ(tagged[1], LetterFor(kPeople[2]));
}

INSTANTIATE_TEST_SUITE_P(ReformatAndFastMerge, MergePrintTest, ::testing::Bool());

class MergePaperTest : public MergePrintTest {};

// The letter's paper rules the merge from the first run after the start, whatever the
// printer's own paper is.
TEST_F(MergePaperTest, TheFirstMergePrintsOnTheLettersPaper) {
    WriteLetter();
    const auto& header = Memo().Editor().RtfText().Header();
    ASSERT_EQ(header.PageWidth(), 12240);  // Letter, 8.5 by 11 inches
    ASSERT_EQ(header.PageHeight(), 15840);
    dialogs.Answer("Yes");
    dialogs.Answer("OK");
    Trigger("PrintList2");
    EXPECT_EQ(PdfPageSizes(pdf, 3), (std::vector<QString>(3, "612 x 792")));
}

// Print List walks the table; the record the user stood on is current again afterwards.
TEST_F(MergePaperTest, PrintListGivesTheCurrentRecordBack) {
    WriteLetter();
    Form().SelectTab(MainTab::Database);
    tabledb::TLksTable& table = Table();
    table.First();
    table.Next();
    ASSERT_EQ(table.FieldByName("LAST").AsString(), "Moe");
    Form().SelectTab(MainTab::Documents);
    dialogs.Answer("Yes");
    dialogs.Answer("OK");
    Trigger("PrintList2");
    ASSERT_EQ(PrintedPages(pdf).size(), 3u);
    EXPECT_EQ(table.FieldByName("LAST").AsString(), "Moe");
}

// Another copy of the program sharing the data folder leaves the table's configuration record
// in the table when it closes it; that record is no address and gets no letter, tagged or not.
TEST_F(MergePaperTest, TheConfigurationRecordAnotherCopyLeftGetsNoLetter) {
    testing::AddConfigRecordAsAnotherCopy(
        program->AddressTable().Module().OpenTable().AddressFileName(), "T");
    WriteLetter();
    for (const char* item : {"PrintList2", "PrintTags2"}) {
        dialogs.Answer("Yes");
        dialogs.Answer("OK");
        Trigger(item);
    }
    const std::vector<std::vector<QString>> pages = PrintedPages(pdf);
    ASSERT_EQ(pages.size(), kPeople.size());
    for (std::size_t i = 0; i < kPeople.size(); ++i)
        EXPECT_EQ(pages[i], LetterFor(kPeople[i])) << "letter " << i;
    const std::vector<std::vector<QString>> tagged = PrintedPages(out.path() + "/merge-2.pdf");
    ASSERT_EQ(tagged.size(), 2u);
    EXPECT_EQ(tagged[0], LetterFor(kPeople[0]));
    EXPECT_EQ(tagged[1], LetterFor(kPeople[2]));
    const std::string file =
        std::filesystem::path(program->AddressTable().Module().OpenTable().AddressFileName())
            .filename()
            .string();
    const std::vector<std::string> asked = Messages();
    EXPECT_NE(
        std::find(asked.begin(), asked.end(), "Print all 2 tagged records from " + file + "?"),
        asked.end());
}

// The page numbers of the settings print on every merged letter, each letter counted from
// its own first page, as File > Print numbers the letter.
TEST_F(MergePaperTest, MergedLettersCarryThePageNumbers) {
    std::ofstream(Ini(), std::ios::app) << "\n[PAGE NUMBERS]\nPrint Page Numbers=1\nStart Page=1\n"
                                           "Text After pg#=of the letter\n";
    WriteLetter();
    for (const char* item : {"PrintList2", "PrintTags2"}) {
        dialogs.Answer("Yes");
        dialogs.Answer("OK");
        Trigger(item);
    }
    for (const auto& [file, letters] :
         {std::pair{pdf, kPeople.size()}, std::pair{out.path() + "/merge-2.pdf", std::size_t{2}}}) {
        const std::vector<std::vector<QString>> pages = PrintedPages(file);
        ASSERT_EQ(pages.size(), letters) << file.toStdString();
        for (const std::vector<QString>& page : pages)
            EXPECT_NE(std::find(page.begin(), page.end(), "page 1 of the letter"), page.end())
                << file.toStdString();
    }
}

// Keys pressed while the letters print go nowhere: the printed letters are the letter as the
// window showed it when the run began, and the letter afterwards is that letter still.
TEST_F(MergePaperTest, KeysPressedDuringTheRunChangeNeitherTheLettersNorTheLetter) {
    WriteLetter();
    richtext::TRtCustomRtfEdit& editor = Memo().Editor();
    // The letter's text, its fields shown by their markers and display texts.
    const auto text = [&editor] {
        std::string& format = editor.RtfText().Options().TextSaveFormat;
        const std::string saved = format;
        format = "ANSI";
        std::ostringstream out;
        editor.RtfText().SaveToStream(out);
        format = saved;
        return out.str();
    };
    const std::string before = text();
    ASSERT_NE(before.find("Dear %<<First_Name>>"), std::string::npos) << before;
    // Handled by the run's own event loop, between two letters.
    for (const char* key : {"Q", "Z"})
        QCoreApplication::postEvent(&editor, new QKeyEvent(QEvent::KeyPress, key[0], Qt::NoModifier,
                                                           QString::fromLatin1(key)));
    PrintListOfEveryLetter();
    QCoreApplication::processEvents();
    EXPECT_EQ(text(), before);
    // Typing works again once the run is over.
    QTest::keyClicks(&editor, "Q");
    EXPECT_NE(text(), before);
}

// Another document opened while the letters print (dropped on the window, or opened from the
// file manager, which hands it to the running program) does not take the letter's place:
// every letter of the run is the merge letter, and afterwards the window shows the letter
// under its own name, so that a save cannot write it over the other document. The letter's
// tool panels, whose commands would open, print or change it, are off meanwhile.
TEST_F(MergePaperTest, NoOtherDocumentOpensWhileTheLettersPrint) {
    WriteLetter();
    const std::string letter = (out.path() + "/letter.rtf").toStdString();
    {
        std::ofstream file(letter, std::ios::binary);
        Memo().Editor().RtfText().SaveToStream(file);
    }
    ASSERT_TRUE(Memo().LoadDocumentFile(letter));
    const std::string other = (out.path() + "/other.rtf").toStdString();
    std::ofstream(other) << "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 Other letter\\par}";
    std::string refused;
    std::vector<std::string> toolsOn;
    // Between two letters of the run:
    QTimer::singleShot(0, [&] {
        for (const char* name :
             {"OpenCMD", "NewCMD", "SaveCMD", "PrintCMD", "PrtPreviewCMD", "FaxCMD"})
            if (auto* tool = Memo().findChild<QToolButton*>(name);
                tool == nullptr || tool->isEnabled())
                toolsOn.emplace_back(name);
        const std::size_t asked = dialogs.Messages().size();
        Form().appmessage(QString::fromStdString(other));
        if (dialogs.Messages().size() > asked) refused = dialogs.Messages().back().text;
    });
    dialogs.Answer("Yes");
    dialogs.Answer("OK");
    dialogs.Answer("OK");
    Trigger("PrintList2");
    EXPECT_EQ(refused,
              "Larkspur is still printing the letter to the addresses. Open or start another "
              "document once that has finished.");
    EXPECT_EQ(toolsOn, std::vector<std::string>{});
    const std::vector<std::vector<QString>> pages = PrintedPages(pdf);
    ASSERT_EQ(pages.size(), kPeople.size());
    for (std::size_t i = 0; i < kPeople.size(); ++i)
        EXPECT_EQ(pages[i], LetterFor(kPeople[i])) << "letter " << i;
    EXPECT_EQ(Memo().LastFileName(), letter);
    EXPECT_FALSE(Memo().IsModified());
    // Once the run is over, the tools are back, each as the letter allows (nothing to undo,
    // nothing selected to cut), and the other document opens.
    auto* open = Memo().findChild<QToolButton*>("OpenCMD");
    ASSERT_NE(open, nullptr);
    EXPECT_TRUE(open->isEnabled());
    EXPECT_FALSE(Form().MenuAction("Undo1")->isEnabled());
    EXPECT_FALSE(Memo().findChild<QToolButton*>("UndoCMD")->isEnabled());
    EXPECT_FALSE(Memo().findChild<QToolButton*>("RTI_CUT")->isEnabled());
    dialogs.Answer(other);
    open->click();
    EXPECT_EQ(Memo().LastFileName(), other);
}

}  // namespace
}  // namespace lks::shell
