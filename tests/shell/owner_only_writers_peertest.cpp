// Every writer of the program as shipped, under the mask a session usually has (022) and the
// rule the program's start sets over it, in a data folder the user made readable by all:
// e-mail to the mail tests' SMTP peer with its lists and logs, a fax on a scripted modem with
// its archive and logs, a text import with its setup, the help pages and a backup into
// "~/Larkspur Backups/". Afterwards each file under the data, settings and home folders is
// 0600 and each folder 0700.

// The address data's and the engine's headers come before Qt's.
#include "addresses/address_data_module.h"
#include "tabledb/table.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "fax/fax_logs.h"
#include "fax/qt/send_fax_form.h"
#include "mail/forms/email_merge_form.h"
#include "mail/smtp_relay_server.h"
#include "platform/owner_only_file.h"
#include "shell/address_table_data_module.h"
#include "shell/choice_form.h"
#include "shell/core/modal_result.h"
#include "shell/email_commands.h"
#include "shell/main_form.h"
#include "shell/program_window.h"
#include "tests/fax/send_dialogue_support.h"
#include "tests/mail/mail_peers_support.h"
#include "tests/platform/owner_only_entries.h"
#include "tests/qt_modal_deadline.h"
#include "tests/qt_test_application.h"
#include "tests/shell/gui_app_support.h"
#include "tests/shell/program_fixture.h"
#include "transfer/forms/text_import_forms.h"

namespace lks::shell {
namespace {

namespace fs = std::filesystem;

// The usual session mask, then the program's own rule over it, as main() sets it.
class SessionMask {
  protected:
    // umask returns the mask it replaces, so before_ keeps the test process's own mask while 022
    // takes effect. Under 022 alone a file asked for with 0666 comes out 0644. The program's rule
    // has to be set second, or the 022 would replace it.
    SessionMask() : before_(::umask(022)) { platform::MakeNewFilesOwnerOnly(); }
    ~SessionMask() { ::umask(before_); }

  private:
    mode_t before_;
};

// SessionMask stands first in the base list, so its constructor runs before ProgramTest's and its
// destructor after it. The fixture's own set-up and clean-up therefore happen under the same mask
// as the program.
class OwnerOnlyWritersTest : private SessionMask, public testing::ProgramTest {
  protected:
    // What the program reads at its start is laid down here, because the test body calls Start()
    // later. Each stream is a temporary that closes at the end of its statement.
    OwnerOnlyWritersTest() {
        // The user made the data folder, and their home, readable by all.
        fs::permissions(Data(), fs::perms(0755));
        fs::create_directories(Home());
        fs::permissions(Home(), fs::perms(0755));
        oldHome_ = qgetenv("HOME");
        qputenv("HOME", QByteArray::fromStdString(Home().string()));
        qputenv("LARKSPUR_PRINT_TO_PDF",
                QByteArray::fromStdString((scratch.path() / "printed.pdf").string()));
        std::ofstream(scratch.path() / "resolv.conf") << "nameserver 127.0.0.1\n";
        std::ofstream(Data() / "Signon.cfg")
            << "[SIGN ON]\nService=Non-Dialup\n[NON-DIALUP]\nFull Name=Larkspur Office\n"
            << "Return Email=sender@larkspur.test\nDNS Number=None Entered\nModem Always On=1\n";
        std::ofstream(Ini()) << "[FAX DATA]\r\nFax Com Port=1\r\nDial Attempts=1\r\n"
                             << "Sender Phone=555 1234\r\nFax Device=" << modem.DevicePath()
                             << "\r\n[OPTIONS]\r\nFax Class=2\r\nWhen to Show Fax Log=2\r\n";
    }
    // Closes the program while HOME still points into the scratch folder and while modem and peers
    // still exist: as members of this class they would be destroyed before the base's program. If
    // the test has already reset it, this does nothing.
    ~OwnerOnlyWritersTest() override {
        program.reset();
        qputenv("HOME", oldHome_);
        qunsetenv("LARKSPUR_PRINT_TO_PDF");
    }

    fs::path Home() const { return scratch.path() / "home"; }

    // Nothing the program made so far is open to others.
    void ExpectOwnersOnly(const std::string& after) {
        int entries = 0;
        for (const fs::path& folder :
             {Data(), scratch.path() / "config", scratch.path() / "state", Home()})
            EXPECT_EQ(lks::testing::EntriesNotOwnersOnly(folder, entries),
                      std::vector<std::string>{})
                << folder << " after " << after;
        // Folders with nothing in them would also give an empty list of offenders. The count,
        // summed over the four folders, rules that out, though one folder alone may be empty.
        EXPECT_GT(entries, 0) << after;
    }

