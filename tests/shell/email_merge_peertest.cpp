// The e-mail road of the program as shipped: the main window's e-mail command opens the
// e-mail form over the real address table, and its runs go through the direct-delivery relay
// to an SMTP server and a DNS server on loopback.
#include "addresses/address_book.h"
#include "addresses/address_data_module.h"
#include "addresses/address_dbi.h"
#include "mail/smtp_relay_server.h"
#include "tabledb/session.h"
#include "tabledb/table.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QGuiApplication>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableView>
#include <QTableWidget>
#include <QWindow>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "addresses/forms/conf_grid_form.h"
#include "dataset/qt/dataset_table_model.h"
#include "mail/email_merge.h"
#include "mail/forms/connection_wizard.h"
#include "mail/forms/email_address_grids.h"
#include "mail/forms/email_list_forms.h"
#include "mail/forms/email_log_viewer.h"
#include "mail/forms/email_merge_form.h"
#include "mail/forms/ras_form.h"
#include "platform/scripted_dialogs.h"
#include "shell/address_table_data_module.h"
#include "shell/email_commands.h"
#include "shell/main_form.h"
#include "shell/program_window.h"
#include "tests/mail/mail_peers_support.h"
#include "tests/mail_forms/fake_nmcli_support.h"
#include "tests/pdf_text_lines.h"
#include "tests/platform/scratch_folder.h"
#include "tests/shell/gui_app_support.h"
#include "tests/shell/program_fixture.h"

