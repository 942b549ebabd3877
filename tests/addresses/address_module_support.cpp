/*
 * Builds a data module over a scratch program folder and gives tests ways to fill and read its
 * tables. The constructor redirects the private folder of the shared default session, and the
 * destructor closes the module before it puts that setting back. MakeTable and LastNames open a
 * file by its full name through a table of their own, while Column walks the module's own table
 * and moves its position.
 */
#include "address_module_support.h"

#include "addresses/address_table.h"
#include "addresses/address_table_files.h"
#include "platform/atomic_file.h"
#include "tabledb/session.h"

namespace lks::addresses::testing {

namespace fs = std::filesystem;

// Each scripted answer is used once, in order. With none left the answer is an empty name, which
// also keeps front() from being called on an empty queue.
std::string RecordingHost::AskDatabaseFileName() {
    if (openPrompts.empty()) return {};
    std::string answer = openPrompts.front();
    openPrompts.pop_front();
    return answer;
}

void RecordingHost::SelectAlphaTab(char letter) {
    alphaTabs.push_back(letter);
    // The flag is sampled during the call, because its value after the module returns would not
    // tell what it was while the tab was being selected.
    if (alphaTabActive != nullptr) alphaActiveWhileSelecting = *alphaTabActive;
}

void RecordingHost::SaveAddressGridLayout(const fs::path& file) {
    gridSaves.push_back(file);
    // The explicit length keeps the zero bytes: built from the literal alone, the string would
    // stop at the first zero and hold one byte instead of eight.
    platform::WriteFileAtomically(file, std::string("\x1d\0\0\0\x10\0\0\0", 8));
}

ModuleFixture::ModuleFixture()
    : formats(host.dialogs, "support@example.com"), fieldNames(host.dialogs) {
    ProgramDir = folder_.path().string() + "/";
    DataDir = ProgramDir + "Data/";
    ConfigDir = ProgramDir + "Config/";
    fs::create_directories(DataDir);
    fs::create_directories(ConfigDir);
    fs::create_directories(ProgramDir + "work");
    // Read before SetPrivateDir replaces it, since the destructor restores this value.
    previousPrivateDir_ = tabledb::Session().PrivateDir();
    tabledb::Session().SetPrivateDir(ProgramDir + "work/");
    formats.Load(ConfigDir);
    fieldNames.Load(ConfigDir);
    module = std::make_unique<TDBIDM>(
        TAddressGlobals{ProgramDir, DataDir, ConfigDir, AddressFileName, DatabaseMode,
                        CurrentAddress, QuickFilterActive, AlphaTabActive, CommaAfterCity,
                        PeriodAfterInitial, PrintBlankAddressLines},
        host);
    module->SetAddressFormats(&formats);
    module->SetFieldNames(&fieldNames);
    host.alphaTabActive = &AlphaTabActive;
}

ModuleFixture::~ModuleFixture() {
    // The scratch folder is declared after the module and would be destroyed before it. Resetting
    // here ends the module while its folder and session are still in place.
    module.reset();
    tabledb::Session().SetActive(false);
    tabledb::Session().SetPrivateDir(previousPrivateDir_);
}

void ModuleFixture::MakeTable(const std::string& file, const std::vector<Row>& rows) {
    WithEngineSession(
        [&](tablestore::TDataSession& session) { CreateAddressTable(session, file); });
    tabledb::TLksTable table;
    table.SetTableName(file);
    table.Open();
    for (const Row& row : rows) {
        table.Append();
        for (const auto& [field, text] : row) table.FieldByName(field).SetAsString(text);
        table.Post();
    }
    table.Close();
}

void ModuleFixture::AddConfigRecordAsAnotherCopy(const std::string& file, const std::string& tag) {
    tabledb::TLksTable table;
    table.SetTableName(file);
    table.Open();
    table.Append();
    table.FieldByName("LAST").SetAsString(kConfigRecordMarker);
    table.FieldByName("NOTE").SetAsString("Config/Other_Fields.cfg");
    table.FieldByName("ADDRESS3").SetAsString("3");
    table.FieldByName("TAG").SetAsString(tag);
    table.Post();
    table.Close();
}

std::vector<std::string> ModuleFixture::LastNames(const std::string& file) {
    tabledb::TLksTable table;
    table.SetTableName(file);
    table.Open();
    std::vector<std::string> names;
    for (table.First(); !table.Eof(); table.Next())
        names.push_back(table.FieldByName("LAST").AsString());
    table.Close();
    return names;
}

// Leaves the module's table past its last record, so a test that depends on the current record has
// to position it again.
std::vector<std::string> ModuleFixture::Column(std::string_view field) {
    std::vector<std::string> values;
    tabledb::TLksTable& table = Table();
    for (table.First(); !table.Eof(); table.Next())
        values.push_back(table.FieldByName(field).AsString());
    return values;
}

}  // namespace lks::addresses::testing
