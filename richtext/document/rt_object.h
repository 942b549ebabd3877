#pragma once

#include <cstdint>
#include <functional>
#include <istream>
#include <memory>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>

#include "platform/color.h"
#include "platform/font_metrics.h"
#include "richtext/document/html_text.h"
#include "richtext/document/object_stream.h"
#include "richtext/document/text_object.h"
#include "richtext/document/window_control.h"

namespace lks::richtext {

// What the RTF writer writes for an object: its object stream, its standard RTF form, or both.
enum class TRtObjectWriteRTFMode : uint8_t { wobOnlyStandard, wobOnlyRTF, wobBoth };

// Where an object writes its standard RTF form: words as they stand, data as hexadecimal.
class RtfObjectOutput {
  public:
    virtual void Write(std::string_view rtf) = 0;
    virtual void WriteData(std::span<const uint8_t> data) = 0;

  protected:
    ~RtfObjectOutput() = default;
};

// The occasion on which an object asks for data kept outside the document.
enum class TRtOCurrState : uint8_t {
    ReadFromStream = 0,
    Attached = 1,
    Placing = 2,
    Clicked = 3,
    DoubleClicked = 4,
};

class TRtObject;
// (object, its stream name, occasion, in/out: the data is loaded)
using TRtTextObjectLoadStreamEvent = std::function<void(
    TRtObject& sender, const std::string& streamName, TRtOCurrState state, bool& done)>;

// A text object with stored properties, an object stream and data of its own. The object
// classes (fields, pictures, rules, form controls, shapes) derive from it.
class TRtObject : public TRtObjectBase {
  public:
    static constexpr int32_t kInitialWidth = 1440;
    static constexpr int32_t kInitialHeight = 720;
    static constexpr std::size_t kMaxExtraText = 60;

    TRtObject();
    std::string ClassName() const override { return "TRtObject"; }

    // ---------------------------------------------------------------- stored properties
    bool UsePageWidth() const { return usePageWidth_; }
    void SetUsePageWidth(bool use) { usePageWidth_ = use; }
    // With UsePageWidth and an owning text: the text's page width less both margins and 10.
    int32_t WidthTW() const override;
    // Ignored while UsePageWidth is set.
    void SetWidthTW(int32_t twips) override;
    TRtObjectWriteRTFMode WriteRTFMode() const { return writeRTFMode_; }
    void SetWriteRTFMode(TRtObjectWriteRTFMode mode) { writeRTFMode_ = mode; }
    // The name under which the object's data is kept outside the document; empty: inside.
    const std::string& StreamName() const { return streamName_; }
    void SetStreamName(std::string name) { streamName_ = std::move(name); }
    // The placement's extra text, carried through the object stream.
    const std::string& Extra() const { return extra_; }
    void SetExtra(std::string extra) { extra_ = std::move(extra); }

    // ---------------------------------------------------------------- looks and state
    platform::Color Color() const { return color_; }
    void SetColor(platform::Color color);
    bool ParentFont() const { return parentFont_; }
    void SetParentFont(bool parent);
    bool ParentColor() const { return parentColor_; }
    void SetParentColor(bool parent);
    // The font of the object's text (its colour in FontColor).
    const platform::FontRequest& Font() const { return font_; }
    platform::FontRequest& Font() { return font_; }
    void SetFont(platform::FontRequest font) { font_ = std::move(font); }
    platform::Color FontColor() const { return fontColor_; }
    void SetFontColor(platform::Color color) { fontColor_ = color; }
    int16_t Cursor() const { return cursor_; }
    void SetCursor(int16_t cursor) { cursor_ = cursor; }
    bool Transparent() const { return transparent_; }
    void SetTransparent(bool transparent) { transparent_ = transparent; }
    // False: the editor's hit test ignores the object.
    bool MouseSensitive() const { return mouseSensitive_; }
    void SetMouseSensitive(bool sensitive) { mouseSensitive_ = sensitive; }
    // No standard RTF form: only the object stream is written.
    bool StreamOnly() const { return streamOnly_; }
    void SetStreamOnly(bool streamOnly) { streamOnly_ = streamOnly; }
    bool ContentValid() const { return contentValid_; }
    void SetContentValid(bool valid) { contentValid_ = valid; }
    // Set by every UpdateControl.
    bool Placed() const { return placed_; }
    void SetPlaced(bool placed) { placed_ = placed; }
    // The object's data is present; asked for through OnLoadStream only while false.
    bool DataLoaded() const { return dataLoaded_; }
    void SetDataLoaded(bool loaded) { dataLoaded_ = loaded; }
    // The kind of the object's data: three letters without the dot ("BMP", "TXT", "???").
    const std::string& FileExt() const { return fileExt_; }
    void SetFileExt(std::string ext) { fileExt_ = std::move(ext); }
    const TRtTextObjectLoadStreamEvent& OnLoadStream() const { return onLoadStream_; }
    void SetOnLoadStream(TRtTextObjectLoadStreamEvent handler) {
        onLoadStream_ = std::move(handler);
    }
    // The four mouse handlers (down, move, up, click) that the editor fills when it attaches
    // the object; ShowControl copies them into the control.
    const ControlMouseHandlers& MouseHandlers() const { return mouseHandlers_; }
    ControlMouseHandlers& MouseHandlers() { return mouseHandlers_; }
    bool GetSelectedFlag() const { return editing_; }
    // The host of the object's control; for an object without a control, the window it was
    // given.
    ObjectParentWindow ParentWindow();
    // Makes window the host of the object's control (hiding the control first); a null
    // window, the same window or the control's own parent changes nothing. An object without
    // a control just keeps the window.
    void SetParentWindow(ObjectParentWindow window);