    // Mails one letter to the peers. A failed ASSERT leaves this helper but not the test, which
    // goes on with the next writer; the same holds for the helpers below.
    void SendEmail() {
        mail::TSmtpRelayServer& relay = program->Email()->Relay();
        relay.SmtpPort = peers.smtp_port();
        relay.DnsPort = peers.dns_port();
        relay.Signon = "larkspur.test";
        relay.ResolvConfPath = (scratch.path() / "resolv.conf").string();
        tabledb::TLksTable& table = program->AddressTable().Module().tblAddress();
        ASSERT_TRUE(table.Active());
        table.Append();
        table.FieldByName("FIRST").SetAsString("Ann");
        table.FieldByName("LAST").SetAsString("Smith");
        table.FieldByName("EMAIL").SetAsString("ann@mx.test");
        table.Post();
        Form().RunCommand("EmailCurrentRecord1Click");
        mail::TEmail2form* form = program->Email()->Form();
        ASSERT_NE(form, nullptr);
        form->SetWhenShowLog(2);
        form->edSubject()->setText("Spring news");
        form->memo1()->setPlainText("Dear <<First_Name>>,\nspring is here.");
        form->Activate();
        // The counter is hooked up before the click, so that the end of the run cannot be missed,
        // and the wait then turns the event loop until it reaches one.
        int runs = 0;
        form->OnRunEnded = [&runs] { ++runs; };
        form->edQuickName()->setText("Ann Smith");
        form->edQuickTo()->setText("ann@mx.test");
        form->QuickCMDClick();
        ASSERT_TRUE(lks::testing::RunEventsUntil([&] { return runs >= 1; }, 60000));
        EXPECT_EQ(form->Run().Good(), 1);
        ASSERT_EQ(peers.ReceivedLines().size(), 1u);
        form->close();
        // Shows that these writers really ran; otherwise the mode check that follows could pass
        // without having seen their files.
        EXPECT_TRUE(fs::exists(Data() / "email.log"));
        EXPECT_TRUE(fs::exists(Data() / "EmailHst.cfg"));
        EXPECT_TRUE(fs::exists(Data() / "Config" / "Emailhst.log"));
    }

    // The fax command blocks while its window is open, so whatever acts on that window is armed
    // beforehand: the modem's script, the timer and the deadline.
    void SendFax() {
        const fs::path letter = scratch.path() / "letter.rtf";
        std::ofstream(letter) << "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs48 Dear Ann,\\par}";
        Form().SelectTab(MainTab::Documents);
        ASSERT_NE(Form().MemoForm(), nullptr);
        Form().MemoForm()->OpenDocument(letter.string());
        // The number typed below as 555-0000 is expected on the line as 5550000, without its dash.
        // BUSY then ends the call, which is enough for the logs and the archive to be written.
        lks::testing::Class1Start(modem, "ATDT5550000");
        modem.Answer("BUSY");
        modem.Start();
        std::optional<int> finished;
        bool opened = false;
        auto* timer = new QTimer(qApp);
        // Runs inside the modal loop and does nothing until the fax window is the active one. It
        // stops the timer before sending, so the form is filled in once.
        QObject::connect(timer, &QTimer::timeout, [&] {
            auto* sendFax = qobject_cast<fax::TSendFaxForm*>(QApplication::activeModalWidget());
            if (sendFax == nullptr || opened) return;
            opened = true;
            timer->stop();
            QObject::connect(sendFax, &fax::TSendFaxForm::FaxFinished, [&, sendFax](int code) {
                finished = code;
                sendFax->reject();
            });
            sendFax->findChild<QLineEdit*>("edPhoneNumber")->setText("555-0000");
            sendFax->SendCMDClick();
        });
        timer->start(20);
        const lks::testing::ModalDeadline deadline(30000);
        Form().RunCommand("PrinttoIntegralFaxDriver1Click");
        // The timer's handler refers to this function's locals and its parent qApp would keep it
        // alive, so it is deleted before the ASSERT can return.
        delete timer;
        ASSERT_TRUE(finished.has_value()) << ::testing::PrintToString(modem.Errors());
        EXPECT_TRUE(fs::exists(Data() / fax::kFaxResultLogName));
        EXPECT_TRUE(fs::exists(Data() / fax::kFaxHistoryLogName));
        // The archive file is named after the number, with the dash as an underscore: 555-0000
        // gives 555_0000.
        EXPECT_TRUE(fs::exists(Data() / "FaxArchive" / "555_0000.fxf"));
    }

