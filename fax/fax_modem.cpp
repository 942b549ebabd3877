/*
 * Drives a fax modem through the port dispatcher without blocking: commands, hang-ups and baud
 * changes are chains of timed callbacks. Preparing a run goes through class detection, init
 * strings, flow command, baud switch and modulation query, each step started from the completion
 * callback of the one before. An exchange borrows the dispatcher's handler and gives it back
 * before it reports, so exchanges cannot overlap, but a new one may start from the callback of the
 * last. The port, the modem data and the common data are held by reference and must outlive the
 * object.
 */
#include "fax/fax_modem.h"

#include <algorithm>
#include <cassert>
#include <memory>

#include "fax/fax_error.h"
#include "fax/fax_frames.h"

namespace lks::fax {

namespace {

using namespace std::chrono_literals;

constexpr std::int32_t kRunBaud = 19200;
// Timers count in ticks, 182 of them to 10 s, so 9 ticks are about half a second and the 36 below
// about two seconds.
constexpr std::int32_t kBaudSettleTicks = 9;
constexpr std::int32_t kModulationLineTicks = 36;

// Matches by prefix for the two modulation commands, so the queries "AT+FTM=?" and "AT+FRM=?"
// match as well; SendCommandThen sorts those out by their question mark.
bool IsHdlcOrModulationCommand(std::string_view command) {
    return command == "AT+FRH=3" || command == "AT+FTH=3" || command.rfind("AT+FTM=", 0) == 0 ||
           command.rfind("AT+FRM=", 0) == 0;
}

}  // namespace

std::string FlowControlCommand(FaxClass fax_class, platform::FlowControl flow) {
    const bool class20 = fax_class == FaxClass::fcClass2_0;
    switch (flow) {
        case platform::FlowControl::kHardware:
            return class20 ? "AT+FLO=2" : "AT&K3";
        case platform::FlowControl::kSoftware:
            return class20 ? "AT+FLO=1" : "AT&K4";
        case platform::FlowControl::kNone:
            break;
    }
    // Empty means there is nothing to send, and SendFlowCommand then skips the exchange.
    return {};
}

FaxModem::FaxModem(FaxDispatcher& port, FaxModemData& data, FaxCommonData& common)
    : port_(port), data_(data), common_(common) {}

// An exchange cut short by destruction still hands the port back its earlier handler; the one
// installed by the exchange captures this object.
FaxModem::~FaxModem() {
    if (exchanging_) port_.SetHandler(std::move(saved_handler_));
}

void FaxModem::SendCommand(std::string command) {
    SendCommandThen(std::move(command), [this](bool put) {
        if (!put && OnCommandFailed) OnCommandFailed();
    });
}

void FaxModem::SendCommand(std::string command, std::function<void()> sent) {
    SendCommandThen(std::move(command), [this, sent = std::move(sent)](bool put) {
        if (!put) {
            if (OnCommandFailed) OnCommandFailed();
            return;
        }
        if (sent) sent();
    });
}

void FaxModem::SendCommandThen(std::string command, std::function<void(bool put)> then) {
    // A modulation query is an ordinary command for timing: "AT+FTM=96" waits 40 ms, "AT+FTM=?"
    // waits 100 ms.
    const auto pause = IsHdlcOrModulationCommand(command) && command.find('?') == std::string::npos
                           ? kHdlcPause
                           : kCommandPause;
    // The timer of the previous command must not expire during the pause, before this command has
    // even gone out.
    port_.DisarmTimer(FaxTrigger::kMainTimer);
    command_pending_ = true;
    port_.After(pause, [this, command = std::move(command), then = std::move(then)] {
        command_pending_ = false;
        if (!port_.Put(command + '\r')) {
            then(false);
            return;
        }
        // Drops a partly read earlier answer, so that its characters do not run into the answer to
        // this command.
        reader_.Clear();
        port_.ArmTimer(FaxTrigger::kMainTimer, FaxModemData::kResponseTimeout);
        then(true);
    });
}

// Stops at the character that completes an answer and leaves the rest in the port, so callers loop
// until it returns nothing. An unfinished line stays in the reader for the next data trigger.
std::optional<ModemResponse> FaxModem::ReadResponse() {
    while (port_.CharReady()) {
        if (auto response = reader_.Feed(static_cast<std::uint8_t>(port_.GetChar())))
            return response;
    }
    return std::nullopt;
}

FrameResult FaxModem::HandleFrame(std::string_view frame) {
    const FrameResult result = HandleHdlcFrame(common_, data_, frame);
    reader_.Clear();
    port_.ArmTimer(FaxTrigger::kMainTimer, FaxModemData::kResponseTimeout);
    return result;
}

bool FaxModem::PutPageData(std::span<const std::uint8_t> data) {
    constexpr std::size_t kStagingSize = 8192;
    for (std::size_t at = 0; at < data.size();) {
        // Escaping can double each byte, so only half the free room is taken: 4096 bytes into an
        // empty buffer, which become 8192 if all are DLE. The minimum of 1 below keeps the loop
        // moving when the room is down to nothing.
        const std::size_t room = (kStagingSize - std::min(staging_.size(), kStagingSize)) / 2;
        const std::size_t take = std::min(data.size() - at, std::max<std::size_t>(room, 1));
        AppendDleEscaped(staging_, data.subspan(at, take));
        at += take;
        // Flushes at 8191 bytes too, since one free byte cannot hold an escaped pair. What stays
        // below that waits for a later call or for FlushPageData, which must follow the last data
        // of a page.
        if (staging_.size() + 1 >= kStagingSize && !FlushPageData()) return false;
    }
    // Counts the bytes before DLE doubling, and only when no flush failed. Fill bytes and blank
    // lines come through here and count as well.
    common_.bytes_transferred += static_cast<std::int64_t>(data.size());
    return true;
}

bool FaxModem::PutCodedLine(std::span<const std::uint8_t> line) {
    if (!PutPageData(line)) return false;
    // A negative minimum is raised to 0 first, because the cast to an unsigned size would turn it
    // into a huge number. With a minimum of 12, a 9-byte line gets 3 bytes of fill.
    if (line.size() >= static_cast<std::size_t>(std::max(data_.min_bytes_per_line, 0))) return true;
    std::string fill;
    PadCodedLine(fill, data_.min_bytes_per_line - static_cast<int>(line.size()));
    return PutPageData(std::span(reinterpret_cast<const std::uint8_t*>(fill.data()), fill.size()));
}

bool FaxModem::PutBlankLeadIn() {
    const std::string lines = BlankLeadInLines(data_.min_bytes_per_line);
    return PutPageData(
        std::span(reinterpret_cast<const std::uint8_t*>(lines.data()), lines.size()));
}

// An empty buffer counts as success. The buffer is emptied even when the port refuses it, so a
// failed block is not sent again.
bool FaxModem::FlushPageData() {
    if (staging_.empty()) return true;
    const bool put = port_.Put(staging_);
    staging_.clear();
    return put;
}

// Defers the work to the event loop, which keeps the promise that a done callback does not run
// inside the call that started the operation. The weak pointer expires with this object, and the
// work is then dropped.
void FaxModem::FinishLater(std::function<void()> work) {
    port_.Post([alive = std::weak_ptr<int>(alive_), work = std::move(work)] {
        if (!alive.expired()) work();
    });
}

void FaxModem::EndExchange() {
    port_.DisarmTimer(FaxTrigger::kMainTimer);
    // Ends a pause that still holds an unsent command, which would otherwise go out after the
    // exchange is over; the pending flag is reset with it.
    port_.CancelPause();
    command_pending_ = false;
    while (port_.CharReady()) port_.GetChar();
    // Late characters are discarded from port and reader alike, so the next exchange starts with
    // no remains of this answer.
    reader_.Clear();
    exchanging_ = false;
    port_.SetHandler(std::move(saved_handler_));
    // A moved-from std::function has an unspecified state, so it is set to empty explicitly.
    saved_handler_ = nullptr;
}

void FaxModem::Exchange(std::string command,
                        std::function<void(bool ok, std::string answer)> done) {
    // There is one slot for the saved handler; a nested exchange would overwrite the machine's
    // handler with that of the outer exchange.
    assert(!exchanging_);
    struct State {
        std::string command;
        std::optional<std::string> held;
        std::function<void(bool, std::string)> done;
        bool finished = false;
    };
    // Keeps its own copy of the command to recognise the echo, as the original is moved into
    // SendCommandThen below. The state is shared because the handler and the put callback both
    // need it.
    auto state = std::make_shared<State>(State{command, std::nullopt, std::move(done)});
    const auto finish = [this, state](bool ok) {
        // A failed put, a timeout and a lost port can each end the exchange; the first one reports
        // and the others do nothing.
        if (state->finished) return;
        state->finished = true;
        // The old handler is back before the callback runs, so the callback may start the next
        // exchange at once.
        EndExchange();
        const auto report = std::move(state->done);
        report(ok, state->held.value_or(std::string()));
    };
    exchanging_ = true;
    saved_handler_ = port_.CurrentHandler();
    port_.SetHandler([this, state, finish](FaxTrigger trigger) {
        if (trigger == FaxTrigger::kMainTimer || trigger == FaxTrigger::kPortLost) {
            finish(false);
            return;
        }
        if (trigger != FaxTrigger::kData) return;
        while (auto response = ReadResponse()) {
            if (!response->IsLine() || response->text == state->command) continue;
            // Tested before ERROR and OK: with a line held, whatever line follows completes the
            // answer. For AT+FCLASS=?, "0,1,2" is held and the "OK" after it reports true with
            // "0,1,2".
            if (state->held) {
                finish(true);
                return;
            }
            if (response->Holds("ERROR")) {
                finish(false);
                return;
            }
            if (response->Holds("OK")) {
                finish(true);
                return;
            }
            state->held = response->text;
        }
    });
    // With the port closed, the failure is posted instead of being reported from inside this call.
    if (!port_.IsOpen()) {
        FinishLater([finish] { finish(false); });
        return;
    }
    SendCommandThen(std::move(command), [finish](bool put) {
        if (!put) finish(false);
    });
}

void FaxModem::DetectClass(std::function<void(FaxClass)> done) {
    RunDetection(1, std::move(done));
}

void FaxModem::RunDetection(int attempt, std::function<void(FaxClass)> done) {
    // The default init string doubles as the test for a modem that answers. After two failures,
    // each up to 10 s of silence, the class is unknown and AT+FCLASS=? is not sent.
    Exchange(data_.DefaultInit(), [this, attempt, done = std::move(done)](
                                      bool ok, const std::string&) mutable {
        if (!ok) {
            if (attempt < 2)
                RunDetection(attempt + 1, std::move(done));
            else
                done(FaxClass::fcUnknown);
            return;
        }
        Exchange("AT+FCLASS=?", [done = std::move(done)](bool answered, const std::string& answer) {
            done(answered ? ClassFromFclassAnswer(answer) : FaxClass::fcUnknown);
        });
    });
}

void FaxModem::QueryModulations(bool sender, std::function<void()> done) {
    // The modem must be in Class 1 before the query. If it refuses, done still runs and the local
    // speeds stay as they were.
    Exchange("AT+FCLASS=1", [this, sender, done = std::move(done)](bool ok,
                                                                   const std::string&) mutable {
        if (!ok) {
            done();
            return;
        }
        data_.local_speeds = {};
        // Starts from 2400 and 4800 bps as the floor; lines of the answer can add to these, and an
        // unanswered query leaves just the two.
        data_.local_speeds[1] = data_.local_speeds[2] = true;
        data_.speed_index = kLowestSpeed;

        const std::string command = sender ? "AT+FTM=?" : "AT+FRM=?";
        auto finished = std::make_shared<bool>(false);
        auto report = std::make_shared<std::function<void()>>(std::move(done));
        const auto finish = [this, finished, report] {
            if (*finished) return;
            *finished = true;
            EndExchange();
            (*report)();
        };
        exchanging_ = true;
        saved_handler_ = port_.CurrentHandler();
        // Exchange would stop at the second line, but the list may span several, so this handler
        // reads on until OK, ERROR, a timeout or a lost port. Each of these ends the query
        // normally, with the speeds gathered so far.
        port_.SetHandler([this, command, finish](FaxTrigger trigger) {
            if (trigger == FaxTrigger::kMainTimer || trigger == FaxTrigger::kPortLost) {
                finish();
                return;
            }
            if (trigger != FaxTrigger::kData) return;
            while (auto response = ReadResponse()) {
                if (!response->IsLine() || response->text == command) continue;
                if (response->Holds("OK") || response->Holds("ERROR")) {
                    finish();
                    return;
                }
                ReadModulationLine(data_, response->text);
                // Once a line has arrived, two seconds without another end the list, in place of
                // the full 10 s.
                port_.ArmTimer(FaxTrigger::kMainTimer, kModulationLineTicks);
            }
        });
        SendCommandThen(command, [finish](bool put) {
            if (!put) finish();
        });
    });
}

void FaxModem::InitStrings(std::function<void(bool)> done) {
    const auto send_default = [this](std::function<void(bool)> then) {
        Exchange(data_.DefaultInit(),
                 [then = std::move(then)](bool ok, const std::string&) { then(ok); });
    };
    // The user's string goes first and the default second, so the echo, result and dialling
    // settings of the default hold in the end. If the user's string fails, the default is not
    // sent.
    if (data_.ModemInit().empty()) {
        send_default(std::move(done));
        return;
    }
    Exchange(data_.ModemInit(),
             [send_default, done = std::move(done)](bool ok, const std::string&) mutable {
                 if (!ok) {
                     done(false);
                     return;
                 }
                 send_default(std::move(done));
             });
}

void FaxModem::SendFlowCommand(std::function<void()> done) {
    // The software flow option takes precedence over the port's own setting.
    const auto flow = common_.HasOption(fax_option::kSoftwareFlow)
                          ? platform::FlowControl::kSoftware
                          : port_.BaseFlowControl();
    std::string command = FlowControlCommand(common_.fax_class, flow);
    if (command.empty()) {
        FinishLater(std::move(done));
        return;
    }
    // A modem without the command paces by its own default; the run goes on either way.
    Exchange(std::move(command), [done = std::move(done)](bool, const std::string&) { done(); });
}

void FaxModem::PrepareModem(bool sender, std::function<void(int error)> done) {
    port_.SetBaudRate(kRunBaud);
    port_.SetDtrRts(true);
    // An unknown class is treated as a request to detect. A failed detection leaves the class at
    // detect, so the next run tries again; a found class is stored and spares later runs the step.
    if (common_.fax_class == FaxClass::fcUnknown) common_.fax_class = FaxClass::fcDetect;
    if (common_.fax_class != FaxClass::fcDetect) {
        // The class is known: the detection step is skipped, the rest still runs later.
        FinishLater([this, sender, done = std::move(done)]() mutable {
            AfterInit(sender, std::move(done));
        });
        return;
    }
    DetectClass([this, sender, done = std::move(done)](FaxClass found) mutable {
        if (found == FaxClass::fcUnknown) {
            done(fax_code::kBadResponse);
            return;
        }
        common_.fax_class = found;
        AfterInit(sender, std::move(done));
    });
}

void FaxModem::AfterInit(bool sender, std::function<void(int)> done) {
    // The part common to a fresh and an already initialised modem. The baud switch comes before
    // the modulation query, so the query runs at the baud of the run.
    const auto rest = [this, sender](std::function<void(int)> finish) {
        data_.commands = BuildClass2CommandTable(common_.fax_class);
        SwitchBaud(true, [this, sender, finish = std::move(finish)]() mutable {
            if (common_.fax_class != FaxClass::fcClass1) {
                finish(fax_code::kOk);
                return;
            }
            QueryModulations(sender, [finish = std::move(finish)] { finish(fax_code::kOk); });
        });
    };
    if (data_.modem_initialised) {
        rest(std::move(done));
        return;
    }
    InitStrings([this, rest, done = std::move(done)](bool ok) mutable {
        if (!ok) {
            done(fax_code::kBadResponse);
            return;
        }
        // Set only after the init strings succeeded, so a refused one is sent again next time. The
        // flow command's outcome has no effect on it.
        data_.modem_initialised = true;
        SendFlowCommand([rest, done = std::move(done)]() mutable { rest(std::move(done)); });
    });
}

void FaxModem::ForcedHangup(std::function<void()> done) {
    auto report = std::make_shared<std::function<void()>>(std::move(done));
    // The last command armed the 10 s answer timer and nobody waits for its answer; left armed, it
    // would fire a timeout after the hang-up.
    const auto finish = [this, report] {
        port_.DisarmTimer(FaxTrigger::kMainTimer);
        (*report)();
    };
    const auto send_ath0 = [this](const std::function<void()>& then) {
        // ATH0, a second for the modem to go on hook, then whatever it said is dropped.
        SendCommandThen("ATH0", [this, then](bool) {
            port_.After(1000ms, [this, then] {
                port_.FlushInput();
                then();
            });
        });
    };
    // Without a carrier the modem takes commands directly, so ATH0 goes out with no escape
    // sequence.
    if (!port_.CarrierDetected()) {
        send_ath0(finish);
        return;
    }
    // The escape sequence needs a second of silence before and after "+++", or the modem takes it
    // for data. This path lasts about 3.1 s, and a second more if the carrier holds and DTR is
    // dropped.
    port_.After(1000ms, [this, send_ath0, finish] {
        port_.Put("+++");
        port_.After(1000ms, [this, send_ath0, finish] {
            send_ath0([this, finish] {
                if (!port_.CarrierDetected()) {
                    finish();
                    return;
                }
                port_.FlushInput();
                port_.FlushOutput();
                port_.SetDtrRts(false);
                port_.After(500ms, [this, finish] {
                    port_.SetDtrRts(true);
                    port_.After(500ms, finish);
                });
            });
        });
    });
}

void FaxModem::ReceiverHangup(std::function<void()> done) {
    auto report = std::make_shared<std::function<void()>>(std::move(done));
    port_.FlushInput();
    port_.FlushOutput();
    port_.SetDtrRts(false);
    port_.After(500ms, [this, report] {
        port_.SetDtrRts(true);
        // 500 ms for the modem to settle after DTR returns, then the second of silence the escape
        // sequence needs. The whole hang-up takes about 4.1 s.
        port_.After(500ms + 1000ms, [this, report] {
            port_.Put("+++");
            port_.After(1000ms, [this, report] {
                SendCommandThen("ATH", [this, report](bool) {
                    port_.After(1000ms, [this, report] {
                        port_.FlushInput();
                        port_.DisarmTimer(FaxTrigger::kMainTimer);
                        (*report)();
                    });
                });
            });
        });
    });
}

void FaxModem::SwitchBaud(bool towards_run, std::function<void()> done) {
    port_.SetBaudRate(kRunBaud);
    const std::int32_t init_baud = data_.InitBaud();
    // No switch is due when InitBaud is 0 or the port is already on the wanted side; the port then
    // stays at the 19200 set above.
    const bool switch_now =
        init_baud != 0 && (towards_run ? data_.at_init_baud : !data_.at_init_baud);
    if (!switch_now) {
        FinishLater(std::move(done));
        return;
    }
    port_.After(TicksToDuration(kBaudSettleTicks),
                [this, towards_run, init_baud, done = std::move(done)] {
                    if (towards_run) {
                        port_.SetBaudRate(data_.NormalBaud() != 0 ? data_.NormalBaud() : kRunBaud);
                        data_.at_init_baud = false;
                    } else {
                        port_.SetBaudRate(init_baud);
                        data_.at_init_baud = true;
                    }
                    done();
                });
}

void FaxModem::SetInitBaud(std::int32_t baud) {
    data_.StoreInitBaud(baud);
    if (!port_.IsOpen()) return;
    // Must come before the port is moved, or the init baud would be recorded as the baud of a run.
    // A value already stored is kept.
    if (data_.NormalBaud() == 0) data_.SetNormalBaud(port_.BaudRate());
    if (baud != 0) {
        port_.SetBaudRate(baud);
        data_.at_init_baud = true;
    }
}

}  // namespace lks::fax
