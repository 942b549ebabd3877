/*
 * Holds the look of one kind of specially marked characters, plus a second look for hovering, as
 * plain values behind getters and setters. The class only stores these values and does no drawing;
 * an owner learns of edits through a single callback. The setters fall into two groups that differ
 * in this: the first is meant to report changes, while the inline ones further down write their
 * field directly and tell nobody. A new object asks for no change of look, since its three-state
 * values are ignore and its use flags are off.
 */
#pragma once

#include <cstdint>
#include <functional>

#include "platform/color.h"
#include "richtext/document/attr.h"
#include "richtext/document/persistent.h"

namespace lks::richtext {

// A plain bool could not tell "switch bold off" from "leave bold as the text has it", hence the
// third state. tsIgnore comes first, so it is also what value initialisation gives.
enum class TThreeState : uint8_t { tsIgnore, tsTRUE, tsFALSE };
enum class TRtTextEffect : uint8_t { rteffNone, rteffPopup, rteffOutline };

// Reformat flags passed to OnAttrChange.
inline constexpr int kAttrChangeRepaint = 0;
inline constexpr int kAttrChangeReformat = 1;

// How characters of one special kind (merge fields, hidden text, hyperlinks ...) are shown.
// Setters do nothing for an unchanged value; otherwise they store it and report the change
// through OnAttrChange with the described style and a reformat flag.
class TCharacterAttr : public TPersistent {
  public:
    // The described style is chosen once here, as there is no setter for it. The explicit keyword
    // keeps a bare style value from turning into an attribute object by accident.
    explicit TCharacterAttr(TOneWrtStyle described);

    std::string ClassName() const override { return "TCharacterAttr"; }
    // Copies the look (not DoubleUnderline, HotEffect, HotEffectColor, DescribedStyle)
    // without a callback.
    void Assign(const TPersistent& source) override;

    TOneWrtStyle DescribedStyle() const { return described_; }

    TThreeState Bold() const { return bold_; }
    TThreeState Italic() const { return italic_; }
    TThreeState Underline() const { return underline_; }
    // Unlike Underline this has no ignore state, so false does not tell "turned off" from "not
    // set".
    bool DoubleUnderline() const { return doubleUnderline_; }
    TThreeState StrikeOut() const { return strikeOut_; }
    TThreeState SuperScript() const { return superScript_; }
    TThreeState SubScript() const { return subScript_; }
    bool Hidden() const { return hidden_; }
    // The three use flags say whether the matching colour counts. The colour alone cannot, since a
    // default-built Color is an ordinary value that may also be chosen on purpose.
    bool UseUnderlineColor() const { return useUnderlineColor_; }
    bool UseTextColor() const { return useTextColor_; }
    bool UseBackgroundColor() const { return useBackgroundColor_; }
    platform::Color UnderlineColor() const { return underlineColor_; }
    platform::Color TextColor() const { return textColor_; }
    platform::Color BackgroundColor() const { return backgroundColor_; }
    platform::Color HotUnderlineColor() const { return hotUnderlineColor_; }
    platform::Color HotBackgroundColor() const { return hotBackgroundColor_; }
    platform::Color HotTextColor() const { return hotTextColor_; }
    TRtTextEffect HotEffect() const { return hotEffect_; }

    void SetBold(TThreeState v);
    void SetItalic(TThreeState v);
    void SetUnderline(TThreeState v);
    void SetDoubleUnderline(bool v);
    void SetStrikeOut(TThreeState v);
    void SetSuperScript(TThreeState v);
    void SetSubScript(TThreeState v);
    void SetHidden(bool v);
    void SetUseUnderlineColor(bool v);
    void SetUseTextColor(bool v);
    void SetUseBackgroundColor(bool v);
    void SetUnderlineColor(platform::Color v);
    void SetTextColor(platform::Color v);
    void SetBackgroundColor(platform::Color v);
    void SetHotUnderlineColor(platform::Color v);
    void SetHotBackgroundColor(platform::Color v);
    void SetHotTextColor(platform::Color v);
    void SetHotEffect(TRtTextEffect v);

