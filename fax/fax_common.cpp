/*
 * Supplies what a fax sender and receiver share: status texts, reports to the owner, the page
 * header line and names for received files. The functions work on a FaxCommonData record passed in
 * and keep no state of their own. Reports go through the record's owner pointer, and a missing
 * owner turns them into no-ops or a "no". For a header, HeaderClock::At first fixes the date and
 * time texts, and ExpandHeaderTags then fills the template from them and the record.
 */
#include "fax/fax_common.h"

#include <cctype>
#include <cstdio>
#include <ctime>

namespace lks::fax {

std::string FaxStatusText(int code) {
    switch (code) {
        case fax_status::kInitializing:
            return "Initializing modem for fax processing";
        case fax_status::kDialing:
            return "Dialing";
        case fax_status::kBusyWaiting:
            return "Busy, waiting until redial...";
        case fax_status::kSendingPage:
            return "Sending page data";
        case fax_status::kSendingEop:
            return "Sending EOP";
        case fax_status::kPageError:
            return "Error sending page";
        case fax_status::kPageAccepted:
            return "Page accepted by remote";
        case fax_status::kConnecting:
            return "Connecting...";
        case fax_status::kWaitingForCall:
            return "Waiting for incoming call";
        case fax_status::kNoConnect:
            return "No connect on this call";
        case fax_status::kAnswering:
            return "Answering incoming call";
        case fax_status::kCallIsFax:
            return "Incoming call validated as fax";
        case fax_status::kGettingPage:
            return "Getting page data";
        case fax_status::kGettingEop:
            return "Getting end-of-page signal";
        case fax_status::kGettingDocStatus:
            return "Getting end-of-document status";
        case fax_status::kGettingHangup:
            return "Getting hangup command";
        case fax_status::kGotHangupCode:
            return "Got Class 2 FHNG code";
        case fax_status::kConnectionParams:
            return "Getting connection params";
        case fax_status::kGotStationId:
            return "Got called-station ID";
        case fax_status::kUserAbort:
            return "User abort";
        case fax_status::kFinished:
            return "Finished";
        // Codes in the gaps of the range, such as 4809, end up here as well.
        default:
            return {};
    }
}

FaxCommonData MakeFaxCommonData(std::string_view station_id, FaxOwner* owner) {
    FaxCommonData data;
    // substr takes at most 20 characters and accepts a shorter ID, even an empty one, unchanged.
    data.station_id = std::string(station_id.substr(0, kStationIdLength));
    data.owner = owner;
    return data;
}

// Without an owner the answer is false, meaning that no further entry was supplied.
bool RequestNextFax(const FaxCommonData& data) {
    return data.owner != nullptr && data.owner->OnNextFaxRequest();
}

void ReportFaxStatus(const FaxCommonData& data, bool first, bool last) {
    if (data.owner == nullptr) return;
    // A report flagged both first and last goes out as normal, since each case below requires the
    // other flag to be off.
    FaxStatusKind kind = FaxStatusKind::kNormal;
    if (first && !last) kind = FaxStatusKind::kFirst;
    if (last && !first) kind = FaxStatusKind::kLast;
    data.owner->OnFaxStatus(kind);
}

void ReportFaxLog(const FaxCommonData& data, FaxLogCode code) {
    if (data.owner != nullptr) data.owner->OnFaxLog(code);
}

void RequestFileName(const FaxCommonData& data) {
    if (data.owner != nullptr) data.owner->OnFileNameRequest();
}

bool RequestAccept(const FaxCommonData& data) {
    return data.owner != nullptr && data.owner->OnAcceptRequest();
}

void RecordFaxError(FaxCommonData& data, int code) {
    // Stored before the call, so an owner that looks at the record from inside OnFaxError already
    // finds the code there.
    data.error = code;
    if (data.owner != nullptr) data.owner->OnFaxError(code);
}

HeaderClock HeaderClock::At(std::chrono::system_clock::time_point when) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(when);
    std::tm local{};
    // Fills the caller's own structure, unlike localtime, which shares a static one.
    localtime_r(&seconds, &local);
    char date[64];
    char time[64];
    HeaderClock clock;
    // strftime returns 0 when the text does not fit and leaves the buffer's contents undefined, so
    // the text then stays empty. The formats follow the program's current C locale.
    if (std::strftime(date, sizeof date, "%x", &local) > 0) clock.date = date;
    if (std::strftime(time, sizeof time, "%X", &local) > 0) clock.time = time;
    return clock;
}

namespace {

// A cover counts as page 1 and moves the others up by one: page 1 of the file becomes "2". Without
// a cover the number is used as it is.
std::string PageTagValue(const FaxCommonData& data) {
    if (data.cover_count > 0)
        return data.sending_cover ? "1" : std::to_string(data.current_page + 1);
    return std::to_string(data.current_page);
}

std::string TagValue(const FaxCommonData& data, char letter, const HeaderClock& clock) {
    // The cast matters because toupper is undefined for negative char values; folding makes "$d"
    // equal to "$D".
    switch (std::toupper(static_cast<unsigned char>(letter))) {
        case 'D':
            return clock.date;
        case 'T':
            return clock.time;
        case 'F':
            return data.header_sender;
        case 'I':
            return data.station_id;
        case 'N':
            return std::to_string(data.page_count + data.cover_count);
        case 'P':
            return PageTagValue(data);
        case 'R':
            return data.header_recipient;
        case 'S':
            return data.header_title;
        default:
            return {};
    }
}

}  // namespace

std::string ExpandHeaderTags(const FaxCommonData& data, std::string_view line,
                             const HeaderClock& clock) {
    std::string result;
    std::size_t at = 0;
    // Stops once 255 characters are reached. A value can still overshoot that in its last step,
    // which is why the result is cut after the loop.
    while (at < line.size() && result.size() < kHeaderLength) {
        if (line[at] != '$') {
            result += line[at++];
            continue;
        }
        std::size_t end = line.find(' ', at);
        if (end == std::string_view::npos) end = line.size();
        // A "$" directly before a blank or at the end of the line has no letter and yields
        // nothing.
        const char letter = at + 1 < end ? line[at + 1] : '\0';
        result += TagValue(data, letter, clock);
        // Continues at the blank itself, which is copied as ordinary text: "$P of $N" on page 2 of
        // 3 without a cover gives "2 of 3".
        at = end;
    }
    if (result.size() > kHeaderLength) result.resize(kHeaderLength);
    return result;
}

std::string ReceivedFaxFileName(const FaxCommonData& data, ReceivedFileNaming naming, int month,
                                int day, const std::function<bool(const std::string&)>& exists) {
    std::string folder = data.destination_dir;
    if (!folder.empty() && folder.back() != '/') folder += '/';
    for (int number = 1; number <= 9999; ++number) {
        // The file extension is appended later, so the buffer holds only the short numbered part.
        // By count the first name is "FAX0001.FXF" with the default extension; by date, 7 March
        // gives "03070001.FXF".
        char name[32];
        if (naming == ReceivedFileNaming::kByCount)
            std::snprintf(name, sizeof name, "FAX%04d.", number);
        else
            std::snprintf(name, sizeof name, "%02d%02d%04d.", month % 100, day % 100, number);
        std::string path = folder + name + data.fax_file_ext;
        // The test gets the full path with its folder, and the lowest free number wins, so gaps
        // left by deleted files are filled again.
        if (!exists(path)) return path;
    }
    return folder + "NONAME.FXF";
}

}  // namespace lks::fax
