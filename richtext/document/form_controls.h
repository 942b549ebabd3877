#pragma once

// Form controls in documents: edit fields, combo boxes, check boxes and memos. Each object
// owns a window control (window_control.h) that the editor may show at the object's place;
// everywhere else the object paints an image of it.

#include <cstdint>
#include <istream>
#include <ostream>
#include <span>
#include <string>
#include <string_view>

#include "platform/utf16.h"

#include "richtext/document/rt_object.h"
#include "richtext/document/window_control.h"

namespace lks::richtext {

class EngineState;

// What the four form-control classes share: the owned control, showing and hiding it.
template <typename Control>
class FormControlObject : public TRtObject {
  public:
    WindowControl* GetControl() override { return &control_; }
    void HideControl() override { control_.SetVisible(false); }
    // Places the control over the object's rectangle in the editor window and shows it, in
    // the host of the owning text's editor window when there is one.
    void ShowControl() override;
    std::string GetFileFilter() override;

  protected:
    FormControlObject();
    Control& control() { return control_; }
    const Control& control() const { return control_; }
    // Class steps of ShowControl before the control is made visible.
    virtual void BeforeShow() {}
    // Whether ShowControl compares the height of the bounds too.
    virtual bool ComparesHeight() const { return true; }
    // Whether the control is drawn again when its bounds were already right.
    virtual bool RepaintsWhenPlaced() const { return false; }
    // Whether the control is placed before it is made visible.
    virtual bool ShowsAfterPlacing() const { return false; }
    // The element's NAME attribute written as the HTML hooks write it.
    std::string HTMLNameAttribute() const;
    // Takes NAME and TEXT (and VALUE when valueIsText) from an element's attributes: a name
    // clears the text, a later text sets it.
    void ReadHTMLNameAndText(std::span<const HTMLAttribute> attributes, bool valueIsText);
    // Fills PaintRect with Color and writes text at (left + 1 + dx, top + 1), clipped.
    void PaintText(const std::string& text, int dx = 0);
    // n pixels at 96 pixels per inch in the paint canvas's pixels.
    int Scaled(int n) const;

  private:
    Control control_;
};

// A single-line edit field; its text travels in its properties.
class TRtOEdit : public FormControlObject<EditControl> {
  public:
    TRtOEdit();
    std::string ClassName() const override { return "TRtOEdit"; }
    // The control's text, which the user may have changed.
    std::string GetText() override { return control().Text(); }
    void SetText(std::string text) override;
    void SetAsString(std::string caption, std::string value) override;
    // The text up to the first zero byte or the end.
    void LoadDataFromStream(std::istream& stream) override;
    std::string GetFileExt() override { return {}; }
    void Paint() override;

    // An INPUT element of TYPE text: NAME, and TEXT (VALUE read as well).
    void WriteHTML(std::string& html, std::string_view path) override;
    bool ReadHTMLTag(std::string_view tagName, std::span<const HTMLAttribute> attributes) override;
    bool ReadHTMLSubTag(std::string_view tagName) override;

  protected:
    void WriteProperties(PropertyWriter& writer) const override;
    bool ReadProperty(const ObjectProperty& property) override;
};

// A combo box; its items are its data, written as text lines.
class TRtOComboBox : public FormControlObject<TRtEmbeddedComboBox> {
  public:
    TRtOComboBox();
    std::string ClassName() const override { return "TRtOComboBox"; }

    std::string GetText() override { return control().Text(); }
    void SetText(std::string text) override { control().SetText(std::move(text)); }
    // Selects Value when it is an item (or always with a drop-down list, -1 when absent);
    // otherwise shows it and keeps the selection.
    void SetAsString(std::string caption, std::string value) override;
    TComboBoxStyle ComboboxStyle() const { return style_; }
    void SetComboboxStyle(TComboBoxStyle style);
    int32_t ItemIndex() const { return control().ItemIndex(); }
    void SetItemIndex(int32_t index);
    const std::vector<std::string>& Items() const { return control().Items(); }
    void SetItems(std::vector<std::string> items);

    void SaveState() override { savedItemIndex_ = control().ItemIndex(); }
    void RestoreState() override { SetItemIndex(savedItemIndex_); }
    int32_t GetNaturalWidth() override;
    int32_t GetNaturalHeight() override;
    void LoadDataFromStream(std::istream& stream) override;
    void SaveDataToStream(std::ostream& stream) override;
    std::string GetFileExt() override { return "TXT"; }
    void Paint() override;