namespace lks::shell {
namespace {

namespace fs = std::filesystem;

// Text that is not a JSON object gives an empty object, so a bad line shows up as missing fields
// in the checks.
QJsonObject Json(const std::string& line) {
    return QJsonDocument::fromJson(QByteArray::fromStdString(line)).object();
}

// A file that is missing gives no lines, which is why the callers check the size before they read
// by index.
std::vector<std::string> ReadLines(const fs::path& path) {
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        // Takes off the carriage return, so files with CR LF and with LF line ends compare alike.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// Runs the e-mail form of a started program against the peers, an SMTP and a DNS server on
// loopback. A test adds its records, opens the form, queues the answers to the questions it
// expects, starts a run, waits for it and then compares what the server received with the records,
// the log and the run's counts.
class EmailFormRoadTest : public testing::ProgramTest {
  protected:
    EmailFormRoadTest() {
        std::ofstream(scratch.path() / "resolv.conf") << "# loopback\nnameserver 127.0.0.1\n";
        // The profile and the print variable are in place before Start(); the relay is set up
        // after it, because it belongs to the running program.
        WriteProfile("None Entered");
        // Printed logs become PDF files.
        qputenv("LARKSPUR_PRINT_TO_PDF",
                QByteArray::fromStdString((scratch.path() / "printed.pdf").string()));
        TMainForm& form = Start();
        form.SelectTab(MainTab::Database);
        // Only the test's own records.
        tabledb::TLksTable& table = Module().tblAddress();
        // Goes back to the first record before each deletion, so the table is emptied whichever
        // record was current.
        while (table.Active() && !table.IsEmpty()) {
            table.First();
            table.Delete();
        }
        mail::TSmtpRelayServer& relay = program->Email()->Relay();
        // The peers choose their own ports, so the relay is pointed at them in place of its usual
        // ones and the messages stay on this machine.
        relay.SmtpPort = peers.smtp_port();
        relay.DnsPort = peers.dns_port();
        relay.Signon = "larkspur.test";
        relay.ResolvConfPath = (scratch.path() / "resolv.conf").string();
    }
    // The program goes first, while its environment still holds. The session can still be reached
    // after it, so its passwords are removed here and do not carry over to the next test.
    ~EmailFormRoadTest() override {
        program.reset();
        qunsetenv("LARKSPUR_PRINT_TO_PDF");
        tabledb::Session().RemoveAllPasswords();
    }

    // Replaces the whole file, so a test that wants a second section must append it afterwards.
    // The section carries the service's name in capitals: "Mobile" gives Service=Mobile and a
    // section [MOBILE].
    void WriteProfile(const std::string& dns, const std::string& service = "Non-Dialup",
                      bool alwaysOn = true) {
        std::string section = service;
        // toupper is undefined for negative values other than EOF, so each char passes through
        // unsigned char first.
        for (char& c : section) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        std::ofstream(Data() / "Signon.cfg")
            << "[SIGN ON]\nService=" << service << "\n[" << section
            << "]\nFull Name=Larkspur Office\nReturn Email=sender@larkspur.test\nDNS Number=" << dns
            << "\nModem Always On=" << (alwaysOn ? 1 : 0) << "\n";
    }
    addresses::TDBIDM& Module() { return program->AddressTable().Module(); }

    // Person i: FIRST "Given<i>", LAST "Family<i>", EMAIL "person<i>@mx.test".
    void AddPeople(int count) {
        tabledb::TLksTable& table = Module().tblAddress();
        // On failure this leaves AddPeople alone, and the calling test goes on.
        ASSERT_TRUE(table.Active());
        for (int i = 0; i < count; ++i) {
            table.Append();
            table.FieldByName("FIRST").SetAsString("Given" + std::to_string(i));
            table.FieldByName("LAST").SetAsString("Family" + std::to_string(i));
            table.FieldByName("CITY").SetAsString("City" + std::to_string(i));
            table.FieldByName("EMAIL").SetAsString("person" + std::to_string(i) + "@mx.test");
            // Tags the records 3, 43, 83 and so on: five of 200 people, one of 5 or 10, and none
            // when there are 3 or fewer. The tagged runs count on these numbers.
            table.FieldByName("TAG").SetAsString(i % 40 == 3 ? "T" : "");
            table.Post();
        }
    }
    // Leaves TAG alone, so these people are not part of a tagged run until a test tags them.
    void AddPerson(const std::string& first, const std::string& last, const std::string& city,
                   const std::string& email) {
        tabledb::TLksTable& table = Module().tblAddress();
        table.Append();
        table.FieldByName("FIRST").SetAsString(first);
        table.FieldByName("LAST").SetAsString(last);
        table.FieldByName("CITY").SetAsString(city);
        table.FieldByName("EMAIL").SetAsString(email);
        table.Post();
    }

    // The form opens on the current record, which must have an address: the first record
    // with one becomes current, and a table without any gets one person who has.
    mail::TEmail2form& OpenForm() {
        tabledb::TLksTable& table = Module().tblAddress();
        if (table.FieldByName("EMAIL").AsString().empty()) {
            for (table.First(); !table.Eof(); table.Next())
                if (!table.FieldByName("EMAIL").AsString().empty()) break;
            if (table.Eof()) AddPerson("Mail", "Person", "Town", "mail.person@mx.test");
        }
        // Runs the main window's own command, so the form is made, filled and given its owner the
        // way the menu does it.
        program->MainWindow().RunCommand("EmailCurrentRecord1Click");
        mail::TEmail2form* form = program->Email()->Form();
        EXPECT_NE(form, nullptr);
        // Keeps the log viewer out of the way; the tests that look at the viewer set 0 instead.
        form->SetWhenShowLog(2);
        form->edSubject()->setText("Spring news for you");
        // Each <<...>> is replaced from the recipient's record. For person 7 the body becomes
        // "Dear Given7 Family7," and "how is City7?".
        form->memo1()->setPlainText("Dear <<First_Name>> <<Last_Name>>,\nhow is <<City>>?");
        // Activation reads the sign-on profile, so the sender checked next comes from the
        // Signon.cfg that the fixture wrote.
        form->Activate();
        EXPECT_EQ(form->edSenderMail()->text(), "sender@larkspur.test");
        EXPECT_EQ(form->edFrom()->text(), "Larkspur Office");
        // The fixture counts the runs that have ended; WaitForRun() watches this counter.
        form->OnRunEnded = [this] { ++runs; };
        return *form;
    }

    // `expected` is the total since the test began, not the number of further runs: a second run
    // is awaited with 2. The result is false when the time is up first.
    bool WaitForRun(int expected) {
        return lks::testing::RunEventsUntil([&] { return runs >= expected; }, 60000);
    }

    // The messages received since `from`, by recipient.
    std::map<std::string, QJsonObject> Received(std::size_t from = 0) const {
        // `from` is an index into everything received so far, so a test that takes the size before
        // a run sees that run's messages alone. A later message to the same address replaces the
        // earlier one here; tests with shared addresses read the lines themselves.
        std::map<std::string, QJsonObject> out;
        const auto lines = peers.ReceivedLines();
        for (std::size_t i = from; i < lines.size(); ++i) {
            const QJsonObject m = Json(lines[i]);
            // Takes the recipient of the SMTP envelope, not the one written in the To header.
            out[m["rcpt_tos"].toArray().at(0).toString().toStdString()] = m;
        }
        return out;
    }

    lks::testing::MailPeers peers;
    int runs = 0;
};

TEST_F(EmailFormRoadTest, ListAndTaggedRunsMergeEachMessageWithItsOwnRecord) {
    AddPeople(200);
    mail::TEmail2form& form = OpenForm();
    // Read from the table, so the number in the question is compared with the records that are
    // really there.
    const int total = Module().tblAddress().RecordCount();

    dialogs.Answer("Yes");
    // The question is asked inside this call, so its answer had to be queued before it. The
    // sending itself goes on afterwards.
    form.ListCMDClick();
    ASSERT_TRUE(WaitForRun(1));
    EXPECT_EQ(dialogs.Messages().back().text,
              "Send message to all " + std::to_string(total) + " email recipients?\n\r\n\r");
    const auto received = Received();
    EXPECT_EQ(form.Run().Good(), 200);
    // The text after << is evaluated only when the check fails, so front() is not called on an
    // empty list of failures.
    EXPECT_EQ(form.Run().Bad(), 0) << form.Run().Failures().front();
    for (int i = 0; i < 200; ++i) {
        const std::string address = "person" + std::to_string(i) + "@mx.test";
        ASSERT_TRUE(received.count(address)) << address;
        const QJsonObject& m = received.at(address);
        // The names and the city must belong to the same number as the address, so a message
        // merged with a neighbouring record is found. The body arrives with a closing line break
        // that the typed text does not have.
        EXPECT_EQ(m["body"].toString().toStdString(), "Dear Given" + std::to_string(i) + " Family" +
                                                          std::to_string(i) + ",\nhow is City" +
                                                          std::to_string(i) + "?\n");
        EXPECT_EQ(m["to"].toString().toStdString(), "Given" + std::to_string(i) + " Family" +
                                                        std::to_string(i) + " <" + address + ">");
        EXPECT_EQ(m["from"].toString(), "Larkspur Office <sender@larkspur.test>");
    }
    // The log holds every recipient, and the history the run.
    const auto log = ReadLines(Data() / "email.log");
    // 203 is one line for each of the 200 recipients plus the start line, the empty line after it
    // and the closing line.
    ASSERT_GE(log.size(), 203u);
    // rfind with position 0 can only match at the very start, so this tests how the line begins
    // and leaves its time open.
    EXPECT_EQ(log[0].rfind("Email transmission started: ", 0), 0u);
    EXPECT_EQ(log[1], "");
    EXPECT_NE(log[2].find("    Accepted by the recipient's mail server"), std::string::npos);
    EXPECT_EQ(log[log.size() - 1].rfind("Email transmission Concluded: ", 0), 0u);
    EXPECT_EQ(form.History().back(), "--------------------- ");

    // Five records are tagged.
    const std::size_t before = peers.ReceivedLines().size();
    // Taken before the second run, because the peers keep the 200 messages of the first.
    dialogs.Answer("Yes");
    form.TaggedCMDClick();
    ASSERT_TRUE(WaitForRun(2));
    EXPECT_EQ(dialogs.Messages().back().text.rfind("Send to all 5 tagged records from ", 0), 0u);
    const auto tagged = Received(before);
    std::set<std::string> addresses;
    for (const auto& [address, m] : tagged) addresses.insert(address);
    EXPECT_EQ(addresses,
              (std::set<std::string>{"person3@mx.test", "person43@mx.test", "person83@mx.test",
                                     "person123@mx.test", "person163@mx.test"}));
}

TEST_F(EmailFormRoadTest, RecordsSharingAnAddressEachGetTheirOwnDataAndHeadersStayClean) {
    // The two records differ in all but the address, so a merge that looked its data up by address
    // would give both messages the same text.
    AddPerson("Alpha", "One", "Lodi", "shared@mx.test");
    AddPerson("Beta", "Two", "Napa", "shared@mx.test");
    // A longer address that begins with another one.
    AddPerson("Carol", "Three", "Yuba", "ann@mx.test");
    AddPerson("Dan", "Four", "Chico", "ANN@mx.test.x");
    // Line breaks in a name would add header lines; non-ASCII text is encoded.
    AddPerson("Eve\r\nBcc: spy@mx.test", "Zoë", "Kön", "eve@mx.test");
    mail::TEmail2form& form = OpenForm();
    // The subject is typed with a line break too. It must arrive as one line, with a single space
    // in place of the break.
    form.edSubject()->setText("Grüße\r\nBcc: spy@mx.test");

    dialogs.Answer("Yes");
    form.ListCMDClick();
    ASSERT_TRUE(WaitForRun(1));
    // Bodies are counted and not kept by recipient, since two messages go to the same address.
    std::multiset<std::string> bodies;
    bool eve = false;
    for (const std::string& line : peers.ReceivedLines()) {
        const QJsonObject m = Json(line);
        bodies.insert(m["body"].toString().toStdString());
        EXPECT_TRUE(m["headers_ascii"].toBool());
        EXPECT_TRUE(m["defects"].toArray().isEmpty());
        EXPECT_FALSE(m["header_names"].toArray().contains("Bcc"));
        // Looks at the envelope as well as the header names: the address inside the name and the
        // subject must stay plain text and not become a recipient.
        for (const auto& to : m["rcpt_tos"].toArray()) EXPECT_NE(to.toString(), "spy@mx.test");
        EXPECT_EQ(m["subject"].toString(), QString::fromUtf8("Grüße Bcc: spy@mx.test"));
        if (m["rcpt_tos"].toArray().at(0).toString() == "eve@mx.test") {
            eve = true;
            // The name is in quotation marks because it holds a colon and an at sign, which a bare
            // display name may not.
            EXPECT_EQ(m["to"].toString(),
                      QString::fromUtf8("\"Eve Bcc: spy@mx.test Zoë\" <eve@mx.test>"));
            // In the body the break is ordinary text and stays, so the field's two lines appear as
            // two lines.
            EXPECT_EQ(m["body"].toString(),
                      QString::fromUtf8("Dear Eve\nBcc: spy@mx.test Zoë,\nhow is Kön?\n"));
        }
    }
    // The checks for Eve sit inside a condition; without this flag they would pass unseen if no
    // message to her had arrived.
    EXPECT_TRUE(eve);
    EXPECT_EQ(bodies.count("Dear Alpha One,\nhow is Lodi?\n"), 1u);
    EXPECT_EQ(bodies.count("Dear Beta Two,\nhow is Napa?\n"), 1u);
    EXPECT_EQ(bodies.count("Dear Carol Three,\nhow is Yuba?\n"), 1u);
}

// Three kinds of run follow each other on one form: one typed recipient, a list, and the failures
// of that list. Each is waited for before the next starts.
TEST_F(EmailFormRoadTest, QuickSavedListAndResendRuns) {
    AddPeople(10);
    mail::TEmail2form& form = OpenForm();
    // The main window's command put the current record in the quick fields.
    EXPECT_NE(form.edQuickTo()->text(), "");

    form.edQuickName()->setText("Given7 Family7");
    form.edQuickTo()->setText("person7@mx.test");
    // No answer is queued: a record has this address, so the form has nothing to ask.
    form.QuickCMDClick();
    ASSERT_TRUE(WaitForRun(1));
    ASSERT_EQ(peers.ReceivedLines().size(), 1u);
    // A quick recipient has no record identity: its record is the one with its address.
    EXPECT_EQ(Json(peers.ReceivedLines()[0])["body"].toString(),
              "Dear Given7 Family7,\nhow is City7?\n");

    // A saved list with two refused recipients (the same address twice) and one accepted.
    form.SendList({"\"Rex\" <reject1@mx.test>", "\"Given2 Family2\" <person2@mx.test>",
                   "\"Rex again\" <reject1@mx.test>", "<nobody@nowhere.test>"});
    ASSERT_TRUE(WaitForRun(2));
    // Only Given2 is accepted. The refused address is in the list twice and fails twice, and
    // nowhere.test has no mail server to be found, which makes three.
    EXPECT_EQ(form.Run().Good(), 1);
    EXPECT_EQ(form.Run().Bad(), 3);
    const auto log = ReadLines(Data() / "email.log");
    // The log reads: start line, empty line, heading, three failures at 3 to 5, empty line,
    // heading, and the one success at 8.
    ASSERT_GE(log.size(), 10u);
    EXPECT_EQ(log[2], "Unsuccessful email transmissions:");
    // The latest failure first.
    const std::vector<std::string>& failures = form.Run().Failures();
    ASSERT_EQ(failures.size(), 3u);
    // The run keeps failures in the order in which they happened and the log turns them round:
    // log[3] is failures[2], and log[5] is failures[0].
    EXPECT_EQ(log[3], failures[2]);
    EXPECT_EQ(log[5], failures[0]);
    // Compared without regard to order, because which delivery fails first is not settled.
    const std::multiset<std::string> failed(log.begin() + 3, log.begin() + 6);
    EXPECT_EQ(failed.count("\"\"    <nobody@nowhere.test>    Failed: Invalid DNS"), 1u);
    EXPECT_EQ(failed.count("\"Rex\"    <reject1@mx.test>    Failed: Mailbox unavailable"), 1u);
    EXPECT_EQ(log[6], "");
    EXPECT_EQ(log[7], "Successful email transmissions:");
    EXPECT_EQ(log[8],
              "Given2 Family2    person2@mx.test    Accepted by the recipient's mail server");
    // The last recipient of the list stands at the front of the recent addresses, whether its
    // delivery worked or not.
    EXPECT_EQ(form.RecentAddresses().front(), "<nobody@nowhere.test>");

    // Re-sending goes once to each failed address.
    form.ResendFailedClick();
    ASSERT_TRUE(WaitForRun(3));
    // Three failures share two addresses, so two messages are tried; both are refused again.
    EXPECT_EQ(form.Run().Total(), 2);
    EXPECT_EQ(form.Run().Bad(), 2);
}

// One bad entry holds up the whole list, the good recipient included, until the user has answered
// the question.
TEST_F(EmailFormRoadTest, InvalidAddressesStopTheRunBeforeAnythingIsSent) {
    AddPeople(3);
    mail::TEmail2form& form = OpenForm();
    dialogs.Answer("No");  // not left out: nothing goes
    // The address itself is well formed, but without its angle brackets the entry is not a valid
    // recipient.
    form.SendList({"\"No brackets\" person1@mx.test", "\"Fine\" <person2@mx.test>"});
    EXPECT_EQ(runs, 0);
    EXPECT_FALSE(form.Running());
    EXPECT_EQ(dialogs.Messages().back().text.find("1 recipient address(es) are not valid"), 0u);
    // The condition is never met, so events run for the full time. A message sent in spite of the
    // answer would have that long to arrive.
    lks::testing::RunEventsUntil([] { return false; }, 300);
    EXPECT_TRUE(peers.ReceivedLines().empty());
}

TEST_F(EmailFormRoadTest, ASenderAddressThatIsNoneIsRefusedBeforeAnythingIsSent) {
    AddPeople(2);
    mail::TEmail2form& form = OpenForm();
    // Has no "@". The recipient was filled in from the current record, so the sender is the one
    // thing wrong.
    form.edSenderMail()->setText("sender.larkspur.test");
    dialogs.Answer("OK");
    form.QuickCMDClick();
    EXPECT_EQ(runs, 0);
    EXPECT_FALSE(form.Running());
    EXPECT_EQ(dialogs.Messages().back().text.rfind(
                  "The sender's email \"sender.larkspur.test\" is not a valid e-mail address.", 0),
              0u)
        << dialogs.Messages().back().text;
    // Again gives a message that should not exist the time to show up before the list is found
    // empty.
    lks::testing::RunEventsUntil([] { return false; }, 300);
    EXPECT_TRUE(peers.ReceivedLines().empty());
}

TEST_F(EmailFormRoadTest, ABadRecipientIsNamedAndMayBeLeftOutOfTheMerge) {
    AddPeople(3);
    mail::TEmail2form& form = OpenForm();
    // The subject carries merge fields too, so each recipient needs a subject of their own.
    form.edSubject()->setText("News for <<First_Name>> in <<City>>");
    // Refused: nothing goes out.
    dialogs.Answer("No");
    // The question must name the entry that is wrong and count the rest: one of the two is good,
    // hence "the other 1 recipient(s)".
    form.SendList({"\"Bad Bob\" <bob.at.mx.test>", "\"Given1 Family1\" <person1@mx.test>"});
    EXPECT_EQ(runs, 0);
    const std::string asked = dialogs.Messages().back().text;
    EXPECT_NE(asked.find("Bad Bob: \"bob.at.mx.test\""), std::string::npos) << asked;
    EXPECT_NE(asked.find("Leave them out and send to the other 1 recipient(s)?"), std::string::npos)
        << asked;

    // Left out: the others get their own letter and subject, and the log names the one left.
    dialogs.Answer("Yes");
    form.SendList({"\"Bad Bob\" <bob.at.mx.test>", "\"Given1 Family1\" <person1@mx.test>",
                   "\"Given2 Family2\" <person2@mx.test>"});
    // The refused attempt above did not count as a run, so the run that follows it is the first.
    ASSERT_TRUE(WaitForRun(1));
    const auto received = Received();
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received.at("person1@mx.test")["subject"].toString(), "News for Given1 in City1");
    EXPECT_EQ(received.at("person2@mx.test")["subject"].toString(), "News for Given2 in City2");
    EXPECT_EQ(received.at("person2@mx.test")["body"].toString(),
              "Dear Given2 Family2,\nhow is City2?\n");
    // Every message has its identity and its date.
    for (const auto& [address, m] : received) {
        EXPECT_TRUE(m["header_names"].toArray().contains("Message-ID")) << address;
        EXPECT_TRUE(m["header_names"].toArray().contains("Date")) << address;
    }
    // The identity must belong to the single message, not to the run.
    EXPECT_NE(received.at("person1@mx.test")["message_id"].toString(),
              received.at("person2@mx.test")["message_id"].toString());
    const auto log = ReadLines(Data() / "email.log");
    EXPECT_NE(std::find(log.begin(), log.end(),
                        "\"Bad Bob\"    <bob.at.mx.test>    Failed: Not a valid e-mail address, "
                        "left out"),
              log.end());
    // Two accepted and one left out make the total of three, although the server saw two messages.
    EXPECT_EQ(form.Run().Good(), 2);
    // The status line's counts add up: the one left out is among the total and the bad.
    EXPECT_EQ(form.Run().Total(), 3);
    EXPECT_EQ(form.Run().Bad(), 1);
}

// The same recipient is sent to twice, with "No" and then "Yes", to show that the question decides
// and that the form keeps what was typed in between.
TEST_F(EmailFormRoadTest, ATypedRecipientWithoutARecordIsToldItsFieldsWillBeEmpty) {
    AddPeople(2);
    mail::TEmail2form& form = OpenForm();
    form.edQuickName()->setText("Stranger");
    form.edQuickTo()->setText("stranger@mx.test");
    dialogs.Answer("No");
    form.QuickCMDClick();
    EXPECT_EQ(runs, 0);
    const std::string asked = dialogs.Messages().back().text;
    EXPECT_EQ(asked.rfind("No address record has the e-mail address \"stranger@mx.test\".", 0), 0u)
        << asked;
    EXPECT_NE(asked.find("will be empty"), std::string::npos);
    dialogs.Answer("Yes");
    form.QuickCMDClick();
    ASSERT_TRUE(WaitForRun(1));
    // All fields are empty but the text around them stays: the space after "Dear" and the one
    // between the two names stand side by side before the comma.
    EXPECT_EQ(Received().at("stranger@mx.test")["body"].toString(), "Dear  ,\nhow is ?\n");
}

TEST_F(EmailFormRoadTest, OnlyWhatTheServerAcceptedIsLoggedAsDelivered) {
    // The server refuses this message with "Transaction failed", another reply than the "Mailbox
    // unavailable" for a refused recipient. It must count as a failure all the same.
    AddPerson("Sam", "Spam", "Lodi", "spam.sam@mx.test");
    AddPerson("Rita", "Real", "Napa", "rita@mx.test");
    // A line break in a name stays on the name's line of the log.
    AddPerson("Two\r\nLines", "Name", "Yuba", "two@mx.test");
    mail::TEmail2form& form = OpenForm();
    dialogs.Answer("Yes");
    form.ListCMDClick();
    ASSERT_TRUE(WaitForRun(1));
    EXPECT_EQ(form.Run().Good(), 2);
    EXPECT_EQ(form.Run().Bad(), 1);
    const auto log = ReadLines(Data() / "email.log");
    int delivered = 0;
    for (const std::string& line : log) {
        if (line.find("Accepted by") != std::string::npos) {
            ++delivered;
            // No line that reports an acceptance may carry the refused address.
            EXPECT_EQ(line.find("spam.sam"), std::string::npos) << line;
        }
        // rfind at position 0 gives 0 only when the line begins with "Lines", which is what a name
        // broken over two log lines would produce.
        EXPECT_NE(line.rfind("Lines", 0), 0u) << line;
    }
    EXPECT_EQ(delivered, 2);
    EXPECT_NE(std::find(log.begin(), log.end(),
                        "\"Sam Spam\"    <spam.sam@mx.test>    Failed: Transaction failed"),
              log.end());
    // The break inside the first name has become a single space.
    EXPECT_NE(std::find(log.begin(), log.end(),
                        "Two Lines Name    two@mx.test    Accepted by the recipient's mail "
                        "server"),
              log.end());
}

// Goes through the life of a dial-up connection: a failed connect, a successful one, a run while
// it is up, and hanging up on closing. `shown` counts how often the dial-up form was needed.
TEST_F(EmailFormRoadTest, ARunDialsTheProfilesConnectionFirstAndClosingOffersToHangUp) {
    lks::testing::FakeNmcli nmcli(scratch.path() / "nm");
    // Each line holds name, identifier, type and state. The state is empty while a connection is
    // down and reads "activated" once it is up.
    nmcli.SetConnections("Wired:wwww:802-3-ethernet:\nMobile:mmmm:gsm:\n");
    // Replaces the fixture's profile before the form is opened. With "always on" off, the form has
    // to look after the connection itself.
    WriteProfile("None Entered", "Mobile", false);
    AddPeople(2);
    mail::TEmail2form& form = OpenForm();
    EXPECT_EQ(form.lblStatus()->text(), "Not Connected");
    // The profile's service is the dial-up form's entry.
    EXPECT_EQ(form.RASForm().DialUp1().Entry(), "Mobile");

    // A connect that fails keeps the form open; closing it then stops the run.
    nmcli.FailUp("mmmm", "Error: Connection activation failed: No SIM card.\n");
    int shown = 0;
    // Takes the place of showing the dial-up form. The returned code tells the e-mail form whether
    // to go on with the run.
    form.RunDialUpForm = [&](mail::TRASForm& dialUp) {
        ++shown;
        dialogs.Answer("OK");
        dialUp.spConnectClick();
        // A failed connect must not accept the form, as an accepted form lets the run start.
        EXPECT_NE(dialUp.result(), QDialog::Accepted);
        return static_cast<int>(QDialog::Rejected);
    };
    form.edQuickTo()->setText("person1@mx.test");
    form.QuickCMDClick();
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(dialogs.Messages().back().text,
              "Unable to connect to Mobile.\r\n\r\nConnection activation failed: No SIM card.");
    EXPECT_FALSE(form.Running());
    EXPECT_EQ(runs, 0);

    // Once it connects the run goes on.
    fs::remove(scratch.path() / "nm" / "fail-mmmm");
    form.RunDialUpForm = [&](mail::TRASForm& dialUp) {
        ++shown;
        dialUp.spConnectClick();
        // Hands on the form's own result, so the run goes on only if connecting has accepted the
        // form.
        return dialUp.result();
    };
    form.QuickCMDClick();
    EXPECT_EQ(shown, 2);
    ASSERT_TRUE(WaitForRun(1));
    EXPECT_EQ(peers.ReceivedLines().size(), 1u);
    EXPECT_NE(nmcli.Connections().find("Mobile:mmmm:gsm:activated"), std::string::npos);
    // The status label is brought up to date by activating the form.
    form.Activate();
    EXPECT_EQ(form.lblStatus()->text(), "Connected .. 127.0.0.1");

    // Up now: the next run asks nothing.
    form.QuickCMDClick();
    ASSERT_TRUE(WaitForRun(2));
    // Still 2: a run that finds the connection up does not show the dial-up form.
    EXPECT_EQ(shown, 2);

    dialogs.Answer("Yes");
    form.close();
    EXPECT_EQ(dialogs.Texts().back(), "Do you want to close the Dial Up Account Connection?\r\n");
    // Mobile's state is empty again, so the connection was hung up, and Wired is as it was.
    EXPECT_EQ(nmcli.Connections(), "Wired:wwww:802-3-ethernet:\nMobile:mmmm:gsm:\n");
}

TEST_F(EmailFormRoadTest, TheWizardKeepsOneProfilePerNetworkConnection) {
    lks::testing::FakeNmcli nmcli(scratch.path() / "nm");
    // Gives the wizard two connections to list. Mobile is the second, so it has index 1 below.
    nmcli.SetConnections("Wired:wwww:802-3-ethernet:activated\nMobile:mmmm:gsm:\n");
    nmcli.SetShow("mmmm", "connection.id:Mobile\ngsm.username:mary.m\n");
    // Adds a second section to the fixture's profile, so the file holds Non-Dialup, which is in
    // use, and Mobile.
    std::ofstream(Data() / "Signon.cfg", std::ios::app)
        << "[MOBILE]\nFull Name=Mary on the Road\nReturn Email=mary@road.test\n"
           "DNS Number=10.1.1.1\n";
    mail::TEmail2form& form = OpenForm();
    int asked = 0;
    form.RunWizard = [&](mail::TConnectionWizForm& wizard) {
        ++asked;
        // The always-on profile has no connection of its own and keeps its fields.
        EXPECT_EQ(wizard.eRASNames()->count(), 2);
        // -1 means that no connection is chosen; the list stays disabled until "always on" is
        // unticked.
        EXPECT_EQ(wizard.eRASNames()->currentIndex(), -1);
        EXPECT_FALSE(wizard.eRASNames()->isEnabled());
        EXPECT_EQ(wizard.edSenderName()->text(), "Larkspur Office");
        wizard.cbAlwaysOn()->setChecked(false);
        EXPECT_TRUE(wizard.eRASNames()->isEnabled());
        // Choosing Mobile refills the fields from two sources: the user name comes from the
        // connection itself, the sender and the DNS number from the [MOBILE] section.
        wizard.eRASNames()->setCurrentIndex(1);
        EXPECT_EQ(wizard.edUserName()->text(), "mary.m");
        EXPECT_EQ(wizard.edSenderName()->text(), "Mary on the Road");
        EXPECT_EQ(wizard.edHostNumber()->text(), "10.1.1.1");
        wizard.FinishedCMDClick();
    };
    form.RunSetupWizard();
    EXPECT_EQ(asked, 1);
    // Finishing makes the chosen connection the service in use, in the form as well as in the
    // file.
    EXPECT_EQ(form.SignOn().Service, "Mobile");
    EXPECT_EQ(form.edSenderMail()->text(), "mary@road.test");
    const auto profile = ReadLines(Data() / "Signon.cfg");
    EXPECT_NE(std::find(profile.begin(), profile.end(), "Service=Mobile"), profile.end());
    EXPECT_NE(std::find(profile.begin(), profile.end(), "User Name=mary.m"), profile.end());
    // The other profile is still there.
    EXPECT_NE(std::find(profile.begin(), profile.end(), "Full Name=Larkspur Office"),
              profile.end());
    form.close();
}

TEST_F(EmailFormRoadTest, WithoutNetworkManagerTheFormSendsWithoutAskingToDial) {
    // With an empty folder in its place the nmcli command is not found, as on a system without
    // NetworkManager.
    lks::testing::NoNmcli none(scratch.path() / "empty-bin");
    // "Always on" is off here, so it is the missing command, and not the profile, that keeps the
    // form from asking.
    WriteProfile("None Entered", "Non-Dialup", false);
    AddPeople(1);
    mail::TEmail2form& form = OpenForm();
    EXPECT_EQ(form.lblStatus()->text(), "Connected .. 127.0.0.1");
    // Fails the test if it is called at all, and returns a refusal so that no run starts from it.
    form.RunDialUpForm = [](mail::TRASForm&) {
        ADD_FAILURE() << "the dial-up form was shown";
        return static_cast<int>(QDialog::Rejected);
    };
    form.edQuickTo()->setText("person0@mx.test");
    form.QuickCMDClick();
    ASSERT_TRUE(WaitForRun(1));
    EXPECT_EQ(peers.ReceivedLines().size(), 1u);
    form.close();
}

// Closed while a message is still on its way, the form ends the run; the run goes into the
// e-mail history as any other run does, with the message that did not go.
TEST_F(EmailFormRoadTest, ARunEndedByClosingTheFormIsKeptInTheHistory) {
    AddPeople(1);
    mail::TEmail2form& form = OpenForm();
    // A server that never answers: the message is still waiting when the form closes.
    form.edQuickName()->setText("Quiet Person");
    form.edQuickTo()->setText("quiet@silent.test");
    dialogs.Answer("Yes");  // it has no address record
    form.QuickCMDClick();
    // The form must not be closed before the message is on its way, or there would be no run to
    // end.
    ASSERT_TRUE(lks::testing::RunEventsUntil([&] { return form.Run().Waiting() == 1; }, 20000));
    form.close();
    // A run ended by closing still reports its end, so it is counted like the others.
    ASSERT_TRUE(WaitForRun(1));
    const std::vector<std::string> history = ReadLines(Data() / "Config" / "Emailhst.log");
    ASSERT_FALSE(history.empty());
    EXPECT_NE(std::find(history.begin(), history.end(),
                        "\"Quiet Person\"    <quiet@silent.test>    Failed: Aborted by user"),
              history.end());
    // The same closing line as after a complete run, so the entry in the history is finished off.
    EXPECT_EQ(history.back(), "--------------------- ");
}

// The result log cannot be written (its name is taken by a folder): the run's outcome is shown
// all the same, from the run itself, after the message that says why the file is missing.
TEST_F(EmailFormRoadTest, TheOutcomeShowsTheRunWhenItsLogCannotBeWritten) {
    AddPeople(1);
    // A folder at the log's path cannot be opened as a file, and the folder inside keeps it from
    // being removed as an empty one.
    fs::create_directories(Data() / "email.log" / "taken");
    mail::TEmail2form& form = OpenForm();
    // Has the viewer shown after the run, which OpenForm() had turned off.
    form.SetWhenShowLog(0);
    std::vector<std::string> shown;
    // Copies the lines while the viewer exists; they are compared after the run has ended.
    form.RunLogViewer = [&](mail::TEmailLogVuForm& viewer) { shown = viewer.Lines(); };
    form.edQuickName()->setText("Refused Person");
    form.edQuickTo()->setText("reject.me@mx.test");
    dialogs.Answer("Yes");  // it has no address record
    // Answers are used up in the order in which they are queued: the question about the missing
    // record comes before the run, the message about the log after it.
    dialogs.Answer("OK");   // the log could not be written
    form.QuickCMDClick();
    ASSERT_TRUE(WaitForRun(1));
    EXPECT_NE(dialogs.Messages().back().text.find("email.log"), std::string::npos)
        << dialogs.Messages().back().text;
    EXPECT_NE(std::find(shown.begin(), shown.end(),
                        "\"Refused Person\"    <reject.me@mx.test>    Failed: Mailbox unavailable"),
              shown.end());
}

// The row of DBGrid1 that shows the address.
int GridRow(mail::TEmail2form& form, const QString& email) {
    // Looks in column 1, where the default layout has EMAIL, and returns the first match or -1.
    // The row is good only until the grid is sorted or filtered again.
    QAbstractItemModel* model = form.Grids().DBGrid1()->model();
    for (int row = 0; row < model->rowCount(); ++row)
        if (model->index(row, 1).data().toString().trimmed() == email) return row;
    return -1;
}

// sendEvent() delivers the key directly and returns when it has been handled, so the grid needs no
// focus and its state can be checked on the next line.
void Type(QWidget* grid, int key, const QString& text = {}) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(grid, &press);
}

TEST_F(EmailFormRoadTest, TheGridShowsRecordsWithAnAddressTagsThemAndPicksRecipients) {
    AddPeople(5);
    AddPerson("Nomail", "Person", "Nowhere", "");
    tabledb::TLksTable& table = Module().tblAddress();
    // The count and the index name are taken before the form opens, because opening it filters the
    // table and sorts it by address.
    const int all = table.RecordCount();
    const std::string order = Module().AddDbi().GetIndexName();
    mail::TEmail2form& form = OpenForm();
    mail::EmailAddressGrids& grids = form.Grids();
    QTableView* grid = grids.DBGrid1();
    // Asks whether the grid would be seen inside the form, whatever the state of the window
    // itself.
    EXPECT_TRUE(grid->isVisibleTo(&form));
    EXPECT_NE(Module().AddDbi().GetIndexName(), order);
    EXPECT_EQ(grids.lblMode()->text(),
              " Using Database. Click on the Address Book tab to use the Address Book");
    QAbstractItemModel* model = grid->model();
    ASSERT_EQ(model->columnCount(), 11);
    EXPECT_EQ(model->headerData(0, Qt::Horizontal).toString(), "T");
    EXPECT_EQ(model->headerData(8, Qt::Horizontal).toString(), "ST");
    EXPECT_EQ(model->headerData(9, Qt::Horizontal).toString(), "PCode");
    // Only the records with an address, ordered by it.
    EXPECT_EQ(grids.SortColumn(), 1);
    // One fewer than the table holds: Nomail has no address.
    EXPECT_EQ(model->rowCount(), all - 1);
    EXPECT_EQ(GridRow(form, ""), -1);
    EXPECT_EQ(model->index(0, 1).data().toString(), "person0@mx.test");

    // A click in the tag column tags the record (and draws it red); elsewhere it picks it.
    const int row = GridRow(form, "person2@mx.test");
    ASSERT_GE(row, 0);
    // Emits the view's signal directly, which runs the form's handler without a mouse. In column 0
    // each click turns the tag over: on, off with the second, and on again with the third for the
    // tagged run below.
    grid->clicked(model->index(row, 0));
    EXPECT_EQ(Module().AddDbi().GetFieldText("TAG"), "T");
    EXPECT_EQ(model->index(row, 4).data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::red));
    grid->clicked(model->index(row, 0));
    EXPECT_EQ(Module().AddDbi().GetFieldText("TAG"), "");
    grid->clicked(model->index(row, 0));
    // A click outside the tag column moves to that record and fills the quick fields from it.
    grid->clicked(model->index(GridRow(form, "person4@mx.test"), 3));
    EXPECT_EQ(form.edQuickTo()->text(), "person4@mx.test");
    EXPECT_EQ(form.edQuickName()->text(), "Given4 Family4");
    // A pick goes into the recipient list while it is open.
    form.edQuickTo()->clear();
    form.AddToListClick();
    grid->clicked(model->index(GridRow(form, "person1@mx.test"), 2));
    EXPECT_EQ(form.EmailListForm()->Entries(),
              std::vector<std::string>{"\"Given1 Family1\" <person1@mx.test>"});
    form.EmailListForm()->close();

