#pragma once

#include <QScrollBar>
#include <chrono>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/qt/qt_font_metrics.h"
#include "platform/small_set.h"
#include "richtext/document/picture_object.h"
#include "richtext/editor/editor_view_metrics.h"
#include "richtext/editor/object_env.h"
#include "richtext/editor/printer_engine.h"
#include "richtext/editor/qt/text_paint_view.h"
#include "richtext/editor/table_columns.h"
#include "richtext/editor/text_input.h"

class QMimeData;
class QImage;

namespace lks::richtext {

class TRtOImage;

enum class TRtAutoZoom : uint8_t { rtAutoZoomOff, rtAutoZoomWidth, rtAutoZoomFullPage };
enum class TScrollStyle : uint8_t { ssNone, ssHorizontal, ssVertical, ssBoth };

enum class TRtClipboardOption : uint8_t {
    rtcoDontCopyRTF,
    rtcoDontCopyANSI,
    rtcoDontPasteRTF,
    rtcoDontPasteANSI,
    rtcoDontPasteGraphics,
    rtcoPreserveBorders,
    rtcoPreserveShading,
    rtcoPreserveIndents,
};
using TRtClipboardOptions = platform::SmallSet<TRtClipboardOption, uint8_t>;

// The edit options the control's keyboard and mouse handling reads.
enum class TRtKeyMouseOption : uint8_t {
    rtActivateUndoHotkey,
    rtActivateRedoHotkey,
    rtNoEditOutsideTable,
    rtAlwaysInsert,
    rtTableColumnResizing,
    rtTableOneCellResizing,
    rtObjectSelecting,
    rtObjectMoving,
    // The sizing frame's handles: the side ones (width), the top and bottom ones (height) and
    // the corners (both, the proportions kept).
    rtObjectResizingWidth,
    rtObjectResizingHeight,
    rtObjectResizingKeepRatio,
    // In-line fields are picked and clicked like pictures; without it a click on a field
    // acts on the text.
    rtFieldObjectsAsGraphicObjects,
};
using TRtKeyMouseOptions = platform::SmallSet<TRtKeyMouseOption, uint16_t>;

// The window control that shows and edits one rich-text document: it owns the editing
// engine, feeds it keys, mouse and input-method text, runs the scroll bars, zoom and
// edit-box limits, and offers the operations forms call (clipboard, load and save, merge,
// text building).
class TRtCustomRtfEdit : public TextPaintView {
    Q_OBJECT

  public:
    // The clipboard formats the editor writes and reads.
    static constexpr const char* kRtfMime = "text/rtf";
    static constexpr const char* kRtfMimeAlternative = "application/rtf";

    explicit TRtCustomRtfEdit(QWidget* parent = nullptr);
    ~TRtCustomRtfEdit() override;

    // The engine (property RtfText); setting copies another text into it.
    TRtRTFTextInput& RtfText() { return input_; }
    const TRtRTFTextInput& RtfText() const { return input_; }
    void SetRtfText(const TRtRTFTextIo& source);

    // ------------------------------------------------------------ properties
    bool GetReadOnly() const { return input_.ReadOnly(); }
    virtual void SetReadOnly(bool readOnly);
    TRtEditBoxModes EditBoxModes() const { return input_.EditBoxModes(); }
    void SetEditBoxModes(TRtEditBoxModes modes);
    int32_t MaxLength() const { return input_.MaxLength(); }
    void SetMaxLength(int32_t maxLength);
    bool WordWrap() const { return input_.WrapToWindow(); }
    void SetWordWrap(bool wrap);
    int32_t Zooming() const { return zooming_; }
    virtual void SetZooming(int32_t percent);
    TRtAutoZoom AutoZoom() const { return autoZoom_; }
    void SetAutoZoom(TRtAutoZoom mode);
    TScrollStyle ScrollBars() const { return scrollBars_; }
    void SetScrollBars(TScrollStyle style);
    TRtScreenResMode ScreenResMode() const { return input_.ResolutionMode(); }
    void SetScreenResMode(TRtScreenResMode mode);
    // Lines on screen break where the printer will break them (on by default).
    bool WYSIWYG() const { return input_.Wysiwyg(); }
    void SetWYSIWYG(bool on);
    TRtLayoutMode LayoutMode() const { return layoutMode_; }
    void SetLayoutMode(TRtLayoutMode mode);
    int32_t XOffset() const { return xOffset_; }
    // The page's left offset in the view (pixels).
    void SetXOffset(int32_t pixels);
    // The gap between pages: the document keeps twice the value.
    int32_t YOffset() const { return input_.Header().PageGap() / 2; }
    void SetYOffset(int32_t gap);
    // The size factor (percent) of the view; stored like the zoom.
    // Refuses block marking; turned on, the selection there is goes first.
    bool NoBlockMarking() const { return input_.NoBlockMarking(); }
    void SetNoBlockMarking(bool value);
    // The background picture scrolls with the text (on by default).
    bool BackgroundScrolling() const { return backgroundScrolling_; }
    void SetBackgroundScrolling(bool value);
    // What lies beneath the editor shows through where it has no text; the background then
    // stays where it is.
    bool Transparent() const { return transparent_; }
    void SetTransparent(bool value);
    // The text's font heights in percent (0 and below: 100; at least 10).
    int32_t Resizing() const { return resizing_; }
    void SetResizing(int32_t percent);
    // Settings the engine keeps and its writers and readers read.
    // Which forms the RTF writer writes for objects (their streams, standard RTF, both, or
    // what each object asks).
    TRtObjectWriteRTFModeGlobal WriteObjectMode() const { return input_.Options().ObjectWriteMode; }
    void SetWriteObjectMode(TRtObjectWriteRTFModeGlobal mode) {
        input_.Options().ObjectWriteMode = mode;
    }
    TRtWriteBitmapMode WriteBitmapMode() const { return input_.Options().WriteBitmapMode; }
    void SetWriteBitmapMode(TRtWriteBitmapMode mode) { input_.Options().WriteBitmapMode = mode; }
    bool HTMLStoreComment() const { return input_.Options().HTMLStoreComment; }
    void SetHTMLStoreComment(bool value) { input_.Options().HTMLStoreComment = value; }
    bool HTMLCreateImages() const { return input_.Options().HTMLCreateImages; }
    void SetHTMLCreateImages(bool value) { input_.Options().HTMLCreateImages = value; }
    bool BackgroundLoadFromFile() const { return input_.Options().BackgroundLoadFromFile; }
    void SetBackgroundLoadFromFile(bool value) { input_.Options().BackgroundLoadFromFile = value; }
    bool BackgroundSaveToFile() const { return input_.Options().BackgroundSaveToFile; }
    void SetBackgroundSaveToFile(bool value) { input_.Options().BackgroundSaveToFile = value; }
    const TRtClipboardOptions& ClipboardOptions() const { return clipboardOptions_; }
    TRtClipboardOptions& ClipboardOptions() { return clipboardOptions_; }
    void SetClipboardOptions(TRtClipboardOptions options) { clipboardOptions_ = options; }
    bool WantTabs() const { return wantTabs_; }
    void SetWantTabs(bool want) { wantTabs_ = want; }
    bool Modified() const { return modified_; }
    void SetModified(bool modified) { modified_ = modified; }
    // Set by every accepted change; a linked preview clears it.
    bool RefreshPending() const { return refreshPending_; }
    void SetRefreshPending(bool pending) { refreshPending_ = pending; }

