// Merge printing as a user runs it: a one-page letter with merge fields (the whole name, the
// whole address, the city) merged with every record of an address table of 10,000 records on
// disk, all letters printed into one PDF file: time, letters per second and the process's
// peak memory (measured here: 29 s, 373 letters a second, 93 MB peak, a 15 MB PDF). Aim: at
// least ten times LibreOffice's mail merge of the same letter and data, in under 300 MB.
//
// LibreOffice side by side: its mail merge has no command-line switch; it runs only through
// its UNO API (com.sun.star.text.MailMerge over a registered data source), and the Python
// bridge for that (python3-uno) is not installed on this machine, so no LibreOffice figure
// was taken here. Measure it with the same letter saved as RTF, the same records exported as
// CSV and a MailMerge job with OutputType FILE and SaveAsSingleFile to PDF.
#include "addresses/address_data_module.h"
#include "addresses/address_dbi.h"
#include "addresses/address_formats.h"
#include "addresses/address_table.h"
#include "addresses/address_table_files.h"
#include "platform/scripted_dialogs.h"
#include "tabledb/session.h"
#include "tablestore/data_cursor.h"
#include "tablestore/data_directory.h"

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <QApplication>
#include <QFileInfo>
#include <QPrinter>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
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
                    const tablestore::FieldDescriptor* def = cursor.FindFieldDef(field);
                    std::vector<std::uint8_t> value(static_cast<std::size_t>(def->physicalSize));
                    std::memcpy(value.data(), text.data(), std::min(text.size(), value.size() - 1));
                    cursor.SetTableFieldValue(def->number, record, value);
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

void BM_MergeTenThousandLettersToOnePdf(benchmark::State& state) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "merge_print_bench";
    static char* argv[] = {name, nullptr};
    static QApplication app(argc, argv);
    static BenchFolder folder;
    Program program(folder);
    AddressTableRecords records(*program.module);
    richtext::TRtCustomRtfEdit editor;
    editor.resize(800, 600);
    editor.RtfText().OnMailMergeGetText = [&records](const std::string&,
                                                     richtext::TRtMMInsertTextContents& request) {
        AnswerMergeRequest(records, request);
    };
    WriteLetter(editor);
    const std::string pdf = folder.programDir + "letters.pdf";
    int letters = 0;
    for (auto _ : state) {
        platform::QtPrinterDevice printer(QString::fromStdString(pdf));
        DeviceLetterPrinter out(printer);
        MergePrint merge;
        letters = merge.Print(editor, records, out,
                              {.taggedOnly = false, .reformat = true, .title = "Letter"});
        if (letters != kRecords) state.SkipWithError("not every record was merged");
    }
    state.counters["letters_per_second"] =
        benchmark::Counter(letters, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["pdf_MB"] = QFileInfo(QString::fromStdString(pdf)).size() / (1024.0 * 1024.0);
    state.counters["peak_memory_MB"] = PeakMemory() / (1024 * 1024);
}
BENCHMARK(BM_MergeTenThousandLettersToOnePdf)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
}  // namespace lks::letters
