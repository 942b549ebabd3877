// The fax printer's CUPS back end: turns each job (a PDF, as the queue's filters hand it on)
// into one FXF file and tells the user's running program through the fax link.
//
//   larkspur-fax                                     lists the device for lpinfo
//   larkspur-fax job user title copies options [file]
//
// Device URI "larkspur-fax:/" looks for the program in the job user's run-time folder
// (/run/user/UID); "larkspur-fax:/FOLDER" in FOLDER. Run as root (mode 0700), the back end
// takes on the job user's identity before it touches any file of the job. The option
// "Resolution=204x98dpi" gives standard pages, anything else fine ones. What it makes is the
// job user's alone (umask 077), whatever mask CUPS started it with.

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "fax/fax_driver_link.h"
#include "fax/pdf_fax_pages.h"
#include "platform/owner_only_file.h"
#include "platform/posix_io.h"
#include "platform/private_folder.h"

namespace {

namespace fs = std::filesystem;
using namespace lks;

// The exit codes CUPS reads from a back end.
constexpr int kBackendOk = 0;
constexpr int kBackendFailed = 1;

int Fail(const std::string& why) {
    std::fprintf(stderr, "ERROR: %s\n", why.c_str());
    return kBackendFailed;
}

// Takes on the user's identity when running as root; false when that fails.
bool BecomeUser(const passwd& user) {
    if (::geteuid() != 0 || user.pw_uid == 0) return true;
    return ::initgroups(user.pw_name, user.pw_gid) == 0 && ::setgid(user.pw_gid) == 0 &&
           ::setuid(user.pw_uid) == 0 && ::setuid(0) != 0;
}

fs::path RuntimeFolder(std::string_view uri, uid_t uid) {
    std::string_view path;
    if (const std::size_t colon = uri.find(':'); colon != std::string_view::npos)
        path = uri.substr(colon + 1);
    while (path.size() > 1 && path.substr(0, 2) == "//") path.remove_prefix(1);
    if (path.empty() || path == "/") return fs::path("/run/user") / std::to_string(uid);
    return fs::path(path);
}

fax::FaxResolution ResolutionOption(std::string_view options) {
    return options.find("Resolution=204x98dpi") != std::string_view::npos
               ? fax::FaxResolution::Standard
               : fax::FaxResolution::Fine;
}

int PrintJob(int argc, char** argv) {
    const std::string userName = argv[2];
    const std::string title = argv[3];
    const std::string options = argv[5];
    // The job's file is readable only before the back end gives up root.
    platform::UniqueFd input(argc == 7 ? ::open(argv[6], O_RDONLY | O_CLOEXEC)
                                       : ::dup(STDIN_FILENO));
    if (!input.IsOpen()) return Fail("cannot read the print job");
    const passwd* user = ::getpwnam(userName.c_str());
    if (user == nullptr) return Fail("the job's user " + userName + " is unknown here");
    if (!BecomeUser(*user)) return Fail("cannot take on the identity of " + userName);
    const char* uri = std::getenv("DEVICE_URI");
    const fs::path runtime = RuntimeFolder(uri != nullptr ? uri : "", ::getuid());

    std::error_code ignored;
    fs::path temp = fs::temp_directory_path(ignored);
    if (ignored || ::access(temp.c_str(), W_OK) != 0) temp = "/tmp";
    platform::PrivateFolder work(temp, "larkspur-fax-job-");
    const fs::path pdf = work.File("job.pdf");
    {
        platform::UniqueFd out =
            platform::OpenFile(pdf, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (!out.IsOpen() || !platform::CopyToEnd(input.Get(), out.Get()))
            return Fail("cannot copy the print job");
    }
    fax::FaxLinkClient link(runtime);
    const std::optional<fs::path> fxf = link.JobStart(title);
    if (!fxf) return Fail(link.Error());
    std::fprintf(stderr, "INFO: Writing the fax pages to %s\n", fxf->c_str());
    int pages = 0;
    try {
        pages = fax::WritePdfFax(pdf, *fxf, ResolutionOption(options));
    } catch (const std::exception& error) {
        link.JobEnd();
        return Fail(error.what());
    }
    if (!link.JobEnd()) return Fail(link.Error());
    std::fprintf(stderr, "INFO: %d fax pages written\n", pages);
    return kBackendOk;
}

}  // namespace

int main(int argc, char** argv) {
    // The job's pages are the user's alone; the program reads them as that same user.
    platform::MakeNewFilesOwnerOnly();
    if (argc == 1) {
        std::printf("direct larkspur-fax \"FXF Fax Printer\" \"Larkspur fax printer\"\n");
        return kBackendOk;
    }
    if (argc < 6 || argc > 7) {
        std::fprintf(stderr, "Usage: %s job user title copies options [file]\n", argv[0]);
        return kBackendFailed;
    }
    try {
        return PrintJob(argc, argv);
    } catch (const std::exception& error) {
        return Fail(error.what());
    }
}
