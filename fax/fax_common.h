#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace lks::fax {

// The fax class of a modem, as kept in the common record.
enum class FaxClass : std::uint8_t {
    fcUnknown = 0,
    fcDetect = 1,
    fcClass1 = 2,
    fcClass2 = 3,
    fcClass2_0 = 4
};

// Option flags of a run.
namespace fax_option {
inline constexpr std::uint16_t kAbortNoConnect = 0x0001;
inline constexpr std::uint16_t kExitOnError = 0x0002;
inline constexpr std::uint16_t kSoftwareFlow = 0x0008;
}  // namespace fax_option

// Progress of a run: status codes 4801 to 4843.
namespace fax_status {
inline constexpr int kInitializing = 4801;
inline constexpr int kDialing = 4802;
inline constexpr int kBusyWaiting = 4803;
inline constexpr int kSendingPage = 4804;
inline constexpr int kSendingEop = 4805;
inline constexpr int kPageError = 4806;
inline constexpr int kPageAccepted = 4807;
inline constexpr int kConnecting = 4808;
inline constexpr int kWaitingForCall = 4820;
inline constexpr int kNoConnect = 4821;
inline constexpr int kAnswering = 4822;
inline constexpr int kCallIsFax = 4823;
inline constexpr int kGettingPage = 4824;
inline constexpr int kGettingEop = 4825;
inline constexpr int kGettingDocStatus = 4826;
inline constexpr int kGettingHangup = 4827;
inline constexpr int kGotHangupCode = 4828;
inline constexpr int kConnectionParams = 4840;
inline constexpr int kGotStationId = 4841;
inline constexpr int kUserAbort = 4842;
inline constexpr int kFinished = 4843;
}  // namespace fax_status

// The message text of a status code from 4801 to 4843; empty for any other code.
std::string FaxStatusText(int code);

// Log codes reported to the owner.
enum class FaxLogCode : std::uint8_t {
    kTransmitStart = 1,
    kTransmitOk = 2,
    kTransmitFailed = 3,
    kReceiveStart = 4,
    kReceiveOk = 5,
    kReceiveSkipped = 6,
    kReceiveFailed = 7
};

// Which status report of a run this is.
enum class FaxStatusKind : std::uint8_t { kNormal = 0, kFirst = 1, kLast = 2 };

// The owner of a fax engine (its component) hears of the run through these calls, made on
// the event loop's thread from inside the engine's own work; the finish alone arrives once
// the engine's current work has returned.
class FaxOwner {
  public:
    virtual ~FaxOwner() = default;
    // True when the owner put a next entry into the record.
    virtual bool OnNextFaxRequest() = 0;
    virtual void OnFaxStatus(FaxStatusKind kind) = 0;
    virtual void OnFaxLog(FaxLogCode code) = 0;
    // The receiver asks for the name of the file it is about to write.
    virtual void OnFileNameRequest() = 0;
    // The receiver asks whether to take the call; true accepts.
    virtual bool OnAcceptRequest() = 0;
    virtual void OnFaxError(int code) = 0;
    virtual void OnFaxFinish(int code) = 0;
};

inline constexpr std::size_t kStationIdLength = 20;
inline constexpr std::size_t kFaxPathLength = 255;
inline constexpr std::size_t kPhoneNumberLength = 40;
inline constexpr std::size_t kHeaderLength = 255;

// The common record of one fax engine, sender or receiver.
struct FaxCommonData {
    std::uint16_t status_interval = 1;  // seconds between status reports
    FaxOwner* owner = nullptr;

    bool sending = false;
    bool sending_cover = false;
    bool in_progress = false;

    int dial_attempts = 1;
    int dial_attempt = 0;              // the attempt being made, from 0
    std::int32_t dial_retry_wait = 0;  // ticks
    std::uint16_t options = 0;         // fax_option flags

    int status = 0;
    int error = 0;

    int current_page = 0;                // from 1
    int page_count = 0;                  // of the fax file
    int cover_count = 0;                 // 0 or 1
    std::int64_t bytes_transferred = 0;  // of the current page
    std::int64_t page_length = 0;        // of the current page, in bytes

    FaxClass fax_class = FaxClass::fcUnknown;
    std::string station_id;
    std::string remote_station_id;
    std::string destination_dir;  // receiver
    std::string fax_file_ext = "FXF";
    std::string fax_file;
    std::string cover_file;
    std::string phone_number;
    std::string header_title;
    std::string header_recipient;
    std::string header_sender;

    bool joined_temp_file = false;  // the send component joined several files into fax_file
    bool handler_registered = false;

    bool HasOption(std::uint16_t option) const { return (options & option) != 0; }
};

// A new record for an engine: the station ID cut to 20 characters, one dial attempt, no
// options, status reports every second, files with the extension "FXF".
FaxCommonData MakeFaxCommonData(std::string_view station_id, FaxOwner* owner);

// The reports of an engine to its owner; nothing happens without an owner.
bool RequestNextFax(const FaxCommonData& data);
void ReportFaxStatus(const FaxCommonData& data, bool first, bool last);
void ReportFaxLog(const FaxCommonData& data, FaxLogCode code);
void RequestFileName(const FaxCommonData& data);
bool RequestAccept(const FaxCommonData& data);
// Stores the code as the record's error and reports it.
void RecordFaxError(FaxCommonData& data, int code);

// The date and time texts of a header line.
struct HeaderClock {
    std::string date;  // the system's short date format
    std::string time;  // the system's long time format

    static HeaderClock At(std::chrono::system_clock::time_point when);
};

// The header template with its tags replaced, in one pass from left to right: a tag runs
// from "$" to the next blank (so "$D," is one tag) and gives way to its value, which is
// never scanned again. At most 255 characters.
//   $D date  $T time  $F HeaderSender  $I station ID  $N pages with the cover
//   $P the page being sent  $R HeaderRecipient  $S HeaderTitle  other: nothing
std::string ExpandHeaderTags(const FaxCommonData& data, std::string_view line,
                             const HeaderClock& clock);

enum class ReceivedFileNaming : std::uint8_t { kByCount, kByDate };

// The name of the next received file: "FAX" and a four-digit number (by count) or the
// month, the day and a four-digit number (by date), ".", FaxFileExt; the first number from
// 1 whose file does not exist, "NONAME.FXF" when all 9999 do; behind DestinationDir.
std::string ReceivedFaxFileName(const FaxCommonData& data, ReceivedFileNaming naming, int month,
                                int day, const std::function<bool(const std::string&)>& exists);

}  // namespace lks::fax
