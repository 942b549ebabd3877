/*
 * Tests the layer between the datasets and the engine: sessions found by name, and the databases
 * each session opens. Settings stored on an inactive session reach the engine when it starts.
 * Databases are either temporary, made for a folder path and dropped when the last user closes
 * them, or permanent objects with a name. The default session is shared by the whole program, so
 * each test stops it at the end and clears the handlers it installed.
 */
#include "tabledb/session.h"
#include "tabledb/database.h"

#include "dataset/dataset_error.h"
#include "tablestore/engine.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace lks::tabledb {
namespace {

// A folder of its own for each test, removed with all its contents when the object goes.
class Folder {
  public:
    Folder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "tabledb-XXXXXX").string();
        // mkdtemp writes the chosen letters over the X's, so it needs the string's own writable
        // buffer. It also creates the folder, which keeps parallel runs apart.
        path_ = mkdtemp(pattern.data());
    }
    ~Folder() { std::filesystem::remove_all(path_); }
    // Creates the folder if it is not there yet and returns its path, so calling it again with the
    // same name gives the same result.
    std::string Sub(std::string_view name) const {
        auto sub = path_ / name;
        std::filesystem::create_directories(sub);
        return sub.string();
    }

  private:
    std::filesystem::path path_;
};

// Catches database errors only. Any other exception passes through and fails the test, and the
// text for success cannot be confused with an empty message.
std::string MessageOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const dataset::EDatabaseError& e) {
        return e.what();
    }
    return "(no error)";
}

class SessionTest : public ::testing::Test {
  protected:
    // This runs before the members are destroyed, so the engine has let go of the folder when it
    // is deleted.
    void TearDown() override { Session().SetActive(false); }
    Folder folder_;
};

TEST_F(SessionTest, DefaultSessionIsFoundByAnEmptyNameAndAnyCase) {
    TLksSession& first = Session();
    EXPECT_EQ(first.SessionName(), "Default");
    EXPECT_TRUE(first.IsDefault());
    // An empty name stands for the default session. FindSession answers an unknown name with null,
    // GetSession with an error.
    EXPECT_EQ(&Sessions().GetSession(""), &first);
    EXPECT_EQ(Sessions().FindSession("dEFAULT"), &first);
    EXPECT_EQ(Sessions().FindSession("Other"), nullptr);
    EXPECT_EQ(MessageOf([] { Sessions().GetSession("Other"); }),
              "Session name Other is not valid.");
}

// A new session has no name. It needs a unique one, compared without regard to case, before it can
// start, and cannot change it while active.
TEST_F(SessionTest, SessionNamesAreCheckedWhenSet) {
    TLksSession session;
    EXPECT_FALSE(session.IsDefault());
    EXPECT_EQ(MessageOf([&] { session.SetSessionName("DEFAULT"); }),
              "Session name DEFAULT already exists.");
    EXPECT_EQ(MessageOf([&] { session.SetActive(true); }), "Session name is missing.");
    EXPECT_FALSE(session.Active());
    session.SetSessionName("Second");
    EXPECT_EQ(Sessions().FindSession("second"), &session);
    session.SetActive(true);
    EXPECT_EQ(MessageOf([&] { session.SetSessionName("Third"); }),
              "Cannot perform this operation on an active session.");
}

TEST_F(SessionTest, SettingsOfAnInactiveSessionReachTheEngineOnStart) {
    TLksSession session;
    session.SetSessionName("Settings");
    session.SetSortID(7);
    session.SetLanguageID(0x0407);
    session.SetLockRetryCount(3);
    session.SetLockWaitTime(20);
    session.SetForceBufferFlush(true);
    session.SetStrictChangeDetection(true);
    session.SetPrivateDir(folder_.Sub("private"));
    EXPECT_FALSE(session.Active());

    // Asking for the handle is what starts the session. The settings above were only stored until
    // then, and are compared with the engine's own values below.
    tablestore::TDataSession& engine = session.GetHandle();
    EXPECT_TRUE(session.Active());
    EXPECT_TRUE(Session().Active());  // another session starts the default one first
    EXPECT_EQ(&tablestore::GetEngineSession(), &engine);
    EXPECT_EQ(engine.SortID, 7);
    EXPECT_EQ(engine.LanguageID, 0x0407);
    EXPECT_EQ(engine.LockRetryCount, 3);
    EXPECT_EQ(engine.LockWaitTime, 20);
    EXPECT_TRUE(engine.ForceBufferFlush);
    EXPECT_TRUE(engine.StrictChangeDetection);
    // Searching backwards from position 0 can only match at the start, so this asks whether the
    // engine's directory begins with the given one. The engine's path may go on after it.
    EXPECT_EQ(engine.GetPrivateDirectory().rfind(folder_.Sub("private"), 0), 0u);

    session.SetSortID(9);  // while active, passed on at once
    EXPECT_EQ(engine.SortID, 9);

    session.SetActive(false);
    // Stopping this session makes the default session the engine's current one again.
    EXPECT_EQ(&tablestore::GetEngineSession(), &Session().GetHandle());
}

