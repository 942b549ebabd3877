/*
 * Joins a rich text engine to a Qt widget: edits, clipboard, streams, printing and object frames
 * go into the engine, and its notifications come back as scroll bar updates and repaints. An edit
 * by the user first asks BeginChange, then changes the engine, and ends by showing the caret and
 * reporting through DoChange. The counters textBuild_ and screenLock_ nest and hold back
 * formatting, painting and scroll bar updates until the outermost end. The flags updatingBars_,
 * autoZooming_, inPaint_ and adjusting_ keep a callback from setting off again the work that
 * caused it.
 */
#include "richtext/editor/qt/custom_rtf_edit.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QResizeEvent>
#include <algorithm>
#include <cassert>
#include <sstream>
#include <vector>

#include "platform/scope_guard.h"
#include "platform/utf16.h"
#include "richtext/document/command_undo.h"
#include "richtext/document/engine_error.h"
#include "richtext/document/engine_messages.h"
#include "richtext/document/par_props.h"
#include "richtext/document/picture_object.h"
#include "richtext/editor/qt/frame_object.h"

namespace lks::richtext {

namespace {

constexpr int kAutoZoomMessage = 6;
// Posted by BorderChanged and taken by event(). The offset is added to QEvent::User, 1000, giving
// 1006, so another custom event sent to this widget needs a different number.
const QEvent::Type kAutoZoomEvent = static_cast<QEvent::Type>(QEvent::User + kAutoZoomMessage);

// Answers the base type that the view takes, but the constructor casts the engine back with
// static_cast, which is unchecked. Whatever is made here must therefore stay a TRtRTFTextInput or
// derive from it.
std::unique_ptr<TRtRTFTextPaint> MakeEngine() {
    return std::make_unique<TRtRTFTextInput>();
}

// The length is passed along, so zero bytes inside the string are kept instead of ending the data.
QByteArray ToBytes(const std::string& s) {
    return QByteArray(s.data(), static_cast<qsizetype>(s.size()));
}

// The plain text of the clipboard as the text reader reads it: UTF-8 with CR LF line ends.
std::string PlainForReader(const QString& text) {
    // The order matters: both other line ends are first folded into LF, and only then is each LF
    // widened. "a\r\nb\rc" becomes "a\nb\nc" and then "a\r\nb\r\nc"; widening first would double
    // the CR of lines that already had one.
    QString normalised = text;
    normalised.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    normalised.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    normalised.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    const QByteArray utf8 = normalised.toUtf8();
    return std::string(utf8.constData(), static_cast<std::size_t>(utf8.size()));
}

// A picture as an RTF document holding it as PNG, at its own size (96 pixels per inch when
// it names none).
std::string PictureAsRtf(const QImage& image) {
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    // The empty answer for a null image or a failed encoding makes PasteMimeData stop before it
    // changes the text.
    if (image.isNull() || !image.save(&buffer, "PNG")) return {};
    constexpr double kInchesPerMetre = 39.37;
    // Qt keeps the resolution in dots per metre: 3780 / 39.37 is 96.01, rounded to 96.
    const int dpiX =
        image.dotsPerMeterX() > 0 ? qRound(image.dotsPerMeterX() / kInchesPerMetre) : 96;
    const int dpiY =
        image.dotsPerMeterY() > 0 ? qRound(image.dotsPerMeterY() / kInchesPerMetre) : 96;
    // Pixels to twips, 1440 to the inch: 192 pixels at 96 per inch give 192 * 1440 / 96 = 2880. A
    // tiny resolution such as 10 dots per metre rounds to 0 per inch, and the lower bound of 1
    // keeps the division valid.
    const int twipsX = image.width() * 1440 / std::max(dpiX, 1);
    const int twipsY = image.height() * 1440 / std::max(dpiY, 1);
    // \picw and \pich carry pixels while the goal sizes carry twips. The space after the last
    // number ends that control word, so the hex digits of the picture are not read as part of it.
    return "{\\rtf1{\\pict\\pngblip\\picw" + std::to_string(image.width()) + "\\pich" +
           std::to_string(image.height()) + "\\picwgoal" + std::to_string(twipsX) + "\\pichgoal" +
           std::to_string(twipsY) + " " + png.toHex().toStdString() + "}}";
}

}  // namespace

TRtCustomRtfEdit::TRtCustomRtfEdit(QWidget* parent)
    : TextPaintView(MakeEngine(), parent), input_(static_cast<TRtRTFTextInput&>(Engine())) {
    // input_ refers to the engine handed to the base view, not to a second one. The order of the
    // steps below counts: the object environment exists before the frame is wired to it, and the
    // scroll bars exist before WireEngine and Clear, whose code writes to them.
    setObjectName("RtfEdit");
    setAttribute(Qt::WA_InputMethodEnabled);
    setMouseTracking(true);
    setAcceptDrops(true);
    input_.SetFontMetrics(&metrics_);
    input_.SetWysiwyg(true);
    // The default edit options: objects can be deleted and changes undone, Tab and the arrow
    // keys move between table cells, and Page Up and Page Down move the caret.
    input_.Options().EditOptions.Include(TRtEditOption::rtObjectDeletion);
    input_.Options().EditOptions.Include(TRtEditOption::rtActivateUndo);
    input_.InputOptions().Include(TRtInputOption::rtObjectDeletion);
    input_.InputOptions().Include(TRtInputOption::rtSpreadsheetCursorMovement);
    input_.InputOptions().Include(TRtInputOption::rtMoveCPOnPageUpDown);
    printerEngine_ = std::make_unique<TRtPrinterEngine>(input_);
    objects_ = std::make_unique<TRtObjectEnv>(input_);
    objects_->SetMayInsert([this] { return BeginChange(); });
    objects_->SetReformat([this] { Reformat(); });
    frame_ = new TRtFrameObject(this);
    // Runs when the user has sized the object frame. The new size arrives in screen pixels and is
    // turned into twips with the screen resolution and the zoom before the object takes it. The
    // undo bracket closes before the screen is unlocked, because locals are destroyed in reverse
    // order.
    frame_->SetOnSized([this](const FrameSizing& sizing) {
        TTextObj* record = objects_->Frame().Record;
        if (record == nullptr) return;
        if (BeginChange()) {
            // Nothing is painted until the object has its new size; the view keeps its place.
            LockScreen();
            const platform::Finally unlock([this] { UnlockScreen(true); });
            const CommandUndo undo(input_, ukObjectMove);
            // The top or left edge dragged moves a positioned object as well.
            if (sizing.PositionChanged() && record->ObjMode != omInLine)
                ReportPositionedMove(*record, {sizing.Frame().left, sizing.Frame().top});
            const int ppi = input_.ScreenPixelsPerInch();
            objects_->SetObjectSize(*record, sizing.WidthTW(ppi, zooming_),
                                    sizing.HeightTW(ppi, zooming_));
            DoChange();
        }
        // Reached when BeginChange refused as well: the frame then goes back around the object at
        // its unchanged size.
        repaint();
        ShowObjectFrame();
    });
    WireObjectFrame();
    vertBar_ = new QScrollBar(Qt::Vertical, this);
    horzBar_ = new QScrollBar(Qt::Horizontal, this);
    vertBar_->hide();
    horzBar_->hide();
    // The bars take no focus, so clicking one leaves the keyboard with the text.
    vertBar_->setFocusPolicy(Qt::NoFocus);
    horzBar_->setFocusPolicy(Qt::NoFocus);
    connect(vertBar_, &QScrollBar::valueChanged, this, [this](int value) {
        // UpdateVertScrollBar sets the bar's value itself, which also emits valueChanged. Without
        // this test the text would be scrolled again, to a position rounded by the shift.
        if (updatingBars_) return;
        // The bar counts in steps of 2^Shift screen pixels. With a shift of 2, value 100 stands
        // for pixel 400, which is then converted to layout units. UpdateVertScrollBar shifts the
        // other way, so both must use the same vertScroll_.
        input_.VertScrollCommand(sbThumbPosition,
                                 input_.ScreenToLayout(value << vertScroll_.Shift));
        if (onYPosChanged_) onYPosChanged_();
    });
    connect(horzBar_, &QScrollBar::valueChanged, this, [this](int value) {
        if (updatingBars_) return;
        input_.HorzScrollCommand(sbThumbPosition, input_.ScreenToLayout(value));
        if (onXPosChanged_) onXPosChanged_();
    });
    WireEngine();
    // The engine's deferred updates: the scroll bars, the status and a repaint.
    connect(this, &TextPaintView::UpdatesArrived, this, [this](uint32_t kinds) {
        if (kinds == 0) return;
        UpdateVertScrollBar();
        UpdateHorzScrollBar();
        if (input_.InputNotify().OnEditState) input_.InputNotify().OnEditState();
        update();
    });
    input_.Clear();
    // An editor has a single border unless told otherwise.
    SetBorderStyle(TBorderStyle::bsSingle);
}

TRtCustomRtfEdit::~TRtCustomRtfEdit() {
    // The engine belongs to the base view and outlives this part of the object. Its handlers
    // capture this and it holds a pointer to metrics_, so both are taken away before the base is
    // destroyed.
    input_.Events().OnObjectAttached = nullptr;
    input_.Events().OnTextObjectCheckProperties = nullptr;
    input_.SetInputNotify({});
    input_.SetNotify({});
    input_.SetFontMetrics(nullptr);
}

void TRtCustomRtfEdit::WireEngine() {
    input_.Events().OnObjectAttached = [this](TRtObjectBase& object, bool& callAgain) {
        AttachObject(object, callAgain);
    };
    input_.InputNotify().OnEditState = [this] {
        // Without a listener the clipboard is not asked at all. mimeData() can answer null, which
        // counts as nothing to paste.
        if (!editStateEvent_) return;
        const QMimeData* data = QGuiApplication::clipboard()->mimeData();
        // Only what a paste can take counts.
        const bool pasteable =
            data != nullptr && (data->hasText() || data->hasImage() || data->hasFormat(kRtfMime) ||
                                data->hasFormat(kRtfMimeAlternative));
        editStateEvent_(input_.HasSelection(), pasteable);
    };
    input_.InputNotify().OnCaretPosition = [this] { update(); };
    input_.InputNotify().OnClearCellMarking = [this] {
        input_.ClearMarkedParagraphs();
        input_.UnmarkAllParagraphs();
        update();
    };
    input_.InputNotify().OnInputFailed = [this](const std::string& message) {
        if (onInputFailed_) onInputFailed_(message);
    };
    input_.Notify().OnVertScrollBar = [this] { UpdateVertScrollBar(); };
    input_.Notify().OnHorzScrollBar = [this] { UpdateHorzScrollBar(); };
    input_.Notify().OnXPosChanged = [this] {
        UpdateHorzScrollBar();
        if (onXPosChanged_) onXPosChanged_();
    };
    input_.Notify().OnYPosChanged = [this] {
        UpdateVertScrollBar();
        if (onYPosChanged_) onYPosChanged_();
    };
    // The caret can be shown or hidden from within a paint. An update() there would ask for the
    // next paint, which would do the same, and the widget would never stop repainting; inPaint_,
    // set by paintEvent, breaks that circle.
    input_.Notify().OnShowCaret = [this] {
        if (!inPaint_) update();
    };
    input_.Notify().OnHideCaret = [this] {
        if (!inPaint_) update();
    };
}

void TRtCustomRtfEdit::SetRtfText(const TRtRTFTextIo& source) {
    // Assign runs whatever BeginChange answers, so a text set by the program does not depend on
    // the read-only gate; modified_ is set only when the gate opens. DoChange is not called here.
    BeginChange();
    input_.Assign(source);
    UpdateVertScrollBar();
    update();
}

// ------------------------------------------------------------------ properties

void TRtCustomRtfEdit::SetReadOnly(bool readOnly) {
    input_.SetReadOnly(readOnly);
}

void TRtCustomRtfEdit::SetEditBoxModes(TRtEditBoxModes modes) {
    using M = TRtEditBoxMode;
    const TRtEditBoxModes old = input_.EditBoxModes();
    // Limiting the height and handing overflow on exclude each other: the new one wins, and
    // the limit when both arrive at once.
    if (modes.Contains(M::rtemLimitTextHeight) && modes.Contains(M::rtemCheckTextFlow)) {
        // The earlier modes decide which one is new. If only the height limit was on and both
        // arrive, text flow is the newcomer and the limit goes. In the other cases, with only text
        // flow on before, both or neither, the limit stays and text flow goes.
        if (old.Contains(M::rtemLimitTextHeight) && !old.Contains(M::rtemCheckTextFlow))
            modes.Exclude(M::rtemLimitTextHeight);
        else
            modes.Exclude(M::rtemCheckTextFlow);
    }
    input_.SetEditBoxModes(modes);
    // Wrapping to the window is the same setting as the width limit seen from another side, and
    // SetWordWrap writes both too. A change to one without the other would leave them
    // contradicting each other.
    if (modes.Contains(M::rtemLimitTextWidth) != input_.WrapToWindow())
        input_.SetWrapToWindow(modes.Contains(M::rtemLimitTextWidth));
    // With a limited height the vertical bar is taken away from ssBoth; the other styles are left
    // as they are.
    if (modes.Contains(M::rtemLimitTextHeight) && scrollBars_ == TScrollStyle::ssBoth)
        SetScrollBars(TScrollStyle::ssHorizontal);
    input_.EditBoxLimitsChanged();
}

void TRtCustomRtfEdit::SetMaxLength(int32_t maxLength) {
    // A negative length is taken as 0. The limits are checked again afterwards, since the text
    // present may already be affected by the new one.
    input_.SetMaxLength(std::max(0, maxLength));
    input_.EditBoxLimitsChanged();
}

void TRtCustomRtfEdit::SetWordWrap(bool wrap) {
    TRtEditBoxModes modes = input_.EditBoxModes();
    if (wrap)
        modes.Include(TRtEditBoxMode::rtemLimitTextWidth);
    else
        modes.Exclude(TRtEditBoxMode::rtemLimitTextWidth);
    input_.SetEditBoxModes(modes);
    // Wrapping is switched before AdjustToClientArea, so that the pagination there already works
    // with the new setting. The horizontal bar comes last because its range depends on both.
    input_.SetWrapToWindow(wrap);
    AdjustToClientArea();
    UpdateHorzScrollBar();
    update();
}

void TRtCustomRtfEdit::SetZooming(int32_t percent) {
    // Clamped before it is compared, so repeating a percentage beyond the limit is recognised as
    // no change and raises no events.
    percent = ClampZoomPercent(percent);
    if (percent == zooming_) return;
    zooming_ = percent;
    // The object frame is placed in screen pixels of the old zoom and would no longer surround its
    // object, so the object is deselected and the frame hidden.
    input_.SetSelectedObject(nullptr);
    HideObjectFrame();
    // A zoom set by hand ends automatic zooming. ApplyAutoZoom also comes through here, and raises
    // autoZooming_ so that its own mode survives.
    if (!autoZooming_) autoZoom_ = TRtAutoZoom::rtAutoZoomOff;
    // A negative position means scrolled to the right. A smaller zoom narrows the text, which
    // could leave the view beyond it, so it goes back to the left edge first. This has to precede
    // SetZoom, as the test compares with the engine's old zoom.
    if (percent < input_.Zoom() && input_.HorzScrollPos() < 0) input_.HorzScrollCommand(sbTop, 0);
    input_.SetZoom(percent);
    input_.PaginateView();
    UpdateVertScrollBar();
    UpdateHorzScrollBar();
    input_.ShowCaret();
    update();
    if (onXPosChanged_) onXPosChanged_();
    if (onYPosChanged_) onYPosChanged_();
    if (onChangeZooming_) onChangeZooming_();
}

void TRtCustomRtfEdit::SetAutoZoom(TRtAutoZoom mode) {
    if (mode == autoZoom_) return;
    autoZoom_ = mode;
    ApplyAutoZoom();
}

void TRtCustomRtfEdit::ApplyAutoZoom() {
    // Switching automatic zoom off stops here, so the last percentage it chose remains in force.
    if (autoZoom_ == TRtAutoZoom::rtAutoZoomOff) return;
    const TTextHeader& h = input_.Header();
    const bool page =
        layoutMode_ == TRtLayoutMode::rtlayLayout || layoutMode_ == TRtLayoutMode::rtlayFullLayout;
    // The two page layouts fit the whole paper, the others only the area between the margins. A
    // page 12240 twips wide with margins of 1800 on each side counts as 12240 in the first case
    // and 8640 in the second.
    const int32_t widthTwips =
        page ? h.PageWidth() : h.PageWidth() - h.LeftMargin() - h.RightMargin();
    const int32_t heightTwips =
        page ? h.PageHeight() : h.PageHeight() - h.TopMargin() - h.BottomMargin();
    const int ppi = logicalDpiX() > 0 ? logicalDpiX() : 96;
    const int32_t byWidth = AutoZoomPercent(input_.ClientWidth(), widthTwips, ppi, xOffset_);
    const int32_t byHeight = AutoZoomPercent(input_.ClientHeight(), heightTwips, ppi, xOffset_);
    // Set up before the flag is raised, so it is lowered again even when zooming throws. A flag
    // left on would let later zooms by hand keep the automatic mode.
    platform::Finally reset([this] { autoZooming_ = false; });
    autoZooming_ = true;
    // A full page has to fit both ways, so the smaller percentage wins: 120 by width and 75 by
    // height give 75. The remaining modes look at the width alone, and the page may be taller than
    // the window.
    if (autoZoom_ == TRtAutoZoom::rtAutoZoomFullPage) {
        SetZooming(std::min(byWidth, byHeight));
    } else {
        input_.HorzScrollCommand(sbTop, 0);
        SetZooming(byWidth);
    }
    input_.ShowCaret();
}

void TRtCustomRtfEdit::SetScrollBars(TScrollStyle style) {
    scrollBars_ = style;
    // Comes before the two updates: it gives the engine its new client size, from which both bars
    // compute their ranges.
    PlaceScrollBars();
    UpdateVertScrollBar();
    UpdateHorzScrollBar();
}

void TRtCustomRtfEdit::SetWYSIWYG(bool on) {
    if (on == input_.Wysiwyg()) return;
    input_.SetWysiwyg(on);
    input_.PaginateView();
    input_.ShowCaret();
    update();
}

void TRtCustomRtfEdit::SetScreenResMode(TRtScreenResMode mode) {
    if (mode == input_.ResolutionMode()) return;
    input_.SetResolutionMode(mode);
    if (mode == TRtScreenResMode::rmNormal && input_.WrapToWindow()) AdjustToClientArea();
    input_.PaginateView();
    input_.ShowCaret();
    update();
}

void TRtCustomRtfEdit::SetLayoutMode(TRtLayoutMode mode) {
    // A value that is none of the listed modes, for example one cast from a number, becomes
    // rtlayNormal. As this precedes the comparison, such a value changes nothing when the layout
    // is already normal.
    switch (mode) {
        case TRtLayoutMode::rtlayNormal:
        case TRtLayoutMode::rtlayPageGap:
        case TRtLayoutMode::rtlayLayout:
        case TRtLayoutMode::rtlayFullLayout:
        case TRtLayoutMode::rtlayShowManualPageBreaks:
            break;
        default:
            mode = TRtLayoutMode::rtlayNormal;
    }
    if (mode == layoutMode_) return;
    layoutMode_ = mode;
    input_.SetLayoutMode(mode);
    // The page moved under the caret.
    input_.ShowCaret();
    UpdateVertScrollBar();
    update();
}

void TRtCustomRtfEdit::SetXOffset(int32_t pixels) {
    xOffset_ = pixels;
    input_.SetXOffset(pixels);
    input_.UpdatePageMetrics(false);
    update();
}

void TRtCustomRtfEdit::SetYOffset(int32_t gap) {
    // The header holds the whole gap between pages, twice the offset given here: 10 is stored as
    // 20.
    input_.Header().SetPageGap(2 * gap);
    input_.ReformatAll(true);
    input_.PaginateView();
    update();
}

void TRtCustomRtfEdit::SetNoBlockMarking(bool value) {
    input_.SetNoBlockMarking(value);
    update();
}

void TRtCustomRtfEdit::SetBackgroundScrolling(bool value) {
    // Remembered even while the editor is transparent. The engine then keeps it off, and
    // SetTransparent hands it the remembered value when transparency ends.
    backgroundScrolling_ = value;
    if (!transparent_) input_.SetBackgroundScrolling(value);
    update();
}

void TRtCustomRtfEdit::SetTransparent(bool value) {
    if (value == transparent_) return;
    transparent_ = value;
    const uint32_t mode = input_.OutputMode();
    input_.SetOutputModeFlags(value ? mode | kOutTransparent : mode & ~kOutTransparent);
    input_.SetBackgroundScrolling(value ? false : backgroundScrolling_);
    // The two attributes are set opposite to each other. WA_OpaquePaintEvent promises Qt that
    // painting covers every pixel, which a transparent editor does not do, so what lies behind it
    // must be drawn first.
    setAttribute(Qt::WA_NoSystemBackground, value);
    setAttribute(Qt::WA_OpaquePaintEvent, !value);
    setAutoFillBackground(false);
    UpdateVertScrollBar();
    update();
}

void TRtCustomRtfEdit::SetResizing(int32_t percent) {
    resizing_ = ClampZoomPercent(percent);
    // The text's font heights follow the percentage; the lines are laid out again.
    input_.SetZoomY(resizing_);
    input_.PaginateView();
    UpdateVertScrollBar();
    input_.ShowCaret();
    update();
}

// ------------------------------------------------------------------ changes

bool TRtCustomRtfEdit::BeginChange() {
    // The gate for edits: false means the caller must leave the text alone, and neither flag below
    // has been touched. Calling it counts as a change by itself, since modified_ is set before the
    // caller does anything; checks that may still call the edit off belong before it where
    // possible.
    if (input_.ReadOnly()) return false;
    if (!input_.CanChange()) return false;
    // Taken while the text is still unchanged, so it must stay ahead of the caller's edit.
    input_.TakeEditBoxSnapshot();
    modified_ = true;
    refreshPending_ = true;
    return true;
}

void TRtCustomRtfEdit::DoChange() {
    if (onChange_) onChange_();
}

void TRtCustomRtfEdit::InsertTable(int columns, int rows, bool borders) {
    if (columns < 1 || rows < 1) return;
    TRtRTFTextInput& text = RtfText();
    TParagraph* par = text.Cursor().Par;
    if (par == nullptr || !BeginChange()) return;
    while (par->IsTableCell() && par->Next()) par = par->Next().get();
    // The document's last table takes no table after it.
    if (par->IsTableCell()) return;
    const CommandUndo undo(text, ukTable);
    if (par != text.Cursor().Par) text.SetCursor({par, par->FirstLine().get(), 0});
    HideSelection();
    // A table needs a paragraph after it. When the caret's paragraph is the last one, a paragraph
    // end is typed and the caret stepped back, so par is again the paragraph in front of the new
    // table.
    if (!par->Next()) {
        InputString(u"\r");
        text.CursorLeft(1, false, true);
        par = text.Cursor().Par;
    }
    text.AddTable("", 0, 0, 0);

    // Limited before the widths are worked out, so that the division below uses the number of
    // cells really made.
    columns = std::min(columns, kMaxTableColumns);
    // Cell widths are shares of 255, which together must give exactly 255. The remainder goes one
    // by one to the first cells: four columns give 63 with 3 left over, so 64, 64, 64 and 63. A
    // single column gets 255, which still fits the uint8_t.
    const int base = 255 / columns;
    const int wider = 255 % columns;
    TParagraph* last = par;
    for (int row = 1; row <= rows; ++row) {
        std::vector<TParProps> cells(static_cast<std::size_t>(columns));
        for (int column = 0; column < columns; ++column) {
            TParProps& cell = cells[static_cast<std::size_t>(column)];
            cell.Attr = text.CurrentAttr();
            cell.Alignment = TParAlign::paralLeft;
            cell.CellWidth = static_cast<uint8_t>(base + (column < wider ? 1 : 0));
            TBorder border;
            if (borders) {
                // Each cell carries its top and left edges, and only the last row and column close
                // the table below and on the right, so an edge between two cells belongs to one of
                // them. In a table of two by two, the first cell has two edges and the last one
                // all four.
                border.Flags = kBorderPresent | kBorderTop | kBorderLeft;
                if (row == rows) border.Flags |= kBorderBottom;
                if (column == columns - 1) border.Flags |= kBorderRight;
            }
            cell.BorderFlags = BorderFlagsWord(border);
            cell.BorderData = BorderDataWord(border);
        }
        text.AppendTableRow(last, cells);
    }
    // Formatting covers the paragraph before the table through the last appended one; the
    // paragraphs behind the table are not marked here.
    for (TParagraph* p = par; p != nullptr; p = p->Next().get()) {
        p->MarkForFormat();
        if (p == last) break;
    }
    text.ReformatAll(true);
    text.CursorRight(1, false, true);
    text.PaintAll();
    update();
    DoChange();
}

void TRtCustomRtfEdit::AfterEdit() {
    // Showing the caret may scroll the text, so the bar is updated after it. The change is
    // reported last, and a listener finds the view already up to date.
    input_.ShowCaret();
    UpdateVertScrollBar();
    update();
    DoChange();
}

// ------------------------------------------------------------------ clipboard

void TRtCustomRtfEdit::WidenSelectionToRows() {
    TextSelection sel = input_.Selection();
    // first and last refer into the local copy, whichever end the user started from. Writing
    // through them moves the right ends and keeps the direction of the selection.
    TextPosition& first = sel.AFirst ? sel.A : sel.B;
    TextPosition& last = sel.AFirst ? sel.B : sel.A;
    // A selection inside one paragraph is left as it is, so a few words of a cell are copied as
    // words and not as a row.
    if (first.Par == nullptr || last.Par == nullptr || first.Par == last.Par) return;
    if (first.Par->HasFlag(kParTableCell)) {
        // Steps left to the first cell of the row, as the loop below steps right to the last. A
        // selection from the second cell of one row to the first cell of the next, in a table of
        // three columns, grows to begin in the first cell and to end after the third.
        while (first.Par->HasFlag(kParCellHasLeft) && first.Par->Prev() != nullptr)
            first.Par = first.Par->Prev();
        first.Line = first.Par->FirstLine().get();
        first.Pos = 0;
    }
    if (last.Par->HasFlag(kParTableCell)) {
        while (last.Par->HasFlag(kParCellHasRight) && last.Par->Next())
            last.Par = last.Par->Next().get();
        TLine* line = last.Par->FirstLine().get();
        while (line->Next()) line = line->Next().get();
        last.Line = line;
        last.Pos = line->Length();
    }
    input_.SetSelectionEnds(sel);
}

std::unique_ptr<QMimeData> TRtCustomRtfEdit::SelectionMimeData() {
    if (!input_.HasSelection()) return nullptr;
    // A selection over several paragraphs takes whole table rows; it is put back afterwards.
    const TextSelection original = input_.Selection();
    platform::Finally back([&] { input_.SetSelectionEnds(original); });
    WidenSelectionToRows();
    return WrittenSelection();
}

std::unique_ptr<QMimeData> TRtCustomRtfEdit::FramedObjectMimeData() {
    const TTextObj* record = objects_->Frame().Record;
    // A positioned object has no character of its own to be written with.
    if (record == nullptr || record->ObjMode != omInLine) return nullptr;
    const TextSelection original = input_.Selection();
    platform::Finally back([&] { input_.SetSelectionEnds(original); });
    // WrittenSelection writes only what is selected, so the object is made the selection for a
    // moment; the user's own selection comes back when this scope ends.
    input_.LocateObject(record->Id, true, true);
    if (!input_.HasSelection()) return nullptr;
    return WrittenSelection();
}

std::unique_ptr<QMimeData> TRtCustomRtfEdit::WrittenSelection() {
    auto data = std::make_unique<QMimeData>();
    // A reference to the engine's own option, not a copy: the writer reads the format from there.
    // It is switched for each of the two formats and put back even when saving throws, or a later
    // save of the document would use the clipboard's format.
    std::string& format = input_.Options().TextSaveFormat;
    const std::string saved = format;
    platform::Finally restore([&] { format = saved; });
    if (!clipboardOptions_.Contains(TRtClipboardOption::rtcoDontCopyRTF)) {
        format = "RTF";
        std::ostringstream rtf;
        input_.SaveSelectionToStream(rtf);
        if (!rtf.str().empty()) data->setData(kRtfMime, ToBytes(rtf.str()));
    }
    if (!clipboardOptions_.Contains(TRtClipboardOption::rtcoDontCopyANSI)) {
        format = "ANSI";
        std::ostringstream plain;
        input_.SaveSelectionToStream(plain);
        std::string bytes = plain.str();
        // The text writer closes its output with zero bytes; plain text holds none.
        if (const std::size_t end = bytes.find('\0'); end != std::string::npos) bytes.resize(end);
        data->setText(QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size())));
    }
    return data;
}

