// A writer of transactions on a table with indexes and a BLOB field, killed at
// random moments: after each kill the table opens, verifies without changing a
// byte, is repaired when the verify asks, and holds every committed value,
// BLOBs included, with every index listing the same records.

#include "blob_space_support.h"
#include "cursor_support.h"
#include "files_support.h"
#include "index_check_support.h"
#include "table_definition_support.h"
#include "tablestore/engine_error.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <sstream>
#include <thread>

namespace lks::tablestore {
namespace {

using testing::EngineSession;
using testing::PeopleRow;
using testing::ScratchDir;
using Bytes = std::vector<std::uint8_t>;
using People = std::map<std::int32_t, PeopleRow>;

constexpr std::size_t kNotesField = 9 + 14 + 10 + 5;  // presence byte of NOTES

TableDefinition CampaignDefinition() {
    TableDefinition definition = testing::PeopleDefinition();
    // The name index stores its keys as the program's own tables do.
    IndexDescriptor byName = testing::Index("ByName", {testing::kName}, true);
    byName.compression = kOwnIndexCompression;
    definition.indexes.push_back(byName);
    return definition;
}

// Notes are runs of one letter, written in the reports as length and letter.
std::string Notes(std::size_t length, char letter) {
    return std::string(length, letter);
}

// One writer: transactions of one to four inserts, changes and deletes. Each
// transaction's changes are reported before its commit ("I id name city n length letter",
// "M ...", "D id"), closed by "E", and "C" once the commit has returned. A writer of
// single changes makes each outside a transaction, reported as one of its own.
class Writer {
  public:
    // A spilling writer's caches hold a few units inside a transaction: its
    // changes leave them, into the journal or past the files' ends. Outside
    // a transaction, BLOB blocks leave them so too.
    Writer(const std::string& folder, int tag, unsigned seed, bool spilling, bool singleChanges)
        : engine_(folder),
          tag_(tag),
          random_(seed),
          spilling_(spilling),
          singleChanges_(singleChanges) {
        cursor_ = engine_.OpenCursor("PEOPLE");
        // A change is reported before it is made: a new record's ID is chosen first.
        if (singleChanges) cursor_->SetKeepRecordIds(true);
        if (spilling) {
            cursor_->Table().SetSpillLimit(2 * 1024);
            cursor_->Table().Journal().SetMemoryLimit(16 * 1024);
        }
    }

    void Transaction(FILE* out) {
        if (singleChanges_) {
            if (Step(out).empty()) return;
            std::fputs("C\n", out);
            std::fflush(out);
            return;
        }
        engine_.Directory().StartTransaction();
        std::string report;
        // A spilling writer's transactions are longer, so that they outgrow
        // the caches with records and pages of their own.
        const int steps = spilling_ ? 5 + Pick(40) : 1 + Pick(4);
        for (int i = 0; i < steps; ++i) report += Step();
        std::fputs((report + "E\n").c_str(), out);
        std::fflush(out);
        engine_.Directory().Commit(true);
        std::fputs("C\n", out);
        std::fflush(out);
    }

  private:
    int Pick(int below) { return static_cast<int>(random_() % static_cast<unsigned>(below)); }

    // Notes of no length (NULL), a few bytes, or several blocks.
    std::pair<std::size_t, char> PickNotes() {
        const char letter = static_cast<char>('a' + Pick(26));
        switch (Pick(4)) {
            case 0:
                return {0, letter};
            case 1:
                return {static_cast<std::size_t>(1 + Pick(100)), letter};
            default:
                return {static_cast<std::size_t>(200 + Pick(3000)), letter};
        }
    }

    void WriteNotes(Bytes& record, std::size_t length, char letter) {
        using Access = TDataCursor::BlobAccess;
        if (length == 0 && Pick(2) == 0) {
            // Set NULL without a buffer, as a dataset's clear does.
            cursor_->SetTableFieldValue(testing::kNotes, record, std::nullopt);
            return;
        }
        if (cursor_->OpenBlob(testing::kNotes, record, false, true, Access::Write) != 0)
            throw std::runtime_error("OpenBlob failed");
        cursor_->TruncateBlob(testing::kNotes, record, true, 0);
        const std::string text = Notes(length, letter);
        std::vector<std::byte> bytes(text.size());
        if (!bytes.empty()) std::memcpy(bytes.data(), text.data(), bytes.size());
        if (!bytes.empty() && cursor_->WriteBlob(testing::kNotes, record, true, bytes, 0) != 0)
            throw std::runtime_error("WriteBlob failed");
    }

