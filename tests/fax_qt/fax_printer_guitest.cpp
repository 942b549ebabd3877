// The fax printer: a letter printed within the program and through the CUPS back end comes
// out as one FXF file per job at the chosen resolution, matching the golden page; the link
// reports each job's start and end and serves only its own user.
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QLocalSocket>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "fax/fax_driver_link.h"
#include "fax/fax_page_raster.h"
#include "fax/fxf_file.h"
#include "fax/fxf_page_decoder.h"
#include "fax/pdf_fax_pages.h"
#include "fax/qt/fax_driver_interface.h"
#include "fax/qt/fax_printer.h"
#include "fax/qt/rich_text_fax.h"
#include "platform/owner_only_file.h"
#include "platform/qt/qt_printer_device.h"
#include "richtext/editor/qt/custom_rtf_edit.h"
#include "tests/fax/fax_pages.h"
#include "tests/fax_qt/fax_printer_support.h"
#include "tests/platform/owner_only_entries.h"
#include "tests/platform/scratch_folder.h"
#include "tests/qt_test_application.h"

namespace lks::fax {
namespace {

namespace fs = std::filesystem;
using testing::CompareWithTolerance;
using testing::FaxLetterRtf;
using testing::GoldenLetterPage;
using testing::ReadFaxPage;
using testing::RunEventsUntil;

// Follows a print job from either of its two routes to the FXF file: InProcessFaxPrinter is handed
// the link object itself, while the back end process and FaxLinkClient reach it through its
// socket. Events records the link's start and end callbacks in order, so a test can compare the
// whole sequence. The file name is set before the job starts, and Listen must precede a socket
// client. The link answers from this thread's event loop, so that loop has to keep running while
// the other side waits; RunBackend and FromClient see to it.
struct Events {
    std::vector<std::string> seen;
    void Watch(TFxFaxDriverInterface& link) {
        // The handlers capture this, so they go on writing to the object Watch was called on; a
        // copy of it would record nothing more.
        link.OnDocStart = [this](TFxFaxDriverInterface& l) {
            seen.push_back("start " + l.DocName());
        };
        link.OnDocEnd = [this](TFxFaxDriverInterface&) { seen.push_back("end"); };
    }
};

// Each TEST_P below runs once for Standard and once for Fine, with a new scratch folder each time.
class FaxPrinterTest : public ::testing::TestWithParam<FaxResolution> {
  protected:
    void SetUp() override { lks::testing::TestApplication(); }
    lks::testing::ScratchFolder scratch_;
};

TEST_P(FaxPrinterTest, ALetterPrintedInProcessIsOneFxfMatchingTheGoldenPage) {
    // No Listen here: printing in process does not go through the socket.
    TFxFaxDriverInterface link(scratch_.path());
    Events events;
    events.Watch(link);
    const fs::path file = link.SpoolFolder() / "letter.fxf";
    link.SetFileName(file.string());
    const InProcessFaxPrinter::Printed printed =
        InProcessFaxPrinter(link, GetParam()).Print("Letter to Ann", FaxLetterRtf());
    EXPECT_EQ(printed.file, file.string());
    EXPECT_EQ(printed.pages, 1);
    EXPECT_EQ(events.seen, (std::vector<std::string>{"start Letter to Ann", "end"}));
    // Lists the whole spool folder, the empty braces being the end iterator, so a leftover
    // temporary file would fail the test as surely as a missing fax.
    EXPECT_EQ(std::vector<fs::path>(fs::directory_iterator(link.SpoolFolder()), {}),
              std::vector<fs::path>{file});

    FxfReader reader;
    ASSERT_EQ(reader.Open(file.string()), 0);
    EXPECT_EQ(reader.Header().pageCount, 1);
    ASSERT_EQ(reader.SeekPage(1), 0);
    EXPECT_EQ(reader.PageHeader().Fine(), GetParam() == FaxResolution::Fine);
    const FaxPageRaster page = ReadFaxPage(file, 1, GetParam());
    // A Letter page is 11 inches high: 2156 lines at 196 an inch, 1078 at 98.
    EXPECT_EQ(page.Lines(), 11 * FaxLinesPerInch(GetParam()));
    // The new page is passed on only in the Fine run, because the golden page is stored at fine
    // resolution and the standard one is derived from it. When LKS_WRITE_GOLDEN is set, that run
    // compares the page with itself.
    const auto difference = CompareWithTolerance(
        page, GoldenLetterPage(GetParam(), GetParam() == FaxResolution::Fine ? &page : nullptr), 1);
    // Two blank pages would match perfectly, so a minimum of black is required first. The count
    // covers both pages.
    EXPECT_GT(difference.black, 2000);
    // Less than half a percent may lack a neighbour: with 4000 black pixels the limit is 20, so 19
    // pass and 20 fail.
    EXPECT_LT(difference.unmatched, difference.black / 200) << difference.unmatched;
}

TEST_P(FaxPrinterTest, TheBackEndTurnsAPrintedLetterIntoTheNamedFxf) {
    const fs::path backend = fs::path(LKS_TEST_BINARY_DIR) / "shell" / "larkspur-fax";
    ASSERT_TRUE(fs::exists(backend));
    // The letter as CUPS hands it on: the editor's print to a PDF file.
    const fs::path pdf = scratch_.path() / "letter.pdf";
    {
        // The block destroys the editor and the printer before the back end is given the PDF.
        richtext::TRtCustomRtfEdit edit;
        edit.SetText(FaxLetterRtf());
        platform::QtPrinterDevice printer(QString::fromStdString(pdf.string()));
        ASSERT_EQ(edit.PrintPages(printer, 1, 1000), 1);
    }
    // The link and the device URI below name the same folder; that is how the back end finds this
    // link's socket.
    TFxFaxDriverInterface link(scratch_.path());
    link.Listen();
    Events events;
    events.Watch(link);
    const fs::path file = link.SpoolFolder() / "job.fxf";
    link.SetFileName(file.string());
    // The job must belong to the user running the test, because the link turns other users away.
    const passwd* user = getpwuid(getuid());
    ASSERT_NE(user, nullptr);
    // The resolution option alone decides between fine and standard. The standard job carries a
    // second option as well, so the back end has to pick its own out of several.
    const std::string options = GetParam() == FaxResolution::Fine
                                    ? "Resolution=204x196dpi"
                                    : "Resolution=204x98dpi PageSize=Letter";
    // The arguments follow the CUPS order: job number, user, title, copies, options, file. The
    // title comes back as DocName in the start event.
    const int status = testing::RunBackend(
        backend, "larkspur-fax:" + scratch_.path().string(),
        {"7", user->pw_name, "Letter to Ann", "1", QString::fromStdString(options),
         QString::fromStdString(pdf.string())});
    EXPECT_EQ(status, 0);
    EXPECT_EQ(events.seen, (std::vector<std::string>{"start Letter to Ann", "end"}));
    FxfReader reader;
    ASSERT_EQ(reader.Open(file.string()), 0);
    EXPECT_EQ(reader.Header().pageCount, 1);
    ASSERT_EQ(reader.SeekPage(1), 0);
    EXPECT_EQ(reader.PageHeader().Fine(), GetParam() == FaxResolution::Fine);
    // Poppler draws the glyphs a little apart from the program's own drawing.
    const auto difference =
        CompareWithTolerance(ReadFaxPage(file, 1, GetParam()), GoldenLetterPage(GetParam()), 2);
    // Five percent may differ here, ten times the share allowed in process, and the radius is 2
    // instead of 1. With 4000 black pixels the limit is 200.
    EXPECT_LT(difference.unmatched, difference.black / 20) << difference.unmatched;
}

// The program and the back end each make what they write their owner's alone, whatever mask
// they were started with: the spool folder and the job's pages are the user's only, and the
// hand-over still works, both sides running as that user.
TEST(FaxBackendTest, TheHandedOverPagesAreTheUsersAloneAndStillReachTheProgram) {
    lks::testing::TestApplication();
    const fs::path backend = fs::path(LKS_TEST_BINARY_DIR) / "shell" / "larkspur-fax";
    ASSERT_TRUE(fs::exists(backend));
    lks::testing::ScratchFolder scratch;
    const fs::path runtime = scratch.path() / "run";
    // umask returns the mask it replaces, kept here to be restored after the run, since the mask
    // belongs to the whole process. Under 022 new folders are 0755 and new files at most 0644, so
    // owner-only modes cannot come from the starting mask.
    const mode_t before = ::umask(022);
    fs::create_directories(runtime);
    // Lies beside the runtime folder, not in it, so the check of entries below does not meet it.
    const fs::path pdf = scratch.path() / "letter.pdf";
    {
        richtext::TRtCustomRtfEdit edit;
        edit.SetText(FaxLetterRtf());
        platform::QtPrinterDevice printer(QString::fromStdString(pdf.string()));
        ASSERT_EQ(edit.PrintPages(printer, 1, 1000), 1);
    }
    // The program's side, under the rule its start sets.
    platform::MakeNewFilesOwnerOnly();
    // Built only once the owner-only rule is in force, so that whatever the link creates falls
    // under it.
    TFxFaxDriverInterface link(runtime);
    link.Listen();
    Events events;
    events.Watch(link);
    const fs::path file = link.SpoolFolder() / "job.fxf";
    link.SetFileName(file.string());
    // The back end starts under the usual mask.
    ::umask(022);
    const passwd* user = getpwuid(getuid());
    ASSERT_NE(user, nullptr);
    // A child process inherits its parent's mask, so the back end starts with 022 and has to
    // tighten it itself for the check below to hold.
    const int status =
        testing::RunBackend(backend, "larkspur-fax:" + runtime.string(),
                            {"8", user->pw_name, "Letter to Ann", "1", "Resolution=204x98dpi",
                             QString::fromStdString(pdf.string())});
    ::umask(before);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(events.seen, (std::vector<std::string>{"start Letter to Ann", "end"}));
    // Receives the number of entries looked at. An empty folder would also give an empty list of
    // offenders, so the count shows that there was something to check.
    int entries = 0;
    EXPECT_EQ(lks::testing::EntriesNotOwnersOnly(runtime, entries), std::vector<std::string>{});
    EXPECT_EQ(entries, 2);  // the spool folder and the job's pages
    FxfReader reader;
    ASSERT_EQ(reader.Open(file.string()), 0);
    EXPECT_EQ(reader.Header().pageCount, 1);
}

// Run as root for another user's job, the back end takes on that user's identity before it
// reaches for the program: the root-owned socket is closed to it.
TEST(FaxBackendTest, AnotherUsersJobRunsAsThatUser) {
    if (::geteuid() != 0) GTEST_SKIP() << "the back end keeps its user unless it runs as root";
    lks::testing::TestApplication();
    lks::testing::ScratchFolder scratch;
    const fs::path backend = fs::path(LKS_TEST_BINARY_DIR) / "shell" / "larkspur-fax";
    const fs::path pdf = scratch.path() / "job.pdf";
    // An empty file will do: the job is to be turned away before its pages matter.
    QFile(pdf.c_str()).open(QIODevice::WriteOnly);
    TFxFaxDriverInterface link(scratch.path());
    link.Listen();
    Events events;
    events.Watch(link);
    // Lets the other user pass through the folder to the socket. Without it the folder would
    // refuse first, with the same message, and the socket's own mode would go untested.
    fs::permissions(scratch.path(), fs::perms::others_exec, fs::perm_options::add);
    QString errors;
    const int status = testing::RunBackend(
        backend, "larkspur-fax:" + scratch.path().string(),
        {"8", "nobody", "Someone else's job", "1", "", QString::fromStdString(pdf.string())},
        &errors);
    EXPECT_EQ(status, 1);
    EXPECT_TRUE(errors.contains("Permission denied")) << errors.toStdString();
    EXPECT_TRUE(events.seen.empty());
    // The system refuses the connection by the socket's mode, so the link never sees it and its
    // own count stays at zero.
    EXPECT_EQ(link.RefusedConnections(), 0);
    // RunBackend overwrites errors on each run, so this text can come only from the second one.
    const QString unknown = "ERROR: the job's user no-such-user-here is unknown here";
    EXPECT_EQ(testing::RunBackend(
                  backend, "larkspur-fax:/",
                  {"9", "no-such-user-here", "Job", "1", "", QString::fromStdString(pdf.string())},
                  &errors),
              1);
    EXPECT_TRUE(errors.contains(unknown)) << errors.toStdString();
}

// Twelve pages, each with a bar lower than the page before: pdftoppm numbers them with two
// digits, and the FXF keeps their order.
TEST(PdfFaxPagesTest, EveryPageComesInOrder) {
    lks::testing::TestApplication();
    lks::testing::ScratchFolder scratch;
    const fs::path pdf = scratch.path() / "pages.pdf";
    {
        // Painter and writer end with the block, painter first, which completes the PDF before it
        // is read.
        QPdfWriter writer(QString::fromStdString(pdf.string()));
        writer.setPageSize(QPageSize(QPageSize::Letter));
        // At 72 dots an inch a unit is one point, so the bars can be placed in points on a page of
        // 612 by 792.
        writer.setResolution(72);
        QPainter painter(&writer);
        for (int page = 0; page < 12; ++page) {
            if (page > 0) writer.newPage();
            // The top moves down 50 points a page, from 40 to 590 on the twelfth, so the last bar
            // still fits and no two pages look alike.
            painter.fillRect(100, 40 + page * 50, 300, 20, Qt::black);
        }
    }
    const fs::path fxf = scratch.path() / "pages.fxf";
    EXPECT_EQ(WritePdfFax(pdf, fxf, FaxResolution::Standard), 12);
    // Starting at -1 makes the first page count too: a page without a bar leaves top at -1, which
    // is not greater.
    int lastTop = -1;
    for (int number = 1; number <= 12; ++number) {
        const FaxPageRaster page = ReadFaxPage(fxf, number, FaxResolution::Standard);
        int top = -1;
        // Searches one column downwards and stops at the first black dot. On a 1728-dot line this
        // is column 564, about 199 points in at 204 dots an inch, well inside the 300-point bar.
        for (int y = 0; y < page.Lines() && top < 0; ++y)
            if (page.Pixel(kFaxLineWidth / 2 - 300, y)) top = y;
        EXPECT_GT(top, lastTop) << "page " << number;
        lastTop = top;
    }
    // A PDF that cannot be read is an exception, not a page count of zero.
    EXPECT_THROW(WritePdfFax(scratch.path() / "missing.pdf", fxf, FaxResolution::Fine),
                 std::runtime_error);
}

INSTANTIATE_TEST_SUITE_P(Resolutions, FaxPrinterTest,
                         ::testing::Values(FaxResolution::Standard, FaxResolution::Fine),
                         [](const auto& info) {
                             // Gives the test names a readable ending in place of the parameter's
                             // index.
                             return info.param == FaxResolution::Fine ? "Fine" : "Standard";
                         });

// The link is already listening and watched when a test body starts. It lives on the test's
// thread, so a client call that waits for an answer has to run on another.
class FaxLinkTest : public ::testing::Test {
  protected:
    void SetUp() override {
        lks::testing::TestApplication();
        link_.Listen();
        events_.Watch(link_);
    }

