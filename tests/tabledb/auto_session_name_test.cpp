#include "dataset_support.h"
#include "tabledb/database.h"
#include "tabledb/session.h"

#include <gtest/gtest.h>

namespace lks::tabledb {
namespace {

using testing::ErrorOf;

// A form is only an identity here: what its components share.
struct Form {
    int id = 0;
};

TEST(AutoSessionNameTest, TheSessionIsNamedAfterItsComponentAndNumber) {
    Form form;
    TLksSession session(&form);
    session.SetName("DBSession");
    session.SetAutoSessionName(true);
    EXPECT_EQ(session.SessionName(), "DBSession_1");
    session.SetName("Renamed");
    EXPECT_EQ(session.SessionName(), "Renamed_1");
    EXPECT_EQ(ErrorOf([&] { session.SetSessionName("Mine"); }),
              "Cannot modify SessionName while AutoSessionName is enabled");
    EXPECT_EQ(Sessions().FindSession("renamed_1"), &session);

    // Another form's session takes the next free number; a number given back is taken again.
    Form other;
    auto second = std::make_unique<TLksSession>(&other);
    second->SetName("DBSession");
    second->SetAutoSessionName(true);
    EXPECT_EQ(second->SessionName(), "DBSession_2");
    session.SetAutoSessionName(false);
    Form third;
    TLksSession last(&third);
    last.SetName("Third");
    last.SetAutoSessionName(true);
    EXPECT_EQ(last.SessionName(), "Third_1");
}

TEST(AutoSessionNameTest, OneSessionPerFormWhileItIsOn) {
    Form form;
    TLksSession first(&form);
    first.SetName("Session1");
    {
        TLksSession second(&form);
        EXPECT_EQ(ErrorOf([&] { first.SetAutoSessionName(true); }),
                  "Cannot enable AutoSessionName property with more than one session on a "
                  "form or data-module");
    }
    first.SetAutoSessionName(true);
    EXPECT_EQ(ErrorOf([&] { TLksSession second(&form); }),
              "Cannot add a session to the form or data-module while session 'Session1' has "
              "AutoSessionName enabled");
    first.SetAutoSessionName(false);
    first.SetActive(true);
    EXPECT_EQ(ErrorOf([&] { first.SetAutoSessionName(true); }),
              "Cannot perform this operation on an active session.");
    first.SetActive(false);
}

TEST(AutoSessionNameTest, DatasetsAndDatabasesOnTheFormFollowTheSessionName) {
    Form form;
    testing::TestTable before;
    before.SetOwner(&form);
    TLksSession session(&form);
    session.SetName("DBSession");
    session.SetAutoSessionName(true);
    EXPECT_EQ(before.SessionName(), "DBSession_1");
    testing::TestTable after;
    after.SetOwner(&form);
    EXPECT_EQ(after.SessionName(), "DBSession_1");
    TLksDatabase database(nullptr, &form);
    EXPECT_EQ(database.SessionName(), "DBSession_1");
    EXPECT_EQ(&database.Session(), &session);
    testing::TestTable elsewhere;
    EXPECT_EQ(elsewhere.SessionName(), "");
    session.SetName("Renamed");
    EXPECT_EQ(before.SessionName(), "Renamed_1");
    EXPECT_EQ(after.SessionName(), "Renamed_1");
    EXPECT_EQ(database.SessionName(), "Renamed_1");
}

}  // namespace
}  // namespace lks::tabledb

namespace lks::tabledb {
namespace {

// A database placed on a form before the session it names exists sits in the default
// session; the first dataset that needs it moves it to its session.
TEST(DatabaseBindingTest, ADatabaseMovesToItsNamedSessionWhenADatasetNeedsIt) {
    tablestore::testing::ScratchDir dir;
    testing::CreatePeople(dir.Path(), {{"Smith", "Ann", "Paris", 3}});
    Form form;
    TLksDatabase database(nullptr, &form);
    database.SetDatabaseName("PEOPLEDB");
    database.SetDirectory(dir.Path());
    database.SetSessionName("Later");
    EXPECT_EQ(&database.Session(), &Session());
    {
        TLksSession later;
        later.SetSessionName("Later");
        testing::TestTable table;
        table.SetOwner(&form);
        table.SetSessionName("Later");
        table.SetDatabaseName("PEOPLEDB");
        table.SetTableName("PEOPLE");
        table.Open();
        EXPECT_EQ(&database.Session(), &later);
        EXPECT_EQ(table.Database(), &database);
        EXPECT_EQ(table.FieldByName("LAST").AsString(), "Smith");
        table.Close();
        database.Close();
        later.SetActive(false);
        database.SetSessionName("");
    }
    Session().SetActive(false);
}

}  // namespace
}  // namespace lks::tabledb
