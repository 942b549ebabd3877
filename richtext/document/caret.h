#pragma once

#include <cstdint>

namespace lks::richtext {

class TRtRTFText;

// The editor window's caret as the window platform offers it.
class CaretWindow {
  public:
    virtual ~CaretWindow() = default;
    virtual bool HasHandle() const = 0;
    virtual bool HasFocus() const = 0;
    virtual void CreateCaret(int32_t width, int32_t height) = 0;
    virtual void DestroyCaret() = 0;
    virtual void SetCaretPos(int32_t x, int32_t y) = 0;
    virtual void ShowCaret() = 0;
};

// The caret of an editor: its bounds and the rules for when the window's caret exists and
// shows. With an engine that lays out in its own resolution, bounds arrive in layout units
// and are converted to screen units.
class TCaret {
  public:
    static constexpr int32_t kDefaultWidth = 3;
    static constexpr int32_t kDefaultHeight = 16;
    static constexpr int32_t kMinimumHeight = 4;

    // Neither is owned; engine may be null.
    TCaret(CaretWindow& window, const TRtRTFText* engine) : window_(window), engine_(engine) {}
    TCaret(const TCaret&) = delete;
    TCaret& operator=(const TCaret&) = delete;

    bool GetVisible() const { return visible_; }
    bool Created() const { return created_; }
    bool Active() const { return active_; }
    bool Disabled() const { return disabled_; }
    int32_t X() const { return x_; }
    int32_t Y() const { return y_; }
    int32_t Width() const { return width_; }
    int32_t Height() const { return height_; }

    void SetActive(bool active);
    // A disabled caret gives up the window's caret.
    void SetDisabled(bool disabled);
    void SetBounds(int32_t x, int32_t y, int32_t width, int32_t height);
    void SetWidth(int32_t width);
    // Shows the caret (creating the window's caret while the editor has the focus), or
    // destroys it.
    void Show(bool show);

  private:
    bool ConvertsUnits() const;
    int32_t ToScreen(int32_t n) const;
    void ApplyPosition();
    void Destroy();

    CaretWindow& window_;
    const TRtRTFText* engine_;
    int32_t x_ = 0;
    int32_t y_ = 0;
    int32_t width_ = kDefaultWidth;
    int32_t height_ = kDefaultHeight;
    bool visible_ = false;
    bool created_ = false;
    bool active_ = false;
    bool disabled_ = false;
    bool hasHandle_ = false;
};

}  // namespace lks::richtext