    // ------------------------------------------------------------ events
    using Notify = std::function<void()>;
    using EditStateHandler = std::function<void(bool selectionMarked, bool clipboardNotEmpty)>;
    using BeforeCopyHandler = std::function<void(bool& doIt)>;
    using BeforePasteHandler = std::function<void(bool& doIt, TParagraph* par)>;
    using InputFailedHandler = std::function<void(const std::string& message)>;
    const Notify& OnChange() const { return onChange_; }
    void SetOnChange(Notify handler) { onChange_ = std::move(handler); }
    const EditStateHandler& EditStateEvent() const { return editStateEvent_; }
    void SetEditStateEvent(EditStateHandler handler) { editStateEvent_ = std::move(handler); }
    const Notify& OnChangeZooming() const { return onChangeZooming_; }
    void SetOnChangeZooming(Notify handler) { onChangeZooming_ = std::move(handler); }
    const Notify& OnXPosChanged() const { return onXPosChanged_; }
    void SetOnXPosChanged(Notify handler) { onXPosChanged_ = std::move(handler); }
    const Notify& OnYPosChanged() const { return onYPosChanged_; }
    void SetOnYPosChanged(Notify handler) { onYPosChanged_ = std::move(handler); }
    const BeforeCopyHandler& OnBeforeCopyEvent() const { return onBeforeCopyEvent_; }
    void SetOnBeforeCopyEvent(BeforeCopyHandler handler) {
        onBeforeCopyEvent_ = std::move(handler);
    }
    const BeforePasteHandler& OnBeforePasteEvent() const { return onBeforePasteEvent_; }
    void SetOnBeforePasteEvent(BeforePasteHandler handler) {
        onBeforePasteEvent_ = std::move(handler);
    }
    const InputFailedHandler& OnInputFailed() const { return onInputFailed_; }
    void SetOnInputFailed(InputFailedHandler handler) { onInputFailed_ = std::move(handler); }

    // ------------------------------------------------------------ changes
    // Whether a change may start (not read-only, the box not overflowing); takes the
    // snapshot the edit-box limits check against and marks the editor modified.
    virtual bool BeginChange();
    // Fires OnChange.
    virtual void DoChange();
    // A table of rows x columns (at most kMaxTableColumns, equal widths, optionally with
    // borders) put in after the table or paragraph the caret stands in, as one undo step; the
    // document's last table takes none after it.
    void InsertTable(int columns, int rows, bool borders);
    static constexpr int kMaxTableColumns = 30;

    // ------------------------------------------------------------ clipboard
    virtual void CopyToClipboard();
    virtual void CutToClipboard();
    virtual void PasteFromClipboard();
    // The clipboard formats of the selection ("text/rtf" and plain text); null without one.
    std::unique_ptr<QMimeData> SelectionMimeData();
    // The same formats of the in-line object under the sizing frame; null without one.
    std::unique_ptr<QMimeData> FramedObjectMimeData();
    // Pastes data at the caret: RTF of its full length, else its text.
    void PasteMimeData(const QMimeData& data);
    virtual void DeleteSelection();
    virtual void HideSelection();
    void SelectText(int32_t start, int32_t length);
    void SetCaretPos(int32_t position);
    int32_t GetCaretCharPos() const { return input_.GetCursorCharPos(); }

