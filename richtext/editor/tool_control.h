#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace lks::richtext {

class TColorTable;

// Command groups of the tool link; a command is a group value and a number within it.
inline constexpr int kToolStyle = 256;       // 1 normal, 2 bold ... 11 protected
inline constexpr int kToolAlign = 512;       // 1 left, 2 right, 3 justified, 4 centre
inline constexpr int kToolEdit = 768;        // 1 copy ... 9 undo
inline constexpr int kToolFile = 1024;       // 1 exit, 2 new, 3 open, 4 save, 5 close
inline constexpr int kToolView = 1280;       // 1 print ... 8 prior page
inline constexpr int kToolDatabase = 1536;   // record navigation; not the editor's
inline constexpr int kToolParagraph = 1792;  // 1 protect, 2 keep together
inline constexpr int kToolTable = 2048;      // 1 create table ... 17 outer borders on
inline constexpr int kToolOutline = 2304;    // 1 bullets, 2 numbering, 3/4 indent

// What a tool sends (passed by reference: the receiver clears it to 0 when it consumed it).
enum TRtSelNr : uint8_t {
    selNone = 0,
    selFontName = 1,
    selFontSize = 2,
    selTextColor = 3,
    selBackColor = 4,
    selParStyle = 5,
    selIconDown = 6,
    selIconUp = 7,
    selParColor = 10,
    selParAlignment = 11,
};

// The editor side of the link: what buttons and combo boxes call.
class TRtToolTarget {
  public:
    virtual ~TRtToolTarget() = default;
    // An icon command: kind selIconDown or selIconUp; id 0 for built-in commands. A sender
    // that is a widget is passed as a const QWidget*.
    virtual void ExecuteToolCommand(const void* sender, uint8_t& kind, std::string_view name,
                                    int group, int number, int id) = 0;
    // A combo-box choice of kinds 1-4, 10 or 11.
    virtual void ApplyToolSelection(const void* sender, uint8_t& kind, std::string_view text,
                                    int number) = 0;
    // The removal notice of a linked tool control that goes away.
    virtual void ToolControlRemoved(const class TRtToolControl& control) { (void)control; }
};

// One tool control of a chain: every message the editor sends runs down NextToolBar.
// A loop in the chain is reported once through OnChainLoop and cut where it was seen.
class TRtToolControl {
  public:
    static constexpr const char* kChainLoopMessage = "property NextToolBar was used recursively";

    TRtToolControl() = default;
    // Forgotten by the controls that pass on to it and by its editor.
    virtual ~TRtToolControl();
    TRtToolControl(const TRtToolControl&) = delete;
    TRtToolControl& operator=(const TRtToolControl&) = delete;

    TRtToolControl* NextToolBar() const { return next_; }
    void SetNextToolBar(TRtToolControl* next);
    TRtToolTarget* LinkedEditor() const { return editor_; }
    // The colour table in force: the document's, else the control's own.
    const TColorTable* ColorTableInForce() const { return colors_; }

    bool AutoEnabling() const { return autoEnabling_; }
    void SetAutoEnabling(bool value) { autoEnabling_ = value; }
    void SetRTFEditChanged(std::function<void(TRtToolControl&, TRtToolTarget*)> value) {
        rtfEditChanged_ = std::move(value);
    }
    const std::function<void(std::string_view message)>& OnChainLoop() const {
        return onChainLoop_;
    }
    void SetOnChainLoop(std::function<void(std::string_view message)> value) {
        onChainLoop_ = std::move(value);
    }

    virtual void AttachEditor(TRtToolTarget* editor);
    virtual void SetColorTable(const TColorTable* table);
    virtual bool SelectButton(int id, int group, int number);
    virtual bool DeselectButton(int id, int group, int number);
    virtual bool EnableButton(int id, int group, int number, bool enable);
    virtual void UpdateComboValue(int kind, std::string_view text, int number);
    virtual void UpdateEnabled() {}

  protected:
    // Runs call on the next control unless the chain loops back here; answers its result.
    bool ForwardDown(const std::function<bool(TRtToolControl&)>& call);
    // The editor this control and its children follow (no chain call).
    virtual void LinkChildren(TRtToolTarget* editor) { (void)editor; }
    // Enables the control as a whole.
    virtual void SetControlEnabled(bool enabled) { (void)enabled; }

  private:
    void ReportLoop();

    TRtToolControl* next_ = nullptr;
    // The controls whose NextToolBar this is.
    std::vector<TRtToolControl*> referrers_;
    TRtToolTarget* editor_ = nullptr;
    const TColorTable* colors_ = nullptr;
    bool reentry_ = false;
    bool autoEnabling_ = true;
    std::function<void(TRtToolControl&, TRtToolTarget*)> rtfEditChanged_;
    std::function<void(std::string_view message)> onChainLoop_;
};

}  // namespace lks::richtext
