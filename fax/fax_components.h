#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "fax/fax_common.h"
#include "fax/fax_converter.h"
#include "fax/fax_dispatcher.h"
#include "fax/fax_send_engine.h"
#include "fax/fax_time.h"
#include "platform/serial_port.h"

namespace lks::fax {

// The serial port a fax component sends through: a device and the port layer over it.
class TFxComPort {
  public:
    explicit TFxComPort(platform::SerialPorts& ports) : dispatcher_(ports) {}

    std::string DeviceName;  // "/dev/ttyS0", "/dev/ttyUSB0"
    std::int32_t Baud = 19200;
    std::size_t InSize = 8192;
    std::size_t OutSize = 8192;

    FaxDispatcher& Dispatcher() { return dispatcher_; }
    // Opens the device unless it is open; false with the reason in error.
    bool Open(std::string& error);

  private:
    FaxDispatcher dispatcher_;
};

class TFxAbstractFax;

// A status display of a fax component: told of every status report before the component's
// own event.
class TFxAbstractFaxStatus {
  public:
    // A display that goes before its fax takes itself off the fax.
    virtual ~TFxAbstractFaxStatus();
    // First: the window shows; Last: it hides; otherwise its values are refreshed.
    virtual void UpdateDisplay(bool first, bool last) = 0;

    TFxAbstractFax* Fax() const { return fax_; }
    void SetFax(TFxAbstractFax* fax) { fax_ = fax; }

  private:
    TFxAbstractFax* fax_ = nullptr;
};

// The history log of a fax component: text lines appended to FaxHistoryName.
class TFxFaxLog {
  public:
    std::string FaxHistoryName = "LKSFAX.HIS";
    TFxAbstractFax* Fax = nullptr;

    // A log that goes before its fax takes itself off the fax.
    virtual ~TFxFaxLog();
    // Appends the lines of one log code; 0 or a negative file error.
    virtual int UpdateLog(FaxLogCode code);
};

// What a fax component offers its status display and its log.
class TFxAbstractFax {
  public:
    virtual ~TFxAbstractFax();

    virtual bool IsSender() const = 0;
    virtual std::string PhoneNumber() const { return {}; }
    virtual std::string FaxFile() const = 0;
    virtual std::string CoverFile() const { return {}; }
    virtual int DialAttempt() const { return 1; }
    // Seconds between dial attempts.
    virtual int DialRetryWait() const { return 0; }
    virtual const std::vector<std::string>& FaxFileList() const = 0;

    virtual int FaxStatus() const = 0;
    virtual int FaxError() const = 0;
    virtual std::string RemoteID() const = 0;
    virtual std::int32_t ConnectBPS() const = 0;
    virtual bool FineResolution() const = 0;
    virtual bool WidePage() const = 0;
    virtual bool ErrorCorrection() const = 0;
    virtual int HangupCode() const = 0;
    virtual int PageCount() const = 0;
    // 0 while the cover page is sent.
    virtual int CurrentPage() const = 0;
    virtual std::int64_t BytesTransferred() const = 0;
    virtual std::int64_t PageLength() const = 0;
    virtual void AbortFax() = 0;

    TFxAbstractFaxStatus* StatusDisplay() const { return status_display_; }
    void SetStatusDisplay(TFxAbstractFaxStatus* display);
    TFxFaxLog* FaxLog() const { return fax_log_; }
    void SetFaxLog(TFxFaxLog* log);

  private:
    TFxAbstractFaxStatus* status_display_ = nullptr;
    TFxFaxLog* fax_log_ = nullptr;
};

// The settings of the modem and the run that the send and the receive component share.
struct FaxModemSettings {
    std::string ModemInit;
    std::string StationID;
    bool ExitOnError = false;
    bool SoftwareFlow = false;
    std::uint16_t StatusInterval = 1;
    std::int32_t DesiredBPS = 9600;
    bool DesiredECM = false;
    std::string FaxFileExt = "FXF";
    std::int32_t InitBaud = 0;
    std::int32_t NormalBaud = 0;

    // The dial wait, kept in ticks: a value reads back as the ticks turned into seconds.
    int DialWait() const { return TicksToSeconds(dial_wait_ticks_); }
    void SetDialWait(int seconds) { dial_wait_ticks_ = SecondsToTicks(seconds); }

  protected:
    // Puts these settings into an engine's records, with the given option flags besides.
    void ApplyTo(FaxCommonData& common, FaxModemData& modem, std::uint16_t options) const;

    std::int32_t dial_wait_ticks_ = SecondsToTicks(60);
};

// The send component: sends FXF files through a fax modem, one fax per run or a batch that
// OnFaxNext hands out, and tells of the run through its events and its status display.
class TFxSendFax final : public TFxAbstractFax, public FaxModemSettings {
  public:
    explicit TFxSendFax(TFxComPort* port = nullptr);
    ~TFxSendFax() override;
    TFxSendFax(const TFxSendFax&) = delete;
    TFxSendFax& operator=(const TFxSendFax&) = delete;

    TFxComPort* ComPort() const { return port_; }
    // Sets the port to 8 data bits, 19200 baud and buffers of 8192 bytes.
    void SetComPort(TFxComPort* port);

