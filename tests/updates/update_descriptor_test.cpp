/*
 * Checks how an update's description is read and how its version is weighed against the current
 * one. Versions go through the comparison, whose verdict is then turned into the user's text.
 * Descriptor texts go through the parser, which either fills in address, file name, size, version
 * and hash or throws a refusal whose message is compared word for word.
 */
#include "updates/update_descriptor.h"

#include <gtest/gtest.h>

#include <string>

namespace lks::updates {
namespace {

// Round brackets are needed: with braces the 64 would be taken as a character and the string would
// have two.
const std::string kHash(64, 'a');

TEST(UpdateVersions, NumbersNotTextsAreCompared) {
    struct Case {
        const char* update;
        const char* current;
        VersionVerdict verdict;
    };
    // 3.10.0 beats 3.9.7 because 10 is more than 9, though as text it sorts lower. Versions with
    // fewer than three parts are not comparable. 3.2.05 against 3.2.5 does not count as the same.
    const Case cases[] = {
        {"3.10.0", "3.9.7", VersionVerdict::UpdateNewer},
        {"3.2.9", "3.2.15", VersionVerdict::CurrentNewer},
        {"3.2.15", "3.2.15", VersionVerdict::Same},
        {"3.2.05", "3.2.5", VersionVerdict::CurrentNewer},
        {"4", "3.2.15", VersionVerdict::NotComparable},
        {"4.1", "3.2.15", VersionVerdict::NotComparable},
        {"4.x.1", "4.0.9", VersionVerdict::CurrentNewer},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CompareVersions(c.update, c.current), c.verdict) << c.update << " " << c.current;
    EXPECT_EQ(VerdictText(VersionVerdict::UpdateNewer, "3.10.0", "3.9.7"),
              "The Update version (3.10.0) Is newer than your current version (3.9.7).\r\nAn "
              "update is indicated.");
    EXPECT_EQ(VerdictText(VersionVerdict::NotComparable, "4", "3.2.15"), "");
}

TEST(UpdateDescriptors, OnlyHttpsAddressesPlainNamesAndAHashAreTaken) {
    // Address and file name come out in small letters. The hash is found after a line of free
    // text, and the last line break adds no seventh line.
    const UpdateDescriptor d = ParseDescriptor(
        "HTTPS://Example.COM/Pkg/\r\nLKSUPGR.ZIP\r\n1234\r\n3.3.1\r\nNew in this release\r\n"
        "SHA-256: " +
        kHash + "\r\n");
    EXPECT_EQ(d.PackageAddress(), "https://example.com/pkg/lksupgr.zip");
    EXPECT_EQ(d.size, 1234);
    EXPECT_EQ(d.version, "3.3.1");
    EXPECT_EQ(d.sha256, kHash);
    EXPECT_EQ(d.lines.size(), 6u);

    struct Bad {
        const char* name;
        std::string text;
        const char* message;
    };
    // Apart from the first, each text is a valid descriptor with one thing wrong, so the message
    // shows which check refused it.
    const Bad bad[] = {
        {"three lines", "https://a/\nx.zip\n3\n", "The update information cannot be read."},
        {"size not a number", "https://a/\nx.zip\n12a\n1.0.0\nSHA-256: " + kHash,
         "The update information cannot be read."},
        {"plain http", "http://a/\nx.zip\n3\n1.0.0\nSHA-256: " + kHash,
         "The update names a download address that is not secure: http://a/."},
        {"a path as the name", "https://a/\n../../etc/x.zip\n3\n1.0.0\nSHA-256: " + kHash,
         "The update names a file that cannot be used: ../../etc/x.zip."},
        {"a hidden name", "https://a/\n.bashrc\n3\n1.0.0\nSHA-256: " + kHash,
         "The update names a file that cannot be used: .bashrc."},
        {"no hash", "https://a/\nx.zip\n3\n1.0.0\n", "The update information cannot be read."},
    };
    for (const Bad& b : bad) {
        try {
            ParseDescriptor(b.text);
            ADD_FAILURE() << b.name << " was taken";
        } catch (const UpdateRefused& e) {
            EXPECT_EQ(std::string(e.what()), std::string(b.message) + " Nothing was installed.")
                << b.name;
        }
    }
}

}  // namespace
}  // namespace lks::updates
