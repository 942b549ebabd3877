/*
 * Gives the objects embedded in a text their shared behaviour: size, colours and font, stored
 * properties, loading and saving, and the change from painted picture to live control. An object
 * is stored as a class header, a property block, a four-byte data kind and then, when the data is
 * inline, the data itself; reading follows the same order. Data kept elsewhere is named by
 * streamName_ and requested through AskForData when the object is loaded, placed, clicked or
 * double-clicked. Much of the code works on the current placement, TextObj, which may be null.
 */
#include "richtext/document/rt_object.h"

#include <array>
#include <cassert>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/atomic_file.h"
#include "platform/text_case.h"
#include "richtext/document/rtf_text.h"

namespace lks::richtext {
namespace {

// Page width less both margins, less this, is the width of an object using the page width.
constexpr int32_t kPageWidthAllowance = 10;
// Size of the field between the properties and the data: up to three letters of the file
// extension, the rest zero.
constexpr std::size_t kDataKindSize = 4;
constexpr std::size_t kMaxFileExt = 4;

// Drops the dot and keeps at most four characters: "a.jpeg" gives "jpeg", "a.config" gives "conf",
// and a name without an extension gives an empty string.
std::string ExtensionOf(const std::string& fileName) {
    std::string ext = std::filesystem::path(fileName).extension().string();
    if (!ext.empty()) ext.erase(0, 1);
    return ext.substr(0, kMaxFileExt);
}

// The placement being handled, when there is one, is a placement of this object.
bool PlacementIsOwn(const TRtObjectBase& object) {
    return object.TextObj() == nullptr || object.TextObj()->Object.get() == &object;
}

}  // namespace

TRtObject::TRtObject() {
    TRtObjectBase::SetWidthTW(kInitialWidth);
    SetHeightTW(kInitialHeight);
    // LoadFromFile takes the natural size only while SizeSet is false, so the initial size must
    // not count as a chosen one.
    ClearSizeSet();
}

// With the page width in use the result is worked out on each call, so it follows the header: a
// page of 12240 twips with margins of 1440 each gives 12240 - 1440 - 1440 - 10 = 9350. Without an
// owner text the stored width is answered.
int32_t TRtObject::WidthTW() const {
    if (usePageWidth_ && OwnerText() != nullptr) {
        const TTextHeader& header = OwnerText()->Header();
        return header.PageWidth() - header.LeftMargin() - header.RightMargin() -
               kPageWidthAllowance;
    }
    return TRtObjectBase::WidthTW();
}

void TRtObject::SetWidthTW(int32_t twips) {
    // While the page width is in use a new width is dropped, not remembered for later.
    if (!usePageWidth_) TRtObjectBase::SetWidthTW(twips);
}

void TRtObject::SetColor(platform::Color color) {
    if (color == color_) return;
    color_ = color;
    Changed();
}

void TRtObject::SetParentFont(bool parent) {
    if (parent == parentFont_) return;
    parentFont_ = parent;
    Changed();
}

void TRtObject::SetParentColor(bool parent) {
    if (parent == parentColor_) return;
    parentColor_ = parent;
    Changed();
}

void TRtObject::Select(bool selected) {
    if (TextObj() == nullptr && OwnerText() != nullptr) {
        OwnerText()->ForEachTextObject([this](TTextObj& record) {
            // Only the first record that holds this object is taken; once TextObj is set, the
            // remaining records fail the test.
            if (TextObj() == nullptr && record.Object.get() == this) SetTextObj(&record);
        });
    }
    TRtObjectBase::Select(selected);
}

ObjectParentWindow TRtObject::ParentWindow() {
    const WindowControl* control = GetControl();
    return control != nullptr ? control->Parent() : parentWindow_;
}

void TRtObject::SetParentWindow(ObjectParentWindow window) {
    WindowControl* control = GetControl();
    if (control == nullptr) {
        parentWindow_ = window;  // the window the object is edited in
        return;
    }
    // A live control is never moved to a null window, and it is hidden before it changes parents.
    if (window == nullptr || control->Parent() == window) return;
    HideControl();
    parentWindow_ = window;
    control->SetParent(window);
}

// ---------------------------------------------------------------- stored properties

namespace {

// Bits of the stored font style.
constexpr int32_t kFontBold = 1;
constexpr int32_t kFontItalic = 2;
constexpr int32_t kFontUnderline = 4;
constexpr int32_t kFontStrikeOut = 8;
constexpr int32_t kMaxFontSize = 1638;

}  // namespace

// Writes nothing for a font or colour taken from the parent. With no defaultColor the comparison
// always differs, so the object's own colour is always written. The style is a sum of bits: bold
// and underlined gives 1 + 4 = 5.
void TRtObject::WriteFontAndColor(PropertyWriter& writer,
                                  std::optional<platform::Color> defaultColor) const {
    if (!parentFont_) {
        writer.String("Font.Name", font_.Family);
        writer.Integer("Font.Size", static_cast<int32_t>(std::lround(font_.PointSize)));
        writer.Integer("Font.Style", (font_.Bold ? kFontBold : 0) |
                                         (font_.Italic ? kFontItalic : 0) |
                                         (font_.Underline ? kFontUnderline : 0) |
                                         (font_.StrikeOut ? kFontStrikeOut : 0));
        writer.Integer("Font.Color", static_cast<int32_t>(fontColor_.value()));
    }
    if (!parentColor_ && color_ != defaultColor)
        writer.Integer("Color", static_cast<int32_t>(color_.value()));
}

// Answers true when the property belongs to the font or colour, so that a caller can try other
// names after false. The fields are set directly, without a call to Changed.
bool TRtObject::ReadFontAndColor(const ObjectProperty& p) {
    using Type = ObjectProperty::Type;
    if (p.Kind == Type::String && p.Name == "Font.Name") {
        font_.Family = p.String;
        return true;
    }
    if (p.Kind != Type::Integer) return false;
    if (p.Name == "Font.Size") {
        // A size out of range leaves the current one in place, but the property still counts as
        // handled.
        if (p.Integer >= 1 && p.Integer <= kMaxFontSize) font_.PointSize = p.Integer;
    } else if (p.Name == "Font.Style") {
        font_.Bold = (p.Integer & kFontBold) != 0;
        font_.Italic = (p.Integer & kFontItalic) != 0;
        font_.Underline = (p.Integer & kFontUnderline) != 0;
        font_.StrikeOut = (p.Integer & kFontStrikeOut) != 0;
    } else if (p.Name == "Font.Color") {
        fontColor_ = platform::Color(static_cast<uint32_t>(p.Integer));
    } else if (p.Name == "Color") {
        color_ = platform::Color(static_cast<uint32_t>(p.Integer));
    } else {
        return false;
    }
    return true;
}

void TRtObject::WriteProperties(PropertyWriter& writer) const {
    // Must stay ahead of WidthTW: properties are applied in stored order, and once this flag is
    // read as true, SetWidthTW ignores the width that follows, which was computed from the page of
    // the text it was saved in.
    writer.Boolean("UsePageWidth", usePageWidth_);
    writer.Integer("WidthTW", WidthTW());
    writer.Integer("HeightTW", HeightTW());
    writer.String("ObjName", ObjName());
    if (StoresObjTag()) writer.Integer("ObjTag", ObjTag());
    writer.Integer("WriteRTFMode", static_cast<int32_t>(writeRTFMode_));
    writer.String("StreamName", streamName_);
    writer.String("Extra", extra_);
}

bool TRtObject::ReadProperty(const ObjectProperty& p) {
    using Type = ObjectProperty::Type;
    // Name and type must both match; a known name with another type ends in the final branch and
    // answers false.
    auto is = [&p](std::string_view name, Type type) { return p.Name == name && p.Kind == type; };
    if (is("UsePageWidth", Type::Boolean)) {
        usePageWidth_ = p.Boolean;
    } else if (is("WidthTW", Type::Integer)) {
        SetWidthTW(p.Integer);
    } else if (is("HeightTW", Type::Integer)) {
        SetHeightTW(p.Integer);
    } else if (is("ObjName", Type::String)) {
        SetObjName(p.String);
    } else if (is("ObjTag", Type::Integer)) {
        SetObjTag(p.Integer);
    } else if (is("WriteRTFMode", Type::Integer)) {
        // A mode outside the enumeration is ignored, since casting it would give writeRTFMode_ a
        // value without a name.
        if (p.Integer >= 0 && p.Integer <= static_cast<int32_t>(TRtObjectWriteRTFMode::wobBoth))
            writeRTFMode_ = static_cast<TRtObjectWriteRTFMode>(p.Integer);
    } else if (is("StreamName", Type::String)) {
        streamName_ = p.String;
    } else if (is("Extra", Type::String)) {
        extra_ = p.String;
    } else {
        return false;
    }
    return true;
}

void TRtObject::WriteToStream(std::ostream& stream) {
    assert(PlacementIsOwn(*this));
    // The placement holds the current extra text, so it is copied into the object before the
    // properties are written.
    if (TextObj() != nullptr) extra_ = TextObj()->ExtraText;
    PropertyWriter writer;
    WriteProperties(writer);
    writer.WriteTo(stream);
}

bool TRtObject::ReadFromStream(std::istream& stream) {
    try {
        // The answer of ReadProperty is not used, so properties with unknown names are passed
        // over.
        for (const ObjectProperty& p : ReadPropertyBlock(stream)) ReadProperty(p);
    } catch (const std::exception&) {
        // A damaged block ends the read; what was read stays.
    }
    // Only the placement's copy is cut to kMaxExtraText; extra_ keeps the full text until the next
    // write takes the placement's text back.
    if (TextObj() != nullptr) TextObj()->ExtraText = extra_.substr(0, kMaxExtraText);
    return true;
}

// ---------------------------------------------------------------- object stream

void TRtObject::SaveObjectStream(std::ostream& stream) {
    SaveState();
    WriteObjectClassHeader(ClassName(), stream);
    WriteToStream(stream);
    std::string kind(kDataKindSize, '\0');
    if (streamName_.empty()) {
        fileExt_ = GetFileExt();
        // At least one zero always ends the letters: "bmp" is stored as b, m, p, 0 and "jpeg" as
        // j, p, e, 0.
        kind.replace(0, std::min<std::size_t>(fileExt_.size(), 3), fileExt_.substr(0, 3));
        stream.write(kind.data(), static_cast<std::streamsize>(kind.size()));
        SaveDataToStream(stream);
        SetDataInline(true);
    } else {
        // Four zero bytes together with a stored StreamName tell LoadObjectStream to ask for the
        // data instead of reading it here.
        stream.write(kind.data(), static_cast<std::streamsize>(kind.size()));
    }
    RestoreState();
}

void TRtObject::LoadObjectStream(std::istream* stream) {
    if (stream == nullptr) return;
    // The error state is cleared first because seekg does nothing on a stream that has failed.
    // Reading starts at position 0, so the stream must hold this object at its beginning.
    stream->clear();
    stream->seekg(0);
    InitState();
    if (platform::EqualsIgnoringAsciiCase(ReadObjectClassHeader(*stream), ClassName())) {
        ReadFromStream(*stream);
    } else {
        ReadPropertyBlock(*stream);  // another class's properties: skipped
    }
    std::array<char, kDataKindSize> bytes{};  // bytes not read stay zero
    stream->read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Up to three letters: the fourth byte counts as zero.
    const std::string kind(bytes.data(), strnlen(bytes.data(), kDataKindSize - 1));
    fileExt_ = kind;
    // Letters mean that inline data follows. Without letters, an object with no stream name has
    // nothing more to load and counts as loaded, while one with a stream name asks the handler for
    // its data.
    if (!kind.empty()) {
        LoadDataFromStream(*stream);
        dataLoaded_ = true;
    } else if (streamName_.empty()) {
        dataLoaded_ = true;
    } else {
        AskForData(TRtOCurrState::ReadFromStream);
    }
    Loaded();
}

// Copies by saving to a memory stream and loading that into a new object of the same class, so
// whatever a subclass stores is copied too. Saving also updates this object's own fields, such as
// extra_. A standard exception on the way gives null.
std::shared_ptr<TRtObject> TRtObject::Clone() {
    try {
        std::shared_ptr<TRtObject> copy = CreateObjectByClassName(ClassName());
        std::stringstream scratch;
        SaveObjectStream(scratch);
        copy->SetOwnerText(OwnerText());
        copy->LoadObjectStream(&scratch);
        // The file name is not among the properties written here, and the tag is written only when
        // StoresObjTag allows it, so both are copied by hand.
        copy->SetFileName(FileName());
        copy->SetObjTag(ObjTag());
        copy->SetObjName(ObjName());
        copy->SetWidthTW(WidthTW());
        copy->SetHeightTW(HeightTW());
        return copy;
    } catch (const std::exception&) {
        return nullptr;
    }
}

// ---------------------------------------------------------------- files

void TRtObject::SaveToFile(const std::string& fileName) {
    fileExt_ = ExtensionOf(fileName);
    std::ostringstream data;
    // The data is gathered in memory first, so a failure while producing it leaves an existing
    // file untouched.
    SaveDataToStream(data);
    try {
        platform::WriteFileAtomically(fileName, std::move(data).str());
    } catch (const platform::FileWriteError&) {
        throw std::runtime_error("Cannot write file \"" + fileName + "\"");
    }
}

void TRtObject::LoadFromFile(const std::string& fileName) {
    assert(PlacementIsOwn(*this));
    if (fileName.empty()) return;
    std::ifstream file(fileName, std::ios::binary);
    if (!file) throw std::runtime_error("Cannot open file \"" + fileName + "\"");
    fileExt_ = ExtensionOf(fileName);
    LoadDataFromStream(file);
    // A size set earlier is kept. The placement receives WidthTW() and not the natural width,
    // because with the page width in use the natural width has just been ignored.
    if (!SizeSet()) {
        SetWidthTW(GetNaturalWidth());
        SetHeightTW(GetNaturalHeight());
        if (TextObj() != nullptr) {
            TextObj()->Width = WidthTW();
            TextObj()->Height = HeightTW();
        }
    }
}

// ---------------------------------------------------------------- events

void TRtObject::AskForData(TRtOCurrState state) {
    // The flag inLoadStream_ keeps a handler that causes another request from being called again
    // inside itself. It is also reset when the handler throws, or later requests would be refused.
    if (dataLoaded_ || streamName_.empty() || !onLoadStream_ || inLoadStream_) return;
    inLoadStream_ = true;
    try {
        onLoadStream_(*this, streamName_, state, dataLoaded_);
    } catch (...) {
        inLoadStream_ = false;
        throw;
    }
    inLoadStream_ = false;
}

void TRtObject::UpdateControl() {
    assert(PlacementIsOwn(*this));
    // Painting or showing the control may lead back here; the nested call returns at once.
    if (inUpdate_) return;
    inUpdate_ = true;
    try {
        AskForData(TRtOCurrState::Placing);
        if (PreparePaint()) {
            // A selected object is painted as a picture, and its control is shown only while it is
            // not selected.
            if (TextObj() != nullptr && TextObj()->Selected) {
                Paint();
                Invalidate();
            } else {
                ShowControl();
            }
        }
    } catch (...) {
        inUpdate_ = false;
        throw;
    }
    inUpdate_ = false;
    // Reached even when PreparePaint answers false, but not after an exception.
    placed_ = true;
}

void TRtObject::ValidateEditorArea() {
    if (OwnerText() != nullptr) OwnerText()->ValidateEditorArea();
}

void TRtObject::Activate() {
    if (ParentWindow() != nullptr && IsVisibleInText()) {
        editing_ = true;
        Edit();
    }
}

void TRtObject::ObjectDblClick() {
    AskForData(TRtOCurrState::DoubleClicked);
    // Deselected before activation, because UpdateControl shows the control only for an unselected
    // placement.
    Select(false);
    Activate();
}

void TRtObject::ObjectClick() {
    assert(PlacementIsOwn(*this));
    if (TextObj() == nullptr) return;
    AskForData(TRtOCurrState::Clicked);
    // Each click turns the selection over, so a second click deselects the object.
    Select(!TextObj()->Selected);
    Changed();
}

}  // namespace lks::richtext
