#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "fax/fax_common.h"
#include "fax/fax_time.h"

namespace lks::fax {

// One row of the speed table; indexes 1 to 6 serve every class.
struct FaxSpeed {
    std::int32_t bits_per_second;
    const char* tcf_modulation;   // AT+FTM=/AT+FRM= for training, and for pages after MCF
    const char* page_modulation;  // AT+FTM= for the pages after CFR
    char class2_digit;            // the speed digit of AT+FDIS=/AT+FIS=
};

inline constexpr int kLowestSpeed = 1;
inline constexpr int kHighestSpeed = 6;

// The row of a speed index from 1 to 6.
const FaxSpeed& SpeedOf(int index);

// The Class 2 speed digit of a desired rate: 2400 "0", 4800 "1", 7200 "2", 12000 "4",
// 14400 "5", anything else "3".
char Class2SpeedDigit(std::int32_t desired_bps);

// The command table of Class 2 and Class 2.0, entry by entry.
enum class Class2Entry : std::uint8_t {
    kClass,  // AT+F + text: selects the class
    kQuery1,
    kQuery2,
    kQuery3,
    kParameters,     // AT+F + text: page parameters
    kLocalId,        // AT+F + text: station ID
    kCapabilities,   // AT+F + text: receiver's capabilities
    kConnectReport,  // +F + text
    kRemoteCapsReport,
    kNegotiatedReport,
    kTransmitIdReport,
    kCalledIdReport,
    kPageStatusReport,
    kHangupReport,  // the text alone
    kCount
};

using Class2CommandTable = std::array<std::string, static_cast<std::size_t>(Class2Entry::kCount)>;

// The table of Class 2 (fcClass2) or Class 2.0 (fcClass2_0); empty entries for others.
Class2CommandTable BuildClass2CommandTable(FaxClass fax_class);

// Minimum scan-line time in milliseconds for a scan-time code 0 to 7.
int ScanLineMilliseconds(int scan_time_code, bool fine);

// The Class 1/2 data of one fax engine: settings, the negotiated page, progress flags.
class FaxModemData {
  public:
    FaxModemData();

    // Progress flags.
    bool status_pending = false;
    bool more_pages = false;
    bool final_frame = false;
    bool cfr_received = false;
    bool modem_initialised = false;
    bool at_init_baud = false;

    // The negotiated page.
    bool fine = false;
    bool wide = false;
    bool error_correction = false;
    bool remote_fine = false;
    bool remote_wide = false;
    std::int32_t connect_bps = 2400;
    int speed_index = kLowestSpeed;
    int scan_time_code = 0;
    int min_bytes_per_line = 0;
    char resolution = '0';           // '0' standard, '1' fine
    char previous_resolution = ' ';  // blank before the first page
    bool lines_format = false;
    bool cover_is_fxf = false;
    std::uint16_t hangup_code = 0;
    std::uint8_t last_fcf = 0;
    std::string tcf_modulation;   // of the speed chosen, for AT+FTM=/AT+FRM=
    std::string page_modulation;  // of the speed chosen, for the pages after CFR

    // Speeds 1 to 6 this modem and the remote can do (index 0 unused).
    std::array<bool, kHighestSpeed + 1> local_speeds{};
    std::array<bool, kHighestSpeed + 1> remote_speeds{};

    Class2CommandTable commands{};

    // Settings.
    bool ToneDial() const { return tone_dial_; }
    void SetToneDial(bool on) { tone_dial_ = on; }
    bool BlindDial() const { return blind_dial_; }
    void SetBlindDial(bool on);
    bool DetectBusy() const { return detect_busy_; }
    void SetDetectBusy(bool on);
    std::int32_t DesiredBPS() const { return desired_bps_; }
    void SetDesiredBPS(std::int32_t bps) { desired_bps_ = bps; }
    char DesiredECM() const { return desired_ecm_; }
    void SetDesiredECM(bool on) { desired_ecm_ = on ? '1' : '0'; }
    std::int32_t DialWait() const { return dial_wait_; }  // ticks
    void SetDialWait(std::int32_t ticks) { dial_wait_ = ticks; }
    std::int32_t InitBaud() const { return init_baud_; }
    void StoreInitBaud(std::int32_t baud) { init_baud_ = baud; }
    std::int32_t NormalBaud() const { return normal_baud_; }
    void SetNormalBaud(std::int32_t baud) { normal_baud_ = baud; }
    const std::string& ModemInit() const { return modem_init_; }
    // Upper case, at most 40 characters, "AT" in front when missing; empty stays empty.
    void SetModemInit(std::string_view text);
    const std::string& DialPrefix() const { return dial_prefix_; }
    void SetDialPrefix(std::string_view text) { dial_prefix_ = std::string(text.substr(0, 40)); }
    // "ATE0Q0V1X4S0=0S2=43" with the X digit of BlindDial and DetectBusy.
    const std::string& DefaultInit() const { return default_init_; }
    bool EnhTextEnabled() const { return enh_text_enabled_; }
    void SetEnhTextEnabled(bool on) { enh_text_enabled_ = on; }
    int AnswerOnRing() const { return answer_on_ring_; }
    void SetAnswerOnRing(int rings) { answer_on_ring_ = rings; }
    char FaxAndData() const { return fax_and_data_; }
    void SetFaxAndData(bool on) { fax_and_data_ = on ? '1' : '0'; }

    static constexpr std::int32_t kResponseTimeout = 182;   // ticks: 10 s
    static constexpr std::int32_t kPageDataTimeout = 1092;  // ticks: 60 s

    // Recomputes the minimum bytes per scan line from the scan-time code, the resolution and
    // the connect speed.
    void UpdateMinBytesPerLine();
    // Takes the speed of an index: connect speed, TCF and page modulations (V.29 at 7200 and
    // 9600), minimum bytes per line.
    void UseSpeed(int index);

  private:
    void RewriteDefaultInit();

    bool tone_dial_ = true;
    bool blind_dial_ = false;
    bool detect_busy_ = true;
    std::int32_t desired_bps_ = 9600;
    char desired_ecm_ = '0';
    std::int32_t dial_wait_ = 1092;
    std::int32_t init_baud_ = 0;
    std::int32_t normal_baud_ = 0;
    std::string modem_init_;
    std::string dial_prefix_;
    std::string default_init_;
    bool enh_text_enabled_ = false;
    int answer_on_ring_ = 1;
    char fax_and_data_ = '0';
};

}  // namespace lks::fax