    // Runs the back end's side on a thread while the link serves on this one.
    template <typename Result>
    Result FromClient(std::function<Result()> client) {
        // Called directly, the client would block the very thread that has to answer it. The
        // result is written before done is set and read after the join, so the two threads do not
        // touch it at once.
        std::atomic<bool> done = false;
        Result result{};
        std::thread thread([&] {
            result = client();
            done = true;
        });
        RunEventsUntil([&] { return done.load(); });
        // The wait above gives up after 30 seconds, but the thread uses this function's locals by
        // reference, so it has to be joined before they go.
        thread.join();
        return result;
    }

    lks::testing::ScratchFolder scratch_;
    // Takes its path from scratch_, which must therefore be declared first.
    TFxFaxDriverInterface link_{scratch_.path()};
    Events events_;
};

TEST_F(FaxLinkTest, TheSocketIsTheUsersOnly) {
    struct stat info {};
    ASSERT_EQ(::stat(link_.SocketPath().c_str(), &info), 0);
    // The mask strips the file type bits and leaves the permissions: read and write for the owner
    // on the socket, and the owner's full access to the folder below.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(link_.SpoolFolder().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    // A second link on the same folder may not take over a socket that is in use.
    EXPECT_THROW(TFxFaxDriverInterface(scratch_.path()).Listen(), std::runtime_error);
}

TEST_F(FaxLinkTest, AJobStartIsAnsweredAfterTheHandlerWhichMayRenameTheFile) {
    const fs::path renamed = link_.SpoolFolder() / "renamed.fxf";
    // Replaces the start handler set by Watch, so it has to record the event itself; the end
    // handler stays as it was.
    link_.OnDocStart = [&](TFxFaxDriverInterface& link) {
        events_.seen.push_back("start " + link.DocName());
        link.SetFileName(renamed.string());
    };
    FaxLinkClient client(scratch_.path());
    const auto file =
        FromClient<std::optional<fs::path>>([&] { return client.JobStart("Quarterly report"); });
    // The answer holds the name set inside the handler, which proves that the handler ran before
    // the reply was made.
    EXPECT_EQ(file, renamed);
    EXPECT_TRUE(FromClient<bool>([&] { return client.JobEnd(); }));
    // The client may be back before the link has handled the end event, so events run on until it
    // is recorded.
    RunEventsUntil([&] { return events_.seen.size() == 2; });
    EXPECT_EQ(events_.seen, (std::vector<std::string>{"start Quarterly report", "end"}));
}

TEST_F(FaxLinkTest, AnEmptyDocumentNameIsStillAnswered) {
    link_.SetFileName((link_.SpoolFolder() / "a.fxf").string());
    FaxLinkClient client(scratch_.path());
    EXPECT_TRUE(FromClient<std::optional<fs::path>>([&] { return client.JobStart(""); }));
    EXPECT_EQ(events_.seen, std::vector<std::string>{"start "});
}

TEST_F(FaxLinkTest, ANameOutsideTheSpoolFolderIsNotHandedOver) {
    // One level above the spool folder. The client gets no file name and finds the reason in
    // Error().
    link_.SetFileName((scratch_.path() / "outside.fxf").string());
    FaxLinkClient client(scratch_.path());
    EXPECT_FALSE(FromClient<std::optional<fs::path>>([&] { return client.JobStart("Job"); }));
    EXPECT_EQ(client.Error(), "the fax program refused the job");
}

TEST_F(FaxLinkTest, AnUnknownEventStopsTheLink) {
    // A plain socket stands in for FaxLinkClient, so that a message of the test's own making can
    // be sent.
    QLocalSocket socket;
    socket.connectToServer(QString::fromStdString(link_.SocketPath().string()));
    // A Unix socket connects as soon as the system queues the connection, so this succeeds before
    // the link's event loop has run.
    ASSERT_TRUE(socket.waitForConnected(2000));
    const auto bytes = FaxLinkMessage{9, {}}.Encode();
    socket.write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    socket.flush();
    // The message is read only while events run. The error quotes the event number 9, and the link
    // no longer listens afterwards.
    RunEventsUntil([&] { return !link_.LinkError().empty(); });
    EXPECT_EQ(link_.LinkError(), "Unknown incoming event encountered:9");
    EXPECT_FALSE(link_.Listening());
    EXPECT_TRUE(events_.seen.empty());
}

// A process of another user: refused by the socket's mode, and, with the socket opened to
// everyone, by the credential check.
TEST_F(FaxLinkTest, AnotherUserIsRefused) {
    if (::geteuid() != 0) GTEST_SKIP() << "a second user needs root to switch to";
    constexpr uid_t kNobody = 65534;
    // Opens the way through the folder only; the socket keeps 0600, so the first attempt tests
    // that mode alone.
    fs::permissions(scratch_.path(), fs::perms::others_exec | fs::perms::group_exec,
                    fs::perm_options::add);
    // A process that gives up root cannot take it back, so the switch is made in a child. Its exit
    // code is 0 when the job was refused, 1 when it was accepted and 3 when the switch failed; -1
    // means it did not exit normally.
    const auto jobFromNobody = [&]() -> int {
        const pid_t child = ::fork();
        if (child == 0) {
            // The group goes first, because after setuid the process no longer has the right to
            // change it. _exit keeps the child from running the exit handlers copied from the test
            // process.
            if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) ::_exit(3);
            FaxLinkClient client(scratch_.path());
            ::_exit(client.JobStart("Intruder") ? 1 : 0);
        }
        int status = -1;
        // WNOHANG keeps this thread free to run the link's events while the child waits for its
        // answer.
        RunEventsUntil([&] { return ::waitpid(child, &status, WNOHANG) == child; });
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    EXPECT_EQ(jobFromNobody(), 0);
    EXPECT_EQ(link_.RefusedConnections(), 0);
    // With the socket open to all, the connection itself now succeeds, and only the link's look at
    // the peer's user can refuse it. That refusal is counted, unlike the first.
    ASSERT_EQ(::chmod(link_.SocketPath().c_str(), 0666), 0);
    EXPECT_EQ(jobFromNobody(), 0);
    RunEventsUntil([&] { return link_.RefusedConnections() == 1; });
    EXPECT_EQ(link_.RefusedConnections(), 1);
    EXPECT_TRUE(events_.seen.empty());
}

}  // namespace
}  // namespace lks::fax
