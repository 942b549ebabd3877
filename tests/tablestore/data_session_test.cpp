/*
 * Checks how a session keeps its passwords and directories, how a directory keeps its tables, and
 * how the engine and dataset services hand out their current session. Most tests replace real
 * tables with fakes made by a factory; the fakes write each noted step to a log shared through the
 * fixture and fail on demand, so a test can compare both the results and the order of the calls.
 * Refusals arrive in two ways: negative codes returned by the session or directory, and engine
 * errors thrown through them. The engine and dataset service tests work on state outside the
 * fixture, so they depend on that state being unset at their start.
 */
#include "tablestore/data_session.h"
#include "files_support.h"
#include "tablestore/dataset_services.h"
#include "tablestore/engine.h"
#include "tablestore/engine_error.h"
#include "tablestore/file_list.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace lks::tablestore {
namespace {

using testing::ScratchDir;

// What the fake tables did, and which of them are to fail.
struct TableWorld {
    // Entries read as table name, space, action, in call order across the tables of one world.
    // Tests compare the log whole, so they clear it just before the steps they want to see.
    std::vector<std::string> log;
    // Holds full table names, extension included: a table opened as BROKEN is found here as
    // BROKEN.DAT. Both Open and CreateFiles consult it.
    std::set<std::string> failOpen;
    std::set<std::string> failStart;
};

// A table that keeps its reference count and transaction as an open table
// does, without files.
class FakeTable : public DirectoryTable {
  public:
    // The world is kept by reference and must outlive the table.
    FakeTable(TableWorld& world, std::string name, FileKind kind)
        : world_(world), name_(std::move(name)), kind_(kind) {}

    const std::string& TableName() const override { return name_; }
    FileKind Kind() const override { return kind_; }
    int References() const override { return references_; }
    bool Exclusive() const override { return settings_.exclusive; }
    bool TransactionActive() const override { return transaction_; }
    void ApplySettings(const TableOpenSettings& settings) override { settings_ = settings; }
    // The attempt is noted before the check, so a failed open still shows in the log, while the
    // reference count stays 0.
    void Open() override {
        Note("open");
        if (world_.failOpen.contains(name_)) SignalEngineError(err::InvalidPath, name_);
        references_ = 1;
    }
    void AddReference() override { ++references_; }
    // The count stops at 0. Files count as closed only when neither a reference nor a transaction
    // remains; the flag passed in has no effect here.
    void Close(bool) override {
        if (references_ > 0) --references_;
        if (references_ == 0 && !transaction_) Note("close files");
    }
    // Throws AccessDenied where Open throws InvalidPath, so a test can tell which of the two was
    // reached.
    void CreateFiles(const TableCreateValues&) override {
        Note("create");
        if (world_.failOpen.contains(name_)) SignalEngineError(err::AccessDenied, name_);
        references_ = 1;
    }
    void RenameFiles(const std::string& newName, bool toBackup) override {
        Note("rename " + newName + (toBackup ? " backup" : ""));
    }
    void DeleteFiles() override { Note("delete"); }
    // A failing start is logged but leaves the transaction flag false, so a later Rollback on this
    // table notes nothing.
    void StartTransaction() override {
        Note("start");
        if (world_.failStart.contains(name_)) SignalEngineError(err::GeneralLockFailure, name_);
        transaction_ = true;
    }
    // With end false the changes count as committed but the table stays in its transaction; only
    // end true clears the flag.
    void Commit(bool end) override {
        Note(end ? "commit" : "commit and go on");
        if (end) transaction_ = false;
    }
    // Noted only when a transaction was running, so a rollback entry proves that the table had
    // really started one.
    void Rollback() override {
        if (transaction_) Note("rollback");
        transaction_ = false;
    }

  private:
    void Note(const std::string& what) { world_.log.push_back(name_ + " " + what); }

    TableWorld& world_;
    std::string name_;
    FileKind kind_;
    TableOpenSettings settings_;
    int references_ = 0;
    bool transaction_ = false;
};

// The factory captures the world by reference, and the tables it makes keep that reference too.
// The name arrives as a view and is copied into a string for the table to own.
TableFactory FakeTables(TableWorld& world) {
    return [&world](TDataDirectory&, std::string_view name, FileKind kind) {
        return std::make_unique<FakeTable>(world, std::string(name), kind);
    };
}

// Gives the code of a thrown engine error, or 0 when the action returns normally. Other exception
// types pass through and fail the test. Codes that the action returns are not seen here.
int CodeOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const ELksEngineError& e) {
        return e.Code();
    }
    return 0;
}