    // Reports the change before it is made when given where to.
    std::string Step(FILE* announce = nullptr) {
        const std::string name = "w" + std::to_string(tag_) + "-" + std::to_string(counter_++);
        const std::string city = "c" + std::to_string(Pick(7));
        const std::int32_t n = Pick(100000);
        const auto [length, letter] = PickNotes();
        const auto line = [&](char what, std::int32_t id) {
            return std::string(1, what) + " " + std::to_string(id) + " " + name + " " + city + " " +
                   std::to_string(n) + " " + std::to_string(length) + " " + letter + "\n";
        };
        const auto report = [&](const std::string& text) {
            if (announce == nullptr) return;
            std::fputs((text + "E\n").c_str(), announce);
            std::fflush(announce);
        };
        const int action = Pick(3);
        if (action == 0 || cursor_->GetRecordCount() < 5) {
            const std::int32_t chosen = singleChanges_ ? tag_ * 100000 + counter_ : 0;
            Bytes record = testing::RecordOf(*cursor_, testing::Row{chosen, name, city, n});
            WriteNotes(record, length, letter);
            report(line('I', chosen));
            cursor_->InsertRecord(record);
            cursor_->CloseBlob(testing::kNotes, record, false, true);
            return line('I', ReadInt32(record.data() + kRecordIdOffset));
        }
        cursor_->SetIndexNumber(0);
        cursor_->SetRecordNumber(1 + Pick(cursor_->GetRecordCount()));
        Bytes record(cursor_->GetRecordSize());
        if (cursor_->GetCurrentRecord(record) != 0) return {};
        const std::int32_t id = ReadInt32(record.data() + kRecordIdOffset);
        if (action == 2) {
            report("D " + std::to_string(id) + "\n");
            cursor_->DeleteRecord(record);
            return "D " + std::to_string(id) + "\n";
        }
        // Reread under the record's lock, which the change gives back.
        if (cursor_->GetCurrentRecord(record, true) != 0) return {};
        // New values, with the stored value's reference kept in the BLOB field.
        Bytes changed = testing::RecordOf(*cursor_, testing::Row{id, name, city, n});
        std::copy_n(record.begin() + kNotesField, 9, changed.begin() + kNotesField);
        WriteNotes(changed, length, letter);
        report(line('M', id));
        cursor_->ModifyRecord(changed);
        cursor_->CloseBlob(testing::kNotes, changed, false, true);
        return line('M', id);
    }

    EngineSession engine_;
    std::unique_ptr<TDataCursor> cursor_;
    int tag_;
    std::mt19937 random_;
    bool spilling_;
    bool singleChanges_;
    int counter_ = 0;
};

// Applies the reported changes of one transaction.
void Apply(People& people, const std::vector<std::string>& lines) {
    for (const std::string& text : lines) {
        std::istringstream fields(text);
        char what = 0;
        std::int32_t id = 0;
        fields >> what >> id;
        if (what == 'D') {
            people.erase(id);
            continue;
        }
        PeopleRow p;
        std::int32_t n = 0;
        std::size_t length = 0;
        char letter = 0;
        fields >> p.name >> p.city >> n >> length >> letter;
        p.id = id;
        p.n = n;
        p.notes = Notes(length, letter);
        people[id] = p;
    }
}

// The committed transactions of a writer's reports, and the one it was
// committing when killed (empty when none).
struct Reports {
    std::vector<std::vector<std::string>> committed;
    std::vector<std::string> pending;
};

Reports ParseReports(const std::string& text) {
    Reports reports;
    std::vector<std::string> current;
    bool ended = false;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (line == "E") {
            ended = true;
        } else if (line == "C") {
            reports.committed.push_back(std::move(current));
            current.clear();
            ended = false;
        } else {
            current.push_back(line);
        }
    }
    if (ended) reports.pending = current;
    return reports;
}

pid_t StartWriter(const std::string& folder, int tag, unsigned seed, bool spilling,
                  bool singleChanges, int& reports) {
    int fds[2];
    if (pipe(fds) != 0) return -1;
    const pid_t pid = fork();
    if (pid != 0) {
        close(fds[1]);
        reports = fds[0];
        return pid;
    }
    close(fds[0]);
    int status = 0;
    try {
        FILE* out = fdopen(fds[1], "w");
        Writer writer(folder, tag, seed, spilling, singleChanges);
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < end) writer.Transaction(out);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "writer %d: %s\n", tag, e.what());
        status = 3;
    }
    _exit(status);
}

