/*
 * Sends faxes for a component by turning its settings into an engine run. BeginSending opens the
 * port, joins several files into one temporary file where needed, copies the settings into the
 * engine and starts it. The engine then calls back through EngineLink: RequestNext supplies each
 * fax, and the Report methods pass progress on to the status display, the log and the events.
 * Display, log and fax point at each other without ownership, so the destructors here clear the
 * link on the other side. The temporary file belongs to the component, which removes it when the
 * run finishes, when the next run begins or on destruction.
 */
#include "fax/fax_components.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "fax/fax_error.h"
#include "fax/fax_run.h"
#include "fax/fxf_file.h"
#include "platform/unique_fd.h"

namespace lks::fax {

namespace {

constexpr std::size_t kMinOutputBuffer = 8192;
// The page count takes two bytes here, low byte first; JoinFaxFiles patches them in the raw
// header.
constexpr std::size_t kPageCountOffset = 32;

// Reads and checks the 64-byte header of a file to join.
FxfFileHeader ReadJoinHeader(std::ifstream& in, std::array<std::uint8_t, kFxfFileHeaderSize>& raw) {
    in.read(reinterpret_cast<char*>(raw.data()), static_cast<std::streamsize>(raw.size()));
    // A file shorter than the header counts as a wrong file type, the same as a bad signature, and
    // not as a read error.
    if (in.gcount() != static_cast<std::streamsize>(raw.size()) ||
        !std::equal(kFxfSignature.begin(), kFxfSignature.end(), raw.begin()))
        throw EFaxError(fax_code::kNotFxfFile);
    return FxfFileHeader::Decode(raw);
}

// Copies from the current read position to the end, so the caller decides by seeking what is left
// out. The last read usually comes up short and sets the stream's fail state, yet its bytes are
// still written because gcount is looked at before the loop condition.
void CopyRest(std::ifstream& in, std::ofstream& out) {
    std::array<char, 65536> buffer{};
    while (in) {
        in.read(buffer.data(), buffer.size());
        const std::streamsize got = in.gcount();
        if (got <= 0) break;
        out.write(buffer.data(), got);
        if (!out) throw EFaxError(fax_code::kDeviceWriteError);
    }
    // Reaching the end also sets the fail state, so only bad() tells a real read error. EIO stands
    // in when errno holds nothing.
    if (in.bad()) throw EFaxError(FaxCodeFromErrno(errno != 0 ? errno : EIO));
}

std::ifstream OpenPart(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    if (!in) throw EFaxError(FaxCodeFromErrno(errno != 0 ? errno : ENOENT));
    return in;
}

// A new empty file "~LF" + a unique part + ".FXF" in the system's temporary folder.
std::string MakeJoinTempFile() {
    std::string name = (std::filesystem::temp_directory_path() / "~LFXXXXXX.FXF").string();
    // The 4 is the length of ".FXF", which mkstemps must keep behind the six X characters. It
    // creates the file and writes the chosen name into the string; the descriptor is not needed
    // further, since JoinFaxFiles opens the file again by name.
    const int fd = ::mkstemps(name.data(), 4);
    if (fd < 0) throw EFaxError(FaxCodeFromErrno(errno));
    platform::UniqueFd owned(fd);
    return name;
}

}  // namespace

// DeviceName and Baud are read only when the device is closed; changing them on an open port does
// nothing in this call.
bool TFxComPort::Open(std::string& error) {
    if (dispatcher_.IsOpen()) return true;
    return dispatcher_.Open(DeviceName, Baud, error);
}

TFxAbstractFaxStatus::~TFxAbstractFaxStatus() {
    // The fax may have been given another display since, and that one must stay in place.
    if (fax_ != nullptr && fax_->StatusDisplay() == this) fax_->SetStatusDisplay(nullptr);
}

TFxFaxLog::~TFxFaxLog() {
    if (Fax != nullptr && Fax->FaxLog() == this) Fax->SetFaxLog(nullptr);
}

TFxAbstractFax::~TFxAbstractFax() {
    if (status_display_ != nullptr && status_display_->Fax() == this)
        status_display_->SetFax(nullptr);
    if (fax_log_ != nullptr && fax_log_->Fax == this) fax_log_->Fax = nullptr;
}

// Links both ways, but a display that already belongs to a fax keeps that link. Null clears only
// this side.
void TFxAbstractFax::SetStatusDisplay(TFxAbstractFaxStatus* display) {
    status_display_ = display;
    if (display != nullptr && display->Fax() == nullptr) display->SetFax(this);
}

void TFxAbstractFax::SetFaxLog(TFxFaxLog* log) {
    fax_log_ = log;
    if (log != nullptr && log->Fax == nullptr) log->Fax = this;
}

// Builds the text for one code and appends it with a single write. Without a file name or a fax
// there is nothing to log, which counts as success.
int TFxFaxLog::UpdateLog(FaxLogCode code) {
    if (FaxHistoryName.empty() || Fax == nullptr) return 0;
    const bool send_code = code == FaxLogCode::kTransmitStart || code == FaxLogCode::kTransmitOk ||
                           code == FaxLogCode::kTransmitFailed;
    // A sender logs only transmit codes and a receiver only receive codes; a kReceiveOk from a
    // sender, for example, returns 0 without touching the file.
    if (send_code != Fax->IsSender()) return 0;
    const HeaderClock clock = HeaderClock::At(std::chrono::system_clock::now());
    const std::string now = clock.date + " " + clock.time;
    std::string text;
    switch (code) {
        case FaxLogCode::kTransmitStart:
            // One line for each listed file. In a joined run these are the names the caller gave,
            // since joining leaves the list alone and the temporary file is not in it.
            for (const std::string& name : Fax->FaxFileList())
                text.append("Transmit ")
                    .append(name)
                    .append(" to ")
                    .append(Fax->PhoneNumber())
                    .append(" started at ")
                    .append(now)
                    .append("\n");
            break;
        case FaxLogCode::kTransmitOk:
            // The second newline leaves a blank line after a finished fax; start lines have one
            // newline, so the result follows directly below them.
            text = "Transmit to " + Fax->RemoteID() + " finished OK at " + now + " " +
                   std::to_string(Fax->HangupCode()) + "\n\n";
            break;
        case FaxLogCode::kTransmitFailed:
            text = "Transmit failed at " + now + "\n  (" + FaxErrorText(Fax->FaxError()) + ") " +
                   std::to_string(Fax->HangupCode()) + "\n\n";
            break;
        case FaxLogCode::kReceiveStart:
            text = "Receive " + Fax->FaxFile() + " from " + Fax->RemoteID() + " started at " + now +
                   "\n";
            break;
        case FaxLogCode::kReceiveOk:
            text = "Receive finished OK at " + now + "\n\n";
            break;
        case FaxLogCode::kReceiveSkipped:
            text = "Receive skipped at " + now + "\n\n";
            break;
        case FaxLogCode::kReceiveFailed:
            text = "Receive failed at " + now + "\n  (" + FaxErrorText(Fax->FaxError()) + ")\n\n";
            break;
    }
    // O_APPEND puts each write at the current end of the file, so earlier entries are kept. A
    // newly created history gets no access for group or others.
    const int fd = ::open(FaxHistoryName.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) return FaxCodeFromErrno(errno);
    platform::UniqueFd file(fd);
    const ssize_t put = ::write(fd, text.data(), text.size());
    return put == static_cast<ssize_t>(text.size()) ? 0 : fax_code::kDeviceWriteError;
}

TFxSendFax::TFxSendFax(TFxComPort* port) {
    SetComPort(port);
}

TFxSendFax::~TFxSendFax() {
    // A run still going has to be ended while the engine and the port exist, so the port must
    // outlive a component that is sending.
    if (InProgress() && port_ != nullptr) EndFaxRun(port_->Dispatcher(), engine_->Common());
    if (joined_ && !temp_file_.empty()) {
        std::error_code ignored;
        // The overload with an error code does not throw for a file that cannot be removed, which
        // matters in a destructor.
        std::filesystem::remove(temp_file_, ignored);
    }
}

// Overwrites the port's own values, so a caller who wants other ones sets them after this call.
// Null is accepted here and refused by BeginSending.
void TFxSendFax::SetComPort(TFxComPort* port) {
    port_ = port;
    if (port_ == nullptr) return;
    port_->Baud = 19200;
    port_->InSize = kMinOutputBuffer;
    port_->OutSize = kMinOutputBuffer;
}

std::string TFxSendFax::FaxFile() const {
    return fax_file_list_.empty() ? std::string() : fax_file_list_.front();
}

void TFxSendFax::SetFaxFile(const std::string& name) {
    fax_file_list_.assign(1, name);
}

void TFxSendFax::SetPainterFactory(FaxSendEngine::PainterFactory factory) {
    painter_factory_ = std::move(factory);
    // An engine made later gets the factory from ApplySettings instead.
    if (engine_) engine_->SetPainterFactory(painter_factory_);
}

void FaxModemSettings::ApplyTo(FaxCommonData& common, FaxModemData& modem,
                               std::uint16_t options) const {
    common.station_id = StationID.substr(0, kStationIdLength);
    // The flags are assigned, not added to the old ones, so a setting switched off between two
    // runs is really off in the next.
    common.options =
        static_cast<std::uint16_t>(options | (ExitOnError ? fax_option::kExitOnError : 0) |
                                   (SoftwareFlow ? fax_option::kSoftwareFlow : 0));
    common.status_interval = StatusInterval;
    common.fax_file_ext = FaxFileExt;
    modem.SetModemInit(ModemInit);
    modem.SetDesiredBPS(DesiredBPS);
    modem.SetDesiredECM(DesiredECM);
    modem.SetDialWait(dial_wait_ticks_);
    modem.SetNormalBaud(NormalBaud);
    modem.StoreInitBaud(InitBaud);
}

// Runs before each start, because the engine is reused and would otherwise keep the previous run's
// values. It needs an existing engine and a settled joined_. Texts longer than the engine's limits
// are cut, not refused.
void TFxSendFax::ApplySettings() {
    FaxCommonData& common = engine_->Common();
    FaxModemData& modem = engine_->Modem();
    ApplyTo(common, modem, AbortNoConnect ? fax_option::kAbortNoConnect : 0);
    common.fax_class = fax_class;
    common.dial_attempts = DialAttempts;
    common.dial_retry_wait = retry_wait_ticks_;
    common.header_sender = HeaderSender.substr(0, kHeaderLength);
    common.header_recipient = HeaderRecipient.substr(0, kHeaderLength);
    common.header_title = HeaderTitle.substr(0, kHeaderLength);
    common.joined_temp_file = joined_;
    modem.SetBlindDial(BlindDial);
    modem.SetDetectBusy(DetectBusy);
    modem.SetToneDial(ToneDial);
    modem.SetDialPrefix(DialPrefix);
    modem.SetEnhTextEnabled(EnhTextEnabled);
    engine_->header_line = HeaderLine.substr(0, kHeaderLength);
    engine_->max_send_count = MaxSendCount;
    engine_->buffer_minimum = BufferMinimum;
    engine_->safe_mode = SafeMode;
    engine_->enh_header_font = EnhHeaderFont;
    engine_->enh_font = EnhFont;
    engine_->SetPainterFactory(painter_factory_);
}

void TFxSendFax::BeginSending() {
    if (port_ == nullptr) throw EFaxError(fax_code::kPortNotAssigned);
    // A second call during a run is silently ignored, before any file or setting is touched.
    if (InProgress()) return;
    std::string error;
    if (!port_->Open(error)) throw std::runtime_error(error);
    if (port_->OutSize < kMinOutputBuffer) throw EFaxError(fax_code::kOutputBufferTooSmall);

    // ReportFinish normally removes the joined file; this catches one left by a run that did not
    // get that far.
    if (joined_ && !temp_file_.empty()) {
        std::error_code ignored;
        std::filesystem::remove(temp_file_, ignored);
    }
    joined_ = false;
    temp_file_.clear();
    // With OnFaxNext the handler names the file for each fax, so the list is not joined. A single
    // file is sent as it is.
    if (fax_file_list_.size() >= 2 && !OnFaxNext) {
        temp_file_ = MakeJoinTempFile();
        try {
            JoinFaxFiles(temp_file_);
        } catch (...) {
            // JoinFaxFiles has already deleted its output on failure; only the name is left to
            // forget, and joined_ is still false.
            temp_file_.clear();
            throw;
        }
        joined_ = true;
    }
    // Lets ProvideNextFax hand out the component's own fax once more.
    entry_given_ = false;

    // An engine is tied to the dispatcher it was built with, so another port needs a new one.
    // InProgress was false above, so no run is lost.
    if (!engine_ || engine_port_ != &port_->Dispatcher()) {
        engine_ = std::make_unique<FaxSendEngine>(port_->Dispatcher(), StationID, &link_);
        engine_port_ = &port_->Dispatcher();
    }
    ApplySettings();
    BeginFaxRun(port_->Dispatcher(), *engine_);
}

void TFxSendFax::AbortFax() {
    if (!InProgress()) return;
    engine_->OnTrigger(FaxTrigger::kAbort);
}

bool TFxSendFax::InProgress() const {
    return engine_ && engine_->Common().in_progress;
}

void TFxSendFax::JoinFaxFiles(const std::string& destination) const {
    // Called from the handler, after unwinding has closed the output stream. Its own error is
    // dropped so that the first exception is the one the caller sees.
    const auto fail = [&destination] {
        std::error_code ignored;
        std::filesystem::remove(destination, ignored);
    };
    try {
        std::ofstream out(destination, std::ios::binary | std::ios::trunc);
        if (!out) throw EFaxError(FaxCodeFromErrno(errno != 0 ? errno : EACCES));
        std::uint32_t total = 0;
        std::array<std::uint8_t, kFxfFileHeaderSize> first{};
        for (std::size_t i = 0; i < fax_file_list_.size(); ++i) {
            std::ifstream in = OpenPart(fax_file_list_[i]);
            std::array<std::uint8_t, kFxfFileHeaderSize> raw{};
            const FxfFileHeader header = ReadJoinHeader(in, raw);
            total += header.pageCount;
            // The count field has 16 bits. Files of 40000 and 30000 pages give 70000 and stop
            // here, before the second file's pages are copied.
            if (total > 0xFFFF) throw EFaxError(fax_code::kBadArgument);
            // The first header goes out with its old count to hold the place; the rest of that
            // file follows unchanged, so its offsets stay valid.
            if (i == 0) {
                first = raw;
                out.write(reinterpret_cast<const char*>(raw.data()), raw.size());
            } else {
                // The pages start where the header says, not always right behind it.
                in.seekg(header.firstPageOffset);
                if (!in) throw EFaxError(fax_code::kNotFxfFile);
            }
            CopyRest(in, out);
        }
        // A total of 300 is 0x012C, stored as 0x2C at offset 32 and 0x01 at 33.
        first[kPageCountOffset] = static_cast<std::uint8_t>(total & 0xFF);
        first[kPageCountOffset + 1] = static_cast<std::uint8_t>(total >> 8);
        out.seekp(0);
        out.write(reinterpret_cast<const char*>(first.data()), first.size());
        // Without the flush a failed write could surface only when the stream closes, where no one
        // would notice.
        out.flush();
        if (!out) throw EFaxError(fax_code::kDeviceWriteError);
    } catch (...) {
        fail();
        throw;
    }
}

// Answers the engine's request for a fax; false ends the run. The engine gets the phone number cut
// to its limit, while Phone keeps the full text.
bool TFxSendFax::RequestNext() {
    std::string phone;
    std::string fax;
    std::string cover;
    ProvideNextFax(phone, fax, cover);
    if (phone.empty()) return false;
    FaxCommonData& common = engine_->Common();
    common.phone_number = phone.substr(0, kPhoneNumberLength);
    common.fax_file = fax;
    common.cover_file = cover;
    return true;
}

void TFxSendFax::ProvideNextFax(std::string& phone, std::string& fax, std::string& cover) {
    if (OnFaxNext) {
        // Cleared first, so a handler that fills in nothing ends the batch.
        phone.clear();
        fax.clear();
        cover.clear();
        OnFaxNext(*this, phone, fax, cover);
        // Copied back so that the log and the display, which ask the component, show the fax now
        // being sent.
        Phone = phone;
        SetFaxFile(fax);
        Cover = cover;
        return;
    }
    // On the second request the phone stays empty, which RequestNext takes as the end of the run.
    if (entry_given_) return;
    phone = Phone;
    fax = joined_ ? temp_file_ : FaxFile();
    cover = Cover;
    entry_given_ = true;
}

void TFxSendFax::ReportStatus(bool first, bool last) {
    if (StatusDisplay() != nullptr) StatusDisplay()->UpdateDisplay(first, last);
    if (OnFaxStatus) OnFaxStatus(*this, first, last);
}

void TFxSendFax::ReportLog(FaxLogCode code) {
    // The result is dropped: a history that cannot be written does not stop the fax.
    if (FaxLog() != nullptr) FaxLog()->UpdateLog(code);
    if (OnFaxLog) OnFaxLog(*this, code);
}

void TFxSendFax::ReportError(int code) {
    if (OnFaxError) OnFaxError(*this, code);
}

void TFxSendFax::ReportFinish(int code) {
    // Done before the event, so a finish handler already finds JoinedFile() empty.
    if (joined_ && !temp_file_.empty()) {
        std::error_code ignored;
        std::filesystem::remove(temp_file_, ignored);
        temp_file_.clear();
        joined_ = false;
    }
    if (OnFaxFinish) OnFaxFinish(*this, code);
}

int TFxSendFax::DialAttempt() const {
    // The engine counts attempts from 0, so its 0 reads as attempt 1.
    return engine_ ? engine_->Common().dial_attempt + 1 : 1;
}
int TFxSendFax::FaxStatus() const {
    // No engine exists before the first run, and this and the following getters then give zero,
    // false or an empty text. The engine is kept afterwards, so its values can still be read once
    // a run is over.
    return engine_ ? engine_->Common().status : 0;
}
int TFxSendFax::FaxError() const {
    return engine_ ? engine_->Common().error : 0;
}
std::string TFxSendFax::RemoteID() const {
    return engine_ ? engine_->Common().remote_station_id.substr(0, kStationIdLength) : "";
}
std::int32_t TFxSendFax::ConnectBPS() const {
    return engine_ ? engine_->Modem().connect_bps : 0;
}
bool TFxSendFax::FineResolution() const {
    return engine_ && engine_->Modem().resolution == '1';
}
bool TFxSendFax::WidePage() const {
    return engine_ && engine_->Modem().wide;
}
bool TFxSendFax::ErrorCorrection() const {
    return engine_ && engine_->Modem().error_correction;
}
int TFxSendFax::HangupCode() const {
    return engine_ ? engine_->Modem().hangup_code : 0;
}
int TFxSendFax::PageCount() const {
    return engine_ ? engine_->Common().page_count : 0;
}
int TFxSendFax::CurrentPage() const {
    return engine_ ? engine_->CurrentPage() : 0;
}
std::int64_t TFxSendFax::BytesTransferred() const {
    return engine_ ? engine_->BytesSent() : 0;
}
std::int64_t TFxSendFax::PageLength() const {
    return engine_ ? engine_->Common().page_length : 0;
}

}  // namespace lks::fax
