#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/canvas.h"
#include "richtext/document/persistent.h"

namespace lks::richtext {

class TRtRTFText;
struct TTextObj;

// Natural size of an object that does not know better.
inline constexpr int32_t kDefaultObjectWidth = 1001;
inline constexpr int32_t kDefaultObjectHeight = 721;

// An object that stands in a document as one character: pictures, rules, fields, form
// controls. The document model drives it through the operations below; the object classes
// fill them in.
class TRtObjectBase : public TPersistent {
  public:
    ~TRtObjectBase() override = default;

    const std::string& ObjName() const { return objName_; }
    void SetObjName(std::string name) { objName_ = std::move(name); }
    int32_t ObjTag() const { return objTag_; }
    void SetObjTag(int32_t tag) { objTag_ = tag; }
    bool IsFormControl() const { return isFormControl_; }
    void SetIsFormControl(bool formControl) { isFormControl_ = formControl; }
    // Set by the text once the OnTextObjectCheckProperties handler has seen the object.
    bool PropertiesChecked() const { return propertiesChecked_; }
    void SetPropertiesChecked(bool checked) { propertiesChecked_ = checked; }
    // The text the object stands in; null until a text takes it.
    TRtRTFText* OwnerText() const { return ownerText_; }
    void SetOwnerText(TRtRTFText* text) { ownerText_ = text; }
    // The placement being handled.
    TTextObj* TextObj() const { return textObj_; }
    void SetTextObj(TTextObj* placement) { textObj_ = placement; }
    // The file the object's data came from.
    const std::string& FileName() const { return fileName_; }
    void SetFileName(std::string name) { fileName_ = std::move(name); }
    // The data was written into the object stream.
    bool DataInline() const { return dataInline_; }
    void SetDataInline(bool dataInline) { dataInline_ = dataInline; }
    // Where Paint draws: set by the text's GetObjectRect or by PaintToCanvas.
    platform::Canvas* PaintCanvas() const { return paintCanvas_; }
    void SetPaintCanvas(platform::Canvas* canvas) { paintCanvas_ = canvas; }
    const platform::PixelRect& PaintRect() const { return paintRect_; }
    void SetPaintRect(const platform::PixelRect& rect) { paintRect_ = rect; }
    // The object's rectangle in the editor window's pixels; places the embedded control.
    const platform::PixelRect& ControlRect() const { return controlRect_; }
    void SetControlRect(const platform::PixelRect& rect) { controlRect_ = rect; }

    virtual int32_t WidthTW() const { return widthTW_; }
    int32_t HeightTW() const { return heightTW_; }
    // Setting a size marks it as set (SizeSet), so loading data keeps it.
    virtual void SetWidthTW(int32_t twips);
    virtual void SetHeightTW(int32_t twips);
    bool SizeSet() const { return sizeSet_; }
    void ClearSizeSet() { sizeSet_ = false; }

    // Tells the owning text that the object changed, so it places its placements again.
    virtual void Changed();
    virtual int32_t GetNaturalWidth() { return kDefaultObjectWidth; }
    virtual int32_t GetNaturalHeight() { return kDefaultObjectHeight; }
    virtual std::string GetExportText() { return {}; }
    virtual std::string GetExportHint() { return {}; }
    virtual void Invalidate() {}
    virtual void Paint() {}
    virtual void Edit() {}
    virtual void EndEdit() {}
    // Makes the current placement the owning text's selected object, or selects none.
    virtual void Select(bool selected);
    virtual void ShowControl() { Paint(); }
    virtual void HideControl() {}
    // Asked before the text frees the object; false keeps it alive (its other owner then
    // keeps it).
    virtual bool CanDestroy() { return true; }
    // A computed field placed in line is selected as text, never framed.
    virtual bool IsTextField() const { return false; }
    // The frame options of a tag field; other objects have none.
    virtual std::optional<uint8_t> TagFieldBoxOptions() const { return std::nullopt; }

    // Whether the object lies in the visible part of its text's window.
    bool IsVisibleInText();
    // Asks the text to set up painting; false without a text or while painting elsewhere.
    bool PreparePaint();
    // Paints the object into rect of any canvas; the text's own canvas is left alone.
    void PaintToCanvas(platform::Canvas& canvas, const platform::PixelRect& rect);
    // The pixel size of the object at 96 pixels per inch, as a picture of it is made.
    platform::PixelRect BitmapRect() const;

  protected:
    TRtObjectBase() = default;
    bool paintingElsewhere_ = false;

  private:
    std::string objName_;
    int32_t objTag_ = 0;
    bool isFormControl_ = false;
    bool propertiesChecked_ = false;
    TRtRTFText* ownerText_ = nullptr;
    TTextObj* textObj_ = nullptr;
    std::string fileName_;
    bool dataInline_ = false;
    platform::Canvas* paintCanvas_ = nullptr;
    platform::PixelRect paintRect_;
    platform::PixelRect controlRect_;
    int32_t widthTW_ = 0;
    int32_t heightTW_ = 0;
    bool sizeSet_ = false;
    bool inChanged_ = false;
};

// Position modes of a text-object record.
enum TObjMode : uint8_t { omInLine = 0, omParagraph = 1, omPage = 2 };
// Owners of a text-object record: the text it stands in.
enum TObjOwner : uint8_t { ooBody = 0, ooHeader = 1, ooFooter = 2 };
inline constexpr uint8_t kWrapNone = 3;

// One placement of a text object in a text: in line (one object character whose tag is Id)
// or anchored to a paragraph or a page.
struct TTextObj {
    std::string ExtraText;  // owned by the object classes
    std::shared_ptr<TRtObjectBase> Object;
    int32_t Width = 0;  // twips
    int32_t Height = 0;
    int32_t LayoutX = 0;
    int32_t LayoutY = 0;
    int32_t LayoutWidth = 0;
    int32_t LayoutHeight = 0;
    uint16_t Id = 0;  // unique within the text, 1 or more
    bool ObjShown = false;
    uint8_t ObjMode = omInLine;
    int32_t XOffset = 0;  // twips
    int32_t YOffset = 0;
    uint8_t WrapMode = 0;
    int32_t ObjAnchor = 0;   // paragraph index (mode 1) or page index (mode 2)
    bool ObjMarked = false;  // met by the last layout pass
    bool Selected = false;   // the selected object of its text
    uint8_t ObjOwner = ooBody;
    uint8_t BoxFlagA = 0;  // from a tag field's frame options, bit 2
    uint8_t BoxFlagB = 0;  // bit 1
};

}  // namespace lks::richtext