    // ------------------------------------------------------------ load and save
    virtual void SaveToStream(std::ostream& stream);
    // Reads the stream (format by name; empty takes TextLoadFormat) into an empty text or
    // at the caret.
    virtual void LoadFromStream(std::istream& stream, std::string_view format);
    virtual void SaveToStreamAndClear(bool clear, std::ostream& stream);
    virtual std::string GetAsString();
    virtual void SetAsString(std::string_view bytes);
    virtual std::string GetSelAsString();
    virtual void SetSelAsString(std::string_view bytes);
    // Replaces the text: "{\rtf" text as RTF, any other as plain text; empty clears.
    void SetText(std::string_view text);
    // The whole text as plain characters, CR LF between paragraphs.
    std::u16string GetPlainText() const;
    void Clear();

    // ------------------------------------------------------------ text input and building
    void InputText(std::u16string_view text);
    void InputString(std::u16string_view text);
    int BeginTextBuild();
    int EndTextBuild();
    bool TextBuilding() const { return textBuild_ > 0; }
    void LockScreen();
    void UnlockScreen(bool restoreScroll);
    void Reformat();

    // Appends one line of other's text at its cursor (a whole row from a cell's first line)
    // and moves other's cursor on; false when other has no further line. Throws
    // ERtEngineError "cannot append text to <self>" for this editor itself.
    bool AppendText(TRtCustomRtfEdit& other);
    // Sets (or with remove takes away) a tab stop at a position in twips on the selected
    // paragraphs; kind 4 removes every tab stop. False for a position outside the text.
    bool SetTabStop(int32_t twips, uint8_t kind, bool remove);

    // ------------------------------------------------------------ counts and pages
    int GetWordCount() const { return input_.CountWords(); }
    int GetPageCount() const { return input_.PageCount(); }
    int GetCaretPage() const { return input_.GetCursorPage(); }
    int GetCaretLine() const { return input_.GetCursorLineInPage(); }
    // The caret to the start of page (0-based) when it exists.
    void GotoPage(int page);
    const TAttr& GetCurrentAttr() const { return input_.CurrentAttr(); }
    // Stored during a text build; else applied to the selection as a change.
    void SetCurrentAttr(const TAttr& attr);
    // The ApplyAttr mask for the change byte of a text parser: 0x1 font, 0x2 size, 0x4
    // colour, 0x8 background colour; then 0x20 adds styles, else 0x40 removes them, else 0x10
    // sets them all.
    static uint32_t ParserChangeMask(uint8_t changes);
    // Applies the parts of attr a parser's change byte names to the selection (and the insert
    // attribute) as one change that undo takes back.
    void ApplyParserAttr(const TAttr& attr, uint8_t changes);

    // ------------------------------------------------------------ printing
    // Draws lines of the twips layout onto any canvas (office labels use the printer's), the
    // start line's top-left at (x, y) in twips; see TRtRTFTextPaint::PrintLines. Throws
    // "Wrong ScreenResMode in object " + name outside rm1440; -1 while a merge runs.
    int32_t PrintLinesOnCanvas(platform::Canvas& canvas, int32_t x, int32_t lastLine,
                               int32_t startLine, int32_t heightLimit, int32_t y);
    // The y just below the last line PrintLinesOnCanvas drew.
    int32_t LastPrintedBottom() const { return lastPrintedBottom_; }
    // The print settings and runs of this editor.
    TRtPrinterEngine& PrinterEngine() { return *printerEngine_; }
    // Prints pages from (0 means 1) to (1-based) on printer; answers the sheets printed. The
    // twips layout (rm1440) prints scaled, the screen layout is laid out again at the
    // printer's resolution. Throws platform::PrinterIoError when the printer fails.
    int PrintPages(platform::PrinterDevice& printer, int32_t from, int32_t to);
    int Print(platform::PrinterDevice& printer) { return PrintPages(printer, 0, 16777215); }
    // Draws page (0-based) onto canvas at its own resolution, the paper's top-left at (0, 0);
    // true when more pages follow.
    bool PrintPageOnCanvas(platform::Canvas& canvas, int page);
    // Draws page (0-based) into rect of canvas at zoom percent under a preview's print mode
    // (its bits are the printer engine's render flags); true when more pages follow. The
    // text must be laid out in twips. With kRenderOnOwnWindow the page goes onto this editor's
    // window at its next repaint, not onto canvas.
    bool PrintPageOnCanvas(platform::Canvas& canvas, const platform::PixelRect& rect, int zoom,
                           uint32_t printMode, int page);

    // ------------------------------------------------------------ text objects
    // The text objects and the sizing frame shown over the selected one: a click on an
    // object selects it, its handles resize it, Delete removes it.
    TRtObjectEnv& ObjectEnv() { return *objects_; }
    class TRtFrameObject& ObjectFrame() {
        return *frame_;
    }
    // Puts a picture at the caret, widthTW by heightTW twips (0 by 0: its natural size; one of
    // them 0: the proportions kept); a tag other than 0 names it "_TAG" and the number.
    // Answers the new object's id, 0 when nothing was inserted (no picture, or the text may
    // not change).
    uint16_t InsertPicture(const QImage& picture, int32_t widthTW, int32_t heightTW,
                           int32_t tag = 0);
    // The paper top of the caret's page in client pixels and the paper's height in pixels.
    struct PageBand {
        int32_t Top = 0;
        int32_t Height = 0;
    };
    PageBand GetCaretPageTop() const;
    // Shows the frame over the selected object, or hides it without one.
    void ShowObjectFrame();
    void HideObjectFrame();
    // An object moved with its frame (custom_rtf_edit_objects.cpp).
    using TextObjectMoveHandler = std::function<void(TTextObj& record)>;
    const TextObjectMoveHandler& OnTextObjectMove() const { return onTextObjectMove_; }
    void SetOnTextObjectMove(TextObjectMoveHandler handler) {
        onTextObjectMove_ = std::move(handler);
    }