    // Settings.
    FaxClass fax_class = FaxClass::fcUnknown;
    bool AbortNoConnect = false;
    bool EnhTextEnabled = false;
    FaxTextFont EnhHeaderFont{"Liberation Sans", 10};
    FaxTextFont EnhFont{"Liberation Sans", 12};
    bool BlindDial = false;
    bool DetectBusy = true;
    bool ToneDial = true;
    std::string DialPrefix;
    std::uint16_t DialAttempts = 3;
    std::uint16_t MaxSendCount = 50;
    std::uint16_t BufferMinimum = 1000;
    std::string HeaderLine;
    std::string HeaderSender;
    std::string HeaderRecipient;
    std::string HeaderTitle;
    bool SafeMode = true;
    std::string Cover;  // CoverFile
    std::string Phone;  // PhoneNumber

    // The retry wait, kept in ticks like the dial wait.
    int DialRetryWait() const override { return TicksToSeconds(retry_wait_ticks_); }
    void SetDialRetryWait(int seconds) { retry_wait_ticks_ = SecondsToTicks(seconds); }

    // FaxFile is the first name of FaxFileList; writing it makes it the only one.
    std::string FaxFile() const override;
    void SetFaxFile(const std::string& name);
    const std::vector<std::string>& FaxFileList() const override { return fax_file_list_; }
    void SetFaxFileList(std::vector<std::string> names) { fax_file_list_ = std::move(names); }

    // The desktop-font painter of the enhanced text converter.
    void SetPainterFactory(FaxSendEngine::PainterFactory factory);

    // Events.
    std::function<void(TFxSendFax&, bool first, bool last)> OnFaxStatus;
    std::function<void(TFxSendFax&, FaxLogCode)> OnFaxLog;
    std::function<void(TFxSendFax&, int code)> OnFaxError;
    std::function<void(TFxSendFax&, int code)> OnFaxFinish;
    // Fills the next fax of a batch; an empty phone number ends the batch.
    std::function<void(TFxSendFax&, std::string& phone, std::string& fax, std::string& cover)>
        OnFaxNext;

    // Starts a run. Throws EFaxError -1005 without a port, -3006 for an output buffer below
    // 8192 bytes, -8001 when a file to join is not an FXF file; std::runtime_error when the
    // device cannot be opened.
    void BeginSending();
    // Stops the run in progress: it ends with status 4842 and error -6005.
    void AbortFax() override;
    bool InProgress() const;

    // Writes the files of FaxFileList as one FXF file: the first file whole, the pages of
    // the others behind it, the page counts summed. Nothing is left of the destination
    // when a file is not an FXF file (EFaxError -8001), when the pages would number more
    // than 65535 (EFaxError -1002) or when reading or writing fails (EFaxError with the
    // file error).
    void JoinFaxFiles(const std::string& destination) const;

    // Progress.
    bool IsSender() const override { return true; }
    std::string PhoneNumber() const override { return Phone; }
    std::string CoverFile() const override { return Cover; }
    int DialAttempt() const override;
    int FaxStatus() const override;
    int FaxError() const override;
    std::string RemoteID() const override;
    std::int32_t ConnectBPS() const override;
    bool FineResolution() const override;
    bool WidePage() const override;
    bool ErrorCorrection() const override;
    int HangupCode() const override;
    int PageCount() const override;
    int CurrentPage() const override;
    std::int64_t BytesTransferred() const override;
    std::int64_t PageLength() const override;
    // The temporary file of a joined run, while it exists.
    const std::string& JoinedFile() const { return temp_file_; }
    FaxSendEngine* Engine() { return engine_.get(); }

  private:
    // The engine's reports reach the component through this link.
    class EngineLink final : public FaxOwner {
      public:
        explicit EngineLink(TFxSendFax& fax) : fax_(fax) {}
        bool OnNextFaxRequest() override { return fax_.RequestNext(); }
        void OnFaxStatus(FaxStatusKind kind) override {
            fax_.ReportStatus(kind == FaxStatusKind::kFirst, kind == FaxStatusKind::kLast);
        }
        void OnFaxLog(FaxLogCode code) override { fax_.ReportLog(code); }
        void OnFileNameRequest() override {}
        bool OnAcceptRequest() override { return false; }
        void OnFaxError(int code) override { fax_.ReportError(code); }
        void OnFaxFinish(int code) override { fax_.ReportFinish(code); }

      private:
        TFxSendFax& fax_;
    };

    bool RequestNext();
    void ReportStatus(bool first, bool last);
    void ReportLog(FaxLogCode code);
    void ReportError(int code);
    void ReportFinish(int code);

    void ProvideNextFax(std::string& phone, std::string& fax, std::string& cover);
    void ApplySettings();

    EngineLink link_{*this};
    TFxComPort* port_ = nullptr;
    std::unique_ptr<FaxSendEngine> engine_;
    FaxDispatcher* engine_port_ = nullptr;
    FaxSendEngine::PainterFactory painter_factory_;
    std::vector<std::string> fax_file_list_;
    std::int32_t retry_wait_ticks_ = SecondsToTicks(60);
    bool entry_given_ = false;
    bool joined_ = false;
    std::string temp_file_;
};

}  // namespace lks::fax