// Gives each test a fresh session over fake tables and a scratch folder.
class Sessions : public ::testing::Test {
  protected:
    // Turns a nonzero result into a null pointer, but lets thrown engine errors through, so tests
    // that expect those wrap the call in CodeOf. The caller holds one reference for each
    // successful call.
    DirectoryTable* Open(TDataDirectory& directory, const std::string& name, bool exclusive = false,
                         bool shareExclusive = false) {
        TableOpenRequest request;
        request.settings.exclusive = exclusive;
        request.shareExclusive = shareExclusive;
        DirectoryTable* table = nullptr;
        const int result = directory.OpenTable(name, request, table);
        return result == 0 ? table : nullptr;
    }

    TableWorld world_;
    // Declared after world_, so it is destroyed before it: tables still open at the end of a test
    // can go on writing to the log.
    TDataSession session_{FakeTables(world_)};
    ScratchDir dir_;
};

TEST_F(Sessions, StartsWithTheDefaults) {
    TDataSession session;
    EXPECT_FALSE(session.ForceBufferFlush);
    EXPECT_FALSE(session.StrictChangeDetection);
    EXPECT_EQ(session.LockRetryCount, 15);
    EXPECT_EQ(session.LockWaitTime, 100);
    EXPECT_EQ(session.SortID, 0);
    EXPECT_NE(session.LanguageID, 0);
    EXPECT_EQ(session.DefaultDirectory(), std::filesystem::current_path().string() + "/");
    EXPECT_EQ(session.GetPrivateDirectory(), session.DefaultDirectory());
    // An empty private directory means the default one again, not an empty path.
    session.SetPrivateDirectory("");
    EXPECT_EQ(session.GetPrivateDirectory(), session.DefaultDirectory());
    // Surrounding blanks are removed and the closing slash is added.
    session.SetPrivateDirectory(" /var/tmp/private ");
    EXPECT_EQ(session.GetPrivateDirectory(), "/var/tmp/private/");
}

TEST_F(Sessions, PasswordsCompareExactly) {
    // Four additions leave two passwords: the repeated abc and the empty string are not stored,
    // while abc and Abc count as different.
    session_.AddPassword("abc");
    session_.AddPassword("Abc");
    session_.AddPassword("abc");
    session_.AddPassword("");
    EXPECT_EQ(session_.PasswordCount(), 2);
    EXPECT_TRUE(session_.HasPassword("Abc"));
    EXPECT_FALSE(session_.HasPassword("ABC"));
    // Removing a password in the wrong case changes nothing and raises no error.
    session_.RemovePassword("ABC");
    EXPECT_EQ(session_.PasswordCount(), 2);
    session_.RemovePassword("abc");
    EXPECT_FALSE(session_.HasPassword("abc"));
    EXPECT_TRUE(session_.HasPassword("Abc"));
    session_.RemoveAllPasswords();
    EXPECT_EQ(session_.PasswordCount(), 0);
}

TEST_F(Sessions, TwoNamesOfOneFolderShareOneDirectory) {
    std::filesystem::create_directory(dir_.File("data"));
    std::filesystem::create_directory_symlink(dir_.File("data"), dir_.File("alias"));
    TDataDirectory* first = session_.OpenDirectory("Addresses", dir_.File("data"));
    // The second path differs in text and goes through a symbolic link, so the match must rest on
    // the folder reached, not on the string.
    TDataDirectory* second = session_.OpenDirectory("Other", dir_.File("alias/"));
    ASSERT_EQ(first, second);
    EXPECT_EQ(first->References(), 2);
    // The first opener decides the name and path; the name Other given by the second is dropped.
    EXPECT_EQ(first->DatabaseName(), "Addresses");
    EXPECT_EQ(first->Path(), dir_.File("data/"));
    EXPECT_EQ(session_.DirectoryCount(), 1);
    // Two opens need two closes. Both return 0, and only the second removes the directory from the
    // session.
    EXPECT_EQ(session_.CloseDirectory(first), 0);
    EXPECT_EQ(session_.CloseDirectory(first), 0);
    EXPECT_EQ(session_.DirectoryCount(), 0);
    // The default folder stands in for an empty path.
    TDataDirectory* current = session_.OpenDirectory("Here", "");
    EXPECT_EQ(current->Path(), session_.DefaultDirectory());
    EXPECT_EQ(session_.CloseDirectory(current), 0);
}

