// The Documents tab's mail merge in the program as it ships: merge fields inserted with the
// picker over the address table's field names, and Print List and Print Tags merging the
// letter with a real address table of a thousand records. The printer is a stand-in that
// keeps each merged letter's text.
#include "addresses/address_data_module.h"
#include "tabledb/table.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "letters/device_letter_printer.h"
#include "letters/font_dialog.h"
#include "letters/font_settings.h"
#include "letters/insert_field_form.h"
#include "letters/memo_form.h"
#include "letters/merge_fields_form.h"
#include "letters/merge_print.h"
#include "letters/select_letterhead_form.h"
#include "letters/select_template_form.h"
#include "letters/wp_letterhead_form.h"
#include "mail/forms/connection_wizard.h"
#include "mail/forms/email_merge_form.h"
#include "platform/qt/help_request.h"
#include "platform/qt/qt_printer_device.h"
#include "richtext/document/picture_object.h"
#include "richtext/document/text_fields.h"
#include "richtext/editor/qt/custom_rtf_edit.h"
#include "richtext/editor/qt/find_replace_dialog.h"
#include "richtext/editor/qt/frame_object.h"
#include "richtext/editor/qt/status_bar.h"
#include "shell/address_table_data_module.h"
#include "shell/choice_form.h"
#include "shell/documents/document_tab_commands.h"
#include "shell/email_commands.h"
#include "shell/input_dlg.h"
#include "shell/main_form.h"
#include "shell/question_form.h"
#include "tests/platform_qt/offscreen_app.h"
#include "tests/shell/gui_app_support.h"
#include "tests/shell/program_fixture.h"

namespace lks::shell {
namespace {

namespace fs = std::filesystem;

void WriteText(const fs::path& file, const std::string& text) {
    std::ofstream(file, std::ios::binary) << text;
}

std::string ReadText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

struct PrintedLetters {
    std::vector<std::string> texts;
    std::vector<std::string> calls;
    int failAt = 0;
    std::function<void()> duringLetter;
};

class RecordingLetterPrinter final : public letters::MergedLetterPrinter {
  public:
    explicit RecordingLetterPrinter(PrintedLetters& out) : out_(out) {}
    void BeginLetters(std::string_view title, richtext::TRtCustomRtfEdit&) override {
        out_.calls.push_back("begin " + std::string(title));
    }
    void PrintLetter(richtext::TRtCustomRtfEdit& letter) override {
        if (out_.duringLetter) out_.duringLetter();
        if (out_.failAt != 0 && static_cast<int>(out_.texts.size()) + 1 == out_.failAt)
            throw std::runtime_error("the printer is out of paper");
        EXPECT_TRUE(letter.RtfText().Settings().HideInsertpoints);
        // The fields' markers ("%") stay in the text; they do not show.
        out_.texts.push_back(
            QString::fromStdU16String(letter.GetPlainText()).remove(QChar(u'%')).toStdString());
    }
    void EndLetters(bool completed) override {
        out_.calls.push_back(completed ? "end" : "end unfinished");
    }

  private:
    PrintedLetters& out_;
};

class DocumentTabTest : public testing::ProgramTest {
  protected:
    DocumentTabTest() {
        // A printer is set up (PDF files); most tests take the letters on the recording printer
        // below.
        places.makePrinter = [this] {
            return std::make_unique<platform::QtPrinterDevice>(
                QString::fromStdString((scratch.path() / "printer.pdf").string()));
        };
        TMainForm& form = Start();
        form.SelectTab(MainTab::Database);
        // Only the test's own records.
        tabledb::TLksTable& table = Table();
        while (table.Active() && !table.IsEmpty()) {
            table.First();
            table.Delete();
        }
        program->DocumentTab().SetLetterPrinter(
            [this] { return std::make_unique<RecordingLetterPrinter>(printed); });
    }
    // The program closes while its letter printer's record is still there.
    ~DocumentTabTest() override { program.reset(); }

    tabledb::TLksTable& Table() { return program->AddressTable().Module().tblAddress(); }
    letters::TMemoForm& Memo() { return dynamic_cast<letters::TMemoForm&>(*Form().MemoForm()); }
    // The letter as it shows: the merge fields' markers ("%") are left out.
    std::string Plain() {
        return QString::fromStdU16String(Memo().Editor().GetPlainText())
            .remove(QChar(u'%'))
            .toStdString();
    }
    void Trigger(const char* item) { Form().MenuAction(item)->trigger(); }
    // An empty letter, the old one dropped without the save question.
    void Fresh() {
        Memo().Editor().SetModified(false);
        Trigger("New1");
    }

    void Add(const std::string& first, const std::string& init, const std::string& last,
             const std::string& city, const std::string& tag = {}) {
        tabledb::TLksTable& table = Table();
        table.Append();
        table.FieldByName("FIRST").SetAsString(first);
        table.FieldByName("INIT").SetAsString(init);
        table.FieldByName("LAST").SetAsString(last);
        table.FieldByName("CITY").SetAsString(city);
        table.FieldByName("TAG").SetAsString(tag);
        table.Post();
    }
    // Person i: "Given<i>", initial "B" on even i, "Family<i>" (sorting as i), "City<i>".
    void AddPeople(int count) {
        ASSERT_TRUE(Table().Active());
        for (int i = 0; i < count; ++i) {
            Add("Given" + std::to_string(i), i % 2 == 0 ? "B" : "", FamilyOf(i),
                "City" + std::to_string(i), i % 100 == 7 ? "T" : "");
        }
    }
    static std::string FamilyOf(int i) {
        char family[24];
        std::snprintf(family, sizeof family, "Family%04d", i);
        return family;
    }
    static std::string LetterFor(int i) {
        return "Dear Given" + std::to_string(i) + (i % 2 == 0 ? " B " : " ") + FamilyOf(i) +
               ", of City" + std::to_string(i);
    }

    // "Dear <<Whole_Name>>, of <<City>>", the fields chosen in the picker.
    void WriteLetter() {
        Form().SelectTab(MainTab::Documents);
        Trigger("New1");
        Memo().Editor().InputText(u"Dear ");
        Trigger("MailMergeField1");
        letters::TMergeFieldsForm* picker = program->DocumentTab().FieldsForm();
        ASSERT_NE(picker, nullptr);
        EXPECT_TRUE(picker->isVisible());
        picker->Person().setCurrentRow(6);  // Whole Name
        picker->findChild<QPushButton*>("btnInsert")->click();
        Memo().Editor().InputText(u", of ");
        picker->Address().setCurrentRow(2);  // City
        picker->findChild<QPushButton*>("btnInsert")->click();
        ASSERT_EQ(Plain(), "Dear <<Whole_Name>>, of <<City>>");
    }

