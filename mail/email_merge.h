#pragma once

// A merged e-mail run: one message per recipient through the direct-delivery relay, each
// message personalised from its own address record, with the run's counters, result log,
// failures and history.

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lks::dataset {
class TDataSource;
}  // namespace lks::dataset

namespace lks::mail {

class TSmtpRelayServer;

// "\"name\" <address>", or "<address>" when the name is empty.
std::string FormatRecipient(std::string_view name, std::string_view address);
// The name between the first pair of quotation marks and the address between "<" and ">";
// either is empty when its marks are missing.
void SplitRecipient(std::string_view text, std::string& name, std::string& address);
// Replaces each occurrence of placeholder (found without regard to case) by value once; the
// inserted value is never searched again.
std::string ReplaceAllNoCase(std::string_view text, std::string_view placeholder,
                             std::string_view value);
// The result text of a relay code; dns is added to the text of a DNS server failure (-9).
std::string EmailResultText(int code, std::string_view dns);
// An address the relay can deliver to: local@domain in RFC 5321 syntax, ASCII, no blanks.
bool IsValidMailAddress(std::string_view address);
// Puts entry at the top of recent (an entry already there, compared without regard to
// case, moves up).
void RememberRecipient(std::vector<std::string>& recent, const std::string& entry);
// "mailto:" + to + "?subject=" + subject + "&body=" + the lines joined by CR LF, every
// character outside the unreserved set percent-encoded (UTF-8); at most maxLength
// characters, cut only between whole encoded characters.
std::string MailtoUrl(std::string_view to, std::string_view subject,
                      const std::vector<std::string>& lines, std::size_t maxLength = 255);
// Lines of a text, split at CR LF, LF or CR.
std::vector<std::string> SplitLines(std::string_view text);
// The text on one line: every run of CR and LF becomes one blank.
std::string OneLine(std::string_view text);
// Why a sender address is refused, or empty when it is one.
std::string SenderAddressProblem(std::string_view address);
// The result text of a recipient left out of a run because its address is none.
inline constexpr const char* kLeftOutText = "Failed: Not a valid e-mail address, left out";

// One recipient of a run; record identifies the address record the message is merged with
// (the table's bookmark of it; empty when the recipient has none).
struct MergeRecipient {
    std::string name;
    std::string address;
    std::vector<std::uint8_t> record;
};

// A placeholder of the message and the address-table field it stands for.
struct MergeField {
    std::string placeholder;
    std::string field;
    bool used = false;
};

// The address records the messages are merged with.
class MergeRecords {
  public:
    virtual ~MergeRecords() = default;
    // Makes the recipient's record current: by its identity when it has one, else the
    // record whose e-mail address is the recipient's exactly (without regard to case).
    // False when there is none.
    virtual bool SelectRecord(const MergeRecipient& recipient) = 0;
    virtual std::string FieldText(std::string_view field) = 0;
    virtual std::string WholeName() = 0;
    virtual std::string WholeAddress() = 0;
};

// One address-book entry as the e-mail form's book grid shows it.
struct BookEntryRow {
    int index = 0;
    bool tagged = false;
    std::string description;
    std::string firstLine;
    std::string address;
};

// Where a run's recipients come from: the address table (the records its filter lets
// through) or the current address book, and what the e-mail form's grids do with them.
class EmailAddressSource {
  public:
    virtual ~EmailAddressSource() = default;

    // --- The grids (a source without a table or book does nothing) ---
    // The address table as the database grid shows it; null when there is none.
    virtual dataset::TDataSource* TableSource() { return nullptr; }
    // The current record's field.
    virtual std::string CurrentField(std::string_view /*field*/) { return {}; }
    // Switches the current record's tag between "T" and empty.
    virtual void ToggleTag() {}
    // Orders the table by the field (failures keep the order it had).
    virtual void SortBy(std::string_view /*field*/) {}
    // Moves to the first record whose field of the current order begins with the text,
    // without regard to case; false (the record stays) when there is none.
    virtual bool FindOnIndex(std::string_view /*text*/) { return false; }
    // Moves to the first record whose field is exactly the value (case counts); false (the
    // record stays) when there is none.
    virtual bool LocateByField(std::string_view /*field*/, std::string_view /*value*/) {
        return false;
    }
    // On: the table lets through only records with an e-mail address; off: not. Restore:
    // the filter and the order as they were before the first SetEmailOnlyFilter and SortBy.
    virtual void SetEmailOnlyFilter(bool /*on*/) {}
    virtual void RestoreFilter() {}
    // The address book's entries (only those whose e-mail contains "@" when emailOnly).
    virtual std::vector<BookEntryRow> BookEntries(bool /*emailOnly*/) { return {}; }
    // Switches an entry's tag and saves the book.
    virtual void ToggleBookTag(int /*index*/) {}