void TRtCustomRtfEdit::CopyToClipboard() {
    bool doIt = true;
    if (onBeforeCopyEvent_) onBeforeCopyEvent_(doIt);
    if (!doIt) return;
    // A framed object is copied by itself.
    std::unique_ptr<QMimeData> data =
        objects_->Frame().Record != nullptr ? FramedObjectMimeData() : SelectionMimeData();
    // The clipboard takes ownership of the data, hence release(). With nothing to copy, as for a
    // positioned object, the clipboard keeps what it held.
    if (data) QGuiApplication::clipboard()->setMimeData(data.release());
}

void TRtCustomRtfEdit::CutToClipboard() {
    if (objects_->Frame().Record != nullptr) {
        bool doIt = true;
        if (onBeforeCopyEvent_) onBeforeCopyEvent_(doIt);
        std::unique_ptr<QMimeData> data = doIt ? FramedObjectMimeData() : nullptr;
        // An object that could not be copied, or whose copy the handler refused, is not removed
        // either, so a cut does not lose it.
        if (!data) return;
        QGuiApplication::clipboard()->setMimeData(data.release());
        // In a read-only editor a cut ends here, having worked as a copy.
        if (input_.ReadOnly() || !BeginChange()) return;
        // Read before the frame is hidden, since hiding may clear the record it points to. The
        // object is then looked up again by this number.
        const uint16_t id = objects_->Frame().Record->Id;
        HideObjectFrame();
        objects_->DeleteTextObj(input_.FindTextObject(id));
        AfterEdit();
        return;
    }
    if (!input_.HasSelection()) return;
    bool doIt = true;
    if (onBeforeCopyEvent_) onBeforeCopyEvent_(doIt);
    if (!doIt) return;
    if (std::unique_ptr<QMimeData> data = SelectionMimeData())
        QGuiApplication::clipboard()->setMimeData(data.release());
    if (input_.ReadOnly() || !BeginChange()) return;
    // Starts a new undo step, so that undoing the cut does not also take back what was typed
    // before it.
    input_.NextUndoGroup();
    input_.DeleteSelection();
    AfterEdit();
}

