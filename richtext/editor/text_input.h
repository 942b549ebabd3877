#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/small_set.h"
#include "richtext/editor/editor_font.h"
#include "richtext/editor/text_paint.h"

namespace lks::richtext {

// Repaint levels answered by InsertChars.
inline constexpr int kRepaintNothing = 0;
inline constexpr int kRepaintChangedLines = 1;
inline constexpr int kRepaintParagraph = 2;
inline constexpr int kRepaintAll = 3;

// Characters with a meaning of their own for InsertChars.
inline constexpr char16_t kBackspaceChar = 8;
inline constexpr char16_t kTabChar = 9;
inline constexpr char16_t kLineFeedChar = 10;
inline constexpr char16_t kFormFeedChar = 12;
inline constexpr char16_t kReturnChar = 13;
inline constexpr char16_t kDeleteChar = 127;

// Delimiters of the edit fields of edit-field mode.
inline constexpr char16_t kEditFieldStart = 0xAB;  // «
inline constexpr char16_t kEditFieldEnd = 0xBB;    // »

// Mark bit of a selected line that the selection goes on past.
inline constexpr uint16_t kLineSelectionMarks = kLineInSelection | kLineSelectedWithEnd;

// Cursor command kinds of CursorCommand.
enum TRtCursorKind : int {
    ckLineStart = 0,
    ckLineEnd = 1,
    ckPageUp = 2,
    ckPageDown = 3,
    ckTextStart = 4,
    ckTextEnd = 5,
    ckLeft = 6,
    ckRight = 7,
    ckLineUp = 8,
    ckLineDown = 9,
    ckWordLeft = 10,
    ckWordRight = 11,
    ckWindowTop = 12,
    ckWindowBottom = 13,
    ckSelectionLater = 14,
    ckSelectionEarlier = 15,
};

// Edit options of the editing layer.
enum class TRtInputOption : uint8_t {
    rtMoveCPOnPageUpDown,
    rtSpreadsheetCursorMovement,
    rtObjectDeletion,
};
using TRtInputOptions = platform::SmallSet<TRtInputOption, uint32_t>;

// How an editor box limits, sizes and hands on its text.
enum class TRtEditBoxMode : uint8_t {
    rtemLimitTextHeight,
    rtemLimitTextWidth,
    rtemAutoSizeWidth,
    rtemAutoSizeHeight,
    rtemCheckCursorMovement,
    rtemCheckTextFlow,
};
using TRtEditBoxModes = platform::SmallSet<TRtEditBoxMode, uint8_t>;

// Output-mode bits of the edit-box checks: a one-line box, and a box checked by width.
inline constexpr uint32_t kOutSingleLineBox = 0x100000;
inline constexpr uint32_t kOutCheckWidth = 0x200000;

class TRtRTFTextInput;

// The events of a box that the engine raises; each gets the engine of the box it belongs to.
struct EditBoxEvents {
    // (new width, new height, change): clearing change keeps the box's size.
    std::function<void(int32_t& newWidth, int32_t& newHeight, bool& change)> OnEditBoxChangeWidth;
    std::function<void(int32_t& newWidth, int32_t& newHeight, bool& change)> OnEditBoxChangeHeight;
    // The overflowing text as RTF; answers whether the next box took it (text it does not
    // take stays, and the change that overflowed is refused).
    std::function<bool(const std::string& rtf)> OnEditBoxTextFlowsOut;
    // The box whose text flows back into this one, or null.
    std::function<TRtRTFTextInput*()> OnEditBoxTextFlowsIn;
    // (up, ch): the box that continues the text in that direction, or null.
    std::function<TRtRTFTextInput*(bool up, char16_t ch)> OnEditBoxCursorLeaves;
};

// What the editing layer tells its editor.
struct InputNotifications {
    // Before a change of another paragraph or of the selection: the editor's undo grouping.
    std::function<void()> OnSaveForUNDO;
    std::function<void()> OnBeforeInput;
    std::function<void()> OnAfterInput;
    // The caret moved to another character position.
    std::function<void()> OnCaretPosition;
    // After input, while the text is not empty (the editor's status).
    std::function<void()> OnEditState;
    // A paragraph was created by Enter or a page break.
    std::function<void(TParagraph& par)> OnNewParCreated;
    // The editor's clear-selection operation for marked cells.
    std::function<void()> OnClearCellMarking;
    // Input failed half-way and was put back; the failure's text.
    std::function<void(const std::string& message)> OnInputFailed;
    // An object moved with its frame: an in-line one to (paragraph number, offset counted
    // across its lines), a positioned one to (x, y) in screen pixels at 100 % zoom from the
    // text origin.
    std::function<void(TTextObj& record, int32_t par, int32_t offset)> OnInlineObjectMoved;
    std::function<void(TTextObj& record, int32_t x, int32_t y)> OnPositionedObjectMoved;
};

// The editing layer of the text engine: typing and deleting at the caret, cursor moves and
// the selection, paragraph attributes, insertpoints and cell properties, and the limits of
// an edit box. It owns no window: the editor control feeds it keys and calls and shows what
// it reports.
class TRtRTFTextInput : public TRtRTFTextPaint {
  public:
    explicit TRtRTFTextInput(int screenPixelsPerInch = 96);
    ~TRtRTFTextInput() override;

