/*
 * Turns a PDF into one FXF fax file by way of page images. An external renderer writes a bitmap
 * for each page into a private folder; the bitmaps are then listed, sorted by name, read whole,
 * turned into fax rasters and appended to a single writer. The listing relies on the renderer
 * having ended, so the child process is waited for first. Problems on the way are thrown as
 * exceptions, and the caller gets the number of pages written.
 */
#include "fax/pdf_fax_pages.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "fax/fxf_file.h"
#include "platform/posix_io.h"
#include "platform/private_folder.h"

extern char** environ;

namespace lks::fax {

namespace fs = std::filesystem;

namespace {

// Runs the program with its output and errors on /dev/null; its exit status, or -1.
int Run(const std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    // The pointers borrow the characters of the arguments, which have to stay unchanged until the
    // program has been started.
    argv.reserve(arguments.size() + 1);
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    // The spawn call finds the end of the list by this null pointer.
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    const int started = ::posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0) return -1;
    int status = 0;
    // A signal can interrupt the wait before the child has ended, so EINTR waits again.
    while (::waitpid(child, &status, 0) < 0)
        if (errno != EINTR) return -1;
    // A child ended by a signal has no exit status and yields -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string ReadWholeFile(const fs::path& file) {
    const platform::UniqueFd fd = platform::OpenFile(file, O_RDONLY | O_CLOEXEC);
    std::optional<std::string> bytes;
    if (fd.IsOpen()) bytes = platform::ReadToEnd(fd.Get());
    if (!bytes) throw std::runtime_error("Cannot read the page image " + file.string());
    return *std::move(bytes);
}

}  // namespace

int WritePdfFax(const fs::path& pdf, const fs::path& fxf, FaxResolution resolution,
                std::string_view stationId) {
    platform::PrivateFolder pages("larkspur-fax-pages-");
    const std::string across = std::to_string(kFaxDotsPerInchX);
    const std::string down = std::to_string(FaxLinesPerInch(resolution));
    // The last argument is a name prefix: a document of 12 pages gives page-01.pbm to page-12.pbm
    // in the folder.
    const int status = Run({"pdftoppm", "-mono", "-rx", across, "-ry", down, pdf.string(),
                            (pages.Path() / "page").string()});
    if (status != 0)
        throw std::runtime_error(status < 0 ? "pdftoppm (poppler-utils) could not be started"
                                            : "pdftoppm could not render " + pdf.string());
    // pdftoppm numbers the pages with as many digits as the last one needs, so the names
    // sort in page order.
    std::vector<fs::path> files;
    for (const fs::directory_entry& entry : fs::directory_iterator(pages.Path()))
        if (entry.path().extension() == ".pbm") files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    if (files.empty()) throw std::runtime_error("The document has no pages");
    FxfWriter writer(fxf.string(), stationId, DosDateTimeNow());
    for (const fs::path& file : files)
        FaxPageRaster::FromPbm(ReadWholeFile(file), resolution).AppendTo(writer);
    // The writer is finished only after the last page has been appended.
    writer.Finish();
    return static_cast<int>(files.size());
}

}  // namespace lks::fax
