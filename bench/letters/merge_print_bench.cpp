// Merge printing as a user runs it: a one-page letter with merge fields (the whole name, the
// whole address, the city) merged with every record of an address table of 10,000 records on
// disk, all letters printed into one PDF file: time, letters per second and the process's
// peak memory. Aim: at least ten times faster than LibreOffice's mail merge of the same
// letter and data, in under 300 MB.
//
// Beside it, LibreOffice's own mail merge (lo_mail_merge.py: the com.sun.star.text.MailMerge
// service, headless, through python3-uno) of the same letter, written as an .odt with
// database fields, over the same 10,000 records exported to CSV with the values our merge
// gives each field, into one PDF: the whole process (LibreOffice's start included), its peak
// memory with its children, and the ratio of its time to ours. Skipped when python3-uno or
// soffice is missing (scripts/install-deps --bench installs them).
//
// Measured once side by side on this machine (LibreOffice 7.4.7; the machine shared with other
// builds, load about 15 on 8 cores during LibreOffice's run): LibreOffice's merge took
// 3,260 s (54 minutes; 531 MB peak with its children; one PDF of 10,000 pages, 9.1 MB), and
// a 1,000-record run 92 s. Ours: 16.3 s right after, built with assertions on (614 letters a
// second, 93 MB peak, a 15 MB PDF), and 29 s in an earlier Release run under load: 110 to 200
// times LibreOffice's speed.
#include "addresses/address_data_module.h"
#include "addresses/address_dbi.h"
#include "addresses/address_formats.h"
#include "addresses/address_table.h"
#include "addresses/address_table_files.h"
#include "bench/record_fields.h"
#include "platform/scripted_dialogs.h"
#include "tabledb/session.h"
#include "tablestore/data_cursor.h"
#include "tablestore/data_directory.h"

#include "tests/shell/child_process.h"

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <QApplication>
#include <QFileInfo>
#include <QPrinter>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "letters/device_letter_printer.h"
#include "letters/merge_fields_form.h"
#include "letters/merge_print.h"
#include "letters/merge_records.h"
#include "platform/qt/qt_printer_device.h"
#include "richtext/editor/qt/custom_rtf_edit.h"

namespace lks::letters {
namespace {

namespace fs = std::filesystem;

constexpr int kRecords = 10'000;

class QuietHost final : public addresses::TAddressModuleHost {
  public:
    platform::Dialogs& Dialogs() override { return dialogs_; }
    void ShowCaption(const std::string& caption) override { benchmark::DoNotOptimize(caption); }

