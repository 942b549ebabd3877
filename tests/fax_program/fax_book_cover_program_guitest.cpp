// The user's road in the program as shipped: a recipient added to a fax phone book is picked
// from it, and the fax goes with the default cover page first, dialled through the dialling
// rules, over a scripted modem on a pseudo-terminal. Tags reversed with Ctrl+Space are kept
// when the form closes.
// The address data's headers come before Qt's, whose keywords they would meet otherwise.
#include "addresses/address_book.h"
#include "addresses/address_book_entry.h"
#include "addresses/address_data_module.h"
#include "addresses/address_dbi.h"
#include "tabledb/table.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <filesystem>
#include <fstream>
#include <optional>

#include "fax/fax_book.h"
#include "fax/fax_logs.h"
#include "fax/fxf_file.h"
#include "fax/qt/cover_page_form.h"
#include "fax/qt/send_fax_form.h"
#include "platform/scripted_dialogs.h"
#include "richtext/editor/qt/custom_rtf_edit.h"
#include "shell/address_table_data_module.h"
#include "shell/main_form.h"
#include "shell/program_window.h"
#include "tests/fax/send_dialogue_support.h"
#include "tests/platform/scratch_folder.h"
#include "tests/qt_modal_deadline.h"
#include "tests/qt_test_application.h"
#include "tests/shell/program_fixture.h"

namespace lks::shell {
namespace {

namespace fs = std::filesystem;

TEST(FaxBookCoverProgramTest, AFaxToAPhoneBookEntryGoesWithItsCoverPageAndTheDiallingRules) {
    lks::testing::TestApplication();
    lks::testing::ScratchFolder scratch;
    const fs::path data = scratch.path() / "Larkspur";
    ProgramPlaces places = testing::ScratchProgramPlaces(scratch.path());
    lks::testing::ScriptedModem modem;
    std::ofstream(data / "Larkspur.INI")
        << "[FAX DATA]\r\nFax Com Port=1\r\nDial Attempts=1\r\nSender Name=Pat Post\r\n"
        << "Sender Phone=555 1234\r\nUse Cover Page=1\r\n"
        << "Fax Device=" << modem.DevicePath() << "\r\n"
        << "[PHONE NUMBERS]\r\nDial 1=1\r\nStrip Local Area Code=1\r\nLocal Area Code=212\r\n"
        << "[OPTIONS]\r\nFax Class=2\r\nWhen to Show Fax Log=2\r\n";
    platform::ScriptedDialogs dialogs;
    auto program = testing::StartProgram(places, dialogs);
    TMainForm& form = program->MainWindow();

    // The local area code goes; seven digits get no "1".
    lks::testing::Class1Start(modem, "ATDT5550100");
    modem.Answer("BUSY");
    modem.Start();
    std::optional<int> finished;
    bool opened = false;
    QString recipient;
    QString company;
    QString cover;
    QString noteCaption;
    auto* timer = new QTimer(qApp);
    QObject::connect(timer, &QTimer::timeout, [&] {
        auto* sendFax = qobject_cast<fax::TSendFaxForm*>(QApplication::activeModalWidget());
        if (sendFax == nullptr || opened) return;
        opened = true;
        timer->stop();
        fax::FaxBookPanel& book = sendFax->PhoneBook();
        book.editEntry = [](const fax::FaxBookEntry&, const QString&) {
            return std::optional<fax::FaxBookEntry>(
                fax::FaxBookEntry{"Reed", "Robin", "(212) 555-0100", "[Sender] Ltd", false});
        };
        book.AddCMDClick();
        auto* grid = sendFax->findChild<QTableWidget*>("DBGrid1");
        // The sample entry and the new one; the new one sorts after "Larkspur".
        ASSERT_EQ(grid->rowCount(), 2);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                          grid->visualRect(grid->model()->index(1, 1)).center());
        recipient = sendFax->findChild<QLineEdit*>("edRecipient")->text();
        company = sendFax->findChild<QLineEdit*>("edCompany")->text();
        // Ctrl+Space reverses every tag.
        grid->setFocus();
        QTest::keyClick(grid, Qt::Key_Space, Qt::ControlModifier);
        EXPECT_TRUE(sendFax->findChild<QCheckBox*>("cbCoverPage")->isChecked());
        cover = sendFax->findChild<QComboBox*>("comboCoverPages")->currentText();
        QObject::connect(sendFax, &fax::TSendFaxForm::FaxFinished, [&, sendFax](int code) {
            finished = code;
            sendFax->reject();
        });
        // A note is typed on the cover page, which then goes on with " &Continue ".
        dialogs.Answer("Yes");
        auto* noteTimer = new QTimer(sendFax);
        QObject::connect(noteTimer, &QTimer::timeout, [&, noteTimer] {
            auto* note = qobject_cast<fax::TCoverPgForm*>(QApplication::activeModalWidget());
            if (note == nullptr) return;
            noteTimer->stop();
            noteCaption = note->windowTitle();
            note->Editor().InputText(u"Please call me back.");
            note->findChild<QToolButton*>("ContinueCMD")->click();
        });
        noteTimer->start(20);
        sendFax->SendCMDClick();
    });
    timer->start(20);
    const lks::testing::ModalDeadline deadline(60000);
    form.RunCommand("PrinttoIntegralFaxDriver1Click");
    delete timer;