void TRtCustomRtfEdit::PasteFromClipboard() {
    if (const QMimeData* data = QGuiApplication::clipboard()->mimeData()) PasteMimeData(*data);
}

void TRtCustomRtfEdit::PasteMimeData(const QMimeData& data) {
    if (input_.ReadOnly()) return;
    // The data's real length: RTF may carry binary pictures with zero bytes in them.
    std::string bytes;
    std::string format;
    // The formats are tried from richest to plainest match: RTF, then text, then a picture. The
    // first one found and allowed sets format, and the later tests skip themselves once it is set,
    // even if the RTF found was empty; nothing is pasted then.
    if (!clipboardOptions_.Contains(TRtClipboardOption::rtcoDontPasteRTF)) {
        for (const char* mime : {kRtfMime, kRtfMimeAlternative}) {
            if (!data.hasFormat(mime)) continue;
            const QByteArray rtf = data.data(mime);
            bytes.assign(rtf.constData(), static_cast<std::size_t>(rtf.size()));
            format = "RTF";
            break;
        }
    }
    if (format.empty() && !clipboardOptions_.Contains(TRtClipboardOption::rtcoDontPasteANSI) &&
        data.hasText()) {
        bytes = PlainForReader(data.text());
        format = "ANSI";
    }
    if (format.empty() && !clipboardOptions_.Contains(TRtClipboardOption::rtcoDontPasteGraphics) &&
        data.hasImage()) {
        // A picture goes in as a picture object; one that cannot be read is left out.
        bytes = PictureAsRtf(qvariant_cast<QImage>(data.imageData()));
        format = "RTF";
    }
    // Empty data is tested first, so a paste without content does not mark the text as modified.
    if (bytes.empty() || !BeginChange()) return;
    const CommandUndo undo(input_, ukPaste);
    TextOptions& options = input_.Options();
    const std::string savedFormat = options.TextLoadFormat;
    // The load format, the insert handler and the paste options are lent to the engine for this
    // paste only. They are put back even when reading throws, so that the next load of a file does
    // not run with them.
    platform::Finally restore([&] {
        options.TextLoadFormat = savedFormat;
        input_.SetOnBeforeInsert(nullptr);
        input_.SetPasteOptions({});
    });
    if (input_.InputNotify().OnSaveForUNDO) input_.InputNotify().OnSaveForUNDO();
    if (input_.HasSelection()) input_.DeleteSelection();
    // Set after the old selection has been deleted, and only when there is a listener, because the
    // lambda calls the event without testing it.
    if (onBeforePasteEvent_)
        input_.SetOnBeforeInsert(
            [this](TParagraph* par, bool& doIt) { onBeforePasteEvent_(doIt, par); });
    input_.PasteOptions().Borders =
        clipboardOptions_.Contains(TRtClipboardOption::rtcoPreserveBorders);
    input_.PasteOptions().Shading =
        clipboardOptions_.Contains(TRtClipboardOption::rtcoPreserveShading);
    input_.PasteOptions().Indents =
        clipboardOptions_.Contains(TRtClipboardOption::rtcoPreserveIndents);
    options.TextLoadFormat = format;
    std::istringstream stream(bytes);
    input_.InsertFromStream(stream);
    input_.NotifyEditState();
    input_.FormatAll();
    input_.PaginateView();
    AfterEdit();
}