    // Plain settings of the hover look and printing.
    platform::Color HotEffectColor() const { return hotEffectColor_; }
    // Stores the value without a callback, as do the other inline setters of this group, so an
    // owner that must repaint after such a change has to see to it itself.
    void SetHotEffectColor(platform::Color v) { hotEffectColor_ = v; }
    bool UseHotUnderlineColor() const { return useHotUnderlineColor_; }
    // Writes the flag alone; the colour and hotStyleIsActive_ stay as they are. Clearing the hot
    // use flags therefore does not make the hot style inactive.
    void SetUseHotUnderlineColor(bool v) { useHotUnderlineColor_ = v; }
    bool UseHotBackgroundColor() const { return useHotBackgroundColor_; }
    void SetUseHotBackgroundColor(bool v) { useHotBackgroundColor_ = v; }
    bool UseHotTextColor() const { return useHotTextColor_; }
    void SetUseHotTextColor(bool v) { useHotTextColor_ = v; }
    TThreeState HotUnderline() const { return hotUnderline_; }
    void SetHotUnderline(TThreeState v) { hotUnderline_ = v; }
    bool HotStyleIsActive() const { return hotStyleIsActive_; }
    // An independent switch, not derived from the hot values: turning it off keeps the hot colours
    // and their flags for the next time it is turned on.
    void SetHotStyleIsActive(bool v) { hotStyleIsActive_ = v; }
    bool AlsoUseForPrintout() const { return alsoUseForPrintout_; }
    void SetAlsoUseForPrintout(bool v) { alsoUseForPrintout_ = v; }

    // (described style as a set, reformat flag)
    using AttrChangeHandler = std::function<void(TWrtStyle, int)>;
    // Empty until a handler is set. Calling an empty std::function throws std::bad_function_call,
    // so test it before use.
    const AttrChangeHandler& OnAttrChange() const { return onAttrChange_; }
    // There is room for one listener, so a second call replaces the first. Whatever the handler
    // captures by reference must stay alive as long as the handler is set.
    void SetOnAttrChange(AttrChangeHandler handler) { onAttrChange_ = std::move(handler); }

  private:
    void Notify(int reformat);
    // T is deduced from both field and value, so the two must have exactly the same type; a bool
    // cannot slip into a TThreeState field.
    template <typename T>
    void Store(T& field, T value, int reformat);
    // Sets a colour and its use flag, notifying a change.
    void StoreColor(platform::Color& field, bool& use, platform::Color value);
    // Sets a hot colour and its use flag, and activates the hot style.
    void StoreHotColor(platform::Color& field, bool& use, platform::Color value);

    // Handed to the callback, so one handler can serve several attribute objects and still tell
    // which style changed.
    TOneWrtStyle described_;
    TThreeState bold_ = TThreeState::tsIgnore;
    TThreeState italic_ = TThreeState::tsIgnore;
    TThreeState underline_ = TThreeState::tsIgnore;
    bool doubleUnderline_ = false;
    TThreeState strikeOut_ = TThreeState::tsIgnore;
    TThreeState superScript_ = TThreeState::tsIgnore;
    TThreeState subScript_ = TThreeState::tsIgnore;
    bool hidden_ = false;
    bool useUnderlineColor_ = false;
    bool useTextColor_ = false;
    bool useBackgroundColor_ = false;
    platform::Color underlineColor_{};
    platform::Color textColor_{};
    platform::Color backgroundColor_{};
    platform::Color hotUnderlineColor_{};
    platform::Color hotBackgroundColor_{};
    platform::Color hotTextColor_{};
    TRtTextEffect hotEffect_ = TRtTextEffect::rteffNone;
    platform::Color hotEffectColor_{};
    bool useHotUnderlineColor_ = false;
    bool useHotBackgroundColor_ = false;
    bool useHotTextColor_ = false;
    TThreeState hotUnderline_ = TThreeState::tsIgnore;
    bool hotStyleIsActive_ = false;
    // The one bool here that starts true: printing is included until the owner opts out.
    bool alsoUseForPrintout_ = true;
    AttrChangeHandler onAttrChange_;
};

}  // namespace lks::richtext