    std::string ClassName() const override { return "TRtRTFTextInput"; }

    // ------------------------------------------------------------ options and notifications
    const TRtInputOptions& InputOptions() const { return inputOptions_; }
    TRtInputOptions& InputOptions() { return inputOptions_; }
    const InputNotifications& InputNotify() const { return inputNotify_; }
    InputNotifications& InputNotify() { return inputNotify_; }
    void SetInputNotify(InputNotifications value) { inputNotify_ = std::move(value); }
    const EditBoxEvents& BoxEvents() const { return boxEvents_; }
    EditBoxEvents& BoxEvents() { return boxEvents_; }
    // Set while the editor's programmatic input runs: hidden insert attributes still type.
    bool ProgrammaticInput() const { return programmaticInput_; }
    // Set by the editor while it handles Backspace or Delete.
    bool Deleting() const { return deleting_; }
    void SetDeleting(bool value) { deleting_ = value; }
    // While set, a selection over table cells stays a selection.
    bool KeepCells() const { return keepCells_; }
    void SetKeepCells(bool value) { keepCells_ = value; }
    // While set, DeleteSelection deletes marked cells as text.
    bool DeleteMarkedAsText() const { return deleteMarkedAsText_; }
    // The editor refuses block marking.
    bool NoBlockMarking() const { return noBlockMarking_; }
    // Turned on, the selection there is goes first.
    void SetNoBlockMarking(bool value);
    bool HideAutomaticText() const { return hideAutomaticText_; }

    // ------------------------------------------------------------ lifecycle
    // The editor's default font ("Arial", 11 points, no style, no colours): a cleared text
    // and a reset insert attribute take it. Free-standing: setting it changes no text.
    TRtFont& DefaultFont() { return defaultFont_; }
    const TRtFont& DefaultFont() const { return defaultFont_; }
    // Empties the text; the insert attribute comes from the default font.
    void Clear() override;
    // The model's copy of another text, then the caret shown and the view repainted.
    void Assign(const TPersistent& source) override;
    // The model's load, then the editor's status.
    std::string LoadFromStream(std::istream& stream) override;