    PrintedLetters printed;
};

TEST_F(DocumentTabTest, PrintListMergesTheLetterWithEveryRecordOfAThousand) {
    AddPeople(1000);
    WriteLetter();
    const bool modified = Memo().IsModified();

    dialogs.Answer("Yes");
    dialogs.Answer("OK");
    Trigger("PrintList2");
    ASSERT_EQ(dialogs.Messages().size(), 2u);
    const std::string file =
        fs::path(program->AddressTable().Module().OpenTable().AddressFileName())
            .filename()
            .string();
    EXPECT_EQ(dialogs.Messages()[0].text,
              "Print letters to all 1000 addresses from " + file + "?\n\r\n\r");
    EXPECT_EQ(dialogs.Messages()[1].text.rfind("Use ", 0), 0u);
    ASSERT_EQ(printed.texts.size(), 1000u);
    for (int i : {0, 1, 2, 499, 998, 999}) EXPECT_EQ(printed.texts[i], LetterFor(i)) << i;
    EXPECT_EQ(printed.calls, (std::vector<std::string>{"begin Letter", "end"}));
    // The letter shows its fields again, the window is back to work.
    EXPECT_EQ(Plain(), "Dear <<Whole_Name>>, of <<City>>");
    EXPECT_EQ(Memo().IsModified(), modified);
    EXPECT_FALSE(Form().findChild<QLabel*>("pnlWarning")->isVisible());
    EXPECT_TRUE(Form().menuBar()->isEnabled());
    EXPECT_FALSE(Form().WalkRunning());

    // A printer question answered Cancel prints nothing.
    printed = {};
    dialogs.Answer("Yes");
    dialogs.Answer("Cancel");
    Trigger("PrintList2");
    EXPECT_TRUE(printed.calls.empty());
}

TEST_F(DocumentTabTest, AMergeRunLeavesTheLettersModifiedStateAndStatusLineAsTheyWere) {
    AddPeople(3);
    WriteLetter();
    for (const int state : {0, 1}) {
        Memo().SetModified(state);
        dialogs.Answer("Yes");
        dialogs.Answer("OK");
        Trigger("PrintList2");
        ASSERT_EQ(printed.texts.size(), 3u * static_cast<std::size_t>(state + 1));
        EXPECT_EQ(Memo().IsModified(), state == 1);
        const richtext::TRtStatusItem* changed =
            Memo().StatusBar().Item(richtext::TRtStatusItemCont::stChanged);
        ASSERT_NE(changed, nullptr);
        EXPECT_EQ(changed->Text, state == 1 ? "modified" : std::string(8, ' ')) << state;
    }
}

// The pages a PDF file has, by pdfinfo.
int PdfPages(const QString& file) {
    const QString info = platform::testing::RunPeer("pdfinfo", {file});
    for (const QString& line : info.split('\n'))
        if (line.startsWith("Pages:")) return line.mid(6).trimmed().toInt();
    return -1;
}

TEST_F(DocumentTabTest, TheMergedLettersOfARunPrintIntoOnePdf) {
    AddPeople(1000);
    WriteLetter();
    auto* device = dynamic_cast<platform::QtPrinterDevice*>(&Form().Environment().printer);
    ASSERT_NE(device, nullptr);
    const QString pdf = QString::fromStdString((scratch.path() / "letters.pdf").string());
    device->Printer().setOutputFormat(QPrinter::PdfFormat);
    device->Printer().setOutputFileName(pdf);
    program->DocumentTab().SetLetterPrinter([this] {
        return std::make_unique<letters::DeviceLetterPrinter>(Form().Environment().printer);
    });

    dialogs.Answer("Yes");
    dialogs.Answer("OK");
    Trigger("PrintTags2");
    EXPECT_EQ(PdfPages(pdf), 10);
    const QString tagged = platform::testing::RunPeer("pdftotext", {pdf, "-"});
    // Each letter carries its own record's values in place of the fields.
    for (const char* value : {"Given7 Family0007", "City7", "Given907 Family0907", "City907"})
        EXPECT_TRUE(tagged.contains(value)) << value << "\n" << tagged.toStdString();
    EXPECT_FALSE(tagged.contains("Given8 ")) << tagged.toStdString();
    EXPECT_FALSE(tagged.contains("<<")) << tagged.toStdString();
    // The fields' markers are hidden in print.
    EXPECT_FALSE(tagged.contains("%")) << tagged.toStdString();

    dialogs.Answer("Yes");
    dialogs.Answer("OK");
    Trigger("PrintList2");
    EXPECT_EQ(PdfPages(pdf), 1000);
    EXPECT_EQ(Plain(), "Dear <<Whole_Name>>, of <<City>>");
}

TEST_F(DocumentTabTest, PrintTagsMergesOnlyRecordsTaggedExactlyT) {
    Add("Ann", "", "Lee", "Lodi", "T");
    Add("", "", "Moe", "Galt", "t");
    Add("Cy", "", "North", "Elk", " T");
    Add("", "", "Orr", "Ione", "T");
    WriteLetter();

    dialogs.Answer("Yes");
    dialogs.Answer("OK");
    Trigger("PrintTags2");
    EXPECT_EQ(dialogs.Messages()[0].text.rfind("Print all 2 tagged records from ", 0), 0u);
    EXPECT_EQ(printed.texts,
              (std::vector<std::string>{"Dear Ann Lee, of Lodi", "Dear Orr, of Ione"}));

    // No tagged record: nothing is asked or printed.
    Table().First();
    while (!Table().Eof()) {
        Table().Edit();
        Table().FieldByName("TAG").SetAsString("");
        Table().Post();
        Table().Next();
    }
    printed = {};
    dialogs.Answer("OK");
    Trigger("PrintTags2");
    EXPECT_EQ(dialogs.Messages().back().text, "No tagged records to print");
    EXPECT_TRUE(printed.calls.empty());
}

TEST_F(DocumentTabTest, AFailureHalfWayLeavesTheLetterAndNoSecondRunStartsMeanwhile) {
    AddPeople(20);
    WriteLetter();
    printed.failAt = 6;
    int nested = 0;
    printed.duringLetter = [&] {
        ++nested;
        // The menus are off while the walk runs, and a second run is refused.
        EXPECT_FALSE(Form().menuBar()->isEnabled());
        EXPECT_TRUE(Form().findChild<QLabel*>("pnlWarning")->isVisible());
        EXPECT_EQ(Form().findChild<QLabel*>("pnlWarning")->text(), "Printing...");
        if (nested == 1) {
            dialogs.Answer("Yes");
            dialogs.Answer("OK");
            program->DocumentTab().PrintList2Click();
        }
    };
    dialogs.Answer("Yes");
    dialogs.Answer("OK");
    EXPECT_THROW(program->DocumentTab().PrintList2Click(), std::runtime_error);
    EXPECT_EQ(printed.texts.size(), 5u);
    EXPECT_EQ(printed.calls, (std::vector<std::string>{"begin Letter", "end unfinished"}));
    EXPECT_EQ(Plain(), "Dear <<Whole_Name>>, of <<City>>");
    EXPECT_FALSE(program->DocumentTab().Merge().Running());
    EXPECT_TRUE(Form().menuBar()->isEnabled());
    EXPECT_FALSE(Form().findChild<QLabel*>("pnlWarning")->isVisible());
}

// Greyed merge commands say why each time the menu opens, not only the first time.
TEST_F(DocumentTabTest, InAddressBookModeTheMergeCommandsAreOffAndSayWhy) {
    Form().SelectTab(MainTab::AddressBook);
    Form().SelectTab(MainTab::Documents);
    Form().RunCommand("MailMerge1Click");
    for (const char* item : {"MailMergeField1", "PrintList2", "PrintTags2"}) {
        EXPECT_FALSE(Form().MenuAction(item)->isEnabled()) << item;
        EXPECT_TRUE(Form().MenuAction(item)->toolTip().contains("Database tab")) << item;
    }
    const auto notices = Form().findChildren<QLabel*>("TimedNotice");
    ASSERT_EQ(notices.size(), 1);
    EXPECT_TRUE(notices.front()->text().contains(
        "Mail merge features are available only in Database mode."));
    // Opened again while it shows: one notice; once it has gone, it comes again.
    Form().RunCommand("MailMerge1Click");
    EXPECT_EQ(Form().findChildren<QLabel*>("TimedNotice").size(), 1);
    delete Form().findChild<QLabel*>("TimedNotice");
    Form().RunCommand("MailMerge1Click");
    EXPECT_EQ(Form().findChildren<QLabel*>("TimedNotice").size(), 1);

    Form().SelectTab(MainTab::Database);
    Form().SelectTab(MainTab::Documents);
    Form().RunCommand("MailMerge1Click");
    for (const char* item : {"MailMergeField1", "PrintList2", "PrintTags2"})
        EXPECT_TRUE(Form().MenuAction(item)->isEnabled()) << item;
}

// On a main window as wide as the screen the "Mail Merge Fields" window stays on the screen,
// its lists and Close button in reach.
TEST_F(DocumentTabTest, TheMergeFieldsWindowStaysOnTheScreen) {
    const QRect area = Form().screen()->availableGeometry();
    Form().setGeometry(area);
    Form().SelectTab(MainTab::Documents);
    Trigger("MailMergeField1");
    letters::TMergeFieldsForm* picker = program->DocumentTab().FieldsForm();
    ASSERT_NE(picker, nullptr);
    ASSERT_TRUE(picker->isVisible());
    EXPECT_TRUE(area.contains(picker->frameGeometry()))
        << picker->frameGeometry().x() << "," << picker->frameGeometry().right();
    // Above the main window as its tool window, but not above every window: a dialog opened
    // while it shows (Save) must come out above it, as the picker cannot be used meanwhile.
    EXPECT_EQ(picker->windowType(), Qt::Tool);
    EXPECT_FALSE(picker->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_EQ(picker->parentWidget(), &Form());
}

// A letter typed with the keyboard around fields inserted from the "Mail Merge Fields" window:
// each field gives the keyboard back to the letter, and what is typed after a field is the
// letter's own text, which every merged letter keeps whole.
TEST_F(DocumentTabTest, ALetterTypedAroundPickedFieldsMergesWhole) {
    Add("Ann", "", "Lee", "Lodi");
    Add("Bo", "", "Ng", "Napa");
    Form().SelectTab(MainTab::Documents);
    Form().activateWindow();
    Memo().Editor().setFocus();
    QApplication::processEvents();
    QTest::keyClicks(&Memo().Editor(), "Dear ");
    Trigger("MailMergeField1");
    letters::TMergeFieldsForm* picker = program->DocumentTab().FieldsForm();
    ASSERT_NE(picker, nullptr);
    ASSERT_TRUE(picker->isVisible());
    struct Step {
        QListWidget* list;
        int row;
        const char* typed;  // after the field, a line end for "\n"
    };
    for (const Step& step : {Step{&picker->Person(), 1, " "}, Step{&picker->Person(), 3, ",\n"},
                             Step{&picker->Address(), 2, "\nThank you for your order."}}) {
        picker->activateWindow();
        step.list->setFocus();
        QApplication::processEvents();
        ASSERT_EQ(QApplication::activeWindow(), picker);
        const QRect item = step.list->visualItemRect(step.list->item(step.row));
        QTest::mouseClick(step.list->viewport(), Qt::LeftButton, {}, item.center());
        QTest::mouseClick(picker->findChild<QPushButton*>("btnInsert"), Qt::LeftButton);
        QApplication::processEvents();
        EXPECT_EQ(QApplication::activeWindow(), &Form());
        ASSERT_EQ(QApplication::focusWidget(), &Memo().Editor());
        for (const char* c = step.typed; *c != 0; ++c) {
            if (*c == '\n')
                QTest::keyClick(&Memo().Editor(), Qt::Key_Return);
            else
                QTest::keyClicks(&Memo().Editor(), QString(QChar(*c)));
            QApplication::processEvents();
        }
    }
    EXPECT_EQ(Plain(),
              "Dear <<First_Name>> <<Last_Name>>,\r\n<<City>>\r\nThank you for your order.");

    dialogs.Answer("Yes");
    dialogs.Answer("OK");
    Trigger("PrintList2");
    ASSERT_EQ(printed.texts.size(), 2u);
    EXPECT_EQ(printed.texts[0], "Dear Ann Lee,\r\nLodi\r\nThank you for your order.");
    EXPECT_EQ(printed.texts[1], "Dear Bo Ng,\r\nNapa\r\nThank you for your order.");
}

TEST_F(DocumentTabTest, TheCurrentAddressReturnAddressAndWordCountCommands) {
    Add("Ann", "", "Lee", "Lodi");
    Form().SelectTab(MainTab::Documents);
    Memo().Editor().InputText(u"one two three ");
    dialogs.Answer("OK");
    Trigger("WordCount1");
    EXPECT_EQ(dialogs.Messages().back().text, "3 words in ");

    // The sample return address is the current one at first. One undo takes the lines out.
    Fresh();
    const std::string empty = Plain();
    Trigger("ReturnAddress2");
    EXPECT_EQ(Plain(), "Sample Return Address\r\n500 Broadway\r\nAnytown, USA  99000\r\n");
    QTest::keyClick(&Memo().Editor(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Plain(), empty);
    Fresh();

    // The current address: the record the Database tab stands on.
    Form().SelectTab(MainTab::Database);
    Table().First();
    Form().SelectTab(MainTab::Documents);
    Fresh();
    Trigger("CurrentAddress1");
    EXPECT_EQ(Plain().rfind("Ann Lee", 0), 0u) << Plain();
    EXPECT_NE(Plain().find("\r\nLodi"), std::string::npos) << Plain();
    QTest::keyClick(&Memo().Editor(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Plain(), empty);
    Fresh();

    // The current record's fields typed into the letter.
    Table().First();
    Trigger("CurrentRecordFields1");
    letters::TInsertFieldForm* fields = program->DocumentTab().InsertFieldForm();
    ASSERT_NE(fields, nullptr);
    EXPECT_EQ(fields->windowTitle(), "Insert Data From Field");
    EXPECT_EQ(fields->Fields().count(), 33);
    const auto city = fields->Fields().findItems("City", Qt::MatchExactly);
    ASSERT_EQ(city.size(), 1);
    fields->Fields().setCurrentItem(city.front());
    EXPECT_EQ(fields->Data().text(), "Lodi");
    fields->findChild<QPushButton*>("btnInsert")->click();
    fields->findChild<QPushButton*>("btnWholeName")->click();
    EXPECT_EQ(Plain(), "LodiAnn Lee");
    const auto init = fields->Fields().findItems("Initial", Qt::MatchExactly);
    ASSERT_EQ(init.size(), 1);
    fields->Fields().setCurrentItem(init.front());
    dialogs.Answer("OK");
    fields->findChild<QPushButton*>("btnInsert")->click();
    EXPECT_EQ(dialogs.Messages().back().text, "No text to insert");
    // Today's date in its three forms, and the time.
    Fresh();
    Trigger("MonthDayYear1");
    EXPECT_EQ(Plain(),
              QLocale::system().toString(QDate::currentDate(), "MMMM d, yyyy").toStdString());
    Fresh();
    Trigger("ShortDate1");
    EXPECT_EQ(Plain(),
              QLocale::system().toString(QDate::currentDate(), QLocale::ShortFormat).toStdString());
    Fresh();
    Trigger("LongDate1");
    EXPECT_EQ(Plain(),
              QLocale::system().toString(QDate::currentDate(), QLocale::LongFormat).toStdString());
    Fresh();
    Trigger("InsertTime1");
    EXPECT_FALSE(Plain().empty());
    // A page break starts a new page.
    Fresh();
    Memo().Editor().InputText(u"first");
    Trigger("PageBreak1");
    Memo().Editor().InputText(u"second");
    EXPECT_NE(Plain(), "firstsecond");
    EXPECT_NE(Plain().find("second"), std::string::npos);

    // A second command replaces the open window.
    Trigger("CurrentRecordFields1");
    QApplication::processEvents();
    EXPECT_EQ(Form().findChildren<QWidget*>("InsertFieldForm").size(), 1);
}

// Without an e-mail profile the setup wizard comes once when the e-mail window opens; closed
// without a profile it does not come back each time the window returns to the front, and the
// window can be used and closed.
TEST_F(DocumentTabTest, TheEmailSetupWizardClosedWithoutAProfileComesOncePerShowing) {
    fs::remove(Data() / "Signon.cfg");
    int asked = 0;
    QTimer closer;
    closer.setInterval(10);
    QObject::connect(&closer, &QTimer::timeout, [&] {
        auto* wizard = dynamic_cast<mail::TConnectionWizForm*>(QApplication::activeModalWidget());
        if (wizard == nullptr || !wizard->isVisible()) return;
        ++asked;
        wizard->reject();
    });
    closer.start();
    Form().SelectTab(MainTab::Documents);
    Trigger("EMail1");
    ASSERT_NE(program->Email(), nullptr);
    mail::TEmail2form* email = program->Email()->Form();
    ASSERT_NE(email, nullptr);
    for (int i = 0; i < 20; ++i) {
        email->activateWindow();
        QTest::qWait(20);
    }
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(email->isVisible());
    EXPECT_FALSE(fs::exists(Data() / "Signon.cfg"));

    // Opened again, the window asks once more.
    email->close();
    Trigger("EMail1");
    for (int i = 0; i < 10; ++i) QTest::qWait(20);
    EXPECT_EQ(asked, 2);
    closer.stop();
}

TEST_F(DocumentTabTest, EmailHandsTheLetterToTheEmailForm) {
    std::ofstream(Data() / "Signon.cfg")
        << "[SIGN ON]\nService=Non-Dialup\n[NON-DIALUP]\nFull Name=Larkspur Office\n"
           "Return Email=sender@larkspur.test\nDNS Number=None Entered\nModem Always On=1\n";
    Form().SelectTab(MainTab::Documents);
    Memo().Editor().InputText(u"Our spring offer");
    Trigger("EMail1");
    ASSERT_NE(program->Email(), nullptr);
    mail::TEmail2form* email = program->Email()->Form();
    ASSERT_NE(email, nullptr);
    EXPECT_TRUE(email->isVisible());
    EXPECT_EQ(email->memo1()->toPlainText().toStdString(), "Our spring offer");

    // The open form is kept, with what the user typed there; a merge field of the letter
    // arrives as the placeholder the e-mail merge fills.
    email->edSubject()->setText("Spring");
    Memo().Editor().InputText(u" for ");
    ASSERT_TRUE(letters::InsertMergeField(Memo().Editor(), "<<First_Name>>", "FIRST"));
    Trigger("EMail1");
    EXPECT_EQ(program->Email()->Form(), email);
    EXPECT_EQ(email->edSubject()->text(), "Spring");
    EXPECT_EQ(email->memo1()->toPlainText().toStdString(), "Our spring offer for <<First_Name>>");

    // A closed form is not shown again: the letter goes to a new one.
    email->close();
    Trigger("EMail1");
    ASSERT_NE(program->Email()->Form(), nullptr);
    EXPECT_TRUE(program->Email()->Form()->isVisible());
    EXPECT_EQ(program->Email()->Form()->edSubject()->text(), "");
}

// Types the name into the one-line input form the next time it shows, and presses OK.
void AnswerInputOnce(const QString& name) {
    auto* timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, name] {
        auto* form = dynamic_cast<TInputDlgForm*>(QApplication::activeModalWidget());
        if (form == nullptr || !form->isVisible()) return;
        form->Edit1->setText(name);
        form->BitBtn1->click();
        timer->stop();
        timer->deleteLater();
    });
    timer->start();
}

TEST_F(DocumentTabTest, ALetterSavedAsATemplateStartsANewLetterFromTheChooser) {
    Form().SelectTab(MainTab::Documents);
    Memo().Editor().InputText(u"Our spring offer");
    AnswerInputOnce("Spring");
    dialogs.Answer("OK");
    Trigger("SaveasTemplate1");
    const fs::path templateFile = fs::path(Data() / "TEMPLATE" / "Spring.TPT");
    ASSERT_FALSE(dialogs.Messages().empty());
    EXPECT_EQ(dialogs.Messages().back().text, templateFile.string() + " saved");
    ASSERT_TRUE(fs::exists(templateFile));
    // The document keeps its own name and stays modified.
    EXPECT_EQ(Memo().LastFileName(), "");
    EXPECT_TRUE(Memo().IsModified());

    // A second save under that name asks before it overwrites.
    AnswerInputOnce("Spring");
    dialogs.Answer("No");
    Trigger("SaveasTemplate1");
    EXPECT_EQ(dialogs.Messages().back().text,
              "\"Spring\" already exists.\nDo you want to overwrite the current copy?\n\n");

    Fresh();
    EXPECT_EQ(Plain(), "");
    std::vector<std::string> listed;
    Memo().SetModalRunner([&](QDialog& dialog) {
        auto& chooser = dynamic_cast<letters::TSelectTemplateForm&>(dialog);
        for (int i = 0; i < chooser.Descriptions().count(); ++i)
            listed.push_back(chooser.Descriptions().item(i)->text().toStdString());
        chooser.Descriptions().setCurrentRow(0);
        chooser.UseSelected();
        return chooser.result();
    });
    Trigger("OpenFromTemplate1");
    EXPECT_EQ(listed, std::vector<std::string>{"Spring"});
    EXPECT_EQ(Plain(), "Our spring offer");
    EXPECT_EQ(Memo().LastFileName(), "");
    EXPECT_TRUE(Memo().IsModified());

    // Loaded for editing, the template is the document.
    Memo().Editor().SetModified(false);
    Memo().SetModalRunner([&](QDialog& dialog) {
        auto& chooser = dynamic_cast<letters::TSelectTemplateForm&>(dialog);
        chooser.Descriptions().setCurrentRow(0);
        chooser.LoadAndEdit();
        return chooser.result();
    });
    Trigger("TemplateList1");
    EXPECT_EQ(Memo().LastFileName(), templateFile.string());

    // Nothing selected: the chooser says so and stays.
    Memo().SetModalRunner([&](QDialog& dialog) {
        auto& chooser = dynamic_cast<letters::TSelectTemplateForm&>(dialog);
        chooser.Descriptions().clearSelection();
        dialogs.Answer("OK");
        chooser.UseSelected();
        EXPECT_FALSE(chooser.isHidden() && chooser.result() == QDialog::Accepted);
        return static_cast<int>(QDialog::Rejected);
    });
    Trigger("OpenFromTemplate1");
    EXPECT_EQ(dialogs.Messages().back().text, "Please select a template");
}

// Clicks the three-button form's button (1 to 3) the next time it shows.
void AnswerChoiceOnce(int button) {
    auto* timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, button] {
        auto* form = dynamic_cast<TDlgForm*>(QApplication::activeModalWidget());
        if (form == nullptr || !form->isVisible()) return;
        (button == 1 ? form->Button1 : button == 2 ? form->Button2 : form->Button3)->click();
        timer->stop();
        timer->deleteLater();
    });
    timer->start();
}

// Clicks the question form's button (1 to 3) the next time it shows.
void AnswerQuestionOnce(int button) {
    auto* timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, button] {
        auto* form = dynamic_cast<TDiaForm*>(QApplication::activeModalWidget());
        if (form == nullptr || !form->isVisible()) return;
        (button == 1 ? form->Btn1 : button == 2 ? form->Btn2 : form->btn3)->click();
        timer->stop();
        timer->deleteLater();
    });
    timer->start();
}

