#pragma once

#include <array>
#include <cstdint>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "fax/fax_common.h"
#include "fax/fax_converter.h"
#include "fax/fax_dispatcher.h"
#include "fax/fax_engine_base.h"
#include "fax/fxf_file.h"

namespace lks::fax {

// The states of the send machine, numbered as the dispatch log names them.
enum class SendState : std::uint8_t {
    tfNone,
    tfGetEntry,
    tfInit,
    tf1Init1,
    tf2Init1,
    tf2Init1A,
    tf2Init1B,
    tf2Init2,
    tf2Init3,
    tfDial,
    tfRetryWait,
    tf1Connect,
    tf1SendTSI,
    tf1TSIRespns,
    tf1DCSRspns,
    tf1TrainStrt,
    tf1TrainFnsh,
    tf1WaitCFR,
    tf1WaitPgCn,
    tf2Connect,
    tf2GetParams,
    tfWaitXon,
    tfWaitFrHead,
    tfSndPgeHdr,
    tfOpenCover,
    tfSendCover,
    tfPrepPage,
    tfSendPage,
    tfDrainPage,
    tf1PageEnd,
    tf1PrepEOP,
    tf1SendEOP,
    tf1WaitMPS,
    tf1WaitEOP,
    tf1WaitMCF,
    tf1SendDCN,
    tf1Hangup,
    tf1WaitHngp,
    tf2SendEOP,
    tf2WaitFPTS,
    tf2WaitFET,
    tf2WaitPgOK,
    tf2SndNwPrm,
    tf2NextPage,
    tf20ChckPg,
    tfClose,
    tfCompleteOK,
    tfAbort,
    tfDone
};

// The name of a state, as the dispatch log writes it.
std::string_view SendStateName(SendState state);

// Places fax calls through a Class 1, 2 or 2.0 modem and sends the pages of FXF files, one
// fax after another as the owner hands out entries. Every wait is a state that a trigger of
// the port ends: an answer of the modem, a timer, an output-buffer level or a pause.
class FaxSendEngine final : public FaxEngineBase {
  public:
    // Makes the desktop-font painter when the enhanced text converter is wanted.
    using PainterFactory = std::function<std::unique_ptr<FaxTextPainter>()>;

    FaxSendEngine(FaxDispatcher& port, std::string_view station_id, FaxOwner* owner);
    ~FaxSendEngine() override;
    FaxSendEngine(const FaxSendEngine&) = delete;
    FaxSendEngine& operator=(const FaxSendEngine&) = delete;

    FaxModem& ModemLayer() { return modem_; }

    void Prepare(std::function<void()> done) override;
    void OnTrigger(FaxTrigger trigger) override;

    // Settings.
    std::string header_line;            // tags as ExpandHeaderTags; empty: no header line
    bool safe_mode = true;              // kept and reported only
    std::uint16_t max_send_count = 50;  // data blocks per pass of the page state
    std::uint16_t buffer_minimum = 1000;
    FaxTextFont enh_header_font{"Liberation Sans", 10};
    FaxTextFont enh_font{"Liberation Sans", 12};
    void SetPainterFactory(PainterFactory factory) { painter_factory_ = std::move(factory); }

    static constexpr int kPageRetryLimit = 2;

    // Progress.
    SendState State() const { return state_; }
    // The page being sent: 0 while the cover page is sent.
    int CurrentPage() const { return common_.sending_cover ? 0 : common_.current_page; }
    // The bytes of the page taken from the file less those still waiting in the port's
    // output buffer (a single waiting byte counts as none), never below 0.
    std::int64_t BytesSent() const;

  private:
    int StateNumber() const override { return static_cast<int>(state_); }
    std::string LogText() const override;
    bool IsDone() const override { return state_ == SendState::tfDone; }
    // An answer that moves the machine on has the new state's step run at once.
    bool RunsStateAnAnswerEntered() const override { return true; }
    void RunState(FaxTrigger trigger, bool continuation) override;
    // Reads the modem's answers; true with a complete line in line_.
    bool ReadLine() override;
    void HandleFrame(std::string_view frame);
    bool IsResponseState() const override;
    void OnMainTimeoutInResponseState() override;
    void Goto(SendState state) { state_ = state; }
    void Abort(int code) override;
    void ReportStatus();

    // The states' steps.
    void GetEntry();
    void InitFax();
    void Dial();
    void RedialRule();
    void Class2Parameters(std::string_view line, bool capabilities);
    void SendPageHeader();
    void OpenCover();
    void SendCover();
    void PrepPage();
    void SendPage();
    void DrainPage();
    void CloseFax();
    void CompleteOk();
    void AbortFax();
    void EndRun();

    // Files.
    int OpenFxf(const std::string& name);
    void CloseFile();
    int ReadPageHeader(int page);
    void TakePageHeader();
    bool CoverIsFxf() const;
    std::string WithExtension(const std::string& name) const;
    bool ResolutionChanges() const;
    bool MorePagesFollow() const;
    // Makes the page the modem sent last current again, for a page the remote rejected.
    int ReturnToSentPage();

    // Puts page bytes and text rows.
    bool TopUp();
    bool PutTextLine(std::string_view text);
    int UseFont(bool header);
    void PutEndOfData();

    std::unique_ptr<FaxConverter> converter_;
    PainterFactory painter_factory_;

    SendState state_ = SendState::tfNone;
    int page_retries_ = 0;
    int post_page_attempts_ = 0;
    bool incompatible_recorded_ = false;

    FxfReader file_;
    bool file_open_ = false;
    std::ifstream cover_text_;
    bool cover_text_active_ = false;
    std::int64_t taken_ = 0;  // bytes of the page taken from its file
    std::array<std::uint8_t, kFaxRasterBytes> block_{};

    // The page the modem last sent, for a page the remote rejects.
    int sent_page_ = 1;
    bool sent_cover_ = false;
};

}  // namespace lks::fax