void TRtCustomRtfEdit::DeleteSelection() {
    if (!BeginChange()) return;
    input_.NextUndoGroup();
    input_.DeleteSelection();
    AfterEdit();
}

void TRtCustomRtfEdit::HideSelection() {
    if (input_.HasSelection()) input_.SetSelection(nullptr, nullptr, true, false, 0);
    update();
}

void TRtCustomRtfEdit::SelectText(int32_t start, int32_t length) {
    // As a caret moved by the keys or the mouse: what is typed next is a step of its own.
    input_.NextUndoGroup();
    input_.SelectRange(start, length);
    update();
}

void TRtCustomRtfEdit::SetCaretPos(int32_t position) {
    input_.NextUndoGroup();
    // Negative positions are taken as the start of the text.
    input_.SetCursorCharPos(std::max(0, position));
    input_.ShowCaret();
    UpdateVertScrollBar();
    update();
}

// ------------------------------------------------------------------ load and save

void TRtCustomRtfEdit::SaveToStream(std::ostream& stream) {
    input_.SaveToStream(stream);
}

void TRtCustomRtfEdit::LoadFromStream(std::istream& stream, std::string_view format) {
    TextOptions& options = input_.Options();
    const std::string saved = options.TextLoadFormat;
    platform::Finally restore([&] { options.TextLoadFormat = saved; });
    // An empty format means whatever the engine's options name at the moment. A given one holds
    // for this load alone.
    if (!format.empty()) options.TextLoadFormat = std::string(format);
    input_.LoadFromStream(stream);
    // During a text build the layout waits for EndTextBuild, which formats once for everything
    // loaded.
    if (textBuild_ > 0) return;
    input_.FormatAll();
    input_.PaginateView();
    UpdateVertScrollBar();
    update();
}

