/*
 * Appends an entry to a log file when the program dies from one of a fixed set of signals.
 * InstallCrashSignalLog fills the global setup with paths, the load address and the time offset,
 * and only then registers OnCrash, which reads them. OnCrash finds the module that holds the
 * faulting instruction, builds the entry in a fixed buffer and asks addr2line in a child process
 * for the source position. After writing the entry it raises the signal again with the default
 * action, so the program still ends by that signal.
 */
#include "platform/crash_signal_log.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <ucontext.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <filesystem>

#include "platform/folders.h"

namespace lks::platform {

namespace {

// What the handler needs, prepared before any crash: it may not allocate.
struct CrashSetup {
    // The paths are null-terminated, and CopyTo cuts off what does not fit.
    char log_file[PATH_MAX] = {};
    char program[PATH_MAX] = {};
    // Empty when no addr2line was found; entries then lack the unit, procedure and line.
    char addr2line[PATH_MAX] = {};
    std::uintptr_t program_base = 0;
    long utc_offset_seconds = 0;  // local time's offset when the log was installed
};
CrashSetup setup;

constexpr std::array kSignals = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

// A small text buffer that never allocates.
class Text {
  public:
    void Add(const char* text) { Add(text, std::strlen(text)); }
    void Add(const char* text, std::size_t size) {
        // Text beyond the 4096 bytes is dropped silently, so an overlong entry loses its end.
        for (std::size_t i = 0; i < size && size_ < sizeof data_; ++i) data_[size_++] = text[i];
    }
    // Digits come out lowest first and are added in reverse. Zeros pad up to min_digits, which
    // must not exceed the digits array (16 on a 64-bit system): 0x1A2B with 8 gives "00001A2B".
    void AddHex(std::uintptr_t value, int min_digits) {
        char digits[2 * sizeof value];
        int n = 0;
        do {
            digits[n++] = "0123456789ABCDEF"[value & 0xF];
            value >>= 4;
        } while (value != 0 || n < min_digits);
        while (n > 0) Add(&digits[--n], 1);
    }
    void AddDecimal(unsigned value) {
        char digits[16];
        int n = 0;
        do {
            digits[n++] = static_cast<char>('0' + value % 10);
            value /= 10;
        } while (value != 0);
        while (n > 0) Add(&digits[--n], 1);
    }
    // Keeps only the last two decimal digits and pads with a zero: 7 gives "07".
    void AddTwoDigits(unsigned value) {
        const char digits[2] = {static_cast<char>('0' + value / 10 % 10),
                                static_cast<char>('0' + value % 10)};
        Add(digits, 2);
    }
    // Goes on after a partial write and gives up on an error, since a crashing program has nowhere
    // to report it.
    void WriteTo(int fd) const {
        std::size_t done = 0;
        while (done < size_) {
            const ssize_t n = ::write(fd, data_ + done, size_ - done);
            if (n <= 0) return;
            done += static_cast<std::size_t>(n);
        }
    }

