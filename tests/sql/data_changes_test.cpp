/*
 * Runs INSERT, UPDATE and DELETE statements on real tables and checks what they change, count,
 * lock, commit and roll back. Each test starts with table T, whose ID and N both run from 1 to 10.
 * Change runs a statement with a progress callback that can stop it or throw part way, while Fill
 * and CountNotes bypass SQL and use the engine's cursors in a directory they open and close
 * themselves. Transactions are started on a directory of the fixture's own session, so they cover
 * the statements run through it. The last test reads the same table from a forked process while a
 * statement is under way.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <stdexcept>

#include "sql_support.h"
#include "tablestore/data_cursor.h"
#include "tablestore/data_directory.h"
#include "tablestore/data_table.h"

namespace lks::sql {
namespace {

using testing::SqlErrorOf;
using Rows = std::vector<std::string>;

class DataChangesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // M is left out of the INSERT and starts NULL, so an assigned M can be told from an
        // untouched one.
        fixture_.Run("CREATE TABLE T (ID INT, N INT, M INT, PRIMARY KEY (ID))");
        for (int i = 1; i <= 10; ++i)
            fixture_.Run("INSERT INTO T (ID, N) VALUES (" + std::to_string(i) + ", " +
                         std::to_string(i) + ")");
    }
    // Runs a statement with a progress callback; answers its rows affected.
    std::int32_t Change(std::string_view text, TDataQuery::ProgressCallback progress) {
        // Held in a member so that the rows affected can still be asked for after Execute has
        // thrown; the next call replaces it.
        statement_ = std::make_unique<TQueryStatement>(fixture_.Database());
        statement_->SetProgressHandler(std::move(progress));
        int position = 0;
        statement_->Prepare(text, position);
        statement_->Execute();
        return statement_->GetRowsAffected();
    }
    // Numbers 1..count into the first field of a table, with `duplicateAt`
    // (1-based) repeating the number 1.
    void Fill(std::string_view table, int count, int duplicateAt) {
        tablestore::TDataDirectory* directory =
            fixture_.Session().OpenDirectory("", fixture_.Folder());
        {
            // The inner block destroys the cursor before its directory is closed.
            tablestore::TDataCursor cursor(*directory);
            cursor.SetTableName(table);
            cursor.Open();
            std::vector<std::uint8_t> record(cursor.GetRecordSize());
            for (int i = 1; i <= count; ++i) {
                cursor.ClearRecordBuffer(record);
                // With count 100 and duplicateAt 55, record 55 holds 1 again. A duplicateAt of 0
                // matches no record, since i starts at 1.
                const std::int32_t value = i == duplicateAt ? 1 : i;
                std::uint8_t bytes[4];
                std::memcpy(bytes, &value, sizeof bytes);
                cursor.SetFieldValue(1, record, std::span<const std::uint8_t>(bytes));
                cursor.InsertRecord(record);
            }
        }
        fixture_.Session().CloseDirectory(directory);
    }
    // How many records of the table hold the text in the BLOB field.
    int CountNotes(std::string_view table, int field, const std::string& text) {
        tablestore::TDataDirectory* directory =
            fixture_.Session().OpenDirectory("", fixture_.Folder());
        int count = 0;
        {
            using Access = tablestore::TDataCursor::BlobAccess;
            tablestore::TDataCursor cursor(*directory);
            cursor.SetTableName(table);
            cursor.Open();
            std::vector<std::uint8_t> record(cursor.GetRecordSize());
            cursor.First();
            while (cursor.GetNextRecord(record) == 0) {
                // A record whose BLOB does not open is left out of the count.
                if (cursor.OpenBlob(field, record, false, true, Access::Read) != 0) continue;
                // One byte more than the text is asked for, so that a longer value does not pass
                // for a match: against a text of 700 bytes it reads 701.
                std::vector<std::byte> bytes(text.size() + 1);
                std::size_t read = 0;
                cursor.ReadBlob(field, record, true, read, bytes, 0);
                // Closing within the loop keeps the number of open buffers from growing with the
                // rows.
                cursor.CloseBlob(field, record, false, true);
                if (read == text.size() && std::memcmp(bytes.data(), text.data(), read) == 0)
                    ++count;
            }
        }
        fixture_.Session().CloseDirectory(directory);
        return count;
    }
    std::string Count(std::string_view table) {
        return fixture_.Select("SELECT COUNT(*) FROM " + std::string(table)).front();
    }

    testing::SqlFixture fixture_;
    std::unique_ptr<TQueryStatement> statement_;
};

TEST_F(DataChangesTest, UpdateValuesReadTheRecordAsItWas) {
    // Both assignments see the old record: for ID 1, N becomes 2 while M takes the earlier 1. Row
    // 3 is outside the WHERE and keeps its NULL.
    EXPECT_EQ(fixture_.Change("UPDATE T SET N = N + 1, M = N WHERE ID <= 2"), 2);
    EXPECT_EQ(fixture_.Select("SELECT ID, N, M FROM T WHERE ID <= 3"),
              (Rows{"1|2|1", "2|3|2", "3|3|NULL"}));
    EXPECT_EQ(fixture_.Change("DELETE FROM T WHERE N > 100"), 0);
    // IDs 9 and 10 meet the first condition and ID 1, whose M is now 1, the second: three rows go
    // and seven stay.
    EXPECT_EQ(fixture_.Change("DELETE FROM T WHERE ID > 8 OR M = 1"), 3);
    EXPECT_EQ(Count("T"), "7");
}

// An UPDATE of a BLOB column over many rows closes each row's buffer; setting
// the column NULL frees the chains, whose blocks the next values take.
TEST_F(DataChangesTest, BlobUpdatesOverManyRowsFreeWhatTheyReplace) {
    fixture_.Run("CREATE TABLE B (ID INT, NOTE BLOB(0,1), PRIMARY KEY (ID))");
    for (int i = 1; i <= 100; ++i)
        fixture_.Run("INSERT INTO B (ID, NOTE) VALUES (" + std::to_string(i) + ", 'n" +
                     std::to_string(i) + "')");
    const std::string text(700, 'u');
    EXPECT_EQ(fixture_.Change("UPDATE B SET NOTE = '" + text + "'"), 100);
    // The stored bytes are compared as well, since a count of updated rows would not show a value
    // written wrongly.
    EXPECT_EQ(CountNotes("B", 2, text), 100);
    const std::string blobs = fixture_.Folder() + "B.BLB";
    // Measured once all hundred rows hold the long text, so later growth would mean that freed
    // blocks were not used again.
    const auto grown = std::filesystem::file_size(blobs);
    EXPECT_EQ(fixture_.Change("UPDATE B SET NOTE = NULL WHERE ID > 50"), 50);
    EXPECT_EQ(fixture_.Select("SELECT COUNT(*) FROM B WHERE NOTE IS NULL"), Rows{"50"});
    // The 50 freed chains take the next 50 values: the file does not grow.
    EXPECT_EQ(fixture_.Change("UPDATE B SET NOTE = '" + text + "' WHERE ID > 50"), 50);
    EXPECT_EQ(std::filesystem::file_size(blobs), grown);
    EXPECT_EQ(fixture_.Select("SELECT COUNT(*) FROM B WHERE NOTE IS NULL"), Rows{"0"});
    EXPECT_EQ(CountNotes("B", 2, text), 100);
}

// INSERT ... SELECT carrying a BLOB column closes each row's buffer: far more
// rows than buffers may be open at once, each with its own value.
TEST_F(DataChangesTest, InsertSelectCarriesBlobsOfManyRows) {
    fixture_.Run("CREATE TABLE A (ID INT, NOTE BLOB(0,1), PRIMARY KEY (ID))");
    fixture_.Run("CREATE TABLE B (ID INT, NOTE BLOB(0,1), PRIMARY KEY (ID))");
    const std::string text(300, 'b');
    // Every hundredth row gets its own text, n100 to n1000. That leaves 990 rows with the shared
    // text and one with n500, so a value carried into the wrong row changes the counts.
    for (int i = 1; i <= 1000; ++i)
        fixture_.Run("INSERT INTO A (ID, NOTE) VALUES (" + std::to_string(i) + ", '" +
                     (i % 100 == 0 ? "n" + std::to_string(i) : text) + "')");
    EXPECT_EQ(fixture_.Change("INSERT INTO B SELECT ID, NOTE FROM A"), 1000);
    EXPECT_EQ(CountNotes("B", 2, text), 990);
    EXPECT_EQ(CountNotes("B", 2, "n500"), 1);
    EXPECT_EQ(fixture_.Select("SELECT COUNT(*) FROM B WHERE NOTE IS NULL"), Rows{"0"});
}

TEST_F(DataChangesTest, ValuesAreCheckedAgainstTheirColumns) {
    fixture_.Run("CREATE TABLE D (DAY DATE, A AUTOINC, X INT)");
    EXPECT_EQ(SqlErrorOf([&] { fixture_.Run("INSERT INTO D (DAY) VALUES ('2001-13-45')"); }),
              "Date, time, or timestamp expression expected, instead found '2001-13-45' in update "
              "values");
    EXPECT_EQ(SqlErrorOf([&] { fixture_.Run("INSERT INTO D (X) VALUES (1, 2)"); }),
              "The number of values must match the number of table columns");
    EXPECT_EQ(SqlErrorOf([&] { fixture_.Run("UPDATE D SET NOPE = 1"); }),
              "Invalid column name 'NOPE' or table correlation name '' specified in table columns");
    // NOAUTOINC stores the value written; without it the engine numbers the record.
    fixture_.Run("INSERT INTO D (A, X) VALUES (50, 1) NOAUTOINC");
    fixture_.Run("INSERT INTO D (A, X) VALUES (7, 2)");
    // The written 50 also moves the counter: the next record gets 51 and its own 7 is ignored.
    // ORDER BY 2 sorts by X, the second column selected.
    EXPECT_EQ(fixture_.Select("SELECT A, X FROM D ORDER BY 2"), (Rows{"50|1", "51|2"}));
}

TEST_F(DataChangesTest, AFailureKeepsTheRowsOfTheLastCommit) {
    fixture_.Run("CREATE TABLE S (ID INT)");
    fixture_.Run("CREATE TABLE U (ID INT, PRIMARY KEY (ID))");
    // S has no key and takes the repeated 1 at record 55; the primary key of U refuses it. Commits
    // fall after rows 10, 20, 30, 40 and 50, so rows 51 to 54 are rolled back.
    Fill("S", 100, 55);
    EXPECT_NE(SqlErrorOf([&] { Change("INSERT INTO U SELECT ID FROM S COMMIT INTERVAL 10", {}); }),
              "no error");
    // The count covers the committed rows, not the 54 that were inserted before the failure.
    EXPECT_EQ(statement_->GetRowsAffected(), 50);
    EXPECT_EQ(Count("U"), "50");
}

TEST_F(DataChangesTest, TheDefaultCommitIntervalFollowsTheRecordSize) {
    // 9 header bytes, 5 for ID and 86 for PAD: 100-byte records commit every 2621 rows.
    fixture_.Run("CREATE TABLE S (ID INT)");
    fixture_.Run("CREATE TABLE U (ID INT, PAD CHAR(84), PRIMARY KEY (ID))");
    // The repeat at record 2650 lies between the first commit, at 2621, and the second, due at
    // 5242. Rows 2622 to 2649 are therefore rolled back and 2621 remain.
    Fill("S", 2700, 2650);
    EXPECT_NE(SqlErrorOf([&] { Change("INSERT INTO U (ID) SELECT ID FROM S", {}); }), "no error");
    EXPECT_EQ(Count("U"), "2621");
}

TEST_F(DataChangesTest, AStopFromTheProgressCallbackRollsTheStatementBack) {
    // The row is captured by value because the argument of the outer lambda is gone by the time
    // the callback runs.
    const auto stopAt = [](int row) {
        return [row](std::int32_t reached, int, bool& stop) { stop = reached == row; };
    };
    // A stop raises no error: the statement returns and answers 0 rows, as its changes are undone.
    EXPECT_EQ(Change("UPDATE T SET N = 0", stopAt(4)), 0);
    EXPECT_EQ(fixture_.Select("SELECT COUNT(*) FROM T WHERE N = 0"), Rows{"0"});
    EXPECT_EQ(Change("DELETE FROM T", stopAt(6)), 0);
    EXPECT_EQ(Count("T"), "10");
    // Adding 100 keeps the new IDs clear of 1 to 10, so that the stop and not a repeated key ends
    // the statement.
    EXPECT_EQ(Change("INSERT INTO T (ID) SELECT ID + 100 FROM T", stopAt(2)), 0);
    EXPECT_EQ(Count("T"), "10");
    // Rows committed at an interval before the stop stay.
    EXPECT_EQ(Change("UPDATE T SET N = 0 COMMIT INTERVAL 3", stopAt(8)), 6);
    // The commits after rows 3 and 6 are beyond the reach of the rollback; the stop at row 8
    // undoes what came after them.
    EXPECT_EQ(fixture_.Select("SELECT COUNT(*) FROM T WHERE N = 0"), Rows{"6"});
    // So do rows deleted at an interval; the row deleted after them comes back.
    EXPECT_EQ(Change("DELETE FROM T WHERE N = 0 COMMIT INTERVAL 4", stopAt(6)), 4);
    // Six rows match. The commit after the fourth makes the deletion of IDs 1 to 4 final, and the
    // fifth comes back when the callback stops at the sixth. T is left with 10 - 4 = 6 rows.
    EXPECT_EQ(fixture_.Select("SELECT ID FROM T WHERE N = 0"), (Rows{"5", "6"}));
    EXPECT_EQ(Count("T"), "6");
}

TEST_F(DataChangesTest, InACallersTransactionNothingIsCommittedWithoutAnInterval) {
    tablestore::TDataDirectory* directory = fixture_.Session().OpenDirectory("", fixture_.Folder());
    directory->StartTransaction();
    // The statement finds the caller's transaction open and leaves the commit to it, so the
    // Rollback below undoes all five rows.
    EXPECT_EQ(fixture_.Change("UPDATE T SET N = 0 WHERE ID <= 5"), 5);
    directory->Rollback();
    EXPECT_EQ(fixture_.Select("SELECT COUNT(*) FROM T WHERE N = 0"), Rows{"0"});

    directory->StartTransaction();
    EXPECT_EQ(fixture_.Change("UPDATE T SET N = 0 WHERE ID <= 5 COMMIT INTERVAL 1"), 5);
    directory->Rollback();
    // The explicit interval committed after each row even inside the caller's transaction, which
    // left the Rollback nothing to undo.
    EXPECT_EQ(fixture_.Select("SELECT COUNT(*) FROM T WHERE N = 0"), Rows{"5"});
    fixture_.Session().CloseDirectory(directory);
}

// Bytes of record locks the system holds on the file.
std::int64_t RecordLockBytes(const std::string& path) {
    std::int64_t bytes = 0;
    // Locks are added up by length and not counted, because the system can merge neighbouring ones
    // into a single range: an entry for bytes 5 to 9 adds 9 - 5 + 1 = 5.
    for (const auto& lock : tablestore::testing::SystemLocksOf(path))
        if (lock.first >= tablestore::lock_layout::kTableRangeFirst &&
            lock.last < tablestore::lock_layout::kDataWriteByte - 1)
            bytes += lock.last - lock.first + 1;
    return bytes;
}

TEST_F(DataChangesTest, InACallersTransactionTheChangedRowsStayLockedUntilItEnds) {
    fixture_.Run("CREATE TABLE B (ID INT, N INT, PRIMARY KEY (ID))");
    Fill("B", 200, 0);
    const std::string data = fixture_.Folder() + "B.DAT";
    // IDs 1 to 49 and 151 to 200 match, 49 + 50 = 99 rows. The gap between them shows whether
    // untouched rows are locked too; record 100 is checked for that below.
    const std::string rows = " WHERE ID < 50 OR ID > 150";
    tablestore::TDataDirectory* directory = fixture_.Session().OpenDirectory("", fixture_.Folder());
    directory->StartTransaction();
    EXPECT_EQ(fixture_.Change("UPDATE B SET N = 1" + rows), 99);
    EXPECT_EQ(RecordLockBytes(data), 99);
    EXPECT_FALSE(tablestore::testing::HasSystemLock(data, "OFDLCK",
                                                    tablestore::lock_layout::RecordLockByte(100),
                                                    tablestore::lock_layout::RecordLockByte(100)));
    directory->Commit(true);
    EXPECT_EQ(RecordLockBytes(data), 0);

    // A statement stopped part way keeps no lock of the rows it did not reach.
    directory->StartTransaction();
    const auto stopAt = [](std::int32_t reached, int, bool& stop) { stop = reached == 10; };
    // The stop at row 10 leaves nine rows deleted. Unlike a stop outside a transaction, which
    // answers 0, it does not undo them: they and their locks wait for the caller's Rollback.
    EXPECT_EQ(Change("DELETE FROM B" + rows, stopAt), 9);
    EXPECT_EQ(RecordLockBytes(data), 9);
    directory->Rollback();
    EXPECT_EQ(RecordLockBytes(data), 0);
    EXPECT_EQ(Count("B"), "200");
    fixture_.Session().CloseDirectory(directory);
}

// ---- A table shared with a second process ----

// A child process with its own session on the folder: for each byte it
// reads from the parent it answers the sum of T's N and ID columns, or -1
// when the table cannot be read.
class Reader {
  public:
    // One pipe carries requests to the child and the other its answers. Both are made before the
    // fork so that the two processes share them, and each side then closes the ends it does not
    // use.
    explicit Reader(const std::string& folder) {
        if (pipe(request_) != 0 || pipe(answer_) != 0) throw std::runtime_error("pipe");
        pid_ = fork();
        if (pid_ == 0) {
            Serve(folder);
            // _exit skips the exit handlers and the stream buffers copied from the parent, which
            // would otherwise run or be written twice.
            _exit(0);
        }
        close(request_[0]);
        close(answer_[1]);
    }
    // Closing the request pipe ends the child's read loop, and the wait then collects the process.
    // Waiting first would hang on a child still blocked in read.
    ~Reader() {
        close(request_[1]);
        close(answer_[0]);
        int status = 0;
        waitpid(pid_, &status, 0);
    }
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    // Blocks until the child answers. A result of -2 means that a pipe failed, which keeps it
    // apart from the child's own -1 for an unreadable table.
    std::int64_t Sum() {
        const char go = 1;
        if (write(request_[1], &go, 1) != 1) return -2;
        std::int64_t sum = -2;
        if (read(answer_[0], &sum, sizeof sum) != sizeof sum) return -2;
        return sum;
    }

  private:
    void Serve(const std::string& folder) {
        // The child must drop its copy of the writing end, or its read would not see the end of
        // the pipe when the parent closes the other copy.
        close(request_[1]);
        close(answer_[0]);
        tablestore::TDataSession session(tablestore::TDataTable::Factory());
        // Few and short retries make a blocked read give up soon. The parent waits for the answer
        // in the middle of its statement, so its locks cannot go away in the meantime.
        session.LockRetryCount = 2;
        session.LockWaitTime = 10;
        char go = 0;
        while (read(request_[0], &go, 1) == 1) {
            std::int64_t sum = 0;
            try {
                // Database, statement and result live inside the try block, so the child has let
                // go of them before it answers and the parent goes on.
                QueryDatabase database;
                database.session = &session;
                database.directory = folder;
                session.SetPrivateDirectory(folder);
                TQueryStatement statement(database);
                int position = 0;
                statement.Prepare("SELECT SUM(N), SUM(ID) FROM T", position);
                tablestore::TDataCursor* result = statement.Execute();
                const Rows rows = testing::ResultRows(*result, 2);
                const auto bar = rows.front().find('|');
                // The single row reads "55|55" at first and is split at the bar, giving 110.
                sum = std::stoll(rows.front().substr(0, bar)) +
                      std::stoll(rows.front().substr(bar + 1));
            } catch (const std::exception&) {
                // An error becomes an answer, so that the parent is not left waiting.
                sum = -1;
            }
            if (write(answer_[1], &sum, sizeof sum) != sizeof sum) break;
        }
    }

    int request_[2] = {-1, -1};
    int answer_[2] = {-1, -1};
    pid_t pid_ = -1;
};

TEST_F(DataChangesTest, ASecondProcessNeverSeesAHalfAppliedStatement) {
    Reader reader(fixture_.Folder());
    // The numbers 1 to 10 add up to 55, once for N and once for ID.
    const std::int64_t before = 55 + 55;
    ASSERT_EQ(reader.Sum(), before);

    // While the statement runs the other process reads the table as it was
    // or is kept out; afterwards it reads every change.
    std::vector<std::int64_t> seen;
    Change("UPDATE T SET N = N + 100", [&](std::int32_t row, int, bool&) {
        // Asks once, half way through the ten rows. A half-applied statement would show a sum
        // between the two totals, such as 110 + 500 = 610 after five rows.
        if (row == 5) seen.push_back(reader.Sum());
    });
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_TRUE(seen.front() == before || seen.front() == -1) << seen.front();
    // Ten rows gained 100 each.
    EXPECT_EQ(reader.Sum(), before + 1000);

    // A failing statement leaves nothing behind.
    EXPECT_NE(SqlErrorOf([&] { fixture_.Run("UPDATE T SET ID = 1, N = 0"); }), "no error");
    // The second row to take ID 1 collides with the primary key. Any row kept with N = 0 would
    // have lowered the sum.
    EXPECT_EQ(reader.Sum(), before + 1000);

    // An injected failure after two commits of three rows keeps those six.
    EXPECT_THROW(Change("UPDATE T SET N = N + 1 COMMIT INTERVAL 3",
                        [](std::int32_t row, int, bool&) {
                            // Row 8 comes after the commits at rows 3 and 6 and before the one due
                            // at 9, so the work since row 6 is lost.
                            if (row == 8) throw std::runtime_error("injected");
                        }),
                 std::runtime_error);
    EXPECT_EQ(reader.Sum(), before + 1000 + 6);
}

}  // namespace
}  // namespace lks::sql