// The session counts the users of a temporary database. Two opens of one path give the same object
// with a count of 2, so it takes two closes to remove it.
TEST_F(SessionTest, AFolderPathRunsThroughOneTemporaryDatabaseFreedOnLastClose) {
    TLksSession& session = Session();
    const std::string path = folder_.Sub("addresses");
    TLksDatabase& first = session.OpenDatabase(path);
    EXPECT_TRUE(first.Temporary());
    EXPECT_TRUE(first.Connected());
    EXPECT_FALSE(first.KeepConnection());
    EXPECT_EQ(first.DatabaseName(), path);
    // Taken while the database is open, so the count after the last close must be one lower.
    const int directories = session.GetHandle().DirectoryCount();

    TLksDatabase& second = session.OpenDatabase(path);
    EXPECT_EQ(&second, &first);
    EXPECT_EQ(first.UserCount(), 2);
    EXPECT_EQ(session.Databases().size(), 1u);

    session.CloseDatabase(first);
    EXPECT_EQ(session.Databases().size(), 1u);
    // This gives back the second use. The list is empty afterwards, and neither reference is used
    // again.
    session.CloseDatabase(first);
    EXPECT_TRUE(session.Databases().empty());
    EXPECT_EQ(session.GetHandle().DirectoryCount(), directories - 1);
}

// The two folders differ only in case, so the test relies on a file system that tells Addr from
// addr.
TEST_F(SessionTest, FolderPathsCompareAsTheFileSystemDoes) {
    TLksSession& session = Session();
    TLksDatabase& upper = session.OpenDatabase(folder_.Sub("Addr"));
    TLksDatabase& lower = session.OpenDatabase(folder_.Sub("addr"));
    EXPECT_NE(&upper, &lower);
    EXPECT_NE(upper.Handle(), lower.Handle());
    session.CloseDatabase(upper);
    session.CloseDatabase(lower);

    // A slash or an empty string marks a directory. Drive letters and backslashes do not, so such
    // a string is treated as a plain name.
    EXPECT_TRUE(IsDirectoryName(""));
    EXPECT_TRUE(IsDirectoryName("/home/ann/tables"));
    EXPECT_TRUE(IsDirectoryName("tables/2026"));
    EXPECT_FALSE(IsDirectoryName("C:"));
    EXPECT_FALSE(IsDirectoryName("back\\slash"));
    // Plain names are compared without regard to case, paths exactly.
    EXPECT_TRUE(SameDatabaseName("Mail", "MAIL"));
    EXPECT_FALSE(SameDatabaseName("/t/Mail", "/t/MAIL"));
}

TEST_F(SessionTest, ANamedDatabaseUsesItsDirectory) {
    TLksDatabase database;
    EXPECT_EQ(&database.Session(), &Session());
    EXPECT_EQ(MessageOf([&] { database.Open(); }), "Database name is missing.");

    struct Case {
        std::string name;
        std::string message;
    };
    // A name starts with a letter or an underscore and contains no slash. The third message has
    // two spaces because it quotes the name along with its leading one.
    const std::vector<Case> cases = {
        {"1abc", "Database name 1abc is not valid."},
        {"a/b", "Database name a/b is not valid."},
        {" x", "Database name  x is not valid."},
        {"_ok", ""},
        {"Mail", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MessageOf([&] { database.SetDatabaseName(c.name); }),
                  c.message.empty() ? "(no error)" : c.message);
    }
    // The loop leaves the last accepted name in place, and the rest of the test works with it.
    EXPECT_EQ(database.DatabaseName(), "Mail");

    int connects = 0;
    database.BeforeConnect = [&](TLksDatabase&) { ++connects; };
    database.SetDirectory(folder_.Sub("mail"));
    database.Open();
    EXPECT_EQ(connects, 1);
    ASSERT_TRUE(database.Connected());
    // This also counts as a use of the database, which is given back by the CloseDatabase call
    // further down.
    EXPECT_EQ(&Session().OpenDatabase("MAIL"), &database);  // found, not made
    EXPECT_EQ(MessageOf([&] { database.SetDatabaseName("Other"); }),
              "Cannot perform this operation on an open database.");
    EXPECT_EQ(MessageOf([&] { database.SetDirectory("/tmp"); }),
              "Cannot perform this operation on an open database.");

    TLksDatabase clash;
    EXPECT_EQ(MessageOf([&] { clash.SetDatabaseName("mail"); }),
              "Database name mail already exists.");
    Session().CloseDatabase(database);
    EXPECT_TRUE(database.Connected());  // a permanent database keeps its connection
    // Keeping the connection is what held it open after the last user left. Turning that off with
    // no users remaining closes it at once.
    database.SetKeepConnection(false);
    EXPECT_FALSE(database.Connected());
}

