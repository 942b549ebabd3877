/*
 * Holds the look of one kind of text, named by described_, and tells its owner when that look
 * changes. Most setters go through Store or StoreColor, which skip unchanged values and pass on
 * whether a reformat or only a repaint is needed. The hot setters follow another path: they switch
 * the hot style on and send no notification.
 */
#include "richtext/document/character_attr.h"

namespace lks::richtext {

TCharacterAttr::TCharacterAttr(TOneWrtStyle described) : described_(described) {}

// A source of another type is left to the base class. Values go straight into the fields, so no
// change notification is sent; described_ and the handler stay those of the target.
void TCharacterAttr::Assign(const TPersistent& source) {
    const auto* other = dynamic_cast<const TCharacterAttr*>(&source);
    if (other == nullptr) {
        TPersistent::Assign(source);
        return;
    }
    bold_ = other->bold_;
    italic_ = other->italic_;
    underline_ = other->underline_;
    strikeOut_ = other->strikeOut_;
    superScript_ = other->superScript_;
    subScript_ = other->subScript_;
    hidden_ = other->hidden_;
    useUnderlineColor_ = other->useUnderlineColor_;
    useTextColor_ = other->useTextColor_;
    useBackgroundColor_ = other->useBackgroundColor_;
    underlineColor_ = other->underlineColor_;
    textColor_ = other->textColor_;
    backgroundColor_ = other->backgroundColor_;
    hotUnderlineColor_ = other->hotUnderlineColor_;
    hotBackgroundColor_ = other->hotBackgroundColor_;
    hotTextColor_ = other->hotTextColor_;
    useHotUnderlineColor_ = other->UseHotUnderlineColor();
    useHotBackgroundColor_ = other->UseHotBackgroundColor();
    useHotTextColor_ = other->UseHotTextColor();
    hotUnderline_ = other->HotUnderline();
    hotStyleIsActive_ = other->HotStyleIsActive();
    alsoUseForPrintout_ = other->AlsoUseForPrintout();
}

// Hands the handler a set holding just described_, which tells it which text is affected. Without
// a handler nothing happens.
void TCharacterAttr::Notify(int reformat) {
    if (onAttrChange_) onAttrChange_(TWrtStyle{described_}, reformat);
}

template <typename T>
void TCharacterAttr::Store(T& field, T value, int reformat) {
    // Setting the same value again costs no reformat or repaint.
    if (field == value) return;
    field = value;
    Notify(reformat);
}

// A new colour also switches on its use flag, so callers need not set both. An equal colour
// returns before that and leaves the flag as it was.
void TCharacterAttr::StoreColor(platform::Color& field, bool& use, platform::Color value) {
    if (field == value) return;
    field = value;
    use = true;
    Notify(kAttrChangeRepaint);
}

// Has no equality check: even the same colour switches on both the use flag and the hot style.
void TCharacterAttr::StoreHotColor(platform::Color& field, bool& use, platform::Color value) {
    field = value;
    use = true;
    hotStyleIsActive_ = true;
}

// Bold, italic, super- and subscript and hidden can change how much room the text takes, so they
// ask for a reformat.
void TCharacterAttr::SetBold(TThreeState v) {
    Store(bold_, v, kAttrChangeReformat);
}
void TCharacterAttr::SetItalic(TThreeState v) {
    Store(italic_, v, kAttrChangeReformat);
}
// Underline, strikeout and colours leave the layout as it is, so a repaint is enough.
void TCharacterAttr::SetUnderline(TThreeState v) {
    Store(underline_, v, kAttrChangeRepaint);
}
void TCharacterAttr::SetStrikeOut(TThreeState v) {
    Store(strikeOut_, v, kAttrChangeRepaint);
}
void TCharacterAttr::SetSuperScript(TThreeState v) {
    Store(superScript_, v, kAttrChangeReformat);
}
void TCharacterAttr::SetSubScript(TThreeState v) {
    Store(subScript_, v, kAttrChangeReformat);
}
void TCharacterAttr::SetHidden(bool v) {
    Store(hidden_, v, kAttrChangeReformat);
}
void TCharacterAttr::SetUseTextColor(bool v) {
    Store(useTextColor_, v, kAttrChangeRepaint);
}
void TCharacterAttr::SetUseBackgroundColor(bool v) {
    Store(useBackgroundColor_, v, kAttrChangeRepaint);
}

// Turning it on also sets the plain underline, written directly so that only one notification goes
// out. Turning it off leaves underline_ set.
void TCharacterAttr::SetDoubleUnderline(bool v) {
    if (doubleUnderline_ == v) return;
    doubleUnderline_ = v;
    if (v) underline_ = TThreeState::tsTRUE;
    Notify(kAttrChangeRepaint);
}

void TCharacterAttr::SetUseUnderlineColor(bool v) {
    if (useUnderlineColor_ == v) return;
    useUnderlineColor_ = v;
    // The flag is stored in any case, but a repaint is requested only when underline is tsTRUE.
    if (underline_ == TThreeState::tsTRUE) Notify(kAttrChangeRepaint);
}

void TCharacterAttr::SetUnderlineColor(platform::Color v) {
    StoreColor(underlineColor_, useUnderlineColor_, v);
}

void TCharacterAttr::SetTextColor(platform::Color v) {
    StoreColor(textColor_, useTextColor_, v);
}

void TCharacterAttr::SetBackgroundColor(platform::Color v) {
    StoreColor(backgroundColor_, useBackgroundColor_, v);
}

void TCharacterAttr::SetHotUnderlineColor(platform::Color v) {
    StoreHotColor(hotUnderlineColor_, useHotUnderlineColor_, v);
}

void TCharacterAttr::SetHotBackgroundColor(platform::Color v) {
    StoreHotColor(hotBackgroundColor_, useHotBackgroundColor_, v);
}

void TCharacterAttr::SetHotTextColor(platform::Color v) {
    StoreHotColor(hotTextColor_, useHotTextColor_, v);
}

// Popup and outline replace the effect colour with their own, while other effects keep the current
// one. Choosing rteffNone does not switch the hot style off again.
void TCharacterAttr::SetHotEffect(TRtTextEffect v) {
    hotEffect_ = v;
    if (v == TRtTextEffect::rteffPopup) hotEffectColor_ = platform::colors::kBtnFace;
    if (v == TRtTextEffect::rteffOutline) hotEffectColor_ = platform::colors::kYellow;
    if (v != TRtTextEffect::rteffNone) hotStyleIsActive_ = true;
}

}  // namespace lks::richtext
