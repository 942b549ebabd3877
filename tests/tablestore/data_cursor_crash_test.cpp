// Record changes against real processes: writers killed at random moments,
// and several writers changing one table at once.

#include "tablestore/data_cursor.h"

#include "cursor_support.h"
#include "files_support.h"
#include "index_check_support.h"
#include "tablestore/engine_error.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <sstream>
#include <thread>

namespace lks::tablestore {
namespace {

using testing::CreateTable;
using testing::EngineSession;
using testing::IndexesAgree;
using testing::IntField;
using testing::Person;
using testing::RecordOf;
using testing::Row;
using testing::ScratchDir;
using testing::TextField;
using Bytes = std::vector<std::uint8_t>;
enum Field { kId = 1, kName = 2, kCity = 3, kN = 4 };

using People = std::map<std::int32_t, Person>;

void CreatePeople(EngineSession& engine) {
    CreateTable(engine, "PEOPLE", testing::PeopleFields(),
                {{"", {kId}}, {"ByName", {kName}, true}, {"ByCity", {kCity}}});
}

// The table's records, after checking every index against them.
People ReadPeople(TDataCursor& cursor) {
    std::map<std::int32_t, Bytes> records;
    EXPECT_TRUE(IndexesAgree(cursor, &records));
    People people;
    Bytes record(cursor.GetRecordSize());
    for (const auto& [id, bytes] : records) {
        std::copy(bytes.begin(), bytes.end(), record.begin() + kRecordHeaderSize);
        WriteInt32(record.data() + kRecordIdOffset, id);
        people[id] = {TextField(cursor, kName, record).value_or(""),
                      TextField(cursor, kCity, record).value_or(""),
                      IntField(cursor, kN, record).value_or(0)};
    }
    return people;
}

// One writer: random inserts, modifies and deletes under the record locks,
// each reported on out once its call has returned ("I id name city n",
// "M id name city n", "D id"). Names are unique per writer; a lost race
// for a record another writer holds or changed is skipped.
class Writer {
  public:
    Writer(const std::string& folder, int tag, unsigned seed)
        : engine_(folder), tag_(tag), random_(seed) {
        engine_.Session().LockRetryCount = 50;
        engine_.Session().LockWaitTime = 2;
        cursor_ = engine_.OpenCursor("PEOPLE");
    }

    void Step(FILE* out) {
        const int action = Pick(3);
        const Person p{"w" + std::to_string(tag_) + "-" + std::to_string(counter_++),
                       "c" + std::to_string(Pick(7)), Pick(100000)};
        Bytes record(cursor_->GetRecordSize());
        if (action == 0 || cursor_->GetRecordCount() < 5) {
            Bytes buffer = RecordOf(*cursor_, Row{0, p.name, p.city, p.n});
            cursor_->InsertRecord(buffer);
            Report(out, 'I', ReadInt32(buffer.data() + kRecordIdOffset), &p);
            return;
        }
        cursor_->SetIndexNumber(0);
        cursor_->SetRecordNumber(1 + Pick(cursor_->GetRecordCount()));
        if (cursor_->GetCurrentRecord(record) != 0) return;
        const std::int32_t id = ReadInt32(record.data() + kRecordIdOffset);
        try {
            if (action == 1) {
                if (cursor_->GetCurrentRecord(record, true) != 0) return;
                Bytes buffer = RecordOf(*cursor_, Row{id, p.name, p.city, p.n});
                try {
                    cursor_->ModifyRecord(buffer);
                } catch (...) {
                    cursor_->UnlockRecord(0);
                    throw;
                }
                Report(out, 'M', id, &p);
            } else {
                cursor_->DeleteRecord(record);
                Report(out, 'D', id, nullptr);
            }
        } catch (const ELksEngineError& e) {
            // Another writer holds or changed the record.
            if (e.Code() != err::RecordInUse && e.Code() != err::RecordChanged) throw;
        }
    }

  private:
    int Pick(int below) { return static_cast<int>(random_() % static_cast<unsigned>(below)); }
    static void Report(FILE* out, char what, std::int32_t id, const Person* p) {
        if (p != nullptr)
            std::fprintf(out, "%c %d %s %s %d\n", what, id, p->name.c_str(), p->city.c_str(), p->n);
        else
            std::fprintf(out, "%c %d\n", what, id);
        std::fflush(out);
    }

    EngineSession engine_;
    std::unique_ptr<TDataCursor> cursor_;
    int tag_;
    std::mt19937 random_;
    int counter_ = 0;
};

// Applies reported changes to the expected records.
void Apply(People& people, const std::string& reports) {
    std::istringstream in(reports);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        char what = 0;
        std::int32_t id = 0;
        fields >> what >> id;
        if (what == 'D') {
            people.erase(id);
        } else {
            Person p;
            fields >> p.name >> p.city >> p.n;
            people[id] = p;
        }
    }
}

// Starts a writer process whose reports come back through a pipe; it runs
// until killed or for the given time.
struct Child {
    pid_t pid = -1;
    int reports = -1;
};

Child StartWriter(const std::string& folder, int tag, unsigned seed,
                  std::chrono::milliseconds runFor) {
    int fds[2];
    if (pipe(fds) != 0) return {};
    const pid_t pid = fork();
    if (pid != 0) {
        close(fds[1]);
        return {pid, fds[0]};
    }
    close(fds[0]);
    int status = 0;
    try {
        FILE* out = fdopen(fds[1], "w");
        Writer writer(folder, tag, seed);
        const auto end = std::chrono::steady_clock::now() + runFor;
        while (std::chrono::steady_clock::now() < end) writer.Step(out);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "writer %d: %s\n", tag, e.what());
        status = 3;
    }
    _exit(status);
}

