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

// A window that hosts an object's embedded control; opaque to the engine.
using ObjectParentWindow = const void*;

// The state of a window control that a form-control object owns: what a real widget shows
// while the document is on screen, and what the object paints everywhere else. The editor's
// window layer mirrors it into a widget over the text.
class WindowControl {
  public:
    virtual ~WindowControl() = default;
    WindowControl(const WindowControl&) = delete;
    WindowControl& operator=(const WindowControl&) = delete;

    TRtObject* Tag = nullptr;  // the object that owns the control
    platform::FontRequest Font;
    platform::Color FontColor = platform::colors::kWindowText;
    platform::Color Color = platform::colors::kWindow;
    bool Visible = true;
    // Called when the control loses the focus, and when its value changes.
    std::function<void()> OnExit;
    std::function<void()> OnChange;

    ObjectParentWindow Parent() const { return parent_; }
    void SetParent(ObjectParentWindow parent) { parent_ = parent; }
    // Position and size in the parent's pixels.
    const platform::PixelRect& Bounds() const { return bounds_; }
    int Width() const { return bounds_.Width(); }
    int Height() const { return bounds_.Height(); }
    virtual void SetBounds(int left, int top, int width, int height);
    void SetLeft(int left) { SetBounds(left, bounds_.top, Width(), Height()); }
    // Asks the window layer to draw the control again.
    void Repaint() { ++repaints_; }
    int Repaints() const { return repaints_; }

  protected:
    WindowControl(int width, int height) : bounds_{0, 0, width, height} {}
    void Changed() const {
        if (OnChange) OnChange();
    }

  private:
    ObjectParentWindow parent_ = nullptr;
    platform::PixelRect bounds_;
    int repaints_ = 0;
};

// A single-line edit field.
class EditControl final : public WindowControl {
  public:
    EditControl() : WindowControl(121, 21) {}
    const std::string& Text() const { return text_; }
    void SetText(std::string text);
    bool SingleBorder = true;

  private:
    std::string text_;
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
    void AddItem(std::string item) { items_.push_back(std::move(item)); }
    // The selected item, -1 for none; an index outside the items selects none.
    int32_t ItemIndex() const { return itemIndex_; }
    void SetItemIndex(int32_t index);
    // The index of an item with exactly this text, or -1.
    int32_t IndexOf(std::string_view item) const;
    TComboBoxStyle Style = TComboBoxStyle::csDropDown;

  private:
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
    std::string Caption;
    TLeftRight Alignment = TLeftRight::taRightJustify;
    bool Checked() const { return checked_; }
    void SetChecked(bool checked);

  private:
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

  private:
    std::vector<std::string> lines_;
};

// Text lines as a stream holds them: each line ends with CR LF.
std::string JoinTextLines(const std::vector<std::string>& lines);
// The lines of text, broken at CR LF, LF or CR; a last line without a break counts; the text
// is taken as UTF-8 when it is valid UTF-8, else as Windows-1252.
std::vector<std::string> SplitTextLines(std::string_view text);

}  // namespace lks::richtext
