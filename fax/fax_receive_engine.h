#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "fax/fax_common.h"
#include "fax/fax_dispatcher.h"
#include "fax/fax_engine_base.h"
#include "fax/fxf_file.h"

namespace lks::fax {

// The states of the receive machine, numbered as the dispatch log names them.
enum class ReceiveState : std::uint8_t {
    rfNone,
    rfInit,
    rf1Init1,
    rf2Init1,
    rf2Init1A,
    rf2Init1B,
    rf2Init2,
    rf2Init3,
    rfWaiting,
    rfAnswer,
    rf1SendCSI,
    rf1SendDIS,
    rf1CollFrms,
    rf1CollRtry1,
    rf1CollRtry2,
    rf1StrtTrn,
    rf1CollTrn,
    rf1Timeout,
    rf1Retrain,
    rf1FinTrn,
    rf1SendCFR,
    rf1WtPgCnnct,
    rf2ValCnnct,
    rf2GtSndID,
    rf2GtCnnct,
    rfStartPage,
    rfGtPgDta,
    rf1FinPage,
    rf1WaitEOP,
    rf1WritePage,
    rf1SendMCF,
    rf1WaitDCN,
    rf1WtHngp,
    rf2GtPgRslt,
    rf2GetFHNG,
    rfComplete,
    rfAbort,
    rfDone
};

std::string_view ReceiveStateName(ReceiveState state);

// Where the received document stands.
enum class DocumentPhase : std::uint8_t {
    kOther = 0,
    kClass2Other = 1,
    kPageFileOpen = 2,
    kNewFileNeeded = 3,
    kEndOfDocument = 4
};

// Answers incoming calls on a Class 1, 2 or 2.0 fax modem and writes each received fax as
// an FXF file, one call after another until the owner aborts (or after one fax with
// OneFax). Like the sender, every wait is a state that a trigger of the port ends.
class FaxReceiveEngine final : public FaxEngineBase {
  public:
    FaxReceiveEngine(FaxDispatcher& port, std::string_view station_id, FaxOwner* owner);
    ~FaxReceiveEngine() override;
    FaxReceiveEngine(const FaxReceiveEngine&) = delete;
    FaxReceiveEngine& operator=(const FaxReceiveEngine&) = delete;

    void Prepare(std::function<void()> done) override;
    void OnTrigger(FaxTrigger trigger) override;

    // Settings.
    bool one_fax = false;          // end the run after one received fax
    bool constant_status = false;  // keep the status shown between calls
    // A remote may send no more than these per call; past them the call is cut off with
    // the pages received so far and hung up.
    int max_pages = 200;
    std::int64_t max_bytes = std::int64_t{64} << 20;

    static constexpr std::size_t kPageBufferSize = 4096;
    static constexpr int kMaxDataPerCall = 10000;

    // Progress.
    ReceiveState State() const { return state_; }
    DocumentPhase Phase() const { return phase_; }
    // Image bytes received in the current call.
    std::int64_t CallBytes() const { return call_bytes_; }

  private:
    int StateNumber() const override { return static_cast<int>(state_); }
    std::string LogText() const override { return std::string(ReceiveStateName(state_)); }
    bool IsDone() const override { return state_ == ReceiveState::rfDone; }
    // A state that an answer entered waits for the next pass.
    bool RunsStateAnAnswerEntered() const override { return false; }
    void RunState(FaxTrigger trigger, bool continuation) override;
    bool ReadLine() override;
    void HandleFrame(std::string_view frame);
    bool IsResponseState() const override;
    void OnMainTimeoutInResponseState() override;
    void Goto(ReceiveState state) { state_ = state; }
    void Abort(int code) override;
    void ShowFirst();
    void ShowLast();
    void PrepareClass2(std::function<void()> done);

    // The states' steps.
    void InitCall();
    void Waiting();
    void Answer();
    void AcceptCall(bool class1);
    void StartPage();
    void PageData();
    void TrainingData(FaxTrigger trigger, bool real);
    void Class2PageResult();
    void Complete();
    void AbortCall();
    void EndRun();

    // The received file.
    int CreateFile();
    int StartFilePage();
    int StoreByte(std::uint8_t byte);
    int FlushPageBuffer();
    int FinishFilePage();
    int DropFilePage();
    int CloseFile();
    bool FileOpen() const { return writer_ != nullptr; }

    ReceiveState state_ = ReceiveState::rfNone;
    DocumentPhase phase_ = DocumentPhase::kNewFileNeeded;
    bool status_shown_ = false;
    bool eom_ = false;
    int last_char_ = 255;  // 255: none
    bool skip_line_feed_ = false;
    int rings_ = 0;
    int frame_retries_ = 0;
    bool training_failed_ = false;
    std::int64_t training_bytes_ = 0;
    std::int64_t training_non_zero_ = 0;
    std::int64_t call_bytes_ = 0;
    int call_pages_ = 0;
    bool page_started_ = false;

    std::unique_ptr<FxfWriter> writer_;
    std::array<std::uint8_t, kPageBufferSize> page_buffer_{};
    std::size_t page_buffer_used_ = 0;
};

}  // namespace lks::fax
