/*
 * Keeps the state of the form controls and reports changes to the host window. A new value is
 * stored and then announced through Changed, which tells the host first and the OnChange handler
 * second; placement, visibility and item-list changes go through StateChanged and reach the host
 * alone. The setters for edit text, combo text, selection and check mark return early on an equal
 * value, so a host that writes back what it was just told starts no further round.
 */
#include "richtext/document/window_control.h"

#include <algorithm>

#include "platform/utf16.h"
#include "platform/windows1252.h"

namespace lks::richtext {

// The derived part is already destroyed here, so during this call the host can rely only on the
// WindowControl part.
WindowControl::~WindowControl() {
    if (parent_ != nullptr) parent_->ControlRemoved(*this);
}

void WindowControl::SetBounds(int left, int top, int width, int height) {
    bounds_ = {left, top, left + width, top + height};
    StateChanged();
}

void WindowControl::SetVisible(bool visible) {
    if (visible == visible_) return;
    visible_ = visible;
    StateChanged();
}

void WindowControl::SetParent(ObjectParentWindow parent) {
    if (parent == parent_) return;
    // The new host is in place before the old one is told, so Parent() already names it during
    // ControlRemoved. With a null parent only the removal is reported.
    ObjectParentWindow old = parent_;
    parent_ = parent;
    if (old != nullptr) old->ControlRemoved(*this);
    StateChanged();
}

void WindowControl::Repaint() {
    ++repaints_;
    StateChanged();
}

void WindowControl::StateChanged() {
    if (parent_ != nullptr) parent_->ControlChanged(*this);
}

void WindowControl::Changed() {
    StateChanged();
    if (onChange_) onChange_();
}

void EditControl::SetText(std::string text) {
    if (text == text_) return;
    text_ = std::move(text);
    Changed();
}

// ------------------------------------------------------------------ combo box

void TRtEmbeddedComboBox::SetBounds(int left, int top, int width, int height) {
    const int own = Height();
    // The bottom edge stays put: a control 21 high placed at top 100 in a height of 30 gets top
    // 109 and still ends at 130.
    if (own > 0 && own < height) {
        top += height - own;
        height = own;
    }
    WindowControl::SetBounds(left, top, width, height);
}

std::string TRtEmbeddedComboBox::Text() const {
    if (style_ == TComboBoxStyle::csDropDownList)
        return itemIndex_ >= 0 ? items_[static_cast<std::size_t>(itemIndex_)] : std::string();
    return text_;
}

void TRtEmbeddedComboBox::SetText(std::string text) {
    if (text == text_) return;
    text_ = std::move(text);
    Changed();
}

void TRtEmbeddedComboBox::SetItems(std::vector<std::string> items) {
    items_ = std::move(items);
    // The selection is kept by position: index 2 survives a new list of three items and is dropped
    // for one of two.
    if (itemIndex_ >= static_cast<int32_t>(items_.size())) itemIndex_ = -1;
    StateChanged();
}

void TRtEmbeddedComboBox::SetItemIndex(int32_t index) {
    // Clamping comes before the comparison, so an outside index with nothing selected counts as no
    // change. Clearing a selection leaves text_ as it was.
    if (index < 0 || index >= static_cast<int32_t>(items_.size())) index = -1;
    if (index == itemIndex_) return;
    itemIndex_ = index;
    // Selecting an item shows it in the edit part.
    if (index >= 0) text_ = items_[static_cast<std::size_t>(index)];
    Changed();
}

void TRtEmbeddedComboBox::AddItem(std::string item) {
    items_.push_back(std::move(item));
    StateChanged();
}

void TRtEmbeddedComboBox::AppendToItem(int32_t index, std::string_view text) {
    if (index < 0 || index >= static_cast<int32_t>(items_.size())) return;
    items_[static_cast<std::size_t>(index)] += text;
    // text_ is a copy of the selected item, so it has to follow when that item grows.
    if (index == itemIndex_) text_ = items_[static_cast<std::size_t>(index)];
    StateChanged();
}

int32_t TRtEmbeddedComboBox::IndexOf(std::string_view item) const {
    const auto found = std::find(items_.begin(), items_.end(), item);
    return found == items_.end() ? -1 : static_cast<int32_t>(found - items_.begin());
}

// ------------------------------------------------------------------ check box and memo

void CheckBoxControl::SetChecked(bool checked) {
    if (checked == checked_) return;
    checked_ = checked;
    Changed();
}

void MemoControl::SetLines(std::vector<std::string> lines) {
    lines_ = std::move(lines);
    Changed();
}

std::string MemoControl::Text() const {
    std::string text = JoinTextLines(lines_);
    // Each joined line ends in two bytes, so only an empty list fails this test: "a" and "b" join
    // to "a\r\nb\r\n" and give "a\r\nb".
    if (text.size() >= 2) text.resize(text.size() - 2);  // no break after the last line
    return text;
}

void MemoControl::SetText(std::string_view text) {
    SetLines(SplitTextLines(text));
}

void MemoControl::AppendToLastLine(std::string_view text) {
    if (lines_.empty()) lines_.emplace_back();
    lines_.back() += text;
    Changed();
}

void MemoControl::AddLine() {
    lines_.emplace_back();
    Changed();
}

std::string JoinTextLines(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) {
        text += line;
        text += "\r\n";
    }
    return text;
}

std::vector<std::string> SplitTextLines(std::string_view text) {
    const std::string utf8 =
        platform::IsValidUtf8(text) ? std::string(text) : platform::Windows1252ToUtf8(text);
    std::vector<std::string> lines;
    std::size_t start = 0;
    // Bytes of a multi-byte UTF-8 character are all 0x80 or above, so a scan by bytes cannot break
    // inside one.
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        if (utf8[i] != '\r' && utf8[i] != '\n') continue;
        lines.emplace_back(utf8, start, i - start);
        // CR LF is one break, not two: "a\r\n\nb" gives "a", an empty line and "b".
        if (utf8[i] == '\r' && i + 1 < utf8.size() && utf8[i + 1] == '\n') ++i;
        start = i + 1;
    }
    // Text that ends in a break adds no empty line after it.
    if (start < utf8.size()) lines.emplace_back(utf8, start);
    return lines;
}

}  // namespace lks::richtext
