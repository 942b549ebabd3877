// The Updates menu of the program as shipped (its own start-up wiring, in this process)
// against a loopback HTTPS server with a test certificate: the download form and the version
// comparison are answered as a user would, and the helper that installs a program update is a
// recording stand-in (it is a program of its own, started after Larkspur ends).
#include <gtest/gtest.h>

#include <sodium.h>
#include <unistd.h>
#include <zip.h>

#include "exchange/zip_archive.h"

#include <QCheckBox>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMovie>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/scripted_dialogs.h"
#include "shell/download_form.h"
#include "shell/main_form.h"
#include "shell/program_window.h"
#include "shell/update_commands.h"
#include "tests/platform/scratch_folder.h"
#include "tests/shell/gui_app_support.h"
#include "tests/shell/program_fixture.h"
#include "updates/installed_source.h"
#include "updates/update_install.h"
#include "updates/update_signature.h"

namespace lks::shell {
namespace {

namespace fs = std::filesystem;
using testing::OnModal;

// Each test here publishes a package with its signed descriptor into a folder served over HTTPS,
// starts the program, queues the answers and triggers a menu action. The fixture makes the keys,
// the certificate and the running server first, because the settings file beside the program names
// them and needs the server's port. Answers must be queued before the trigger, which returns only
// after the windows it opens have closed. Results are then read from the recorded messages, the
// recorded helper starts and the files on disk. One test works without the fixture: it checks, as
// root, which owners and permissions make a settings file acceptable.
void Write(const fs::path& file, const std::string& bytes) {
    fs::create_directories(file.parent_path());
    // The stream is a temporary, so it is flushed and closed at the end of this statement and a
    // read or hash that follows sees the whole file.
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

// A file that cannot be opened reads as an empty string, so comparing the result with a non-empty
// text also proves that the file exists.
std::string Read(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Builds the archive at the given path and returns its bytes; the file stays there, so a test can
// later compare it with the package the program staged.
std::string ZipOf(const std::vector<std::pair<std::string, std::string>>& entries,
                  const fs::path& where) {
    int error = 0;
    const lks::exchange::ZipFunctions& zip = lks::exchange::Zip();
    zip_t* archive = zip.zip_open(where.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    // libzip does not copy the content: with 0 as the last argument the buffer stays the caller's,
    // and it is read only when the archive is closed. The entries must therefore live until
    // zip_close, which the reference to the caller's vector ensures.
    for (const auto& [name, content] : entries)
        zip.zip_file_add(archive, name.c_str(),
                         zip.zip_source_buffer(archive, content.data(), content.size(), 0),
                         ZIP_FL_ENC_UTF_8);
    zip.zip_close(archive);
    return Read(where);
}

class UpdateCommandsTest : public testing::ProgramTest {
  protected:
    UpdateCommandsTest() {
        // A negative result alone means failure. Once the library has been started in this
        // process, as by an earlier test, sodium_init returns 1.
        if (sodium_init() < 0) throw std::runtime_error("libsodium does not start");
        // The key pair is new for each test, so a package can be verified only with the key that
        // this fixture writes into a settings file.
        crypto_sign_keypair(publicKey_, secretKey_);
        cert_ = (scratch.path() / "cert.pem").string();
        const std::string key = (scratch.path() / "key.pem").string();
        QProcess openssl;
        // The address stands in subjectAltName because a client that connects to an IP address
        // looks for it there. The certificate signs itself, so the settings can name the same file
        // as the trusted certificate. The key has no passphrase, so the server can load it
        // unattended.
        openssl.start("openssl",
                      {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout",
                       QString::fromStdString(key), "-out", QString::fromStdString(cert_), "-days",
                       "2", "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1"});
        // The wait also fails when openssl cannot be started at all, so a machine without it stops
        // here with a clear reason.
        if (!openssl.waitForFinished(60000) || openssl.exitCode() != 0)
            throw std::runtime_error("openssl could not make the test certificate");
        // The folder exists before the server starts; its files come later, since Publish runs
        // after this constructor.
        fs::create_directories(Served() / "direct");
        // Only the error output is passed on to the test's own; standard output stays with
        // QProcess, because the port is read from it below.
        server_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        server_.start(QFile::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3",
                      {QString(LKS_TEST_SOURCE_DIR) + "/tests/updates/https_folder.py",
                       QString::fromStdString(Served().string()), QString::fromStdString(cert_),
                       QString::fromStdString(key)});
        // Waits in steps of half a second, 30 seconds at most, until a complete line has arrived,
        // so that the JSON is not parsed half received.
        for (int i = 0; i < 60 && !server_.canReadLine(); ++i) server_.waitForReadyRead(500);
        // A missing or unreadable line, or one without a port, gives 0, which the next check
        // treats as a server that did not start.
        port_ = QJsonDocument::fromJson(server_.readLine()).object().value("port").toInt();
        if (port_ == 0) throw std::runtime_error("the HTTPS server did not start");
        // The installed program names the server, the signing key and the certificate: the
        // file beside the program file, which only root can change.
        Write(InstalledSettings(), "[UPDATES]\nServer=" + Server() + "\nPublic Key=" + TestKey() +
                                       "\nCertificates=" + cert_ + "\n");
        // A short text stands in the program file's place, so the tests can tell by its content
        // whether it was copied or replaced.
        Write(ProgramFile(), "the running program");
        // The mode lets everybody read the program, which is what gives the check on the narrower
        // permissions of the saved copy its meaning.
        fs::permissions(ProgramFile(), fs::perms(0755));
    }
    // The program goes first, while the server it talks to still runs. The server then has its
    // input closed and gets 5 seconds to end before it is killed, so no test leaves a process
    // behind.
    ~UpdateCommandsTest() override {
        program.reset();
        server_.closeWriteChannel();
        if (!server_.waitForFinished(5000)) server_.kill();
    }

    fs::path Served() const { return scratch.path() / "served"; }
    fs::path InstalledSettings() const {
        return ProgramFile().parent_path() / updates::kInstalledSourceFile;
    }
    std::string Server() const { return "127.0.0.1:" + std::to_string(port_); }
    // The 32 bytes are the whole Ed25519 public key, written in hex as the settings file holds it.
    std::string TestKey() const {
        return updates::ToHex(std::string_view(reinterpret_cast<const char*>(publicKey_), 32));
    }
    std::string Certificates() const { return cert_; }
    fs::path ProgramFile() const { return scratch.path() / "bin" / "larkspur"; }

    // Writes the package, its descriptor and the signature into the served folder. The descriptor
    // has five lines: the folder's address, the package name, its size in bytes, the version and
    // the SHA-256 hash. The package is always package.zip, so a second call replaces the first
    // one's.
    void Publish(const std::string& descriptorName, const std::string& package,
                 const std::string& version, bool tamper = false) {
        Write(Served() / "pkg" / "package.zip", package);
        // The hash function takes a path, so the package is also written outside the served folder
        // to be hashed.
        Write(scratch.path() / "hashed", package);
        const std::string text =
            "https://127.0.0.1:" + std::to_string(port_) + "/pkg/\npackage.zip\n" +
            std::to_string(package.size()) + "\n" + version +
            "\nSHA-256: " + updates::Sha256OfFile(scratch.path() / "hashed") + "\n";
        unsigned char signature[crypto_sign_BYTES];
        // The signature covers exactly these bytes, so any later change to the text, even an added
        // line, makes it invalid. Its length is fixed, hence the null pointer for it.
        crypto_sign_detached(signature, nullptr,
                             reinterpret_cast<const unsigned char*>(text.data()), text.size(),
                             secretKey_);
        // Tampering adds a line after signing: the signature file stays well formed but no longer
        // belongs to the served text.
        Write(Served() / "direct" / descriptorName, tamper ? text + "extra\n" : text);
        Write(Served() / "direct" / (descriptorName + ".sig"),
              updates::ToHex(
                  std::string_view(reinterpret_cast<const char*>(signature), sizeof signature)));
    }

    // Hides the base's Start to set the program file's path before the program is built and to
    // replace the launcher before any menu action can use it. Settings files that a test changes
    // must be written before this call.
    TMainForm& Start() {
        places.programFile = ProgramFile().string();
        TMainForm& form = ProgramTest::Start();
        auto* commands = form.findChild<UpdateCommands*>("UpdateCommands");
        commands->SetLauncher(
            [this](const fs::path& helper, const std::vector<std::string>& arguments) {
                // The attempt is recorded even when the launcher reports failure. The flag is read
                // at each call, so a test may change it while the program runs.
                started.emplace_back(helper, arguments);
                return launches;
            });
        return form;
    }

    // Answers the download form by logging on and the version comparison by "&Update Now";
    // the verdict shown is kept.
    void AnswerDownload() {
        // The handler for the comparison is set before the click on the log-on button, because the
        // comparison opens while that click is still being handled. One call serves one download;
        // a test that downloads twice calls it twice.
        OnModal<TDnLoadForm>([this](TDnLoadForm& download) {
            OnModal<TGetDnloadOkForm>([this](TGetDnloadOkForm& compare) {
                // The verdict is taken before the click that accepts the update and ends the
                // comparison.
                verdict = compare.Memo2->toPlainText().toStdString();
                compare.DownloadCMD->click();
            });
            download.LogOnCMD->click();
        });
    }

    std::vector<std::pair<fs::path, std::vector<std::string>>> started;
    // What the recording launcher returns to the program: false plays a helper that could not be
    // started.
    bool launches = true;
    std::string verdict;

  private:
    unsigned char publicKey_[crypto_sign_PUBLICKEYBYTES]{};
    unsigned char secretKey_[crypto_sign_SECRETKEYBYTES]{};
    std::string cert_;
    QProcess server_;
    int port_ = 0;
};

TEST_F(UpdateCommandsTest, AProgramUpdateIsStagedBackedUpAndHandedToTheHelperThenTheProgramCloses) {
    // An empty file is enough: the program looks for the helper beside itself, and the recording
    // launcher never runs it.
    Write(ProgramFile().parent_path() / "lksex", "");
    // The version is far above the program's own, so the comparison finds the update newer.
    Publish("lksupgr.inf", ZipOf({{"larkspur", "new program"}}, scratch.path() / "made.zip"),
            "999.0.0");
    TMainForm& form = Start();
    AnswerDownload();
    // Yes to the first question brings one more box to confirm, and the saved copy in LastVer is
    // checked below. In the next test No to that question leads straight on to the last one.
    for (const char* answer : {"Yes", "OK", "Yes"}) dialogs.Answer(answer);
    form.MenuAction("ProgramUpdate1")->trigger();
    // A search backwards from position 0 can match only at the start, so this asks whether the
    // text begins with these words.
    EXPECT_EQ(verdict.rfind("The Update version (999.0.0) Is newer", 0), 0u) << verdict;
    ASSERT_EQ(started.size(), 1u) << ::testing::PrintToString(Messages());
    // The helper is the one beside the program file. It is given the staging folder and the data
    // folder, both with a trailing slash.
    EXPECT_EQ(started[0].first, ProgramFile().parent_path() / "lksex");
    EXPECT_EQ(started[0].second, (std::vector<std::string>{(Data() / "tempdir").string() + "/",
                                                           Data().string() + "/"}));
    // The package must be staged byte for byte as it was published.
    EXPECT_EQ(Read(Data() / "tempdir" / updates::kStagedPackage),
              Read(scratch.path() / "made.zip"));
    // The staged folder must be enough by itself: unpacking is given nothing but that folder and
    // the public key.
    EXPECT_EQ(Read(updates::UnpackStagedUpdate(Data() / "tempdir", TestKey()) / "larkspur"),
              "new program");
    EXPECT_EQ(Read(Data() / "LastVer" / "larkspur"), "the running program");
    // The copy among the user's data is theirs alone, though the program is open to all.
    EXPECT_EQ(fs::status(Data() / "LastVer" / "larkspur").permissions() &
                  (fs::perms::group_all | fs::perms::others_all),
              fs::perms::none);
    EXPECT_EQ(Read(ProgramFile()), "the running program");
    EXPECT_TRUE(form.Closed());
}

// Both refusals run in one program: the first must leave the window open, or the second could not
// be triggered.
TEST_F(UpdateCommandsTest, NoAtTheLastQuestionOrAHelperThatDoesNotStartLeavesNothingStaged) {
    Write(ProgramFile().parent_path() / "lksex", "");
    Publish("lksupgr.inf", ZipOf({{"larkspur", "new program"}}, scratch.path() / "made.zip"),
            "999.0.0");
    TMainForm& form = Start();
    AnswerDownload();
    for (const char* answer : {"No", "No"}) dialogs.Answer(answer);
    form.MenuAction("ProgramUpdate1")->trigger();
    EXPECT_TRUE(started.empty());
    EXPECT_FALSE(fs::exists(Data() / "tempdir"));
    EXPECT_FALSE(form.Closed());

    // From here the launcher records the call but reports failure, so one entry in total shows
    // that the first run never reached it and the second did.
    launches = false;
    AnswerDownload();
    for (const char* answer : {"No", "Yes", "OK", "OK"}) dialogs.Answer(answer);
    form.MenuAction("ProgramUpdate1")->trigger();
    EXPECT_EQ(started.size(), 1u);
    EXPECT_FALSE(fs::exists(Data() / "tempdir"));
    const auto texts = Messages();
    // The messages of both runs are in one list, so the last two are counted from its end. The
    // size is asserted first because size minus 2 would wrap round on a shorter list.
    ASSERT_GE(texts.size(), 2u);
    // The helper's file exists here, so this text comes from the launcher's false result.
    EXPECT_EQ(texts[texts.size() - 2],
              "Can't find " + (ProgramFile().parent_path() / "lksex").string());
    EXPECT_EQ(texts.back(), "UpDate not Successful");
    EXPECT_FALSE(form.Closed());
}

// Nothing is published and no download window is answered: the helper is looked for before
// anything else, and its absence ends the command with a single message.
TEST_F(UpdateCommandsTest, WithoutTheHelperOnlyItsAbsenceIsSaid) {
    TMainForm& form = Start();
    dialogs.Answer("OK");
    form.MenuAction("ProgramUpdate1")->trigger();
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_EQ(Messages()[0].rfind("The Larkspur Upgrade Program isn't present.", 0), 0u);
    EXPECT_TRUE(started.empty());
}

// A server that has no update for the request answers with an error: the message says what
// went wrong and what the user can do, and the window stays open for another try.
TEST_F(UpdateCommandsTest, AFailedTransferSaysWhatToTryAndKeepsTheWindowOpen) {
    TMainForm& form = Start();
    bool stillOpen = false;
    OnModal<TDnLoadForm>([&stillOpen](TDnLoadForm& download) {
        // Nothing was published, so the server has no lkszipz.inf to give. The click returns after
        // the error box has been answered, and only then is the window's visibility read.
        download.LogOnCMD->click();
        stillOpen = download.isVisible();
        // The window stays open after the failure, so the test must close it for the trigger below
        // to return.
        download.reject();
    });
    dialogs.Answer("OK");
    form.MenuAction("DownloadZipData2")->trigger();
    EXPECT_TRUE(stillOpen);
    ASSERT_FALSE(Messages().empty());
    const std::string text = Messages().back();
    EXPECT_EQ(text.rfind("The update server could not be reached or refused the transfer.", 0), 0u)
        << text;
    // The message must name the file that was asked for, not only that something failed.
    EXPECT_NE(text.find("lkszipz.inf"), std::string::npos) << text;
    EXPECT_NE(text.find("Check the Internet connection, and the proxy server when your network "
                        "needs one, then click \"Logon to Get Zip Data\" again."),
              std::string::npos)
        << text;
}

TEST_F(UpdateCommandsTest, ZipDataIsUnpackedIntoItsFolderAndATamperedDescriptorIsRefused) {
    Publish("lkszipz.inf", ZipOf({{"0-1.mem", "zip codes"}}, scratch.path() / "zip.zip"),
            "999.0.0");
    TMainForm& form = Start();
    AnswerDownload();
    dialogs.Answer("OK");
    form.MenuAction("DownloadZipData2")->trigger();
    EXPECT_EQ(Read(Data() / "LocData" / "0-1.mem"), "zip codes");
    ASSERT_FALSE(Messages().empty());
    EXPECT_NE(Messages().back().find("Updated zip data files successfully installed from: "
                                     "package.zip to: "),
              std::string::npos)
        << Messages().back();

    // The second package has other content, so finding the old text at the end proves that nothing
    // of it was unpacked.
    Publish("lkszipz.inf", ZipOf({{"0-1.mem", "other codes"}}, scratch.path() / "zip.zip"),
            "999.0.0", true);
    // No comparison is answered here, because the signature is refused before the versions are
    // compared.
    OnModal<TDnLoadForm>([](TDnLoadForm& download) { download.LogOnCMD->click(); });
    dialogs.Answer("OK");
    form.MenuAction("DownloadZipData2")->trigger();
    EXPECT_EQ(Messages().back(),
              "The update information does not carry a valid signature of Larkspur's maker. "
              "Nothing was installed.");
    EXPECT_EQ(Read(Data() / "LocData" / "0-1.mem"), "zip codes");
}

// Whoever can write the user's settings file cannot name the key that signs updates: the
// package signed with a key written there is refused and the error log says why.
TEST_F(UpdateCommandsTest, AnUpdateSignedWithAKeyFromTheSettingsFileIsRefused) {
    // Replaces the constructor's file with one that has no Public Key line. This has to happen
    // before Start.
    Write(InstalledSettings(),
          "[UPDATES]\nServer=" + Server() + "\nCertificates=" + Certificates() + "\n");
    // The key written here does match the signature, so the place where it stands is the only
    // reason for the refusal.
    Write(Ini(), "[UPDATES]\nServer=" + Server() + "\nPublic Key=" + TestKey() + "\n");
    Publish("lkszipz.inf", ZipOf({{"0-1.mem", "zip codes"}}, scratch.path() / "zip.zip"),
            "999.0.0");
    TMainForm& form = Start();
    OnModal<TDnLoadForm>([](TDnLoadForm& download) { download.LogOnCMD->click(); });
    dialogs.Answer("OK");
    form.MenuAction("DownloadZipData2")->trigger();
    ASSERT_FALSE(Messages().empty());
    EXPECT_EQ(Messages().back(),
              "The update information does not carry a valid signature of Larkspur's maker. "
              "Nothing was installed.");
    // The file must be missing altogether, since this test has no earlier successful install.
    EXPECT_FALSE(fs::exists(Data() / "LocData" / "0-1.mem"));
    const std::string log = Read(scratch.path() / "state" / "errorlog.log");
    EXPECT_NE(log.find("Larkspur.INI [UPDATES] Server, Public Key ignored"), std::string::npos)
        << log;
}

// The proxy the user ticked is kept however the window closes: its Close button, Escape, the
// title bar's close.
TEST_F(UpdateCommandsTest, TheProxyIsSavedOnEveryWayTheDownloadWindowCloses) {
    TMainForm& form = Start();
    const std::vector<std::function<void(TDnLoadForm&)>> closings = {
        [](TDnLoadForm& window) { window.findChild<QPushButton*>("CloseCMD")->click(); },
        [](TDnLoadForm& window) { window.reject(); },
        [](TDnLoadForm& window) { window.close(); },
    };
    int n = 0;
    for (const auto& closing : closings) {
        // Each round uses another name, from proxy1.test to proxy3.test, so a value saved by the
        // round before cannot satisfy the check.
        const std::string server = "proxy" + std::to_string(++n) + ".test";
        OnModal<TDnLoadForm>([&](TDnLoadForm& window) {
            window.findChild<QCheckBox*>("cbUseProxy")->setChecked(true);
            window.findChild<QLineEdit*>("tProxyServer")->setText(QString::fromStdString(server));
            window.findChild<QLineEdit*>("tProxyPort")->setText("3128");
            closing(window);
        });
        form.MenuAction("DownloadZipData2")->trigger();
        // The settings are read while the program still runs, so they must be saved when the
        // window closes and not at the program's end.
        const std::string ini = Read(Ini());
        EXPECT_NE(ini.find("Proxy Server=" + server), std::string::npos) << ini;
        EXPECT_NE(ini.find("Proxy Port=3128"), std::string::npos) << ini;
    }
}

TEST_F(UpdateCommandsTest,
       TheWindowTellsEachStepOfATransferAndShowsItsPictureWhileThePackageComes) {
    Write(ProgramFile().parent_path() / "lksex", "");
    Publish("lksupgr.inf", ZipOf({{"larkspur", "new program"}}, scratch.path() / "made.zip"),
            "999.0.0");
    TMainForm& form = Start();
    std::set<std::string> shown;
    std::string atComparison;
    bool pictureBeforePackage = false;
    bool pictureDuringPackage = false;
    bool comparing = false;
    OnModal<TDnLoadForm>([&](TDnLoadForm& download) {
        // What the status panel and the picture show at each turn of the event loop.
        auto* watch = new QTimer(&download);
        // The timer is a child of the download window and goes with it, so this function never
        // touches a window that no longer exists.
        QObject::connect(watch, &QTimer::timeout, [&] {
            shown.insert(download.pnlWait->text().toStdString());
            // The picture counts as moving only when it is visible, has an animation and that
            // animation runs. The flag set at the comparison decides whether a sample belongs to
            // the time before or after the user accepted the package.
            const bool moving = download.ImageGIF->isVisible() && download.ImageGIF->movie() &&
                                download.ImageGIF->movie()->state() == QMovie::Running;
            (comparing ? pictureDuringPackage : pictureBeforePackage) |= moving;
        });
        // An interval of 0 fires on each turn of the event loop, so short states have the best
        // chance of being sampled.
        watch->start(0);
        OnModal<TGetDnloadOkForm>([&](TGetDnloadOkForm& compare) {
            // By now the descriptor has been fetched and the connection closed, which is why the
            // panel is expected to say so.
            atComparison = download.pnlWait->text().toStdString();
            // Set before the click, because the click starts the package's transfer and samples
            // taken during it must count as such.
            comparing = true;
            compare.DownloadCMD->click();
        });
        download.LogOnCMD->click();
    });
    for (const char* answer : {"No", "No"}) dialogs.Answer(answer);
    form.MenuAction("ProgramUpdate1")->trigger();
    EXPECT_EQ(atComparison, "Disconnected: 127.0.0.1");
    // The transfer's steps follow one another too fast to be seen each; the fetcher's own
    // test checks them all.
    EXPECT_TRUE(shown.contains("Disconnected: 127.0.0.1"));
    EXPECT_FALSE(pictureBeforePackage);
    EXPECT_TRUE(pictureDuringPackage);
}

// A settings file beside the program that others than root could change is not read.
TEST(InstalledSource, OnlyAFileOnlyRootCanChangeIsRead) {
    // Only root can give the file to another user and take it back, so the test is skipped for
    // others.
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to make root's files";
    lks::testing::ScratchFolder scratch;
    const fs::path file = scratch.path() / "bin" / updates::kInstalledSourceFile;
    Write(file, "[UPDATES]\nServer=updates.example.org\nPublic Key=00ff\n");
    // The modes are set outright so that the umask of the test run does not decide them.
    fs::permissions(scratch.path() / "bin", fs::perms(0755));
    fs::permissions(file, fs::perms(0644));
    const fs::path program = scratch.path() / "bin" / "larkspur";
    // The acceptable state is read first, so each refusal below can come only from the one change
    // its case makes.
    EXPECT_EQ(updates::ReadInstalledSource(program).server, "updates.example.org");
    EXPECT_EQ(updates::ReadInstalledSource(program).publicKey, "00ff");
    struct Case {
        const char* what;
        std::function<void()> open;
    };
    // Each case breaks one condition: who may write the file, who may write its folder, and who
    // owns the file.
    const std::vector<Case> cases = {
        {"the file writable by its group", [&] { fs::permissions(file, fs::perms(0664)); }},
        {"the folder writable by all",
         [&] { fs::permissions(file.parent_path(), fs::perms(0777)); }},
        {"the file of another user", [&] { ASSERT_EQ(::chown(file.c_str(), 65534, 65534), 0); }},
    };
    for (const Case& c : cases) {
        c.open();
        // A refused file gives the built-in key, not an empty one and not the one it contains.
        EXPECT_EQ(updates::ReadInstalledSource(program).publicKey,
                  updates::InstalledSource::kDefaultPublicKey)
            << c.what;
        // Owner and modes are restored after each case, so the next one differs from the accepted
        // state in a single point.
        ASSERT_EQ(::chown(file.c_str(), 0, 0), 0);
        fs::permissions(file, fs::perms(0644));
        fs::permissions(file.parent_path(), fs::perms(0755));
    }
    // The sticky folder of everyone's temporary files keeps root's entries safe.
    fs::permissions(file.parent_path(), fs::perms(01777));
    // Mode 01777 is the refused 0777 plus the sticky bit, which lets only an entry's owner, the
    // folder's owner or root rename or delete it. Others therefore cannot put their own file in
    // its place.
    EXPECT_EQ(updates::ReadInstalledSource(program).publicKey, "00ff");
}

TEST_F(UpdateCommandsTest, RevertingHandsTheSavedCopyToItsHelperOrSaysThereIsNone) {
    TMainForm& form = Start();
    dialogs.Answer("OK");
    form.MenuAction("ReverttoPreviousVersion1")->trigger();
    EXPECT_EQ(Messages().back(),
              "Larkspur can backup the current program file each time you use the Update Menu to "
              "get a new release.\r\n\r\nThere is no previous version of Larkspur available "
              "now.");

    // The saved copy and the helper appear while the program is running, so both must be looked
    // for at each use of the command.
    Write(Data() / "LastVer" / "larkspur", "the previous program");
    Write(ProgramFile().parent_path() / "revertex", "");
    for (const char* answer : {"Yes", "OK"}) dialogs.Answer(answer);
    form.MenuAction("ReverttoPreviousVersion1")->trigger();
    ASSERT_EQ(started.size(), 1u) << ::testing::PrintToString(Messages());
    EXPECT_EQ(started[0].first, ProgramFile().parent_path() / "revertex");
    // This helper is given the path of the saved file itself, not its folder, then the data folder
    // with its slash and the program's name.
    EXPECT_EQ(started[0].second,
              (std::vector<std::string>{(Data() / "LastVer" / "larkspur").string(),
                                        Data().string() + "/", "Larkspur"}));
    EXPECT_TRUE(form.Closed());
}

}  // namespace
}  // namespace lks::shell
