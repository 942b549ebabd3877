// Runs a fuzz target where libFuzzer is not at hand (GCC builds): every file given, or
// every file of a folder given, goes to LLVMFuzzerTestOneInput once; then random mutations
// of them go in until -runs or -max_total_time is reached. It takes libFuzzer's flags for
// these, so one command line serves both. A crash or an uncaught exception aborts; the input
// that did it is written to <artifact_prefix>crash-input first.

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <string_view>
#include <vector>

// Replays a fixed set of inputs through the fuzz target and then feeds it mutated copies, keeping
// the input that brings the process down. main parses the flags, sets crashPath, installs the
// signal handlers, loads the corpus and then sends each input through Run. Run and the handler
// share the globals current and crashPath: Run points current at the input for the length of one
// call, and the handler writes those bytes out. An uncaught exception takes the same path, because
// std::terminate ends in abort and so raises SIGABRT.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// The two limits combine: with runs=1000 and maxSeconds=5 the mutations end at whichever comes
// first, while runs=0 stops after the replay even when a time is given.
struct Options {
    long runs = -1;         // mutations after the replay; -1: none unless a time is given
    double maxSeconds = 0;  // 0: no time limit
    std::uint64_t seed = 1;
    std::size_t maxLength = 0;  // 0: twice the largest input, at least 4096
    std::string artifactPrefix = "./";
    std::vector<fs::path> inputs;
};

// The input under test, kept where the signal handler can write it out.
const Bytes* current = nullptr;
// Built by main before the handlers are installed, so that the handler only reads a finished
// string and needs no allocation.
std::string crashPath;

// Runs inside a signal handler, so it sticks to open, write and close on memory that already
// exists; stdio or a new allocation could deadlock if the crash came while their locks were held.
// It does nothing when no input is under test, for example if the crash comes while the corpus is
// loading.
void WriteCurrentInput() {
    if (current == nullptr || crashPath.empty()) return;
    const int fd = ::open(crashPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) return;
    const char* data = reinterpret_cast<const char*>(current->data());
    std::size_t left = current->size();
    // write may take fewer bytes than asked for, so the loop moves on by what was accepted and
    // gives up on an error or on zero.
    while (left > 0) {
        const ssize_t written = ::write(fd, data, left);
        if (written <= 0) break;
        data += written;
        left -= static_cast<std::size_t>(written);
    }
    ::close(fd);
    static constexpr char kNote[] = "fuzz-driver: the failing input is in ";
    (void)!::write(STDERR_FILENO, kNote, sizeof kNote - 1);
    (void)!::write(STDERR_FILENO, crashPath.data(), crashPath.size());
    (void)!::write(STDERR_FILENO, "\n", 1);
}

// Puts the default action back and raises the same signal again, so the process still dies of the
// original cause and the caller sees that in its exit status.
void OnFatalSignal(int signal) {
    WriteCurrentInput();
    ::signal(signal, SIG_DFL);
    ::raise(signal);
}

// The name carries its "=", so a bare "-runs" does not match and ends up among the ignored flags.
// An argument shorter than the name simply compares unequal, and value is left alone on a
// mismatch.
bool Flag(std::string_view arg, std::string_view name, std::string& value) {
    if (arg.substr(0, name.size()) != name) return false;
    value = std::string(arg.substr(name.size()));
    return true;
}

Options Parse(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        std::string value;
        if (Flag(arg, "-runs=", value)) {
            options.runs = std::stol(value);
        } else if (Flag(arg, "-max_total_time=", value)) {
            options.maxSeconds = std::stod(value);
        } else if (Flag(arg, "-seed=", value)) {
            options.seed = std::stoull(value);
        } else if (Flag(arg, "-max_len=", value)) {
            options.maxLength = std::stoul(value);
        } else if (Flag(arg, "-artifact_prefix=", value)) {
            // The prefix is joined to the file name as plain text: "out/" gives out/crash-input,
            // but "out" gives outcrash-input.
            options.artifactPrefix = value;
        } else if (!arg.empty() && arg.front() == '-') {
            std::fprintf(stderr, "fuzz-driver: %s is a libFuzzer flag it does not take; ignored\n",
                         argv[i]);
        } else {
            options.inputs.emplace_back(arg);
        }
    }
    return options;
}

// A file that cannot be opened yields an empty vector, which is then run like an empty input.
Bytes ReadFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Folders are read one level deep, and a path that does not exist is reported and skipped while
// the rest still run.
std::vector<Bytes> LoadCorpus(const std::vector<fs::path>& inputs) {
    std::vector<fs::path> files;
    for (const fs::path& input : inputs) {
        if (fs::is_directory(input)) {
            for (const auto& entry : fs::directory_iterator(input))
                if (entry.is_regular_file()) files.push_back(entry.path());
        } else if (fs::is_regular_file(input)) {
            files.push_back(input);
        } else {
            std::fprintf(stderr, "fuzz-driver: %s is not there\n", input.c_str());
        }
    }
    // Directory order is unspecified, and the mutator picks inputs by index. Without the sort the
    // same seed could give different mutations on another machine.
    std::sort(files.begin(), files.end());
    std::vector<Bytes> corpus;
    for (const fs::path& file : files) corpus.push_back(ReadFile(file));
    return corpus;
}

// Stores the address and no copy, so the caller's vector must outlive the call. The reset is
// reached only when the target returns, so after a crash current still names the culprit.
void Run(const Bytes& input) {
    current = &input;
    // An empty vector's data() may be null; the target gets a valid pointer either way.
    static const std::uint8_t kNothing = 0;
    LLVMFuzzerTestOneInput(input.empty() ? &kNothing : input.data(), input.size());
    current = nullptr;
}