    // The tagged run goes to the record tagged in the grid (and the one AddPeople tagged).
    dialogs.Answer("Yes");
    form.TaggedCMDClick();
    ASSERT_TRUE(WaitForRun(1));
    EXPECT_EQ(Received().count("person2@mx.test"), 1u);
    EXPECT_EQ(Received().count("person3@mx.test"), 1u);
    // Two messages: the record tagged here and number 3, which AddPeople(5) tagged.
    EXPECT_EQ(Received().size(), 2u);

    // A double click sends to the record at once.
    grid->doubleClicked(model->index(GridRow(form, "person0@mx.test"), 5));
    ASSERT_TRUE(WaitForRun(2));
    // Skips the two messages of the tagged run.
    EXPECT_EQ(Received(2).count("person0@mx.test"), 1u);

    // Showing every record, then closing: the table's filter is as it was.
    form.EmailOnlyAction()->trigger();
    // The action switches between all records and those with an address; the second trigger puts
    // the filter back, so closing has something to undo.
    EXPECT_EQ(model->rowCount(), all);
    form.EmailOnlyAction()->trigger();
    EXPECT_EQ(model->rowCount(), all - 1);
    // Closing gives the table back its filter and its order.
    form.close();
    EXPECT_FALSE(table.Filtered());
    EXPECT_EQ(table.RecordCount(), all);
    EXPECT_EQ(Module().AddDbi().GetIndexName(), order);
}

