/*
 * Restores small generated backup sets with TUBackPro and compares the result code, the restored
 * files and the log text. In the fixture tests WriteLegacySet puts the volumes in one scratch
 * folder, and a reader made by Reader() restores them into another. The tape tests feed the same
 * kind of data through FakeTape, block by block. Damage to a single file shows in the log while
 * Restore still returns Ok; trouble with the whole set shows in the result code.
 */
#include "exchange/legacy_backup_set.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <memory>

#include "tests/exchange/legacy_set_writer.h"
#include "tests/platform/scratch_folder.h"

namespace lks::exchange {
namespace {

namespace fs = std::filesystem;
using lks::testing::ReadText;
using lks::testing::ScratchFolder;
using lks::testing::WriteText;
using testing::LegacyFile;
using testing::LegacySetOptions;
using testing::WriteLegacySet;

// The same size and seed give the same bytes, so a test can call this again for the expected
// contents instead of keeping them.
std::string Noise(std::size_t size, unsigned seed) {
    std::string text;
    for (std::size_t i = 0; i < size; ++i) {
        seed = seed * 1103515245u + 12345u;
        // Every third byte is a letter from 'a' to 'e' and the rest are pseudo-random, so the data
        // stays several pages long even when compressed, which the volume tests need.
        text.push_back(static_cast<char>(i % 3 == 0 ? 'a' + i % 5 : (seed >> 16)));
    }
    return text;
}

LegacySetOptions Options(const std::string& key, std::size_t pages_per_volume = 0,
                         std::size_t block_size = 4096, std::uint32_t magic = 0x7ABBCCDD) {
    LegacySetOptions options;
    options.key = key;
    options.pages_per_volume = pages_per_volume;
    options.block_size = block_size;
    options.magic = magic;
    return options;
}

// The log lies in the set folder, so the restore folder holds nothing but what a test or a restore
// put there. Readers call back into the fixture and must not outlive it.
struct LegacySetTest : ::testing::Test {
    ScratchFolder set_folder;
    ScratchFolder restore_folder;
    std::vector<int> disks_asked;
    // Read at the moment a disk is asked for. Abort makes a missing volume end the restore instead
    // of asking again.
    DiskReaction disk_answer = DiskReaction::Abort;

    // Three different cases: a compressed file of several blocks, a small file stored without
    // compression and an empty one. Tests rely on this order when they damage files by index.
    std::vector<LegacyFile> Files() {
        return {{"C:\\LARK\\DATA\\ADDRESS.DAT", Noise(10000, 1)},
                {"C:\\LARK\\README.TXT", "plain text", 37000.5, false},
                {"C:\\LARK\\EMPTY.LOG", ""}};
    }

    std::unique_ptr<TUBackPro> Reader(const std::string& key = {}) {
        TUBackPro::Settings s;
        s.BackupDestination = set_folder.path().string();
        // An empty key means a reader without decryption, not one with an empty password.
        s.EncryptData = !key.empty();
        s.EncryptKey = key;
        s.LogFileMode = TLogFileMode::LFM_CreateNew;
        s.LogFileName = (set_folder / "TEMP.LOG").string();
        s.IncludeNames = {"*.*"};
        s.RedirectRestore = true;
        s.RestoreTo = restore_folder.path().string();
        auto reader = std::make_unique<TUBackPro>(s);
        reader->SetOnNextDisk([this](int disk, DiskReaction& reaction) {
            disks_asked.push_back(disk);
            reaction = disk_answer;
        });
        return reader;
    }