TEST_F(DocumentTabTest, LetterheadsAreChosenMadeTheDefaultAndInsertedAtTheTop) {
    fs::create_directories(Data() / "TEMPLATE");
    WriteText(Data() / "TEMPLATE" / "Office.LHD", "{\\rtf1\\ansi\\qc Larkspur Office\\par}");
    WriteText(Data() / "TEMPLATE" / "Home.LHD", "{\\rtf1\\ansi Home Desk\\par}");
    Form().SelectTab(MainTab::Documents);
    Memo().Editor().InputText(u"Dear Ann");

    // No default yet: the Insert menu's item is off, and the command offers the chooser.
    Form().RunCommand("Insert1Click");
    EXPECT_FALSE(Form().MenuAction("DefaultLetterhead1")->isEnabled());
    int chooserShown = 0;
    program->DocumentTab().SetModalRunner([&](QDialog&) {
        ++chooserShown;
        return static_cast<int>(QDialog::Rejected);
    });
    dialogs.Answer("Yes");
    Form().RunCommand("DefaultLetterhead1Click");
    EXPECT_EQ(dialogs.Messages().back().title, "No Default Letterhead Selected");
    EXPECT_EQ(chooserShown, 1);

    // Chosen in the chooser, made the default, and inserted into this file.
    std::vector<std::string> listed;
    program->DocumentTab().SetModalRunner([&](QDialog& dialog) {
        auto& chooser = dynamic_cast<letters::TSelectLetterHeadForm&>(dialog);
        for (int i = 0; i < chooser.Descriptions().count(); ++i)
            listed.push_back(chooser.Descriptions().item(i)->text().toStdString());
        chooser.Descriptions().setCurrentRow(1);  // Office
        AnswerQuestionOnce(1);                    // " &Ok "
        AnswerQuestionOnce(1);                    // " &Yes ": use it now
        chooser.UseEachTime();
        return chooser.result();
    });
    AnswerChoiceOnce(1);  // " &This File "
    Trigger("SelectLetterhead1");
    EXPECT_EQ(listed, (std::vector<std::string>{"Home", "Office"}));
    EXPECT_EQ(Plain().rfind("Larkspur Office", 0), 0u) << Plain();
    EXPECT_NE(Plain().find("Dear Ann"), std::string::npos);
    // The letter itself stays left-aligned under the centred letterhead.
    Memo().Editor().SetCaretPos(static_cast<int32_t>(Plain().size()));
    EXPECT_EQ(Memo().Editor().RtfText().Cursor().Par->Alignment(), richtext::TParAlign::paralLeft);
    EXPECT_NE(ReadText(Data() / "Larkspur.INI").find("DefaultLetterhead=Office"),
              std::string::npos);
    // One Ctrl+Z takes the letterhead out whole and leaves the letter as it was typed.
    QTest::keyClick(&Memo().Editor(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Plain(), "Dear Ann");
    Memo().Editor().SetCaretPos(0);
    EXPECT_EQ(Memo().Editor().RtfText().Cursor().Par->Alignment(), richtext::TParAlign::paralLeft);

    // The default letterhead goes into a new file.
    Form().RunCommand("Insert1Click");
    EXPECT_TRUE(Form().MenuAction("DefaultLetterhead1")->isEnabled());
    Memo().Editor().SetModified(false);
    AnswerChoiceOnce(2);  // " &New File "
    Trigger("DefaultLetterhead1");
    EXPECT_EQ(Plain().rfind("Larkspur Office", 0), 0u) << Plain();
    EXPECT_EQ(Plain().find("Dear Ann"), std::string::npos);

    // A default whose file has gone is reported.
    fs::remove(Data() / "TEMPLATE" / "Office.LHD");
    dialogs.Answer("No");
    Trigger("DefaultLetterhead1");
    EXPECT_EQ(dialogs.Messages().back().title, "\"Office\" Not Found");
    EXPECT_EQ(dialogs.Messages().back().text,
              "\"Office.LHD\" can't be found.\r\rDo you want to select a new letterhead now?\r");
}

// A picture file Qt writes: w x h pixels of one colour.
std::string SavePicture(const fs::path& file, int w, int h, const char* format) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(QColor(0, 64, 160));
    EXPECT_TRUE(image.save(QString::fromStdString(file.string()), format));
    return file.string();
}

