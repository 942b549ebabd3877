// Updates fetched from a loopback HTTPS server with a test certificate, through the program's
// own HTTPS transfer, checked and handed to a recording stand-in for the helper that installs
// them. A signed update installs; an unsigned, tampered, downgraded or path-escaping one is
// refused with its message, and nothing is staged or started.
#include <gtest/gtest.h>

#include <sodium.h>
#include <zip.h>

#include "exchange/zip_archive.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "tests/platform/scratch_folder.h"
#include "tests/qt_test_application.h"
#include "updates/qt/https_fetcher.h"
#include "updates/update_install.h"
#include "updates/update_session.h"
#include "updates/update_signature.h"

namespace lks::updates {
namespace {

namespace fs = std::filesystem;

// Falls back to a search of the PATH when the usual system location has no interpreter.
QString Python() {
    return QFile::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
}

void WriteFile(const fs::path& file, const std::string& bytes) {
    fs::create_directories(file.parent_path());
    // Truncating matters when a case publishes a shorter file over a longer one: no old tail is
    // left behind.
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// A missing file reads as an empty string, just like an empty file.
std::string ReadFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A zip archive of the named entries.
std::string ZipOf(const std::vector<std::pair<std::string, std::string>>& entries,
                  const fs::path& where) {
    int error = 0;
    const lks::exchange::ZipFunctions& zip = lks::exchange::Zip();
    // ZIP_TRUNCATE drops whatever archive was at this path, so the result holds the given entries
    // alone.
    zip_t* archive = zip.zip_open(where.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    for (const auto& [name, content] : entries) {
        // libzip keeps a pointer to these bytes and reads them when the archive is closed. The
        // loop variables are references into `entries`, so the content lives long enough; copies
        // local to the loop would not. The final 0 tells libzip not to free the buffer.
        zip_source_t* source = zip.zip_source_buffer(archive, content.data(), content.size(), 0);
        zip.zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8);
    }
    // The archive reaches the disk at the close, so the read has to come after it.
    zip.zip_close(archive);
    return ReadFile(where);
}

// Each test gets its own scratch folder, key pair, certificate and server process. Publish fills
// the folder the server serves, Install takes the update from there through to the recorded helper
// start, and the tests then look at the message, `started` and the files.
class UpdatePeerTest : public ::testing::Test {
  protected:
    UpdatePeerTest() {
        lks::testing::TestApplication();
        // sodium_init returns 1 when the library is already initialised, as it is from the second
        // test in one process onwards, so just a negative result counts as failure.
        if (sodium_init() < 0) throw std::runtime_error("libsodium does not start");
        crypto_sign_keypair(publicKey_, secretKey_);
        // The certificate comes first because the server is given the paths of its certificate and
        // key when it starts.
        MakeCertificate();
        StartServer();
    }
    ~UpdatePeerTest() override {
        // Closes the server's standard input and gives it five seconds to end by itself before it
        // is killed.
        server_.closeWriteChannel();
        if (!server_.waitForFinished(5000)) server_.kill();
    }

    fs::path Served() const { return scratch.path() / "served"; }
    fs::path ProgramDir() const { return scratch.path() / "program"; }
    // Lies inside the program folder, so removing that folder also clears the downloads of an
    // earlier case.
    fs::path Staging() const { return ProgramDir() / "downloads"; }
    std::string Server() const { return "127.0.0.1:" + std::to_string(port_); }
    std::string PublicKeyHex() const {
        return ToHex(std::string_view(reinterpret_cast<const char*>(publicKey_), 32));
    }

    // The result is 128 hex digits for the 64 bytes of an Ed25519 signature. That length is fixed,
    // so the length output is passed as null.
    std::string Sign(const std::string& text) const {
        unsigned char signature[crypto_sign_BYTES];
        crypto_sign_detached(signature, nullptr,
                             reinterpret_cast<const unsigned char*>(text.data()), text.size(),
                             secretKey_);
        return ToHex(std::string_view(reinterpret_cast<const char*>(signature), sizeof signature));
    }

    // Publishes a package and its descriptor (signed unless told otherwise).
    std::string Publish(const std::string& packageBytes, const std::string& version,
                        const std::string& name = "lksupgr.zip", bool sign = true) {
        // The package is served under this name whatever `name` says; a case with a strange name
        // changes the descriptor alone.
        WriteFile(Served() / "pkg" / "lksupgr.zip", packageBytes);
        const fs::path hashed = scratch.path() / "hashed.zip";
        // The hash is taken from a file, so the bytes are also written outside the served folder.
        // The descriptor then tells the hash of what was passed in, even if a case later
        // overwrites the served package.
        WriteFile(hashed, packageBytes);
        std::string descriptor = "https://" + Server() + "/pkg/\n" + name + "\n" +
                                 std::to_string(packageBytes.size()) + "\n" + version +
                                 "\nThe spring release\nSHA-256: " + Sha256OfFile(hashed) + "\n";
        WriteFile(Served() / "direct" / "lksupgr.inf", descriptor);
        // Without this, an unsigned case would still serve the signature of an earlier publish.
        fs::remove(Served() / "direct" / "lksupgr.inf.sig");
        // The signature covers the descriptor's exact bytes, its last newline included. The
        // newline added here belongs to the signature file and is not signed.
        if (sign) WriteFile(Served() / "direct" / "lksupgr.inf.sig", Sign(descriptor) + "\n");
        return descriptor;
    }

    // The whole road: descriptor, version check, package, staging, the helper. The refusal's
    // message, or empty when the helper was started.
    std::string Install(const QString& trusted) {
        HttpsFetcher fetcher(trusted);
        UpdateSession session(fetcher, {Server(), PublicKeyHex(), Staging(), "3.2.15"});
        const fs::path tempdir = ProgramDir() / "tempdir";
        try {
            // The order saves work and gives each refusal its own message: the version is compared
            // before the package is downloaded, and staging comes last. A throw at one step skips
            // the later ones, so the helper is not reached.
            session.FetchDescriptor("lksupgr.inf");
            session.RefuseDowngrade();
            const fs::path package = session.FetchPackage();
            StageUpdate(package, Staging() / "lksupgr.inf", tempdir, PublicKeyHex());
        } catch (const UpdateRefused& e) {
            // A refusal comes back word for word and a transfer error gets a prefix, so a test can
            // tell which of the two stopped the update.
            return e.what();
        } catch (const FetchError& e) {
            return std::string("fetch failed: ") + e.what();
        }
        // Records the call and reports success without starting a process, so no helper program
        // has to exist in the scratch folder.
        const Launcher record = [this](const fs::path& program,
                                       const std::vector<std::string>& args) {
            started.emplace_back(program, args);
            return true;
        };
        // Stands outside the try block: an exception from here fails the test instead of coming
        // back as a message.
        StartHelper(record, ProgramDir() / "lksex",
                    {FolderArgument(tempdir), FolderArgument(ProgramDir())}, tempdir);
        return {};
    }
    QString Trusted() const { return QString::fromStdString(cert_); }

    // Declared before the server process, so it is destroyed after it and the served files outlive
    // their reader.
    lks::testing::ScratchFolder scratch;
    std::vector<std::pair<fs::path, std::vector<std::string>>> started;

  private:
    void MakeCertificate() {
        cert_ = (scratch.path() / "cert.pem").string();
        key_ = (scratch.path() / "key.pem").string();
        QProcess openssl;
        // The certificate is self-signed, so the same file serves as the trusted root. The key is
        // left unencrypted so that no passphrase is asked for, and the address stands in
        // subjectAltName because TLS clients match an IP address against that entry.
        openssl.start("openssl",
                      {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout",
                       QString::fromStdString(key_), "-out", QString::fromStdString(cert_), "-days",
                       "2", "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1"});
        if (!openssl.waitForFinished(60000) || openssl.exitCode() != 0)
            throw std::runtime_error("openssl could not make the test certificate");
    }
    void StartServer() {
        fs::create_directories(Served() / "direct");
        // Errors of the server show up in the test's own output, while its standard output stays
        // readable here for the port line.
        server_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        server_.start(Python(), {QString(LKS_TEST_SOURCE_DIR) + "/tests/updates/https_folder.py",
                                 QString::fromStdString(Served().string()),
                                 QString::fromStdString(cert_), QString::fromStdString(key_)});
        // Waits at most 60 times 500 ms, 30 seconds in all, for a complete line, so half a JSON
        // object is never parsed. If the server has died, the waits return at once, the line is
        // empty and the port becomes 0.
        for (int i = 0; i < 60 && !server_.canReadLine(); ++i) server_.waitForReadyRead(500);
        port_ = QJsonDocument::fromJson(server_.readLine()).object().value("port").toInt();
        if (port_ == 0) throw std::runtime_error("the HTTPS server did not start");
    }

    unsigned char publicKey_[crypto_sign_PUBLICKEYBYTES]{};
    unsigned char secretKey_[crypto_sign_SECRETKEYBYTES]{};
    std::string cert_;
    std::string key_;
    QProcess server_;
    int port_ = 0;
};

// The version 3.10.0 is newer than the session's 3.2.15 when compared by number, since 10 is more
// than 2; compared as text it would look older and be refused.
TEST_F(UpdatePeerTest, ASignedUpdateIsStagedAndHandedToTheHelperWithTheFolders) {
    const fs::path zip = scratch.path() / "made.zip";
    Publish(ZipOf({{"larkspur", "new program"}, {"help/index.html", "<p>help</p>"}}, zip),
            "3.10.0");
    EXPECT_EQ(Install(Trusted()), "");
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0].first, ProgramDir() / "lksex");
    EXPECT_EQ(started[0].second,
              (std::vector<std::string>{(ProgramDir() / "tempdir").string() + "/",
                                        ProgramDir().string() + "/"}));
    // The package waits as it came, with what it was checked against, for the helper's own
    // check; it unpacks to the files it holds.
    const fs::path tempdir = ProgramDir() / "tempdir";
    EXPECT_EQ(ReadFile(tempdir / kStagedPackage), ReadFile(zip));
    EXPECT_EQ(ReadFile(tempdir / kStagedDescriptor), ReadFile(Staging() / "lksupgr.inf"));
    EXPECT_EQ(ReadFile(tempdir / kStagedSignature), ReadFile(Staging() / "lksupgr.inf.sig"));
    // Staging leaves the package packed; its files appear after the unpacking below.
    EXPECT_FALSE(fs::exists(tempdir / "larkspur"));
    const fs::path files = UnpackStagedUpdate(tempdir, PublicKeyHex());
    EXPECT_EQ(ReadFile(files / "larkspur"), "new program");
    EXPECT_EQ(ReadFile(files / "help" / "index.html"), "<p>help</p>");
    // Nothing reached the program folder itself before the helper runs.
    EXPECT_FALSE(fs::exists(ProgramDir() / "larkspur"));
}

TEST_F(UpdatePeerTest, AFetchTellsItsConnectionEachHeaderAndItsEnd) {
    WriteFile(Served() / "direct" / "note.txt", "twelve bytes");
    HttpsFetcher fetcher(Trusted());
    std::vector<std::string> told;
    fetcher.OnStatus = [&](const QString& text) { told.push_back(text.toStdString()); };
    fetcher.Fetch("https://" + Server() + "/direct/note.txt", scratch.path() / "note.txt", {});
    // One message for the connection, at least one header and one for the end, so the first and
    // last checks look at different messages.
    ASSERT_GE(told.size(), 3u);
    EXPECT_EQ(told.front(), "Connected: 127.0.0.1");
    EXPECT_EQ(told.back(), "Disconnected: 127.0.0.1");
    // The text "twelve bytes" is 12 characters long, and the message has no space after the colon.
    EXPECT_NE(std::find(told.begin(), told.end(), "Header: Content-Length:12"), told.end())
        << ::testing::PrintToString(told);
}

TEST_F(UpdatePeerTest, AnUpdateThatIsNotWhatTheMakerSignedIsRefusedWithItsMessage) {
    const fs::path zip = scratch.path() / "made.zip";
    const std::string good = ZipOf({{"larkspur", "new program"}}, zip);
    // Publish hashes and signs this archive like a good one, so the entry's name is the one thing
    // left to refuse.
    const std::string escaping = ZipOf({{"../outside.txt", "escaped"}}, scratch.path() / "bad.zip");
    struct Case {
        const char* name;
        // Run inside the loop rather than while the table is built, because the cases publish into
        // the same served folder and would overwrite each other.
        std::function<void()> publish;
        std::string message;
    };
    const std::string nothing = " Nothing was installed.";
    // Each case spoils one thing, so its message shows which check caught it. In the downgrade,
    // 3.1.99 is older than 3.2.15 because the second number decides, 1 against 2, whatever
    // follows.
    const Case cases[] = {
        {"unsigned", [&] { Publish(good, "3.10.0", "lksupgr.zip", false); },
         "The update information is not signed." + nothing},
        {"tampered descriptor",
         [&] {
             const std::string signedText = Publish(good, "3.10.0");
             std::string changed = signedText;
             // The replacement is as long as the original, so a single character differs from the
             // text the served signature belongs to.
             changed.replace(changed.find("3.10.0"), 6, "9.10.0");
             WriteFile(Served() / "direct" / "lksupgr.inf", changed);
         },
         "The update information does not carry a valid signature of Larkspur's maker." + nothing},
        {"signed by another key",
         [&] {
             Publish(good, "3.10.0");
             // 128 hex digits are the right length for a signature, so the file is well formed and
             // the refusal has to come from the verification.
             WriteFile(Served() / "direct" / "lksupgr.inf.sig", std::string(128, '0'));
         },
         "The update information does not carry a valid signature of Larkspur's maker." + nothing},
        {"downgraded", [&] { Publish(good, "3.1.99"); },
         "The update's version (3.1.99) is older than your current version (3.2.15)." + nothing},
        {"a path as the package name", [&] { Publish(good, "3.10.0", "../../lksex"); },
         "The update names a file that cannot be used: ../../lksex." + nothing},
        {"an entry outside the folder", [&] { Publish(escaping, "3.10.0"); },
         "The package holds a file that would be written outside its folder: ../outside.txt." +
             nothing},
        {"tampered package",
         [&] {
             Publish(good, "3.10.0");
             std::string changed = good;
             // Flips one bit and keeps the size, so the SHA-256 alone can tell the difference.
             changed[changed.size() / 2] ^= 0x20;
             WriteFile(Served() / "pkg" / "lksupgr.zip", changed);
         },
         "The downloaded file does not match the update information." + nothing},
        {"one byte short",
         [&] {
             Publish(good, "3.10.0");
             // The descriptor still states the full size. The expected message has no transfer
             // prefix, so this ends as a refusal too.
             WriteFile(Served() / "pkg" / "lksupgr.zip", good.substr(0, good.size() - 1));
         },
         "Update not successful"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the downloads and staging of the previous case, so the checks below speak of this
        // one.
        fs::remove_all(ProgramDir());
        started.clear();
        c.publish();
        EXPECT_EQ(Install(Trusted()), c.message);
        EXPECT_TRUE(started.empty());
        EXPECT_FALSE(fs::exists(ProgramDir() / "tempdir"));
        // These are the places the escaping names lead to: "../outside.txt" from the tempdir
        // folder lands in the program folder, and "../../lksex" from the downloads folder lands in
        // the scratch folder.
        EXPECT_FALSE(fs::exists(ProgramDir() / "outside.txt"));
        EXPECT_FALSE(fs::exists(scratch.path() / "lksex"));
    }
}

TEST_F(UpdatePeerTest, AServerWhoseCertificateIsNotTrustedIsNotUsed) {
    // The update itself is properly signed and newer, so the certificate is the one reason left to
    // fail.
    Publish(ZipOf({{"larkspur", "new program"}}, scratch.path() / "made.zip"), "3.10.0");
    const std::string result = Install({});
    // Checks that the message starts with the prefix; the rest is the transfer's own wording and
    // is shown on failure.
    EXPECT_EQ(result.rfind("fetch failed: ", 0), 0u) << result;
    EXPECT_TRUE(started.empty());
    EXPECT_FALSE(fs::exists(Staging() / "lksupgr.zip"));
}

}  // namespace
}  // namespace lks::updates
