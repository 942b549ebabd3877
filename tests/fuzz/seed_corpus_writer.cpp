// Writes the fuzz targets' seed corpora with the program's own writers:
//   fuzz_seed_writer <source folder>
// fills tests/<folder>/fuzz/corpus/ for the SQL statements, FXF files, table files, RTF
// documents and in-memory table files, and tests/transfer/fuzz/corpus_*/ for the files the
// import reads (the vCards and the page with spans are written here by hand: the program
// writes neither). The older backup sets come from the tests' set writer, as the program
// only reads them. Run it again when a format changes.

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
#include "tests/exchange/legacy_set_writer.h"
#include "transfer/dbase_writer.h"
#include "transfer/export_formats.h"
#include "transfer/export_table.h"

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

// Generates the seed files from small fixed samples, so that a fuzz run starts from well-formed
// input. main turns the source folder into one target folder per writer, and the writers do not
// depend on each other. Formats that can be written to a stream are built in memory; those that
// need a real file are written in a private work folder and read back with ReadBytes. All results
// end in WriteBytes, which replaces files of the same name and leaves other files in the corpus
// alone.
std::string ReadBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Creates missing folders first, which lets callers pass names with a subfolder such as
// "corpus_text/addresses.csv".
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
    // Files are numbered by position, statement1.sql to statement6.sql, so a statement added in
    // the middle shifts the names of those after it; add new ones at the end.
    int n = 0;
    for (const std::string_view statement : statements)
        WriteBytes(corpus / ("statement" + std::to_string(++n) + ".sql"), statement);
}

void WriteFaxFiles(const fs::path& corpus) {
    const platform::PrivateFolder work("lks-fuzz-seeds-");
    const std::string file = work.File("page.fxf").string();
    fax::WriteTextFax(file, "", "5551234");
    // Both faxes use the same work file, so the blank page has to be copied out before the letter
    // is written under that name.
    WriteBytes(corpus / "blank_page.fxf", ReadBytes(file));
    fax::WriteTextFax(file, "Dear Ann,\r\n\r\nthe order ships on Monday.\r\n", "5551234");
    WriteBytes(corpus / "short_letter.fxf", ReadBytes(file));
}