    // ------------------------------------------------------------ attached objects
    // (custom_rtf_edit_attach.cpp)
    // Called for every object put into the text: the object gets this editor's load-stream
    // event and mouse operations and becomes the current object; data it names but does not
    // hold is asked for (OnHTMLBitmapRequest for pictures, else OnTextObjectLoadStreamEvent)
    // or read from below HTMLFilePath; then OnTextObjectCheckProperties fires.
    virtual void AttachObject(TRtObjectBase& object, bool& callAgain);
    // The object the last object event concerned; null before any.
    TRtObject* CurrentObject() const;
    // Asked for an object's data kept outside the document: (object, its stream name, the
    // occasion, in/out: the data is loaded).
    const TRtTextObjectLoadStreamEvent& OnTextObjectLoadStreamEvent() const {
        return onTextObjectLoadStream_;
    }
    void SetOnTextObjectLoadStreamEvent(TRtTextObjectLoadStreamEvent handler) {
        onTextObjectLoadStream_ = std::move(handler);
    }
    // A graphic for a picture by its stream name: a bitmap file or a placeable metafile;
    // nothing (or another kind) leaves the picture to OnTextObjectLoadStreamEvent.
    struct HTMLGraphic {
        PictureKind Kind = PictureKind::Empty;
        std::string Data;
    };
    using HTMLBitmapRequestHandler =
        std::function<std::optional<HTMLGraphic>(const std::string& name)>;
    const HTMLBitmapRequestHandler& OnHTMLBitmapRequest() const { return onHTMLBitmapRequest_; }
    void SetOnHTMLBitmapRequest(HTMLBitmapRequestHandler handler) {
        onHTMLBitmapRequest_ = std::move(handler);
    }
    // Asked about each object new to the text (the engine asks too, after loading and
    // pasting); setting callAgain asks again next time.
    using TextObjectCheckPropertiesHandler =
        std::function<void(TRtObjectBase& sender, bool& callAgain)>;
    const TextObjectCheckPropertiesHandler& OnTextObjectCheckProperties() const {
        return onTextObjectCheckProperties_;
    }
    void SetOnTextObjectCheckProperties(TextObjectCheckPropertiesHandler handler);
    // The folder attached objects' data is read from (asking OnLoadLinkedData); empty: the
    // data waits for LoadLinkedObjects.
    const QString& HTMLFilePath() const { return htmlFilePath_; }
    void SetHTMLFilePath(QString folder) { htmlFilePath_ = std::move(folder); }
    // The mouse operations an embedded object's own control calls (its object as sender,
    // the point in the control's pixels). Each fires the matching OnTextObject event, when
    // assigned, for the object record under the control's corner.
    virtual void DoTextObjectMouseMove(TRtObject& sender, const ControlMouse& mouse);
    virtual void DoTextObjectMouseDown(TRtObject& sender, const ControlMouse& mouse);
    virtual void DoTextObjectMouseUp(TRtObject& sender, const ControlMouse& mouse);
    virtual void DoTextObjectClick(TRtObject& sender);
    // The mouse cursors over hyperlinks (0: the normal cursor stays) and over objects without
    // a cursor of their own, as cursor numbers (0 default, -2 arrow, -4 I-beam, -21 hand).
    int16_t HyperLinkCursor() const { return hyperLinkCursor_; }
    void SetHyperLinkCursor(int16_t cursor) { hyperLinkCursor_ = cursor; }
    int16_t TextObjectCursor() const { return textObjectCursor_; }
    void SetTextObjectCursor(int16_t cursor) { textObjectCursor_ = cursor; }

    // ------------------------------------------------------------ mail merge
    void MergeText();
    void MergeTextFast();

    // ------------------------------------------------------------ view
    virtual void UpdateVertScrollBar();
    virtual void UpdateHorzScrollBar();
    virtual void AdjustToClientArea();
    const VertScrollMetrics& VertScroll() const { return vertScroll_; }
    QScrollBar& VerticalBar() { return *vertBar_; }
    QScrollBar& HorizontalBar() { return *horzBar_; }