  private:
    platform::ScriptedDialogs dialogs_;
};

// A program folder with one address table of kRecords records, made once.
struct BenchFolder {
    BenchFolder() {
        std::string pattern = (fs::temp_directory_path() / "lks-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        programDir = pattern + "/";
        dataDir = programDir + "Data/";
        configDir = programDir + "Config/";
        fs::create_directories(dataDir);
        fs::create_directories(configDir);
        fs::create_directories(programDir + "work");
        tabledb::Session().SetPrivateDir(programDir + "work/");
        table = dataDir + "Addresses.dat";
        addresses::WithEngineSession([&](tablestore::TDataSession& session) {
            addresses::CreateAddressTable(session, table);
            tablestore::TDataDirectory* directory = session.OpenDirectory("", dataDir);
            {
                tablestore::TDataCursor cursor(*directory);
                cursor.SetTableName("Addresses.dat");
                cursor.SetExclusive(true);
                cursor.Open();
                std::vector<std::uint8_t> record(cursor.GetRecordSize());
                const auto put = [&](const char* field, const std::string& text) {
                    bench::PutFieldText(cursor, record, field, text);
                };
                for (int i = 0; i < kRecords; ++i) {
                    cursor.ClearRecordBuffer(record);
                    put("FIRST", "Given" + std::to_string(i));
                    put("INIT", i % 2 == 0 ? "B" : "");
                    put("LAST", "Family" + std::to_string(100000 + i));
                    put("ADDRESS1", std::to_string(i % 999 + 1) + " Main Street");
                    put("CITY", "Springfield");
                    put("STATE", "IL");
                    put("ZIP", std::to_string(60000 + i % 9999));
                    cursor.InsertRecord(record, false);
                }
            }
            session.CloseDirectory(directory);
        });
    }
    ~BenchFolder() {
        std::error_code ignored;
        fs::remove_all(programDir, ignored);
    }
    std::string programDir, dataDir, configDir, table;
};

struct Program {
    explicit Program(BenchFolder& folder)
        : programDir(folder.programDir),
          dataDir(folder.dataDir),
          configDir(folder.configDir),
          addressFileName(folder.table),
          formats(dialogs, "support@example.com") {
        formats.Load(configDir);
        module = std::make_unique<addresses::TDBIDM>(
            addresses::TAddressGlobals{programDir, dataDir, configDir, addressFileName,
                                       databaseMode, currentAddress, quickFilter, alphaTabActive,
                                       commaAfterCity, periodAfterInitial, printBlankLines},
            host);
        module->SetAddressFormats(&formats);
        module->OpenLastDatabase();
    }
    std::string programDir, dataDir, configDir, addressFileName;
    bool databaseMode = true, quickFilter = false, alphaTabActive = true;
    bool commaAfterCity = false, periodAfterInitial = false, printBlankLines = false;
    std::vector<std::string> currentAddress;
    platform::ScriptedDialogs dialogs;
    QuietHost host;
    addresses::TAddrFrmtObj formats;
    std::unique_ptr<addresses::TDBIDM> module;
};

// The letter: the address block, a salutation and three paragraphs of body text.
void WriteLetter(richtext::TRtCustomRtfEdit& editor) {
    InsertMergeField(editor, "<<Whole_Name>>", "WHOLE_NAME");
    editor.InputString(u"\r");
    InsertMergeField(editor, "<<Whole_Address>>", "WHOLE_ADDRESS");
    editor.InputString(u"\r\rDear ");
    InsertMergeField(editor, "<<Whole_Name>>", "WHOLE_NAME");
    editor.InputString(u",\r");
    for (int i = 0; i < 3; ++i) {
        editor.InputString(
            u"Thank you for your order of last week. The goods left our warehouse in ");
        InsertMergeField(editor, "<<City>>", "CITY");
        editor.InputString(
            u" this morning and should reach you within three working days. Should anything be "
            u"missing or damaged, please call us and we will send a replacement at once.\r");
    }
    editor.InputString(u"\rYours sincerely,\r\rThe Larkspur Mailings team\r");
}

// Peak resident memory of the process in bytes (VmHWM).
double PeakMemory() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) * 1024;
    return 0;
}

BenchFolder& Folder() {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "merge_print_bench";
    static char* argv[] = {name, nullptr};
    static QApplication app(argc, argv);
    static BenchFolder folder;
    return folder;
}

// Seconds our merge took; 0 until it ran.
double g_ourSeconds = 0;

void BM_MergeTenThousandLettersToOnePdf(benchmark::State& state) {
    BenchFolder& folder = Folder();
    Program program(folder);
    AddressTableRecords records(*program.module);
    richtext::TRtCustomRtfEdit editor;
    editor.resize(800, 600);
    editor.RtfText().SetOnMailMergeGetText(
        [&records](const std::string&, richtext::TRtMMInsertTextContents& request) {
            AnswerMergeRequest(records, request);
        });
    WriteLetter(editor);
    const std::string pdf = folder.programDir + "letters.pdf";
    int letters = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        platform::QtPrinterDevice printer(QString::fromStdString(pdf));
        DeviceLetterPrinter out(printer);
        MergePrint merge;
        letters = merge.Print(editor, records, out,
                              {.taggedOnly = false, .reformat = true, .title = "Letter"});
        if (letters != kRecords) state.SkipWithError("not every record was merged");
        g_ourSeconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    state.counters["letters_per_second"] =
        benchmark::Counter(letters, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["pdf_MB"] = QFileInfo(QString::fromStdString(pdf)).size() / (1024.0 * 1024.0);
    state.counters["peak_memory_MB"] = PeakMemory() / (1024 * 1024);
}
BENCHMARK(BM_MergeTenThousandLettersToOnePdf)->Unit(benchmark::kSecond)->Iterations(1);

// A CSV field, quoted, quotes doubled (RFC 4180).
std::string CsvField(std::string_view text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

// The table's records as the merge fills the letter's fields: WHOLE_NAME, WHOLE_ADDRESS (its
// lines separated by line feeds) and CITY.
void ExportRecords(BenchFolder& folder, const fs::path& csv) {
    Program program(folder);
    AddressTableRecords records(*program.module);
    std::ofstream out(csv, std::ios::binary);
    out << "WHOLE_NAME,WHOLE_ADDRESS,CITY\r\n";
    for (records.First(); !records.AtEnd(); records.Next()) {
        std::string address = BuildWholeAddress(records);
        while (!address.empty() && address.back() == '\r') address.pop_back();
        std::replace(address.begin(), address.end(), '\r', '\n');
        out << CsvField(BuildWholeName(records)) << ',' << CsvField(address) << ','
            << CsvField(records.FieldText("CITY")) << "\r\n";
    }
}

void BM_LibreOfficeMailMergeOfTheSameLetter(benchmark::State& state) {
    if (lks::testing::RunProgram({"/usr/bin/python3", "-c", "import uno"}) != 0 ||
        lks::testing::RunProgram({"soffice", "--version"}) != 0) {
        for (auto _ : state) {
        }
        state.SetLabel("skipped: needs soffice and python3-uno (scripts/install-deps --bench)");
        std::puts("LibreOffice's mail merge: skipped (python3-uno or soffice missing)");
        return;
    }
    BenchFolder& folder = Folder();
    const fs::path work = fs::path(folder.programDir) / "libreoffice";
    const fs::path csv = fs::path(folder.programDir) / "addresses.csv";
    ExportRecords(folder, csv);
    long peak = 0;
    double seconds = 0;
    for (auto _ : state) {
        fs::remove_all(work);
        const auto start = std::chrono::steady_clock::now();
        if (lks::testing::RunProgram(
                {"/usr/bin/python3", LKS_LO_MAIL_MERGE, csv.string(), work.string()}, &peak) != 0)
            state.SkipWithError("LibreOffice's mail merge failed");
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    std::error_code missing;
    state.counters["pdf_MB"] =
        static_cast<double>(fs::file_size(work / "letters.pdf", missing)) / (1024.0 * 1024.0);
    state.counters["peak_memory_MB"] = static_cast<double>(peak) / 1024.0;
    if (g_ourSeconds > 0) {
        state.counters["times_ours"] = seconds / g_ourSeconds;
        std::printf("LibreOffice's mail merge took %.1f s, %.1f times ours (%.1f s)\n", seconds,
                    seconds / g_ourSeconds, g_ourSeconds);
    }
}
BENCHMARK(BM_LibreOfficeMailMergeOfTheSameLetter)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
}  // namespace lks::letters