// The table-file target reads the data file, 0xFF 0x00 0xFF, then the BLOB file.
void WriteTableFiles(const fs::path& corpus) {
    const platform::PrivateFolder work("lks-fuzz-seeds-");
    const fs::path file = work.Path() / "ADDRESS.dat";
    // Creates the table on disk without any records; the files are read only once
    // WithEngineSession has returned.
    addresses::WithEngineSession(
        [&](tablestore::TDataSession& session) { addresses::CreateAddressTable(session, file); });
    // The length is given because the separator contains a zero byte; built from the bare literal,
    // the string would stop after the first 0xFF.
    const std::string separator("\xFF\x00\xFF", 3);
    // Taken before any row is appended, so this seed holds the structure alone.
    WriteBytes(
        corpus / "empty_table",
        ReadBytes(file) + separator + ReadBytes(addresses::CompanionFile(file.string(), ".blb")));
    {
        // The block ends the table's life before the files are read again below, and Close comes
        // before that, so the seed is not taken from a table still open for writing.
        tabledb::TLksTable table;
        table.SetTableName(file.string());
        table.Open();
        // The middle row has an empty NOTE between two filled ones, so the seed covers both kinds
        // of record.
        const char* rows[][3] = {{"Smith", "Ann", "Kept since 2019."},
                                 {"Jones", "Bob", ""},
                                 {"Adams", "Cid", "Call before noon."}};
        for (const auto& row : rows) {
            // Append opens a new record, the fields are set by name, and Post stores it; the order
            // must stay as it is for each row.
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

// Sends each text through the plain-text reader into a document and from there through the RTF
// writer. The source text is stored beside the result under the same number, so document1.rtf and
// document1.txt belong together.
void WriteDocuments(const fs::path& corpus) {
    // The second text adds what the first lacks: bytes above 0x7F (in Windows-1252 0xE9 is é and
    // 0x80 the euro sign), a tab, and a last paragraph without a line break.
    const std::string_view texts[] = {
        "Dear Ann,\r\n\r\nthe order ships on Monday.\r\n",
        "Caf\xE9 \x80 12\tTab\r\nSecond paragraph\r\n\r\nThird",
    };
    int n = 0;
    for (const std::string_view plain : texts) {
        richtext::TRtRTFText text;
        // The braces matter: with parentheses this line would declare a function instead of a
        // stream.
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
    // The fields are defined before Open and set by name below, so a renamed field must be changed
    // in both places.
    ds.FieldsDefinition().Add("LAST", FieldType::String, 30);
    ds.FieldsDefinition().Add("ID", FieldType::Integer);
    ds.FieldsDefinition().Add("SINCE", FieldType::Date);
    ds.FieldsDefinition().Add("NOTE", FieldType::Memo);
    ds.Open();
    std::ostringstream empty;
    // Saved before the first Append, which gives a file with four field definitions and no
    // records.
    ds.SaveToStream(empty);
    WriteBytes(corpus / "empty.mem", empty.str());
    const char* rows[][4] = {{"Smith", "1", "05/01/2019", "Kept"}, {"Jones", "2", "", ""}};
    for (const auto& row : rows) {
        ds.Append();
        ds.FieldByName("LAST").SetAsString(row[0]);
        ds.FieldByName("ID").SetAsString(row[1]);
        // A blank date is not assigned at all, whereas a blank NOTE is assigned as an empty
        // string; the Jones record therefore has both cases.
        if (*row[2] != '\0') ds.FieldByName("SINCE").SetAsString(row[2]);
        ds.FieldByName("NOTE").SetAsString(row[3]);
        ds.Post();
    }
    // A new stream, so that two_records.mem holds one complete save and not the empty one in front
    // of it.
    std::ostringstream two;
    ds.SaveToStream(two);
    WriteBytes(corpus / "two_records.mem", two.str());
}

// A few addresses as the exports write them: every column kind, a blank value, a text
// Windows-1252 has and one it does not, a line break in a memo.
void WriteImportFiles(const fs::path& corpus) {
    using namespace transfer;
    // Rows are matched to these columns by position, so a column added or moved here needs the
    // same change in both rows below.
    const std::vector<ExportColumn> columns = {
        {"LAST", ColumnKind::Text, 20}, {"CITY", ColumnKind::Text, 12},
        {"SINCE", ColumnKind::Date},    {"ID", ColumnKind::Integer},
        {"AMOUNT", ColumnKind::Number}, {"MEMBER", ColumnKind::Boolean},
        {"NOTE", ColumnKind::Memo}};
    const auto text = [](std::string_view t) { return ExportValue{false, std::string(t)}; };
    // The texts are UTF-8: "K\xC3\xB6ln" is Köln. In the last memo \xE2\x82\xAC is the euro sign,
    // which Windows-1252 has, and \xE4\xB8\x80 is U+4E00, which it has not.
    const std::vector<ExportRow> rows = {
        {text("O'Hara, \"Ann\""), text("K\xC3\xB6ln"), ExportValue{false, "05/01/2019", 2019, 1, 5},
         text("7"), text("12.5"), text("True"), text("Call first.\r\nNot on Mondays.")},
        {text("Jones"), ExportValue{}, ExportValue{}, text("-3"), ExportValue{}, text("False"),
         text("\xE2\x82\xAC \xE4\xB8\x80")},
    };
    // Each call returns a new reader with its own position starting at 0. An export reads its
    // source to the end, so each one needs a fresh source(); a shared one would leave the later
    // exports without rows. The readers refer to rows and must not outlive it.
    const auto source = [&rows] {
        return [&rows, at = std::size_t{0}](ExportRow& row) mutable {
            if (at == rows.size()) return false;
            row = rows[at++];
            return true;
        };
    };
    std::ostringstream csv;
    WriteCsvExport(csv, columns, source());
    WriteBytes(corpus / "corpus_text/addresses.csv", csv.str());
    std::ostringstream tabs;
    WriteTabTextExport(tabs, columns, source());
    WriteBytes(corpus / "corpus_text/addresses.txt", tabs.str());
    std::ostringstream page;
    WriteHtmlExport(page, columns, source(), "Addresses");
    WriteBytes(corpus / "corpus_html/addresses.html", page.str());
    // Mixes quoted and bare span attributes, cells without end tags, entities and a table inside a
    // cell. The byte 0xF6 is ö in the charset the page declares.
    WriteBytes(corpus / "corpus_html/spans.html",
               "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; "
               "charset=windows-1252\"></head><body><table><tr><th colspan=2>Name<th>City\r\n"
               "<tr><td rowspan=\"2\">Ann &amp; Bob<td>O&#39;Hara<td>K\xF6ln<br>Ring 3\r\n"
               "<tr><td>Smith<td><table><tr><td>inner</table></table></body></html>");

    const platform::PrivateFolder work("lks-fuzz-seeds-");
    const fs::path table = work.Path() / "ADDRESSES.DBF";
    WriteDbaseExport(table, columns, source());
    // The explicit length keeps the zero byte in the middle; the data file goes before the
    // separator and the .dbt file after it.
    const std::string separator("\xFF\x00\xFF", 3);
    WriteBytes(corpus / "corpus_dbase/addresses",
               ReadBytes(table) + separator + ReadBytes(work.Path() / "ADDRESSES.dbt"));

    // In the quoted-printable address =0D=0A is an encoded line break, while the "=" at the line's
    // end joins the next line to the same value.
    WriteBytes(corpus / "corpus_vcard/version21.vcf",
               "BEGIN:VCARD\r\nVERSION:2.1\r\nN:Smith;Ann;;Dr.;\r\nFN:Dr. Ann Smith\r\n"
               "ADR;HOME;PREF;ENCODING=QUOTED-PRINTABLE:;;Ring 3=0D=0A=\r\nHof 2;K=F6ln;;50667;"
               "Germany\r\nTEL;WORK;FAX:+49 221 555\r\nEMAIL;INTERNET:ann@example.com\r\n"
               "END:VCARD\r\n");
    // Uses bare LF line ends, escaped commas and line breaks, a NOTE folded onto a line that
    // starts with a space, a group prefix, and a second card without VERSION or N.
    WriteBytes(corpus / "corpus_vcard/version40.vcf",
               "BEGIN:VCARD\nVERSION:4.0\nFN:Bob Jones\nN:Jones;Bob;;;\nORG:Acme\\, Inc.;Sales\n"
               "ADR;TYPE=\"work,pref\":;;12 Main St\\nSuite 4;Springfield;IL;62701;United States "
               "of America\nTEL;VALUE=uri;TYPE=cell:tel:+1-555-0100\nNOTE:Two\\nlines\n folded"
               "\nitem1.EMAIL;PREF=1:bob@example.com\nEND:VCARD\nBEGIN:VCARD\nFN:Cid\nEND:VCARD\n");
}

// A plain set and one encrypted with the key the fuzz target restores with: a compressed
// file, a stored one and an empty one.
void WriteLegacySets(const fs::path& corpus) {
    using namespace exchange::testing;
    // The first text repeats the same name and street three times, which gives the compression
    // something to shorten.
    const std::vector<LegacyFile> files = {
        {"C:\\LARK\\DATA\\ADDRESS.DAT", "Smith|Ann|Ring 3|Smith|Bob|Ring 3|Smith|Cid|Ring 3"},
        {"C:\\LARK\\README.TXT", "plain text", 37000.5, false},
        {"C:\\LARK\\EMPTY.LOG", ""}};
    LegacySetOptions options;
    // Has to come before the key is set, as the same options object is then changed for the
    // encrypted set.
    WriteBytes(corpus / "plain_set", BuildLegacySet(files, options));
    options.key = "fuzz seed key";
    options.block_size = 16;
    WriteBytes(corpus / "encrypted_set", BuildLegacySet(files, options));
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
    // Gets the folder above the corpora, because WriteImportFiles adds corpus_text, corpus_html,
    // corpus_dbase and corpus_vcard itself.
    WriteImportFiles(tests / "transfer/fuzz");
    WriteLegacySets(tests / "exchange/fuzz/corpus");
    return 0;
}