// The sizes of the letter's pictures, in twips.
std::vector<std::pair<int, int>> PictureSizes(richtext::TRtCustomRtfEdit& editor) {
    std::vector<std::pair<int, int>> sizes;
    for (const auto& record : editor.RtfText().TextObjects())
        if (dynamic_cast<const richtext::TRtOImage*>(record.Object.get()) != nullptr)
            sizes.emplace_back(record.Width, record.Height);
    return sizes;
}

TEST_F(DocumentTabTest, ALetterheadMadeInTheEditorIsSavedAndUsedAsTheDefault) {
    const fs::path logo = scratch.path() / "logo.bmp";
    SavePicture(logo, 100, 50, "bmp");
    bool shown = false;
    program->DocumentTab().SetModalRunner([&](QDialog& dialog) {
        auto& editor = dynamic_cast<letters::TWPletterheadForm&>(dialog);
        shown = true;
        EXPECT_EQ(editor.windowTitle(), "Create Letterhead Screen");
        editor.Editor().InputText(u"Acme Mailings ");
        // " &Insert Picture ": every picture half an inch wide.
        dialogs.Answer(logo.string());
        editor.findChild<QPushButton*>("btnPicture")->click();
        EXPECT_EQ(PictureSizes(editor.Editor()), (std::vector<std::pair<int, int>>{{720, 360}}));
        EXPECT_EQ(dialogs.FileRequests().back().filter.rfind("All (*.jpg;*.jpeg;*.png;*.gif;", 0),
                  0u);
        // A damaged picture is reported and inserts nothing.
        WriteText(scratch.path() / "bad.jpg", "not a picture");
        dialogs.Answer((scratch.path() / "bad.jpg").string());
        dialogs.Answer("Ok");
        editor.InsertPictureClick();
        EXPECT_EQ(dialogs.Messages().back().kind, platform::MessageKind::Error);
        EXPECT_EQ(PictureSizes(editor.Editor()).size(), 1u);
        editor.Editor().InputText(u"\r");
        editor.InsertDateField();
        const std::string today =
            QLocale::system().toString(QDate::currentDate(), QLocale::LongFormat).toStdString();
        bool dated = false;
        for (const auto& record : editor.Editor().RtfText().TextObjects())
            if (auto* field = dynamic_cast<richtext::TRtObjectField*>(record.Object.get())) {
                std::u16string text;
                field->GetFieldText(false, text);
                dated = QString::fromStdU16String(text).toStdString() == today;
            }
        EXPECT_TRUE(dated);
        // A pasted name that would leave the template folder is refused.
        testing::OnModal<TInputDlgForm>([](TInputDlgForm& prompt) {
            prompt.Edit1->setText("../Acme");
            prompt.BitBtn1->click();
        });
        dialogs.Answer("Ok");
        editor.findChild<QPushButton*>("btnSave")->click();
        EXPECT_EQ(dialogs.Messages().back().text,
                  "\"../Acme\" cannot be a description. Use letters and digits.");
        // " &Save Letterhead ": the name prompt, then "Saved: " + name.
        testing::OnModal<TInputDlgForm>([](TInputDlgForm& prompt) {
            EXPECT_EQ(prompt.Label1->text(), "Enter a name for the new letterhead");
            prompt.Edit1->setText("Acme");
            prompt.BitBtn1->click();
        });
        dialogs.Answer("Ok");
        editor.findChild<QPushButton*>("btnSave")->click();
        EXPECT_EQ(dialogs.Messages().back().text, "Saved: Acme");
        return static_cast<int>(QDialog::Rejected);
    });
    Trigger("CreateLetterhead1");
    ASSERT_TRUE(shown);
    const fs::path file = Data() / "TEMPLATE" / "Acme.LHD";
    ASSERT_TRUE(fs::exists(file));
    EXPECT_NE(ReadText(file).find("Acme Mailings"), std::string::npos);
    EXPECT_NE(ReadText(file).find("\\pngblip"), std::string::npos);

    // Made the default in the chooser, then inserted into a new letter, whose page takes the
    // saved margins again.
    std::ofstream(Data() / "Larkspur.INI", std::ios::app)
        << "\n[PAPER MARGINS]\nLeft Margin=2000\nTop Margin=1000\n";
    program->DocumentTab().SetModalRunner([&](QDialog& dialog) {
        auto& chooser = dynamic_cast<letters::TSelectLetterHeadForm&>(dialog);
        chooser.Descriptions().setCurrentRow(0);
        AnswerQuestionOnce(1);  // " &Ok "
        AnswerQuestionOnce(1);  // " &Yes ": use it now
        chooser.UseEachTime();
        return chooser.result();
    });
    Form().SelectTab(MainTab::Documents);
    AnswerChoiceOnce(1);  // " &This File "
    Trigger("SelectLetterhead1");
    Memo().Editor().SetModified(false);
    AnswerChoiceOnce(2);  // " &New File "
    Trigger("DefaultLetterhead1");
    EXPECT_EQ(Plain().rfind("Acme Mailings", 0), 0u) << Plain();
    EXPECT_EQ(PictureSizes(Memo().Editor()).size(), 1u);
    EXPECT_EQ(Memo().Editor().RtfText().Header().LeftMargin(), 2000);
    EXPECT_EQ(Memo().Editor().RtfText().Header().TopMargin(), 1000);
}

