/*
 * Lets tests compare the document model with what LibreOffice makes of the same files. The fixture
 * documents are converted by an soffice process that uses a profile in a temporary folder, and
 * results are kept in a cache in the build folder. Lines and ModelLines bring converted text and
 * the model to the same list of lines, so that both can be compared directly.
 */
#include "tests/richtext_document/libreoffice_support.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

#include "tests/richtext_document/rtf_read_support.h"
#include "tests/shell/child_process.h"

namespace lks::richtext::testing {

namespace fs = std::filesystem;

// A file that cannot be opened gives an empty string, not an error.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<fs::path> RtfFixtureDocuments() {
    const fs::path fixtures = fs::path(LKS_TEST_SOURCE_DIR) / "tests/fixtures/rtf";
    std::vector<fs::path> sources;
    for (const auto& entry : fs::directory_iterator(fixtures)) {
        if (entry.path().extension() == ".fodt") sources.push_back(entry.path());
    }
    // Directory order is unspecified, so sorting keeps runs repeatable.
    std::sort(sources.begin(), sources.end());
    return sources;
}

// Drops what differs between text writers but is not content: a UTF-8 byte order mark, carriage
// returns at line ends and empty lines at the end. Empty lines in between stay.
std::vector<std::string> Lines(std::string text) {
    if (text.rfind("\xEF\xBB\xBF", 0) == 0) text.erase(0, 3);
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    while (!lines.empty() && lines.back().empty()) lines.pop_back();
    return lines;
}

// Joins the layout lines of a paragraph into one, since line breaks from layout are not part of
// the text, and removes the placeholder characters of objects.
std::vector<std::string> ModelLines(const TRtRTFText& text) {
    std::string all;
    for (const TParagraph* p = text.FirstPar(); p != nullptr; p = p->Next().get()) {
        std::u16string chars;
        for (const TLine* l = p->FirstLine().get(); l != nullptr; l = l->Next().get())
            chars += l->Text();
        std::erase(chars, kObjectChar);
        all += ToUtf8(chars);
        all += '\n';
    }
    return Lines(all);
}

// Returns only what the program wrote to standard output. The exit status is dropped, so a program
// that cannot start looks the same as one that printed nothing.
std::string ProgramOutput(const std::vector<std::string>& args) {
    int pipeFds[2];
    if (args.empty() || pipe(pipeFds) != 0) return {};
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const pid_t child = fork();
    if (child < 0) {
        close(pipeFds[0]);
        close(pipeFds[1]);
        return {};
    }
    if (child == 0) {
        dup2(pipeFds[1], STDOUT_FILENO);
        close(pipeFds[0]);
        close(pipeFds[1]);
        // execvp returns only on failure. _exit then leaves without flushing the output buffers
        // copied from the parent, which would otherwise be written twice.
        execvp(argv[0], argv.data());
        _exit(127);
    }
    // The parent has to close its own write end, or read would never see the end of the output.
    close(pipeFds[1]);
    std::string out;
    char buffer[4096];
    for (ssize_t n; (n = read(pipeFds[0], buffer, sizeof buffer)) != 0;) {
        if (n < 0) {
            if (errno == EINTR) continue;
            break;
        }
        out.append(buffer, static_cast<std::size_t>(n));
    }
    close(pipeFds[0]);
    int status = 0;
    // Collects the child so that it does not stay as a zombie; a signal only interrupts the wait,
    // so it is tried again.
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return out;
}

LibreOffice::LibreOffice() {
    char pattern[] = "/tmp/lks-soffice-XXXXXX";
    // mkdtemp writes the real name into the array, so it cannot be a string literal.
    if (mkdtemp(pattern) == nullptr) throw std::runtime_error("no temporary folder");
    dir_ = pattern;
}

LibreOffice::~LibreOffice() {
    std::error_code ec;
    // The error code form keeps a failed removal from throwing out of the destructor.
    fs::remove_all(dir_, ec);
}

int LibreOffice::Convert(const std::vector<fs::path>& files, const std::string& format,
                         const fs::path& folder) const {
    std::vector<std::string> args{
        "soffice",      "-env:UserInstallation=file://" + (dir_ / "profile").string(),
        "--headless",   "--norestore",
        "--convert-to", format,
        "--outdir",     folder.string()};
    for (const fs::path& f : files) args.push_back(f.string());
    // A first start on a new profile can end early (81 asks for a restart); one more run
    // then converts, while a real failure fails again.
    const int first = lks::testing::RunProgram(args);
    return first == 0 ? 0 : lks::testing::RunProgram(args);
}

// The cache key covers file name, format and content, so an edited fixture is converted again. The
// result is 0 when everything came from the cache.
int LibreOffice::ConvertCached(const std::vector<fs::path>& files, const std::string& format,
                               const fs::path& folder) const {
    const fs::path cache = fs::path(LKS_TEST_BINARY_DIR) / "libreoffice-cache";
    fs::create_directories(cache);
    fs::create_directories(folder);
    // A format may carry a filter name after a colon: "txt:Text" gives ".txt".
    const std::string extension = "." + format.substr(0, format.find(':'));
    std::vector<fs::path> cached;
    for (const fs::path& f : files) {
        const std::size_t key =
            std::hash<std::string>{}(f.filename().string() + '\n' + format + '\n' + ReadFile(f));
        cached.push_back(cache / (std::to_string(key) + "-" + f.stem().string() + extension));
    }
    // One process converts at a time; the others find its files.
    const int lock = open((cache / "lock").c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0644);
    if (lock >= 0) flock(lock, LOCK_EX);
    // Checked only after the lock is held, so files made by another process during the wait are
    // found. Closing the descriptor releases the lock.
    std::vector<fs::path> missing;
    for (std::size_t i = 0; i < files.size(); ++i)
        if (!fs::exists(cached[i])) missing.push_back(files[i]);
    int result = 0;
    if (!missing.empty()) {
        const fs::path made = dir_ / "cache-made";
        // Removes the output of an earlier call, so that an old file is not taken for a new result
        // and cached.
        fs::remove_all(made);
        result = Convert(missing, format, made);
        for (std::size_t i = 0; i < files.size(); ++i) {
            const fs::path out = made / files[i].filename().replace_extension(extension);
            std::error_code ec;
            if (fs::exists(out))
                fs::copy_file(out, cached[i], fs::copy_options::overwrite_existing, ec);
        }
    }
    if (lock >= 0) close(lock);
    for (std::size_t i = 0; i < files.size(); ++i) {
        std::error_code ec;
        // A file that was not converted is simply absent from the folder; the copy error is
        // ignored, and the caller has the converter's result to go by.
        fs::copy_file(cached[i], folder / files[i].filename().replace_extension(extension),
                      fs::copy_options::overwrite_existing, ec);
    }
    return result;
}

}  // namespace lks::richtext::testing
