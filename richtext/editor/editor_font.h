#pragma once

#include <string>

#include "platform/color.h"
#include "richtext/document/attr.h"

namespace lks::richtext {

class TRtRTFTextPaint;

// A font description: name, size in points, style and colours. A free-standing font keeps its
// values; one attached to a text engine also reads and writes the engine's insert attribute,
// so that the next typed characters take what is set.
class TRtFont {
  public:
    TRtFont() { SetDefaults(); }
    explicit TRtFont(TRtRTFTextPaint* text) : text_(text) {}

    // "Arial", 11 points, no style, colours kNone.
    void SetDefaults();

    std::string GetName() const;
    void SetName(const std::string& name);
    int GetSize() const;
    void SetSize(int points);
    TWrtStyle GetStyle() const;
    void SetStyle(TWrtStyle style);
    // kNone leaves the attribute's colour as it is.
    platform::Color GetColor() const;
    void SetColor(platform::Color color);
    // kNone whenever UseBKColor is off.
    platform::Color GetBKColor() const;
    void SetBKColor(platform::Color color);
    bool UseBKColor() const { return useBKColor_; }
    void SetUseBKColor(bool value) { useBKColor_ = value; }

    // Copies the values of another font (attached or not) into this one.
    void Assign(const TRtFont& source);

  private:
    std::string name_;
    int size_ = 0;
    TWrtStyle style_;
    platform::Color color_ = platform::colors::kNone;
    platform::Color bkColor_ = platform::colors::kNone;
    TRtRTFTextPaint* text_ = nullptr;
    bool useBKColor_ = false;
};

// Puts font's name, size, style and colours into the engine's insert attribute.
void ApplyFontToAttr(TRtRTFTextPaint& text, const TRtFont& font);

}  // namespace lks::richtext
