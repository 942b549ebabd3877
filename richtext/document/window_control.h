#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/canvas.h"
#include "platform/color.h"
#include "platform/font_metrics.h"

namespace lks::richtext {

class TRtObject;
class WindowControl;

// The window layer that shows controls as real widgets over an editor window. It is told
// whenever a control it hosts changes (placed, shown, hidden, a new value or look), and when
// the control leaves it (another host takes it, or the control is destroyed).
class ControlHost {
  public:
    virtual void ControlChanged(WindowControl& control) = 0;
    virtual void ControlRemoved(WindowControl& control) = 0;

  protected:
    ~ControlHost() = default;
};

// The window that hosts an object's embedded control.
using ObjectParentWindow = ControlHost*;

// Buttons and shift-state bits of a mouse event over a control.
enum class ControlMouseButton : uint8_t { mbLeft, mbRight, mbMiddle };
inline constexpr uint32_t kShiftKey = 0x1;
inline constexpr uint32_t kAltKey = 0x2;
inline constexpr uint32_t kCtrlKey = 0x4;

// A mouse event over a control: the point in the control's pixels.
struct ControlMouse {
    ControlMouseButton Button = ControlMouseButton::mbLeft;
    uint32_t Shift = 0;
    int X = 0;
    int Y = 0;
};

// The mouse events of an object's control (down, move, up, click); the sender is the object.
struct ControlMouseHandlers {
    std::function<void(TRtObject& sender, const ControlMouse& mouse)> OnMouseDown;
    std::function<void(TRtObject& sender, const ControlMouse& mouse)> OnMouseMove;
    std::function<void(TRtObject& sender, const ControlMouse& mouse)> OnMouseUp;
    std::function<void(TRtObject& sender)> OnClick;
};

// The state of a window control that a form-control object owns: what a real widget shows
// while the document is on screen, and what the object paints everywhere else. The host (the
// editor's window layer) mirrors it into a widget over the text and writes what the user
// enters back through the setters.
class WindowControl {
  public:
    virtual ~WindowControl();
    WindowControl(const WindowControl&) = delete;
    WindowControl& operator=(const WindowControl&) = delete;

    // The object that owns the control.
    TRtObject* Tag() const { return tag_; }
    void SetTag(TRtObject* owner) { tag_ = owner; }
    const platform::FontRequest& Font() const { return font_; }
    void SetFont(platform::FontRequest font) { font_ = std::move(font); }
    platform::Color FontColor() const { return fontColor_; }
    void SetFontColor(platform::Color color) { fontColor_ = color; }
    platform::Color Color() const { return color_; }
    void SetColor(platform::Color color) { color_ = color; }
    // Called when the control loses the focus, and when its value changes.
    const std::function<void()>& OnExit() const { return onExit_; }
    void SetOnExit(std::function<void()> handler) { onExit_ = std::move(handler); }
    const std::function<void()>& OnChange() const { return onChange_; }
    void SetOnChange(std::function<void()> handler) { onChange_ = std::move(handler); }
    const ControlMouseHandlers& Mouse() const { return mouse_; }
    void SetMouse(ControlMouseHandlers handlers) { mouse_ = std::move(handlers); }

    bool Visible() const { return visible_; }
    void SetVisible(bool visible);
    // The host; a new host takes the control from the old one.
    ObjectParentWindow Parent() const { return parent_; }
    void SetParent(ObjectParentWindow parent);
    // Drops the host without telling it (the host is going away).
    void ForgetParent() { parent_ = nullptr; }
    // Position and size in the parent's pixels.
    const platform::PixelRect& Bounds() const { return bounds_; }
    int Width() const { return bounds_.Width(); }
    int Height() const { return bounds_.Height(); }
    virtual void SetBounds(int left, int top, int width, int height);
    void SetLeft(int left) { SetBounds(left, bounds_.top, Width(), Height()); }
    // Asks the window layer to draw the control again.
    void Repaint();
    int Repaints() const { return repaints_; }
    // Tells the host that the state changed (after the looks or a caption were assigned).
    void StateChanged();

  protected:
    WindowControl(int width, int height) : bounds_{0, 0, width, height} {}
    // A new value: the host shows it, and OnChange reports it.
    void Changed();

