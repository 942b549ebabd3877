/*
 * Carries a fax run from the machine's preparation to the owner's notice. The error left by
 * Prepare picks the path: register the handler and start, or finish at once. FinishFaxRun stops
 * the triggers before it closes the port.
 */
#include "fax/fax_run.h"

#include <string>

#include "fax/fax_time.h"

namespace lks::fax {

void BeginFaxRun(FaxDispatcher& port, FaxMachine& machine) {
    FaxCommonData& data = machine.Common();
    data.handler_registered = false;
    machine.Prepare([&port, &machine] {
        FaxCommonData& common = machine.Common();
        if (common.error == 0) {
            port.SetHandler([&machine](FaxTrigger trigger) { machine.OnTrigger(trigger); });
            common.handler_registered = true;
            port.Dispatch(FaxTrigger::kData);
            // The kData call above may already have ended the run; EndFaxRun has then cleared this
            // flag, and no timer may be armed.
            if (common.handler_registered)
                port.ArmTimer(FaxTrigger::kStatusTimer, SecondsToTicks(common.status_interval));
            return;
        }
        ReportFaxStatus(common, false, true);
        FinishFaxRun(port, common);
    });
}

void EndFaxRun(FaxDispatcher& port, FaxCommonData& data) {
    port.DisarmTimer(FaxTrigger::kMainTimer);
    port.DisarmTimer(FaxTrigger::kStatusTimer);
    port.DisarmOutputTriggers();
    port.CancelPause();
    if (data.handler_registered) {
        port.SetHandler(nullptr);
        data.handler_registered = false;
    }
    data.in_progress = false;
}

void FinishFaxRun(FaxDispatcher& port, FaxCommonData& data) {
    EndFaxRun(port, data);
    port.Log("Fax", "ErrorCode:" + std::to_string(data.error));
    port.Close();
    // Copies owner and code, as data may have changed when this runs.
    port.Post([owner = data.owner, code = data.error] {
        if (owner != nullptr) owner->OnFaxFinish(code);
    });
}

}  // namespace lks::fax