// Reads byte for byte. A missing file gives an empty string, so comparing the saved layout before
// and after also finds a layout that was newly written.
std::string ReadAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The fields a grid shows, from left to right.
std::vector<std::string> GridFields(QTableView& grid) {
    std::vector<std::string> fields;
    // Gets at the data set's model through whatever model the view is given, because the field
    // names are known there.
    auto* model = dataset::DataSetTableModel::Behind(grid.model());
    // Goes by field names and not by captions, as captions can be changed by the user. A column
    // without a field gives an empty string, so the positions still agree.
    for (int column = 0; column < grid.model()->columnCount(); ++column)
        fields.push_back(model->FieldAt(column) != nullptr ? model->FieldAt(column)->FieldName()
                                                           : "");
    return fields;
}

// The right button on the e-mail grid opens the address grid's column menu, and its items act
// on the e-mail grid's own columns: the main window's grid and its saved layout stay as they
// were.
TEST_F(EmailFormRoadTest, TheGridsColumnMenuActsOnTheEmailGridsOwnColumns) {
    AddPeople(3);
    auto* mainGrid = program->MainWindow().findChild<QTableView*>("dbgMain");
    ASSERT_NE(mainGrid, nullptr);
    // The main grid's columns and its layout file are recorded before anything is changed and
    // compared at the very end.
    const std::vector<std::string> mainFields = GridFields(*mainGrid);
    const fs::path layout =
        fs::path(program->MainWindow().Environment().globals.ConfigDir) / "LarkspurGrid.cfg";
    const std::string savedLayout = ReadAll(layout);
    mail::TEmail2form& form = OpenForm();
    QTableView* grid = form.Grids().DBGrid1();
    const std::vector<std::string> defaults = {"TAG",   "EMAIL",    "ORG",      "LAST",
                                               "FIRST", "ADDRESS1", "ADDRESS2", "CITY",
                                               "STATE", "ZIP",      "COUNTRY"};
    ASSERT_EQ(GridFields(*grid), defaults);

    // The menu opens on the cell's column and names it.
    grid->setCurrentIndex(grid->model()->index(0, 3));
    const QRect cell = grid->visualRect(grid->model()->index(0, 3));
    // A real right-button press at the middle of the cell: the menu takes its column from there.
    QMouseEvent press(QEvent::MouseButtonPress, cell.center(),
                      grid->viewport()->mapToGlobal(cell.center()), Qt::RightButton,
                      Qt::RightButton, Qt::NoModifier);
    QApplication::sendEvent(grid->viewport(), &press);
    auto* menu = grid->findChild<QMenu*>("popupColumn");
    ASSERT_NE(menu, nullptr);
    // The menu may open only after the press has been handled, so events run until it is visible.
    EXPECT_TRUE(lks::testing::RunEventsUntil([&] { return menu->isVisible(); }, 5000));
    const QString last = grid->model()->headerData(3, Qt::Horizontal).toString();
    auto item = [&](const char* name) { return menu->findChild<QAction*>(name); };
    ASSERT_NE(item("DeletethisColumn2"), nullptr);
    EXPECT_EQ(item("DeletethisColumn2")->text(), "&Delete Column \"" + last + "\"");
    EXPECT_EQ(item("PrintEnvelopeForCurrentRecord3"), nullptr)
        << "the record tasks stay in the main window";
    menu->close();

    // Works on the column remembered from the press, number 3, although the menu is closed by now.
    // In the default layout that is LAST.
    item("DeletethisColumn2")->trigger();
    std::vector<std::string> expected = defaults;
    expected.erase(expected.begin() + 3);
    EXPECT_EQ(GridFields(*grid), expected);

    // The field chooser inserts a column before the one the menu was opened on.
    testing::OnModal<addresses::TConfGridForm>([](addresses::TConfGridForm& chooser) {
        auto* list = chooser.findChild<QListWidget*>();
        for (int row = 0; row < list->count(); ++row)
            if (addresses::TConfGridForm::CaptionOf(list->item(row)->text()) == "PHONE1")
                list->item(row)->setSelected(true);
        chooser.AcceptCMDClick();
    });
    // Still aims at position 3, where FIRST has moved up, so the order becomes TAG, EMAIL, ORG,
    // PHONE1, FIRST.
    item("InsertFieldBeforethisColumn2")->trigger();
    expected.insert(expected.begin() + 3, "PHONE1");
    EXPECT_EQ(GridFields(*grid), expected);

    // Without its tag column the grid still sorts by EMAIL, now the first column, and a click
    // there picks the recipient.
    const QRect tagCell = grid->visualRect(grid->model()->index(0, 0));
    // A new press on the first column turns the menu's target from column 3 to TAG.
    QMouseEvent onTag(QEvent::MouseButtonPress, tagCell.center(),
                      grid->viewport()->mapToGlobal(tagCell.center()), Qt::RightButton,
                      Qt::RightButton, Qt::NoModifier);
    QApplication::sendEvent(grid->viewport(), &onTag);
    menu->close();
    dialogs.Answer("Yes");  // "Delete the TAG column?"
    item("DeletethisColumn2")->trigger();
    expected.erase(expected.begin());
    EXPECT_EQ(GridFields(*grid), expected);
    // Sorting follows the field and not the position: EMAIL was column 1 and is now column 0.
    EXPECT_EQ(form.Grids().SortColumn(), 0);
    const std::string tagged = Module().AddDbi().GetFieldText("TAG");
    // Column 0 used to be the place for tagging. With TAG gone a click there must leave the tag
    // alone and pick the recipient.
    grid->clicked(grid->model()->index(1, 0));
    EXPECT_EQ(Module().AddDbi().GetFieldText("TAG"), tagged);
    EXPECT_EQ(form.edQuickTo()->text().toStdString(), Module().AddDbi().GetFieldText("EMAIL"));

    // Printing prints this grid.
    item("PrintGrid2")->trigger();
    // Found as a child of the e-mail form; its rows and columns must match this grid as it now
    // stands, without TAG and LAST and with PHONE1.
    auto* printing = form.findChild<QWidget*>("PrintGridForm");
    ASSERT_NE(printing, nullptr);
    EXPECT_EQ(printing->findChild<QTableWidget*>("SG1")->rowCount(), grid->model()->rowCount());
    EXPECT_EQ(printing->findChild<QTableWidget*>("SG1")->columnCount(),
              static_cast<int>(expected.size()));
    printing->close();

    item("RestoreDefaultGridCaptions2")->trigger();
    // Brings back TAG and LAST and takes PHONE1 out, so the list equals the one at the start.
    item("RestoreDefaultColumns2")->trigger();
    EXPECT_EQ(GridFields(*grid), defaults);
    EXPECT_EQ(grid->model()->headerData(0, Qt::Horizontal).toString(), "T");
    EXPECT_EQ(GridFields(*mainGrid), mainFields);
    EXPECT_EQ(ReadAll(layout), savedLayout);
    form.close();
}