// Needs a file system that itself tells abc from ABC; otherwise both names would reach one folder.
TEST_F(Sessions, FoldersWhoseNamesDifferOnlyInCaseAreTwoDirectories) {
    std::filesystem::create_directory(dir_.File("abc"));
    std::filesystem::create_directory(dir_.File("ABC"));
    TDataDirectory* lower = session_.OpenDirectory("Lower", dir_.File("abc"));
    TDataDirectory* upper = session_.OpenDirectory("Upper", dir_.File("ABC"));
    EXPECT_NE(lower, upper);
    EXPECT_EQ(session_.DirectoryCount(), 2);
    EXPECT_EQ(session_.CloseDirectory(lower), 0);
    EXPECT_EQ(session_.CloseDirectory(upper), 0);
}

TEST_F(Sessions, ClosingADirectoryTooOftenIsRefused) {
    TDataDirectory* directory = session_.OpenDirectory("D", dir_.Path());
    EXPECT_EQ(session_.CloseDirectory(directory), 0);
    EXPECT_EQ(session_.CloseDirectory(directory), -11013);
    // A directory belongs to the session that opened it. Even one on the same folder is refused
    // when another session tries to close it.
    TDataSession other;
    TDataDirectory* foreign = other.OpenDirectory("D", dir_.Path());
    EXPECT_EQ(session_.CloseDirectory(foreign), -11013);
}

TEST_F(Sessions, MemoryInAnyCaseIsTheInMemoryDirectory) {
    // The name alone selects the in-memory directory; the path given with it is ignored.
    TDataDirectory* memory = session_.OpenDirectory("memory", "/somewhere");
    EXPECT_TRUE(memory->InMemory());
    EXPECT_EQ(memory->UniversalPath(), "");
    EXPECT_EQ(session_.OpenDirectory("MEMORY", ""), memory);
    EXPECT_EQ(memory->References(), 2);
    // Its tables exist only among the in-memory files.
    const std::string name = testing::UniqueMemoryName("TABLE");
    EXPECT_FALSE(memory->TableExists(name, FileKind::Memory));
    TAbstractFile* file = nullptr;
    const int handle =
        TFileList::Instance().CreateFile(name + ".DAT", FileKind::Memory, false, file);
    ASSERT_GT(handle, 0);
    // Closing the handle does not remove an in-memory file, so the table is still found
    // afterwards.
    TFileList::Instance().CloseFile(file, FileKind::Memory, handle);
    EXPECT_TRUE(memory->TableExists(name, FileKind::Memory));
    EXPECT_FALSE(memory->TableExists(name, FileKind::Disk));
}

TEST_F(Sessions, CursorsShareATableByReferences) {
    TDataDirectory* directory = session_.OpenDirectory("D", dir_.Path());
    DirectoryTable* table = Open(*directory, "people");
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->TableName(), "people.DAT");
    // Table names match without regard to case and with or without the extension, unlike folder
    // names. The second open adds a reference instead of an object.
    EXPECT_EQ(Open(*directory, "PEOPLE.dat"), table);
    EXPECT_EQ(table->References(), 2);
    EXPECT_EQ(directory->TableCount(), 1);
    // References go 2, 1, 0. The table leaves the directory at 0, and one more close is answered
    // with -11010.
    EXPECT_EQ(directory->CloseTable(table, false), 0);
    EXPECT_EQ(directory->TableCount(), 1);
    EXPECT_EQ(directory->CloseTable(table, true), 0);
    EXPECT_EQ(directory->TableCount(), 0);
    EXPECT_EQ(directory->CloseTable(table, true), -11010);
}

TEST_F(Sessions, ExclusiveTablesAreJoinedOnlyByClones) {
    TDataDirectory* directory = session_.OpenDirectory("D", dir_.Path());
    DirectoryTable* shared = Open(*directory, "A");
    TableOpenRequest exclusive;
    exclusive.settings.exclusive = true;
    DirectoryTable* refused = nullptr;
    // The refusal must leave the shared table untouched: no pointer handed out and no reference
    // added.
    EXPECT_EQ(directory->OpenTable("A", exclusive, refused), -11013);
    EXPECT_EQ(refused, nullptr);
    EXPECT_EQ(shared->References(), 1);

    DirectoryTable* owned = Open(*directory, "B", true);
    ASSERT_NE(owned, nullptr);
    EXPECT_EQ(Open(*directory, "B"), nullptr);
    // shareExclusive is how a clone asks to join. The same request without it was refused just
    // above.
    EXPECT_EQ(Open(*directory, "B", false, true), owned);
    EXPECT_EQ(owned->References(), 2);
}

