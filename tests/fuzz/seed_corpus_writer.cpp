// Writes the fuzz targets' seed corpora with the program's own writers:
//   fuzz_seed_writer <source folder>
// fills tests/<folder>/fuzz/corpus/ for the SQL statements, FXF files, table files, RTF
// documents and in-memory table files. Run it again when a format changes.

#include "addresses/address_table.h"
#include "addresses/address_table_files.h"
#include "addresses/mem_dataset.h"
#include "dataset/field_type.h"
#include "fax/fax_text_document.h"
#include "platform/private_folder.h"
#include "richtext/document/document_reader.h"
#include "richtext/document/rtf_text.h"
#include "richtext/document/rtf_writer.h"
#include "tabledb/table.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <string_view>

namespace {

namespace fs = std::filesystem;
using namespace lks;

std::string ReadBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void WriteBytes(const fs::path& file, std::string_view bytes) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void WriteStatements(const fs::path& corpus) {
    const std::string_view statements[] = {
        "SELECT * FROM ADDRESS WHERE LAST = 'Smith' ORDER BY FIRST",
        "SELECT LAST, COUNT(*) FROM \"ADDRESS.DAT\" GROUP BY LAST HAVING COUNT(*) > 1",
        "SELECT UPPER(CITY) || ', ' || STATE AS PLACE FROM ADDRESS WHERE ZIP LIKE '9%'",
        "UPDATE ADDRESS SET TAG = 'X' WHERE CAST(ZIP AS INTEGER) BETWEEN 10000 AND 20000",
        "DELETE FROM ADDRESS WHERE LAST IS NULL OR TRIM(LAST) = ''",
        "INSERT INTO ADDRESS (LAST, FIRST) VALUES ('O''Hara', 'Ann')",
    };
    int n = 0;
    for (const std::string_view statement : statements)
        WriteBytes(corpus / ("statement" + std::to_string(++n) + ".sql"), statement);
}

void WriteFaxFiles(const fs::path& corpus) {
    const platform::PrivateFolder work("lks-fuzz-seeds-");
    const std::string file = work.File("page.fxf").string();
    fax::WriteTextFax(file, "", "5551234");
    WriteBytes(corpus / "blank_page.fxf", ReadBytes(file));
    fax::WriteTextFax(file, "Dear Ann,\r\n\r\nthe order ships on Monday.\r\n", "5551234");
    WriteBytes(corpus / "short_letter.fxf", ReadBytes(file));
}

// The table-file target reads the data file, 0xFF 0x00 0xFF, then the BLOB file.
void WriteTableFiles(const fs::path& corpus) {
    const platform::PrivateFolder work("lks-fuzz-seeds-");
    const fs::path file = work.Path() / "ADDRESS.dat";
    addresses::WithEngineSession(
        [&](tablestore::TDataSession& session) { addresses::CreateAddressTable(session, file); });
    const std::string separator("\xFF\x00\xFF", 3);
    WriteBytes(
        corpus / "empty_table",
        ReadBytes(file) + separator + ReadBytes(addresses::CompanionFile(file.string(), ".blb")));
    {
        tabledb::TLksTable table;
        table.SetTableName(file.string());
        table.Open();
        const char* rows[][3] = {{"Smith", "Ann", "Kept since 2019."},
                                 {"Jones", "Bob", ""},
                                 {"Adams", "Cid", "Call before noon."}};
        for (const auto& row : rows) {
            table.Append();
            table.FieldByName("LAST").SetAsString(row[0]);
            table.FieldByName("FIRST").SetAsString(row[1]);
            table.FieldByName("NOTE").SetAsString(row[2]);
            table.Post();
        }
        table.Close();
    }
    WriteBytes(
        corpus / "three_records",
        ReadBytes(file) + separator + ReadBytes(addresses::CompanionFile(file.string(), ".blb")));
}

void WriteDocuments(const fs::path& corpus) {
    const std::string_view texts[] = {
        "Dear Ann,\r\n\r\nthe order ships on Monday.\r\n",
        "Caf\xE9 \x80 12\tTab\r\nSecond paragraph\r\n\r\nThird",
    };
    int n = 0;
    for (const std::string_view plain : texts) {
        richtext::TRtRTFText text;
        std::istringstream in{std::string(plain)};
        richtext::TRtTextReader reader;
        (void)richtext::ReadDocument(text, reader, in);
        richtext::TRtRtfWriter writer;
        writer.SetSource(&text);
        std::ostringstream out;
        (void)writer.Execute(out);
        ++n;
        WriteBytes(corpus / ("document" + std::to_string(n) + ".rtf"), out.str());
        WriteBytes(corpus / ("document" + std::to_string(n) + ".txt"), plain);
    }
}

void WriteMemTables(const fs::path& corpus) {
    using dataset::FieldType;
    addresses::TMemDataSet ds;
    ds.FieldsDefinition().Add("LAST", FieldType::String, 30);
    ds.FieldsDefinition().Add("ID", FieldType::Integer);
    ds.FieldsDefinition().Add("SINCE", FieldType::Date);
    ds.FieldsDefinition().Add("NOTE", FieldType::Memo);
    ds.Open();
    std::ostringstream empty;
    ds.SaveToStream(empty);
    WriteBytes(corpus / "empty.mem", empty.str());
    const char* rows[][4] = {{"Smith", "1", "05/01/2019", "Kept"}, {"Jones", "2", "", ""}};
    for (const auto& row : rows) {
        ds.Append();
        ds.FieldByName("LAST").SetAsString(row[0]);
        ds.FieldByName("ID").SetAsString(row[1]);
        if (*row[2] != '\0') ds.FieldByName("SINCE").SetAsString(row[2]);
        ds.FieldByName("NOTE").SetAsString(row[3]);
        ds.Post();
    }
    std::ostringstream two;
    ds.SaveToStream(two);
    WriteBytes(corpus / "two_records.mem", two.str());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_seed_writer <source folder>\n");
        return 2;
    }
    const fs::path tests = fs::path(argv[1]) / "tests";
    WriteStatements(tests / "sql/fuzz/corpus");
    WriteFaxFiles(tests / "fax/fuzz/corpus");
    WriteTableFiles(tests / "tablestore/fuzz/corpus");
    WriteDocuments(tests / "richtext_document/fuzz/corpus");
    WriteMemTables(tests / "addresses/fuzz/corpus");
    return 0;
}