    // ------------------------------------------------------------ input and deletion
    // Keyboard input and the editor's text insertion; direct for single keystrokes.
    void TypeText(std::u16string_view text, bool direct);
    void InputString(std::u16string_view text) { TypeText(text, text.size() < 2); }
    // Types the object character of the text-object record id at the caret, its character
    // box width by height layout units; the insert attribute is left as it was.
    void InputObjectChar(uint16_t id, int32_t width, int32_t height);
    // The editor's InputText: characters typed even with a hidden insert attribute.
    void InputText(std::u16string_view text);
    // Processes text at the caret; answers the repaint level. A failure puts back what the
    // call had changed and is raised again.
    int InsertChars(std::u16string_view text);
    bool DeleteCharsAtCaret(int n);
    bool DeleteSelection() override;
    void PurgeDeletedChars(TParagraph& par);
    void NotifyEditState();
    // Text walking across lines and paragraphs.
    bool StepForward(TParagraph*& par, TLine*& line, int32_t& offset) const;
    bool StepBack(TParagraph*& par, TLine*& line, int32_t& offset) const;
    static char16_t CharAt(const TLine& line, int32_t offset);
    const TAttr& AttrAt(const TLine& line, int32_t offset);
    // The level InsertChars answered last.
    int LastRepaintLevel() const { return lastLevel_; }

    // ------------------------------------------------------------ cursor and selection
    void CursorCommand(int kind, bool extend);
    void CursorLineUp(int n, bool extend, bool cellJump, bool showCaret);
    void CursorLineDown(int n, bool extend, bool cellJump, bool showCaret);
    void CursorLeft(int n, bool extend, bool showCaret);
    void CursorRight(int n, bool extend, bool showCaret);
    void CursorWordLeft(int n, bool extend, bool showCaret);
    void CursorWordRight(int n, bool extend, bool showCaret);
    // A mouse click at a window point (layout units).
    bool CaretFromPoint(int32_t x, int32_t y, bool showCaret, bool extend);
    void SetCursorPosition(const TPositionQuery& query) override;
    using TRtRTFTextIo::SetSelection;
    // Anchors (extend false) or extends (extend true) the selection; a null paragraph
    // drops it.
    void SetSelection(TParagraph* par, TLine* line, bool repaint, bool extend, int32_t offset);
    void StartSelectionAtCaret(bool extend);
    bool Extending() const { return extending_; }
    // The paragraph a selection ends at the very start of, or null.
    TParagraph* GetExcludedEndParagraph() const;
    // Marks the run of hot text under the mouse at (par, line, offset); a null paragraph
    // switches the marking off.
    void UpdateHotStyle(TParagraph* par, TLine* line, int32_t offset);
    // (attribute, paragraph, line, offset) of a run that became hot; and the end of it.
    using THotStyleEvent = std::function<void(const TAttr&, TParagraph&, TLine&, int32_t)>;
    const THotStyleEvent& OnActivateHotStyle() const { return onActivateHotStyle_; }
    void SetOnActivateHotStyle(THotStyleEvent value) { onActivateHotStyle_ = std::move(value); }
    const std::function<void()>& OnDeactivateHotStyle() const { return onDeactivateHotStyle_; }
    void SetOnDeactivateHotStyle(std::function<void()> value) {
        onDeactivateHotStyle_ = std::move(value);
    }
    // Word class of a character: 0 word character, 1 separator.
    static int CharClass(char16_t c);

    // ------------------------------------------------------------ view settings
    // Sets the output-mode flags; the view is repainted while the engine has its window.
    void SetOutputMode(uint32_t flags);
    // The font zoom in percent (font heights only); values below 1 are ignored.
    void SetZoomY(int percent);
    int32_t GetResolutionX() const { return Header().ResolutionX(); }
    int32_t GetResolutionY() const { return Header().ResolutionY(); }

    // ------------------------------------------------------------ edit-field mode
    bool EditFieldMode() const;
    // 0 outside a field, 1 after «, 2 before », 3 both, 4 inside.
    int GetEditFieldState();
    bool CanTypeInFieldMode(char16_t c);
    void RememberCaret(bool forwards, bool search);
    bool CheckFieldModeCaret();
    bool FindNextEditField(TParagraph*& par, TLine*& line, int32_t& offset) const;
    bool FindPrevEditField(TParagraph*& par, TLine*& line, int32_t& offset) const;
    bool IsSelectionInEditField();
    uint16_t EditFieldTag() const { return editFieldTag_; }