// The letterhead editor's own parts: Help before Insert with its page, the format panel and
// the ruler in inches, new text 11 points (also after Clear), the flat buttons of the view
// options.
TEST_F(DocumentTabTest, TheLetterheadEditorFormatsWithItsPanelRulerAndHelp) {
    bool shown = false;
    program->DocumentTab().SetModalRunner([&](QDialog& dialog) {
        auto& editor = dynamic_cast<letters::TWPletterheadForm&>(dialog);
        shown = true;
        auto& menu = testing::Child<QMenuBar>(editor, "MainMenu1");
        const QList<QAction*> items = menu.actions();
        EXPECT_EQ(items.value(0) != nullptr ? items[0]->objectName() : QString(), "Help1");
        EXPECT_EQ(items.value(1) != nullptr ? items[1]->text() : QString(), "&Insert");
        EXPECT_EQ(platform::HelpContextOf(&editor.Editor()), 16);
        auto& panel = testing::Child<QWidget>(editor, "pnlFormat");
        EXPECT_FALSE(panel.isHidden());
        for (const char* tool : {"RTI_LEFT", "RTI_CENTER", "RTI_RIGHT", "RTI_JUSTIFIED", "RTI_BOLD",
                                 "RTI_ITALIC", "RTI_UNDER", "RTI_CUT", "RTI_COPY", "RTI_PASTE",
                                 "UndoCMD", "RTI_SelAll", "RTI_HideSel"}) {
            auto* button = panel.findChild<QToolButton*>(tool);
            EXPECT_TRUE(button != nullptr && button->autoRaise()) << tool;
        }
        for (const char* box : {"cmboFontName", "cmboFontSize", "cmboFontColor"})
            EXPECT_NE(panel.findChild<QComboBox*>(box), nullptr) << box;
        EXPECT_EQ(editor.findChild<QWidget*>("pnlMainTool")->isHidden(), true);
        EXPECT_FALSE(testing::Child<QWidget>(editor, "RtRuler1").isHidden());
        EXPECT_EQ(editor.Editor().RtfText().Options().TextLoadFormat, "RTF");
        editor.Editor().InputText(u"Acme");
        EXPECT_EQ(editor.Editor().GetCurrentAttr().Size, 11);
        AnswerQuestionOnce(1);  // " &Yes ": erase
        testing::Child<QPushButton>(editor, "btnClear").click();
        EXPECT_TRUE(editor.Editor().RtfText().IsEmpty());
        editor.Editor().InputText(u"Mailings");
        EXPECT_EQ(editor.Editor().RtfText().FirstPar()->FirstLine()->Attrs()[0].Size, 11);
        return static_cast<int>(QDialog::Rejected);
    });
    Trigger("CreateLetterhead1");
    EXPECT_TRUE(shown);
}

