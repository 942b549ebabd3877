#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/color.h"
#include "richtext/document/number_styles.h"
#include "richtext/document/paragraph.h"
#include "richtext/document/rt_object.h"

namespace lks::richtext {

class TRtRTFTextIo;

// How the layout frames a field (bits of TRtObjectFieldFrameOpt).
enum TRtOneObjectFieldFrameOpt : uint8_t {
    rtfoBox = 0x01,
    rtfoCornersLeft = 0x02,
    rtfoCornersRight = 0x04,
    rtfoBackColor = 0x08,
    rtfoFrameColor = 0x10,
};
using TRtObjectFieldFrameOpt = uint8_t;

// A text object whose appearance is text computed when it is painted: page numbers, the
// date, a paragraph number, or a value the program supplies through the owning text's
// OnTextFieldGetText.
class TRtObjectField : public TRtObject {
  public:
    std::string ClassName() const override { return "TRtObjectField"; }

    std::string FieldName;  // built-in names compare ignoring case
    std::string FieldMask;  // format text of the RTF field instruction
    bool ForMeasure = false;
    TRtObjectFieldFrameOpt BoxOpt = 0;
    platform::Color BackColor{};
    platform::Color FrameColor{};
    int32_t FieldParIndex = 0;
    TParagraph* FieldPar = nullptr;
    bool PageDependent = false;
    TLine* FieldLine = nullptr;
    int32_t FieldLinePos = 0;
    int32_t BoundsWidth = -1;
    int32_t BoundsHeight = -1;
    int32_t BoundsBase = -1;
    // The result another program showed for the field, kept from the file and written back.
    std::u16string Result;
    bool HasResult = false;
    bool Locked = false;  // the result is fixed: it is shown instead of working it out

    bool IsTextField() const override { return true; }
    // The bounds the owning text's OnTextFieldGetBounds gives, or -1.
    int32_t GetNaturalWidth() override;
    int32_t GetNaturalHeight() override;
    // The field's text; forMeasure asks for the widest text it can show.
    virtual void GetFieldText(bool forMeasure, std::u16string& text);

  protected:
    void WriteProperties(PropertyWriter& writer) const override;
    bool ReadProperty(const ObjectProperty& property) override;
    // The owning text when it is a document engine with pages, else null.
    TRtRTFTextIo* Engine() const;

  private:
    void AskBounds();
    std::u16string StandardText();
};

// Produces the numbering label of FieldPar: bullets, letters, roman and decimal numbers or
// hierarchical outline numbers. UsedStyle names the style used, for the bullet's font.
class TRtNumberingField : public TRtObjectField {
  public:
    std::string ClassName() const override { return "TRtNumberingField"; }

    const NumberStyleRec* UsedStyle = nullptr;

    // The indent of the paragraph's number style; 0 without one.
    int32_t GetNaturalWidth() override;
    void GetFieldText(bool forMeasure, std::u16string& text) override;
};

// A tag string shown in a framed box; its code goes verbatim into HTML.
class TRtTagField : public TRtObjectField {
  public:
    TRtTagField();
    std::string ClassName() const override { return "TRtTagField"; }

    std::optional<uint8_t> TagFieldBoxOptions() const override { return BoxOpt; }
    // Appends Code unchanged when it is not empty.
    void WriteHTML(std::string& html, std::string_view path) override;
    void GetFieldText(bool forMeasure, std::u16string& text) override;
    void SetCode(std::string code) { code_ = std::move(code); }
    void SetTag(std::string tag) { tag_ = std::move(tag); }
    void GetCode(std::string& code) const { code = code_; }
    void GetTag(std::string& tag) const { tag = tag_; }

  protected:
    void WriteProperties(PropertyWriter& writer) const override;
    bool ReadProperty(const ObjectProperty& property) override;
    // The string Tag stands in place of the integer one.
    bool StoresObjTag() const override { return false; }

  private:
    std::string code_;
    std::string tag_;
};

// The label of number in a list of kind (TRtNumberStyle): letters count a..z, aa..zz and
// start again after 702; roman numerals count below 100; bullets and unknown kinds give "".
std::u16string FormatListNumber(int32_t number, uint8_t kind);
// The hierarchical outline number of par, such as "2.1."; empty without an outline level.
std::u16string GetParagraphNumberText(const TParagraph& par);
// The decimal form of number with every digit replaced by 9.
std::u16string NinesOfWidth(int32_t number);

}  // namespace lks::richtext