    // ------------------------------------------------------------ paragraph attributes
    void SetIndents(bool liveOnly, int32_t firstIndent, int32_t leftIndent, int32_t rightIndent);
    void SetSpacing(bool add, int32_t before, int32_t between, int32_t after, bool multiple);
    void SetAlignment(TParAlign alignment);
    void SetTabs(const TTabSet& tabSet, bool remove);
    void SetBorders(uint16_t flags, int32_t width, int leftColour, int rightColour, int topColour,
                    int bottomColour, int32_t spacing);
    void EndBorderGroup();
    void SetTableIndents(bool skipFormat, int32_t left, int32_t right);
    void SetPageMargins(int32_t left, int32_t right, int32_t top, int32_t bottom, int32_t width,
                        int32_t height);
    // One border side of ApplyParagraphProps: colour index, on, and which of them is valid.
    struct BorderSide {
        uint8_t Colour = 0;
        bool On = false;
        bool ColourValid = false;
        bool OnValid = false;
    };
    // Sides in the order left, right, top, bottom.
    bool ApplyParagraphProps(const TParagraph& props, const std::array<BorderSide, 4>& sides,
                             uint32_t mask);
    bool ApplyAttrTo(const TAttr& attr, uint32_t mask);
    bool TableIndentChanged() const { return tableIndentChanged_; }

    // ------------------------------------------------------------ insertpoints and cells
    uint16_t InsertInsertpoint(char16_t marker, uint16_t key, std::u16string_view display,
                               std::string_view name, std::string_view text);
    void SetCellProperties(std::string_view name, std::string_view command, int32_t format,
                           uint32_t mask);

    // ------------------------------------------------------------ edit-box limits
    TRtEditBoxModes EditBoxModes() const { return boxModes_; }
    void SetEditBoxModes(TRtEditBoxModes modes);
    int32_t MaxLength() const { return Options().MaxLength; }
    void SetMaxLength(int32_t maxLength);
    // Creates or frees the snapshot after the modes or the maximum length changed.
    void EditBoxLimitsChanged();
    bool CanInsertText(char16_t c, int32_t count) const;
    // Takes the snapshot a change is checked against (the editor's begin-change step).
    void TakeEditBoxSnapshot();
    // Applies the box rules after a change; true when the text overflows the box.
    bool AdjustEditBox();
    // The editor's box size in screen pixels, as the size events set it.
    int32_t BoxWidth() const { return boxWidth_; }
    int32_t BoxHeight() const { return boxHeight_; }
    // Whether a change may start: false while the text is already higher than the box.
    bool CanChange() const;
    // Cuts the part of the text that fits into height (screen pixels) off the start of the
    // text and answers it as RTF (the source box's side of a flow back).
    std::string TakeTextThatFits(int32_t height);
    // Puts text flowing out of the box before at the start of this box's text; false when
    // this box cannot hold it (its text is then as it was).
    bool ReceiveFlowedText(const std::string& rtf);
    // Receives the caret or a character from the box before (up false) or after (up true).
    void InputCharAt(bool up, int32_t position, TRtRTFTextInput* from, char16_t c);
    // Number of positions of the text as MaxLength counts them.
    int32_t CountedLength() const;

    // While it lives, what the text records for undo is one group: a command that sets
    // several properties at once (a paragraph's indents, alignment and spacing) is taken back
    // by one undo. Scopes nest; the outermost one closes the group.
    class UndoGroupScope {
      public:
        explicit UndoGroupScope(TRtRTFTextInput& text);
        ~UndoGroupScope();
        UndoGroupScope(const UndoGroupScope&) = delete;
        UndoGroupScope& operator=(const UndoGroupScope&) = delete;

      private:
        TRtRTFTextInput& text_;
        bool wasLocked_;
    };

  protected:
    // Before a change: a new undo group (unless one is held open) and the snapshot the box
    // limits check against.
    void BeginChange();
    // Runs after every change of the text, before it is shown.
    void AfterChange();
    void ParagraphDetached(const TParagraph& par) override;