TEST_F(DocumentTabTest, TheInsertMenuPutsPicturesFilesAndAutomaticFieldsIntoTheLetter) {
    Form().SelectTab(MainTab::Documents);
    Fresh();
    Memo().Editor().InputText(u"Logo ");
    // Wider than six inches of the screen: six inches wide, proportions kept (New gives the
    // page of PAPER MARGINS, whose text area of 12240 - 2 x 1728 twips holds six inches).
    const int ppi = Memo().Editor().RtfText().ScreenPixelsPerInch();
    dialogs.Answer(SavePicture(scratch.path() / "wide.JPEG", 7 * ppi, 7 * ppi / 2, "jpeg"));
    Trigger("Picture1");
    dialogs.Answer(SavePicture(scratch.path() / "small.bmp", ppi, ppi / 2, "bmp"));
    Trigger("Picture1");
    // PNG too, offered by the dialog's filter.
    dialogs.Answer(SavePicture(scratch.path() / "mark.png", ppi / 2, ppi / 2, "png"));
    Trigger("Picture1");
    EXPECT_NE(dialogs.FileRequests().back().filter.find("PNG Image (*.png)|*.png"),
              std::string::npos);
    EXPECT_EQ(PictureSizes(Memo().Editor()),
              (std::vector<std::pair<int, int>>{{8640, 4320}, {1440, 720}, {720, 720}}));
    EXPECT_EQ(dialogs.FileRequests().back().folder, scratch.path().string());
    EXPECT_TRUE(Memo().IsModified());

    // A file inserted at the caret after the question, which Cancel ends.
    const fs::path insert = scratch.path() / "closing.rtf";
    WriteText(insert, "{\\rtf1\\ansi Yours sincerely\\par}");
    dialogs.Answer(insert.string());
    AnswerQuestionOnce(2);  // " &Cancel "
    Trigger("FileatCursorPosition1");
    EXPECT_EQ(Plain().find("Yours sincerely"), std::string::npos);
    dialogs.Answer(insert.string());
    AnswerQuestionOnce(1);  // " &Continue "
    Trigger("FileatCursorPosition1");
    EXPECT_NE(Plain().find("Yours sincerely"), std::string::npos) << Plain();

    // Date and time fields that the editor works out as it shows them.
    Trigger("AutoDateField1");
    Trigger("AutoTimeField1");
    std::vector<std::string> fields;
    for (const auto& record : Memo().Editor().RtfText().TextObjects())
        if (auto* field = dynamic_cast<richtext::TRtObjectField*>(record.Object.get()))
            fields.push_back(field->FieldName());
    EXPECT_EQ(fields, (std::vector<std::string>{"DATE", "TIME"}));
    EXPECT_TRUE(dialogs.Messages().empty() ||
                dialogs.Messages().back().text.find("not available") == std::string::npos);
}