  private:
    char data_[4096];
    std::size_t size_ = 0;
};

const char* SignalName(int signal) {
    switch (signal) {
        case SIGSEGV:
            return "SIGSEGV";
        case SIGBUS:
            return "SIGBUS";
        case SIGFPE:
            return "SIGFPE";
        case SIGILL:
            return "SIGILL";
        case SIGABRT:
            return "SIGABRT";
        default:
            return "signal";
    }
}

// Takes the program counter from the saved registers, which is the instruction that was running,
// not the memory it touched. Without a context, or on another processor, it falls back to si_addr.
std::uintptr_t FaultAddress(const siginfo_t* info, void* context) {
#if defined(__x86_64__)
    if (context)
        return static_cast<std::uintptr_t>(
            static_cast<ucontext_t*>(context)->uc_mcontext.gregs[REG_RIP]);
#elif defined(__aarch64__)
    if (context)
        return static_cast<std::uintptr_t>(static_cast<ucontext_t*>(context)->uc_mcontext.pc);
#endif
    return reinterpret_cast<std::uintptr_t>(info->si_addr);
}

// addr2line's "function\nfile:line\n" for the offset in module, read through a pipe.
std::size_t SourcePosition(const char* module, std::uintptr_t offset, char* out, std::size_t size) {
    if (setup.addr2line[0] == '\0') return 0;
    int pipe_fds[2];
    if (::pipe(pipe_fds) != 0) return 0;
    char address_text[32] = {};
    {
        // Spells the offset as addr2line expects it on its command line: 0x1234 becomes "0x1234".
        std::uintptr_t value = offset;
        char digits[2 * sizeof value];
        int n = 0;
        do {
            digits[n++] = "0123456789abcdef"[value & 0xF];
            value >>= 4;
        } while (value != 0);
        int at = 0;
        address_text[at++] = '0';
        address_text[at++] = 'x';
        while (n > 0) address_text[at++] = digits[--n];
    }
    // The child sends its output into the pipe and turns into addr2line; if that fails, _exit ends
    // it without running the program's exit handlers. The parent closes its own writing end first,
    // because read reports the end of the output only once no writer is left.
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(pipe_fds[1], STDOUT_FILENO);
        const int null_fd = ::open("/dev/null", O_WRONLY);
        if (null_fd >= 0) ::dup2(null_fd, STDERR_FILENO);
        char arg_f[] = "-f";
        char arg_c[] = "-C";
        char arg_e[] = "-e";
        char* argv[] = {setup.addr2line,           arg_f,        arg_c,  arg_e,
                        const_cast<char*>(module), address_text, nullptr};
        char* envp[] = {nullptr};
        ::execve(setup.addr2line, argv, envp);
        ::_exit(127);
    }
    ::close(pipe_fds[1]);
    std::size_t got = 0;
    if (child > 0) {
        for (ssize_t n; got < size && (n = ::read(pipe_fds[0], out + got, size - got)) > 0;)
            got += static_cast<std::size_t>(n);
        // Collects the child so that it does not remain as a zombie.
        int status = 0;
        ::waitpid(child, &status, 0);
    }
    ::close(pipe_fds[0]);
    return got;
}

// "mm/dd/yy hh:mm:ss " in local time, as the exception entries start. localtime_r may lock
// or read the zone files, so the offset taken at installation is applied by hand.
void AddLocalTime(Text& entry) {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    const long long local = static_cast<long long>(now.tv_sec) + setup.utc_offset_seconds;
    long long days = local / 86400;
    long long seconds = local % 86400;
    // Division truncates towards zero, so a time before 1970 needs a borrow: -3600 gives day 0 and
    // second -3600, corrected to day -1 and 82800, which is 23:00.
    if (seconds < 0) {
        seconds += 86400;
        --days;
    }
    // Days since 1970-01-01 to the civil date (the proleptic Gregorian calendar).
    days += 719468;
    // Years are counted here from 1 March, which puts the leap day last, in eras of 400 years or
    // 146097 days. Day 19782 shifts to 739250: era 5, day of era 8765, year of era 23, day of year
    // 365, month index 11. That is day 29 of month 2, and January and February belong to the next
    // civil year, so the result is 02/29/24.
    const long long era = (days >= 0 ? days : days - 146096) / 146097;
    const long long day_of_era = days - era * 146097;
    const long long year_of_era =
        (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
    const long long day_of_year =
        day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
    const long long month_index = (5 * day_of_year + 2) / 153;
    const long long day = day_of_year - (153 * month_index + 2) / 5 + 1;
    const long long month = month_index < 10 ? month_index + 3 : month_index - 9;
    const long long year = year_of_era + era * 400 + (month <= 2 ? 1 : 0);
    entry.AddTwoDigits(static_cast<unsigned>(month));
    entry.Add("/");
    entry.AddTwoDigits(static_cast<unsigned>(day));
    entry.Add("/");
    entry.AddTwoDigits(static_cast<unsigned>(year % 100));
    entry.Add(" ");
    entry.AddTwoDigits(static_cast<unsigned>(seconds / 3600));
    entry.Add(":");
    entry.AddTwoDigits(static_cast<unsigned>(seconds / 60 % 60));
    entry.Add(":");
    entry.AddTwoDigits(static_cast<unsigned>(seconds % 60));
    entry.Add(" ");
}

void OnCrash(int signal, siginfo_t* info, void* context) {
    const int saved_errno = errno;
    const std::uintptr_t address = FaultAddress(info, context);
    const char* module = "";
    std::uintptr_t base = 0;
    Dl_info where{};
    // NOLINTNEXTLINE(performance-no-int-to-ptr): dladdr takes the code address as a pointer
    if (::dladdr(reinterpret_cast<void*>(address), &where) != 0 && where.dli_fbase) {
        base = reinterpret_cast<std::uintptr_t>(where.dli_fbase);
        module = where.dli_fname ? where.dli_fname : "";
    }
    // The program itself goes by the full path read at installation, which addr2line can open from
    // any working directory. An address in no known module is also reported relative to the
    // program.
    if (base == setup.program_base || module[0] == '\0') {
        module = setup.program;
        base = setup.program_base;
    }
    // The load address differs from run to run; the offset does not. Address 0x7F0000001234 in a
    // module loaded at 0x7F0000001000 gives 0x234.
    const std::uintptr_t offset = address - base;

    Text entry;
    AddLocalTime(entry);
    entry.Add("Phys.addr: ");
    entry.AddHex(address, 8);
    entry.Add(" \r\nMessage: Signal ");
    entry.AddDecimal(static_cast<unsigned>(signal));
    entry.Add(" (");
    entry.Add(SignalName(signal));
    entry.Add(") in module ");
    entry.Add(module);
    entry.Add(" at ");
    entry.AddHex(offset, 8);
    entry.Add(".");

    char lines[1024];
    const std::size_t got = SourcePosition(module, offset, lines, sizeof lines);
    // The first line is the function and the second the position. With no output got is 0, nothing
    // is found and the source part is left out.
    const char* newline = static_cast<const char*>(std::memchr(lines, '\n', got));
    if (newline) {
        const char* file = newline + 1;
        const char* end = static_cast<const char*>(std::memchr(file, '\n', got - (file - lines)));
        // The second line may have been cut off by the buffer, so its end is then the end of what
        // was read.
        const char* last = end ? end : lines + got;
        const char* colon = nullptr;
        for (const char* p = file; p < last; ++p) {
            if (*p == ':') colon = p;
        }
        entry.Add("\r\n Unit:      ");
        entry.Add(file, static_cast<std::size_t>((colon ? colon : last) - file));
        entry.Add("\r\n Procedure: ");
        entry.Add(lines, static_cast<std::size_t>(newline - lines));
        if (colon) {
            const char* digits_end = colon + 1;
            while (digits_end < last && *digits_end >= '0' && *digits_end <= '9') ++digits_end;
            entry.Add("\r\n Line No:  ");
            entry.Add(colon + 1, static_cast<std::size_t>(digits_end - colon - 1));
        }
    }
    entry.Add("\r\n======\r\n");
    // Appending keeps earlier entries, and a newly created log is readable by its owner only. If
    // it can't be opened, the entry is lost but the signal is still raised below.
    const int fd = ::open(setup.log_file, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd >= 0) {
        entry.WriteTo(fd);
        ::close(fd);
    }
    errno = saved_errno;
    // Let the signal end the program as it would have.
    ::signal(signal, SIG_DFL);
    ::raise(signal);
}

// A non-zero result stops dl_iterate_phdr, so later libraries can't overwrite the base.
int NoteProgramBase(dl_phdr_info* info, std::size_t, void* base) {
    *static_cast<std::uintptr_t*>(base) = info->dlpi_addr;
    return 1;  // the first entry is the program itself
}

void CopyTo(char (&target)[PATH_MAX], const std::string& text) {
    // Clearing the target first and copying at most PATH_MAX - 1 bytes guarantees the terminating
    // null.
    std::memset(target, 0, sizeof target);
    std::memcpy(target, text.data(), std::min(text.size(), sizeof target - 1));
}

}  // namespace

void InstallCrashSignalLog(const std::string& log_file) {
    std::error_code ignored;
    // The handler creates the file but not its folder, so the folder has to exist beforehand.
    CreateOwnerOnlyFolders(std::filesystem::path(log_file).parent_path(), ignored);
    CopyTo(setup.log_file, log_file);
    // If the link can't be read, the path stays empty and the installation goes on.
    CopyTo(setup.program, std::filesystem::read_symlink("/proc/self/exe", ignored).string());
    setup.addr2line[0] = '\0';
    for (const char* candidate : {"/usr/bin/addr2line", "/bin/addr2line"}) {
        if (::access(candidate, X_OK) == 0) {
            CopyTo(setup.addr2line, candidate);
            break;
        }
    }
    ::dl_iterate_phdr(NoteProgramBase, &setup.program_base);
    const time_t now = ::time(nullptr);
    tm local{};
    ::localtime_r(&now, &local);
    // Seconds east of UTC, 3600 for UTC+1; this offset serves for the rest of the run.
    setup.utc_offset_seconds = local.tm_gmtoff;
    struct sigaction action {};
    action.sa_sigaction = OnCrash;
    // SA_SIGINFO passes the info and context that FaultAddress reads. SA_RESETHAND restores the
    // default action on entry and SA_NODEFER leaves the signal unblocked, so the same fault inside
    // the handler ends the program instead of looping.
    action.sa_flags = SA_SIGINFO | SA_RESETHAND | SA_NODEFER;
    sigemptyset(&action.sa_mask);
    // Registered last, because OnCrash may run from this moment on and needs the setup complete.
    for (int signal : kSignals) ::sigaction(signal, &action, nullptr);
}

}  // namespace lks::platform