void TRtCustomRtfEdit::SaveToStreamAndClear(bool clear, std::ostream& stream) {
    const uint32_t output = input_.OutputMode();
    {
        // The inner scope puts the output mode back before Clear runs, so the locked state covers
        // the saving only and is lifted even if the stream throws.
        platform::Finally restore([&] { input_.SetOutputModeFlags(output); });
        input_.SetOutputModeFlags(input_.OutputMode() | kOutLocked);
        SaveToStream(stream);
    }
    if (clear) Clear();
}

std::string TRtCustomRtfEdit::GetAsString() {
    if (input_.IsEmpty()) return {};
    std::ostringstream stream;
    // GetSelAsString raises selectionMode_ around this call to have the selection written instead
    // of the whole text. Without a selection the answer is then empty.
    if (selectionMode_) {
        if (!input_.HasSelection()) return {};
        input_.SaveSelectionToStream(stream);
    } else {
        SaveToStream(stream);
    }
    std::string bytes = stream.str();
    // The string ends at the first zero byte.
    if (const std::size_t end = bytes.find('\0'); end != std::string::npos) bytes.resize(end);
    return bytes;
}

void TRtCustomRtfEdit::SetAsString(std::string_view bytes) {
    BeginTextBuild();
    platform::Finally end([this] { EndTextBuild(); });
    // In selection mode the rest of the text stays, and the bytes take the selection's place.
    // Otherwise they replace everything, and empty bytes leave an empty text. The build around it
    // turns all steps into one reformat at the end.
    if (!selectionMode_) input_.Clear();
    if (bytes.empty()) return;
    if (selectionMode_ && input_.HasSelection()) input_.DeleteSelection();
    std::istringstream stream{std::string(bytes)};
    LoadFromStream(stream, {});
}