TEST_F(EmailFormRoadTest, TheFormOpensOnTheCurrentRecordWithItsSubjectFocused) {
    AddPeople(6);
    AddPerson("Nomail", "Person", "Nowhere", "");
    // Must come before the form is opened: the record that is current then is the one the form
    // starts on.
    ASSERT_TRUE(Module().AddDbi().LocateByField("EMAIL", "person3@mx.test", true, true));
    mail::TEmail2form& form = OpenForm();
    EXPECT_EQ(form.edQuickTo()->text(), "person3@mx.test");
    EXPECT_EQ(form.edQuickName()->text(), "Given3 Family3");
    QTableView* grid = form.Grids().DBGrid1();
    // The row is looked up by its address, because sorting and filtering decide where the record
    // lies in the grid.
    EXPECT_EQ(grid->currentIndex().row(), GridRow(form, "person3@mx.test"));
    EXPECT_EQ(Module().AddDbi().GetFieldText("EMAIL"), "person3@mx.test");
    // Asks for the form's own focus child, which is known even when the window is not the active
    // one.
    EXPECT_EQ(form.focusWidget(), form.edSubject());
    // The form belongs to the main window: a window manager keeps it above that.
    ASSERT_NE(form.windowHandle(), nullptr);
    EXPECT_EQ(form.windowHandle()->transientParent(), program->MainWindow().windowHandle());
}