    // ------------------------------------------------------------ more operations for forms
    // Undoes the newest group of changes; nothing while read-only.
    void Undo();
    // Selects the whole text.
    void SelectAll() { SelectText(0, 16777215); }
    // Empties the marked cells, unmarks all paragraphs and drops the selection.
    virtual void ClearSelection();
    // The same question as BeginChange.
    virtual bool CanChange() { return BeginChange(); }
    // What the view shows besides the text; a change of the marks or the grey tables
    // reformats and repaints.
    const ViewOptions& GetViewOptions() const { return input_.View(); }
    void SetViewOptions(const ViewOptions& options);
    // Paragraph, space and tab marks shown or hidden.
    void ShowFormattingMarks(bool show);
    // Brings the caret into view and shows it.
    void ShowCaret();
    // A cursor command (ckLeft ... ckTextEnd), extending the selection or not.
    void MoveCursor(int kind, bool extend);
    // The y after the last line of the text, in layout units.
    int32_t GetTextHeight() const { return input_.TextHeight(); }
    // The characters of the text (each paragraph end counts two, CR LF).
    int32_t GetTextLength() const;
    // Copies up to buffer's size characters of the text; answers how many.
    int32_t GetTextBuf(std::span<char16_t> buffer) const;
    // Entry 0..254 of the document's colour table; black otherwise.
    platform::Color GetPaletteColor(int index) const { return input_.GetPaletteColor(index); }
    // The font's index in the document's font table, added when missing.
    int FindOrAddFont(std::string_view name);
    // Entry 0..99 of the font table; empty otherwise.
    std::string GetFontName(int index) const;
    // The result of the last file operation: 0 success, 1 cancelled, 4 started, 5 failed.
    uint8_t GetLastIOResult() const { return static_cast<uint8_t>(input_.LastIOResult()); }
    void SetLastIOResult(uint8_t result) { input_.SetLastIOResult(result); }
    // Which text the user edits: 0 body, 1 header, 2 footer.
    int WorkOnText() const { return input_.EditedText(); }
    void SetWorkOnText(int text);
    const Notify& OnWorkOnTextChanged() const { return onWorkOnTextChanged_; }
    void SetOnWorkOnTextChanged(Notify handler) { onWorkOnTextChanged_ = std::move(handler); }
    // Whether the marker characters of merge fields are hidden; a change reformats.
    bool GetHideInsertpoints() const { return input_.Settings().HideInsertpoints; }
    void SetHideInsertpoints(bool hide);
    // Takes the whole text of another editor, keeping this one's scroll position.
    void Assign(TRtCustomRtfEdit& source);
    // A picture tiled under the text; null clears it. Throws ERtEngineError "Please use only
    // bitmaps" for a metafile.
    void SetBackgroundImage(const TRtOImage* picture);
    bool HasBackgroundImage() const { return !input_.BackgroundImage().IsEmpty(); }

    // ------------------------------------------------------------ building paragraphs
    // (custom_rtf_edit_build.cpp); the current paragraph is the caret's.
    // Appends a line with the record's text and attribute (and, when flagged, its paragraph
    // properties) to the current paragraph.
    void SetParagraphText(const TParProps& props);
    // Empties the current paragraph's properties; its lines and links stay.
    void ClearParProps();
    // Moves on to the next cell of a row (emptied), else inserts a paragraph after the
    // current one with its properties; the caret goes to its start.
    void NewParagraph();
    // None: nothing; several: one table row of that many cells; one: a paragraph. The caret
    // goes to the end of what was added.
    void AddParagraphs(std::span<TParProps> props);
    // The current insert attribute cleared, at 10 points, then the default font's.
    void ResetAttr();
    // The engine's default font; setting copies into it.
    const TRtFont& DefaultFont() const { return input_.DefaultFont(); }
    void SetDefaultFont(const TRtFont& font) { input_.DefaultFont().Assign(font); }
    // 1-based number of the lower-cased style name, appended when missing.
    int IndexOfStyleName(std::string_view name);
    // Name number 1..count; empty otherwise.
    std::string GetStyleName(int number) const;
    // The caret to the position the query names (absolute position, line number, or
    // paragraph number and offset).
    void LocateCaret(const TPositionQuery& query);
    // The 0-based index of the first line of page (0-based); -1 when there is no such page.
    int32_t GetPageFirstLine(int page) const;
    // ------------------------------------------------------------ keyboard and mouse
    // (custom_rtf_edit_keys.cpp, custom_rtf_edit_mouse.cpp)
    const TRtKeyMouseOptions& KeyMouseOptions() const { return keyMouseOptions_; }
    TRtKeyMouseOptions& KeyMouseOptions() { return keyMouseOptions_; }
    void SetKeyMouseOptions(TRtKeyMouseOptions options) { keyMouseOptions_ = options; }
    bool DragAndDropSupport() const { return dragAndDropSupport_; }
    void SetDragAndDropSupport(bool support) { dragAndDropSupport_ = support; }
    bool OneClickHyperlink() const { return oneClickHyperlink_; }
    void SetOneClickHyperlink(bool oneClick) { oneClickHyperlink_ = oneClick; }
    // Files dropped from other programs are loaded into the text.
    bool AcceptFiles() const { return acceptFiles_; }
    void SetAcceptFiles(bool accept) { acceptFiles_ = accept; }
    const Notify& CtrlTabPressed() const { return ctrlTabPressed_; }
    void SetCtrlTabPressed(Notify handler) { ctrlTabPressed_ = std::move(handler); }
    const Notify& ShiftTabPressed() const { return shiftTabPressed_; }
    void SetShiftTabPressed(Notify handler) { shiftTabPressed_ = std::move(handler); }
    using CompleteWordHandler = std::function<void(char16_t& lastChar)>;
    const CompleteWordHandler& AfterCompleteWordEvent() const { return afterCompleteWordEvent_; }
    void SetAfterCompleteWordEvent(CompleteWordHandler handler) {
        afterCompleteWordEvent_ = std::move(handler);
    }
    using HyperLinkHandler =
        std::function<void(const std::u16string& text, const std::u16string& stamp, int32_t line)>;
    const HyperLinkHandler& HyperLinkEvent() const { return hyperLinkEvent_; }
    void SetHyperLinkEvent(HyperLinkHandler handler) { hyperLinkEvent_ = std::move(handler); }
    // A right or middle press on a word: (button, modifiers, x, y, position, length, text,
    // attribute); changing text or attribute changes the word.
    using MouseDownRightHandler =
        std::function<void(Qt::MouseButton, Qt::KeyboardModifiers, int x, int y, int32_t pos,
                           int32_t len, std::u16string& text, TAttr& attr)>;
    const MouseDownRightHandler& OnMouseDownRight() const { return onMouseDownRight_; }
    void SetOnMouseDownRight(MouseDownRightHandler handler) {
        onMouseDownRight_ = std::move(handler);
    }
    // Mouse events over a text object: (record, object, button, modifiers, x and y from the
    // object's top-left corner).
    using TextObjectMouseEvent = std::function<void(
        TTextObj& record, TRtObject& object, Qt::MouseButton, Qt::KeyboardModifiers, int x, int y)>;
    const TextObjectMouseEvent& OnTextObjectMouseDown() const { return onTextObjectMouseDown_; }
    void SetOnTextObjectMouseDown(TextObjectMouseEvent handler) {
        onTextObjectMouseDown_ = std::move(handler);
    }
    const TextObjectMouseEvent& OnTextObjectMouseMove() const { return onTextObjectMouseMove_; }
    void SetOnTextObjectMouseMove(TextObjectMouseEvent handler) {
        onTextObjectMouseMove_ = std::move(handler);
    }
    const TextObjectMouseEvent& OnTextObjectMouseUp() const { return onTextObjectMouseUp_; }
    void SetOnTextObjectMouseUp(TextObjectMouseEvent handler) {
        onTextObjectMouseUp_ = std::move(handler);
    }
    // A click on an object; setting ignore leaves the object as it is.
    using TextObjectClickHandler =
        std::function<void(TTextObj& record, TRtObject& object, bool& ignore)>;
    const TextObjectClickHandler& OnTextObjectClick() const { return onTextObjectClick_; }
    void SetOnTextObjectClick(TextObjectClickHandler handler) {
        onTextObjectClick_ = std::move(handler);
    }
    // An object clicked into or out of the selection.
    using TextObjectSelectHandler = std::function<void(TTextObj& record, bool selected)>;
    const TextObjectSelectHandler& OnTextObjectSelect() const { return onTextObjectSelect_; }
    void SetOnTextObjectSelect(TextObjectSelectHandler handler) {
        onTextObjectSelect_ = std::move(handler);
    }
    // A double click on an object (or a second click within half a second).
    using TextObjectEditHandler = std::function<void(TTextObj& record, bool editing)>;
    const TextObjectEditHandler& OnTextObjectEdit() const { return onTextObjectEdit_; }
    void SetOnTextObjectEdit(TextObjectEditHandler handler) {
        onTextObjectEdit_ = std::move(handler);
    }
    // A file dropped on the editor (its full name); clearing proceed inserts nothing.
    using DropFileHandler = std::function<void(const QString& fileName, bool& proceed)>;
    const DropFileHandler& OnDropFile() const { return onDropFile_; }
    void SetOnDropFile(DropFileHandler handler) { onDropFile_ = std::move(handler); }
    // Focuses the editor, puts the caret at the end of the text (toEnd) or at position, and
    // types c; a backspace into an empty text and character 0 do nothing.
    virtual void InputCharAt(bool toEnd, int32_t position, char16_t c);
    void Redo();
    // Selects the word, number, merge field or object at a point (client pixels), or follows
    // the hyperlink there; true when the point was handled (a link or an object).
    bool ClickAction(QPoint point);
    // Column borders and whole-column or row marking of the text's tables.
    TableColumns& Columns() { return columns_; }
    // The table cell whose right border the mouse is over (a column drag starts there).
    TParagraph* ResizeCell() const { return keys_.ResizeCell; }

