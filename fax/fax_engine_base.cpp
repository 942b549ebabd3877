#include "fax/fax_engine_base.h"

#include "fax/fax_time.h"

namespace lks::fax {

namespace {

constexpr std::size_t kLocalIdCommandLength = 35;

}  // namespace

FaxEngineBase::FaxEngineBase(FaxDispatcher& port, std::string_view station_id, FaxOwner* owner,
                             bool sending)
    : port_(port),
      common_(MakeFaxCommonData(station_id, owner)),
      modem_(port, modem_data_, common_) {
    common_.sending = sending;
    modem_.OnCommandFailed = [this] { Later(FaxTrigger::kPortLost); };
}

FaxEngineBase::~FaxEngineBase() = default;

void FaxEngineBase::Later(FaxTrigger trigger) {
    port_.Post([this, alive = std::weak_ptr<int>(alive_), trigger] {
        if (!alive.expired()) OnTrigger(trigger);
    });
}

void FaxEngineBase::PauseThen(std::chrono::milliseconds pause, std::function<void()> then) {
    waiting_ = true;
    port_.After(pause, [this, then = std::move(then)] {
        waiting_ = false;
        if (then) then();
        if (!waiting_) Resume();
    });
}

void FaxEngineBase::SetStatus(int status, bool pending) {
    common_.status = status;
    if (pending) modem_data_.status_pending = true;
}

void FaxEngineBase::ReportStatusTick() {
    modem_data_.status_pending = false;
    ReportFaxStatus(common_, false, false);
    port_.ArmTimer(FaxTrigger::kStatusTimer, SecondsToTicks(common_.status_interval));
}

std::string FaxEngineBase::LocalIdCommand() const {
    std::string command =
        Class2Command(modem_data_, Class2Entry::kLocalId, "=\"" + common_.station_id);
    if (command.size() > kLocalIdCommandLength) command.resize(kLocalIdCommandLength);
    return command + "\"";
}

}  // namespace lks::fax