    // Paths are relative to the restore folder, without the stored drive and with forward slashes:
    // "C:\LARK\README.TXT" is read as "LARK/README.TXT".
    std::string Restored(const std::string& relative) {
        return ReadText(restore_folder / relative);
    }
    std::string Log() { return ReadText(set_folder / "TEMP.LOG"); }
};

TEST_F(LegacySetTest, RestoresAllFilesAcrossVolumes) {
    // The 10000-byte file makes four blocks, three of 3000 bytes and one of 1000, and each volume
    // holds one 4096-byte page, so the data has to continue from volume to volume.
    const auto volumes = WriteLegacySet(set_folder / "LarkBack", Files(), Options({}, 1, 3000));
    // With fewer volumes the test would pass without showing what it is for.
    ASSERT_GT(volumes.size(), 2u);
    auto reader = Reader();
    // Stays at -1 if the statistic is never reported.
    int last_percent = -1;
    reader->SetOnStatistic(
        [&](const TBackupStatistic& s, bool&) { last_percent = s.percent_done; });
    EXPECT_EQ(reader->Restore(), BackupResult::Ok) << Log();
    EXPECT_EQ(Restored("LARK/DATA/ADDRESS.DAT"), Noise(10000, 1));
    EXPECT_EQ(Restored("LARK/README.TXT"), "plain text");
    // Tells an empty file from one that was not restored.
    EXPECT_TRUE(fs::exists(restore_folder / "LARK/EMPTY.LOG"));
    EXPECT_EQ(Restored("LARK/EMPTY.LOG"), "");
    EXPECT_EQ(last_percent, 100);
    EXPECT_TRUE(disks_asked.empty());
    EXPECT_NE(Log().find("C:\\LARK\\README.TXT successfully restored to "), std::string::npos);
    EXPECT_NE(Log().find("Restore ended at "), std::string::npos);
    // 37000.5: 19 April 2001, 12:00 local time.
    struct stat info {};
    ASSERT_EQ(::stat((restore_folder / "LARK/README.TXT").c_str(), &info), 0);
    std::tm local{};
    localtime_r(&info.st_mtime, &local);
    // struct tm counts years from 1900 and months from 0, so 101 is 2001 and 3 is April.
    EXPECT_EQ(local.tm_year, 101);
    EXPECT_EQ(local.tm_mon, 3);
    EXPECT_EQ(local.tm_mday, 19);
    EXPECT_EQ(local.tm_hour, 12);
}

TEST_F(LegacySetTest, EncryptedSetsNeedTheirKey) {
    WriteLegacySet(set_folder / "LarkBack", Files(), Options("secret key"));
    EXPECT_EQ(Reader("secret key")->Restore(), BackupResult::Ok) << Log();
    EXPECT_EQ(Restored("LARK/DATA/ADDRESS.DAT"), Noise(10000, 1));
    // Clears the good result, so that the checks below speak only of the restores that must fail.
    fs::remove_all(restore_folder.path() / "LARK");

    // No key: refused before anything is written.
    EXPECT_EQ(Reader()->Restore(), BackupResult::ParameterError);
    EXPECT_NE(Log().find("Error due to illegal values of parameters"), std::string::npos);
    // Five characters and 66 lie just outside the key lengths the cipher takes, and get a result
    // code of their own.
    for (const std::string& key : std::vector<std::string>{"short", std::string(66, 'k')}) {
        EXPECT_EQ(Reader(key)->Restore(), BackupResult::WrongPassword) << key;
    }
    EXPECT_FALSE(fs::exists(restore_folder / "LARK"));

    // A wrong key of a good length: every file fails and none is written.
    EXPECT_EQ(Reader("wrong key!")->Restore(), BackupResult::Ok);
    EXPECT_FALSE(fs::exists(restore_folder / "LARK/DATA/ADDRESS.DAT"));
    EXPECT_NE(Log().find("occured during restore of C:\\LARK\\DATA\\ADDRESS.DAT"),
              std::string::npos);
}

TEST_F(LegacySetTest, BadMagicGivesResultEight) {
    WriteLegacySet(set_folder / "LarkBack", Files(), Options({}, 0, 4096, 0x12345678));
    EXPECT_EQ(Reader()->Restore(), BackupResult::NoProperBackup);
    EXPECT_NE(Log().find("Error because backup archive contained no valid header and is probably "
                         "no or a damaged archive"),
              std::string::npos);
}

TEST_F(LegacySetTest, AMissingVolumeAsksForItsDisk) {
    const auto volumes = WriteLegacySet(set_folder / "LarkBack", Files(), Options({}, 1));
    fs::remove(volumes[1]);
    EXPECT_EQ(Reader()->Restore(), BackupResult::UserAbortion);
    // Disks count from 1, so volumes[1] is disk 2. A single entry shows that the Abort answer was
    // final.
    EXPECT_EQ(disks_asked, std::vector<int>{2});

    fs::remove(volumes[0]);
    disks_asked.clear();
    // The callback gives the same answer as before, but without the first volume the result is
    // WrongMedium, not UserAbortion.
    EXPECT_EQ(Reader()->Restore(), BackupResult::WrongMedium);
    EXPECT_EQ(disks_asked, std::vector<int>{1});
}

TEST_F(LegacySetTest, DamagedFilesAreLoggedAndKeepTheGoodOnes) {
    auto files = Files();
    files[0].flip_data = true;
    // This file is stored uncompressed and its data is intact, so only the checksum comparison can
    // reject it.
    files[1].wrong_crc = true;
    WriteLegacySet(set_folder / "LarkBack", files, {});
    fs::create_directories(restore_folder / "LARK/DATA");
    // Older copies at the target must survive, so a restore may replace a file only after the new
    // data has proved good.
    WriteText(restore_folder / "LARK/DATA/ADDRESS.DAT", "good old data");
    WriteText(restore_folder / "LARK/README.TXT", "good old text");
    EXPECT_EQ(Reader()->Restore(), BackupResult::Ok);
    EXPECT_EQ(Restored("LARK/DATA/ADDRESS.DAT"), "good old data");
    EXPECT_EQ(Restored("LARK/README.TXT"), "good old text");
    EXPECT_TRUE(fs::exists(restore_folder / "LARK/EMPTY.LOG"));  // the next file follows
    EXPECT_NE(Log().find("Error (CRC checksum is different from original file and data most "
                         "likely damaged) occured during restore of C:\\LARK\\README.TXT"),
              std::string::npos);
    // Only the file is checked here, not the reason, unlike the checksum message above.
    EXPECT_NE(Log().find("occured during restore of C:\\LARK\\DATA\\ADDRESS.DAT"),
              std::string::npos);
    // No temporary file stays behind.
    std::size_t count = 0;
    for ([[maybe_unused]] auto& e : fs::recursive_directory_iterator(restore_folder.path()))
        ++count;
    EXPECT_EQ(count, 5u);  // LARK, LARK/DATA and the three files
}

TEST_F(LegacySetTest, IncludePatternsChooseTheFiles) {
    WriteLegacySet(set_folder / "LarkBack", Files(), {});
    auto none = Reader();
    // No pattern selects nothing: the restore succeeds, reports no statistic and creates no
    // folder.
    none->settings().IncludeNames = {};
    int reports = 0;
    none->SetOnStatistic([&](const TBackupStatistic&, bool&) { ++reports; });
    EXPECT_EQ(none->Restore(), BackupResult::Ok);
    EXPECT_EQ(reports, 0);
    EXPECT_FALSE(fs::exists(restore_folder / "LARK"));

    auto some = Reader();
    // The lower-case pattern has to find "ADDRESS.DAT", so matching ignores case.
    some->settings().IncludeNames = {"*.dat"};
    // A flat restore drops the stored folders, and "LARK/DATA/ADDRESS.DAT" lands directly in the
    // restore folder.
    some->settings().FlatRestore = true;
    EXPECT_EQ(some->Restore(), BackupResult::Ok);
    EXPECT_EQ(Restored("ADDRESS.DAT"), Noise(10000, 1));
    EXPECT_FALSE(fs::exists(restore_folder / "README.TXT"));
}

TEST_F(LegacySetTest, ZeroBytesInTotalStillReportsProgress) {
    // The only file is empty, so the total is 0 bytes and a percentage cannot come from dividing
    // by it; 100 is expected.
    WriteLegacySet(set_folder / "LarkBack", {{"C:\\E.LOG", ""}}, {});
    auto reader = Reader();
    int percent = -1;
    reader->SetOnStatistic([&](const TBackupStatistic& s, bool&) { percent = s.percent_done; });
    EXPECT_EQ(reader->Restore(), BackupResult::Ok);
    EXPECT_EQ(percent, 100);
}

TEST_F(LegacySetTest, CancellingFromTheStatisticAborts) {
    WriteLegacySet(set_folder / "LarkBack", Files(), {});
    auto reader = Reader();
    // The callback's second argument is its way back: setting it to true ends the restore as a
    // user abortion.
    reader->SetOnStatistic([](const TBackupStatistic&, bool& cancel) { cancel = true; });
    EXPECT_EQ(reader->Restore(), BackupResult::UserAbortion);
    EXPECT_NE(Log().find("Abortion by the calling application / user"), std::string::npos);
}

TEST_F(LegacySetTest, PathsThatLeaveTheRestoreFolderAreRefused) {
    WriteLegacySet(set_folder / "LarkBack", {{"C:\\..\\..\\EVIL.DAT", "x"}, {"C:\\OK.DAT", "fine"}},
                   {});
    // Refusing a path costs only that file: the next one is still restored and the result stays
    // Ok.
    EXPECT_EQ(Reader()->Restore(), BackupResult::Ok);
    EXPECT_EQ(Restored("OK.DAT"), "fine");
    EXPECT_FALSE(fs::exists(restore_folder.path().parent_path() / "EVIL.DAT"));
    EXPECT_NE(Log().find("occured during restore of C:\\..\\..\\EVIL.DAT"), std::string::npos);
}

TEST_F(LegacySetTest, WithoutRedirectionTheRouterPlacesFiles) {
    WriteLegacySet(set_folder / "LarkBack", Files(), {});
    auto reader = Reader();
    reader->settings().RedirectRestore = false;
    EXPECT_EQ(reader->Restore(), BackupResult::ParameterError);  // nowhere to put them
    // The router gets the stored path and returns the full target, or nullopt to leave the file
    // out. One fixed target is enough because only one of the files ends in ".DAT".
    reader->SetTargetRouter([&](std::string_view stored) -> std::optional<std::string> {
        if (stored.ends_with(".DAT")) return (restore_folder / "routed.dat").string();
        return std::nullopt;
    });
    // The same reader can run again after a refused start.
    EXPECT_EQ(reader->Restore(), BackupResult::Ok);
    EXPECT_EQ(Restored("routed.dat"), Noise(10000, 1));
}

TEST_F(LegacySetTest, AnOversizedBlockIsADamagedHeader) {
    std::string set = testing::BuildLegacySet({{"C:\\A.DAT", "abc", 37000.5, false}}, {});
    // Offset 417 depends on how BuildLegacySet lays out this one-file set, so a change in the
    // writer must be followed here.
    const std::size_t block = 263 + 4 + 150;
    // The length is stored low byte first: 0x10 then 0x20 reads as 0x2010, or 8208, more than
    // twice the 4096-byte block size.
    set[block + 4] = 0x10;  // stored length 0x2010
    set[block + 5] = 0x20;
    WriteText(set_folder / "LarkBack.001", set);
    EXPECT_EQ(Reader()->Restore(), BackupResult::Ok);
    EXPECT_NE(Log().find("Error (Blockheader damaged) occured during restore of C:\\A.DAT"),
              std::string::npos);
    EXPECT_FALSE(fs::exists(restore_folder / "A.DAT"));
}

// "*.*" also takes names without a dot, "?" needs exactly one character, and a "*" at the end
// needs at least one, so "abc*" does not match "abc".
TEST(WildcardMatch, FollowsTheDosRules) {
    struct Case {
        const char* pattern;
        const char* name;
        bool matches;
    } cases[] = {
        {"*.*", "readme", true},   {"*.*", "a.txt", true},       {"*.dat", "x.dat", true},
        {"*.dat", "x.idx", false}, {"a?c.txt", "abc.txt", true}, {"a?c.txt", "ac.txt", false},
        {"abc", "abc", true},      {"abc*", "abc", false},       {"*", "anything", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WildcardMatch(c.pattern, c.name), c.matches) << c.pattern << " " << c.name;
}

TEST(NameMatches, ComparesFoldersWhenThePatternHasOne) {
    TUBackPro::Settings s;
    TUBackPro plain(s);
    EXPECT_TRUE(plain.NameMatches("c:\\lark\\data\\*.dat", "C:\\LARK\\DATA\\X.DAT"));
    // The file lies one folder below the one in the pattern, which counts only when RecurseSubDir
    // is set, as in the second reader.
    EXPECT_FALSE(plain.NameMatches("\\lark\\*.dat", "C:\\LARK\\DATA\\X.DAT"));
    s.RecurseSubDir = true;
    TUBackPro recursing(s);
    EXPECT_TRUE(recursing.NameMatches("\\lark\\*.dat", "C:\\LARK\\DATA\\X.DAT"));
}

TEST(ResultText, GivesTheTextOfEachCode) {
    EXPECT_EQ(TUBackPro::ResultText(BackupResult::UserAbortion),
              "Abortion by the calling application / user");
    // A code without a text of its own still gives a message that carries its number.
    EXPECT_EQ(TUBackPro::ResultText(static_cast<BackupResult>(42)), "Other error (Error code 42)");
}

}  // namespace
}  // namespace lks::exchange

namespace lks::exchange {
namespace {

// A tape of recorded blocks; an empty record is a file mark.
class FakeTape : public TapeDevice {
  public:
    // The restore destroys its tape when it ends: an unload is told to a flag
    // the test keeps.
    explicit FakeTape(std::vector<std::string> records, int open_result = 0,
                      bool* unloaded = nullptr)
        : records_(std::move(records)), open_result_(open_result), unloaded_(unloaded) {}
    // Zero lets the restore go on; a test passes another value to make opening fail.
    int Open() override { return open_result_; }
    int Rewind(bool) override {
        at_ = 0;
        return 0;
    }
    // Accepts only the 4096-byte blocks the records are made of; 9 is simply a nonzero error
    // answer.
    int SetBlockSize(std::size_t bytes) override { return bytes == 4096 ? 0 : 9; }
    int Read(std::span<std::uint8_t> block) override {
        while (at_ < records_.size() && records_[at_].empty()) ++at_;
        // The end of the records is an error, so a restore that reads too far fails instead of
        // looping.
        if (at_ == records_.size()) return 9;
        // The whole record is copied, so the caller's block must be at least as long as the
        // record.
        std::copy(records_[at_].begin(), records_[at_].end(), block.begin());
        ++at_;
        blocks_read_++;
        return 0;
    }
    // Moves past count file marks and stops at the first record after the last of them. With
    // Space(1) inside a file's data, the next Read gives the following file's first block. Running
    // off the end still returns 0.
    int Space(int count) override {
        while (count > 0 && at_ < records_.size())
            if (records_[at_++].empty()) --count;
        return 0;
    }
    int Unload() override {
        if (unloaded_ != nullptr) *unloaded_ = true;
        return 0;
    }
    int blocks_read_ = 0;