// The paragraph that holds the picture's character, or -1.
int PictureParagraph(richtext::TRtCustomRtfEdit& editor, uint16_t id) {
    int index = 0;
    for (const richtext::TParagraph* p = editor.RtfText().FirstPar(); p != nullptr;
         p = p->Next().get(), ++index)
        for (const richtext::TLine* l = p->FirstLine().get(); l != nullptr; l = l->Next().get())
            for (int32_t i = 0; l->HasAttrs() && i < l->Length(); ++i)
                if (l->Attrs()[i].Style.Contains(richtext::TOneWrtStyle::afsIsObject) &&
                    l->Attrs()[i].Tag == id)
                    return index;
    return -1;
}

TEST_F(DocumentTabTest, APictureInTheLetterIsSizedAndDraggedPastTheBottomOfTheView) {
    Form().SelectTab(MainTab::Documents);
    Fresh();
    richtext::TRtCustomRtfEdit& editor = Memo().Editor();
    editor.InputText(u"Dear Reader,\r");
    const int ppi = editor.RtfText().ScreenPixelsPerInch();
    dialogs.Answer(SavePicture(scratch.path() / "logo.bmp", ppi, ppi / 2, "bmp"));
    Trigger("Picture1");
    for (int i = 1; i <= 60; ++i)
        editor.InputText(u" Paragraph " + QString::number(i).toStdU16String() + u"\r");
    QTest::keyClick(&editor, Qt::Key_Home, Qt::ControlModifier);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Form()));
    editor.repaint();
    ASSERT_EQ(editor.RtfText().TextObjects().size(), 1u);
    const uint16_t id = editor.RtfText().TextObjects().front().Id;
    ASSERT_EQ(PictureParagraph(editor, id), 1);
    auto shown = [&] {
        richtext::TTextObj* record = editor.RtfText().FindTextObject(id);
        record->Object->SetTextObj(record);
        EXPECT_TRUE(editor.RtfText().GetObjectScreenRect(*record->Object));
        const platform::PixelRect& r = record->Object->ControlRect();
        return QRect(r.left, r.top, r.Width(), r.Height());
    };

    // A click frames it; the bottom-right handle makes it larger, its proportions kept.
    QTest::mouseClick(&editor, Qt::LeftButton, {}, shown().center());
    richtext::TRtFrameObject& frame = editor.ObjectFrame();
    ASSERT_TRUE(frame.isVisible());
    QWidget& corner = frame.Handle(4);
    QTest::mousePress(&corner, Qt::LeftButton, {}, {3, 3});
    QTest::mouseMove(&corner, {23, 13});
    QTest::mouseRelease(&corner, Qt::LeftButton, {}, {23, 13});
    EXPECT_EQ(PictureSizes(editor).size(), 1u);
    EXPECT_GT(PictureSizes(editor)[0].second, 720);
    EXPECT_NEAR(PictureSizes(editor)[0].first, 2 * PictureSizes(editor)[0].second, 30);

    // Dragged below the view and held there: the view scrolls under it until it is let go,
    // and the picture lands far down the letter.
    const QPoint grip = shown().center() - frame.pos();
    const QPoint below(grip.x(), editor.RtfText().ClientHeight() + 40 - frame.y());
    QTest::mousePress(&frame, Qt::LeftButton, {}, grip);
    QTest::mouseMove(&frame, below);
    QTest::qWait(richtext::TRtFrameObject::kAutoScrollInterval * 5);
    QTest::mouseRelease(&frame, Qt::LeftButton, {}, below);
    EXPECT_GT(editor.RtfText().VertScrollPos(), 0);
    EXPECT_GT(PictureParagraph(editor, id), 5);
    EXPECT_TRUE(frame.isVisible());
    EXPECT_TRUE(Memo().IsModified());
}