std::string TRtCustomRtfEdit::GetSelAsString() {
    // Set up before the mode is switched on, so an exception cannot leave later whole-text calls
    // working on the selection.
    platform::Finally off([this] { selectionMode_ = false; });
    selectionMode_ = true;
    return GetAsString();
}

void TRtCustomRtfEdit::SetSelAsString(std::string_view bytes) {
    platform::Finally off([this] { selectionMode_ = false; });
    selectionMode_ = true;
    SetAsString(bytes);
}

void TRtCustomRtfEdit::SetText(std::string_view text) {
    if (text.empty()) {
        Clear();
        return;
    }
    {
        // Runs when the block is left, after the loading below, and also when the loading throws,
        // since the old text has been cleared by then.
        platform::Finally after([this] {
            DoChange();
            update();
        });
        input_.Clear();
        std::istringstream stream{std::string(text)};
        LoadFromStream(stream, "AUTO");
    }
}

std::u16string TRtCustomRtfEdit::GetPlainText() const {
    // The first call has no buffer and only answers the length. The buffer gets one unit more than
    // that, and is cut afterwards to the number of units the second call reports.
    const int32_t count = input_.CopyText({}, {});
    std::u16string text(static_cast<std::size_t>(count) + 1, u'\0');
    text.resize(static_cast<std::size_t>(input_.CopyText(text, {})));
    return text;
}

void TRtCustomRtfEdit::Clear() {
    // Deselected while the object still exists; the next line removes the text it belongs to.
    input_.SetSelectedObject(nullptr);
    input_.Clear();
    // The cleared text is in font 0, which paints as Arial: name it so, or the next font
    // added (a bullet's) would take its slot and change the text's font.
    if (input_.Header().Fonts().FontNames()[0].empty()) input_.Header().AddFontName("Arial");
    input_.VertScrollCommand(sbTop, 0);
    input_.HorzScrollCommand(sbTop, 0);
    UpdateVertScrollBar();
    update();
}

// ------------------------------------------------------------------ text input and building

void TRtCustomRtfEdit::InputText(std::u16string_view text) {
    // Within a build the text goes straight to the engine: no gate, no caret and no change report
    // for each piece. EndTextBuild brings the view up to date once.
    if (textBuild_ > 0) {
        input_.InputText(text);
        return;
    }
    if (!BeginChange()) return;
    platform::Finally after([this] {
        input_.ShowCaret();
        update();
    });
    input_.InputText(text);
    DoChange();
}

void TRtCustomRtfEdit::InputString(std::u16string_view text) {
    if (textBuild_ > 0) {
        // Only needed on this path, where BeginChange and InputText of the editor are passed over;
        // here the new text replaces the selection explicitly.
        if (input_.HasSelection()) input_.DeleteSelection();
        input_.InputText(text);
        return;
    }
    InputText(text);
}

int TRtCustomRtfEdit::BeginTextBuild() {
    // Only the outermost call saves the output mode. A nested one would save it with kOutLocked
    // already set, and the last EndTextBuild would then leave the output locked for good.
    if (++textBuild_ == 1) {
        savedOutputMode_ = input_.OutputMode();
        input_.SetOutputModeFlags(input_.OutputMode() | kOutLocked);
        input_.SetSuspendFormatting(true);
    }
    return textBuild_;
}

int TRtCustomRtfEdit::EndTextBuild() {
    // With two begins the first end goes from 2 to 1 and does nothing; the second undoes the lock.
    // Formatting has to be allowed again before Reformat, and the counter has to be back at 0,
    // since Reformat returns at once during a build.
    if (--textBuild_ <= 0) {
        input_.SetOutputModeFlags(savedOutputMode_);
        input_.SetSuspendFormatting(false);
        Reformat();
    }
    return textBuild_;
}

void TRtCustomRtfEdit::LockScreen() {
    // Only the first lock records the scroll position, so nested locks cannot replace it with one
    // from the middle of an operation.
    if (screenLock_++ == 0) {
        savedScrollX_ = input_.HorzScrollPos();
        savedScrollY_ = input_.VertScrollPos();
        setUpdatesEnabled(false);
    }
}

void TRtCustomRtfEdit::UnlockScreen(bool restoreScroll) {
    // The argument of an inner unlock has no effect; the outermost one decides whether the view
    // returns to its place. The counter is set to 0 so that an unlock too many does not weaken the
    // next lock.
    if (--screenLock_ > 0) return;
    screenLock_ = 0;
    if (restoreScroll) {
        // The position is restored while updates are still disabled, so the user does not see the
        // text jump and come back.
        input_.VertScrollCommand(sbThumbPosition, savedScrollY_);
        input_.HorzScrollCommand(sbThumbPosition, savedScrollX_);
        input_.PaginateView();
    }
    setUpdatesEnabled(true);
    update();
}

void TRtCustomRtfEdit::Reformat() {
    if (textBuild_ > 0) return;
    LockScreen();
    platform::Finally unlock([this] { UnlockScreen(false); });
    // Numbers are renewed first because they take part in the lines that FormatAll lays out, and
    // pages are built from those lines afterwards.
    input_.UpdateNumbering();
    input_.FormatAll();
    input_.PaginateView();
    if (isVisible()) input_.ShowCaret();
    UpdateVertScrollBar();
}

bool TRtCustomRtfEdit::AppendText(TRtCustomRtfEdit& other) {
    // Reading from the text while appending to it would not come to an end in a defined way, so
    // the same editor is refused by an exception.
    if (&other == this) throw ERtEngineError(EngineString(msgCannotAppendToSelf));
    TRtRTFTextInput& source = other.input_;
    TParagraph* par = source.Cursor().Par;
    if (par != nullptr && (par->ParFlags() & kParTableCell) != 0 &&
        source.Cursor().Line == par->FirstLine().get()) {
        // A whole row: from the row's last cell on.
        TParagraph* last = par;
        while ((last->ParFlags() & kParCellHasRight) != 0 && last->Next())
            last = last->Next().get();
        TLine* line = last->FirstLine().get();
        while (line->Next()) line = line->Next().get();
        // This moves the caret of the source editor, not of this one: it ends up in the last line
        // of the row's last cell, the place AppendLineFrom starts from.
        source.SetCursor({last, line, 0});
    }
    const bool appended = input_.AppendLineFrom(source);
    if (textBuild_ == 0) Reformat();
    return appended;
}

bool TRtCustomRtfEdit::SetTabStop(int32_t twips, uint8_t kind, bool remove) {
    BeginChange();
    constexpr uint8_t kRemoveAll = 4;
    // This kind is no tab stop but a command: the set with all 64 bits on stands for every tab
    // index, and twips is ignored.
    if (kind == kRemoveAll) {
        input_.SetTabs(TTabSet::FromBits(~uint64_t{0}), true);
        update();
        return true;
    }
    // Both ends are excluded: a tab at 0 or at the full text width is refused.
    if (twips <= 0 || twips >= input_.TextWidthTwips()) return false;
    // A tab set holds indexes into the header's list of tab stops, not positions. Removing
    // therefore also goes through AddTabStop, to learn the index of this position and kind; a
    // negative index means there is none to use.
    const int index = input_.Header().AddTabStop(twips, kind);
    if (index < 0) return false;
    TTabSet set;
    set.Include(index);
    input_.SetTabs(set, remove);
    update();
    return true;
}

void TRtCustomRtfEdit::GotoPage(int page) {
    // Pages count from 0. A page outside the text leaves the caret where it is, as does a page for
    // which no starting line is found.
    if (page < 0 || page >= input_.PageCount()) return;
    TParagraph* par = nullptr;
    TLine* line = nullptr;
    int32_t chars = 0;
    input_.FindPageStart(page, par, line, chars);
    if (par == nullptr || line == nullptr) return;
    input_.SetCursor({par, line, 0});
    input_.ShowCaret();
    UpdateVertScrollBar();
    update();
}

