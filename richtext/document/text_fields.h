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

    // Built-in names compare ignoring case.
    const std::string& FieldName() const { return fieldName_; }
    void SetFieldName(std::string name) { fieldName_ = std::move(name); }
    // The format text of the RTF field instruction.
    const std::string& FieldMask() const { return fieldMask_; }
    void SetFieldMask(std::string mask) { fieldMask_ = std::move(mask); }
    bool ForMeasure() const { return forMeasure_; }
    void SetForMeasure(bool forMeasure) { forMeasure_ = forMeasure; }
    TRtObjectFieldFrameOpt BoxOpt() const { return boxOpt_; }
    void SetBoxOpt(TRtObjectFieldFrameOpt options) { boxOpt_ = options; }
    platform::Color BackColor() const { return backColor_; }
    void SetBackColor(platform::Color color) { backColor_ = color; }
    platform::Color FrameColor() const { return frameColor_; }
    void SetFrameColor(platform::Color color) { frameColor_ = color; }
    // The paragraph the field stands in, its index and the line and position within it.
    int32_t FieldParIndex() const { return fieldParIndex_; }
    void SetFieldParIndex(int32_t index) { fieldParIndex_ = index; }
    TParagraph* FieldPar() const { return fieldPar_; }
    void SetFieldPar(TParagraph* par) { fieldPar_ = par; }
    TLine* FieldLine() const { return fieldLine_; }
    void SetFieldLine(TLine* line) { fieldLine_ = line; }
    int32_t FieldLinePos() const { return fieldLinePos_; }
    void SetFieldLinePos(int32_t position) { fieldLinePos_ = position; }
    bool PageDependent() const { return pageDependent_; }
    void SetPageDependent(bool dependent) { pageDependent_ = dependent; }
    int32_t BoundsWidth() const { return boundsWidth_; }
    int32_t BoundsHeight() const { return boundsHeight_; }
    int32_t BoundsBase() const { return boundsBase_; }
    // The result another program showed for the field, kept from the file and written back.
    const std::u16string& Result() const { return result_; }
    std::u16string& Result() { return result_; }
    void SetResult(std::u16string result) { result_ = std::move(result); }
    bool HasResult() const { return hasResult_; }
    void SetHasResult(bool hasResult) { hasResult_ = hasResult; }
    // The result is fixed: it is shown instead of working it out.
    bool Locked() const { return locked_; }
    void SetLocked(bool locked) { locked_ = locked; }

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

    std::string fieldName_;
    std::string fieldMask_;
    bool forMeasure_ = false;
    TRtObjectFieldFrameOpt boxOpt_ = 0;
    platform::Color backColor_{};
    platform::Color frameColor_{};
    int32_t fieldParIndex_ = 0;
    TParagraph* fieldPar_ = nullptr;
    bool pageDependent_ = false;
    TLine* fieldLine_ = nullptr;
    int32_t fieldLinePos_ = 0;
    int32_t boundsWidth_ = -1;
    int32_t boundsHeight_ = -1;
    int32_t boundsBase_ = -1;
    std::u16string result_;
    bool hasResult_ = false;
    bool locked_ = false;
};

// The words and characters of a text as the document statistics fields count them: a word is
// a run of characters between blanks, tabs and line ends that holds more than punctuation;
// every character of a paragraph counts, paragraph ends do not; an object (a field, a
// picture) counts as one character of a word.
struct TextStatistics {
    int64_t Words = 0;
    int64_t Chars = 0;
};
TextStatistics CountWordsAndChars(const TParagraph* first);
class TRtRTFText;
// The words of a whole document as the word count field shows them: the body with its list
// labels, the header and footer texts and the notes.
int64_t CountDocumentWords(TRtRTFText& text);

// Produces the numbering label of FieldPar: bullets, letters, roman and decimal numbers or
// hierarchical outline numbers. UsedStyle names the style used, for the bullet's font.
class TRtNumberingField : public TRtObjectField {
  public:
    std::string ClassName() const override { return "TRtNumberingField"; }

    // The number style of FieldPar, for the bullet's font.
    const NumberStyleRec* UsedStyle() const { return usedStyle_; }
    void SetUsedStyle(const NumberStyleRec* style) { usedStyle_ = style; }

    // The indent of the paragraph's number style; 0 without one.
    int32_t GetNaturalWidth() override;
    void GetFieldText(bool forMeasure, std::u16string& text) override;

  private:
    const NumberStyleRec* usedStyle_ = nullptr;
};

// A tag string shown in a framed box; its code goes verbatim into HTML.
class TRtTagField : public TRtObjectField {
  public:
    TRtTagField();
    std::string ClassName() const override { return "TRtTagField"; }

    std::optional<uint8_t> TagFieldBoxOptions() const override { return BoxOpt(); }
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