    virtual bool IsAddressBook() = 0;
    // The records or entries there are.
    virtual int Count() = 0;
    virtual int CountTagged() = 0;
    // The file name of the open table or book.
    virtual std::string FileName() = 0;
    // Every record or entry with an e-mail address (only the tagged ones when taggedOnly),
    // in the current order, each with its record's identity.
    virtual std::vector<MergeRecipient> Recipients(bool taggedOnly) = 0;
};

class EmailMergeRun {
  public:
    explicit EmailMergeRun(TSmtpRelayServer& relay);
    ~EmailMergeRun();
    EmailMergeRun(const EmailMergeRun&) = delete;
    EmailMergeRun& operator=(const EmailMergeRun&) = delete;

    std::string senderName;
    std::string senderAddress;
    std::string subject;
    std::vector<std::string> body;
    bool copyToSender = false;
    int connections = 3;
    int timeOut = 60;
    // Built from the field-name table; the used flags are set as a run is prepared.
    std::vector<MergeField> mergeFields;
    MergeRecords* records = nullptr;

    // Whether the subject or the body uses a placeholder (sets the used flags).
    bool FindMergeFields();
    // The recipients that no address record matches (checked only when the message uses
    // placeholders and there are records): their placeholders would go empty.
    std::vector<MergeRecipient> WithoutRecord(const std::vector<MergeRecipient>& recipients);
    // Starts the run; raises what the relay raises ("Component is busy" during a run) before
    // anything of the last run is touched. The left-out recipients (addresses that are none)
    // go to the result log as failures, without being sent to.
    void Start(std::vector<MergeRecipient> recipients,
               const std::vector<MergeRecipient>& leftOut = {});
    void Abort();
    bool Busy() const;

    // Every recipient of the run, those left out included.
    int Total() const { return static_cast<int>(recipients_.size()) + leftOut_; }
    int Waiting() const { return waiting_; }
    int Good() const { return good_; }
    int Bad() const { return bad_; }
    // "Elapsed:  nn:ss" since the start.
    std::string ElapsedText() const;
    const std::vector<std::string>& Failures() const { return failures_; }
    // The failed recipients of the last run, each address once.
    std::vector<MergeRecipient> FailedRecipients() const;
    // The result log as the end of the run wrote it (or as it is being built).
    const std::vector<std::string>& RunLog() const { return runLog_; }
    // The latest status line ("Sending... (waiting acknowledgement)" or a result).
    const std::string& Status() const { return status_; }

    // After each change of the counters or the status.
    std::function<void()> OnChange;
    // After the end of a run, the result log complete.
    std::function<void(bool aborted)> OnFinished;

  private:
    void GetData(int index, std::string& headerTo, std::string& subjectLine,
                 std::vector<std::string>& lines);
    void AddFailure(const MergeRecipient& recipient, const std::string& text);
    void Processed(int index, int code);
    void Finished(bool aborted);
    std::string Merge(std::string line) const;

    TSmtpRelayServer& relay_;
    std::vector<MergeRecipient> recipients_;
    std::vector<MergeRecipient> failed_;
    std::vector<std::string> failures_;
    std::vector<std::string> runLog_;
    std::string status_;
    bool merged_ = false;
    int waiting_ = 0;
    int leftOut_ = 0;
    int good_ = 0;
    int bad_ = 0;
    std::chrono::steady_clock::time_point start_;
};

// The first lines of a result log: "Email transmission started: " and the time.
std::string NowText();
// Inserts the run's non-empty log lines at the top of history, then the separator line.
void AddRunToHistory(std::vector<std::string>& history, const std::vector<std::string>& runLog);
// Keeps the first maxLines lines.
void TrimToMaxLines(std::vector<std::string>& lines, int maxLines);

}  // namespace lks::mail