// Every choice is drawn from one seeded generator, so adding, dropping or reordering a draw
// changes all later mutations for a given seed.
class Mutator {
  public:
    Mutator(std::uint64_t seed, std::size_t maxLength) : random_(seed), maxLength_(maxLength) {}

    // Works on a copy, so the corpus stays as loaded. Steps may grow the input past maxLength_;
    // the cut comes once at the end.
    Bytes Mutate(const std::vector<Bytes>& corpus) {
        Bytes bytes = corpus.empty() ? Bytes{} : corpus[Below(corpus.size())];
        const std::size_t steps = 1 + Below(4);
        for (std::size_t i = 0; i < steps; ++i) Step(bytes, corpus);
        if (bytes.size() > maxLength_) bytes.resize(maxLength_);
        return bytes;
    }

  private:
    // Gives 0 to n - 1. Without the check for zero, n - 1 would wrap to the largest size_t.
    std::size_t Below(std::size_t n) {
        return n == 0 ? 0 : std::uniform_int_distribution<std::size_t>(0, n - 1)(random_);
    }
    std::uint8_t Byte() { return static_cast<std::uint8_t>(Below(256)); }

    void Step(Bytes& bytes, const std::vector<Bytes>& corpus) {
        static constexpr std::array<std::uint8_t, 8> kEdges{0x00, 0x01, 0x7F, 0x80,
                                                            0xFE, 0xFF, '{',  '\\'};
        // An empty input can only take the two inserting cases, since the others index an existing
        // byte. Otherwise the draw is 0 to 7, and 7 lands in default.
        switch (Below(bytes.empty() ? 2 : 8)) {
            case 0:  // insert a few random bytes
            {
                const std::size_t at = Below(bytes.size() + 1);
                const std::size_t count = 1 + Below(8);
                Bytes fresh(count);
                for (auto& b : fresh) b = Byte();
                bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(at), fresh.begin(),
                             fresh.end());
                break;
            }
            case 1:  // splice in a piece of another input
            {
                if (corpus.empty()) break;
                const Bytes& other = corpus[Below(corpus.size())];
                if (other.empty()) break;
                const std::size_t from = Below(other.size());
                // Keeps the piece inside the other input: with 100 bytes and from = 90, min(10,
                // 64) is 10, so count is 1 to 10 and the end is at most 100.
                const std::size_t count = 1 + Below(std::min<std::size_t>(other.size() - from, 64));
                const std::size_t at = Below(bytes.size() + 1);
                bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                             other.begin() + static_cast<std::ptrdiff_t>(from),
                             other.begin() + static_cast<std::ptrdiff_t>(from + count));
                break;
            }
            case 2:  // flip a bit
                bytes[Below(bytes.size())] ^= static_cast<std::uint8_t>(1U << Below(8));
                break;
            case 3:  // a random byte
                bytes[Below(bytes.size())] = Byte();
                break;
            case 4:  // a byte at an edge
                bytes[Below(bytes.size())] = kEdges[Below(kEdges.size())];
                break;
            case 5:  // erase a range
            {
                const std::size_t at = Below(bytes.size());
                // May erase the last byte left; the next step then sees an empty input and is
                // limited to inserting.
                const std::size_t count = 1 + Below(std::min<std::size_t>(bytes.size() - at, 16));
                bytes.erase(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                            bytes.begin() + static_cast<std::ptrdiff_t>(at + count));
                break;
            }
            case 6:  // repeat a range
            {
                const std::size_t at = Below(bytes.size());
                const std::size_t count = 1 + Below(std::min<std::size_t>(bytes.size() - at, 16));
                // A copy is needed because vector::insert must not be given a range from the
                // vector itself.
                const Bytes piece(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                                  bytes.begin() + static_cast<std::ptrdiff_t>(at + count));
                bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(at), piece.begin(),
                             piece.end());
                break;
            }
            default:  // a little-endian counter or length nudged
            {
                const std::size_t at = Below(bytes.size());
                // Adds -7 to +8 and wraps within the byte, with no carry to its neighbour: 0x02
                // with a draw of 0 becomes 0xFB, and a draw of 7 changes nothing.
                bytes[at] = static_cast<std::uint8_t>(bytes[at] + 1 + Below(16) - 8);
                break;
            }
        }
    }

    std::mt19937_64 random_;
    std::size_t maxLength_;
};

}  // namespace

int main(int argc, char** argv) {
    const Options options = Parse(argc, argv);
    crashPath = options.artifactPrefix + "crash-input";
    for (const int signal : {SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL})
        ::signal(signal, OnFatalSignal);

    const std::vector<Bytes> corpus = LoadCorpus(options.inputs);
    for (const Bytes& input : corpus) Run(input);
    std::size_t maxLength = options.maxLength;
    if (maxLength == 0) {
        maxLength = 4096;
        // With a largest input of 3000 bytes the limit becomes 6000; with 1000 it stays at 4096.
        for (const Bytes& input : corpus) maxLength = std::max(maxLength, 2 * input.size());
    }

    // Started after the replay, so neither the time limit nor the printed time includes it.
    const auto start = std::chrono::steady_clock::now();
    const auto elapsed = [&] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    const bool timed = options.maxSeconds > 0;
    long runs = 0;
    if (options.runs != 0 && (options.runs > 0 || timed)) {
        Mutator mutator(options.seed, maxLength);
        // The clock is read only between runs, so one slow call can overrun the limit.
        while ((options.runs < 0 || runs < options.runs) &&
               (!timed || elapsed() < options.maxSeconds)) {
            const Bytes input = mutator.Mutate(corpus);
            Run(input);
            ++runs;
        }
    }
    std::fprintf(stderr, "fuzz-driver: %zu inputs replayed, %ld mutations in %.1f s\n",
                 corpus.size(), runs, elapsed());
    return 0;
}