    // A SELECT element with one OPTION per item.
    void WriteHTML(std::string& html, std::string_view path) override;
    bool ReadHTMLTag(std::string_view tagName, std::span<const HTMLAttribute> attributes) override;
    // Each OPTION starts an item; "/SELECT" ends the element.
    bool ReadHTMLSubTag(std::string_view tagName) override;
    // Appends to the item being read; line breaks are left out.
    void AddHTMLChar(char16_t c) override;

  protected:
    void WriteProperties(PropertyWriter& writer) const override;
    bool ReadProperty(const ObjectProperty& property) override;
    void BeforeShow() override;
    bool ComparesHeight() const override { return false; }
    bool ShowsAfterPlacing() const override { return true; }

  private:
    int32_t optionIndex_ = -1;  // the item being read from HTML
    platform::Utf16Appender htmlChars_;
    TComboBoxStyle style_ = TComboBoxStyle::csDropDown;
    int32_t itemIndexValue_ = -1;
    int32_t savedItemIndex_ = -1;
    bool styleApplied_ = false;
};

// A check box with a caption; its text and state travel in its properties.
class TRtOCheckBox : public FormControlObject<CheckBoxControl> {
  public:
    TRtOCheckBox();
    std::string ClassName() const override { return "TRtOCheckBox"; }

    void SetText(std::string text) override;
    // Text := Value, the caption := Caption, checked when Value is a yes-word (any case).
    void SetAsString(std::string caption, std::string value) override;
    bool Checked() const { return control().Checked(); }
    void SetChecked(bool checked) { control().SetChecked(checked); }
    TLeftRight Alignment() const { return control().Alignment(); }
    void SetAlignment(TLeftRight alignment);
    int32_t GetNaturalHeight() override;
    void Paint() override;

    // An INPUT element of TYPE CHECKBOX: NAME and TEXT.
    void WriteHTML(std::string& html, std::string_view path) override;
    bool ReadHTMLTag(std::string_view tagName, std::span<const HTMLAttribute> attributes) override;
    bool ReadHTMLSubTag(std::string_view tagName) override;

  protected:
    void WriteProperties(PropertyWriter& writer) const override;
    bool ReadProperty(const ObjectProperty& property) override;
    bool RepaintsWhenPlaced() const override { return true; }
};

// A multi-line memo; its lines are its data, written as text lines.
class TRtOMemo : public FormControlObject<MemoControl> {
  public:
    TRtOMemo();
    std::string ClassName() const override { return "TRtOMemo"; }

    const std::vector<std::string>& Lines() const { return control().Lines(); }
    void SetLines(std::vector<std::string> lines) { control().SetLines(std::move(lines)); }
    void SetAsString(std::string caption, std::string value) override;
    void LoadDataFromStream(std::istream& stream) override;
    void SaveDataToStream(std::ostream& stream) override;
    std::string GetFileExt() override { return "TXT"; }
    void Paint() override;

    // A TEXTAREA element sized in rows and columns of the font, holding the lines.
    void WriteHTML(std::string& html, std::string_view path) override;
    bool ReadHTMLTag(std::string_view tagName, std::span<const HTMLAttribute> attributes) override;
    // "/TEXTAREA" ends the element.
    bool ReadHTMLSubTag(std::string_view tagName) override;
    // Appends to the text; CR, LF or CR LF start a new line.
    void AddHTMLChar(char16_t c) override;

  protected:
    void WriteProperties(PropertyWriter& writer) const override;
    bool ReadProperty(const ObjectProperty& property) override;
    bool RepaintsWhenPlaced() const override { return true; }

  private:
    // Twips of one row and one column of the font.
    int32_t RowTwips() const;
    int32_t ColumnTwips() const;

    platform::Utf16Appender htmlChars_;
    std::size_t htmlBytes_ = 0;  // content taken from HTML so far
    bool afterCR_ = false;
};

// Whether value checks a check box: "1", ".T.", "TRUE", "YES", "X" or the engine's
// CheckBoxYesWord, ignoring case.
bool IsCheckBoxYesWord(std::string_view value);

// Registers the form-control and shape classes for creation by name.
void RegisterFormControlClasses(EngineState& engine);

}  // namespace lks::richtext