void TRtCustomRtfEdit::SetCurrentAttr(const TAttr& attr) {
    if (textBuild_ > 0) {
        // During a build this only sets the attribute for the text that follows. Outside one, the
        // attribute is applied through the engine as well, and counts as a change.
        input_.CurrentAttr() = attr;
        return;
    }
    if (!BeginChange()) return;
    // The whole attribute: font, size, colours and the character styles.
    constexpr uint32_t kAttrMask = kAttrChangeFont | kAttrChangeSize | kAttrChangeColor |
                                   kAttrChangeBackColor | kAttrChangeAllStyles;
    input_.CurrentAttr() = attr;
    input_.ApplyAttr(attr, kAttrMask);
    update();
    DoChange();
}

uint32_t TRtCustomRtfEdit::ParserChangeMask(uint8_t changes) {
    uint32_t mask = 0;
    if ((changes & 0x01) != 0) mask |= kAttrChangeFont;
    if ((changes & 0x02) != 0) mask |= kAttrChangeSize;
    if ((changes & 0x04) != 0) mask |= kAttrChangeColor;
    if ((changes & 0x08) != 0) mask |= kAttrChangeBackColor;
    // The style bits exclude each other, and the order decides: adding before removing before
    // replacing. 0x23 gives font, size and added styles; 0x70 has all three style bits and still
    // only adds.
    if ((changes & 0x20) != 0)
        mask |= kAttrChangeAddStyles;
    else if ((changes & 0x40) != 0)
        mask |= kAttrChangeRemoveStyles;
    else if ((changes & 0x10) != 0)
        mask |= kAttrChangeAllStyles;
    return mask;
}

void TRtCustomRtfEdit::ApplyParserAttr(const TAttr& attr, uint8_t changes) {
    const uint32_t mask = ParserChangeMask(changes);
    // The mask is tested first, so a call that changes nothing does not mark the text as modified.
    if (mask == 0 || !BeginChange()) return;
    input_.NextUndoGroup();
    input_.ApplyAttrTo(attr, mask);
    Reformat();
    DoChange();
}

int32_t TRtCustomRtfEdit::PrintLinesOnCanvas(platform::Canvas& canvas, int32_t x, int32_t lastLine,
                                             int32_t startLine, int32_t heightLimit, int32_t y) {
    // The coordinates passed on only fit a layout in twips, so another resolution mode is an error
    // of the caller and throws, while a running mail merge is merely answered with -1.
    if (input_.ResolutionMode() != TRtScreenResMode::rm1440)
        throw ERtEngineError(EngineString(msgWrongScreenResMode) + objectName().toStdString());
    if (input_.MergeRunning()) return -1;
    int32_t bottom = y;
    const int32_t next = input_.PrintLines(canvas, x, y, startLine, lastLine, heightLimit, bottom);
    // A negative answer leaves the bottom of the last successful call in place.
    if (next >= 0) lastPrintedBottom_ = bottom;
    return next;
}

int TRtCustomRtfEdit::PrintPages(platform::PrinterDevice& printer, int32_t from, int32_t to) {
    // Printing may lay the text out anew, so the window's layout and caret are renewed afterwards,
    // also when the printer throws. Pages count from 1 here, and lower numbers are raised to it: 0
    // to 0 prints the first page.
    platform::Finally after([this] {
        AdjustToClientArea();
        input_.ShowCaret();
        update();
    });
    // The twips layout prints scaled; the screen layout is laid out again at the printer's
    // resolution.
    if (input_.ResolutionMode() == TRtScreenResMode::rm1440)
        return printerEngine_->PrintPagesScaled(printer, std::max(from, 1), std::max(to, 1));
    return printerEngine_->PrintPagesDirect(printer, std::max(from, 1), std::max(to, 1));
}

bool TRtCustomRtfEdit::PrintPageOnCanvas(platform::Canvas& canvas, int page) {
    return printerEngine_->RenderPage(canvas, page, false);
}

bool TRtCustomRtfEdit::PrintPageOnCanvas(platform::Canvas& canvas, const platform::PixelRect& rect,
                                         int zoom, uint32_t printMode, int page) {
    const int flags = static_cast<int>(printMode);
    if ((flags & kRenderOnOwnWindow) == 0)
        return printerEngine_->RenderPage(canvas, rect, zoom, flags, page);
    // Onto this window instead, at the screen's metrics; the window shows the page until it
    // repaints.
    if (input_.SuspendFormatting()) return false;
    if (input_.ResolutionMode() != TRtScreenResMode::rm1440)
        throw ERtEngineError("Wrong setting for property ScreenResMode");
    // The canvas passed in is not used on this path. The lambda captures rect, zoom, flags and
    // page by value, so it does not depend on this call's arguments, and the flag for the own
    // window is taken out because the page is now drawn on the window's canvas.
    PaintOnceOverText([this, rect, zoom, flags, page](platform::Canvas& screen) {
        printerEngine_->RenderPage(screen, rect, zoom, flags & ~kRenderOnOwnWindow, page);
    });
    return printerEngine_->MoreAfterPage(page);
}

// ------------------------------------------------------------------ text objects

bool TRtCustomRtfEdit::SelectObjectAt(QPoint point) {
    TTextObj* record = PaintedObjectAt(point);
    if (record == nullptr) return false;
    objects_->SelectTextObj(record);
    ShowObjectFrame();
    return true;
}

void TRtCustomRtfEdit::ShowObjectFrame() {
    TTextObj* record = objects_->Frame().Record;
    if (record == nullptr || !record->Object) {
        frame_->hide();
        return;
    }
    TRtObjectBase& object = *record->Object;
    object.SetTextObj(record);
    // An object without a place on the screen gets no frame; the record stays selected, and a
    // later call can show the frame again.
    if (!input_.GetObjectScreenRect(object)) {
        frame_->hide();
        return;
    }
    // Width over height, used for sizing in proportion: 2880 by 1440 twips gives 2.0. An object
    // without height gives 0.0 instead of a division by zero.
    const double ratio =
        object.HeightTW() > 0 ? static_cast<double>(object.WidthTW()) / object.HeightTW() : 0.0;
    const ObjectFrameState& state = objects_->Frame();
    using O = TRtKeyMouseOption;
    frame_->SetThin(input_.View().ThinObjectFrames);
    // A handle appears only when the object's frame state offers it and the user options allow it,
    // tested separately for the sides, the edges and the corners.
    frame_->ShowAround(
        object.ControlRect(), ratio, dynamic_cast<TRtOHorzLine*>(&object) != nullptr,
        state.SideHandles && keyMouseOptions_.Contains(O::rtObjectResizingWidth),
        state.EdgeHandles && keyMouseOptions_.Contains(O::rtObjectResizingHeight),
        state.CornerHandles && keyMouseOptions_.Contains(O::rtObjectResizingKeepRatio));
}

void TRtCustomRtfEdit::HideObjectFrame() {
    objects_->HideFrame();
    frame_->hide();
}

// ------------------------------------------------------------------ mail merge

void TRtCustomRtfEdit::MergeText() {
    BeginChange();
    input_.SetSelLength(0);
    HideSelection();
    // Reformats and reports after the caret and the scroll position have been reset below, and
    // also when the merge throws.
    platform::Finally after([this] {
        Reformat();
        DoChange();
    });
    input_.MergeText();
    SetCaretPos(0);
    input_.VertScrollCommand(sbTop, 0);
}

void TRtCustomRtfEdit::MergeTextFast() {
    // The same merge without BeginChange, Reformat or DoChange: modified_ is not set here, and a
    // caller that shows the text has to have it formatted itself.
    input_.SetSelection(nullptr, nullptr, false, false, 0);
    input_.MergeText();
    TPositionQuery query;
    input_.SetCursorPosition(query);
    input_.VertScrollCommand(sbTop, 0);
}