    void ImportText() {
        const fs::path source = scratch.path() / "people.csv";
        std::ofstream(source, std::ios::binary) << "Last,First\r\nJones,Bob\r\n";
        const fs::path setup = Data() / "Config" / "People.tim";
        bool mapped = false;
        // Three windows open out of one another. Each handler is registered inside the one before
        // it, ahead of the step that opens its window, because that step may not return until the
        // window closes.
        testing::OnModal<TDlgForm>([&](TDlgForm& question) {
            testing::OnModal<transfer::TGetImportFieldsForm>(
                [&](transfer::TGetImportFieldsForm& wizard) {
                    wizard.SetSourceFile(QString::fromStdString(source.string()));
                    testing::OnModal<transfer::TImportMemForm>(
                        [&](transfer::TImportMemForm& mapping) {
                            mapped = true;
                            // Source columns count from 0: in "Last,First" column 0 goes to LAST
                            // and column 1 to FIRST. With the header skipped, the one record is
                            // Jones, Bob.
                            mapping.MapTarget("LAST", 0);
                            mapping.MapTarget("FIRST", 1);
                            mapping.SetSkipHeader(true);
                            mapping.SaveCurrentSetup();
                            EXPECT_TRUE(mapping.RunImport());
                            mapping.accept();
                        });
                    wizard.Next();
                    wizard.Next();
                });
            question.done(mrNo);  // "Merge with Current File?"
        });
        // Answers are used up in the order queued: saving the setup asks for its name before the
        // import reports its count.
        dialogs.Answer(setup.string());  // the setup's name
        dialogs.Answer("OK");            // the closing count
        Form().RunCommand("ImportFromTextFile1Click");
        ASSERT_TRUE(mapped);
        EXPECT_TRUE(fs::exists(setup));
        EXPECT_TRUE(fs::exists(fs::path(Form().Environment().globals.ConfigDir) / "LastImp.tim"));
    }

    void BackUp() {
        bool shown = false;
        testing::OnNextModal([&](QWidget& window) {
            shown = true;
            const QString offered = window.findChild<QLineEdit*>("edBackupLocation")->text();
            EXPECT_EQ(offered.toStdString(), (Home() / "Larkspur Backups/").string());
            window.findChild<QPushButton*>("BackupCMD")->click();
        });
        dialogs.Answer("Yes");  // create the folder
        dialogs.Answer("Yes");  // "We are about to backup ..."
        dialogs.Answer("OK");   // "... files archived to: ..."
        Form().RunCommand("BackupData1Click");
        ASSERT_TRUE(shown);
        EXPECT_TRUE(fs::exists(Home() / "Larkspur Backups" / "lksv2bk.zip"))
            << ::testing::PrintToString(Messages());
        // st_mode also carries the file type, so the folder reads 040700. The mask 07777 drops the
        // type but keeps the set-id and sticky bits, which must be clear too.
        struct stat info {};
        ASSERT_EQ(::stat((Home() / "Larkspur Backups").c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, 0700u);
    }

    lks::testing::ScriptedModem modem;
    lks::testing::MailPeers peers;
    QByteArray oldHome_;
};

// One program runs through all the steps with a check after each, so the first failing check names
// the step that made the entry.
TEST_F(OwnerOnlyWritersTest, EveryWriterMakesFilesAndFoldersOnlyTheirOwnerMayUse) {
    Start().SelectTab(MainTab::Database);
    ExpectOwnersOnly("a first start");
    SendEmail();
    ExpectOwnersOnly("an e-mail run");
    SendFax();
    ExpectOwnersOnly("a fax");
    ImportText();
    ExpectOwnersOnly("a text import");
    Form().RunCommand("Contents1Click");
    EXPECT_TRUE(fs::exists(Data() / "help" / "index.html"));
    ExpectOwnersOnly("the help pages");
    BackUp();
    ExpectOwnersOnly("a backup");
    // Closing may write as well, so the program is ended here and not left to the destructor,
    // where no check follows.
    program.reset();
    ExpectOwnersOnly("the program's close");
}

}  // namespace
}  // namespace lks::shell
