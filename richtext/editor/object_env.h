#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "platform/canvas.h"
#include "richtext/document/picture_object.h"
#include "richtext/document/rt_object.h"
#include "richtext/editor/frame_geometry.h"
#include "richtext/editor/text_input.h"

namespace lks::richtext {

// The sizing frame as the object environment keeps it: the framed record, whether it shows,
// where (the object's rectangle grown by the border, layout units) and which handles it offers.
struct ObjectFrameState {
    TTextObj* Record = nullptr;
    bool Visible = false;
    platform::PixelRect Rect;
    bool SideHandles = false;    // 3 and 7: the width
    bool EdgeHandles = false;    // 1 and 5: the height
    bool CornerHandles = false;  // 0, 2, 4 and 6: both, the proportions kept
};

// The text objects of one editor: inserting pictures and other objects in line, sizing them,
// moving them between in-line and positioned, selecting them under the sizing frame and
// deleting them.
class TRtObjectEnv {
  public:
    explicit TRtObjectEnv(TRtRTFTextInput& text) : text_(text) {}

    // The editor's begin-change test: insertion happens only when it answers true.
    void SetMayInsert(std::function<bool()> handler) { mayInsert_ = std::move(handler); }
    // The editor's reformat after an in-line object changed its size.
    void SetReformat(std::function<void()> handler) { reformat_ = std::move(handler); }

    // Puts obj in line at the caret; answers its record's id, 0 when nothing was inserted.
    uint16_t InsertObject(std::shared_ptr<TRtObjectBase> obj);
    // A picture under a name: when the text already holds a picture of that name, that one
    // takes over the new picture's data instead of a second being inserted.
    uint16_t InsertNamedPicture(std::shared_ptr<TRtOImage> picture, const std::string& name,
                                int32_t tag);
    uint16_t InsertObjectEx(std::shared_ptr<TRtObjectBase> obj, const std::string& name,
                            int32_t tag, const std::string& streamName);

    // Creates the record of obj and puts its character at the caret; null for no object.
    TTextObj* InsertTextObject(uint16_t& id, std::shared_ptr<TRtObjectBase> obj, int32_t heightTW,
                               int32_t widthTW);
    // Types the object character of an in-line record at the caret, the object first scaled
    // down, proportions kept, to fit the page's text area.
    void InsertObjectChar(TTextObj& record);

    void SetObjectSize(TTextObj& record, int32_t widthTW, int32_t heightTW);
    // Gives the records of obj (of every object when null) the object's present size.
    void UpdateObjectSizes(const TRtObjectBase* obj);

    // Mode 0 in line, 1 anchored to the caret's paragraph, 2 to its page; wrap as the model
    // keeps it.
    void SetObjectMovable(TTextObj* record, uint8_t mode);
    void SetObjectPosition(TTextObj* record, uint8_t mode, uint8_t wrap);

    // The record whose layout rectangle holds the point (layout units), or null; its object
    // is handed the record, its value left as it is.
    TTextObj* TextObjectAtPoint(int32_t x, int32_t y);

    TRtObjectBase* GetSelectedObject() const;
    void SelectTextObj(TTextObj* record);
    void ShowFrame();
    void HideFrame();
    const ObjectFrameState& Frame() const { return frame_; }

    void DeleteSelectedObject();
    void DeleteTextObj(TTextObj* record);

    // Reports the place of a positioned record, given in layout units from the text's
    // origin, through the text's positioned-object-moved notification: in screen pixels at
    // 100 % zoom.
    void ReportPositionedPlace(TTextObj& record, int32_t layoutX, int32_t layoutY);

    // A positioned object dropped at x, y (screen pixels at 100 % zoom, relative to the text
    // origin): its offsets become twips, and a paragraph-anchored object is anchored to the
    // last paragraph starting at or above it.
    void MovePositionedObject(TTextObj& record, int32_t x, int32_t y);
    // An in-line object dropped before the character offset (counted across the lines) of
    // the paragraph numbered parIndex: its character leaves its old place and is typed there.
    void MoveInlineObject(TTextObj& record, int32_t parIndex, int32_t offset);

  private:
    // Where an in-line record's object stands, in layout units from the text's origin: where
    // it was last painted, else where its character's line puts it.
    std::optional<std::pair<int32_t, int32_t>> InlinePlace(const TTextObj& record);

    TRtRTFTextInput& text_;
    TTextObj* selected_ = nullptr;
    ObjectFrameState frame_;
    bool updatingSizes_ = false;
    std::function<bool()> mayInsert_;
    std::function<void()> reformat_;
};

}  // namespace lks::richtext
