// The fax modem's port as a user meets it in the program as shipped: with no port set, the
// send-fax form asks for one among the serial devices present before anything is printed,
// says which ones the user may not open and why, and keeps the choice; a send to a device
// that cannot be opened keeps its archive and logs why it failed.
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

#include <filesystem>
#include <fstream>
#include <optional>

#include "fax/fax_logs.h"
#include "fax/qt/fax_settings_forms.h"
#include "fax/qt/send_fax_form.h"
#include "platform/ini_file.h"
#include "platform/scripted_dialogs.h"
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

// A serial device this user may not open: root's, for the group "dialout" only, when the
// test runs as root (which then goes on as "nobody"); a device without any access otherwise.
class LockedDevice {
  public:
    LockedDevice() {
        fs::permissions(folder_.path(), fs::perms(0755));
        path_ = folder_.path() / "ttyS3";
        std::ofstream(path_) << "";
        if (::geteuid() == 0) {
            const struct group* dialout = ::getgrnam("dialout");
            EXPECT_EQ(::chown(path_.c_str(), 0, dialout != nullptr ? dialout->gr_gid : 0), 0);
            ::chmod(path_.c_str(), 0660);
        } else {
            ::chmod(path_.c_str(), 0);
        }
    }
    const fs::path& Path() const { return path_; }
    bool ForDialout() const { return ::getgrnam("dialout") != nullptr && root_; }

  private:
    lks::testing::ScratchFolder folder_;
    fs::path path_;
    bool root_ = ::geteuid() == 0;
};

// Runs the rest of a test as "nobody" when it runs as root: root opens every device.
class UnprivilegedUser {
  public:
    UnprivilegedUser() {
        if (::geteuid() != 0) return;
        dropped_ = ::setgroups(0, nullptr) == 0 && ::setegid(65534) == 0 && ::seteuid(65534) == 0;
        EXPECT_TRUE(dropped_);
    }
    ~UnprivilegedUser() {
        if (!dropped_) return;
        [[maybe_unused]] const int uid = ::seteuid(0);
        [[maybe_unused]] const int gid = ::setegid(0);
    }
    UnprivilegedUser(const UnprivilegedUser&) = delete;
    UnprivilegedUser& operator=(const UnprivilegedUser&) = delete;

  private:
    bool dropped_ = false;
};

// Runs the fax command; act is called with each modal window that comes up, once.
void RunFaxCommand(TMainForm& form, const std::function<void(QWidget*)>& act) {
    QWidget* last = nullptr;
    auto* timer = new QTimer(qApp);
    QObject::connect(timer, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr || modal == last) return;
        last = modal;
        act(modal);
    });
    timer->start(20);
    const lks::testing::ModalDeadline deadline(30000, lks::testing::ModalDeadline::Closes::All);
    form.RunCommand("PrinttoIntegralFaxDriver1Click");
    delete timer;
}