TEST_F(EmailFormRoadTest, TypeAheadFindsByTheSortedColumnAndBackspaceKeepsTheRecord) {
    AddPerson("Ann", "Adams", "A", "ann@mx.test");
    AddPerson("Sam", "Smith", "B", "sam@mx.test");
    AddPerson("Sue", "smart", "C", "sue@mx.test");
    AddPerson("Tom", "Stone", "D", "tom@mx.test");
    mail::TEmail2form& form = OpenForm();
    mail::EmailAddressGrids& grids = form.Grids();
    QTableView* grid = grids.DBGrid1();
    // Emulates a click on the header of LAST, so type-ahead searches last names from here on.
    grid->horizontalHeader()->sectionClicked(3);
    EXPECT_EQ(grids.SortColumn(), 3);
    EXPECT_EQ(grid->model()->headerData(3, Qt::Horizontal, Qt::ForegroundRole).value<QColor>(),
              QColor(Qt::blue));
    Type(grid, Qt::Key_S, "s");
    // "s" alone would also fit Stone; "sm" leaves Smith and smart, whatever the case of their
    // letters.
    Type(grid, Qt::Key_M, "m");
    EXPECT_EQ(grids.SearchText(), "sm");
    EXPECT_EQ(grids.lblSearchString()->text(), "sm");
    const std::string found = Module().AddDbi().GetFieldText("LAST");
    // Either name will do, as their order depends on how the index treats capitals.
    EXPECT_TRUE(found == "smart" || found == "Smith") << found;
    // No last name begins "smq": the letter is not kept and the record stays.
    Type(grid, Qt::Key_Q, "q");
    EXPECT_EQ(grids.SearchText(), "sm");
    Type(grid, Qt::Key_Backspace);
    EXPECT_EQ(grids.SearchText(), "s");
    // A shorter text is not searched again, so the record found with "sm" stays current.
    EXPECT_EQ(Module().AddDbi().GetFieldText("LAST"), found);
    // Moving with the arrow key ends the search and empties its text.
    Type(grid, Qt::Key_Down);
    EXPECT_EQ(grids.SearchText(), "");
    form.close();
}