// The commits a writer's reports count so far.
std::size_t Commits(const std::string& text) {
    std::size_t count = 0;
    for (std::size_t at = text.find("\nC\n"); at != std::string::npos;
         at = text.find("\nC\n", at + 1))
        ++count;
    return count;
}

std::string ReadAll(int fd) {
    std::string text;
    char chunk[4096];
    for (ssize_t got; (got = read(fd, chunk, sizeof chunk)) > 0;)
        text.append(chunk, static_cast<std::size_t>(got));
    close(fd);
    return text;
}

// The table's records by record ID, notes included, after checking that every
// index lists the same records.
People ReadTable(const std::string& folder) {
    EngineSession engine(folder);
    auto cursor = engine.OpenCursor("PEOPLE");
    EXPECT_TRUE(testing::IndexesAgree(*cursor));
    People people;
    for (const PeopleRow& p : testing::ReadPeople(*cursor)) people[p.id] = p;
    return people;
}

// Runs a verify (or a repair) of the table and answers its log lines between
// the first and the last.
std::vector<std::string> Check(const std::string& folder, bool verifyOnly) {
    EngineSession engine(folder);
    TDataCursor cursor(engine.Directory());
    cursor.SetTableName("PEOPLE");
    cursor.SetExclusive(true);
    std::vector<std::string> lines;
    cursor.SetRepairLogHandler([&](std::string_view line) { lines.emplace_back(line); });
    cursor.RepairTable(verifyOnly, true);
    if (lines.size() >= 2) lines = {lines.begin() + 1, lines.end() - 1};
    return lines;
}

// Packs the table in the order of its primary index, without a backup.
void Pack(const std::string& folder) {
    EngineSession engine(folder);
    TDataCursor cursor(engine.Directory());
    cursor.SetTableName("PEOPLE");
    cursor.SetExclusive(true);
    cursor.OptimizeTable("", true);
}

// What follows each kill: a read first (then a verify and now and then a
// repair), or a verify, a repair and now and then a pack before any open, as
// after a crash "Re Index Database Tables" may be the first thing run.
enum class AfterKill { Read, VerifyAndRepairFirst };

