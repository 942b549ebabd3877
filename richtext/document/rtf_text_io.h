#pragma once

#include <cstdint>
#include <functional>
#include <span>

#include "richtext/document/rtf_text.h"

namespace lks::richtext {

// Where a position stands in the whole text.
struct TPositionInfo {
    int32_t AbsolutePos = 0;  // characters from the text's start, each paragraph end one
    int32_t LinesBefore = 0;  // lines before the position's line
    int32_t ParOffset = 0;    // offset in the paragraph
    int32_t ParNumber = 0;    // 0-based
    bool operator==(const TPositionInfo&) const = default;
};

// What FindPosition looks for: an absolute position (above 0), else a line number (above 0),
// else a paragraph number with an offset in it.
struct TPositionQuery {
    int32_t AbsolutePos = 0;
    int32_t LineNumber = 0;
    int32_t ParNumber = 0;
    int32_t ParOffset = 0;
};

// The document engine as the editor control addresses it: conversions between positions
// (paragraph, line, offset) and absolute positions, line and paragraph numbers, copying the
// selected characters, and the selected text object.
class TRtRTFTextIo : public TRtRTFText {
  public:
    using TRtRTFText::TRtRTFText;
    std::string ClassName() const override { return "TRtRTFTextIo"; }

    int32_t GetCursorCharPos() const;
    // Where (par, line, offset) stands; a paragraph outside the text gives the text's totals.
    TPositionInfo GetPositionInfo(const TParagraph* par, const TLine* line, int32_t offset) const;
    virtual TPositionInfo GetCursorPosition() const;
    // The position query names; nothing matching gives the last line examined at its end.
    // Always true.
    bool FindPosition(const TPositionQuery& query, TextPosition& position) const;
    virtual void SetCursorPosition(const TPositionQuery& query);

    // A range (both ends set) or an object is selected.
    bool HasSelection() const;
    // Copies the selected characters, earlier end first, and their attributes (CurrentAttr
    // in the plain memory format) while fewer than limit are copied (no limit without a
    // character buffer); a paragraph end gives CR. The characters are closed with a 0 where
    // the buffer has room. Answers how many were copied.
    int32_t CopySelection(std::span<char16_t> chars, std::span<TAttr> attrs, int32_t limit) const;

    // Puts the selection start before and/or the end after the object character of id.
    void LocateObject(uint16_t id, bool setStart, bool setEnd) override;
    // Selects that object alone (a field placed in line is selected as text), or none.
    void SetSelectedObject(TTextObj* record) override;
    // The layout draws the selection and object frames; nothing here.
    virtual void SetSelection() {}
    virtual void SelectObject(TTextObj* record, bool selected) {
        (void)record;
        (void)selected;
    }

    // The selected object's record, or null.
    TTextObj* SelectedObject() { return FindTextObject(selectedObjectId_); }
    uint16_t SelectedObjectId() const { return selectedObjectId_; }
    // Called with every record whose selected mark changed.
    void SetObjectSelectionNotification(std::function<void(TTextObj&)> notify) {
        objectSelectionChanged_ = std::move(notify);
    }

  private:
    void ClearTextSelection();

    // The record is looked up by id, so a freed record never dangles here.
    uint16_t selectedObjectId_ = 0;
    std::function<void(TTextObj&)> objectSelectionChanged_;
};

}  // namespace lks::richtext