  private:
    TRtFont defaultFont_;
    // Input (text_input.cpp).
    int InsertOne(std::u16string_view text, std::size_t& i);
    int InputChar(char16_t c, bool last);
    int Backspace(bool& stop);
    int ForwardDelete(bool& stop);
    int NewParagraph(bool pageBreak);
    int PageBreak();
    void SaveForUndoNotification();
    void ClearCheckedMarks();
    // Measures and breaks par again; answers whether its height changed.
    bool Reflow(TParagraph* par);
    // Paginates now, or once at the end of the running input.
    void RequestPagination();
    bool AtTextStart() const;
    TLine* CaretLine() const { return Cursor().Line; }
    void PlaceCaret(TParagraph* par, TLine* line, int32_t offset);
    void FinishInput(int& level);
    void ResetLastParagraph(TParagraph& par);
    bool DeleteSelectionRange(TextPosition from, TextPosition to);
    bool CellsBetweenKeepStructure(const TextPosition& from, const TextPosition& to) const;

    // Cursor (text_input_cursor.cpp).
    void ExtendToCaret();
    bool PassToNextBox(bool up, char16_t ch);
    bool StepLeft(bool extend);
    bool StepRight(bool extend);
    void LineMove(bool up, int n, bool extend, bool cellJump, bool showCaret);
    void PageMove(bool down, bool extend);
    void AfterMove(bool extend, bool showCaret);
    void ClearLineMarks();
    bool PositionBefore(const TextPosition& a, const TextPosition& b) const;
    int32_t WantedXOffset(TParagraph& par, TLine& line);

    // Paragraph attributes (text_input_paragraph.cpp).
    std::vector<TParagraph*> TargetParagraphs() const;
    enum class Target { Marked, Selection, Current };
    Target TargetKind() const;
    void FinishParagraphChange(Target target, const std::vector<TParagraph*>& changed);

    int32_t IndexOf(const TParagraph* par) const;
    bool ClearHotMarks(TParagraph& par);

    bool inputRunning_ = false;
    bool groupLocked_ = false;
    bool typing_ = false;
    bool moving_ = false;
    bool internalInsertion_ = false;
    bool renumberNeeded_ = false;
    bool tableIndentChanged_ = false;
    bool extending_ = false;
    bool deletingSelection_ = false;
    bool repaginateAtEnd_ = false;
    bool paginationPending_ = false;
    int lastLevel_ = 0;
    int32_t wantedX_ = -1;  // -1: taken from the caret on the next vertical move
    // The paragraph typing was last announced for undo in (see SaveForUndoNotification);
    // only compared, and forgotten when the paragraph leaves the text.
    const TParagraph* lastUndoPar_ = nullptr;
    TAttr lastAttr_{};
    // Field-mode memory.
    TextPosition rememberedCaret_;
    bool rememberForwards_ = false;
    bool rememberSearch_ = false;
    uint16_t editFieldTag_ = 0;
    // The paragraph and run of the hot text.
    TParagraph* hotPar_ = nullptr;
    const TCharacterAttr* hotKind_ = nullptr;
    uint16_t hotTag_ = 0;
    TLine* hotLine_ = nullptr;
    int32_t hotStart_ = -1;
    THotStyleEvent onActivateHotStyle_;
    std::function<void()> onDeactivateHotStyle_;

    // Edit box.
    TRtEditBoxModes boxModes_;
    std::unique_ptr<TRtRTFTextIo> snapshot_;
    TAttr snapshotAttr_{};
    int32_t snapshotCaret_ = 0;
    int32_t snapshotGroup_ = 0;
    bool checkPending_ = false;
    bool adjusting_ = false;
    bool refused_ = false;  // the last adjustment took the change back

    TRtInputOptions inputOptions_;
    InputNotifications inputNotify_;
    EditBoxEvents boxEvents_;
    bool programmaticInput_ = false;
    bool deleting_ = false;
    bool keepCells_ = false;
    bool deleteMarkedAsText_ = false;
    bool noBlockMarking_ = false;
    bool hideAutomaticText_ = false;
    int32_t boxWidth_ = 0;
    int32_t boxHeight_ = 0;
};

// Set while overflowing text is handed from box to box.
bool TextFlowRunning();

}  // namespace lks::richtext