// Writers killed at any moment, each followed by a read, a verify and a
// repair of the table in the order asked.
void RunCampaign(bool spilling, AfterKill after = AfterKill::Read, bool singleChanges = false) {
    ScratchDir dir;
    {
        EngineSession engine(dir.Path());
        TDataCursor cursor(engine.Directory());
        cursor.SetTableName("PEOPLE");
        cursor.SetExclusive(true);
        cursor.CreateTable(CampaignDefinition(), true);
    }
    std::mt19937 random(51);
    People expected;
    constexpr int kKills = 50;
    int pendingKept = 0;
    int committed = 0;
    for (int run = 0; run < kKills; ++run) {
        int fd = -1;
        const pid_t pid = StartWriter(dir.Path(), run, random(), spilling, singleChanges, fd);
        ASSERT_GT(pid, 0);
        // Some commits first, however busy the machine, then a kill at any moment.
        std::string text;
        const std::size_t wanted = 1 + random() % 3;
        while (Commits(text) < wanted) {
            char chunk[4096];
            const ssize_t got = read(fd, chunk, sizeof chunk);
            if (got <= 0) break;
            text.append(chunk, static_cast<std::size_t>(got));
        }
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 10000));
        kill(pid, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer ended by itself in run " << run;
        const Reports reports = ParseReports(text + ReadAll(fd));
        for (const auto& transaction : reports.committed) Apply(expected, transaction);
        committed += static_cast<int>(reports.committed.size());

        if (after == AfterKill::VerifyAndRepairFirst) {
            // Each finishes or drops the interrupted commit as an open does, and then
            // finds nothing to mend; the repair changes no value. Now and then a
            // pack comes first, which does the same.
            if (run % 4 == 1) Pack(dir.Path());
            if (run % 2 == 0) {
                EXPECT_EQ(Check(dir.Path(), true), std::vector<std::string>{}) << "run " << run;
            }
            EXPECT_EQ(Check(dir.Path(), false), std::vector<std::string>{}) << "run " << run;
            EXPECT_EQ(testing::BlobSpaceFaults(dir.File("PEOPLE.DAT"), dir.File("PEOPLE.BLB"),
                                               {kNotesField}),
                      std::vector<std::string>{})
                << "run " << run;
        }
        // The open finishes or drops the interrupted commit: all of it or none.
        const People actual = ReadTable(dir.Path());
        ASSERT_FALSE(::testing::Test::HasFailure()) << "run " << run;
        People withPending = expected;
        Apply(withPending, reports.pending);
        if (actual == withPending && !reports.pending.empty()) {
            ++pendingKept;
            expected = withPending;
        }
        ASSERT_EQ(actual, expected) << "run " << run;

        const testing::Snapshot before = testing::SnapshotOf(dir.Path());
        const std::vector<std::string> found = Check(dir.Path(), true);
        EXPECT_EQ(testing::SnapshotOf(dir.Path()), before) << "run " << run;
        EXPECT_EQ(found, std::vector<std::string>{}) << "run " << run;
        EXPECT_EQ(
            testing::BlobSpaceFaults(dir.File("PEOPLE.DAT"), dir.File("PEOPLE.BLB"), {kNotesField}),
            std::vector<std::string>{})
            << "run " << run;
        // A repair, asked for or not, changes no value.
        if (!found.empty() || run % 5 == 4) {
            Check(dir.Path(), false);
            EXPECT_EQ(ReadTable(dir.Path()), expected) << "run " << run;
            EXPECT_EQ(Check(dir.Path(), true), std::vector<std::string>{}) << "run " << run;
        }
        ASSERT_FALSE(::testing::Test::HasFailure()) << "run " << run;
    }
    // Commits take most of the writer's time, so kills land in every phase of them.
    EXPECT_GE(committed, kKills);
    ::testing::Test::RecordProperty("Commits", committed);
    ::testing::Test::RecordProperty("PendingCommitsKept", pendingKept);
}

TEST(TableCrashCampaign, EveryCommittedValueSurvivesKillsVerifyAndRepair) {
    RunCampaign(false);
}

// The same with transactions that outgrow their caches, so that kills land
// while units go past the files' ends and in commits that flush them first.
TEST(TableCrashCampaign, SpillingTransactionsSurviveKillsVerifyAndRepair) {
    RunCampaign(true);
}

// Kills inside the commits of transactions that outgrow memory, with a
// verify and a repair run on the files before any open: no record of the
// interrupted commit becomes live unless all of it does.
TEST(TableCrashCampaign, VerifyAndRepairBeforeAnyOpenFinishOrDropTheInterruptedCommit) {
    RunCampaign(true, AfterKill::VerifyAndRepairFirst);
}

// Single changes outside transactions, whose BLOB blocks leave the caches into the
// journal before the change is written: killed at any moment, with a verify and a repair
// before any open now and then, each change is there whole or not at all.
TEST(TableCrashCampaign, SingleChangesWhoseBlobsSpillSurviveKillsVerifyAndRepair) {
    RunCampaign(true, AfterKill::VerifyAndRepairFirst, true);
}

}  // namespace
}  // namespace lks::tablestore
