/*
 * Ties a receive engine to a com port and to the settings and events of the component.
 * StartReceive opens the port, makes or reuses the engine, copies the settings into it and begins
 * the run; from then on the engine calls back through link_, which forwards to the Report,
 * ProvideFileName and DecideAccept methods. Status and log reports go to the attached display or
 * log first and to the user's handler second. The progress methods read the engine's data and give
 * zero, false or an empty string before an engine exists.
 */
#include "fax/fax_receive_component.h"

#include <filesystem>
#include <stdexcept>

#include "fax/fax_error.h"
#include "fax/fax_run.h"

namespace lks::fax {

namespace {

constexpr std::size_t kMinOutputBuffer = 8192;

}  // namespace

TFxReceiveFax::TFxReceiveFax(TFxComPort* port) {
    SetComPort(port);
}

TFxReceiveFax::~TFxReceiveFax() {
    // A run still under way is ended while the engine exists, before the members are destroyed.
    if (InProgress() && engine_port_ != nullptr) EndFaxRun(*engine_port_, engine_->Common());
}

void TFxReceiveFax::SetComPort(TFxComPort* port) {
    port_ = port;
    if (port_ == nullptr) return;
    // The port object itself is changed: its speed and buffer sizes are overwritten on each
    // assignment.
    port_->Baud = 19200;
    port_->InSize = kMinOutputBuffer;
    port_->OutSize = kMinOutputBuffer;
}

void TFxReceiveFax::SetDestinationDir(std::string folder) {
    if (!folder.empty() && folder.back() != '/') folder += '/';
    destination_dir_ = std::move(folder);
}

// Runs at each start, so a component setting changed during a run takes effect with the next one.
void TFxReceiveFax::ApplySettings() {
    FaxCommonData& common = engine_->Common();
    FaxModemData& modem = engine_->Modem();
    ApplyTo(common, modem, 0);
    common.fax_class = fax_class;
    common.destination_dir = destination_dir_;
    modem.SetAnswerOnRing(AnswerOnRing);
    modem.SetFaxAndData(FaxAndData);
    engine_->one_fax = OneFax;
    engine_->constant_status = ConstantStatus;
    engine_->max_pages = MaxPages;
    engine_->max_bytes = MaxBytes;
}

void TFxReceiveFax::StartReceive() {
    if (port_ == nullptr) throw EFaxError(fax_code::kPortNotAssigned);
    if (InProgress()) return;
    std::string error;
    if (!port_->Open(error)) throw std::runtime_error(error);
    // OutSize can have been changed since SetComPort set it, so it is checked here.
    if (port_->OutSize < kMinOutputBuffer) throw EFaxError(fax_code::kOutputBufferTooSmall);
    // An engine is bound to the dispatcher it was made with; another port needs a new one.
    if (!engine_ || engine_port_ != &port_->Dispatcher()) {
        engine_ = std::make_unique<FaxReceiveEngine>(port_->Dispatcher(), StationID, &link_);
        engine_port_ = &port_->Dispatcher();
    }
    ApplySettings();
    BeginFaxRun(port_->Dispatcher(), *engine_);
}

void TFxReceiveFax::AbortFax() {
    if (!InProgress()) return;
    // The engine may still have to hang up, so InProgress can be true for a while after this
    // returns.
    engine_->OnTrigger(FaxTrigger::kAbort);
}

bool TFxReceiveFax::InProgress() const {
    return engine_ != nullptr && engine_->State() != ReceiveState::rfDone &&
           engine_->State() != ReceiveState::rfNone;
}

void TFxReceiveFax::ReportStatus(bool first, bool last) {
    if (StatusDisplay() != nullptr) StatusDisplay()->UpdateDisplay(first, last);
    if (OnFaxStatus) OnFaxStatus(*this, first, last);
}

void TFxReceiveFax::ReportLog(FaxLogCode code) {
    if (FaxLog() != nullptr) FaxLog()->UpdateLog(code);
    if (OnFaxLog) OnFaxLog(*this, code);
    // Cleared last, so that the log and the handler can still read FaxFile().
    if (code == FaxLogCode::kReceiveOk || code == FaxLogCode::kReceiveSkipped ||
        code == FaxLogCode::kReceiveFailed)
        fax_file_.clear();
}

void TFxReceiveFax::ReportError(int code) {
    if (OnFaxError) OnFaxError(*this, code);
}

void TFxReceiveFax::ReportFinish(int code) {
    if (OnFaxFinish) OnFaxFinish(*this, code);
}

// A handler that leaves the name empty makes the engine abort the call with kNoFileName; no
// default is put in its place.
void TFxReceiveFax::ProvideFileName() {
    std::string name;
    if (OnFaxName) {
        OnFaxName(*this, name);
    } else {
        const auto now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
        std::tm local{};
        localtime_r(&now, &local);
        // tm_mon counts from 0, so 1 is added to make January 1.
        name = ReceivedFaxFileName(engine_->Common(), ReceivedFileNaming::kByCount,
                                   local.tm_mon + 1, local.tm_mday, [](const std::string& path) {
                                       // A failed lookup counts as a free name rather than
                                       // throwing.
                                       std::error_code ignored;
                                       return std::filesystem::exists(path, ignored);
                                   });
    }
    fax_file_ = name;
    engine_->Common().fax_file = name;
}

bool TFxReceiveFax::DecideAccept() {
    bool accept = true;
    if (OnFaxAccept) OnFaxAccept(*this, accept);
    return accept;
}

int TFxReceiveFax::FaxStatus() const {
    return engine_ ? engine_->Common().status : 0;
}
int TFxReceiveFax::FaxError() const {
    return engine_ ? engine_->Common().error : 0;
}
std::string TFxReceiveFax::RemoteID() const {
    return engine_ ? engine_->Common().remote_station_id : std::string();
}
std::int32_t TFxReceiveFax::ConnectBPS() const {
    return engine_ ? engine_->Modem().connect_bps : 0;
}
bool TFxReceiveFax::FineResolution() const {
    return engine_ && engine_->Modem().fine;
}
bool TFxReceiveFax::WidePage() const {
    return engine_ && engine_->Modem().wide;
}
bool TFxReceiveFax::ErrorCorrection() const {
    return engine_ && engine_->Modem().error_correction;
}
int TFxReceiveFax::HangupCode() const {
    return engine_ ? engine_->Modem().hangup_code : 0;
}
int TFxReceiveFax::PageCount() const {
    return engine_ ? engine_->Common().page_count : 0;
}
int TFxReceiveFax::CurrentPage() const {
    return engine_ ? engine_->Common().current_page : 0;
}
std::int64_t TFxReceiveFax::BytesTransferred() const {
    return engine_ ? engine_->Common().bytes_transferred : 0;
}

}  // namespace lks::fax