  private:
    std::vector<std::string> records_;
    int open_result_;
    // Belongs to the test and must outlive the tape; null when the test does not care.
    bool* unloaded_;
    // Index of the next record to read, equal to the number of records at the end of the tape.
    std::size_t at_ = 0;
};

TEST(LegacyTape, SkipsExcludedFilesOverTheirFileMarks) {
    ScratchFolder restore_folder;
    const std::vector<LegacyFile> files = {{"C:\\A.DAT", Noise(9000, 3)},
                                           {"C:\\B.TXT", Noise(20000, 4)},
                                           {"C:\\C.DAT", Noise(5000, 5)}};
    TUBackPro::Settings s;
    s.BackupToTape = true;
    s.EjectTape = true;
    s.SpanDisks = false;
    // Leaves out the middle file, so C.DAT comes out right only if the tape stands exactly at its
    // first block after the skip.
    s.IncludeNames = {"*.dat"};
    s.RedirectRestore = true;
    s.RestoreTo = restore_folder.path().string();
    TUBackPro reader(s);
    bool made = false;
    bool unloaded = false;
    reader.SetTapeFactory([&] {
        made = true;
        return std::make_unique<FakeTape>(testing::BuildLegacyTape(files, {}), 0, &unloaded);
    });
    EXPECT_EQ(reader.Restore(), BackupResult::Ok);
    EXPECT_EQ(ReadText(restore_folder / "A.DAT"), Noise(9000, 3));
    EXPECT_EQ(ReadText(restore_folder / "C.DAT"), Noise(5000, 5));
    EXPECT_FALSE(fs::exists(restore_folder / "B.TXT"));
    ASSERT_TRUE(made);
    EXPECT_TRUE(unloaded);
}

TEST(LegacyTape, OpenFailuresAreTapeErrors) {
    // Each of these open codes must end in the same result, whatever its value.
    for (int code : {-1, -2, -3, -7}) {
        TUBackPro::Settings s;
        s.BackupToTape = true;
        s.SpanDisks = false;
        s.RedirectRestore = true;
        s.RestoreTo = "/nonexistent";
        TUBackPro reader(s);
        reader.SetTapeFactory(
            [code] { return std::make_unique<FakeTape>(std::vector<std::string>{}, code); });
        EXPECT_EQ(reader.Restore(), BackupResult::TapeError) << code;
    }
}

}  // namespace
}  // namespace lks::exchange