std::string ReadAll(int fd) {
    std::string text;
    char chunk[4096];
    for (ssize_t got; (got = read(fd, chunk, sizeof chunk)) > 0;)
        text.append(chunk, static_cast<std::size_t>(got));
    close(fd);
    return text;
}

// The records differ in at most one ID: the change that was under way.
bool AtMostOneApart(const People& expected, const People& actual) {
    int differences = 0;
    for (const auto& [id, p] : expected) {
        const auto it = actual.find(id);
        if (it == actual.end() || !(it->second == p)) ++differences;
    }
    for (const auto& [id, p] : actual)
        if (!expected.contains(id)) ++differences;
    return differences <= 1;
}

TEST(RecordCrashTest, AWriterKilledAtRandomLeavesEveryReturnedChangeAndNothingHalfMade) {
    ScratchDir dir;
    {
        EngineSession engine(dir.Path());
        CreatePeople(engine);
    }
    std::mt19937 random(42);
    People expected;
    constexpr int kKills = 40;
    for (int run = 0; run < kKills; ++run) {
        Child child = StartWriter(dir.Path(), 100 + run, random(), std::chrono::seconds(30));
        ASSERT_GT(child.pid, 0);
        std::this_thread::sleep_for(std::chrono::microseconds(2000 + random() % 25000));
        kill(child.pid, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(child.pid, &status, 0), child.pid);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer ended by itself in run " << run;
        Apply(expected, ReadAll(child.reports));

        EngineSession engine(dir.Path());
        auto cursor = engine.OpenCursor("PEOPLE");
        const People actual = ReadPeople(*cursor);
        ASSERT_FALSE(HasFailure()) << "run " << run;
        ASSERT_TRUE(AtMostOneApart(expected, actual)) << "run " << run;
        expected = actual;
    }
}

// A journal cut short (its hash fails) never reached the files: the table
// opens as it was and the journal is marked done.
TEST(RecordCrashTest, AnUnfinishedJournalIsDropped) {
    ScratchDir dir;
    EngineSession engine(dir.Path());
    CreatePeople(engine);
    People before;
    {
        auto cursor = engine.OpenCursor("PEOPLE");
        Bytes buffer = RecordOf(*cursor, Row{0, std::string("a"), std::string("x"), 1});
        cursor->InsertRecord(buffer);
        before = ReadPeople(*cursor);
    }
    const std::string journal = dir.File("PEOPLE.JNL");
    {
        FILE* file = std::fopen(journal.c_str(), "wb");
        ASSERT_NE(file, nullptr);
        const char partial[] = "LKSJRNL2\x60\0\0\0\0\0\0\0\x02\0\0\0 cut short";
        std::fwrite(partial, 1, sizeof partial, file);
        std::fclose(file);
    }
    auto cursor = engine.OpenCursor("PEOPLE");
    EXPECT_EQ(ReadPeople(*cursor), before);
    char magic[8] = {};
    FILE* file = std::fopen(journal.c_str(), "rb");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(std::fread(magic, 1, sizeof magic, file), sizeof magic);
    std::fclose(file);
    EXPECT_EQ(std::string(magic, sizeof magic), std::string(8, '\0'));
}

// Eight writers change one table at once under the locks; at the end every
// reported change is there and every index agrees with the records.
TEST(RecordContentionTest, EightWritersLoseAndDuplicateNothing) {
    ScratchDir dir;
    {
        EngineSession engine(dir.Path());
        CreatePeople(engine);
    }
    const char* seconds = std::getenv("LKS_SOAK_SECONDS");
    const auto runFor =
        std::chrono::milliseconds(seconds != nullptr ? 1000 * std::atoi(seconds) : 2000);
    std::vector<Child> children;
    for (int tag = 0; tag < 8; ++tag)
        children.push_back(
            StartWriter(dir.Path(), tag, 1000u + static_cast<unsigned>(tag), runFor));
    // Reports of the writers interleave in time; one writer's lines keep their order.
    std::vector<std::string> reports;
    for (Child& child : children) reports.push_back(ReadAll(child.reports));
    for (Child& child : children) {
        int status = 0;
        ASSERT_EQ(waitpid(child.pid, &status, 0), child.pid);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "writer failed or hung";
    }
    EngineSession engine(dir.Path());
    auto cursor = engine.OpenCursor("PEOPLE");
    const People actual = ReadPeople(*cursor);
    ASSERT_FALSE(HasFailure());
    // Each record is the last change any writer reported for its ID: apply
    // every writer's reports and check that each ID ends as one of them says.
    std::map<std::int32_t, std::vector<std::string>> lastByWriter;
    std::size_t changes = 0;
    for (const std::string& text : reports) {
        std::istringstream in(text);
        std::string line;
        std::map<std::int32_t, std::string> last;
        while (std::getline(in, line)) {
            std::istringstream fields(line);
            char what = 0;
            std::int32_t id = 0;
            fields >> what >> id;
            last[id] = line;
            ++changes;
        }
        for (auto& [id, line] : last) lastByWriter[id].push_back(line);
    }
    EXPECT_GT(changes, 100u);
    for (const auto& [id, lines] : lastByWriter) {
        bool matches = false;
        for (const std::string& line : lines) {
            People one;
            if (line[0] != 'D') one[id] = {};
            Apply(one, line);
            const auto it = actual.find(id);
            if (line[0] == 'D' ? it == actual.end() : it != actual.end() && it->second == one[id])
                matches = true;
        }
        EXPECT_TRUE(matches) << "ID " << id;
    }
    for (const auto& [id, p] : actual) EXPECT_TRUE(lastByWriter.contains(id)) << "ID " << id;
}

}  // namespace
}  // namespace lks::tablestore