    // ------------------------------------------------------------ spell checker access
    // (custom_rtf_edit_spell.cpp; positions count characters, each paragraph end one)
    // The number of caret positions (each paragraph end one).
    int32_t CharacterCount() const;
    int32_t GetSelStart() const;
    int32_t GetSelLength() const;
    void SetSelStart(int32_t position);
    void SetSelLength(int32_t length);
    // Replaces the selection with (at most 255 characters of) text, which ends up selected.
    void SetSelText(std::u16string_view text);
    std::u16string GetSelectedText() const;
    char16_t GetCharAtCaret() const;
    TAttr GetAttrAtCaret() const;
    void CaretForward();
    void CaretBack();
    std::u16string GetWordAtCaret() const;
    void ReplaceWordAtCaret(std::u16string_view text);
    virtual void StartWordScan();
    virtual void ContinueWordScan() { scan_.SetContinues(true); }
    // The next word of the text; empty at the end.
    virtual std::u16string GetNextWord();
    virtual void SelectScannedWord();
    // Selects the scanned word; y becomes the global y of the bottom of the caret line and x
    // the global x of the editor's left edge (where a suggestion list goes).
    virtual void SelectScannedWordAt(int& x, int& y);
    // The global y of the bottom of the line where the selection ends.
    virtual int GetScannedWordPos();
    virtual void ReplaceScannedWord(std::u16string_view text);

