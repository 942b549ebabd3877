/*
 * Turns an exception that reaches the application's handler into a log entry and, depending on the
 * settings, a message or an offer to send a report. The installed layer calls HandleException,
 * which guards against re-entry and contains failures, while Report does the steps in order: the
 * handler beneath, the observer, the log, the dialog. The free functions read message, class and
 * source position by rethrowing the exception_ptr and catching it again at once. Appending to a
 * file is serialized by one mutex for the whole process.
 */
#include "mail/exception_log.h"

#include <cxxabi.h>
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>
#include <typeinfo>

#include "platform/executable_path.h"
#include "platform/posix_io.h"
#include "platform/scope_guard.h"
#include "platform/source_position.h"
#include "platform/unique_fd.h"

namespace lks::mail {

namespace {

constexpr std::size_t kMaxStandardText = 1023;

// A function-local static is constructed on first use, even if that happens during the start-up of
// another translation unit, and its construction is thread-safe.
std::mutex& AppendLock() {
    static std::mutex lock;
    return lock;
}

// Maps a format to its own bit by its position in the enum: lfMessage is 3 and gives 8. Reordering
// the enum is harmless as long as masks are built only through here.
unsigned Bit(TXLogFormat format) {
    return 1u << static_cast<unsigned>(format);
}

// The demangler allocates its result with malloc, hence the free deleter. A name it cannot
// demangle is returned as it was given.
std::string Demangled(const char* name) {
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> text(
        abi::__cxa_demangle(name, nullptr, nullptr, &status), std::free);
    return status == 0 && text ? std::string(text.get()) : std::string(name);
}

std::string LocalTimeText(const char* format) {
    const time_t now = ::time(nullptr);
    tm local{};
    ::localtime_r(&now, &local);
    char text[64];
    // strftime returns 0 when the result does not fit the buffer, and the text is then empty
    // rather than cut.
    const std::size_t size = ::strftime(text, sizeof text, format, &local);
    return std::string(text, size);
}

// "Exception <class> in module <program>.\n<message>." cut to 1023 characters.
std::string StandardText(const std::exception_ptr& error) {
    std::string message = ExceptionMessage(error);
    std::string text = "Exception " + ExceptionClassName(error) + " in module " +
                       platform::CurrentExecutablePath("larkspur").filename().string() + ".\n" +
                       message;
    // The closing full stop is added only when the message lacks one, and before the cut, so a
    // long text may end without it.
    if (!message.empty() && message.back() != '.') text += '.';
    if (text.size() > kMaxStandardText) text.resize(kMaxStandardText);
    return text;
}

}  // namespace

// Rethrowing is the standard way to look inside an exception_ptr. A null pointer skips the throw
// and yields an empty message, as does an exception not derived from std::exception.
std::string ExceptionMessage(const std::exception_ptr& error) {
    try {
        if (error) std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        // The log's own reader: an exception of no known type has no message to give.
    }
    return {};
}

std::string ExceptionClassName(const std::exception_ptr& error) {
    try {
        if (error) std::rethrow_exception(error);
    } catch (const std::exception& e) {
        // typeid on a reference to a polymorphic class gives the dynamic type, so a derived
        // exception is named by its own class and not as std::exception.
        return Demangled(typeid(e).name());
    } catch (...) {
        // The log's own reader: any other type is named from the runtime's record of it.
        const std::type_info* type = abi::__cxa_current_exception_type();
        // A thrown int is named "int" this way. The runtime has no type record for a foreign
        // exception, which becomes "unknown".
        return type ? Demangled(type->name()) : "unknown";
    }
    return {};
}

std::string SourceText(const std::exception_ptr& error) {
    try {
        if (error) std::rethrow_exception(error);
    } catch (const std::exception& e) {
        const auto where = platform::SourcePositionOf(e);
        if (!where) return {};
        std::string text;
        const std::string unit = std::filesystem::path(where->file_name()).filename().string();
        if (!unit.empty()) text += " Unit:      " + unit + "\r\n";
        // Each part stands alone: an empty function name or a line number of 0 leaves out just its
        // own line.
        if (*where->function_name() != '\0')
            text += std::string(" ") + "Procedure: " + where->function_name() + "\r\n";
        if (where->line() > 0)
            text += std::string(" ") + "Line No: " + "  " + std::to_string(where->line());
        return text;
    } catch (...) {
        // The log's own reader: an exception of no known type has no source position.
    }
    return {};
}

// The default mask is 1 + 2 + 4 + 8 + 16 = 31, every format but lfSourceLine. The layer is the
// last member, so it is installed once the others exist and removed before they are destroyed.
TmyExceptionLog::TmyExceptionLog(std::string folder)
    : folder_(platform::WithTrailingSlash(std::move(folder))),
      log_file_(folder_ + "errorlog.log"),
      formats_(Bit(TXLogFormat::lfDate) | Bit(TXLogFormat::lfTime) |
               Bit(TXLogFormat::lfPhysAddress) | Bit(TXLogFormat::lfMessage) |
               Bit(TXLogFormat::lfSeparator)),
      // A layer of the program's exception handling, not an exception to throw.
      // NOLINTNEXTLINE(bugprone-throw-keyword-missing)
      layer_([this](const std::exception_ptr& error,
                    const platform::ApplicationExceptionHandler& below) {
          // The reference is kept only for the duration of this call; Finally clears it on every
          // way out, so a direct call of HandleException finds no handler beneath.
          below_ = &below;
          const platform::Finally forget([this] { below_ = nullptr; });
          HandleException(error);
      }) {}

TmyExceptionLog::~TmyExceptionLog() = default;

void TmyExceptionLog::SetLogFile(std::string_view path) {
    const std::string name = std::filesystem::path(path).filename().string();
    // "logs/app.log" becomes app.log in the log's folder. A path without a file name, such as
    // "logs/", empties the log file name, and Report then writes no entry.
    log_file_ = name.empty() ? std::string() : folder_ + name;
}

void TmyExceptionLog::SetFormat(TXLogFormat format, bool on) {
    formats_ = on ? formats_ | Bit(format) : formats_ & ~Bit(format);
}

bool TmyExceptionLog::HasFormat(TXLogFormat format) const {
    return (formats_ & Bit(format)) != 0;
}

// The parts follow a fixed order whatever order the formats were switched on in. Date and time are
// read separately, each from the current clock and not from when the exception was thrown.
std::string TmyExceptionLog::EntryText(const std::exception_ptr& error) const {
    std::string entry;
    if (HasFormat(TXLogFormat::lfDate)) entry += LocalTimeText("%x") + " ";
    if (HasFormat(TXLogFormat::lfTime)) entry += LocalTimeText("%X") + " ";
    // A thrown exception has no fault address here; crash entries carry theirs.
    if (HasFormat(TXLogFormat::lfMessage)) entry += "\r\nMessage: " + StandardText(error);
    if (HasFormat(TXLogFormat::lfSourceLine)) entry += SourceText(error);
    if (HasFormat(TXLogFormat::lfSeparator)) entry += "\r\n======\r\n";
    return entry;
}

void TmyExceptionLog::AppendText(std::string_view text) const {
    std::lock_guard lock(AppendLock());
    std::error_code ignored;
    // An error here is ignored because a folder that is really missing makes the open below fail,
    // and that failure is thrown.
    platform::CreateOwnerOnlyFolders(std::filesystem::path(log_file_).parent_path(), ignored);
    platform::UniqueFd fd(
        ::open(log_file_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600));
    if (!fd.IsOpen()) throw std::runtime_error("Cannot open file \"" + log_file_ + "\"");
    if (!platform::WriteFully(fd.Get(), std::as_bytes(std::span(text.data(), text.size()))))
        throw std::runtime_error("Write error on \"" + log_file_ + "\"");
}

void TmyExceptionLog::Show(std::string_view text) const {
    if (ShowMessage) ShowMessage(text);
}

void TmyExceptionLog::HandleException(const std::exception_ptr& error) {
    // An exception raised while another is being handled, for instance from a callback that runs
    // the event loop, is only shown. Reporting it in full could recurse without end.
    if (handling_) {
        Show(ExceptionMessage(error));
        return;
    }
    handling_ = true;
    // Whatever fails below, the next exception is handled again.
    platform::Finally clear_guard([this] { handling_ = false; });
    try {
        Report(error);
    } catch (...) {
        // A failure of the handler itself is shown as any error arising inside it is; it
        // never leaves the handler, which runs where nothing may throw (destructors, the
        // event loop).
        Show(ExceptionMessage(std::current_exception()));
    }
}

void TmyExceptionLog::Report(const std::exception_ptr& error) {
    // The handler beneath runs even when the log is inactive. If it throws, the remaining steps
    // are skipped and HandleException shows the new error instead.
    if (below_ != nullptr && *below_) (*below_)(error);
    if (OnException) OnException(error);
    // An inactive log shows the message whatever ErrorDialog says, and writes no entry.
    if (!Active) {
        Show(ExceptionMessage(error));
        return;
    }
    const std::string message = ExceptionMessage(error);
    if (!log_file_.empty()) {
        std::string entry = EntryText(error);
        bool accept = true;
        // Called outside the try below, so an exception from this callback ends the report: no
        // entry is written and no dialog follows.
        if (OnSaveException) OnSaveException(error, entry, accept);
        if (accept) {
            try {
                AppendText(entry);
            } catch (const std::exception& failure) {
                // A log that cannot be written (a full disk) keeps no entry; the error is
                // still shown below.
                std::fprintf(stderr, "larkspur: %s\n", failure.what());
            }
        }
    }
    switch (ErrorDialog) {
        case TXLogErrorDialog::edNone:
            break;
        case TXLogErrorDialog::edStandard:
            Show(message);
            break;
        case TXLogErrorDialog::edExtended: {
            ErrorReport report;
            report.error_text = " Error:     " + message;
            if (ShowSourceLine) {
                const std::string source = SourceText(error);
                if (!source.empty()) report.error_text += "\r\n" + source;
            }
            // The subject takes at most the first 30 bytes of the message; substr accepts a
            // shorter or empty one.
            report.subject = SendToEMailSubject + message.substr(0, 30);
            report.recipient = SendToEMail;
            report.log_file = log_file_;
            report.data_lines = DataLines;
            report.message = message;
            const std::string question =
                "An error has occured.\r\n\r\n" + message + "\r\n\r\n" +
                "If your computer is connected to the internet, " +
                "we would like to send the relevant information to our Program Support "
                "department." +
                "\r\n\r\n" + "Would you like to send the information?";
            // The report opens only if both callbacks are set and the question is answered with
            // true. Without AskToSend this mode shows nothing.
            if (AskToSend && AskToSend(question) && ShowReport) ShowReport(report);
            break;
        }
    }
}

}  // namespace lks::mail
