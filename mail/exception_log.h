#pragma once

#include <array>
#include <exception>
#include <functional>
#include <string>
#include <string_view>

#include "platform/application_exception.h"
#include "platform/folders.h"

namespace lks::mail {

enum class TXLogFormat { lfDate, lfTime, lfPhysAddress, lfMessage, lfSeparator, lfSourceLine };
enum class TXLogErrorDialog { edNone, edStandard, edExtended };

// What the error-report dialog is handed.
struct ErrorReport {
    std::string error_text;  // " Error:     " and the message
    std::string subject;
    std::string recipient;
    std::string log_file;
    std::array<std::string, 5> data_lines;
    std::string message;
};

// Catches the exceptions that reach the application's handler, appends an entry for each
// to the log and offers an error report. Installs itself as the application's exception
// handler for its lifetime and passes every exception on to the handler it replaced.
class TmyExceptionLog {
  public:
    // folder: where LogFile is kept (platform::StateFolder).
    explicit TmyExceptionLog(std::string folder);
    ~TmyExceptionLog();
    TmyExceptionLog(const TmyExceptionLog&) = delete;
    TmyExceptionLog& operator=(const TmyExceptionLog&) = delete;

    bool Active = false;
    std::string SendToEMail;
    std::string SendToEMailSubject;
    TXLogErrorDialog ErrorDialog = TXLogErrorDialog::edExtended;
    bool ShowSourceLine = false;  // laShowSourceLine
    std::array<std::string, 5> DataLines;

    // The log keeps to its folder: only the file name of the path is taken.
    void SetLogFile(std::string_view path);
    const std::string& LogFile() const { return log_file_; }

    void SetFormat(TXLogFormat format, bool on);
    bool HasFormat(TXLogFormat format) const;

    // Seen first, for every exception; one that throws is only shown, not logged.
    std::function<void(const std::exception_ptr&)> OnException;
    // May rewrite the entry or refuse it (accept false).
    std::function<void(const std::exception_ptr&, std::string& log_text, bool& accept)>
        OnSaveException;
    // The user interface: the standard message box, the question and the report dialog.
    std::function<void(std::string_view message)> ShowMessage;
    std::function<bool(std::string_view question)> AskToSend;
    std::function<void(const ErrorReport&)> ShowReport;

    void HandleException(const std::exception_ptr& error);
    // Appends text as it stands, under a lock shared by every log of the process.
    void AppendText(std::string_view text) const;
    // The entry HandleException writes for the error, by the formats set.
    std::string EntryText(const std::exception_ptr& error) const;

  private:
    // Passes the error on, logs it and shows it (steps that may fail).
    void Report(const std::exception_ptr& error);
    void Show(std::string_view text) const;

    std::string folder_;
    std::string log_file_;
    unsigned formats_;
    bool handling_ = false;
    // The handler beneath the log's own, while an exception passes through it.
    const platform::ApplicationExceptionHandler* below_ = nullptr;
    platform::ApplicationExceptionLayer layer_;
};

// The message of an exception and its class name ("std::runtime_error").
std::string ExceptionMessage(const std::exception_ptr& error);
std::string ExceptionClassName(const std::exception_ptr& error);
// Where the exception was raised, when it carries its source position: " Unit:      " and the
// source file, " Procedure: " and the function, " Line No:  " and the line, each ending in
// CR LF but the last; empty otherwise.
std::string SourceText(const std::exception_ptr& error);

}  // namespace lks::mail
