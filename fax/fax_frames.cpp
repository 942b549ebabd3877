/*
 * Builds and reads the T.30 frames of a Class 1 session, the commands and reports of Class 2
 * modems, and the byte stream of a page. The functions hold no state of their own: what a session
 * agrees on lives in FaxModemData. HandleHdlcFrame sorts a received frame and passes a DIS to
 * ReadRemoteCapabilities and a DCS to ReadNegotiatedParameters, which set speed, width and scan
 * time. BuildDcsFrame then announces those values, and StepDownSpeed lowers the speed from the
 * tables a DIS filled. For Class 2, ReadClass2Parameters fills the same fields from a text report.
 */
#include "fax/fax_frames.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cctype>
#include <cstdlib>
#include <iterator>

namespace lks::fax {

namespace {

// Upper limit in bytes for a training burst and for the padding of one coded line.
constexpr std::size_t kStagingBufferSize = 8192;

char Byte(std::uint8_t value) {
    return static_cast<char>(value);
}

// Octets past the end read as 0, so a short DIS or DCS counts as offering or choosing nothing
// beyond the basics instead of being read out of bounds.
std::uint8_t At(std::string_view bytes, std::size_t index) {
    return index < bytes.size() ? static_cast<std::uint8_t>(bytes[index]) : 0;
}

// Frame bytes with DLE doubled, then DLE ETX.
std::string Frame(std::initializer_list<std::uint8_t> head, std::string_view tail = {}) {
    std::string frame;
    // A DLE inside the frame has to be doubled, or the modem would take it and the byte after it
    // as a control sequence.
    const auto put = [&frame](std::uint8_t b) {
        frame += Byte(b);
        if (b == kDle) frame += Byte(kDle);
    };
    for (const std::uint8_t b : head) put(b);
    for (const char c : tail) put(static_cast<std::uint8_t>(c));
    // The end mark bypasses put: a doubled DLE here would be sent as data and the frame would not
    // end.
    frame += Byte(kDle);
    frame += Byte(kEtx);
    return frame;
}

// 20 characters: blanks for what the ID lacks, then its characters from last to first.
std::string ReversedStationId(std::string_view station_id) {
    // An ID over 20 characters loses its end. The cut has to come before the subtraction below,
    // which is unsigned and would wrap. "123" becomes 17 blanks followed by "321".
    station_id = station_id.substr(0, kStationIdLength);
    std::string id(kStationIdLength - station_id.size(), ' ');
    id.append(station_id.rbegin(), station_id.rend());
    return id;
}

// The data signalling rate field of DIS and DCS: bits 11 to 14 of the frame information
// (bits 2 to 5 of its second byte).
constexpr std::uint8_t kRateField = 0x3C;
// In a DIS, bit 12 offers V.27 ter (4800, 2400), bit 11 V.29 (9600, 7200), bits 11, 12 and
// 14 together add V.17 (14400 to 7200). In a DCS, bit 14 chooses V.17, and bits 11 and 12
// the rate within the recommendation.
constexpr std::uint8_t kBit11 = 0x04;
constexpr std::uint8_t kBit12 = 0x08;
constexpr std::uint8_t kBit14 = 0x20;
// These three values describe offers in a DIS: 0x08, 0x04 and 0x2C. In a DCS the same bits pick a
// single rate, so 0x04 there means 9600 and 0x08 means 4800.
constexpr std::uint8_t kV27Ter = kBit12;
constexpr std::uint8_t kV29 = kBit11;
constexpr std::uint8_t kV17 = kBit11 | kBit12 | kBit14;
// What a receiver offers up to each speed index: V.27 ter fall-back, V.27 ter, V.27 ter and
// V.29, and V.27 ter, V.29 and V.17 (12000 and 14400 come together with V.17).
constexpr std::array<std::uint8_t, 7> kDisRateBits{
    0, 0x00, kV27Ter, kV27Ter | kV29, kV27Ter | kV29, kV17, kV17};
// The rate a sender chooses, by speed index: V.27 ter at 2400 and 4800, V.29 at 7200 and
// 9600, V.17 at 12000 and 14400.
constexpr std::array<std::uint8_t, 7> kDcsRateBits{
    0, 0x00, kBit12, kBit11 | kBit12, kBit11, kBit14 | kBit12, kBit14};
// DCS scan-time bits by scan-time code, (standard, fine).
constexpr std::array<std::array<std::uint8_t, 2>, 8> kDcsScanBits{{{0x70, 0x70},
                                                                   {0x10, 0x10},
                                                                   {0x20, 0x10},
                                                                   {0x20, 0x20},
                                                                   {0x00, 0x20},
                                                                   {0x00, 0x00},
                                                                   {0x40, 0x00},
                                                                   {0x40, 0x40}}};
// Scan-time code of the DIS/DCS field value (octet 3 bits 4-6).
constexpr std::array<int, 8> kScanCodeOfField{5, 1, 3, 4, 7, 6, 2, 0};

// Both bits count: only the pattern 01 means 2048 pixels, so 10 and 11 are read as not wide.
bool IsWide(std::uint8_t scan) {
    return (scan & 0x03) == 0x01;
}

}  // namespace

// Marked as not final because the DCS follows in the same transmission and carries the final bit.
// The X bit marks the calling side.
std::string BuildTsiFrame(std::string_view station_id) {
    return Frame({kFrameAddress, kControlNotFinal, fcf::kTsi | fcf::kXBit},
                 ReversedStationId(station_id));
}

// The answering side's ID, hence no X bit; the DIS that follows it is the final frame.
std::string BuildCsiFrame(std::string_view station_id) {
    return Frame({kFrameAddress, kControlNotFinal, fcf::kCsi}, ReversedStationId(station_id));
}

// The speed must lie within the table, as it is used as an index unchecked in release builds. 0x42
// sets receiver operation and fine resolution, so speed index 6 gives 0x42 | 0x2C = 0x6E. 0xF9
// offers wide pages, unlimited length and scan field 7; its top bit announces the further octet,
// 0x00.
std::string BuildDisFrame(int speed_index) {
    assert(speed_index >= kLowestSpeed && speed_index <= kHighestSpeed);
    const auto rate =
        static_cast<std::uint8_t>(0x42 | kDisRateBits[static_cast<std::size_t>(speed_index)]);
    return Frame({kFrameAddress, kControlFinal, fcf::kDis, 0x00, rate, 0xF9, 0x00});
}

// Expects speed_index and scan_time_code to be settled already, as ReadRemoteCapabilities does
// from the DIS. For speed index 6, fine, wide and scan code 5, the rate octet is 0x02 | 0x20 |
// 0x40 = 0x62 and the scan octet 0x88 | 0x01 = 0x89.
std::string BuildDcsFrame(FaxModemData& modem) {
    assert(modem.speed_index >= kLowestSpeed && modem.speed_index <= kHighestSpeed);
    assert(modem.scan_time_code >= 0 && modem.scan_time_code <= 7);
    const bool fine = modem.resolution == '1';
    std::uint8_t rate = 0x02 | kDcsRateBits[static_cast<std::size_t>(modem.speed_index)];
    if (fine) rate |= 0x40;
    // Scan codes 2, 4 and 6 depend on the resolution: code 2 sends 0x20 for standard but 0x10 for
    // fine.
    std::uint8_t scan =
        0x88 | kDcsScanBits[static_cast<std::size_t>(modem.scan_time_code)][fine ? 1 : 0];
    if (modem.wide) scan |= 0x01;
    modem.tcf_modulation = SpeedOf(modem.speed_index).tcf_modulation;
    return Frame({kFrameAddress, kControlFinal, fcf::kDcs | fcf::kXBit, 0x00, rate, scan, 0x00});
}

std::string BuildResponseFrame(std::uint8_t fcf, bool final_frame) {
    return Frame({kFrameAddress, final_frame ? kControlFinal : kControlNotFinal, fcf});
}

std::string BuildSenderCommandFrame(std::uint8_t fcf) {
    return Frame({kFrameAddress, kControlFinal, static_cast<std::uint8_t>(fcf | fcf::kXBit)});
}

// At 9600 bit/s this gives 96 x 18 = 1728 bytes, which take 1.44 seconds on the line, close to the
// 1.5 seconds of T.30. Zero bytes need no DLE doubling, and no DLE ETX is added here.
std::string BuildTcf(std::int32_t connect_bps) {
    const std::size_t length =
        std::min<std::size_t>(static_cast<std::size_t>(connect_bps / 100) * 18, kStagingBufferSize);
    return std::string(length, '\0');
}

// Rebuilds the remote's speed table from nothing, so no speed of an earlier DIS survives, then
// picks the highest speed that both sides have and DesiredBPS allows. With a rate field of 0x0C,
// the remote gets indexes 1 to 4; if the local modem can do all six and 14400 is desired, index 4
// (9600) is chosen.
void ReadRemoteCapabilities(FaxModemData& modem, std::uint8_t rate, std::uint8_t scan) {
    modem.remote_speeds = {};
    // The two V.27 ter speeds are marked whatever the rate field says, so there is a common ground
    // to fall back to.
    modem.remote_speeds[1] = modem.remote_speeds[2] = true;
    switch (rate & kRateField) {
        case kV29:
        case kV27Ter | kV29:
            modem.remote_speeds[3] = modem.remote_speeds[4] = true;
            break;
        case kV17:
            modem.remote_speeds[3] = modem.remote_speeds[4] = true;
            modem.remote_speeds[5] = modem.remote_speeds[6] = true;
            break;
        default:  // V.27 ter, its fall-back, and the codes T.30 leaves unused or reserved
            break;
    }

    // The lowest speed is the fallback and is not checked against the tables or the desired limit,
    // so UseSpeed gets a valid index in any case.
    int chosen = kLowestSpeed;
    for (int index = kHighestSpeed; index > kLowestSpeed; --index) {
        if (modem.local_speeds[static_cast<std::size_t>(index)] &&
            modem.remote_speeds[static_cast<std::size_t>(index)] &&
            SpeedOf(index).bits_per_second <= modem.DesiredBPS()) {
            chosen = index;
            break;
        }
    }
    modem.remote_fine = (rate & 0x40) != 0;
    modem.remote_wide = IsWide(scan);
    modem.error_correction = false;
    // The three-bit field is not the scan code itself. Octet 0xF9 holds field 7, which maps to
    // code 0, and kDcsScanBits turns code 0 back into 0x70, the same field.
    modem.scan_time_code = kScanCodeOfField[static_cast<std::size_t>((scan >> 4) & 0x07)];
    modem.UseSpeed(chosen);
}

void ReadNegotiatedParameters(FaxModemData& modem, std::uint8_t rate, std::uint8_t scan) {
    // The speed index of each rate code and, for V.17 at 9600 and 7200, its own modulations
    // (long training for TCF, short for the pages).
    struct Rate {
        int index;
        const char* tcf_modulation;
        const char* page_modulation;
    };
    Rate chosen{kLowestSpeed, nullptr, nullptr};
    // Here the bits name one rate instead of a set of offers. A rate octet of 0x62 masks to 0x20,
    // which is index 6 (14400), and its bit 0x40 makes the page fine.
    switch (rate & kRateField) {
        case kBit12:
            chosen.index = 2;
            break;
        case kBit11:
            chosen.index = 4;
            break;
        case kBit11 | kBit12:
            chosen.index = 3;
            break;
        case kBit14:
            chosen.index = 6;
            break;
        case kBit14 | kBit12:
            chosen.index = 5;
            break;
        case kBit14 | kBit11:
            chosen = {4, "97", "98"};
            break;
        case kBit14 | kBit11 | kBit12:
            chosen = {3, "73", "74"};
            break;
        default:
            break;  // 2400, and the codes T.30 calls invalid or reserved
    }
    const int index = chosen.index;
    modem.resolution = (rate & 0x40) != 0 ? '1' : '0';
    modem.fine = modem.resolution == '1';
    modem.wide = IsWide(scan);
    modem.scan_time_code = kScanCodeOfField[static_cast<std::size_t>((scan >> 4) & 0x07)];
    modem.UseSpeed(index);
    // Assigned after UseSpeed so that the V.17 values have the last word. 9600 over V.17 and over
    // V.29 share index 4, and only these modulation strings tell them apart.
    if (chosen.tcf_modulation != nullptr) {
        modem.tcf_modulation = chosen.tcf_modulation;
        modem.page_modulation = chosen.page_modulation;
    }
}

// Starts one below the current speed and skips those either side lacks: from 6, with 5 missing
// locally, it lands on 4. When nothing is left, the modem data stays unchanged. The remote table
// must have been filled from a DIS.
bool StepDownSpeed(FaxModemData& modem) {
    for (int index = modem.speed_index - 1; index >= kLowestSpeed; --index) {
        if (modem.local_speeds[static_cast<std::size_t>(index)] &&
            modem.remote_speeds[static_cast<std::size_t>(index)]) {
            modem.UseSpeed(index);
            return true;
        }
    }
    return false;
}

FrameResult HandleHdlcFrame(FaxCommonData& common, FaxModemData& modem, std::string_view frame) {
    while (frame.size() > 1 && At(frame, 0) != kFrameAddress) frame.remove_prefix(1);
    // Address, control and FCF are the minimum. Input without any 0xFF has been cut down to its
    // last byte by the loop above and ends here as well.
    if (frame.size() < 3) return FrameResult::kNone;
    modem.final_frame = (At(frame, 1) & 0x10) != 0;
    modem.last_fcf = At(frame, 2);
    const std::string_view info = frame.substr(3);
    // The X bit is masked so that a frame is recognised from either side: a DCS may arrive as 0x82
    // or 0x83. last_fcf keeps the byte as received, and frames that reach the default, such as MCF
    // or EOP, leave just that and final_frame for the caller.
    switch (modem.last_fcf & ~fcf::kXBit) {
        case fcf::kCsi:
        case fcf::kTsi: {
            const std::string_view id = info.substr(0, kStationIdLength);
            // Control characters are dropped, as from the reports of Class 2 modems.
            std::string remote;
            // The ID arrives last character first, so it is copied backwards. Blanks that filled
            // up a short ID end up at its tail and are cut below: 17 blanks and "321" become
            // "123", and an ID of blanks alone becomes empty.
            std::copy_if(id.rbegin(), id.rend(), std::back_inserter(remote),
                         [](char c) { return static_cast<unsigned char>(c) >= 0x20; });
            const std::size_t last = remote.find_last_not_of(' ');
            remote.erase(last == std::string::npos ? 0 : last + 1);
            common.remote_station_id = std::move(remote);
            common.status = fax_status::kGotStationId;
            modem.status_pending = true;
            return FrameResult::kNone;
        }
        case fcf::kDis:
            ReadRemoteCapabilities(modem, At(info, 1), At(info, 2));
            // resolution and wide state what the pages need, and the DIS has just shown what the
            // remote can print. On a mismatch the status is left as it was.
            if ((modem.resolution == '1' && !modem.remote_fine) ||
                (modem.wide && !modem.remote_wide))
                return FrameResult::kIncompatible;
            common.status = fax_status::kConnectionParams;
            modem.status_pending = true;
            return FrameResult::kNone;
        case fcf::kDcs:
            ReadNegotiatedParameters(modem, At(info, 1), At(info, 2));
            common.status = fax_status::kConnectionParams;
            modem.status_pending = true;
            return FrameResult::kNone;
        case fcf::kCfr:
            modem.cfr_received = true;
            return FrameResult::kNone;
        // Both a failed training and a rejected page send the caller back to training.
        case fcf::kFtt:
        case fcf::kRtn:
            return FrameResult::kRetrain;
        case fcf::kDcn:
            return FrameResult::kDisconnect;
        default:
            return FrameResult::kNone;
    }
}

void ReadClass2Parameters(FaxModemData& modem, std::string_view report) {
    const std::size_t colon = report.find(':');
    std::string_view text =
        colon == std::string_view::npos ? std::string_view{} : report.substr(colon + 1);
    while (!text.empty() && text.front() <= ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() <= ' ') text.remove_suffix(1);
    // Positions count characters from 1 and rely on fields of one digit, so field n stands at
    // position 2n - 1. In "1,5,0,2,0,0,0,3" position 3 is the speed 5 and position 15 the scan
    // code 3. Beyond the end the result is '\0', which matches no digit.
    const auto position = [text](std::size_t n) { return n <= text.size() ? text[n - 1] : '\0'; };

    modem.resolution = position(1) == '1' ? '1' : '0';
    modem.fine = modem.remote_fine = modem.resolution == '1';
    modem.wide = modem.remote_wide = position(5) == '1';
    modem.error_correction = position(11) == '1' || position(11) == '2';
    const char scan = position(15);
    // A report without a valid scan digit leaves the earlier code in place.
    if (scan >= '0' && scan <= '7') modem.scan_time_code = scan - '0';
    switch (position(3)) {
        case '0':
            modem.UseSpeed(1);
            break;
        case '1':
            modem.UseSpeed(2);
            break;
        case '2':
            modem.UseSpeed(3);
            break;
        case '4':
            modem.UseSpeed(5);
            break;
        case '5':
            modem.UseSpeed(6);
            break;
        // Digit 3 is 9600; a missing or unknown digit is treated the same way.
        default:
            modem.UseSpeed(4);
            break;
    }
}

bool IsClass2Report(const FaxModemData& modem, std::string_view line, Class2Entry entry) {
    const std::string& text = modem.commands[static_cast<std::size_t>(entry)];
    // An unused table entry must match nothing. Without this test, an empty text would find "+F"
    // in any report, and an empty hangup text would be found in every line.
    if (text.empty()) return false;
    const std::string wanted = entry == Class2Entry::kHangupReport ? text : "+F" + text;
    return line.find(wanted) != std::string_view::npos;
}

std::string Class2Command(const FaxModemData& modem, Class2Entry entry, std::string_view argument) {
    return "AT+F" + modem.commands[static_cast<std::size_t>(entry)] + std::string(argument);
}

// Writes the fields in the order whose positions ReadClass2Parameters reads back.
std::string Class2PageParameters(const FaxModemData& modem) {
    std::string parameters;
    parameters += modem.resolution == '1' ? '1' : '0';
    parameters += ',';
    parameters += Class2SpeedDigit(modem.DesiredBPS());
    parameters += modem.wide ? ",1" : ",0";
    parameters += ",2,0,";  // unlimited length, one-dimensional coding
    parameters += modem.DesiredECM();
    parameters += ",0,0";  // no file transfer, scan time 0 ms
    return parameters;
}

FaxClass ClassFromFclassAnswer(std::string_view answer) {
    std::size_t start = answer.find(':');
    if (start == std::string_view::npos) start = answer.find('=');
    std::string_view text = start == std::string_view::npos ? answer : answer.substr(start + 1);
    while (!text.empty() && text.front() <= ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() <= ' ') text.remove_suffix(1);
    const auto holds = [text](std::string_view part) {
        return text.find(part) != std::string_view::npos;
    };
    const bool class1 = holds("1");
    bool class2 = false;
    bool class2_0 = false;
    // "2.0" has to be tested first, as a search for "2" would also find it. The comma tells a
    // separate Class 2 apart: "0,1,2,2.0" holds both, "0,1,2.0" only Class 2.0. An echoed
    // "AT+FCLASS=?" leaves "?" and gives fcUnknown.
    if (holds("2.0")) {
        class2_0 = true;
        class2 = holds("2,");
    } else {
        class2 = holds("2");
    }
    if (class2_0) return FaxClass::fcClass2_0;
    if (class2) return FaxClass::fcClass2;
    if (class1) return FaxClass::fcClass1;
    return FaxClass::fcUnknown;
}

// Lines without a comma, such as an echo or "OK", are ignored. Speeds are only added, so several
// answers accumulate. "24,48,72,96" marks indexes 3 and 4 and, with no higher speed known, sets
// speed_index to 4.
void ReadModulationLine(FaxModemData& modem, std::string_view line) {
    if (line.find(',') == std::string_view::npos) return;
    const auto holds = [line](std::string_view part) {
        return line.find(part) != std::string_view::npos;
    };
    if (holds("72")) modem.local_speeds[3] = true;
    if (holds("96")) modem.local_speeds[4] = true;
    if (holds("121")) modem.local_speeds[5] = true;
    if (holds("145")) modem.local_speeds[6] = true;
    for (int index = kHighestSpeed; index >= kLowestSpeed; --index) {
        if (modem.local_speeds[static_cast<std::size_t>(index)]) {
            modem.speed_index = index;
            break;
        }
    }
}

// Adds no end mark, so page data can be appended in pieces.
void AppendDleEscaped(std::string& out, std::span<const std::uint8_t> data) {
    for (const std::uint8_t b : data) {
        out += Byte(b);
        if (b == kDle) out += Byte(kDle);
    }
}

void PadCodedLine(std::string& line, int min_bytes_per_line) {
    // A negative minimum is raised to 0 before the cast, which would otherwise turn it into a huge
    // size. Longer lines are left whole.
    const std::size_t minimum = std::min<std::size_t>(
        static_cast<std::size_t>(std::max(min_bytes_per_line, 0)), kStagingBufferSize);
    if (line.size() < minimum) line.append(minimum - line.size(), '\0');
}

std::string BlankLeadInLines(int min_bytes_per_line) {
    static constexpr std::array<std::uint8_t, 6> kWhiteLine{0x00, 0x80, 0xB2, 0x59, 0x01, 0x00};
    std::string lines;
    for (int line = 0; line < 8; ++line) {
        for (const std::uint8_t b : kWhiteLine) lines += Byte(b);
        // From a minimum of 7, the six bytes are filled to one more than the minimum: for 10, five
        // zeros make 11 bytes per line and 88 in all. Below 7 the bare lines give 48.
        if (min_bytes_per_line >= 7)
            lines.append(static_cast<std::size_t>(min_bytes_per_line - 5), '\0');
    }
    return lines;
}

namespace {

// The cast matters where char is signed: bytes from 0x80 up would be negative and be stripped as
// blanks.
std::string Trim(std::string_view text) {
    while (!text.empty() && static_cast<unsigned char>(text.front()) <= ' ') text.remove_prefix(1);
    while (!text.empty() && static_cast<unsigned char>(text.back()) <= ' ') text.remove_suffix(1);
    return std::string(text);
}

// Without a colon the result is empty, which the callers below turn into an empty ID, code 0 or
// '\0'.
std::string AfterColon(std::string_view line) {
    const std::size_t colon = line.find(':');
    return colon == std::string_view::npos ? std::string() : std::string(line.substr(colon + 1));
}

}  // namespace

// The leading quote becomes a blank that the second Trim removes, and the closing quote goes with
// the other trailing characters: '+FTSI:" 555 0100 "' gives "555 0100". The length is cut last, so
// quotes and outer blanks do not use up the 20 characters.
std::string CleanStationId(std::string_view line) {
    std::string id = Trim(AfterColon(line));
    if (!id.empty() && id.front() == '"') id.front() = ' ';
    while (!id.empty() && !std::isalnum(static_cast<unsigned char>(id.back()))) id.pop_back();
    id = Trim(id);
    if (id.size() > kStationIdLength) id.resize(kStationIdLength);
    return id;
}

// "+FHNG: 11" gives 11. A report without a number gives 0, the same as a reported 0.
std::uint16_t HangupCode(std::string_view line) {
    const std::string text = Trim(AfterColon(line).substr(0, 3));
    return static_cast<std::uint16_t>(std::strtoul(text.c_str(), nullptr, 10));
}

// '\0' means that there was no status at all, as distinct from a reported '0'.
char PageStatusDigit(std::string_view line) {
    const std::string text = Trim(AfterColon(line));
    return text.empty() ? '\0' : text.front();
}

}  // namespace lks::fax