  private:
    TRtObject* tag_ = nullptr;
    platform::FontRequest font_;
    platform::Color fontColor_ = platform::colors::kWindowText;
    platform::Color color_ = platform::colors::kWindow;
    std::function<void()> onExit_;
    std::function<void()> onChange_;
    ControlMouseHandlers mouse_;
    ObjectParentWindow parent_ = nullptr;
    platform::PixelRect bounds_;
    bool visible_ = true;
    int repaints_ = 0;
};

// A single-line edit field.
class EditControl final : public WindowControl {
  public:
    EditControl() : WindowControl(121, 21) {}
    const std::string& Text() const { return text_; }
    void SetText(std::string text);
    bool SingleBorder() const { return singleBorder_; }
    void SetSingleBorder(bool single) { singleBorder_ = single; }

  private:
    std::string text_;
    bool singleBorder_ = true;
};

// The styles of a combo box.
enum class TComboBoxStyle : uint8_t {
    csDropDown,
    csSimple,
    csDropDownList,
    csOwnerDrawFixed,
    csOwnerDrawVariable,
};

// A combo box that keeps its own height: placed in a taller rectangle it sits at the
// rectangle's bottom.
class TRtEmbeddedComboBox final : public WindowControl {
  public:
    TRtEmbeddedComboBox() : WindowControl(145, 21) {}
    void SetBounds(int left, int top, int width, int height) override;

    // What the edit part shows: a drop-down list shows its selected item.
    std::string Text() const;
    void SetText(std::string text);
    const std::vector<std::string>& Items() const { return items_; }
    void SetItems(std::vector<std::string> items);
    void AddItem(std::string item);
    // Appends text to the item at index; an index outside the items changes nothing.
    void AppendToItem(int32_t index, std::string_view text);
    // The selected item, -1 for none; an index outside the items selects none.
    int32_t ItemIndex() const { return itemIndex_; }
    void SetItemIndex(int32_t index);
    // The index of an item with exactly this text, or -1.
    int32_t IndexOf(std::string_view item) const;
    TComboBoxStyle Style() const { return style_; }
    void SetStyle(TComboBoxStyle style) { style_ = style; }

  private:
    TComboBoxStyle style_ = TComboBoxStyle::csDropDown;
    std::vector<std::string> items_;
    int32_t itemIndex_ = -1;
    std::string text_;
};

// Which side of a check box its caption stands on: taLeftJustify puts it left of the box.
enum class TLeftRight : uint8_t { taLeftJustify, taRightJustify };

// A check box with a caption.
class CheckBoxControl final : public WindowControl {
  public:
    CheckBoxControl() : WindowControl(97, 17) {}
    const std::string& Caption() const { return caption_; }
    void SetCaption(std::string caption) { caption_ = std::move(caption); }
    TLeftRight Alignment() const { return alignment_; }
    void SetAlignment(TLeftRight alignment) { alignment_ = alignment; }
    bool Checked() const { return checked_; }
    void SetChecked(bool checked);

  private:
    std::string caption_;
    TLeftRight alignment_ = TLeftRight::taRightJustify;
    bool checked_ = false;
};

// A multi-line text field.
class MemoControl final : public WindowControl {
  public:
    MemoControl() : WindowControl(185, 89) {}
    const std::vector<std::string>& Lines() const { return lines_; }
    void SetLines(std::vector<std::string> lines);
    // The lines joined by CR LF.
    std::string Text() const;
    // Splits text into lines at CR LF, LF or CR.
    void SetText(std::string_view text);
    // Appends text to the last line (starting one when there is none).
    void AppendToLastLine(std::string_view text);
    // Starts a new, empty last line.
    void AddLine();

  private:
    std::vector<std::string> lines_;
};

// Text lines as a stream holds them: each line ends with CR LF.
std::string JoinTextLines(const std::vector<std::string>& lines);
// The lines of text, broken at CR LF, LF or CR; a last line without a break counts; the text
// is taken as UTF-8 when it is valid UTF-8, else as Windows-1252.
std::vector<std::string> SplitTextLines(std::string_view text);

}  // namespace lks::richtext
