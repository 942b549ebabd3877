// Reads the fuzzer's bytes as what a fax modem sends, byte by byte as the engines read it,
// and hands every answer to the readers the engines use: a frame to the T.30 frame handler,
// a line to the Class 1 and Class 2/2.0 report readers. The first byte chooses the settings:
// bit 0 Class 2.0 (else Class 2), bits 1-4 the local speeds 7200 to 14400, bit 5 a desired
// 14400 bit/s (else 9600), bit 6 fine resolution, bit 7 wide pages. Besides anything the
// sanitizers see, it is a finding when the negotiated speed or scan time leaves the table
// the DCS, DIS and page timing are built from.

#include "fax/fax_frames.h"
#include "fax/fax_modem_data.h"
#include "fax/modem_response_reader.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>

namespace {

using namespace lks::fax;

void CheckNegotiated(FaxModemData& modem) {
    if (modem.speed_index < kLowestSpeed || modem.speed_index > kHighestSpeed ||
        modem.scan_time_code < 0 || modem.scan_time_code > 7)
        std::abort();
    (void)BuildDcsFrame(modem);
    (void)BuildDisFrame(modem.speed_index);
    (void)ScanLineMilliseconds(modem.scan_time_code, modem.fine);
}

void ReadLine(FaxModemData& modem, FaxCommonData& common, const std::string& line) {
    for (std::size_t entry = 0; entry < static_cast<std::size_t>(Class2Entry::kCount); ++entry)
        (void)IsClass2Report(modem, line, static_cast<Class2Entry>(entry));
    (void)ClassFromFclassAnswer(line);
    ReadModulationLine(modem, line);
    modem.hangup_code = HangupCode(line);
    (void)PageStatusDigit(line);
    const std::string id = CleanStationId(line);
    if (id.size() > kStationIdLength) std::abort();
    common.remote_station_id = id;
    if (line.find(':') != std::string::npos) ReadClass2Parameters(modem, line);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::uint8_t settings = data[0];
    FaxModemData modem;
    FaxCommonData common;
    modem.commands =
        BuildClass2CommandTable((settings & 1) != 0 ? FaxClass::fcClass2_0 : FaxClass::fcClass2);
    for (int index = kLowestSpeed; index <= kHighestSpeed; ++index)
        modem.local_speeds[static_cast<std::size_t>(index)] =
            index <= 2 || (settings >> (index - 2) & 1) != 0;
    modem.resolution = (settings & 0x40) != 0 ? '1' : '0';
    modem.wide = (settings & 0x80) != 0;
    modem.SetDesiredBPS((settings & 0x20) != 0 ? 14400 : 9600);

    ModemResponseReader reader;
    for (std::size_t i = 1; i < size; ++i) {
        const std::optional<ModemResponse> answer = reader.Feed(data[i]);
        if (reader.Pending().size() > ModemResponseReader::kMaxLength) std::abort();
        if (!answer) continue;
        if (answer->text.size() > ModemResponseReader::kMaxLength) std::abort();
        if (answer->IsLine()) {
            ReadLine(modem, common, answer->text);
        } else {
            (void)HandleHdlcFrame(common, modem, answer->text);
            if (common.remote_station_id.size() > kStationIdLength) std::abort();
            reader.Clear();
        }
        CheckNegotiated(modem);
        (void)StepDownSpeed(modem);
        CheckNegotiated(modem);
    }
    return 0;
}