TEST_F(EmailFormRoadTest, InAddressBookModeTheBookGridTagsPicksAndSearchesEntries) {
    // The tab decides which source the form opens with, so it is selected before OpenForm().
    program->MainWindow().SelectTab(MainTab::AddressBook);
    addresses::TBookList* book = program->MainWindow().Booklist();
    ASSERT_NE(book, nullptr);
    // Only the test's own entries.
    book->SetAllTags(1);
    book->DeleteTagged();
    const auto add = [book](const std::string& first, const std::string& description,
                            const std::string& email) {
        // The third of the five values in the last argument is the e-mail address; the others stay
        // empty.
        const std::vector<std::string> lines = {first, "1 Elm Street"};
        book->AddEntry(lines, description, 0, "", {"", "", email, "", ""});
    };
    add("Ann Adams", "Adams, Ann", "ann@mx.test");
    add("Bob Baker", "Baker, Bob", "no address");
    add("Cy Carter", "Carter, Cy", "cy@mx.test");
    mail::TEmail2form& form = OpenForm();
    mail::EmailAddressGrids& grids = form.Grids();
    QTableWidget* grid = grids.BookGrid();
    EXPECT_TRUE(grid->isVisibleTo(&form));
    EXPECT_FALSE(grids.DBGrid1()->isVisibleTo(&form));
    EXPECT_EQ(grids.lblMode()->text(),
              " Using Address Book. Click on the Database tab to use the database");
    // Only entries whose e-mail has an "@".
    ASSERT_EQ(grid->rowCount(), 2);
    EXPECT_EQ(grid->item(1, 1)->text(), "Carter, Cy");
    form.EmailOnlyAction()->trigger();
    EXPECT_EQ(grid->rowCount(), 3);
    form.EmailOnlyAction()->trigger();

    // Tagging acts on the press in column 0, picking on a click in another column, so two
    // different signals are sent.
    grid->cellPressed(1, 0);
    EXPECT_EQ(grid->item(1, 0)->text(), "T");
    EXPECT_EQ(grid->item(1, 1)->foreground().color(), QColor(Qt::red));
    EXPECT_EQ(book->CountTagged(), 1);
    grid->cellClicked(0, 2);
    EXPECT_EQ(form.edQuickName()->text(), "Ann Adams");
    EXPECT_EQ(form.edQuickTo()->text(), "ann@mx.test");

    Type(grid, Qt::Key_C, "c");
    // "c" leads to "Carter, Cy": the search goes by the description, in which the last name comes
    // first.
    EXPECT_EQ(grid->currentRow(), 1);
    // The book grid keeps a letter without a match and stays where it is.
    Type(grid, Qt::Key_Z, "z");
    // Unlike the table's grid, which refuses such a letter, the book's grid adds the "z" although
    // nothing begins with "cz".
    EXPECT_EQ(grids.SearchText(), "cz");
    EXPECT_EQ(grid->currentRow(), 1);
    Type(grid, Qt::Key_Backspace);
    EXPECT_EQ(grids.SearchText(), "c");

    // The tagged run goes to the tagged entry (after the warning about merge fields, whose
    // buttons are Yes and Cancel).
    dialogs.Answer("Yes");
    // Two answers for two boxes: the warning about the merge fields and the question that starts
    // the run.
    dialogs.Answer("Yes");
    form.TaggedCMDClick();
    ASSERT_TRUE(WaitForRun(1));
    EXPECT_EQ(Received().size(), 1u);
    EXPECT_EQ(Received().count("cy@mx.test"), 1u);
    form.close();
}

// A tag the book cannot keep (its file may not be written) is said to the user, as the
// address book's own grid says it, and the file is left as it was.
TEST_F(EmailFormRoadTest, ATagTheBookCannotSaveIsSaid) {
    program->MainWindow().SelectTab(MainTab::AddressBook);
    addresses::TBookList* book = program->MainWindow().Booklist();
    ASSERT_NE(book, nullptr);
    // With no tags set, the press below changes an entry from untagged to tagged and so gives the
    // book something to save.
    book->SetAllTags(0);
    book->AddEntry(std::vector<std::string>{"Ann Adams"}, "Adams, Ann", 0, "",
                   {"", "", "ann@mx.test", "", ""});
    // Saved while the file can still be written, so that its contents can be compared afterwards.
    ASSERT_TRUE(book->SaveToFile());
    const fs::path file = book->FileName();
    const std::string before = lks::testing::ReadText(file);
    fs::permissions(file, fs::perms::owner_read, fs::perm_options::replace);
    mail::TEmail2form& form = OpenForm();
    QTableWidget* grid = form.Grids().BookGrid();
    ASSERT_GE(grid->rowCount(), 1);
    // Counted after the form has opened, so the one message expected later comes from the tag
    // alone.
    const std::size_t shown = dialogs.Messages().size();
    dialogs.Answer("OK");
    grid->cellPressed(0, 0);
    // Made writable again before the assertions, as one that fails leaves the test at once.
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write,
                    fs::perm_options::replace);
    ASSERT_EQ(dialogs.Messages().size(), shown + 1);
    EXPECT_TRUE(dialogs.Messages().back().text.starts_with("can't make " + file.string()))
        << dialogs.Messages().back().text;
    EXPECT_EQ(lks::testing::ReadText(file), before);
    form.close();
}

TEST_F(EmailFormRoadTest, TheAddressesMenuSwitchesTheSourceAndOffersToOpenATableOrBook) {
    AddPeople(2);
    mail::TEmail2form& form = OpenForm();
    mail::EmailAddressGrids& grids = form.Grids();
    // The address book: the source switches, the open dialog is offered (and cancelled).
    dialogs.Answer("Cancel");
    form.AddressBookClick();
    EXPECT_FALSE(program->MainWindow().Environment().globals.DatabaseMode);
    ASSERT_FALSE(dialogs.FileRequests().empty());
    EXPECT_EQ(dialogs.FileRequests().back().title, "Open Address Book");
    EXPECT_TRUE(grids.BookGrid()->isVisibleTo(&form));
    // Back to the table: the open prompt is offered, and the e-mail filter is on again.
    int asked = 0;
    // An empty name means that no table was chosen, so the one already open is kept and shown
    // again.
    program->MainWindow().SetDatabaseFilePrompt([&asked] {
        ++asked;
        return std::string();
    });
    form.DatabaseClick();
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(program->MainWindow().Environment().globals.DatabaseMode);
    EXPECT_TRUE(grids.DBGrid1()->isVisibleTo(&form));
    // The e-mail filter is the form's own: it is on while the table is the source and must be gone
    // after closing.
    EXPECT_TRUE(Module().tblAddress().Filtered());
    form.close();
    EXPECT_FALSE(Module().tblAddress().Filtered());
}

TEST_F(EmailFormRoadTest, AttachmentsGoWithTheRunAndAreClearedAfterIt) {
    AddPeople(1);
    const fs::path attachment = scratch.path() / "price list.txt";
    std::ofstream(attachment) << "Seeds 2.50\n";
    mail::TEmail2form& form = OpenForm();
    EXPECT_FALSE(form.imgClip()->isVisibleTo(&form));
    dialogs.Answer(attachment.string());
    form.SelectCMDClick();
    // The same file is chosen a second time and is still listed once.
    dialogs.Answer(attachment.string());
    form.SelectCMDClick();
    ASSERT_EQ(form.lbFiles()->count(), 1);
    EXPECT_TRUE(form.imgClip()->isVisibleTo(&form));
    // Nothing selected: nothing removed.
    form.removeCMDClick();
    EXPECT_EQ(form.lbFiles()->count(), 1);

    form.edQuickTo()->setText("person0@mx.test");
    form.QuickCMDClick();
    ASSERT_TRUE(WaitForRun(1));
    // The server must get the file under its own name, with its space and without its folder.
    const QJsonArray files = Received().at("person0@mx.test")["attachments"].toArray();
    ASSERT_EQ(files.size(), 1);
    EXPECT_EQ(files.at(0).toObject()["name"].toString(), "price list.txt");
    // The list is emptied after the run, so the next message does not carry the file by accident.
    EXPECT_EQ(form.lbFiles()->count(), 0);
    EXPECT_FALSE(form.imgClip()->isVisibleTo(&form));

    dialogs.Answer(attachment.string());
    form.SelectCMDClick();
    form.lbFiles()->item(0)->setSelected(true);
    form.removeCMDClick();
    EXPECT_EQ(form.lbFiles()->count(), 0);
    // Removing a file has to take it from the relay as well as from the list, because the relay
    // does the sending.
    EXPECT_TRUE(program->Email()->Relay().Attachments().empty());
    form.close();
}

TEST_F(EmailFormRoadTest, RecentAddressesAndTheMessagesEditCommands) {
    AddPeople(2);
    mail::TEmail2form& form = OpenForm();
    form.SendList({"\"Given1 Family1\" <person1@mx.test>"});
    ASSERT_TRUE(WaitForRun(1));
    // Emptied, so the name and address checked below can only come from the recent-address form.
    form.SetQuickRecipient("", "");
    form.RunRecentForm = [](mail::TRecentEmailForm& recent) {
        // The form opens with an entry already selected; accepting it without a further choice is
        // enough.
        EXPECT_EQ(recent.Selected(), "\"Given1 Family1\" <person1@mx.test>");
        return static_cast<int>(QDialog::Accepted);
    };
    form.RecentCMDClick();
    EXPECT_EQ(form.edQuickName()->text(), "Given1 Family1");
    EXPECT_EQ(form.edQuickTo()->text(), "person1@mx.test");

    form.memo1()->setPlainText("Line one\nLine two");
    // No part of the text is marked, and the whole message is taken. Cutting then empties the
    // field, and pasting brings the same text back from the clipboard.
    form.CopyClick();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "Line one\nLine two");
    form.CutClick();
    EXPECT_EQ(form.memo1()->toPlainText(), "");
    form.PasteClick();
    EXPECT_EQ(form.memo1()->toPlainText(), "Line one\nLine two");
    form.close();
}