// ------------------------------------------------------------------ view

void TRtCustomRtfEdit::PlaceScrollBars() {
    const bool vert =
        scrollBars_ == TScrollStyle::ssVertical || scrollBars_ == TScrollStyle::ssBoth;
    const bool horz =
        scrollBars_ == TScrollStyle::ssHorizontal || scrollBars_ == TScrollStyle::ssBoth;
    // A hidden bar counts as 0 wide or high, which gives its room to the text and to the other
    // bar.
    const int vw = vert ? vertBar_->sizeHint().width() : 0;
    const int hh = horz ? horzBar_->sizeHint().height() : 0;
    // Inside the border, which runs around the bars too.
    const int b = BorderWidth();
    // For a window of 300 by 200 with a border of 1 and bars of 16, the vertical bar stands at x
    // 283 and is 182 high, and the horizontal one is 282 wide. The corner between them stays free.
    vertBar_->setGeometry(width() - b - vw, b, vw, height() - 2 * b - hh);
    horzBar_->setGeometry(b, height() - b - hh, width() - 2 * b - vw, hh);
    vertBar_->setVisible(vert);
    horzBar_->setVisible(horz);
    // Measured from the window's own corner, so the left and top border are included: 283 by 183
    // in the example above. At least 1 by 1 is passed on, however small the window gets.
    input_.SetClientSize(std::max(1, width() - b - vw), std::max(1, height() - b - hh));
}

void TRtCustomRtfEdit::UpdateVertScrollBar() {
    // While the screen is locked or a text is being built, the height is not final, and the bar
    // keeps its old values.
    if (screenLock_ > 0 || textBuild_ > 0) return;
    const int64_t total = input_.LayoutToScreen(input_.TextHeight());
    vertScroll_ = ComputeVertScroll(total, input_.ClientHeight());
    platform::Finally done([this] { updatingBars_ = false; });
    updatingBars_ = true;
    vertBar_->setRange(0, vertScroll_.Range);
    vertBar_->setPageStep(vertScroll_.Page);
    vertBar_->setSingleStep(1);
    vertBar_->setValue(input_.LayoutToScreen(input_.VertScrollPos()) >> vertScroll_.Shift);
    vertBar_->setEnabled(vertScroll_.Range > 0);
    // A text that fits the window shows from its top.
    if (vertScroll_.Range == 0 && input_.VertScrollPos() > 0) {
        input_.VertScrollCommand(sbTop, 0);
        update();
    }
}

void TRtCustomRtfEdit::UpdateHorzScrollBar() {
    if (screenLock_ > 0 || textBuild_ > 0) return;
    // What does not fit the window: 800 of text with offsets of 20 on both sides in a window of
    // 600 leaves 240 to scroll. Zero or less means that everything fits, and wrapped text has no
    // range at all.
    const int32_t range = input_.TextWidthScreen() + input_.LeftPageOffset() +
                          input_.RightPageOffset() - input_.ClientWidth();
    platform::Finally done([this] { updatingBars_ = false; });
    updatingBars_ = true;
    const bool show = !input_.WrapToWindow() && range > 0;
    horzBar_->setRange(0, show ? range : 0);
    horzBar_->setPageStep(std::max(1, input_.ClientWidth()));
    // The engine's position is 0 or negative when scrolled to the right, while the bar counts
    // upwards, hence the sign.
    horzBar_->setValue(input_.LayoutToScreen(-input_.HorzScrollPos()));
    horzBar_->setEnabled(show);
}

void TRtCustomRtfEdit::AdjustToClientArea() {
    // Placing the bars and paginating can lead back here through resizing or the engine's
    // notifications; the inner call then returns and the outer one finishes the work.
    if (adjusting_) return;
    platform::Finally reset([this] { adjusting_ = false; });
    adjusting_ = true;
    PlaceScrollBars();
    input_.PaginateView();
}

bool TRtCustomRtfEdit::event(QEvent* event) {
    if (event->type() == kAutoZoomEvent) {
        // Cleared before zooming, so that a resize which happens during it can post the next
        // event.
        autoZoomPosted_ = false;
        ApplyAutoZoom();
        return true;
    }
    return TextPaintView::event(event);
}

void TRtCustomRtfEdit::resizeEvent(QResizeEvent* event) {
    // Not the view's handler: that one sizes the text without room for the scroll bars.
    QWidget::resizeEvent(event);  // NOLINT(bugprone-parent-virtual-call)
    BorderChanged();
}

void TRtCustomRtfEdit::BorderChanged() {
    // Wrapped text follows the window's width, so there is no zoom to fit and it is laid out again
    // at once.
    if (autoZoom_ == TRtAutoZoom::rtAutoZoomOff || input_.WrapToWindow()) {
        AdjustToClientArea();
    } else {
        PlaceScrollBars();
        // Zooming is left to a posted event, and one at a time: while the user drags the window's
        // edge, the resizes that arrive before it is handled share a single zoom, computed from
        // the latest size.
        if (!autoZoomPosted_) {
            autoZoomPosted_ = true;
            QCoreApplication::postEvent(this, new QEvent(kAutoZoomEvent));
        }
    }
    UpdateVertScrollBar();
    UpdateHorzScrollBar();
}

void TRtCustomRtfEdit::paintEvent(QPaintEvent* event) {
    // The lines are not laid out during a build, so nothing is painted until EndTextBuild asks for
    // an update.
    if (textBuild_ > 0) return;
    platform::Finally done([this] { inPaint_ = false; });
    inPaint_ = true;
    TextPaintView::paintEvent(event);
}

// ------------------------------------------------------------------ keyboard

bool TRtCustomRtfEdit::TypeKeys(std::u16string_view text) {
    if (!BeginChange()) return false;
    input_.InputString(text);
    AfterEdit();
    return true;
}

// Answering false tells Qt that the focus does not move, and the Tab key is then delivered to the
// widget as an ordinary key press.
bool TRtCustomRtfEdit::focusNextPrevChild(bool next) {
    // Tab types into the editor while wantTabs_ is on.
    if (wantTabs_) return false;
    return TextPaintView::focusNextPrevChild(next);
}

void TRtCustomRtfEdit::inputMethodEvent(QInputMethodEvent* event) {
    // Only text the input method has finished is typed; its preview is not shown in the editor.
    // QString holds UTF-16, so its units are read in place, and commit has to live until TypeKeys
    // returns.
    const QString commit = event->commitString();
    if (!commit.isEmpty())
        TypeKeys(std::u16string_view(reinterpret_cast<const char16_t*>(commit.utf16()),
                                     static_cast<std::size_t>(commit.size())));
    event->accept();
}

QVariant TRtCustomRtfEdit::inputMethodQuery(Qt::InputMethodQuery query) const {
    if (query == Qt::ImEnabled) return true;
    if (query == Qt::ImCursorRectangle) {
        // Input methods place their candidate window by this rectangle, so the caret is converted
        // from layout units to screen pixels.
        const CaretBox& c = input_.Caret();
        return QRect(input_.LayoutToScreen(c.X), input_.LayoutToScreen(c.Y), 1,
                     input_.LayoutToScreen(c.Height));
    }
    return TextPaintView::inputMethodQuery(query);
}

// ------------------------------------------------------------------ mouse

void TRtCustomRtfEdit::leaveEvent(QEvent* event) {
    // The null arguments say that no text lies under the mouse any more, so a highlight does not
    // remain when the pointer leaves the window.
    input_.UpdateHotStyle(nullptr, nullptr, 0);
    QWidget::leaveEvent(event);
}

}  // namespace lks::richtext