TEST(FaxPortProgramTest, WithNoPortTheUserChoosesOneAmongTheSerialDevicesPresent) {
    lks::testing::TestApplication();
    LockedDevice locked;
    UnprivilegedUser user;
    lks::testing::ScratchFolder scratch;
    lks::testing::ScriptedModem modem;
    const fs::path data = scratch.path() / "Larkspur";
    ProgramPlaces places = testing::ScratchProgramPlaces(scratch.path());
    // The machine's devices: a USB modem (the scripted modem's pseudo-terminal), a port the
    // user may not open, and the modem's stable name under serial/by-id.
    const fs::path dev = scratch.path() / "dev";
    fs::create_directories(dev / "serial" / "by-id");
    fs::create_symlink(modem.DevicePath(), dev / "ttyUSB0");
    fs::create_symlink(locked.Path(), dev / "ttyS3");
    fs::create_symlink(modem.DevicePath(), dev / "serial" / "by-id" / "usb-Acme_FaxModem-if00");
    places.serialDevices = {dev, scratch.path() / "sys"};
    std::ofstream(data / "Larkspur.INI")
        << "[FAX DATA]\r\nDial Attempts=1\r\nSender Phone=555 1234\r\n"
        << "[OPTIONS]\r\nFax Class=2\r\nWhen to Show Fax Log=2\r\n";
    platform::ScriptedDialogs dialogs{"OK"};
    auto program = testing::StartProgram(places, dialogs);
    lks::testing::Class1Start(modem, "ATDT5550000");
    modem.Answer("BUSY");
    modem.Start();

    QStringList listed;
    std::string device;
    std::optional<int> finished;
    bool formFirst = false;
    RunFaxCommand(program->MainWindow(), [&](QWidget* modal) {
        if (auto* chooser = qobject_cast<fax::TGetComPortForm*>(modal)) {
            auto* list = chooser->findChild<QListWidget*>("ListBox1");
            for (int i = 0; i < list->count(); ++i) listed << list->item(i)->text();
            list->setCurrentRow(1);
            chooser->Button1Click();
            return;
        }
        auto* sendFax = qobject_cast<fax::TSendFaxForm*>(modal);
        if (sendFax == nullptr) return;
        formFirst = listed.isEmpty();
        device = sendFax->Device();
        QObject::connect(sendFax, &fax::TSendFaxForm::FaxFinished, [&, sendFax](int code) {
            finished = code;
            sendFax->reject();
        });
        sendFax->findChild<QLineEdit*>("edPhoneNumber")->setText("555-0000");
        sendFax->SendCMDClick();
    });

    EXPECT_FALSE(formFirst) << "the port is asked for before the form";
    ASSERT_EQ(listed.size(), 3) << listed.join("\n").toStdString();
    EXPECT_EQ(listed[0], QString::fromStdString((dev / "ttyS3").string() +
                                                "  - cannot be used: permission denied: ") +
                             (locked.ForDialout()
                                  ? "only members of the group \"dialout\" may use it (add the "
                                    "user to that group, then log in again)"
                                  : "the device is not open to this user"));
    EXPECT_EQ(listed[1], QString::fromStdString((dev / "ttyUSB0").string()));
    EXPECT_EQ(listed[2],
              QString::fromStdString((dev / "serial/by-id/usb-Acme_FaxModem-if00").string() +
                                     "  (" + modem.DevicePath() + ")"));
    ASSERT_FALSE(dialogs.Messages().empty());
    EXPECT_EQ(dialogs.Messages()[0].text,
              (dev / "ttyUSB0").string() + " selected.\r\nport is listed as available.");
    // The choice is kept and the fax went out through it.
    EXPECT_EQ(device, (dev / "ttyUSB0").string());
    EXPECT_EQ(platform::IniFile((data / "Larkspur.INI").string())
                  .ReadString("FAX DATA", "Fax Device", ""),
              (dev / "ttyUSB0").string());
    ASSERT_TRUE(finished.has_value()) << ::testing::PrintToString(modem.Errors());
    EXPECT_EQ(*finished, fax::fax_code::kBusy);
    program.reset();
}

// A send to a device the user may not open: the fax is printed and archived, the result log
// and the history say it failed and why, and the user is told.
TEST(FaxPortProgramTest, ASendToADeviceThatCannotBeOpenedKeepsTheArchiveAndLogsWhy) {
    lks::testing::TestApplication();
    LockedDevice locked;
    UnprivilegedUser user;
    lks::testing::ScratchFolder scratch;
    const fs::path data = scratch.path() / "Larkspur";
    ProgramPlaces places = testing::ScratchProgramPlaces(scratch.path());
    std::ofstream(data / "Larkspur.INI")
        << "[FAX DATA]\r\nDial Attempts=1\r\nSender Phone=555 1234\r\n"
        << "Fax Device=" << locked.Path().string() << "\r\n"
        << "[OPTIONS]\r\nWhen to Show Fax Log=2\r\n";
    platform::ScriptedDialogs dialogs{"OK"};
    auto program = testing::StartProgram(places, dialogs);
    bool sent = false;
    RunFaxCommand(program->MainWindow(), [&](QWidget* modal) {
        auto* sendFax = qobject_cast<fax::TSendFaxForm*>(modal);
        if (sendFax == nullptr) return;
        sendFax->findChild<QLineEdit*>("edRecipient")->setText("Ann Lee");
        sendFax->findChild<QLineEdit*>("edPhoneNumber")->setText("555-0000");
        sendFax->SendCMDClick();
        sent = !sendFax->Sending();
        sendFax->reject();
    });
    ASSERT_TRUE(sent);
    const std::string reason = "The fax modem on " + locked.Path().string() +
                               " cannot be used: Permission denied (is the user in the "
                               "\"dialout\" group?)";
    ASSERT_EQ(dialogs.Messages().size(), 1u);
    EXPECT_EQ(dialogs.Messages()[0].text, reason);
    const auto result = fax::ReadFaxLogLines(data / fax::kFaxResultLogName);
    ASSERT_EQ(result.size(), 4u);
    EXPECT_EQ(result[1], (data / "FaxArchive" / "Ann_Lee.fxf").string());
    EXPECT_TRUE(fs::exists(result[1]));
    EXPECT_EQ(result[2].rfind("Transmission to: 5550000 <Ann Lee> failed on ", 0), 0u);
    EXPECT_EQ(result[3], reason);
    EXPECT_EQ(fax::ReadFaxLogLines(data / fax::kFaxHistoryLogName), result);
    program.reset();
}

}  // namespace
}  // namespace lks::shell
