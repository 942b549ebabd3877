/*
 * Holds the speed, scan-time and command tables of the fax classes and derives from them the
 * values a page needs. Choosing a speed sets its rate and modulations and then the minimum line
 * length, while changes to the dial settings rebuild the default init string.
 */
#include "fax/fax_modem_data.h"

#include <cassert>
#include <cctype>

namespace lks::fax {

namespace {

// Rows stand in index order, since SpeedOf subtracts 1: index 4 is 9600 bps. Only the two fastest
// rows use different codes for training and pages.
constexpr std::array<FaxSpeed, kHighestSpeed> kSpeeds{{
    {2400, "24", "24", '0'},
    {4800, "48", "48", '1'},
    {7200, "72", "72", '2'},
    {9600, "96", "96", '3'},
    {12000, "121", "122", '4'},
    {14400, "145", "146", '5'},
}};

// (standard, fine) minimum scan-line times by scan-time code.
constexpr std::array<std::array<int, 2>, 8> kScanLineTimes{
    {{0, 0}, {5, 5}, {10, 5}, {10, 10}, {20, 10}, {20, 20}, {40, 20}, {40, 40}}};

}  // namespace

const FaxSpeed& SpeedOf(int index) {
    assert(index >= kLowestSpeed && index <= kHighestSpeed);
    return kSpeeds[static_cast<std::size_t>(index - 1)];
}

char Class2SpeedDigit(std::int32_t desired_bps) {
    switch (desired_bps) {
        case 2400:
            return '0';
        case 4800:
            return '1';
        case 7200:
            return '2';
        case 12000:
            return '4';
        case 14400:
            return '5';
        default:
            return '3';
    }
}

Class2CommandTable BuildClass2CommandTable(FaxClass fax_class) {
    // The texts must follow the order of Class2Entry. "DIS" appears twice on purpose: as the page
    // parameters command and as the remote capabilities report.
    if (fax_class == FaxClass::fcClass2)
        return {"CLASS=2", "MDL?", "MFR?", "REV?", "DIS", "LID", "DCC",
                "CON",     "DIS",  "DCS",  "TSI",  "CSI", "PTS", "FHNG"};
    if (fax_class == FaxClass::fcClass2_0)
        return {"CLASS=2.0", "MI?", "MM?", "MR?", "IS", "LI", "CC",
                "CO",        "IS",  "CS",  "TI",  "CI", "PS", "FHS"};
    return {};
}

int ScanLineMilliseconds(int scan_time_code, bool fine) {
    assert(scan_time_code >= 0 && scan_time_code <= 7);
    return kScanLineTimes[static_cast<std::size_t>(scan_time_code)][fine ? 1 : 0];
}

// Makes the default init string valid before a setter is called.
FaxModemData::FaxModemData() {
    RewriteDefaultInit();
}

void FaxModemData::SetBlindDial(bool on) {
    blind_dial_ = on;
    RewriteDefaultInit();
}

void FaxModemData::SetDetectBusy(bool on) {
    detect_busy_ = on;
    RewriteDefaultInit();
}

void FaxModemData::RewriteDefaultInit() {
    char x = '4';
    if (detect_busy_)
        x = blind_dial_ ? '3' : '4';
    else
        x = blind_dial_ ? '1' : '2';
    // S0=0 turns auto-answer off, and S2=43 makes "+" the escape character that the hang-ups rely
    // on.
    default_init_ = std::string("ATE0Q0V1X") + x + "S0=0S2=43";
}

void FaxModemData::SetModemInit(std::string_view text) {
    std::string init;
    for (const char c : text)
        init += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // Tested after the upper-casing, so "at&f" becomes "AT&F" and not "ATAT&F". An added "AT"
    // counts towards the 40 characters.
    if (!init.empty() && init.rfind("AT", 0) != 0) init = "AT" + init;
    if (init.size() > 40) init.resize(40);
    modem_init_ = std::move(init);
}

void FaxModemData::UpdateMinBytesPerLine() {
    const int milliseconds = ScanLineMilliseconds(scan_time_code, resolution == '1');
    // Bits per second times milliseconds, over 8 bits and 1000 ms: 10 ms at 9600 bps gives 12
    // bytes. Fractions are cut off, so 5 ms at 2400 gives 1.
    min_bytes_per_line =
        static_cast<int>(static_cast<std::int64_t>(milliseconds) * connect_bps / 8000);
}

void FaxModemData::UseSpeed(int index) {
    speed_index = index;
    connect_bps = SpeedOf(index).bits_per_second;
    tcf_modulation = SpeedOf(index).tcf_modulation;
    page_modulation = SpeedOf(index).page_modulation;
    // Needs the new connect speed, so it comes last. A later change of scan-time code or
    // resolution needs another call.
    UpdateMinBytesPerLine();
}

}  // namespace lks::fax
