/*
 * Runs the address data module on real tables in a test's own folders: start-up with sound,
 * missing and damaged tables, opening and creating tables, temporary indexes, and the scroll and
 * filter handlers. A start-up test makes a table, may damage its files, names it in
 * AddressFileName and calls OpenLastDatabase, then looks at the table, the files and what the host
 * recorded. The host plays the user, so dialog answers and file prompts are queued before the call
 * that asks for them. File names, folders, the current address and the mode flags are shared state
 * that tests and module both use.
 */
#include "address_module_support.h"

#include "addresses/address_table.h"
#include "addresses/address_table_files.h"
#include "tablestore/data_cursor.h"
#include "tests/platform/scratch_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <new>

namespace lks::addresses::testing {
namespace {

namespace fs = std::filesystem;

constexpr const char* kBlankMessage = "\r\n\r\n Starting a new blank database";

// Reads in binary, so that files can be compared byte for byte. A file that is missing reads as
// empty, which is why existence is tested separately.
std::string Bytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

std::vector<std::string> MessageTexts(const RecordingHost& host) {
    std::vector<std::string> texts;
    for (const auto& message : host.dialogs.Messages()) texts.push_back(message.text);
    return texts;
}

// Creates a table of the definition under the full file name.
void CreateTable(const fs::path& file, const tablestore::TableDefinition& definition) {
    // Goes to the engine directly, since some tests need tables whose fields or indexes differ
    // from those of an ordinary address table.
    WithEngineSession([&](tablestore::TDataSession& session) {
        tablestore::TDataDirectory* directory =
            session.OpenDirectory("", file.parent_path().string());
        {
            // The inner block ends the cursor before the directory it works in is closed.
            tablestore::TDataCursor cursor(*directory);
            cursor.SetTableName(file.filename().string());
            cursor.SetExclusive(true);
            cursor.CreateTable(definition, true);
        }
        session.CloseDirectory(directory);
    });
}

// Reads the index definitions through a table object of its own, so the count comes from the file
// and not from what the module's table remembers.
int IndexCount(const std::string& file) {
    tabledb::TLksTable table;
    table.SetTableName(file);
    table.UpdateIndexDefs();
    return table.IndexDefs().Count();
}

class DataModuleTest : public ::testing::Test, public ModuleFixture {
  protected:
    // Stored in neither last name nor city order, with one name in lower case, so that a column
    // read in LAST order shows both the sorting and that case is ignored: Adams, jones, Smith.
    const std::vector<Row> people{{{"LAST", "Smith"}, {"FIRST", "Ann"}, {"CITY", "Paris"}},
                                  {{"LAST", "jones"}, {"FIRST", "Bob"}, {"CITY", "Rome"}},
                                  {{"LAST", "Adams"}, {"FIRST", "Cid"}, {"CITY", "Oslo"}}};
};

// ---- Start-up ---------------------------------------------------------------------------

TEST_F(DataModuleTest, ShiftGivesANewBlankTableInTheProgramFolder) {
    // The shift key held at start-up passes over the last table although it is there and healthy.
    host.shift = true;
    AddressFileName = File("Data/Mine.dat");
    MakeTable(AddressFileName, people);
    Module().OpenLastDatabase();
    EXPECT_EQ(AddressFileName, File("Blank0.dat"));
    EXPECT_TRUE(Table().Active());
    EXPECT_EQ(Table().RecordCount(), 0);

    Module().OpenLastDatabase();
    // Blank0.dat now exists, so the next blank table gets the next number.
    EXPECT_EQ(AddressFileName, File("Blank1.dat"));
    EXPECT_TRUE(host.dialogs.Messages().empty());
}

TEST_F(DataModuleTest, AHealthyLastTableOpensOnItsFirstRecordByLastName) {
    AddressFileName = File("Data/Mine.dat");
    MakeTable(AddressFileName, people);
    Module().OpenLastDatabase();
    EXPECT_EQ(AddressFileName, File("Data/Mine.dat"));
    EXPECT_EQ(Table().IndexName(), "LAST");
    EXPECT_EQ(Dbi().GetFieldText("LAST"), "Adams");
    EXPECT_EQ(Column("LAST"), (std::vector<std::string>{"Adams", "jones", "Smith"}));
    EXPECT_EQ(host.settingWrites, 1);
    EXPECT_TRUE(host.dialogs.Messages().empty());
    EXPECT_EQ(host.hourglass, 0);
}

TEST_F(DataModuleTest, AMissingLastTableAsksAndCancelGivesABlankTable) {
    struct Case {
        std::string last;
        std::string answer;
        std::string prompt;  // what the open-table prompt gives after Yes
        bool opensOther;
    };
    // A Yes leads to the file prompt; if that is cancelled or names a missing file, a blank table
    // follows as after No.
    const std::vector<Case> cases{
        {"Gone.dat", "No", "", false},  // no folder: treated as missing
        {"/nowhere/at/all/Gone.dat", "No", "", false},
        {"/nowhere/at/all/Gone.dat", "Yes", "", false},  // prompt cancelled
        {"/nowhere/at/all/Gone.dat", "Yes", "/nowhere/else.dat", false},
        {"/nowhere/at/all/Gone.dat", "Yes", "OTHER", true},
    };
    const std::string other = File("Data/Other.dat");
    MakeTable(other, people);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.last + " " + c.answer + " " + c.prompt);
        AddressFileName = c.last;
        host.dialogs.Answer(c.answer);
        // With nothing queued the host's prompt counts as cancelled.
        if (!c.prompt.empty()) host.openPrompts.push_back(c.prompt == "OTHER" ? other : c.prompt);
        // Messages of earlier cases stay in the record, so the count before the call shows that
        // just one question was added.
        const std::size_t asked = host.dialogs.Messages().size();
        Module().OpenLastDatabase();
        ASSERT_EQ(host.dialogs.Messages().size(), asked + 1);
        const platform::MessageRequest& question = host.dialogs.Messages().back();
        const fs::path last(c.last);
        std::string folder = last.parent_path().string();
        if (folder.empty() || folder.back() != '/') folder += '/';
        EXPECT_EQ(question.text, last.filename().string() +
                                     " was the last-used database.\r\n\r\nIt was last located "
                                     "in the folder: " +
                                     folder +
                                     "\r\nWe are unable to locate that database now.\r\n\r\n"
                                     "Browse for a database?");
        EXPECT_EQ(question.kind, platform::MessageKind::Warning);
        EXPECT_TRUE(Table().Active());
        if (c.opensOther) {
            EXPECT_EQ(AddressFileName, other);
            EXPECT_EQ(Table().RecordCount(), 3);
        } else {
            EXPECT_EQ(fs::path(AddressFileName).parent_path().string() + "/", ProgramDir);
            // Each fallback makes a further blank file, so the number differs from case to case
            // and the name is compared without it.
            EXPECT_EQ(fs::path(AddressFileName).filename().string().substr(0, 5), "Blank");
            EXPECT_EQ(Table().RecordCount(), 0);
        }
    }
}

