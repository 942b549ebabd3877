#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "fax/fax_common.h"
#include "fax/fax_dispatcher.h"
#include "fax/fax_error.h"
#include "fax/fax_modem.h"
#include "fax/fax_modem_data.h"
#include "fax/fax_run.h"

namespace lks::fax {

// What the send and the receive machine share: the port, the two records and the modem
// layer over them, the answer line being read, and the pauses and deferred triggers of a
// machine whose every wait is a state.
class FaxEngineBase : public FaxMachine {
  public:
    ~FaxEngineBase() override;
    FaxEngineBase(const FaxEngineBase&) = delete;
    FaxEngineBase& operator=(const FaxEngineBase&) = delete;

    FaxCommonData& Common() override { return common_; }
    const FaxCommonData& Common() const { return common_; }
    FaxModemData& Modem() { return modem_data_; }
    const FaxModemData& Modem() const { return modem_data_; }
    bool UserAborted() const { return user_abort_; }

  protected:
    FaxEngineBase(FaxDispatcher& port, std::string_view station_id, FaxOwner* owner, bool sending);

    // Records the error and goes to the machine's abort state.
    virtual void Abort(int code) = 0;

    // The machine's states as the loop sees them: the state's number (0 before the run),
    // what the dispatch log writes for it, whether it reads the modem's answers, and
    // whether the run is over.
    virtual int StateNumber() const = 0;
    virtual std::string LogText() const = 0;
    virtual bool IsResponseState() const = 0;
    virtual bool IsDone() const = 0;
    // Whether a state that an answer moved the machine into runs in the same pass.
    virtual bool RunsStateAnAnswerEntered() const = 0;
    // Reads the modem's answers; true with a complete line in line_ or a changed state.
    virtual bool ReadLine() = 0;
    virtual void OnMainTimeoutInResponseState() = 0;
    virtual void RunState(FaxTrigger trigger, bool continuation) = 0;

    // One trigger call: the state steps run while the state changes or, in a state that
    // reads answers, while input is ready. A continuation pass reacts to no timer or level.
    void Loop(FaxTrigger trigger, bool continuation);
    // Goes on after a pause has ended.
    void Resume();
    // The user's abort: ends the pause, records status 4842 and error -6005, and runs the
    // abort state; asked from inside a report of this machine, it is taken once the call
    // has returned.
    void TakeUserAbort();

    // Hands a trigger to the machine once the current event has returned.
    void Later(FaxTrigger trigger);
    // Waits a fixed pause, runs then, and goes on unless then began another pause.
    void PauseThen(std::chrono::milliseconds pause, std::function<void()> then);
    void SetStatus(int status, bool pending = true);
    // A tick of the status timer: reports the status and arms the timer again.
    void ReportStatusTick();

    bool LineOk() const { return LineHolds("OK"); }
    bool LineHolds(std::string_view part) const { return line_.find(part) != std::string::npos; }
    // A step of the modem's set-up: goes on when the modem answered OK, else aborts.
    template <class Then>
    void InitStep(Then then) {
        if (!LineOk()) {
            Abort(fax_code::kInitFailed);
            return;
        }
        then();
    }
    // The Class 2 command that sets the local ID, cut to the length a modem takes.
    std::string LocalIdCommand() const;

    FaxDispatcher& port_;
    FaxCommonData common_;
    FaxModemData modem_data_;
    FaxModem modem_;

    std::string line_;
    bool waiting_ = false;  // a pause of a step is running
    bool in_loop_ = false;  // a trigger call is running
    bool user_abort_ = false;

  private:
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace lks::fax