// Datasets opened later may depend on earlier ones, so the last one added is told to disconnect
// first.
TEST_F(SessionTest, ClosingADatabaseDisconnectsItsDatasetsLastFirst) {
    struct Client : DatabaseClient {
        // In log(log) the outer name is the member and the inner one the parameter, so both
        // clients write to the test's own list.
        Client(std::vector<int>& log, int n) : log(log), n(n) {}
        void Disconnect() override { log.push_back(n); }
        std::vector<int>& log;
        int n;
    };
    std::vector<int> log;
    TLksDatabase& database = Session().OpenDatabase(folder_.Sub("d"));
    Client a(log, 1), b(log, 2);
    database.AddClient(a);
    database.AddClient(b);
    database.Close();
    EXPECT_EQ(log, (std::vector<int>{2, 1}));
    // Both clients are taken out before the last close and before they go out of scope, so the
    // database does not go on listing objects that are gone.
    database.RemoveClient(a);
    database.RemoveClient(b);
    Session().CloseDatabase(database);
}

TEST_F(SessionTest, StoppingTheSessionFreesTemporaryDatabases) {
    Session().OpenDatabase(folder_.Sub("one"));
    Session().OpenDatabase(folder_.Sub("two"));
    EXPECT_EQ(Session().Databases().size(), 2u);
    // Neither database was closed by its user. Stopping the session removes both, and with no
    // session left active the engine stops too.
    Session().SetActive(false);
    EXPECT_TRUE(Session().Databases().empty());
    EXPECT_FALSE(tablestore::EngineStarted());
}

// A session's own handler and the program-wide dialog are two ways to supply a password. With
// neither in place the answer is false.
TEST_F(SessionTest, PasswordsGoThroughTheHandlerOrTheDialog) {
    TLksSession& session = Session();
    EXPECT_FALSE(SessionPasswordHandler(session));  // no handler, no dialog: the open fails

    std::vector<std::string> asked;
    // The dialog gets the session that asks, adds the password there and returns true to have the
    // open tried again.
    SetPasswordDialog([&](TLksSession& s) {
        asked.push_back(std::string(s.SessionName()));
        s.AddPassword("from dialog");
        return true;
    });
    EXPECT_TRUE(SessionPasswordHandler(session));
    EXPECT_EQ(asked, (std::vector<std::string>{"Default"}));
    EXPECT_TRUE(session.GetHandle().HasPassword("from dialog"));
    // The dialog belongs to the program and refers to the local list of names, so it must be gone
    // before this test ends.
    SetPasswordDialog({});

    session.OnPassword = [](TLksSession& s, bool& continueWork) {
        // The answer starts as false. A handler that does nothing therefore refuses, and one that
        // added a password has to set it to true.
        EXPECT_FALSE(continueWork);
        s.AddPassword(std::string(300, 'p'));
        continueWork = true;
    };
    EXPECT_TRUE(SessionPasswordHandler(session));
    // Passwords are cut to 255 characters when added: of the 300 given, the first 255 are kept.
    EXPECT_TRUE(session.GetHandle().HasPassword(std::string(255, 'p')));
    session.RemovePassword("from dialog");
    EXPECT_FALSE(session.GetHandle().HasPassword("from dialog"));
    session.RemoveAllPasswords();
    EXPECT_EQ(session.GetHandle().PasswordCount(), 0);
    // The default session lives on after the test, so its handler is cleared here.
    session.OnPassword = {};
}

}  // namespace
}  // namespace lks::tabledb