TEST_F(DataModuleTest, AMissingDataFolderFallsBackToTheProgramsDataFolder) {
    DataDir = "/no/such/folder/";
    AddressFileName = File("Data/Mine.dat");
    MakeTable(AddressFileName, people);
    Module().OpenLastDatabase();
    EXPECT_EQ(DataDir, ProgramDir + "Data/");
}

TEST_F(DataModuleTest, DamagedIndexesAreRepairedAndRebuiltWithTheOriginalsKept) {
    struct Case {
        std::string name;
        std::function<void(const std::string&)> damage;
    };
    // Each case leaves the records whole and harms the indexes alone: the file gone, one of 26
    // indexes deleted, the file overwritten.
    const std::vector<Case> cases{
        {"index missing", [](const std::string& file) { fs::remove(CompanionFile(file, ".idx")); }},
        {"25 indexes",
         [](const std::string& file) {
             tabledb::TLksTable table;
             table.SetTableName(file);
             table.DeleteIndex("DATA3");
         }},
        {"unreadable index file",
         [](const std::string& file) {
             std::ofstream(CompanionFile(file, ".idx"), std::ios::binary | std::ios::trunc)
                 << "not an index file at all";
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Five letters of the case name give a file of its own: "index", "25 in" and "unrea".
        const std::string file = File("Data/" + c.name.substr(0, 5) + ".dat");
        MakeTable(file, people);
        const std::string before = Bytes(file);
        c.damage(file);
        AddressFileName = file;
        Module().OpenLastDatabase();
        EXPECT_EQ(AddressFileName, file);
        ASSERT_TRUE(Table().Active());
        EXPECT_EQ(Table().GetIndexNames().size(), 26u);
        EXPECT_EQ(Column("LAST"), (std::vector<std::string>{"Adams", "jones", "Smith"}));
        EXPECT_EQ(Bytes(file + ".bak"), before);   // kept before the repair changed anything
        EXPECT_FALSE(Dbi().TableOlderThan(2, 2));  // rebuilt to 1.0, then upgraded
        EXPECT_TRUE(host.dialogs.Messages().empty());
        Dbi().CloseTable();
    }
    EXPECT_NE(std::find_if(host.warnings.begin(), host.warnings.end(),
                           [](const std::string& w) { return w.starts_with("Indexing Data..."); }),
              host.warnings.end());
}

TEST_F(DataModuleTest, ATableThatIsNotAnAddressTableIsRefusedUntouched) {
    const std::string file = File("Data/Foreign.dat");
    tablestore::TableDefinition definition = AddressTableDefinition();
    definition.fields[0].name = "SURNAME";  // same shape, another record
    // With three indexes instead of 26 the table looks like one whose indexes need repair, yet the
    // foreign field name has to stop it first.
    definition.indexes.resize(3);
    CreateTable(file, definition);
    const std::string dat = Bytes(file);
    const std::string idx = Bytes(CompanionFile(file, ".idx"));
    AddressFileName = file;
    host.dialogs.Answer("OK");
    Module().OpenLastDatabase();
    EXPECT_EQ(MessageTexts(host),
              std::vector<std::string>{"Unable to load " + file + kBlankMessage});
    EXPECT_EQ(fs::path(AddressFileName).filename(), "Blank0.dat");
    EXPECT_TRUE(Table().Active());
    EXPECT_EQ(Bytes(file), dat);
    EXPECT_EQ(Bytes(CompanionFile(file, ".idx")), idx);
    // No backup means the refusal came before any repair began, as a repair keeps the original
    // first.
    EXPECT_FALSE(fs::exists(file + ".bak"));
}

TEST_F(DataModuleTest, ATableThatWillNotOpenLeavesABlankTableOpenAndSaysSo) {
    const std::string file = File("Data/Broken.dat");
    MakeTable(file, people);
    // The data file itself is ruined, so no repair of indexes can help. The file is left with the
    // bytes it had.
    std::ofstream(file, std::ios::binary | std::ios::trunc) << "garbage";
    AddressFileName = file;
    host.dialogs.Answer("OK");
    Module().OpenLastDatabase();
    EXPECT_EQ(MessageTexts(host),
              std::vector<std::string>{"Unable to load " + file + kBlankMessage});
    EXPECT_TRUE(Table().Active());
    EXPECT_EQ(AddressFileName, File("Blank0.dat"));
    EXPECT_EQ(Bytes(file), "garbage");
}

TEST_F(DataModuleTest, RunningOutOfMemoryIsNotTakenForABrokenTable) {
    const std::string file = File("Data/Good.dat");
    MakeTable(file, people);
    AddressFileName = file;
    // Clearing the read-only mark is a step on the way to opening, which makes it a place to raise
    // from. The error has to pass through both ways of opening; taken for a load failure, it would
    // lead to a message and a blank table.
    host.onClearReadOnly = [](const std::string&) { throw std::bad_alloc(); };
    EXPECT_THROW(Module().OpenLastDatabase(), std::bad_alloc);
    EXPECT_THROW(Dbi().OpenAddressTable(file, false), std::bad_alloc);
    EXPECT_TRUE(MessageTexts(host).empty());
    // The last table's name is kept, so a later start opens it again, as the lines after the hook
    // is removed show.
    EXPECT_EQ(AddressFileName, file);
    EXPECT_FALSE(fs::exists(File("Blank0.dat")));
    host.onClearReadOnly = nullptr;
    Module().OpenLastDatabase();
    EXPECT_TRUE(Table().Active());
    EXPECT_EQ(Column("LAST").size(), 3U);
}

TEST_F(DataModuleTest, AMissingBlobFileIsReimportedAndTheOriginalsSetAside) {
    const std::string file = File("Data/NoBlob.dat");
    MakeTable(file, {{{"LAST", "Smith"}, {"CITY", "City"}, {"NOTE", "lost with the file"}},
                     {{"LAST", "Adams"}, {"ZIP", "12345"}}});
    const std::string dat = Bytes(file);
    // Notes are held in the BLOB file, so they go with it; the other fields are in the data file
    // and can be re-imported.
    fs::remove(CompanionFile(file, ".blb"));
    AddressFileName = file;
    // Turns false for good at the first paint outside the busy state. It starts true, so the paint
    // count has to be checked as well: with no paint it would prove nothing.
    bool busyWhilePainting = true;
    host.onPaint = [&] { busyWhilePainting = busyWhilePainting && Dbi().Busy(); };
    Module().OpenLastDatabase();
    EXPECT_GT(host.paints, 0);
    EXPECT_TRUE(busyWhilePainting);  // the windows paint, the current address waits
    EXPECT_FALSE(Dbi().Busy());
    EXPECT_TRUE(host.dialogs.Messages().empty());
    EXPECT_EQ(AddressFileName, file);
    ASSERT_TRUE(Table().Active());
    EXPECT_EQ(Column("LAST"), (std::vector<std::string>{"Adams", "Smith"}));
    EXPECT_EQ(Column("CITY"), (std::vector<std::string>{"", "City"}));
    EXPECT_EQ(Column("ZIP"), (std::vector<std::string>{"12345", ""}));
    EXPECT_TRUE(fs::exists(CompanionFile(file, ".blb")));
    // The old data file is kept under a new name with its bytes unchanged, while a new table takes
    // its place.
    EXPECT_EQ(Bytes(file + ".bad"), dat);
    EXPECT_FALSE(fs::exists(File("Blank0.dat")));  // the stepping stone is gone
}

TEST_F(DataModuleTest, AReimportLeavesATitleRecordBehindAndKeepsValuesThatNameTheirField) {
    const std::string file = File("Data/Titled.dat");
    // The first record holds the names of its own fields, in whatever case, and is left behind as
    // a title. "City" in the second and "LAST" and "State" in the third are values like others,
    // and both records stay.
    MakeTable(file, {{{"LAST", "Last"}, {"CITY", "CITY"}, {"STATE", "state"}},
                     {{"LAST", "Smith"}, {"CITY", "City"}},
                     {{"LAST", "LAST"}, {"STATE", "State"}}});
    fs::remove(CompanionFile(file, ".blb"));
    AddressFileName = file;
    Module().OpenLastDatabase();
    ASSERT_TRUE(Table().Active());
    EXPECT_EQ(Column("LAST"), (std::vector<std::string>{"LAST", "Smith"}));
    EXPECT_EQ(Column("CITY"), (std::vector<std::string>{"", "City"}));
    EXPECT_EQ(Column("STATE"), (std::vector<std::string>{"State", ""}));
}

TEST_F(DataModuleTest, AReimportKeepsTheNotesOfABlobFileThatOpensAndDropsOneThatDoesNot) {
    struct Case {
        const char* name;
        bool damageBlob;
        std::vector<std::string> notes;
    };
    // The records come back in both cases; whether the BLOB file opens decides over the notes
    // alone.
    for (const Case& c :
         {Case{"Kept", false, {"", "kept with the file"}}, Case{"Dropped", true, {"", ""}}}) {
        SCOPED_TRACE(c.name);
        const std::string file = File(std::string("Data/") + c.name + ".dat");
        MakeTable(file, {{{"LAST", "Smith"}, {"NOTE", "kept with the file"}},
                         {{"LAST", "Adams"}, {"ZIP", "12345"}}});
        // The files are overwritten and replaced below, so the module's table must not have them
        // open.
        Dbi().CloseTable();
        if (c.damageBlob)
            std::ofstream(CompanionFile(file, ".blb"), std::ios::binary | std::ios::trunc)
                << "garbage";
        Dbi().ReimportTable(file);
        Dbi().OpenAddressTable(file, false);
        ASSERT_TRUE(Table().Active());
        EXPECT_EQ(Column("LAST"), (std::vector<std::string>{"Adams", "Smith"}));
        EXPECT_EQ(Column("ZIP"), (std::vector<std::string>{"12345", ""}));
        EXPECT_EQ(Column("NOTE"), c.notes);
        Dbi().CloseTable();
    }
}

TEST_F(DataModuleTest, AnOlderTableIsUpgradedAtStartUp) {
    const std::string file = File("Data/Old.dat");
    MakeTable(file, people);
    // A rebuild gives a table of version 1.0, which start-up then has to bring up to at least 2.2.
    WithEngineSession(
        [&](tablestore::TDataSession& session) { RebuildAddressTable(session, file); });
    AddressFileName = file;
    Module().OpenLastDatabase();
    EXPECT_TRUE(Table().Active());
    EXPECT_FALSE(Dbi().TableOlderThan(2, 2));
    EXPECT_EQ(Table().RecordCount(), 3);
    EXPECT_EQ(std::count(host.warnings.begin(), host.warnings.end(), "Structuring Note Field.."),
              1);
    EXPECT_FALSE(Dbi().Busy());
}

TEST_F(DataModuleTest, AVersionOneTableWithATextNoteComesUpWithItsNotesAsMemos) {
    const std::string file = File("Data/Version1.dat");
    tablestore::TableDefinition definition = AddressTableDefinition(kRebuiltVersion);
    // Index 26 is NOTE, turned here from a memo into plain text of 250 characters.
    tablestore::FieldDescriptor& note = definition.fields[26];
    note.type = tablestore::FieldType::String;
    note.subtype = tablestore::FieldSubtype::None;
    note.size = 250;
    CreateTable(file, definition);
    {
        tabledb::TLksTable table;
        table.SetTableName(file);
        table.Open();
        for (const char* last : {"Smith", "Adams"}) {
            table.Append();
            table.FieldByName("LAST").SetAsString(last);
            table.FieldByName("NOTE").SetAsString(std::string("note of ") + last);
            table.Post();
        }
    }
    AddressFileName = file;
    Module().OpenLastDatabase();
    EXPECT_FALSE(Dbi().TableOlderThan(2, 2));
    EXPECT_EQ(Table().FieldByName("NOTE").DataType(), dataset::FieldType::Memo);
    EXPECT_EQ(Column("NOTE"), (std::vector<std::string>{"note of Adams", "note of Smith"}));
    // Without a memo the table had no BLOB file: it came back through the re-import, its
    // own files set aside.
    EXPECT_TRUE(fs::exists(file + ".bad"));
}

// ---- Opening another table and making a new one ------------------------------------------

TEST_F(DataModuleTest, TheConfigurationRecordStaysWithTheTableLeftBehind) {
    const std::string first = File("Data/First.dat");
    const std::string second = File("Data/Second.dat");
    MakeTable(first, people);
    MakeTable(second, {{{"LAST", "Zed"}}});
    AddressFileName = first;
    Module().OpenLastDatabase();
    // A format is chosen here so that the record written on leaving the table has a value to give
    // back later.
    formats.SetCurrentFormat(1);

    Dbi().OpenAddressTable(second, true);
    EXPECT_EQ(AddressFileName, second);
    EXPECT_EQ(DataDir, ProgramDir + "Data/");
    EXPECT_EQ(Column("LAST"), std::vector<std::string>{"Zed"});
    // Read in stored order, the table left behind ends with the added configuration record.
    EXPECT_EQ(LastNames(first),
              (std::vector<std::string>{"Smith", "jones", "Adams", "~|~Configuration Record"}));
    EXPECT_TRUE(fs::exists(ConfigDir + "First_Fields.cfg"));
    ASSERT_EQ(host.gridSaves.size(), 1u);
    EXPECT_EQ(host.gridSaves[0], fs::path(ConfigDir + "First_Grid.gri"));

    // Another format is current now, so the 1 found after reopening comes from the first table's
    // record.
    formats.SetCurrentFormat(3);
    Dbi().OpenAddressTable(first, true);
    EXPECT_EQ(Column("LAST"), (std::vector<std::string>{"Adams", "jones", "Smith"}));
    EXPECT_EQ(formats.CurrentFormat(), 1);
    EXPECT_EQ(host.gridLoads, std::vector<fs::path>{ConfigDir + "First_Grid.gri"});
    EXPECT_EQ(host.captionReloads, 1);
    EXPECT_EQ(LastNames(second), (std::vector<std::string>{"Zed", "~|~Configuration Record"}));
}

TEST_F(DataModuleTest, AConfigurationRecordIsReadOnlyWithinTheConfigurationFolder) {
    const std::string file = File("Data/Far.dat");
    // NOTE names the file of field names, NOTE2 the grid file, and ADDRESS3 holds the format.
    MakeTable(file, {{{"LAST", "~|~Configuration Record"},
                      {"NOTE", "/etc/passwd"},
                      {"NOTE2", "C:\\Old\\Config\\Far_Grid.gri"},
                      {"ADDRESS3", "two"}},
                     {{"LAST", "Smith"}}});
    // The record's path has another folder, but its file name is looked up in the configuration
    // folder, where this file waits.
    std::ofstream(ConfigDir + "Far_Grid.gri", std::ios::binary) << std::string(8, '\0');
    // Starting from 0 shows that 3 is set as the fallback and is not left over.
    formats.SetCurrentFormat(0);
    AddressFileName = file;
    Module().OpenLastDatabase();
    EXPECT_EQ(Column("LAST"), std::vector<std::string>{"Smith"});
    EXPECT_EQ(formats.CurrentFormat(), 3);  // not a number
    EXPECT_EQ(host.captionReloads, 0);      // the field names of /etc/passwd were not read
    EXPECT_EQ(host.gridLoads, std::vector<fs::path>{ConfigDir + "Far_Grid.gri"});
}

TEST_F(DataModuleTest, AFailingOpenAsksForAnotherTableUntilOneOpensOrTheUserCancels) {
    const std::string good = File("Data/Good.dat");
    const std::string broken = File("Data/Broken.dat");
    MakeTable(good, people);
    std::ofstream(broken, std::ios::binary) << "garbage";
    AddressFileName = good;
    Module().OpenLastDatabase();

    // One answer for each of the three messages: the missing table, then two for the broken one.
    host.dialogs.Answer("OK");
    host.dialogs.Answer("OK");
    host.dialogs.Answer("OK");
    // The prompts are used in this order: broken fails and asks again, good opens and ends the
    // loop.
    host.openPrompts = {broken, good};
    // The name is given without its ending; the message shows that .dat was added.
    Dbi().OpenAddressTable(File("Data/Missing"), false);
    EXPECT_EQ(MessageTexts(host),
              (std::vector<std::string>{"Unable to load  " + File("Data/Missing.dat"),
                                        broken + " is not a Larkspur Database",
                                        "Unable to load  " + broken}));
    EXPECT_EQ(AddressFileName, good);

    host.dialogs.Answer("OK");
    host.dialogs.Answer("OK");
    // A name that is an ending and nothing else counts as a cancelled prompt. The second answer is
    // for the message that says so.
    host.openPrompts = {".dat"};
    Dbi().OpenAddressTable(File("Data/Missing.dat"), false);
    EXPECT_EQ(MessageTexts(host).back(), "User canceled\r\n\r\n Starting a new blank database");
    EXPECT_EQ(AddressFileName, File("Blank0.dat"));
    EXPECT_TRUE(Table().Active());
}

TEST_F(DataModuleTest, ARefusedOverwriteLeavesEverythingAsItWas) {
    const std::string file = File("Data/Keep.dat");
    MakeTable(file, people);
    AddressFileName = file;
    Module().OpenLastDatabase();
    const std::string before = Bytes(file);
    host.dialogs.Answer("No");
    // The table to be overwritten is the one now open, given without .dat; the question names the
    // full file.
    EXPECT_FALSE(Dbi().NewAddressTable(File("Data/Keep")));
    const platform::MessageRequest& asked = host.dialogs.Messages().back();
    EXPECT_EQ(asked.text, "Do you want to permanently overwrite " + file + "?");
    EXPECT_EQ(asked.title, "File Exists!");
    EXPECT_EQ(asked.kind, platform::MessageKind::Error);
    EXPECT_EQ(Bytes(file), before);

    host.dialogs.Answer("Yes");
    // Agreed to, the overwrite replaces even the open table, which comes back empty under the same
    // name.
    EXPECT_TRUE(Dbi().NewAddressTable(file));
    EXPECT_EQ(Table().RecordCount(), 0);
    EXPECT_EQ(AddressFileName, file);
}

TEST_F(DataModuleTest, TheTableToolsOpenTablesWithoutBeingAsked) {
    const std::string good = File("Data/Good.dat");
    const std::string broken = File("Data/Broken.dat");
    MakeTable(good, people);
    std::ofstream(broken, std::ios::binary) << "garbage";
    // This way of opening shows no dialogs: a failure is raised to the caller, and the table is
    // left closed. It keeps a file name of its own, empty until a table opens.
    TOpenAddressTable& open = Module().OpenTable();
    EXPECT_EQ(open.AddressFileName(), "");
    EXPECT_THROW(open.OpenAddressTable(broken), std::exception);
    EXPECT_FALSE(Table().Active());
    open.OpenAddressTable(File("Data/Good"));
    EXPECT_EQ(open.AddressFileName(), good);
    EXPECT_EQ(Dbi().GetFieldText("LAST"), "Adams");
    EXPECT_TRUE(host.dialogs.Messages().empty());

    // Gives a free name without making the file, so the next call gives the same name again.
    EXPECT_EQ(open.GetBlankTableName(), File("Blank0.dat"));
    EXPECT_TRUE(open.NewAddressTable(open.GetBlankTableName()));
    EXPECT_EQ(open.AddressFileName(), File("Blank0.dat"));
    // The blank table is the open one by now, so the files of the good one can go.
    open.DeleteTableFiles(good);
    EXPECT_FALSE(fs::exists(good));
    EXPECT_FALSE(fs::exists(CompanionFile(good, ".idx")));
    EXPECT_FALSE(fs::exists(CompanionFile(good, ".blb")));
}

// ---- Temporary indexes -------------------------------------------------------------------

TEST_F(DataModuleTest, TemporaryIndexesGoAtCloseAndTheNextOpenIsShared) {
    const std::string file = File("Data/Temp.dat");
    MakeTable(file, people);
    AddressFileName = file;
    Module().OpenLastDatabase();
    // The new index is made current at once, so rows come in order of FIRST.
    Dbi().CreateTempIndex("FirstLastZip", "FIRST;LAST;ZIP");
    EXPECT_EQ(Module().TempIndexes(), std::vector<std::string>{"FirstLastZip"});
    EXPECT_EQ(Table().IndexName(), "FirstLastZip");
    EXPECT_EQ(Column("FIRST"), (std::vector<std::string>{"Ann", "Bob", "Cid"}));
    EXPECT_EQ(Table().GetIndexNames().size(), 27u);
    // Fields are matched in their order: LAST;ZIP has an index, while the same two as ZIP;LAST
    // have none.
    EXPECT_EQ(Dbi().FindIndexNameForFields("FIRST;LAST;ZIP"), "FirstLastZip");
    EXPECT_EQ(Dbi().FindIndexNameForFields("LAST;ZIP"), "LASTZIP");
    EXPECT_EQ(Dbi().FindIndexNameForFields("ZIP;LAST"), "");

    Module().DeleteTempIndexes();
    EXPECT_TRUE(Module().TempIndexes().empty());
    EXPECT_FALSE(Table().Exclusive());
    EXPECT_EQ(IndexCount(file), 26);
    Table().Open();
    EXPECT_EQ(Table().IndexName(), "LAST");
    // A second table object can open the file, which an exclusive hold would prevent.
    tabledb::TLksTable other;
    other.SetTableName(file);
    EXPECT_NO_THROW(other.Open());
    EXPECT_NE(
        std::find(host.warnings.begin(), host.warnings.end(), "Creating Index for: FirstLastZip"),
        host.warnings.end());
    EXPECT_NE(std::find(host.warnings.begin(), host.warnings.end(), "Deleting Indexes"),
              host.warnings.end());
}

TEST_F(DataModuleTest, AnExclusiveOpenThatFailsIsAskedAboutAndCancelPassesTheErrorOn) {
    const std::string file = File("Data/Held.dat");
    MakeTable(file, people);
    AddressFileName = file;
    Module().OpenLastDatabase();
    Dbi().CreateTempIndex("FirstLastZip", "FIRST;LAST;ZIP");
    // A second table object holds the file open, so the exclusive open fails until it closes.
    tabledb::TLksTable other;
    other.SetTableName(file);
    other.Open();
    // OK tries again and fails again; Cancel then ends the asking, which makes two messages.
    host.dialogs.Answer("OK");
    host.dialogs.Answer("Cancel");
    EXPECT_THROW(Module().DeleteTempIndexes(), dataset::EDatabaseError);
    ASSERT_EQ(host.dialogs.Messages().size(), 2u);
    EXPECT_EQ(host.dialogs.Messages()[0].text, "Could not open Table exclusively - Try again?");
    EXPECT_EQ(host.dialogs.Messages()[0].title, "Open Error");
    // The failed attempt must not leave the exclusive setting on, or the next open would ask for
    // sole use again.
    EXPECT_FALSE(Table().Exclusive());
    other.Close();
    // The index is still on the list after the failure, so a second call can finish the work.
    Module().DeleteTempIndexes();
    EXPECT_EQ(IndexCount(file), 26);
}

// ---- The after-scroll handler -------------------------------------------------------------

TEST_F(DataModuleTest, ScrollingShowsTheRecordCountCaptionAndAlphabetTab) {
    const std::string file = File("Data/Scroll.dat");
    // In LAST order "9 Lives Inc" comes before "smith", so Last lands on row 2 with tab s and
    // First on row 1 with tab 9.
    MakeTable(file, {{{"LAST", "smith"}, {"FIRST", "Ann"}, {"ADDRESS1", "1 Main St"}},
                     {{"LAST", "9 Lives Inc"}}});
    AddressFileName = file;
    Module().OpenLastDatabase();
    Table().Last();
    EXPECT_EQ(host.recordCount, "row# 2 of 2 ");
    ASSERT_FALSE(CurrentAddress.empty());
    EXPECT_EQ(CurrentAddress.front(), "Ann smith ");
    EXPECT_EQ(host.labelAddress, CurrentAddress);
    EXPECT_EQ(host.caption, " Larkspur  Database: Scroll.dat" + std::string(10, ' ') +
                                "Current Address: Ann smith ");
    EXPECT_EQ(host.alphaTabs.back(), 's');
    // The tab flag is off while the handler selects a tab and on again afterwards.
    EXPECT_FALSE(host.alphaActiveWhileSelecting);
    EXPECT_TRUE(AlphaTabActive);
    Table().First();
    EXPECT_EQ(host.alphaTabs.back(), '9');
    EXPECT_EQ(host.recordCount, "row# 1 of 2 ");

    // The filter lets one record through, and both numbers of the row text count filtered records:
    // 1 of 1, not 1 of 2.
    Table().SetOnFilterRecord([](dataset::TDataSet& data, bool& accept) {
        accept = data.FieldByName("LAST").AsString() == "smith";
    });
    Table().SetFiltered(true);
    Table().First();
    EXPECT_EQ(host.recordCount, "row# 1 of 1 (filtered)");
}

TEST_F(DataModuleTest, ScrollingIsSilentWithTheAddressBookOrWhileBusy) {
    const std::string file = File("Data/Quiet.dat");
    MakeTable(file, people);
    AddressFileName = file;
    Module().OpenLastDatabase();
    Table().First();
    const std::string caption = host.caption;
    const std::vector<std::string> address = CurrentAddress;
    DatabaseMode = false;
    Table().Last();
    EXPECT_EQ(host.caption, caption);
    EXPECT_EQ(CurrentAddress, address);
    DatabaseMode = true;
    {
        // The busy state lasts as long as this object, so it ends with the block.
        tAddDbi::BusyScope busy(Dbi());
        Table().First();
        Table().Next();
        EXPECT_EQ(CurrentAddress, address);
    }
    Table().Last();
    EXPECT_NE(CurrentAddress, address);
}

TEST_F(DataModuleTest, AnEmptyTableShowsEmptyAddressTable) {
    host.shift = true;
    Module().OpenLastDatabase();
    Table().First();
    EXPECT_EQ(host.caption,
              " Larkspur  Database: Blank0.dat" + std::string(10, ' ') + "Empty Address Table");
    EXPECT_TRUE(CurrentAddress.empty());
}

TEST_F(DataModuleTest, TheFilterHandlerAsksTheQuickOrTheFullFilter) {
    const std::string file = File("Data/Filter.dat");
    MakeTable(file, people);
    AddressFileName = file;
    Module().OpenLastDatabase();
    // The two filters are opposites on CITY, so the rows left tell which one was asked.
    Module().SetFullFilter(
        [](dataset::TDataSet& data) { return data.FieldByName("CITY").AsString() != "Rome"; });
    Module().SetQuickFilter(
        [](dataset::TDataSet& data) { return data.FieldByName("CITY").AsString() == "Rome"; });
    Table().SetFiltered(true);
    EXPECT_EQ(Column("LAST"), (std::vector<std::string>{"Adams", "Smith"}));
    QuickFilterActive = true;
    // The refresh reads the rows again, now through the quick filter.
    Table().Refresh();
    EXPECT_EQ(Column("LAST"), std::vector<std::string>{"jones"});
}

TEST_F(DataModuleTest, FileDialogsStartInTheDataFolder) {
    // Starts with leftovers from an earlier use, which the setup has to replace; the old file name
    // is cleared.
    TFileDialogSetup dialog{"/elsewhere/", "", "", "old.dat"};
    Dbi().SetupOpenTableDialog(dialog);
    EXPECT_EQ(dialog.InitialDir, DataDir);
    EXPECT_EQ(dialog.Title, "Open Larkspur Database");
    EXPECT_EQ(dialog.Filter, "Database files    *.[dat]|*.dat|");
    EXPECT_EQ(dialog.FileName, "");
    Dbi().SetupNewTableDialog(dialog);
    EXPECT_EQ(dialog.Title, "New Larkspur Database");
    Dbi().SetupOpenV1Dialog(dialog);
    EXPECT_EQ(dialog.Title, "Open Version 1.x Database");
    EXPECT_EQ(dialog.Filter, "Version 1.x Database files|*.DTA;*.DBF");
    Dbi().SetupSaveTableDialog(dialog);
    EXPECT_EQ(dialog.Filter, "DAT files    *.[DAT]|*.DAT|");
}

TEST_F(DataModuleTest, ProgressTextsOfRepairAndOptimize) {
    // The percentage is put after a fixed text and each report paints, so two calls give two
    // paints.
    Module().tblAddressRepairProgress(42);
    Module().tblAddressOptimizeProgress(7);
    EXPECT_EQ(host.warnings,
              (std::vector<std::string>{"Indexing Data...42%", "Arranging Data...7%"}));
    EXPECT_EQ(host.paints, 2);
}

}  // namespace
}  // namespace lks::addresses::testing
