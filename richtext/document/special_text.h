#pragma once

#include <cstdint>
#include <memory>

#include "richtext/document/paragraph.h"

namespace lks::richtext {

class TRtRTFText;

// The pages a header or footer text is printed on (HFRange).
enum THFRange : uint8_t {
    hfAllPages = 0,
    hfOddPages = 1,   // \headerr, \footerr
    hfEvenPages = 2,  // \headerl, \footerl
    hfFirstPage = 3,  // \headerf, \footerf
    hfLastPage = 4,
    hfMiddlePages = 5,  // neither the first nor the last page
    hfNoContent = 6,    // a text that does not count as content
};

// Lock states of a header or footer text.
inline constexpr uint8_t kHFUnlocked = 0;
inline constexpr uint8_t kHFLocked = 1;

// One header or footer text of a document: its own chain of paragraphs and the pages it
// belongs to. The owning text keeps it in its list and can edit its chain in place of the
// body: either by switching the edited text (SelectEditedText) or by locking it.
class TRtSpecialTextProperty {
  public:
    explicit TRtSpecialTextProperty(TRtRTFText& owner);
    ~TRtSpecialTextProperty();
    TRtSpecialTextProperty(const TRtSpecialTextProperty&) = delete;
    TRtSpecialTextProperty& operator=(const TRtSpecialTextProperty&) = delete;

    TRtRTFText& Owner() const { return *owner_; }
    uint8_t IsHeader() const { return isHeader_; }  // 1 header, 0 footer
    void SetIsHeader(uint8_t value) { isHeader_ = value; }
    uint8_t HFRange() const { return hfRange_; }
    void SetHFRange(uint8_t value) { hfRange_ = value; }
    int32_t Height() const { return height_; }  // layout units, from CalcHeight
    void SetHeight(int32_t value) { height_ = value; }

    // The first paragraph of its chain; null until it is first edited or read, and while
    // the owning text edits it through SelectEditedText.
    TParagraph* FirstPar() const { return first_.get(); }

    uint8_t LockState() const { return lock_; }
    // kHFLocked makes the owning text edit this chain in place of its body; kHFUnlocked
    // gives the body back. Throws ERtEngineError when another text holds the owner locked.
    void SetLocked(uint8_t state);

    // Sum of the heights of the chain's lines; a table row counts with its first cell.
    void CalcHeight();
    bool IsEmpty() const;
    void ClearText();
    // Takes the chain that starts at first (the readers hand their texts over this way).
    void SetText(std::unique_ptr<TParagraph> first);
    // A locked text's chain lives in its owner, which keeps its own body here meanwhile;
    // an unlocked one keeps no body.
    bool LockSound() const { return lock_ == kHFLocked ? !first_ : !savedBody_; }

  private:
    friend class TRtRTFText;

    // Any state but kHFLocked: gives a locked owner its body back. Cannot throw, so the
    // destructor unlocks through it.
    void Unlock(uint8_t state) noexcept;

    TRtRTFText* owner_;
    uint8_t isHeader_ = 0;
    uint8_t hfRange_ = hfNoContent;
    int32_t height_ = 0;
    uint8_t lock_ = kHFUnlocked;
    std::unique_ptr<TParagraph> first_;
    // The owner's state while it is locked to this text.
    std::unique_ptr<TParagraph> savedBody_;
    TextPosition savedSelectionA_;
    TextPosition savedSelectionB_;
    bool savedSelectionAFirst_ = true;
    TParagraph* savedCursorPar_ = nullptr;
    TLine* savedCursorLine_ = nullptr;
    int32_t savedCursorPos_ = 0;
};

}  // namespace lks::richtext