    // ------------------------------------------------------------ drag and drop, linked data
    // (custom_rtf_edit_drop.cpp)
    // Asked before linked object data is read from a file (its full path); false keeps the
    // object empty. Without it no linked data is read.
    using LoadLinkedDataHandler = std::function<bool(const QString& path)>;
    const LoadLinkedDataHandler& OnLoadLinkedData() const { return onLoadLinkedData_; }
    void SetOnLoadLinkedData(LoadLinkedDataHandler handler) {
        onLoadLinkedData_ = std::move(handler);
    }
    // The folder linked object data is read from (the document's folder).
    const QString& LinkedDataFolder() const { return linkedDataFolder_; }
    void SetLinkedDataFolder(QString folder) { linkedDataFolder_ = std::move(folder); }
    // Loads the data of every object whose data is linked by name; answers how many loaded.
    int LoadLinkedObjects();
    // Loads a dropped or inserted file at the caret: ".rtf", ".htm", ".html" and ".txt" as
    // text, any other as a picture object; false when it could not be read.
    bool InsertDroppedFile(const QString& fileName);
    // Moves (or with copy copies) the selection to the character position target, as a drag
    // within the editor does; false when nothing moved.
    bool MoveSelectionTo(int32_t target, bool copy);
    // Runs a drag of the data from this editor (the default runs the desktop's drag).
    using RunDragHandler = std::function<void(std::unique_ptr<QMimeData> data)>;
    const RunDragHandler& RunDrag() const { return runDrag_; }
    void SetRunDrag(RunDragHandler handler) { runDrag_ = std::move(handler); }
    // The mime type that carries the editor a drag comes from.
    static constexpr const char* kDragSourceMime = "application/x-larkspur-rtfedit-drag";

  protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    // Places the bars and sizes the text to the area the border and bars leave.
    void BorderChanged() override;
    void paintEvent(QPaintEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    // Brings the caret into view and reports the edit state.
    void focusInEvent(QFocusEvent* event) override;

  private:
    // The selection as it stands, written in the clipboard formats.
    std::unique_ptr<QMimeData> WrittenSelection();
    // Keyboard and mouse.
    bool HandleKeyDown(QKeyEvent& event);
    bool HandleKeyPress(QKeyEvent& event);
    void DeleteWordAtCaret(bool before);
    void AfterKey();
    bool CaretOutsideTable() const;
    // The insert attribute takes the look of the text before the caret (after a caret move by
    // the keys or the mouse).
    void AttrFollowsCaret();
    bool PointInSelection(QPoint point);
    void RightButtonWord(QMouseEvent& event);
    void StartDrag();
    // Resizing arms over a cell's right border: true when the mouse is over one.
    bool UpdateResizeCursor(QPoint point);
    // The paragraph, line and character index at a point (client pixels) and the point's
    // x in text coordinates (layout units); false where there is no text.
    bool HitAt(QPoint point, TParagraph*& par, TLine*& line, int32_t& index, int32_t& x);
    // The character position at a point (client pixels).
    int32_t CharPosAt(QPoint point);
    void StartMouseSelection(QPoint point, Qt::KeyboardModifiers modifiers);
    // The text object painted under a point (client pixels) with its rectangle, or null.
    TTextObj* ObjectAt(QPoint point, QRect& rect);
    // The painted object whose rectangle holds the point (and that rectangle), whatever the
    // mouse options say; null when none does.
    TTextObj* PaintedObjectAt(QPoint point, QRect* rect = nullptr);
    // Fires a text-object mouse event when an object lies under the event's point.
    void FireObjectEvent(const TextObjectMouseEvent& handler, QMouseEvent& event);
    // A press and release on an object: the click, select and edit events.
    void ObjectClicked(TTextObj& record, bool doubleClick);
    bool DropFromEditor(TRtCustomRtfEdit& source, bool copy);
    // Reads the data an object names from below a folder (asking OnLoadLinkedData); true
    // when it was read. Once a folder exists the object counts as loaded, read or not.
    bool LoadLinkedData(TTextObj& record, TRtObject& object, const QString& folderPath);
    // The record of the object whose control sends a mouse event, made current; null when
    // the event goes nowhere.
    TTextObj* ControlRecord(TRtObject& sender, bool assigned);
    // The cursor a mouse move over the text shows (a number as HyperLinkCursor takes).
    void ShowCursorAt(QPoint point, TParagraph* par, TLine* line, int32_t index);
    struct KeyMouseState {
        bool DragPending = false;
        QPoint DragStart;
        QPoint MouseDown;
        bool CtrlAtLastMove = false;
        bool FixedSelection = false;  // a double click selected: the release keeps it
        TParagraph* ResizeCell = nullptr;
        bool ColumnResizing = false;
        int32_t ReferenceX = 0;
        bool Completing = false;
        uint16_t PressedObject = 0;  // the record id a left press went to
        std::chrono::steady_clock::time_point ObjectClickTime{};
    } keys_;
    // The spelling scan: the last word found and where the next one is looked for.
    class WordScanState {
      public:
        bool Continues() const { return continues_; }
        void SetContinues(bool on) { continues_ = on; }
        int32_t Next() const { return next_; }
        int32_t Start() const { return start_; }
        int32_t Length() const { return length_; }
        // A word of length at start (0: none); the next one is looked for after it.
        void Found(int32_t start, int32_t length) {
            start_ = start;
            length_ = length;
            next_ = start + length;
        }
        // No word found yet, or the next word is looked for right after the last one.
        bool Sound() const {
            return length_ >= 0 && next_ >= 0 &&
                   (start_ == -1 ? length_ == 0 : start_ + length_ == next_);
        }

      private:
        bool continues_ = false;
        int32_t next_ = 0;
        int32_t start_ = -1;
        int32_t length_ = 0;
    };
    WordScanState scan_;

    // Runs one change from the keyboard or a programmatic input; false when refused.
    bool TypeKeys(std::u16string_view text);
    void AfterEdit();
    void WidenSelectionToRows();
    void ApplyAutoZoom();
    void PlaceScrollBars();
    void WireEngine();
    // Dragging an object with its frame (custom_rtf_edit_objects.cpp): the caret shows where
    // it goes; letting go moves it there.
    void WireObjectFrame();
    void ObjectFrameMoving(QPoint frameTopLeft);
    // Scrolls the view by dy pixels for an object dragged past its edge, not past the end of
    // the text; answers the pixels scrolled.
    int ScrollForDraggedObject(int dy);
    void ObjectFrameMoved(QPoint frameTopLeft);
    // A double click on the frame: the object starts editing when it can.
    void ObjectFrameDoubleClicked();
    // Reports a positioned object's new place from its frame's corner (client pixels).
    void ReportPositionedMove(TTextObj& record, QPoint frameTopLeft);
    void MovePositionedObject(TTextObj& record, int32_t x, int32_t y);
    void MoveInlineObject(TTextObj& record, int32_t par, int32_t offset);
    int32_t LayoutX(int x) const { return input_.ScreenToLayout(x); }
    int32_t LayoutY(int y) const { return input_.ScreenToLayout(y); }

    TRtRTFTextInput& input_;
    platform::QtFontMetrics metrics_;
    QScrollBar* vertBar_ = nullptr;
    QScrollBar* horzBar_ = nullptr;
    VertScrollMetrics vertScroll_;
    TScrollStyle scrollBars_ = TScrollStyle::ssNone;
    TRtAutoZoom autoZoom_ = TRtAutoZoom::rtAutoZoomOff;
    TRtLayoutMode layoutMode_ = TRtLayoutMode::rtlayNormal;
    int32_t zooming_ = 100;
    int32_t xOffset_ = 0;
    int32_t resizing_ = 100;
    int32_t lastPrintedBottom_ = 0;
    std::unique_ptr<TRtPrinterEngine> printerEngine_;
    bool backgroundScrolling_ = true;
    bool transparent_ = false;
    std::unique_ptr<TRtObjectEnv> objects_;
    class TRtFrameObject* frame_ = nullptr;
    struct {
        int32_t Par = -1;  // -1 for no target yet
        int32_t Offset = 0;
    } moveTarget_;
    // Selects the object painted under the point (client pixels); false when there is none.
    bool SelectObjectAt(QPoint point);
    bool modified_ = false;
    bool selecting_ = false;
    bool selectionMode_ = false;  // the string operations work on the selection
    bool autoZoomPosted_ = false;
    bool adjusting_ = false;    // AdjustToClientArea runs
    bool autoZooming_ = false;  // the zoom is set by the auto zoom
    bool updatingBars_ = false;
    bool inPaint_ = false;  // the engine paints: its caret notices need no repaint
    int textBuild_ = 0;
    uint32_t savedOutputMode_ = 0;
    int screenLock_ = 0;
    int32_t savedScrollX_ = 0;
    int32_t savedScrollY_ = 0;
    TableColumns columns_{input_};  // after input_, which it works on

    TRtClipboardOptions clipboardOptions_;
    bool wantTabs_ = true;
    bool refreshPending_ = false;  // set by every accepted change; a linked preview clears it
    Notify onChange_;
    EditStateHandler editStateEvent_;
    Notify onChangeZooming_;
    Notify onXPosChanged_;
    Notify onYPosChanged_;
    BeforeCopyHandler onBeforeCopyEvent_;
    BeforePasteHandler onBeforePasteEvent_;
    InputFailedHandler onInputFailed_;
    TextObjectMoveHandler onTextObjectMove_;
    Notify onWorkOnTextChanged_;
    TRtKeyMouseOptions keyMouseOptions_{
        TRtKeyMouseOption::rtActivateUndoHotkey,     TRtKeyMouseOption::rtTableColumnResizing,
        TRtKeyMouseOption::rtObjectSelecting,        TRtKeyMouseOption::rtObjectMoving,
        TRtKeyMouseOption::rtObjectResizingWidth,    TRtKeyMouseOption::rtObjectResizingHeight,
        TRtKeyMouseOption::rtObjectResizingKeepRatio};
    bool dragAndDropSupport_ = true;
    bool oneClickHyperlink_ = false;
    bool acceptFiles_ = false;
    Notify ctrlTabPressed_;
    Notify shiftTabPressed_;
    CompleteWordHandler afterCompleteWordEvent_;
    HyperLinkHandler hyperLinkEvent_;
    MouseDownRightHandler onMouseDownRight_;
    TextObjectMouseEvent onTextObjectMouseDown_;
    TextObjectMouseEvent onTextObjectMouseMove_;
    TextObjectMouseEvent onTextObjectMouseUp_;
    TextObjectClickHandler onTextObjectClick_;
    TextObjectSelectHandler onTextObjectSelect_;
    TextObjectEditHandler onTextObjectEdit_;
    DropFileHandler onDropFile_;
    LoadLinkedDataHandler onLoadLinkedData_;
    TRtTextObjectLoadStreamEvent onTextObjectLoadStream_;
    HTMLBitmapRequestHandler onHTMLBitmapRequest_;
    TextObjectCheckPropertiesHandler onTextObjectCheckProperties_;
    std::weak_ptr<TRtObjectBase> currentObject_;
    QString htmlFilePath_;
    int16_t hyperLinkCursor_ = 0;
    int16_t textObjectCursor_ = -2;
    QString linkedDataFolder_;
    RunDragHandler runDrag_;
};

}  // namespace lks::richtext
