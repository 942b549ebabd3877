#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "fax/fax_common.h"
#include "fax/fax_modem_data.h"

namespace lks::fax {

// T.30 HDLC frames as a Class 1 modem takes and delivers them (AT+FTH=3, AT+FRH=3). The
// first transmitted bit of an octet is bit 0 of its byte, so the X bit of an FCF is bit 0.
//
// OFFSET | SIZE | MEANING
// 0      | 1    | address, 0xFF
// 1      | 1    | control: 0x13 final frame, 0x03 more frames follow (bit 4 is the final bit)
// 2      | 1    | FCF: the frame's kind; bit 0 (X) is set by the station that called
// 3      | n    | FIF: the frame's information (DIS/DCS: three octets; CSI/TSI: 20 characters,
//        |      | the last character of the ID first)
// 3+n    | 2    | FCS, delivered by the modem on reception and added by it on sending
// Sent frames end with DLE ETX (0x10 0x03); a DLE inside a frame is sent twice.
//
// DIS and DCS, FIF octet 2 (bit 0 first): bit 1 receiver operation; bits 2-5 data rate;
// bit 6 fine resolution. FIF octet 3: bits 0-1 recording width (1-0: 2048 pixels); bit 3
// unlimited length; bits 4-6 minimum scan-line time; bit 7 extension.
namespace fcf {
inline constexpr std::uint8_t kDis = 0x80;
inline constexpr std::uint8_t kCsi = 0x40;
inline constexpr std::uint8_t kTsi = 0x42;
inline constexpr std::uint8_t kDcs = 0x82;
inline constexpr std::uint8_t kCfr = 0x84;
inline constexpr std::uint8_t kFtt = 0x44;
inline constexpr std::uint8_t kRtn = 0x4C;
inline constexpr std::uint8_t kMcf = 0x8C;
inline constexpr std::uint8_t kRtp = 0xCC;
inline constexpr std::uint8_t kEop = 0x2E;
inline constexpr std::uint8_t kMps = 0x4E;
inline constexpr std::uint8_t kEom = 0x8E;
inline constexpr std::uint8_t kDcn = 0xFA;
inline constexpr std::uint8_t kXBit = 0x01;
}  // namespace fcf

inline constexpr std::uint8_t kDle = 0x10;
inline constexpr std::uint8_t kEtx = 0x03;
inline constexpr std::uint8_t kFrameAddress = 0xFF;
inline constexpr std::uint8_t kControlFinal = 0x13;
inline constexpr std::uint8_t kControlNotFinal = 0x03;

// Frames sent, DLE ETX included.
std::string BuildTsiFrame(std::string_view station_id);
std::string BuildCsiFrame(std::string_view station_id);
std::string BuildDisFrame(int speed_index);
// Also takes the TCF modulation of the chosen speed for the following AT+FTM=.
std::string BuildDcsFrame(FaxModemData& modem);
// CFR, FTT or MCF of the receiver: address, control, FCF.
std::string BuildResponseFrame(std::uint8_t fcf, bool final_frame);
// EOP, MPS or DCN of the sender, sent with the X bit.
std::string BuildSenderCommandFrame(std::uint8_t fcf);
// The training burst: (bit/s / 100) x 18 zero bytes, at most 8192.
std::string BuildTcf(std::int32_t connect_bps);

// What a received frame asks of the machine.
enum class FrameResult : std::uint8_t { kNone, kIncompatible, kRetrain, kDisconnect };

// Reads one frame received after AT+FRH=3 (the bytes up to DLE ETX, DLE pairs undone):
// remote station ID (without control characters), capabilities, negotiated parameters,
// CFR, FTT/RTN, DCN.
FrameResult HandleHdlcFrame(FaxCommonData& common, FaxModemData& modem, std::string_view frame);

// The remote's speeds and abilities from a DIS (FIF octets 2 and 3) and the speed chosen.
void ReadRemoteCapabilities(FaxModemData& modem, std::uint8_t rate, std::uint8_t scan);
// The parameters a sender put in its DCS (receiver).
void ReadNegotiatedParameters(FaxModemData& modem, std::uint8_t rate, std::uint8_t scan);
// Steps down to the next lower speed both sides can do; false when there is none.
bool StepDownSpeed(FaxModemData& modem);

// Reads a Class 2/2.0 remote-capabilities or negotiated-parameters report ("+FDIS:...",
// "+FCS:..."): resolution, speed, width, error correction, scan-time code.
void ReadClass2Parameters(FaxModemData& modem, std::string_view report);

// The remote station ID of an ID report ("+FTSI:", "+FCSI:"): the text after ":", a leading
// quote made a blank, trailing characters other than letters and digits dropped, at most 20
// characters.
std::string CleanStationId(std::string_view line);
// The number of a hangup report ("+FHNG:"), from the first three characters after ":".
std::uint16_t HangupCode(std::string_view line);
// The first character after ":" of a page status or end-of-page report.
char PageStatusDigit(std::string_view line);

// Whether a line holds the report of a table entry ("+F" and the entry's text; the hangup
// entry's text alone).
bool IsClass2Report(const FaxModemData& modem, std::string_view line, Class2Entry entry);
// A command of the table: "AT+F", the entry's text and the argument.
std::string Class2Command(const FaxModemData& modem, Class2Entry entry,
                          std::string_view argument = {});
// The page parameters for AT+FDIS=/AT+FIS=: resolution, speed digit, width, length, coding,
// error correction, file transfer, scan time.
std::string Class2PageParameters(const FaxModemData& modem);

// The fax class an AT+FCLASS=? answer offers, best first: Class 2.0, Class 2, Class 1.
FaxClass ClassFromFclassAnswer(std::string_view answer);
// One line of an AT+FTM=?/AT+FRM=? answer: the speeds it lists become local speeds.
void ReadModulationLine(FaxModemData& modem, std::string_view line);

// Page data for the modem: every DLE doubled.
void AppendDleEscaped(std::string& out, std::span<const std::uint8_t> data);
// A coded line padded with zero bytes up to the minimum bytes per line (at most 8192).
void PadCodedLine(std::string& line, int min_bytes_per_line);
// The eight all-white lines sent before every page.
std::string BlankLeadInLines(int min_bytes_per_line);

}  // namespace lks::fax