TEST_F(EmailFormRoadTest, TheDnsListIsRebuiltAtEachActivation) {
    // The form opens for a record with an e-mail address.
    AddPerson("Ann", "Smith", "Lodi", "ann@mx.test");
    mail::TEmail2form& form = OpenForm();
    form.Activate();
    form.Activate();
    // Three activations by now, counting the one in OpenForm(), and the address is there once.
    // "None Entered" adds no server of its own.
    EXPECT_EQ(program->Email()->Relay().Dns(), "127.0.0.1");
    EXPECT_EQ(form.lblStatus()->text(), "Connected .. 127.0.0.1");
    // The profile's server goes first, once, however often the form is activated.
    WriteProfile("10.9.8.7");
    form.Activate();
    form.Activate();
    // The changed profile is read again on activation, and the server from the resolver file
    // follows the profile's own.
    EXPECT_EQ(program->Email()->Relay().Dns(), "10.9.8.7 127.0.0.1");
}

TEST_F(EmailFormRoadTest, WithoutAProfileTheWizardAsksForItAndStoresIt) {
    fs::remove(Data() / "Signon.cfg");
    AddPerson("Ann", "Smith", "Lodi", "ann@mx.test");
    // Runs the command directly, because OpenForm() expects the sender of the profile that was
    // just removed.
    program->MainWindow().RunCommand("EmailCurrentRecord1Click");
    mail::TEmail2form& form = *program->Email()->Form();
    int asked = 0;
    form.RunWizard = [&](mail::TConnectionWizForm& wizard) {
        ++asked;
        EXPECT_EQ(wizard.windowTitle(), "Connection  Setup Wizard");
        wizard.NextCMDClick();
        wizard.edSenderName()->setText("Mary Smith");
        wizard.NextCMDClick();
        // An address without "@" is no sender: the wizard says so and stays on its page.
        wizard.edSenderEmail()->setText("mary at larkspur");
        QString refusal;
        // The message box opens inside NextCMDClick(), so its handler is set first; it notes the
        // text and closes the box.
        testing::OnNextModal([&](QWidget& box) {
            refusal = dynamic_cast<QMessageBox&>(box).text();
            dynamic_cast<QMessageBox&>(box).accept();
        });
        wizard.NextCMDClick();
        EXPECT_TRUE(refusal.startsWith("The sender's email \"mary at larkspur\" is not a valid"))
            << refusal.toStdString();
        // The page is asked for by its object name: the refused address must not let the wizard
        // move on.
        EXPECT_EQ(wizard.findChild<QStackedWidget*>("Nbook1")->currentWidget()->objectName(),
                  "pgYourEmail");
        wizard.edSenderEmail()->setText("mary@larkspur.test");
        wizard.NextCMDClick();
        // The search reads the resolver configuration; nothing is run or written.
        wizard.Button1Click();
        // The address comes from the resolver file that the fixture wrote, the only server named
        // in it.
        EXPECT_EQ(wizard.edHostNumber()->text(), "127.0.0.1");
        wizard.NextCMDClick();
        ASSERT_EQ(wizard.lbDone()->count(), 6);
        EXPECT_EQ(wizard.lbDone()->item(3)->text(), " Sender Name: Mary Smith");
        EXPECT_EQ(wizard.lbDone()->item(5)->text(), "    Host dns: 127.0.0.1");
        wizard.FinishedCMDClick();
    };
    form.Activate();
    // The wizard must have run once during the activation; the fields are then filled from what it
    // stored.
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(form.edSenderMail()->text(), "mary@larkspur.test");
    EXPECT_EQ(form.edFrom()->text(), "Mary Smith");
    const auto profile = ReadLines(Data() / "Signon.cfg");
    EXPECT_NE(std::find(profile.begin(), profile.end(), "Return Email=mary@larkspur.test"),
              profile.end());
    EXPECT_NE(std::find(profile.begin(), profile.end(), "DNS Number=127.0.0.1"), profile.end());
    // The permission bits are masked, so this fails if users other than the owner and the group
    // could read the profile.
    EXPECT_EQ(fs::status(Data() / "Signon.cfg").permissions() & fs::perms::others_read,
              fs::perms::none);
}

TEST_F(EmailFormRoadTest, TheLogViewerStoresTheChosenWhenToShowResults) {
    AddPeople(1);
    mail::TEmail2form& form = OpenForm();
    form.SetWhenShowLog(0);
    int shown = 0;
    // Set before the run, because the viewer is opened when the run ends. The handler prints,
    // changes the choice and closes, in the order a user would.
    form.RunLogViewer = [&](mail::TEmailLogVuForm& viewer) {
        ++shown;
        EXPECT_EQ(viewer.windowTitle(), " Email Log");
        EXPECT_NE(viewer.Lines().at(0).find("Email transmission started: "), std::string::npos);
        viewer.PrintCMDClick();
        // The new choice must reach the globals and the INI file, which are both checked after the
        // run.
        viewer.SelectChoice(2);
        viewer.CloseCMDClick();
    };
    form.edQuickTo()->setText("person0@mx.test");
    form.QuickCMDClick();
    ASSERT_TRUE(WaitForRun(1));
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(program->MainWindow().Environment().globals.WhenShowEmailLog, 2);
    const auto ini = ReadLines(Data() / "Larkspur.INI");
    EXPECT_NE(std::find(ini.begin(), ini.end(), "When to Show Email Log=2"), ini.end());
    // "Print Log" printed the log on the program's printer (here a PDF file).
    const QString printed = QString::fromStdString((scratch.path() / "printed.pdf").string());
    ASSERT_TRUE(QFile::exists(printed));
    bool delivered = false;
    // Reads the text back out of the PDF; one line that reports the delivery is enough to show
    // that the log was printed.
    for (const lks::testing::FoundLine& line : lks::testing::ReadPdfLines(printed))
        delivered |= line.text.contains("Accepted by the recipient's mail server");
    EXPECT_TRUE(delivered);
}

TEST_F(EmailFormRoadTest, ARecipientListIsBuiltSavedLoadedAndSentTo) {
    AddPeople(3);
    mail::TEmail2form& form = OpenForm();
    form.edQuickName()->setText("Given1 Family1");
    form.edQuickTo()->setText("person1@mx.test");
    form.AddToListClick();
    mail::TEmailListForm& list = *form.EmailListForm();
    list.edEmail()->setText("person2@mx.test");
    list.AddCMDClick();
    // The same recipient again: asked, and No keeps the list as it is.
    dialogs.Answer("No");
    // Differs from the listed address only in its case and counts as the same recipient, so the
    // form asks first.
    list.AddRecipient("", "PERSON2@mx.test");
    EXPECT_EQ(dialogs.Messages().back().text,
              "<PERSON2@mx.test> is already in the list.\r\n\r\nSend another message to: "
              "<PERSON2@mx.test>?\r\n\r\n");
    EXPECT_EQ(list.Entries(), (std::vector<std::string>{"\"Given1 Family1\" <person1@mx.test>",
                                                        "<person2@mx.test>"}));

    const std::string saved = (scratch.path() / "friends.lst").string();
    // Here the scripted answer is the file name that the save dialog returns; the load below is
    // given the same one.
    dialogs.Answer(saved);
    list.SaveListCMDClick();
    list.ListBox1()->setCurrentRow(0);
    // Editing takes the entry out of the list and puts it into the fields, so one of the two is
    // left.
    list.EditCMDClick();
    EXPECT_EQ(list.edName()->text(), "Given1 Family1");
    EXPECT_EQ(list.Entries().size(), 1u);
    dialogs.Answer(saved);
    list.LoadListCMDClick();
    // Two again and not 1 + 2 = 3, so the entry that was still listed is not doubled by loading.
    EXPECT_EQ(list.Entries().size(), 2u);

    dialogs.Answer("Yes");
    list.SendCMDClick();
    ASSERT_TRUE(WaitForRun(1));
    std::set<std::string> to;
    for (const auto& [address, m] : Received()) to.insert(address);
    EXPECT_EQ(to, (std::set<std::string>{"person1@mx.test", "person2@mx.test"}));
    // Both merged with their own records, found by address.
    EXPECT_EQ(Received().at("person2@mx.test")["body"].toString(),
              "Dear Given2 Family2,\nhow is City2?\n");
    // A recent address picked from the recent-address form.
    list.RunRecentForm = [](mail::TRecentEmailForm& recent) {
        // The run that just ended has left both of its recipients among the recent addresses.
        EXPECT_EQ(recent.ListBox1()->count(), 2);
        recent.ListBox1()->setCurrentRow(1);
        return static_cast<int>(QDialog::Accepted);
    };
    // The picked address is in the list already, so the question about a second message comes
    // again. "Yes" adds it, which makes three entries.
    dialogs.Answer("Yes");
    list.RecentCMDClick();

    EXPECT_EQ(list.Entries().size(), 3u);
}

}  // namespace
}  // namespace lks::shell