TEST_F(DocumentTabTest, TheLetterWindowsKeysSetStylesAlignmentAndZoom) {
    Form().SelectTab(MainTab::Documents);
    Fresh();
    richtext::TRtCustomRtfEdit& editor = Memo().Editor();
    editor.setFocus();
    QTest::keyClick(&editor, Qt::Key_B, Qt::ControlModifier);
    QTest::keyClick(&editor, Qt::Key_U, Qt::ControlModifier);
    EXPECT_TRUE(editor.GetCurrentAttr().Style.Contains(richtext::TOneWrtStyle::afsBold));
    EXPECT_TRUE(editor.GetCurrentAttr().Style.Contains(richtext::TOneWrtStyle::afsUnderline));
    QTest::keyClick(&editor, Qt::Key_B, Qt::ControlModifier);
    EXPECT_FALSE(editor.GetCurrentAttr().Style.Contains(richtext::TOneWrtStyle::afsBold));
    const struct {
        Qt::Key key;
        richtext::TParAlign alignment;
    } alignments[] = {{Qt::Key_E, richtext::TParAlign::paralCenter},
                      {Qt::Key_R, richtext::TParAlign::paralRight},
                      {Qt::Key_J, richtext::TParAlign::paralBlock},
                      {Qt::Key_L, richtext::TParAlign::paralLeft}};
    for (const auto& a : alignments) {
        QTest::keyClick(&editor, a.key, Qt::ControlModifier);
        EXPECT_EQ(editor.RtfText().Cursor().Par->Alignment(), a.alignment);
    }
    editor.SetZooming(30);
    // Down by 25 while above 25; the editor shows no less than 10 per cent.
    QTest::keyClick(&editor, Qt::Key_Minus, Qt::ControlModifier | Qt::KeypadModifier);
    EXPECT_EQ(editor.Zooming(), 10);
    QTest::keyClick(&editor, Qt::Key_Minus, Qt::ControlModifier | Qt::KeypadModifier);
    EXPECT_EQ(editor.Zooming(), 10);
    editor.SetZooming(200);
    QTest::keyClick(&editor, Qt::Key_Plus, Qt::ControlModifier | Qt::KeypadModifier);
    EXPECT_EQ(editor.Zooming(), 225);
    // Ctrl+Shift+F, as the Format menu's font dialog item says; Ctrl+F finds.
    bool fontDialog = false;
    testing::OnModal<letters::TLetterFontDialog>([&fontDialog](letters::TLetterFontDialog& d) {
        fontDialog = true;
        d.reject();
    });
    QTest::keyClick(&editor, Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(fontDialog);
    QTest::keyClick(&editor, Qt::Key_F, Qt::ControlModifier);
    auto* find = editor.window()->findChild<richtext::TRtFindReplaceDialog*>();
    ASSERT_NE(find, nullptr);
    EXPECT_TRUE(find->isVisible());
    EXPECT_FALSE(find->ReplaceMode());
    find->close();
    QTest::keyClick(&editor, Qt::Key_H, Qt::ControlModifier);
    EXPECT_TRUE(find->isVisible());
    EXPECT_TRUE(find->ReplaceMode());
    find->close();
}

// The Documents menu's keys, as the letter window's menu has them.
TEST_F(DocumentTabTest, TheDocumentsMenuHasTheLetterWindowsKeys) {
    Form().SelectTab(MainTab::Documents);
    const std::pair<const char*, const char*> keys[] = {
        {"New1", "Ctrl+N"},  {"Open1", "Ctrl+O"},      {"Save1", "Ctrl+S"}, {"Print1", "Ctrl+P"},
        {"Undo1", "Ctrl+Z"}, {"SelectAll1", "Ctrl+A"}, {"Find1", "Ctrl+F"}, {"Replace1", "Ctrl+H"},
    };
    for (const auto& [item, key] : keys) {
        QAction* action = Form().MenuAction(item);
        ASSERT_NE(action, nullptr) << item;
        EXPECT_EQ(action->shortcut(), QKeySequence(key)) << item;
    }
    // Typed in the letter, Ctrl+A selects it all through the menu's item.
    Fresh();
    richtext::TRtCustomRtfEdit& editor = Memo().Editor();
    editor.InputString(u"Dear Ann");
    editor.setFocus();
    QTest::keyClick(&editor, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(editor.GetSelectedText(), u"Dear Ann");
}

TEST_F(DocumentTabTest, ANewLetterTakesTheStartUpFontAndALetterForTheRecordThePageSettings) {
    Form().SelectTab(MainTab::Documents);
    Fresh();
    // Without settings: Times New Roman, 10 points, black, plain.
    EXPECT_EQ(letters::GetEditorFontSettings(Memo().Editor()), letters::DefaultStartupFont());
    std::ofstream(Data() / "Larkspur.INI", std::ios::app)
        << "\n[STARTUP FONT]\nFont Name=Courier New\nFont Size=14\nFont Color=3\n"
           "Font Bold=1\n[PAPER MARGINS]\nLeft Margin=1500\nRight Margin=1600\n";
    Fresh();
    const letters::FontSettingsRecord font = letters::GetEditorFontSettings(Memo().Editor());
    EXPECT_EQ(font.Name, "Courier New");
    EXPECT_EQ(font.Size, 14);
    EXPECT_EQ(font.Color, 3);
    EXPECT_TRUE(font.Bold);
    EXPECT_FALSE(font.Italic);
    EXPECT_FALSE(Memo().IsModified());
    Memo().Editor().InputText(u"Typed");
    EXPECT_EQ(letters::GetEditorFontSettings(Memo().Editor()), font);

    // A plain-text file has no font of its own: it opens in the start-up font.
    const fs::path plain = Data() / "note.txt";
    std::ofstream(plain) << "Plain words\n";
    Memo().Editor().SetModified(false);
    ASSERT_TRUE(Memo().LoadDocumentFile(plain.string()));
    Memo().Editor().SetCaretPos(3);
    const letters::FontSettingsRecord opened = letters::GetEditorFontSettings(Memo().Editor());
    EXPECT_EQ(opened.Name, "Courier New");
    EXPECT_EQ(opened.Size, 14);
    EXPECT_TRUE(opened.Bold);

    Memo().Editor().SetModified(false);
    dialogs.Answer("OK");  // "No address is activated." in an empty table
    Form().RunCommand("WriteLetterforCurrentRecord1Click");
    EXPECT_EQ(Memo().Editor().RtfText().Header().LeftMargin(), 1500);
    EXPECT_EQ(Memo().Editor().RtfText().Header().RightMargin(), 1600);
}

}  // namespace
}  // namespace lks::shell
