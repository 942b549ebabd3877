// The help pages as the program ships them: every help context a window of the program carries
// has its page and section, and no page links to a page, section or picture that is missing.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/scripted_dialogs.h"
#include "shell/desktop_help_viewer.h"
#include "shell/help_contexts.h"
#include "tests/platform/scratch_folder.h"
#include "tests/shell/gui_app_support.h"

namespace lks::shell {
namespace {

namespace fs = std::filesystem;

// Every help context the windows of the program name, with the page and section it opens:
// the tabs, the forms' own contexts and the program's own numbers from 900 on.
const std::map<int, std::string> kContexts = {
    {4, "database.html#webzip"},
    {8, "labels.html#window"},
    {11, "envelopes.html#rename"},
    {13, "envelopes.html#printablearea"},
    {16, "documents.html#createletterhead"},
    {17, "documents.html#preview"},
    {29, "envelopes.html#papersize"},
    {30, "database.html"},
    {34, "documents.html#fonts"},
    {36, "database.html#grid"},
    {45, "database.html#quickfilter"},
    {47, "database.html#filters"},
    {51, "database.html#lists"},
    {52, "database.html#lists"},
    {53, "database.html#record"},
    {55, "database.html#record"},
    {56, "database.html#autozip"},
    {58, "updates.html#dbase"},
    {62, "reports.html#database"},
    {70, "envelopes.html"},
    {73, "envelopes.html#papersource"},
    {74, "envelopes.html#printers"},
    {76, "database.html#lists"},
    {78, "envelopes.html#margins"},
    {90, "envelopes.html#fonts"},
    {92, "envelopes.html#newenvelope"},
    {94, "envelopes.html#feed"},
    {95, "envelopes.html#adjust"},
    {96, "envelopes.html#layouts"},
    {101, "documents.html#editor"},
    {102, "labels.html#printing"},
    {113, "labels.html"},
    {114, "documents.html"},
    {129, "documents.html#openfile"},
    {166, "documents.html#templates"},
    {185, "documents.html#letterhead"},
    {187, "preferences.html"},
    {188, "preferences.html#general"},
    {192, "fax.html#history"},
    {228, "preferences.html#envelope"},
    {229, "database.html#formats"},
    {230, "preferences.html#addressformat"},
    {236, "documents.html#goto"},
    {239, "database.html#ziplookup"},
    {242, "documents.html#mergefields"},
    {244, "labels.html#formatting"},
    {246, "fax.html#which"},
    {247, "envelopes.html#printersettings"},
    {251, "import.html#text"},
    {252, "labels.html#utility"},
    {261, "envelopes.html#labelfonts"},
    {262, "preferences.html#addressoptions"},
    {279, "envelopes.html#log"},
    {288, "documents.html#record"},
    {289, "documents.html#play"},
    {294, "preferences.html#maillabel"},
    {295, "preferences.html#fax"},
    {304, "addressbook.html#newaddress"},
    {307, "reports.html#book"},
    {308, "addressbook.html#conversion"},
    {309, "export.html#text"},
    {310, "backup.html"},
    {321, "fax.html#dialer"},
    {325, "updates.html#download"},
    {326, "fax.html#cover"},
    {330, "documents.html#fontpreview"},
    {334, "addressbook.html"},
    {340, "addressbook.html#search"},
    {341, "updates.html#uninstall"},
    {342, "database.html#tobook"},
    {347, "fax.html#log"},
    {348, "fax.html#faxdata"},
    {351, "database.html#loadfilter"},
    {355, "preferences.html#documents"},
    {361, "reports.html#designer"},
    {362, "reports.html#list"},
    {376, "reports.html#fields"},
    {400, "spelling.html"},
    {kEmailFormHelp, "email.html#form"},
    {kEmailListHelp, "email.html#list"},
    {kEmailLogHelp, "email.html#log"},
    {kConnectionWizardHelp, "email.html#wizard"},
    {kFaxPrinterDriversHelp, "fax.html#drivers"},
    {kFaxViewerHelp, "fax.html#viewer"},
    {kGridColumnsHelp, "database.html#columns"},
    {kDuplicatesHelp, "database.html#duplicates"},
    {kFieldNamesHelp, "database.html#fieldnames"},
    {kQuickSearchHelp, "database.html#quicksearch"},
    {kSendFaxHelp, "fax.html#sendfax"},
    {kFaxNumberHelp, "fax.html#number"},
    {kImportWizardHelp, "import.html#wizard"},
    {kExportWizardHelp, "export.html#wizard"},
    {kContactImportHelp, "import.html#contacts"},
    {1000, "email.html#errorreport"},
};

// A file that cannot be opened gives an empty string, which callers see as a page with no sections
// and no links.
QString ReadFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// The sections (id="...") a page has.
std::set<QString> Sections(const QString& html) {
    std::set<QString> ids;
    // The word boundary keeps attributes such as grid="..." from matching. The backslash before
    // the last quote is needed by C++: a bracket directly followed by a quote would end the raw
    // string early.
    static const QRegularExpression id(R"(\bid="([^"]+)\")");
    for (auto it = id.globalMatch(html); it.hasNext();) ids.insert(it.next().captured(1));
    return ids;
}

// The links and pictures of the folder's pages that lead nowhere, as "page: target"; counts
// every link and picture in links.
std::vector<std::string> DeadLinks(const QDir& dir, int& links) {
    // Sorting by name makes the order of the reported dead links the same on each run.
    const QStringList pages = dir.entryList({"*.html"}, QDir::Files, QDir::Name);
    std::map<QString, std::set<QString>> sections;
    // Sections of all pages are gathered before links are checked, because a page may link to one
    // that comes later in the list.
    for (const QString& page : pages) sections[page] = Sections(ReadFile(dir.filePath(page)));
    static const QRegularExpression link(R"((?:href|src)="([^"]*)\")");
    std::vector<std::string> dead;
    for (const QString& page : pages) {
        for (auto it = link.globalMatch(ReadFile(dir.filePath(page))); it.hasNext();) {
            const QString target = it.next().captured(1);
            // Counted before the tests below, so web addresses and repeated targets count as well.
            ++links;
            const QUrl url(target);
            // Addresses on the internet open in the web browser.
            if (url.scheme() == "https" || url.scheme() == "http" || url.scheme() == "mailto")
                continue;
            // A bare "#here" has an empty path and means a section of the page it stands on.
            const QString file = url.path().isEmpty() ? page : url.path();
            // A target must have no scheme, stay in this one folder, exist there and, if it names
            // a section, have that section. A file without collected sections, such as a picture,
            // gets an empty set here, so a fragment on it counts as dead.
            const bool found = url.scheme().isEmpty() && !file.contains('/') &&
                               QFileInfo::exists(dir.filePath(file)) &&
                               (!url.hasFragment() || sections[file].count(url.fragment()) > 0);
            if (!found) dead.push_back((page + ": " + target).toStdString());
        }
    }
    return dead;
}

// The constructor opens each context of kContexts once and records the result, so the tests
// compare stored addresses and written pages without a viewer of their own.
class HelpPagesTest : public ::testing::Test {
  protected:
    HelpPagesTest() {
        testing::EnsureQtApp();
        // The viewer writes the pages that come with the program into the help folder.
        DesktopHelpViewer viewer(Folder(), dialogs);
        // Takes the place of the real opener: it keeps the address and reports success, so no
        // browser starts during the tests.
        viewer.SetOpener([this](const QUrl& url) {
            opened = url;
            return true;
        });
        viewer.ShowContents();
        for (const auto& [context, page] : kContexts) {
            viewer.ShowTopic(context);
            // The address is copied at once because the next ShowTopic overwrites opened.
            topics[context] = opened;
        }
    }
    // A subfolder of the scratch folder, so the pages can be told apart from anything else placed
    // there.
    QString Folder() const { return QString::fromStdString((scratch.path() / "help").string()); }

    lks::testing::ScratchFolder scratch;
    platform::ScriptedDialogs dialogs;
    QUrl opened;
    std::map<int, QUrl> topics;
};

TEST_F(HelpPagesTest, EveryHelpContextOpensItsPageAtASectionThatExists) {
    for (const auto& [context, page] : kContexts) {
        const QUrl& url = topics[context];
        const QString file = QFileInfo(url.toLocalFile()).fileName();
        // Rebuilds the table's notation from the address: a local file ending in labels.html with
        // the fragment window becomes "labels.html#window", the entry for context 8.
        const std::string shown =
            (file + (url.hasFragment() ? "#" + url.fragment() : QString())).toStdString();
        EXPECT_EQ(shown, page) << "help context " << context;
        const QString html = ReadFile(url.toLocalFile());
        // Stops the test here, since looking for a section in an empty page would only add a
        // misleading second failure.
        ASSERT_FALSE(html.isEmpty()) << "help context " << context << ": no page " << shown;
        // Entries without a fragment, such as context 30, need the page alone.
        if (url.hasFragment()) {
            EXPECT_TRUE(Sections(html).count(url.fragment()))
                << "help context " << context << ": no section " << shown;
        }
    }
    // The fixture keeps the dialogs it gave the viewer, so this covers the messages from opening
    // the contents and all the topics in the constructor.
    EXPECT_TRUE(dialogs.Messages().empty());
}

// Ties window names to the table: a window's context must be a key of kContexts, and the test
// above shows that those keys open an existing page and section. A window given a new context
// therefore needs an entry in the table too.
TEST_F(HelpPagesTest, EveryWindowWithAHelpContextHasOneTheTableKnows) {
    for (const char* window : {"MemoForm",
                               "GetFilterForm",
                               "QuickFilterForm",
                               "EnvFeedForm",
                               "NonTapiForm",
                               "WhichFaxForm",
                               "SendFaxForm",
                               "Email2form",
                               "EmailLogVuForm",
                               "ConnectionWizForm",
                               "FaxPrinterForm",
                               "SMIWizardDlg1",
                               "SMEWizardDlg1",
                               "GetImportFieldsForm",
                               "SelFieldsForm",
                               "ReportForm",
                               "BookReportForm",
                               "TBkUpRestoreForm",
                               "DnLoadForm",
                               "UninstWizForm",
                               "PrefForm"}) {
        // Zero stands for "no context", as the unknown name at the end of the test confirms, so a
        // misspelt or unregistered window fails here.
        const int context = WindowHelpContext(window);
        EXPECT_NE(context, 0) << window;
        EXPECT_TRUE(kContexts.count(context)) << window << " " << context;
    }
    EXPECT_EQ(WindowHelpContext("NoSuchForm"), 0);
}

TEST_F(HelpPagesTest, NoPageLinksToAMissingPageSectionOrPicture) {
    const QDir dir(Folder());
    // Without this lower bound an empty or half-written folder would pass, because a folder with
    // no pages has no dead links.
    ASSERT_GE(dir.entryList({"*.html"}, QDir::Files).size(), 16);
    int links = 0;
    EXPECT_EQ(DeadLinks(dir, links), std::vector<std::string>{});
    // Guards the check itself: if the link pattern stopped matching, the list of dead links would
    // be empty for the wrong reason.
    EXPECT_GT(links, 40);
    // Each page leads back to the contents.
    for (const QString& page : dir.entryList({"*.html"}, QDir::Files))
        EXPECT_TRUE(ReadFile(dir.filePath(page)).contains(R"(href="index.html")"))
            << page.toStdString();
}

// Tries DeadLinks on a page made for the purpose, so that an empty result for the real pages means
// something.
TEST(HelpPageLinks, ADeadLinkAMissingSectionAndAMissingPictureAreFound) {
    lks::testing::ScratchFolder scratch;
    const QDir dir(QString::fromStdString(scratch.path().string()));
    QFile page(dir.filePath("a.html"));
    ASSERT_TRUE(page.open(QIODevice::WriteOnly));
    // Six targets: a page and a picture that do not exist, a missing section of an existing page,
    // a section that is there, a web address and a file: address. The last is dead because of its
    // scheme, whether or not the file exists.
    page.write(R"(<h2 id="here">Here</h2><a href="b.html">b</a><img src="logo.png">)"
               R"(<a href="a.html#top">top</a><a href="#here">here</a>)"
               R"(<a href="https://example.org/">web</a><a href="file:///etc/passwd">out</a>)");
    // Closing writes out the buffered text, which DeadLinks reads through a QFile of its own.
    page.close();
    int links = 0;
    // Dead links come in the order they stand in the page.
    EXPECT_EQ(DeadLinks(dir, links),
              (std::vector<std::string>{"a.html: b.html", "a.html: logo.png", "a.html: a.html#top",
                                        "a.html: file:///etc/passwd"}));
    // Four dead targets plus the good section link and the web address, which is skipped but still
    // counted.
    EXPECT_EQ(links, 6);
}

}  // namespace
}  // namespace lks::shell