    // ---------------------------------------------------------------- operations
    void EndEdit() override { editing_ = false; }
    // Selects the object; without a placement it takes its first one in the owning text.
    void Select(bool selected) override;
    virtual void CancelEdit() { EndEdit(); }
    // Reports a change unless the object is being edited. Not an override of Changed(), which
    // reports unconditionally.
    virtual void Change() {  // NOLINT(bugprone-virtual-near-miss)
        if (!editing_) Changed();
    }
    virtual void InitState() {}
    virtual void SaveState() {}
    virtual void RestoreState() {}
    // The embedded window control; null for objects without one.
    virtual WindowControl* GetControl() { return nullptr; }
    virtual std::string GetText() { return text_; }
    virtual void SetText(std::string text) { text_ = std::move(text); }
    // A copy through the object stream; null when anything fails.
    virtual std::shared_ptr<TRtObject> Clone();
    // The property block (the placement's extra text taken along).
    virtual void WriteToStream(std::ostream& stream);
    // Reads the property block; a damaged block ends the read silently. Always true.
    virtual bool ReadFromStream(std::istream& stream);
    // By value: the overrides keep both strings.
    virtual void SetAsString(std::string caption,
                             std::string value) {  // NOLINT(performance-unnecessary-value-param)
        (void)value;
        SetText(std::move(caption));
    }
    virtual void LoadDataFromStream(std::istream& stream) { (void)stream; }
    virtual void SaveDataToStream(std::ostream& stream) { (void)stream; }
    // Writes the object in the standard RTF form other programs read, for placement (whose
    // size the object has for the call); nothing for objects without one.
    virtual void WriteRTF(RtfObjectOutput& out, const TTextObj& placement) {
        (void)out;
        (void)placement;
    }
    // ---------------------------------------------------------------- HTML hooks
    // Appends the object's HTML element; path is the folder of the HTML file being written.
    virtual void WriteHTML(std::string& html, std::string_view path) {
        (void)html;
        (void)path;
    }
    // Takes an element that the HTML reader met for the object: its name (any case) and its
    // attributes. True when the object takes the element's content through AddHTMLChar and
    // ReadHTMLSubTag.
    virtual bool ReadHTMLTag(std::string_view tagName, std::span<const HTMLAttribute> attributes) {
        (void)tagName;
        (void)attributes;
        return false;
    }
    // A character of the element's content, decoded, as a UTF-16 code unit.
    virtual void AddHTMLChar(char16_t c) { (void)c; }
    // A tag met in the element's content; false once the tag ends the element.
    virtual bool ReadHTMLSubTag(std::string_view tagName) {
        (void)tagName;
        return false;
    }

    virtual uint16_t GetDataVersion() { return 1; }
    virtual std::string GetFileFilter() { return {}; }
    virtual std::string GetFileExt() { return "???"; }
    // Writes the data into a new file; file errors throw.
    virtual void SaveToFile(const std::string& fileName);
    // Reads the data from a file, taking its natural size unless a size was set; file
    // errors throw.
    virtual void LoadFromFile(const std::string& fileName);
    virtual void ObjectDblClick();
    // Toggles the selection of the current placement.
    virtual void ObjectClick();
    void ResetModified() { contentValid_ = false; }

    // Called by the layout for every placement it paints.
    void UpdateControl();
    // Starts editing when the object has a parent window and is visible.
    void Activate();
    // Tells the owning text's editor window that its whole area is painted, so that showing
    // a control over it causes no repaint of the text.
    void ValidateEditorArea();
    // Asks OnLoadStream for the data while it is not loaded and the object names a stream;
    // a handler that asks again meanwhile is not called twice.
    void AskForData(TRtOCurrState state);
    void SaveObjectStream(std::ostream& stream);
    // Reads a whole object stream from its start; a null stream does nothing.
    void LoadObjectStream(std::istream* stream);

  protected:
    // Stored properties of the class; subclasses add theirs after calling the base.
    virtual void WriteProperties(PropertyWriter& writer) const;
    // Takes one stored property; false for a property the class does not know.
    virtual bool ReadProperty(const ObjectProperty& property);
    // Whether the stored properties carry the integer ObjTag (a class with a tag of its own
    // leaves it out).
    virtual bool StoresObjTag() const { return true; }
    // Font and Color as stored properties, each left out while it follows the parent.
    void WriteFontAndColor(PropertyWriter& writer,
                           std::optional<platform::Color> defaultColor) const;
    bool ReadFontAndColor(const ObjectProperty& property);
    virtual void Loaded() {}
    // The object's own text value, as GetText gives it unless a class overrides that.
    const std::string& StoredText() const { return text_; }

  private:
    bool usePageWidth_ = false;
    TRtObjectWriteRTFMode writeRTFMode_ = TRtObjectWriteRTFMode::wobOnlyStandard;
    std::string streamName_;
    std::string extra_;
    std::string text_;
    platform::Color color_ = platform::colors::kWindow;
    bool parentFont_ = false;
    bool parentColor_ = false;
    int16_t cursor_ = 0;
    bool editing_ = false;
    bool inUpdate_ = false;
    bool inLoadStream_ = false;
    ObjectParentWindow parentWindow_ = nullptr;
    platform::FontRequest font_{"Arial", 10};
    platform::Color fontColor_ = platform::colors::kWindowText;
    bool transparent_ = false;
    bool mouseSensitive_ = true;
    bool streamOnly_ = false;
    bool contentValid_ = false;
    bool placed_ = false;
    bool dataLoaded_ = false;
    std::string fileExt_;
    TRtTextObjectLoadStreamEvent onLoadStream_;
    ControlMouseHandlers mouseHandlers_;
};

}  // namespace lks::richtext
