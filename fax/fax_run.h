#pragma once

#include <functional>

#include "fax/fax_common.h"
#include "fax/fax_dispatcher.h"

namespace lks::fax {

// A send or receive machine as a run sees it.
class FaxMachine {
  public:
    virtual ~FaxMachine() = default;
    virtual FaxCommonData& Common() = 0;
    // Prepares the run and calls done once it has ended (from the event loop), leaving a
    // failure in Common().error.
    virtual void Prepare(std::function<void()> done) = 0;
    // One trigger of the run.
    virtual void OnTrigger(FaxTrigger trigger) = 0;
};

// Starts a run on an open port: the machine prepares; when that succeeded its trigger
// handler takes every trigger from then on, is called once at once with kData, and status
// reports are timed every StatusInterval seconds. A failed preparation reports a last
// status and finishes the run with its error.
void BeginFaxRun(FaxDispatcher& port, FaxMachine& machine);
// Stops the triggers, takes the handler away and clears the run-in-progress flag.
void EndFaxRun(FaxDispatcher& port, FaxCommonData& data);
// Ends the run, logs "ErrorCode:" and the error, closes the port, and tells the owner the
// result once the current event has returned.
void FinishFaxRun(FaxDispatcher& port, FaxCommonData& data);

}  // namespace lks::fax