    ASSERT_TRUE(opened);
    EXPECT_EQ(recipient, "Robin Reed");
    EXPECT_EQ(company, "[Sender] Ltd");
    EXPECT_EQ(cover, "Default.cvr");
    EXPECT_EQ(noteCaption, "Add Note to Fax Cover Page");
    EXPECT_TRUE(fs::exists(data / "FaxBooks" / "Default.cvr"));
    ASSERT_TRUE(finished.has_value()) << ::testing::PrintToString(modem.Errors());
    const auto result = fax::ReadFaxLogLines(data / fax::kFaxResultLogName);
    ASSERT_EQ(result.size(), 4u);
    EXPECT_EQ(result[2].rfind("Transmission to: 5550100 <Robin Reed> failed on ", 0), 0u);
    // The cover page and the document.
    fax::FxfReader reader;
    ASSERT_EQ(reader.Open(result[1]), 0);
    EXPECT_EQ(reader.Header().pageCount, 2);

    // The book kept the new entry and the reversed tags after the form closed.
    fax::FaxBook book(data / "FaxBooks");
    book.OpenBook("FAXBOOK.FBK");
    ASSERT_EQ(book.Count(), 2u);
    EXPECT_EQ(book.CountTagged(), 2);
    EXPECT_EQ(book.Entry(1).org, "[Sender] Ltd");
    program.reset();
}

TEST(FaxBookCoverProgramTest, FaxNumbersAreAddedFromTheAddressTableAndTheAddressBook) {
    lks::testing::TestApplication();
    lks::testing::ScratchFolder scratch;
    const fs::path data = scratch.path() / "Larkspur";
    ProgramPlaces places = testing::ScratchProgramPlaces(scratch.path());
    // A modem port is set: the form does not ask for one.
    std::ofstream(data / "Larkspur.INI") << "[FAX DATA]\r\nFax Device=/dev/ttyS0\r\n";
    platform::ScriptedDialogs dialogs;
    auto program = testing::StartProgram(places, dialogs);
    TMainForm& form = program->MainWindow();
    addresses::tAddDbi& dbi = program->AddressTable().Module().AddDbi();
    dbi.First();
    dbi.EditRecord();
    dbi.SetFieldText("FAX", "555-0300");
    dbi.PostRecord();
    const std::string tableLast = dbi.GetFieldText("LAST");
    ASSERT_NE(form.Booklist(), nullptr);
    ASSERT_GE(form.Booklist()->Count(), 1);
    form.Booklist()->Entry(0)->SetExtraField(1, "555-0400");
    const std::string bookDescription = form.Booklist()->GetDescription(0);
    // The user stands on the third record, in LAST order.
    tabledb::TLksTable& table = program->AddressTable().Module().tblAddress();
    ASSERT_GE(table.RecordCount(), 5);
    dbi.SelectIndex("LAST");
    table.First();
    table.MoveBy(2);
    const std::string standingOn = dbi.GetFieldText("ID");
    const QString title = form.windowTitle();

    bool opened = false;
    std::vector<std::string> lasts;
    std::size_t countAfterRepeat = 0;
    int titles = -1;
    auto* timer = new QTimer(qApp);
    QObject::connect(timer, &QTimer::timeout, [&] {
        auto* sendFax = qobject_cast<fax::TSendFaxForm*>(QApplication::activeModalWidget());
        if (sendFax == nullptr || opened) return;
        opened = true;
        timer->stop();
        fax::FaxBookPanel& book = sendFax->PhoneBook();
        // The list is read in FAX order without the main window following each record.
        titles = 0;
        const QMetaObject::Connection counting =
            QObject::connect(&form, &QWidget::windowTitleChanged, &form, [&titles] { ++titles; });
        dialogs.Answer("Yes");
        book.FromListCMDClick();
        QObject::disconnect(counting);
        dialogs.Answer("Yes");
        book.FromBookCMDClick();
        for (const fax::FaxBookEntry& entry : book.Book().Entries()) lasts.push_back(entry.last);
        // A second time adds nothing.
        dialogs.Answer("Yes");
        book.FromListCMDClick();
        dialogs.Answer("Yes");
        book.FromBookCMDClick();
        countAfterRepeat = book.Book().Count();
        sendFax->reject();
    });
    timer->start(20);
    const lks::testing::ModalDeadline deadline(30000);
    form.RunCommand("PrinttoIntegralFaxDriver1Click");
    delete timer;

    ASSERT_TRUE(opened);
    EXPECT_LE(titles, 2);
    EXPECT_EQ(form.windowTitle(), title);
    EXPECT_EQ(dbi.GetFieldText("ID"), standingOn);
    EXPECT_EQ(dbi.GetIndexName(), "LAST");
    // The sample entry, the table's record and the book's entries with a fax number.
    EXPECT_GE(lasts.size(), 3u) << ::testing::PrintToString(lasts);
    EXPECT_EQ(countAfterRepeat, lasts.size());
    EXPECT_NE(std::find(lasts.begin(), lasts.end(), tableLast), lasts.end());
    EXPECT_NE(std::find(lasts.begin(), lasts.end(), bookDescription), lasts.end());
    ASSERT_GE(dialogs.Messages().size(), 2u);
    EXPECT_EQ(
        dialogs.Messages()[0].text.rfind(
            "Do you want to add the fax telephone numbers from the current Address List:\r( ", 0),
        0u);
    program.reset();
}

}  // namespace
}  // namespace lks::shell