TEST_F(Sessions, TablesThatFailToOpenAreNotKept) {
    TDataDirectory* directory = session_.OpenDirectory("D", dir_.Path());
    world_.failOpen.insert("BROKEN.DAT");
    // The error is thrown through OpenTable rather than returned, and the half-made table must not
    // stay listed.
    EXPECT_EQ(CodeOf([&] { Open(*directory, "BROKEN"); }), err::InvalidPath);
    EXPECT_EQ(directory->TableCount(), 0);
    DirectoryTable* created = nullptr;
    EXPECT_EQ(CodeOf([&] { directory->CreateTable("BROKEN", FileKind::Disk, false, {}, created); }),
              err::AccessDenied);
    EXPECT_EQ(directory->TableCount(), 0);
}

TEST_F(Sessions, CreatedTablesAreOpenAndExclusive) {
    TDataDirectory* directory = session_.OpenDirectory("D", dir_.Path());
    DirectoryTable* table = nullptr;
    // Nothing but blanks before the extension counts as no name.
    EXPECT_EQ(directory->CreateTable("  .DAT", FileKind::Disk, false, {}, table), -11010);
    ASSERT_EQ(directory->CreateTable("NEW", FileKind::Disk, false, {}, table), 0);
    EXPECT_EQ(table->References(), 1);
    EXPECT_TRUE(table->Exclusive());
    DirectoryTable* again = nullptr;
    EXPECT_EQ(directory->CreateTable("new.dat", FileKind::Disk, false, {}, again), -11013);
    // An open table can be neither renamed nor deleted, even by the directory that holds it.
    EXPECT_EQ(directory->RenameTable("NEW", "OLD", false, FileKind::Disk), -11013);
    EXPECT_EQ(directory->DeleteTable("NEW", FileKind::Disk), -11013);
    directory->CloseTable(table, true);
    // Tables without an object are renamed and deleted through a passing one.
    world_.log.clear();
    EXPECT_EQ(directory->RenameTable("GONE", "KEPT", true, FileKind::Disk), 0);
    EXPECT_EQ(directory->DeleteTable("KEPT", FileKind::Disk), 0);
    // The log holds no open entry: renaming and deleting work on a table object that was never
    // opened.
    EXPECT_EQ(world_.log,
              (std::vector<std::string>{"GONE.DAT rename KEPT backup", "KEPT.DAT delete"}));
    EXPECT_EQ(directory->TableCount(), 0);
}

TEST_F(Sessions, TransactionsTakeInEveryTable) {
    TDataDirectory* directory = session_.OpenDirectory("D", dir_.Path());
    DirectoryTable* a = Open(*directory, "A");
    DirectoryTable* b = Open(*directory, "B");
    directory->StartTransaction();
    EXPECT_TRUE(directory->InTransaction());
    DirectoryTable* c = Open(*directory, "C");  // joins the running transaction
    EXPECT_TRUE(a->TransactionActive() && b->TransactionActive() && c->TransactionActive());

    // A table left by its last cursor stays while its transaction runs.
    directory->CloseTable(c, true);
    EXPECT_EQ(directory->TableCount(), 3);

    world_.log.clear();
    // Ends the transaction for the directory but not for its tables: InTransaction turns false
    // while A, B and C stay active. Tables are committed in the reverse of their opening order,
    // and C takes part though no cursor holds it.
    directory->Commit(false);
    EXPECT_FALSE(directory->InTransaction());
    EXPECT_TRUE(a->TransactionActive());
    EXPECT_EQ(world_.log,
              (std::vector<std::string>{"C.DAT commit and go on", "B.DAT commit and go on",
                                        "A.DAT commit and go on"}));
    // Joining follows the directory's own state, which is already out of the transaction, so D
    // starts none.
    DirectoryTable* d = Open(*directory, "D");
    EXPECT_FALSE(d->TransactionActive());

    // Still reaches the tables left active by the earlier commit. Of the four tables, C has no
    // reference and is dropped once its transaction ends; A, B and D remain.
    directory->Commit(true);
    EXPECT_FALSE(a->TransactionActive());
    EXPECT_EQ(directory->TableCount(), 3);  // C, free of cursor and transaction, is gone
}

TEST_F(Sessions, AFailedTransactionStartReachesTheCaller) {
    TDataDirectory* directory = session_.OpenDirectory("D", dir_.Path());
    DirectoryTable* a = Open(*directory, "A");
    DirectoryTable* b = Open(*directory, "B");
    world_.failStart.insert("B.DAT");
    world_.log.clear();
    EXPECT_EQ(CodeOf([&] { directory->StartTransaction(); }), err::GeneralLockFailure);
    EXPECT_FALSE(directory->InTransaction());
    EXPECT_FALSE(a->TransactionActive());
    EXPECT_FALSE(b->TransactionActive());
    // A had started before B failed, so A is rolled back and the directory ends with no table in a
    // transaction. B shows no rollback because it never started.
    EXPECT_EQ(world_.log,
              (std::vector<std::string>{"A.DAT start", "B.DAT start", "A.DAT rollback"}));
    // A table that cannot join a running transaction is not handed out.
    world_.failStart.clear();
    directory->StartTransaction();
    world_.failStart.insert("C.DAT");
    // C opens but fails to join, so it is taken out again and the count stays at A and B.
    EXPECT_EQ(CodeOf([&] { Open(*directory, "C"); }), err::GeneralLockFailure);
    EXPECT_EQ(directory->TableCount(), 2);
    directory->Rollback();
    EXPECT_FALSE(a->TransactionActive());
}

