// Every file the program writes into its data folder is its owner's alone, whatever the
// umask and the folder's mode: after a first start, after each kind of document, list,
// log, cover page and layout its writers make, and after the program closes.

#include "addresses/field_names.h"
#include "fax/cover_page.h"
#include "fax/fax_logs.h"
#include "labels/envelope_layout.h"
#include "labels/envelope_print_log.h"
#include "labels/label_kinds.h"
#include "labels/label_layout.h"
#include "labels/office_labels.h"
#include "letters/recent_files.h"
#include "program_fixture.h"
#include "reports/report_definition.h"
#include "reports/report_field_lists.h"
#include "richtext/document/rtf_text_io.h"

#include <sys/stat.h>

#include <fstream>
#include <string>
#include <vector>

namespace lks::shell {
namespace {

namespace fs = std::filesystem;

// Each regular file under the folder with a mode other than 0600, and how many there are.
std::vector<std::string> FilesNotOwnersOnly(const fs::path& folder, int& files) {
    std::vector<std::string> found;
    files = 0;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        struct stat info {};
        if (::lstat(entry.path().c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
        ++files;
        if ((info.st_mode & 0777) != 0600)
            found.push_back(fs::relative(entry.path(), folder).string() + " " +
                            std::to_string(info.st_mode & 0777));
    }
    return found;
}

class FileModesTest : public testing::ProgramTest {
  protected:
    FileModesTest() : oldMask_(::umask(022)) {}
    ~FileModesTest() override { ::umask(oldMask_); }

    // The files of the data folder that are not 0600, checked as each writer runs.
    void ExpectOwnersOnly(const std::string& after) {
        int files = 0;
        EXPECT_EQ(FilesNotOwnersOnly(Data(), files), std::vector<std::string>{}) << after;
        EXPECT_GT(files, 0) << after;
    }

    mode_t oldMask_;
};

TEST_F(FileModesTest, EveryWriterMakesFilesOnlyTheirOwnerMayUse) {
    fs::permissions(Data(), fs::perms(0755));
    Start();
    ExpectOwnersOnly("a first start");

    // A list an earlier version left readable by all is made the owner's when written again.
    std::ofstream(Data() / "MRUFILES.MRU") << "/home/u/old.rtf\n";
    fs::permissions(Data() / "MRUFILES.MRU", fs::perms(0644));
    letters::RecentFiles recent;
    recent.Add((Data() / "Letter.rtf").string());
    recent.Save(Data() / "MRUFILES.MRU");
    ExpectOwnersOnly("the recent-documents list");

    richtext::TRtRTFTextIo document;
    document.SaveToFile(Data() / "Letter.rtf");
    ExpectOwnersOnly("a document");

    fax::EnsureDefaultCoverPage(Data() / "Cover");
    fax::WriteFaxLogLines(Data() / "FAXSEND.LOG", {"sent", "done"});
    ExpectOwnersOnly("a cover page and a fax log");

    labels::LabelKindTable kinds(dialogs);
    kinds.SetLabelKindFile((Data() / "LABUSA.CFG").string(), false);
    kinds.EnsureLabelKindsLoaded();
    ASSERT_TRUE(kinds.SaveLabelKinds());
    labels::TlblUT office((Data() / "Config").string() + "/", dialogs);
    office.SaveToFile();
    labels::TLabelLayoutObj layout(dialogs);
    layout.Working() = kinds.Slot(0);
    ASSERT_TRUE(layout.SaveLayout((Data() / "Sheet~0~1.lbt").string()));
    labels::SaveEnvelopeLayout((Data() / "Envelope.env").string(), labels::EnvelopeTypeRecord{});
    labels::EnvelopePrintLogBook envelopes([] { return dataset::TDateTime{46000}; });
    envelopes.LoadLog(Data().string() + "/");
    const std::vector<std::string> lines{"Ann Smith", "1 Main St"};
    envelopes.AddLogEntry(lines, {});
    envelopes.SaveLog({});
    envelopes.ExportToFile(Data() / "EnvPrt.txt");
    ExpectOwnersOnly("label kinds, layouts and the envelope log");

    reports::TRptObj report;
    report.AddColumn("NAME", "Name");
    ASSERT_TRUE(report.SaveToFile(Data() / "People.rpc"));
    addresses::TFldObj names(dialogs);
    ASSERT_TRUE(reports::SaveReportFieldList(Data() / "Config" / "RptFlds.lst", {}, names));
    ExpectOwnersOnly("a report and its field list");

    program.reset();
    ExpectOwnersOnly("the program's close");
}

}  // namespace
}  // namespace lks::shell
