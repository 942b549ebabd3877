#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "fax/fax_common.h"
#include "fax/fax_components.h"
#include "fax/fax_receive_engine.h"

namespace lks::fax {

// The receive component: answers calls on a fax modem and writes each received fax as an
// FXF file in DestinationDir, telling of the run through its events and status display.
class TFxReceiveFax final : public TFxAbstractFax, public FaxModemSettings {
  public:
    explicit TFxReceiveFax(TFxComPort* port = nullptr);
    ~TFxReceiveFax() override;
    TFxReceiveFax(const TFxReceiveFax&) = delete;
    TFxReceiveFax& operator=(const TFxReceiveFax&) = delete;

    TFxComPort* ComPort() const { return port_; }
    void SetComPort(TFxComPort* port);

    // Settings.
    FaxClass fax_class = FaxClass::fcDetect;
    std::uint16_t AnswerOnRing = 1;
    bool FaxAndData = false;
    bool OneFax = false;
    bool ConstantStatus = false;
    // The most pages and image bytes one call may bring.
    int MaxPages = 200;
    std::int64_t MaxBytes = std::int64_t{64} << 20;
    const std::string& DestinationDir() const { return destination_dir_; }
    // A folder without a trailing "/" gets one.
    void SetDestinationDir(std::string folder);

    // Events.
    std::function<void(TFxReceiveFax&, bool first, bool last)> OnFaxStatus;
    std::function<void(TFxReceiveFax&, FaxLogCode)> OnFaxLog;
    std::function<void(TFxReceiveFax&, int code)> OnFaxError;
    std::function<void(TFxReceiveFax&, int code)> OnFaxFinish;
    // May refuse the call (accept is preset to true).
    std::function<void(TFxReceiveFax&, bool& accept)> OnFaxAccept;
    // May name the next received file.
    std::function<void(TFxReceiveFax&, std::string& name)> OnFaxName;

    // Starts waiting for calls. Throws EFaxError -1005 without a port, -3006 for an output
    // buffer below 8192 bytes; std::runtime_error when the device cannot be opened.
    void StartReceive();
    void AbortFax() override;
    bool InProgress() const;

    // Progress.
    bool IsSender() const override { return false; }
    // The file being received; empty between faxes.
    std::string FaxFile() const override { return fax_file_; }
    const std::vector<std::string>& FaxFileList() const override { return no_files_; }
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
    std::int64_t PageLength() const override { return 0; }
    FaxReceiveEngine* Engine() { return engine_.get(); }

  private:
    class EngineLink final : public FaxOwner {
      public:
        explicit EngineLink(TFxReceiveFax& fax) : fax_(fax) {}
        bool OnNextFaxRequest() override { return false; }
        void OnFaxStatus(FaxStatusKind kind) override {
            fax_.ReportStatus(kind == FaxStatusKind::kFirst, kind == FaxStatusKind::kLast);
        }
        void OnFaxLog(FaxLogCode code) override { fax_.ReportLog(code); }
        void OnFileNameRequest() override { fax_.ProvideFileName(); }
        bool OnAcceptRequest() override { return fax_.DecideAccept(); }
        void OnFaxError(int code) override { fax_.ReportError(code); }
        void OnFaxFinish(int code) override { fax_.ReportFinish(code); }

      private:
        TFxReceiveFax& fax_;
    };

    void ReportStatus(bool first, bool last);
    void ReportLog(FaxLogCode code);
    void ReportError(int code);
    void ReportFinish(int code);
    void ProvideFileName();
    bool DecideAccept();
    void ApplySettings();

    EngineLink link_{*this};
    TFxComPort* port_ = nullptr;
    std::unique_ptr<FaxReceiveEngine> engine_;
    FaxDispatcher* engine_port_ = nullptr;
    std::string destination_dir_;
    std::string fax_file_;
    std::vector<std::string> no_files_;
};

}  // namespace lks::fax