TEST_F(Sessions, TemporaryNamesSkipTablesAndFilesAndAreTaken) {
    TDataDirectory* directory = session_.OpenDirectory("D", dir_.Path());
    const std::string prefix = ThreadIdPrefix();
    // The fake table makes no file, so number 0 is taken only by an open table, while number 1
    // below is taken only by a file. The search must check both to arrive at 2.
    ASSERT_NE(Open(*directory, prefix + "0"), nullptr);
    testing::WriteDiskFile(dir_.File(prefix + "1.DAT"), "");
    const std::string name = directory->MakeTempTableName(FileKind::Disk);
    EXPECT_EQ(name, prefix + "2.DAT");
    // The name is reserved by creating its file, which is why the next call moves on to 3.
    EXPECT_TRUE(std::filesystem::exists(dir_.File(name)));
    EXPECT_EQ(directory->MakeTempTableName(FileKind::Disk), prefix + "3.DAT");
}

TEST_F(Sessions, WithoutATableFactoryTablesCannotBeOpened) {
    TDataSession bare;
    // Opening a directory needs no factory; the lack of one shows only when a table is asked for.
    TDataDirectory* directory = bare.OpenDirectory("D", dir_.Path());
    DirectoryTable* table = nullptr;
    EXPECT_EQ(CodeOf([&] { directory->OpenTable("A", {}, table); }), err::EngineNotInitialized);
}

TEST(Engine, StartsOnceAndGivesItsSession) {
    // Holds only if nothing earlier in the process has left the engine started.
    EXPECT_EQ(CodeOf([] { GetEngineSession(); }), err::EngineNotInitialized);
    InitializeEngine();
    TDataSession* session = &GetEngineSession();
    // A second start must keep the existing session, since callers may hold a reference to it.
    InitializeEngine();
    EXPECT_EQ(&GetEngineSession(), session);
    TDataSession other;
    SetEngineSession(&other);
    EXPECT_EQ(&GetEngineSession(), &other);
    // Also drops the session set from outside, and must run before the local one goes out of
    // scope.
    FinalizeEngine();
    EXPECT_FALSE(EngineStarted());
    EXPECT_EQ(CodeOf([] { GetEngineSession(); }), err::EngineNotInitialized);
    // Sessions can be created and freed with the engine stopped. Freeing also sets the caller's
    // variable to null.
    auto made = CreateEngineSession();
    EXPECT_NE(made, nullptr);
    FreeEngineSession(made);
    EXPECT_EQ(made, nullptr);
}

class FakeDatasetSession : public DatasetSession {
  public:
    std::string_view SessionName() const override { return "Default"; }
};

TEST(DatasetServices, DefaultSessionIsTheComponentsOwn) {
    EXPECT_EQ(GetDefaultSession(), nullptr);
    FakeDatasetSession components;
    SetDefaultSession(&components);
    EXPECT_EQ(GetDefaultSession(), &components);
    EXPECT_EQ(GetDefaultSession()->SessionName(), "Default");
    // The default session is a bare pointer that outlives the test, so it is cleared before the
    // local object is destroyed.
    SetDefaultSession(nullptr);
}

TEST(DatasetServices, CallbacksPassTheirOwnerBack) {
    struct Owner {
        int asked = 0;
        std::string log;
    } owner;
    // The lambda captures nothing and reaches its state through the owner pointer. The count
    // becomes 1 on the first call, giving true, and 2 on the second, giving false.
    PasswordCallback password{[](void* o) { return ++static_cast<Owner*>(o)->asked < 2; }, &owner};
    EXPECT_TRUE(password());
    EXPECT_FALSE(password());
    // An unassigned password callback can still be called and answers false.
    EXPECT_FALSE(PasswordCallback{}());
    LogCallback log{[](void* o, std::string_view text) { static_cast<Owner*>(o)->log += text; },
                    &owner};
    log("line");
    EXPECT_EQ(owner.log, "line");
    ProgressCallback{}(1, 2);  // unassigned: nothing
}

}  // namespace
}  // namespace lks::tablestore
