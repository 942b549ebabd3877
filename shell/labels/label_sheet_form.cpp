/*
 * Runs the window that prints mailing labels, with a preview of one label, a grid of addresses and
 * a small map of the label sheet. The working label record in sheet_ is the state its parts share:
 * LayoutPreview turns its inches into pixels, and a finished drag or a new logo goes back through
 * SaveKind, which stores the record and rebuilds the cells before LayoutPreview runs again. An
 * address goes from a grid row through SetAddress into the address box, and from there into the
 * sheet's print list when a map cell is clicked or the sheet is filled. The print commands go
 * through RunPrint, which checks the printer and gives each run its own bar code. While something
 * is being moved the address box holds sample text, so EndSample must put the real text back
 * before the box is read as an address again.
 */
#include "shell/labels/label_sheet_form.h"

#include <QAction>
#include <QActionGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QTableWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>
#include <functional>
#include <utility>

#include "labels/label_kinds.h"
#include "labels/label_layout.h"
#include "labels/label_sheet_printer.h"
#include "labels/postnet_address.h"
#include "platform/dialogs.h"
#include "platform/printer_device.h"
#include "platform/qt/help_request.h"
#include "platform/qt/qt_canvas.h"
#include "platform/qt/qt_image.h"
#include "platform/qt/screen_fit.h"
#include "shell/bitmap_resources.h"
#include "shell/bmp_img.h"
#include "shell/core/globals.h"
#include "shell/labels/label_box_text.h"
#include "shell/labels/label_print_progress.h"
#include "shell/logo_picker.h"
#include "shell/main_window_command.h"
#include "shell/my_stretch_move.h"
#include "shell/unit_conversions.h"

namespace lks::shell {

namespace {

// Scale of the sheet map only; the label preview has its own scale. A page 8.5 inches wide comes
// out 153 pixels wide.
constexpr int kMapPixelsPerInch = 18;

// The bar-code preview: the window's bar-code control painted at the screen's resolution.
class BarcodeView final : public QWidget {
  public:
    BarcodeView(labels::TSSBarcode& barcode, std::function<void()> sized, QWidget* parent)
        : QWidget(parent), barcode_(barcode), sized_(std::move(sized)) {}

  protected:
    // The symbol's size is known only after it has been painted, so the first paint may happen in
    // a widget of the wrong size. The widget then takes the drawn size, which brings another
    // paint.
    void paintEvent(QPaintEvent*) override {
        if (barcode_.Data().empty() || !barcode_.Valid()) return;
        QPainter painter(this);
        platform::QtCanvas canvas(painter);
        // Set on every paint, because the extent read below is in pixels of this resolution.
        barcode_.SetScreenDpi(canvas.DpiX());
        try {
            // An exception must not leave a Qt event handler, so a symbol that cannot be drawn
            // just leaves the preview blank.
            barcode_.Paint(canvas);
        } catch (const std::exception&) {
            return;
        }
        const labels::TSSBarcode::Extent drawn = barcode_.SymbolExtent();
        // The comparison ends the cycle of painting and resizing: once the widget has the drawn
        // size, neither the resize nor the callback happens again.
        if (drawn.width > 0 && (drawn.width != width() || drawn.height != height())) {
            resize(drawn.width, drawn.height);
            if (sized_) sized_();
        }
    }

  private:
    // Borrowed from the form, so the preview draws whatever data the form set last. The form has
    // to call for a repaint after changing it.
    labels::TSSBarcode& barcode_;
    std::function<void()> sized_;
};

// The address grid: typed characters go to the window's incremental search.
class SearchGrid final : public QTableWidget {
  public:
    SearchGrid(TNewLabelForm& form, QWidget* parent) : QTableWidget(parent), form_(form) {}

  protected:
    // Sorts keys into two groups: characters that belong to the search are passed to the form and
    // go no further, and the rest keep their usual meaning in the table.
    void keyPressEvent(QKeyEvent* event) override {
        const QString text = event->text();
        if (event->key() == Qt::Key_Backspace) {
            form_.GridKeyPress(QChar(8));
            return;
        }
        // There is no return here on purpose: the form is told with a null character, and the
        // table still moves the current row below.
        if (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down) form_.GridKeyPress(QChar());
        // Shift is masked out so that capitals count as typed text. Ctrl+C keeps its Ctrl modifier
        // and goes to the table instead of the search.
        const bool typed = (event->modifiers() & ~Qt::ShiftModifier) == Qt::NoModifier;
        if (typed && text.size() == 1 && text[0].isPrint()) {
            form_.GridKeyPress(text[0]);
            return;
        }
        QTableWidget::keyPressEvent(event);
    }

  private:
    TNewLabelForm& form_;
};

// A cell of the sheet map: click assigns the address box, double click clears.
class CellPanel final : public QLabel {
  public:
    CellPanel(int cell, TNewLabelForm& form, QWidget* parent)
        : QLabel(parent), cell_(cell), form_(form) {}

  protected:
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton) form_.PanelClick(cell_);
    }
    // Qt reports the first press of a double click through mousePressEvent, so PanelClick has
    // already assigned the address when this runs. The clearing therefore has to undo an
    // assignment made a moment earlier, not just leave the cell alone.
    void mouseDoubleClickEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton) form_.PanelDblClick(cell_);
    }

  private:
    // Counted from 1, row by row from the top left, as BuildSheetMap numbers the cells and sheet_
    // expects them.
    int cell_;
    TNewLabelForm& form_;
};

// The progress box, shown with the first printed label: the questions before the run come first.
class ProgressOnFirstLabel final : public labels::LabelPrintProgress {
  public:
    explicit ProgressOnFirstLabel(QWidget& origin) : origin_(origin) {}
    bool LabelDone(int done, int total) override {
        // Created on demand, so a run that ends before its first label never shows a box. The same
        // dialog then serves the later labels and goes away with this object at the end of the
        // run.
        if (!shown_) shown_ = std::make_unique<LabelPrintProgressDialog>(origin_);
        return shown_->LabelDone(done, total);
    }

  private:
    QWidget& origin_;
    std::unique_ptr<LabelPrintProgressDialog> shown_;
};

// Rounds to the nearest pixel: 2.625 inches give 47.25 and so 47 pixels, while a gap of 0.02 inch
// gives 0. Callers that need something visible must set their own minimum.
int Px(double inches) {
    return static_cast<int>(std::lround(inches * kMapPixelsPerInch));
}

}  // namespace

// The order of the steps matters. Widgets and menus come first, because the later steps fill them;
// the sheet comes next, because the preview and the map read its working record; the addresses
// come last.
TNewLabelForm::TNewLabelForm(LabelSheetFormParts parts, int kind, bool forCurrentAddress,
                             QWidget* parent)
    : QWidget(parent, Qt::Window), parts_(std::move(parts)), kind_(kind) {
    setObjectName("NewLabelForm");
    setWindowTitle("Print Mailing and Shipping Labels");
    platform::SetHelpContext(*this, kLabelsHelpContext);
    // Closing the window only hides it. Whoever created the form stays responsible for deleting
    // it.
    setAttribute(Qt::WA_DeleteOnClose, false);
    resize(720, 540);
    // Set before BuildMenus, which ticks the paper item that matches it.
    paperSize_ = parts_.globals.LabelPaperSize;
    layouts_ = std::make_unique<labels::TLabelLayoutObj>(parts_.dialogs);
    const Globals& g = parts_.globals;
    // The heading options start from their settings only while those are kept.
    printReturnHeading_ = g.SaveLabelHeadingSettings && g.ReturnAddressTitleOnLabels;
    printAddressHeading_ = g.SaveLabelHeadingSettings && g.AddressTitleOnLabels;
    barcode_.SetBarCodeType(labels::TBarCodeType::bcPostnet);
    barcode_.SetBarWidth(g.SmallBarCodeOnLabels ? kSmallLabelBarWidth : kLargeLabelBarWidth);
    barcode_.SetPrintHumanReadable(g.HumanReadableBarCode);
    // The kinds have to be loaded before parts_.kinds.Kind is asked for a record further down.
    parts_.kinds.EnsureLabelKindsLoaded();
    // Creates the layout, the toolbar and the labels. BuildMenus hangs its menu bar on that
    // layout, so the two calls cannot change places.
    BuildWindow();
    BuildMenus();
    SetToolbarMode(g.MailLabelToolBar);
    // A refused sheet ends the set-up before usable_ is set. The window still exists, but the
    // print commands return at once and a resize lays nothing out.
    if (!sheet_.BuildSheetCells(parts_.kinds.Kind(kind_), kind_)) {
        Say(UnusableSheetProblem());
        return;
    }
    usable_ = true;
    ShowLabelSize();
    BuildSheetMap();
    // Put in before LayoutPreview, which replaces these lines when the label kind names a return
    // address of its own.
    returnMemo_->setPlainText(JoinBoxLines(parts_.returnLines));
    LayoutPreview();
    FillGrid();
    // The window opens with the current address unless the user asked for it only after
    // pressing "Use this Address" (2).
    if (parts_.globals.WhenToUseCurrentAddress != 2 || forCurrentAddress)
        SetAddress(parts_.currentAddress);
    // Comes after the address is in its box, so the centring works with the text the window opens
    // with.
    ApplyCentring();
    // Until here the spin boxes were being filled by code. From now on a changed value is the
    // user's and goes to SetFontSize.
    activating_ = false;
    platform::PlaceCentredOnScreen(*this);
}

TNewLabelForm::~TNewLabelForm() = default;

// Closes the list of titles on Escape or when it loses the focus. Only Escape is swallowed; the
// loss of focus is passed on, because the list has to handle it too.
bool TNewLabelForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == lbTitles_) {
        const bool escape = event->type() == QEvent::KeyPress &&
                            static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape;
        if (escape || event->type() == QEvent::FocusOut) {
            lbTitles_->hide();
            return escape;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TNewLabelForm::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The label takes the room the window now gives it; a move under way keeps its place.
    if (!usable_ || moving_ != MoveItem::None) return;
    LayoutPreview();
    ApplyCentring();
}

// Creates the widgets from top to bottom in one column and connects their signals. It shows no
// label data yet: LayoutPreview fills in positions, check marks and visibility from the working
// record.
void TNewLabelForm::BuildWindow() {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(4, 4, 4, 4);

    toolbar_ = new QToolBar(this);
    toolbar_->setObjectName("ToolBar");
    // One row makes one button: its object name, its picture, its caption and what a click runs.
    // The order of the rows is the order on the toolbar.
    const struct {
        const char* name;
        const char* glyph;
        const char* caption;
        std::function<void()> run;
    } buttons[] = {
        {"PrintCMD", "PRINT2", "&Print", [this] { PrintCMDClick(); }},
        {"PrintListCMD", "BOOKOPEN", "Print &List", [this] { PrintListCMDClick(); }},
        {"PrintTagsCMD", "BOOKTAG", "Print &Tags", [this] { PrintTagsCMDClick(); }},
        {"SearchCMD", "SPYGLASS", "Search", [this] { QuickSearch1Click(); }},
        {"ReturnCMD", "RETURN", "&Return", [this] { ChangeAddReturnAddress1Click(); }},
        {"LogoCMD", "PICT", "Lo&go", [this] { SelectAddLogo1Click(); }},
        {"UpperCaseCMD", "CAPS", "&Caps", [this] { ChangeCase(TextCase::Upper); }},
        {"MixedCaseCMD", "MIXED", "&Mixed", [this] { ChangeCase(TextCase::Mixed); }},
        {"LowerCaseCMD", "LOWCASE", "Lo&wer", [this] { ChangeCase(TextCase::Lower); }},
        {"CloseCMD", "EXIT", "Clo&se", [this] { close(); }},
    };
    for (const auto& button : buttons) {
        auto* tool = new QToolButton(toolbar_);
        tool->setObjectName(button.name);
        tool->setText(button.caption);
        if (parts_.bitmaps != nullptr) tool->setIcon(parts_.bitmaps->Bitmap(button.glyph));
        // The connection keeps its own copy of the function, so the buttons go on working after
        // this local table is gone.
        connect(tool, &QToolButton::clicked, this, button.run);
        toolbar_->addWidget(tool);
        toolButtons_.push_back(tool);
    }
    column->addWidget(toolbar_);

    auto* mode = new QLabel(parts_.databaseMode
                                ? " Using Database. Click on the Address Book tab to use the "
                                  "Address Book"
                                : " Using Address Book. Click on the Database tab to use the "
                                  "database",
                            this);
    mode->setObjectName("lblMode");
    mode->setStyleSheet(parts_.databaseMode ? "background: maroon; color: aqua;"
                                            : "color: aqua; background: black;");
    column->addWidget(mode);

    auto* top = new QHBoxLayout;
    lblLabel_ = new QLabel(this);
    lblLabel_->setObjectName("lblLabel");
    top->addWidget(lblLabel_);
    lblDimensions_ = new QLabel(this);
    lblDimensions_->setObjectName("lblDimensions");
    top->addWidget(lblDimensions_);
    top->addStretch(1);
    cbReturn_ = new QCheckBox("Return Address", this);
    cbReturn_->setObjectName("cbReturn");
    cbAddress_ = new QCheckBox("Address", this);
    cbAddress_->setObjectName("cbAddress");
    // Ticked before the toggled signal is connected, because that handler uses addressMemo_, which
    // is created only further down.
    cbAddress_->setChecked(true);
    cbLogo_ = new QCheckBox("Logo", this);
    cbLogo_->setObjectName("cbLogo");
    cbBarcode_ = new QCheckBox("Bar Code", this);
    cbBarcode_->setObjectName("cbBarcode");
    // The clicked signal comes from the user alone. LayoutPreview can therefore set these boxes
    // from the record with setChecked without calling back into SetPrintReturn, SetPrintLogo or
    // SetPrintBarcode.
    connect(cbReturn_, &QCheckBox::clicked, this, [this](bool on) { SetPrintReturn(on); });
    connect(cbLogo_, &QCheckBox::clicked, this, [this](bool on) { SetPrintLogo(on); });
    connect(cbBarcode_, &QCheckBox::clicked, this, [this](bool on) { SetPrintBarcode(on); });
    connect(cbAddress_, &QCheckBox::toggled, this,
            [this](bool on) { addressMemo_->setVisible(on); });
    for (QCheckBox* box : {cbReturn_, cbAddress_, cbLogo_, cbBarcode_}) top->addWidget(box);
    column->addLayout(top);

    // The label at true scale.
    scrollBox_ = new QWidget(this);
    // Despite its name this is a plain widget that does not scroll. It has no layout either:
    // LayoutPreview shrinks the label until it fits and places it by coordinates.
    scrollBox_->setObjectName("ScrollBox1");
    scrollBox_->setMinimumHeight(200);
    labelPanel_ = new QFrame(scrollBox_);
    labelPanel_->setObjectName("pnlLabel");
    labelPanel_->setFrameShape(QFrame::Box);
    // The selector names the panel, so the white background stays with it and is not inherited by
    // the boxes and pictures inside.
    labelPanel_->setStyleSheet("QFrame#pnlLabel { background: white; }");
    returnMemo_ = new QPlainTextEdit(labelPanel_);
    returnMemo_->setObjectName("ReturnMemo");
    addressMemo_ = new QPlainTextEdit(labelPanel_);
    addressMemo_->setObjectName("AddressMemo");
    logo_ = new QLabel(labelPanel_);
    logo_->setObjectName("imgLogo");
    logo_->setScaledContents(true);
    // The callback places the symbol again whenever its drawn size changes, because its top edge
    // depends on its height.
    barcodeView_ = new BarcodeView(
        barcode_, [this] { PlaceBarcodePreview(); }, labelPanel_);
    barcodeView_->setObjectName("BarCode1");
    barcodeView_->hide();
    mover_ = new TMyStretchMove(labelPanel_);
    mover_->setObjectName("MyStretchMove1");
    // Letting go of the mouse ends a move or a resize; the handler stores the result and detaches
    // the mover.
    mover_->OnMouseUp = [this](Qt::MouseButton, Qt::KeyboardModifiers, QPoint) {
        MyStretchMove1MouseUp();
    };
    // The two text boxes are made to look like print on the label: no frame, no scroll bars and no
    // background. Wrapping is off, so a long address line stays one line in the box as well.
    for (QPlainTextEdit* box : {returnMemo_, addressMemo_}) {
        box->setFrameShape(QFrame::NoFrame);
        box->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        box->setLineWrapMode(QPlainTextEdit::NoWrap);
        box->setStyleSheet("background: transparent;");
    }
    connect(addressMemo_, &QPlainTextEdit::textChanged, this, [this] {
        // Sample text set by StartMove is not an address. Without this test it would be fitted,
        // centred and turned into a bar code as if the user had typed it.
        if (showingSample_) return;
        FitBox(Box::Address);
        ApplyCentring();
        RefreshBarcode();
    });
    connect(returnMemo_, &QPlainTextEdit::textChanged, this, [this] {
        if (!showingSample_) FitBox(Box::Return);
    });
    // The pop-up menus of the address, the return address and the logo.
    const auto popup = [this](QWidget* widget, std::function<void(QMenu&)> fill) {
        widget->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(widget, &QWidget::customContextMenuRequested, this,
                [this, widget, fill = std::move(fill)](const QPoint& at) {
                    // Built anew for every opening, so the captions show the font the working
                    // record has now. The exec call waits for the choice, which is why the menu
                    // can live on the stack.
                    QMenu menu(this);
                    fill(menu);
                    menu.exec(widget->mapToGlobal(at));
                });
    };
    const auto fontName = [](const labels::LabelTextBlock& block) {
        return QString::fromLatin1(block.fontName.c_str());
    };
    popup(addressMemo_, [this, fontName](QMenu& menu) {
        menu.addAction("Move &Address", this, [this] { MoveAddress1Click(); });
        menu.addAction("&Address Font  (" + fontName(sheet_.Working().addressBlock) + ")", this,
                       [this] { ChooseFont(Box::Address); });
        // Offered only when the program supplied a way to save, so the command never runs without
        // one.
        if (parts_.saveToAddressBook)
            menu.addAction("&Save to Address Book", this, [this] { SavetoAddressBook1Click(); });
        menu.addAction("&Copy", this, [this] { CopytoClipboardCMDClick(); });
        menu.addAction("&Paste", this, [this] { PasteCMDClick(); });
    });
    popup(returnMemo_, [this, fontName](QMenu& menu) {
        menu.addAction("Move &Return Address", this, [this] { MoveReturnAddress1Click(); });
        menu.addAction("Return Address &Font..." + fontName(sheet_.Working().returnBlock) + ")",
                       this, [this] { ChooseFont(Box::Return); });
        menu.addAction("Change / Add Return Address...", this,
                       [this] { ChangeAddReturnAddress1Click(); });
    });
    popup(logo_, [this](QMenu& menu) {
        menu.addAction("Move &Logo", this, [this] { MoveLogo1Click(); });
        menu.addAction("Re&size Logo", this, [this] { ResizeLogo1Click(); });
        menu.addAction("Select / Add &Logo...", this, [this] { SelectAddLogo1Click(); });
    });
    lbTitles_ = new QListWidget(scrollBox_);
    lbTitles_->setObjectName("lbTitles");
    lbTitles_->hide();
    // Sends the list's key and focus events through eventFilter, which is what hides the list
    // again.
    lbTitles_->installEventFilter(this);
    connect(lbTitles_, &QListWidget::itemActivated, this,
            [this](QListWidgetItem* item) { ChooseTitle(item->text()); });
    column->addWidget(scrollBox_, 1);
    // Called at this point because it appends its row to the column layout: that puts the text
    // tools between the label and the address grid.
    BuildTextTools(*this);

    auto* bottom = new QHBoxLayout;
    auto* gridColumn = new QVBoxLayout;
    auto* searchRow = new QHBoxLayout;
    rgSort_ = new QComboBox(this);
    rgSort_->setObjectName("rgSort");
    rgSort_->addItems({"Last Name", "Organization"});
    // Only 0 and 1 are rows of this combo box. With another stored value it stays on its first
    // entry, Last Name.
    if (parts_.globals.MailLabelGrid == 0 || parts_.globals.MailLabelGrid == 1)
        rgSort_->setCurrentIndex(parts_.globals.MailLabelGrid);
    rgSort_->setVisible(parts_.databaseMode);
    // The activated signal comes only from a choice by the user, so setting the index above
    // neither saves the settings nor fills the grid.
    connect(rgSort_, &QComboBox::activated, this, [this](int index) {
        parts_.globals.MailLabelGrid = index;
        // The source has to be sorted before FillGrid walks it, since the grid shows the rows in
        // the order of that walk.
        if (parts_.fieldText) parts_.source.SelectSortField(index == 1 ? "ORG" : "LAST");
        // In both orders the sort field stands in the first text column, LAST or ORG, so the mark
        // on the heading goes back there.
        sortColumn_ = 1;
        SaveSettings();
        FillGrid();
    });
    searchRow->addWidget(rgSort_);
    lblSearchString_ = new QLabel(this);
    lblSearchString_->setObjectName("lblSearchString");
    searchRow->addWidget(lblSearchString_, 1);
    gridColumn->addLayout(searchRow);
    grid_ = new SearchGrid(*this, this);
    grid_->setObjectName(parts_.databaseMode ? "DBGrid1" : "BookGrid");
    // Only a starting value: FillGrid sets two or three columns, depending on where the addresses
    // come from.
    grid_->setColumnCount(2);
    grid_->setColumnWidth(0, 16);
    grid_->horizontalHeader()->setStretchLastSection(true);
    grid_->verticalHeader()->hide();
    grid_->verticalHeader()->setDefaultSectionSize(18);
    grid_->setWordWrap(false);
    // No cell can be edited, which leaves typed characters free for the search in SearchGrid.
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    connect(grid_->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int column) { GridTitleClick(column); });
    // A click in column 0 changes the tag of the row, and a click in another column puts its
    // address on the label; GridCellClick tells them apart.
    connect(grid_, &QTableWidget::cellClicked, this,
            [this](int row, int column) { GridCellClick(row, column); });
    gridColumn->addWidget(grid_, 1);
    bottom->addLayout(gridColumn, 1);

    auto* mapColumn = new QVBoxLayout;
    auto* pnlPageParent = new QWidget(this);
    pnlPageParent->setObjectName("pnlPageParent");
    // BuildSheetMap uses this minimum width to place the page, because the real width is not
    // settled while the constructor runs.
    pnlPageParent->setMinimumSize(220, 220);
    pnlPage_ = new QFrame(pnlPageParent);
    pnlPage_->setObjectName("pnlPage");
    pnlPage_->setFrameShape(QFrame::Box);
    pnlPage_->setStyleSheet("QFrame#pnlPage { background: #d0d0d0; }");
    mapColumn->addWidget(pnlPageParent, 1);
    auto* mapButtons = new QHBoxLayout;
    auto* entire = new QPushButton("Fill Entire Sheet", this);
    entire->setObjectName("EntireCMD");
    connect(entire, &QPushButton::clicked, this, [this] { EntireCMDClick(); });
    auto* clear = new QPushButton("Clear Sheet", this);
    clear->setObjectName("ClearAllCMD");
    connect(clear, &QPushButton::clicked, this, [this] { ClearAllCMDClick(); });
    mapButtons->addWidget(entire);
    mapButtons->addWidget(clear);
    mapColumn->addLayout(mapButtons);
    bottom->addLayout(mapColumn);
    column->addLayout(bottom, 1);

    lblPrinting_ = new QLabel(this);
    lblPrinting_->setObjectName("pnlPrinting");
    lblPrinting_->hide();
    column->addWidget(lblPrinting_);
}

// Builds one row with two groups, address first and return address second, from the same two
// helpers. It can run only after BuildWindow has given the window its column layout.
void TNewLabelForm::BuildTextTools(QWidget& parent) {
    auto* row = new QHBoxLayout;
    const auto button = [&](const char* name, const QString& caption, std::function<void()> run) {
        auto* pushed = new QPushButton(caption, &parent);
        pushed->setObjectName(name);
        // A click on a tool leaves the keyboard focus where it was, so the user can go on typing
        // in the text box.
        pushed->setFocusPolicy(Qt::NoFocus);
        // A one-letter alignment button is as wide as its letter needs, not as a worded
        // button: at the style's width the row alone was wider than a 1024-pixel screen.
        if (caption.size() == 1) {
            const int letters = pushed->fontMetrics().horizontalAdvance(QStringLiteral("WW"));
            pushed->setFixedWidth(letters + 8);
        }
        connect(pushed, &QPushButton::clicked, this, std::move(run));
        row->addWidget(pushed);
    };
    const auto spin = [&](const char* name, Box box) {
        auto* size = new QSpinBox(&parent);
        size->setObjectName(name);
        // Set before the connection below: raising the value from 0 to 4 emits valueChanged, which
        // at this point reaches no handler.
        size->setRange(4, 72);
        connect(size, &QSpinBox::valueChanged, this, [this, box](int points) {
            // LayoutPreview sets activating_ while it copies the stored sizes into the spin boxes.
            // Without the test, showing a size would be taken as a request to change it.
            if (!activating_) SetFontSize(box, points);
        });
        row->addWidget(size);
        return size;
    };
    row->addWidget(new QLabel("Address:", &parent));
    button("leftCMD", "L", [this] { SetAlignment(Box::Address, labels::LineAlignment::Left); });
    button("CenterCMD", "C", [this] { SetAlignment(Box::Address, labels::LineAlignment::Centre); });
    button("RightCMD", "R", [this] { SetAlignment(Box::Address, labels::LineAlignment::Right); });
    spinAddress_ = spin("spinAddress", Box::Address);
    button("AddressFontCMD", "Font", [this] { ChooseFont(Box::Address); });
    button("PasteCMD", "&1  Paste ", [this] { PasteCMDClick(); });
    button("CopytoClipboardCMD", "&2  Copy ", [this] { CopytoClipboardCMDClick(); });
    button("ClearCMD", "&3  Clear ", [this] { ClearCMDClick(); });
    button("AddTitleCMD", "&4  Prefix ", [this] { AddTitleCMDClick(); });
    row->addSpacing(12);
    row->addWidget(new QLabel("Return:", &parent));
    button("Button4", "L", [this] { SetAlignment(Box::Return, labels::LineAlignment::Left); });
    button("Button5", "C", [this] { SetAlignment(Box::Return, labels::LineAlignment::Centre); });
    button("Button6", "R", [this] { SetAlignment(Box::Return, labels::LineAlignment::Right); });
    spinReturn_ = spin("spinReturn", Box::Return);
    button("ReturnFontCMD", "Font", [this] { ChooseFont(Box::Return); });
    row->addStretch(1);
    // The cast is not checked. It relies on BuildWindow having made the window's layout a
    // QVBoxLayout.
    static_cast<QVBoxLayout*>(layout())->addLayout(row);
}

// Returns null for a name that was never added, which includes main window commands the program
// does not have. Callers must test the result unless they know the item was added with item().
QAction* TNewLabelForm::MenuItem(const std::string& name) const {
    const auto found = menuItems_.find(name);
    return found == menuItems_.end() ? nullptr : found->second;
}

// Builds the menus and records their items by name in menuItems_. Needs the layout from
// BuildWindow, and paperSize_ and the two heading flags from the constructor for the first check
// marks.
void TNewLabelForm::BuildMenus() {
    auto* bar = new QMenuBar(this);
    layout()->setMenuBar(bar);
    const auto item = [this](QMenu* menu, const char* name, const QString& caption,
                             std::function<void()> run, bool checkable = false) {
        QAction* action = menu->addAction(caption);
        action->setObjectName(name);
        action->setCheckable(checkable);
        // The triggered signal is not sent by setChecked, so setting the first check marks below
        // runs no command.
        connect(action, &QAction::triggered, this, std::move(run));
        menuItems_[name] = action;
        return action;
    };
    // An item that runs a command of the main window, added only where the program has it.
    // After one that asks in a dialog of the main window's, this window comes back to the front.
    const auto command = [this, &item](QMenu* menu, const char* name, const char* caption,
                                       const char* handler, bool asksInADialog = false) {
        if (!parts_.hasCommand || !parts_.hasCommand(handler)) return;
        // Only the pointer to the handler's name is kept, so it must stay valid as long as the
        // menu. The string literals passed below do.
        item(menu, name, caption, [this, handler, asksInADialog] {
            if (asksInADialog)
                RunMainWindowCommand(*this, [&] { parts_.runCommand(handler); });
            else
                parts_.runCommand(handler);
        });
    };
    QMenu* file = bar->addMenu("&File");
    item(file, "Print1", "&Print", [this] { PrintCMDClick(); });
    item(file, "PrintList1", "Print &List", [this] { PrintListCMDClick(); });
    item(file, "PrintTags1", "Print &Tags", [this] { PrintTagsCMDClick(); });
    item(file, "PrintTestSheet1", "Print Test S&heet", [this] { PrintTestSheet1Click(); });
    file->addSeparator();
    item(file, "SaveCurrentLayout1", "&Save Current Layout", [this] { SaveCurrentLayout1Click(); });
    item(file, "LoadLayoutforthisLabel1", "L&oad Label Layout ",
         [this] { LoadLayoutforthisLabel1Click(); });
    file->addSeparator();
    // The group makes the paper sizes exclusive: ticking one clears the others.
    auto* papers = new QActionGroup(this);
    const struct {
        const char* name;
        const char* caption;
        int code;
    } sizes[] = {
        {"LetterSizeLabelSheet1", "Letter S&ize Label Sheet", platform::paper::kLetter},
        {"LegalSizeLabelSheet1", "L&egal Size Label Sheet", platform::paper::kLegal},
        {"A4labelsheet1", "&A4 label sheet", platform::paper::kA4},
    };
    for (const auto& size : sizes) {
        const int code = size.code;
        QAction* paper = item(
            file, size.name, size.caption, [this, code] { SetLabelPaperSize(code); }, true);
        // The code travels with the item, so SetLabelPaperSize can find the matching one without
        // knowing the order of the menu. If the stored size is none of the three, no item starts
        // ticked.
        paper->setData(size.code);
        paper->setChecked(size.code == paperSize_);
        papers->addAction(paper);
        paperItems_.push_back(paper);
    }
    command(file, "Printersetup1", "P&rinter Setup...", "PrintSetup1Click", true);
    command(file, "PrinterPaperSource1", "Printer Paper So&urce...", "PrinterPaperSource1Click",
            true);
    command(file, "MiniLabelSheetFeedOptions1", "&Mini Label Sheet Feed Options...",
            "MiniLabelSheetFeedOptions1Click", true);
    file->addSeparator();
    item(file, "Exit1", "&Close", [this] { close(); });

    QMenu* edit = bar->addMenu("&Edit");
    item(edit, "ChangeAddReturnAddress1", "Change / Add &Return Address...",
         [this] { ChangeAddReturnAddress1Click(); });
    item(edit, "SelectAddLogo1", "Select / Add &Logo...", [this] { SelectAddLogo1Click(); });
    edit->addSeparator();
    item(edit, "ReturnAddressFont1", "Return Address &Font...",
         [this] { ChooseFont(Box::Return); });
    item(edit, "AddressFont1", "&Address Font...", [this] { ChooseFont(Box::Address); });

    QMenu* move = bar->addMenu("&Move");
    item(move, "MoveAddress1", "Move &Address", [this] { MoveAddress1Click(); });
    item(move, "MoveReturnAddress1", "Move &Return Address", [this] { MoveReturnAddress1Click(); });
    item(move, "MoveLogo1", "Move &Logo", [this] { MoveLogo1Click(); });
    item(move, "ResizeLogo1", "Re&size Logo", [this] { ResizeLogo1Click(); });
    item(move, "MoveBarcode1", "Move &Bar Code", [this] { MoveBarcode1Click(); });
    move->addSeparator();
    item(
        move, "CenterAddressHorizontally1", "Center Address &Horizontally",
        [this] { CenterAddressHorizontally1Click(); }, true)
        ->setChecked(parts_.globals.CenterLabelHorizontally);
    item(
        move, "CenterAddressVertically1", "Center Address &Vertically",
        [this] { CenterAddressVertically1Click(); }, true)
        ->setChecked(parts_.globals.CenterLabelVertically);
    move->addSeparator();
    item(move, "RestoreDefaults1", "Restore &Default Positions",
         [this] { RestoreDefaults1Click(); });
    item(move, "RestoreDefaults2", "Restore De&faults", [this] { RestoreDefaults2Click(); });

    QMenu* configure = bar->addMenu("&Configure");
    // Small and large share a group, so one replaces the other. The two first states are each
    // other's opposite, which leaves exactly one ticked.
    auto* barcodes = new QActionGroup(this);
    barcodes->addAction(item(
        configure, "SmallBarcodes1", "&Small Bar Codes", [this] { SmallBarcodes1Click(); }, true));
    barcodes->addAction(item(
        configure, "LargeBarcodes1", "&Large Bar Codes", [this] { LargeBarcodes1Click(); }, true));
    MenuItem("SmallBarcodes1")->setChecked(parts_.globals.SmallBarCodeOnLabels);
    MenuItem("LargeBarcodes1")->setChecked(!parts_.globals.SmallBarCodeOnLabels);
    item(
        configure, "HumanReadableNumbersUnderBarcode1", "&Human Readable Numbers under Bar Code",
        [this] { HumanReadableNumbersUnderBarcode1Click(); }, true)
        ->setChecked(parts_.globals.HumanReadableBarCode);
    configure->addSeparator();
    item(
        configure, "PrintReturnAddressTitle1", "Print Return Address &Title",
        [this] { PrintReturnAddressTitle1Click(); }, true)
        ->setChecked(printReturnHeading_);
    item(
        configure, "PrintAddressTitle1", "Print &Address Title",
        [this] { PrintAddressTitle1Click(); }, true)
        ->setChecked(printAddressHeading_);
    item(configure, "EditReturnAddressHeading1", "Edit &Return Address Heading...",
         [this] { EditReturnAddressHeading1Click(); });
    item(configure, "EditAddressHeading1", "Edit A&ddress Heading...",
         [this] { EditAddressHeading1Click(); });
    configure->addSeparator();
    item(
        configure, "Outlines1", "&Outlines", [this] { Outlines1Click(); }, true);
    configure->addSeparator();
    command(configure, "AddressFormats1", "Address &Formats...", "AddressFormats1Click", true);
    command(configure, "Preferences1", "&Preferences...", "Preferences1Click", true);

    QMenu* view = bar->addMenu("&View");
    // The number passed on is the position in these arrays: 0 for captions, 1 for glyphs, 2 for
    // both. The constructor passes the stored MailLabelToolBar to the same method, so reordering
    // the items would change what a saved setting means.
    auto* modes = new QActionGroup(this);
    const char* modeNames[] = {"ToolbarCaptionsOnly1", "ToolbarGlyphsOnly1",
                               "ToolbarGlyphsandCaptions1"};
    const char* modeCaptions[] = {"Toolbar &Captions Only", "Toolbar &Glyphs Only",
                                  "Toolbar Glyphs &and Captions"};
    for (int mode = 0; mode < 3; ++mode)
        modes->addAction(item(
            view, modeNames[mode], modeCaptions[mode], [this, mode] { SetToolbarMode(mode); },
            true));

    QMenu* tags = bar->addMenu("&Tags");
    item(tags, "TagUntagCurrentRecord1", "&Tag/Untag Current Record", [this] {
        // The table reports -1 when no row is current. Passing column 0 makes GridCellClick change
        // the tag instead of loading the address.
        const int row = grid_->currentRow();
        if (row >= 0) GridCellClick(row, 0);
    });
    item(tags, "TagAllRecords1", "Tag &All Records", [this] { TagAllRecords(true); });
    item(tags, "UntagAllRecords1", "&Untag All Records", [this] { TagAllRecords(false); });
    item(tags, "InvertTags1", "&Invert Tags", [this] { InvertTags(); });
    item(tags, "QuickSearch1", "&Quick Search", [this] { QuickSearch1Click(); });

    QMenu* macros = bar->addMenu("M&acros");
    command(macros, "RecordMacro1", "&Record Macro", "RecordMacro1Click");
    command(macros, "PlayMacro1", "&Play Macro", "PlayMacro1Click");
    // Both entries depend on commands the main window may lack. A menu left without entries is
    // hidden rather than opened empty.
    if (macros->isEmpty()) macros->menuAction()->setVisible(false);

    QMenu* help = bar->addMenu("&Help");
    command(help, "Contents1", "&Contents", "Contents1Click");
    // Makes a handler with the help topic fixed inside it, so the items below differ only in their
    // number.
    const auto topic = [this](int context) {
        return [this, context] { platform::RequestHelp(*this, context); };
    };
    item(help, "PrintingHelp1", "&Printing Help", topic(kPrintingHelpContext));
    item(help, "FormattingHelp1", "&Formatting Help", topic(kFormattingHelpContext));
    item(help, "FormattingLabels1", "Formatting &Labels", topic(kLabelsHelpContext));
    command(help, "WebZip4Verification1", "&Web Zip + 4 Verification", "WebZip4Verification1Click");
}

// Keeps the code in two places: PrintOptions reads paperSize_ for this window, and the next window
// starts from the global setting.
void TNewLabelForm::SetLabelPaperSize(int code) {
    paperSize_ = code;
    parts_.globals.LabelPaperSize = code;
    for (QAction* item : paperItems_) item->setChecked(item->data().toInt() == code);
}

// The record holds inches; metric mode changes only the text shown here.
void TNewLabelForm::ShowLabelSize() {
    const labels::LabelKindRecord& record = sheet_.Working();
    const bool metric = parts_.globals.MetricMode;
    lblLabel_->setText(LengthText(record.height, metric) + " h  x  " +
                       LengthText(record.width, metric) + " w");
    lblDimensions_->setText(LabelDimensionsText(record.height, record.width, metric));
}

// Brings the whole preview in line with the working record: scale, logo, text boxes, bar code and
// check marks. It may be called at any time after the sheet is built, and has to be called after a
// change to the record.
void TNewLabelForm::LayoutPreview() {
    const labels::LabelKindRecord& record = sheet_.Working();
    const double dpi = QGuiApplication::primaryScreen() != nullptr
                           ? QGuiApplication::primaryScreen()->logicalDotsPerInch()
                           : 96.0;
    // The lower limits serve the calls made before the window is shown, when the box does not have
    // its final size yet. A box of 680 pixels leaves 630 for the label, the rest being margin.
    const int roomWidth = qMax(scrollBox_->width(), 680) - 50;
    const int roomHeight = qMax(scrollBox_->height(), 200) - 25;
    double scale = 1;
    int b = 100;
    // Captures scale by reference, so each step of the loops below measures with the scale just
    // set.
    auto size = [&](double inches) { return static_cast<int>(std::lround(dpi * inches * scale)); };
    // Shrinks the label in small steps until its width fits. At 96 dpi a label of 7.5 inches needs
    // 720 pixels; with room for 630, b climbs from 100 to 116, where the width is 621 and the
    // scale about 0.86. A label that fits at once keeps scale 1 and is never enlarged.
    while (size(record.width) > roomWidth) {
        b += 2;
        scale = 100.0 / b;
    }
    // Goes on from the b the width needed, so it can only shrink the label further and the width
    // still fits.
    while (size(record.height) > roomHeight) {
        b += 2;
        scale = 100.0 / b;
    }
    // Kept for the way back: MyStretchMove1MouseUp and the logo picker divide pixels by dpi_ times
    // scale_ to get inches. They must be the values the widgets were last placed with.
    scale_ = scale;
    dpi_ = dpi;

    // The logo: the kind's picture, or the placeholder while it names none that can be read
    // (shown here only: the printer prints no logo without a picture).
    QPixmap picture;
    if (!record.logoFile.empty()) {
        try {
            // A picture that cannot be read counts as no picture, so the placeholder below takes
            // its place and the layout goes on.
            picture = QPixmap::fromImage(LoadPictureFile(QString::fromStdString(record.logoFile)));
        } catch (const std::exception&) {
            picture = QPixmap();
        }
    }
    if (picture.isNull() && parts_.bitmaps != nullptr)
        picture = parts_.bitmaps->Bitmap(kDefaultLogoBitmap);
    logo_->setPixmap(picture);
    // At least one pixel each way, so a tiny or empty stored size still gives the label widget a
    // valid area.
    logo_->setGeometry(size(record.logoX), size(record.logoY), qMax(1, size(record.logoWidth)),
                       qMax(1, size(record.logoHeight)));
    logo_->setVisible(record.printLogo);

    // The return box shows the kind's own return address when it names one.
    if (!record.returnAddressKey.empty() && parts_.returnLinesOf) {
        const std::vector<std::string> own = parts_.returnLinesOf(record.returnAddressKey);
        // During a move the box is left alone, because EndSample puts back the text that was saved
        // when the move began.
        if (!own.empty() && !showingSample_) returnMemo_->setPlainText(JoinBoxLines(own));
    }

    labelPanel_->setGeometry((qMax(scrollBox_->width(), 680) - size(record.width)) / 2, 0,
                             size(record.width), size(record.height));
    returnMemo_->move(size(record.returnBlock.x), size(record.returnBlock.y));
    addressMemo_->move(size(record.addressBlock.x), size(record.addressBlock.y));
    // Uses scale_ and dpi_, so it has to come after they are stored above.
    PlaceBarcodePreview();
    // Fonts are set before the boxes are fitted, the same order that StartMove and EndSample keep.
    ApplyFonts();
    FitBox(Box::Return);
    FitBox(Box::Address);
    // The old value is put back instead of plain false: the constructor calls this method while it
    // is still setting up and clears the flag itself at its end.
    const bool wasActivating = activating_;
    activating_ = true;
    spinAddress_->setValue(record.addressBlock.fontSize);
    spinReturn_->setValue(record.returnBlock.fontSize);
    activating_ = wasActivating;
    cbReturn_->setChecked(record.printReturnAddress);
    returnMemo_->setVisible(record.printReturnAddress);
    cbLogo_->setChecked(record.printLogo);
    cbBarcode_->setChecked(record.printBarcode);
    barcodeView_->setVisible(record.printBarcode);
    RefreshBarcode();
}

// Runs on every layout and again when BarcodeView has taken a new size, since the height of the
// symbol decides how low it may stand.
void TNewLabelForm::PlaceBarcodePreview() {
    if (moving_ == MoveItem::Barcode) return;  // the user places it
    const labels::LabelKindRecord& record = sheet_.Working();
    const auto size = [this](double inches) {
        return static_cast<int>(std::lround(dpi_ * inches * scale_));
    };
    // Where the printer puts it: the whole symbol, drawn at true size, stays on the label.
    const float symbol = static_cast<float>(barcodeView_->height() / dpi_);
    // The height is divided by dpi_ alone, because the symbol is painted at screen resolution and
    // does not shrink with the label: 24 pixels at 96 dpi are 0.25 inch at any scale. The
    // resulting position is then scaled like the other items.
    barcodeView_->move(size(record.barcodeBlock.x),
                       size(labels::BarcodeTopOnLabel(record, symbol)));
}

// Draws one small panel for each cell of the sheet. The new panels all start empty and the
// assignments in sheet_ are not read, so a caller with assigned cells would have to paint them
// afterwards.
void TNewLabelForm::BuildSheetMap() {
    // Deleting a child also takes it off the page, and cells_ is emptied straight after, so no
    // pointer to a deleted panel is left.
    for (QLabel* cell : cells_) delete cell;
    cells_.clear();
    const labels::LabelKindRecord& record = sheet_.Working();
    const int width = Px(record.width);
    const int height = Px(record.height);
    const int hGap = Px(record.horizontalGap);
    // Rows keep at least one pixel between them, even when the real labels touch or the gap rounds
    // to 0.
    const int vGap = qMax(1, Px(record.verticalGap));
    const int left = Px(record.left);
    const int top = Px(record.top);
    // Takes the right and bottom margins to be like the left and top ones. Three columns of 2.625
    // inches with a gap of 0.125 and a left margin of 0.1875 give 2*3 + 3*47 + 2*2 = 151 pixels.
    pnlPage_->resize(2 * left + record.columns * width + (record.columns - 1) * hGap,
                     2 * top + record.rows * height + (record.rows - 1) * vGap);
    // Puts the page near the right edge with 20 pixels to spare: 220 - 151 - 20 = 49. A page too
    // wide for that starts at 0 instead of off the left side.
    if (QWidget* parent = pnlPage_->parentWidget())
        pnlPage_->move(qMax(0, parent->minimumWidth() - pnlPage_->width() - 20), 0);
    for (int cell = 1; cell <= sheet_.CellCount(); ++cell) {
        // Cell numbers start at 1 and the arithmetic at 0. With three columns, cell 5 gives row 4
        // / 3 = 1 and column 4 % 3 = 1, the middle of the second row.
        const int row = (cell - 1) / record.columns;
        const int column = (cell - 1) % record.columns;
        auto* panel = new CellPanel(cell, *this, pnlPage_);
        panel->setObjectName("pnl" + QString::number(cell));
        panel->setGeometry(left + column * (width + hGap), top + row * (height + vGap), width,
                           height);
        panel->setAlignment(Qt::AlignCenter);
        panel->setFont(QFont("Arial", 6));
        panel->show();
        // Must come before PaintCell, which looks the panel up in cells_ by its number.
        cells_.push_back(panel);
        PaintCell(cell, QString());
    }
}

// Changes only the map, where grey with a caption means taken and white means free. What gets
// printed is decided by sheet_, so a caller that assigns or clears a cell must update both. A
// number outside the sheet throws from at().
void TNewLabelForm::PaintCell(int cell, const QString& text) {
    QLabel* panel = cells_.at(static_cast<std::size_t>(cell - 1));
    panel->setText(text);
    panel->setStyleSheet(text.isEmpty() ? "background: white; border: 1px solid black;"
                                        : "background: silver; border: 1px solid black;");
}

QString TNewLabelForm::CellText(int cell) const {
    return cells_.at(static_cast<std::size_t>(cell - 1))->text();
}

QString TNewLabelForm::CellCaption() const {
    const std::vector<std::string> lines = AddressLines();
    const int length = static_cast<int>(std::lround(sheet_.Working().width * 3));
    return lines.empty() ? QString() : QString::fromStdString(lines.front()).left(length);
}

std::vector<std::string> TNewLabelForm::AddressLines() const {
    return BoxLines(*addressMemo_);
}

namespace {
// The alignment is read back from the box itself, so it is what the user sees. Whatever is neither
// centred nor right counts as left.
labels::LineAlignment TNewLabelAlignment(const QPlainTextEdit& box) {
    const Qt::Alignment alignment = box.document()->defaultTextOption().alignment();
    if (alignment & Qt::AlignHCenter) return labels::LineAlignment::Centre;
    if (alignment & Qt::AlignRight) return labels::LineAlignment::Right;
    return labels::LineAlignment::Left;
}
}  // namespace

void TNewLabelForm::PanelClick(int cell) {
    const std::vector<std::string> lines = AddressLines();
    // With an empty address box a click changes nothing, and a cell that already has an address
    // keeps it.
    if (lines.empty()) return;
    PaintCell(cell, CellCaption());
    // The sheet refers to an address by its entry in the print list, so the address has to be
    // added before the cell can point to it. The alignment the box has now is stored with the
    // cell.
    const int entry = sheet_.PrintList().AddAddress(lines);
    sheet_.Assign(cell, entry, TNewLabelAlignment(*addressMemo_));
}

void TNewLabelForm::PanelDblClick(int cell) {
    // Removes the link from the cell to its address; the print list itself is not touched here.
    sheet_.Assign(cell, labels::LabelSheet::kNoAddress, labels::LineAlignment::Left);
    PaintCell(cell, QString());
}

void TNewLabelForm::EntireCMDClick() {
    std::vector<std::string> lines = AddressLines();
    if (lines.empty()) return;
    // Eight lines at most, each no longer than the current address format's longest line.
    if (lines.size() > labels::TPrintObj::kLines) lines.resize(labels::TPrintObj::kLines);
    // A length of 0 means no limit. The line is cut as a QString so that the limit counts
    // characters: cutting the UTF-8 bytes could split a letter in two.
    if (parts_.sampleLineLength > 0)
        for (std::string& line : lines)
            line = QString::fromStdString(line).left(parts_.sampleLineLength).toStdString();
    FillEmptyCells(lines);
}

// Gives the address to the cells that have none. All of them then share one entry in the print
// list.
void TNewLabelForm::FillEmptyCells(const std::vector<std::string>& lines) {
    const QString caption = CellCaption();
    const int entry = sheet_.PrintList().AddAddress(lines);
    const labels::LineAlignment alignment = TNewLabelAlignment(*addressMemo_);
    for (int cell = 1; cell <= sheet_.CellCount(); ++cell) {
        // The caption on the map decides what is painted, the entry in sheet_ what is assigned.
        // With an empty address the caption is empty too, so the cells get an entry and still look
        // free.
        if (CellText(cell).isEmpty()) PaintCell(cell, caption);
        const int assigned = sheet_.AssignmentOf(cell).entry;
        // A cell that already had an address keeps it, but the current alignment is applied to
        // every cell. With cells 1 and 2 assigned on a sheet of 30, cells 3 to 30 get the new
        // entry and all 30 the new alignment.
        sheet_.Assign(cell, assigned == labels::LabelSheet::kNoAddress ? entry : assigned,
                      alignment);
    }
}

// Clears the map and the assignments together, so that neither shows something the other lacks.
// The list, tag and test sheet commands call it after their run.
void TNewLabelForm::ClearAllCMDClick() {
    for (int cell = 1; cell <= sheet_.CellCount(); ++cell) PaintCell(cell, QString());
    sheet_.ClearAssignments();
}

void TNewLabelForm::SetAddress(const std::vector<std::string>& lines) {
    QString text;
    for (const std::string& line : lines) text += QString::fromStdString(line) + "\n";
    // Read before the text is replaced and set again afterwards, so choosing another address does
    // not change how the box is aligned.
    const labels::LineAlignment alignment = AlignmentOf(Box::Address);
    // Trimming removes the line break the loop adds after the last line, along with blank lines at
    // either end. An empty list of lines leaves an empty box.
    addressMemo_->setPlainText(text.trimmed());
    SetAlignment(Box::Address, alignment);
}

// Lets the user pick a picture and makes it the logo of this label kind. A caller that passes
// drive operates the dialog itself in place of exec. Returns false, with the kind unchanged,
// unless the dialog was accepted.
bool TNewLabelForm::SelectAddLogo1Click(const std::function<void(TGetLogoForm&)>& drive) {
    TGetLogoForm picker(parts_.globals, parts_.dialogs, this);
    picker.SaveSettings = parts_.saveSettings;
    const labels::LabelKindRecord& record = sheet_.Working();
    const bool metric = parts_.globals.MetricMode;
    picker.setWindowTitle("Select Logo for: " + LengthText(record.height, metric) + " x " +
                          LengthText(record.width, metric) + " Labels");
    if (drive)
        drive(picker);
    else
        picker.exec();
    if (picker.result() != QDialog::Accepted) return false;
    // A copy is changed and handed to SaveKind, so the record in use stays whole until the new one
    // is complete. The chosen file name comes back through the global settings.
    labels::LabelKindRecord chosen = sheet_.Working();
    chosen.logoFile = parts_.globals.LogoFileName;
    chosen.printLogo = true;
    // The logo takes the picker's preview size: 36 pixels on its longer side, its shape kept;
    // the inches grow by the pixel change as after a resize.
    try {
        const QImage picture = LoadPictureFile(QString::fromStdString(chosen.logoFile));
        if (!picture.isNull() && picture.height() > 0) {
            // A picture of 200 by 100 has ratio 2 and becomes 36 by 18 pixels; one of 100 by 200
            // has ratio 0.5 and becomes 18 by 36.
            const double ratio = static_cast<double>(picture.width()) / picture.height();
            const QSize preview = ratio > 1 ? QSize(36, static_cast<int>(std::lround(36 / ratio)))
                                            : QSize(static_cast<int>(std::lround(36 * ratio)), 36);
            const double pixelsPerInch = dpi_ * scale_;
            // Adds the difference in pixels, turned into inches. A logo 96 pixels and 1 inch wide
            // at 96 dpi and scale 1 changes by (36 - 96) / 96 = -0.625 and ends at 0.375 inch.
            chosen.logoWidth +=
                static_cast<float>((preview.width() - logo_->width()) / pixelsPerInch);
            chosen.logoHeight +=
                static_cast<float>((preview.height() - logo_->height()) / pixelsPerInch);
        }
    } catch (const std::exception&) {
    }
    // Reached even when the picture could not be measured: the new file name is then stored with
    // the old size.
    SaveKind(chosen);
    LayoutPreview();
    return true;
}

// The one way here to make a changed label record permanent: it goes into the shared list, is
// saved, and then the cells are built from it. The preview is not touched, so callers run
// LayoutPreview afterwards.
void TNewLabelForm::SaveKind(const labels::LabelKindRecord& record) {
    parts_.kinds.Kind(kind_) = record;
    parts_.kinds.SaveLabelKinds();
    // The cells take the new layout; what the sheet map assigned stays.
    std::vector<labels::LabelSheet::Assignment> kept;
    // Copied out before BuildSheetCells runs, because the cells are built again there.
    for (int cell = 1; cell <= sheet_.CellCount(); ++cell)
        kept.push_back(sheet_.AssignmentOf(cell));
    sheet_.BuildSheetCells(record, kind_);
    // Bounded by both counts: a new layout may have fewer cells than assignments were kept, or
    // more. Extra assignments are dropped.
    for (int cell = 1; cell <= sheet_.CellCount() && cell <= static_cast<int>(kept.size()); ++cell)
        sheet_.Assign(cell, kept[static_cast<std::size_t>(cell - 1)].entry,
                      kept[static_cast<std::size_t>(cell - 1)].alignment);
}

// --- Moving and sizing ---

QWidget* TNewLabelForm::MovedWidget(MoveItem item) const {
    switch (item) {
        case MoveItem::Return:
            return returnMemo_;
        case MoveItem::Address:
            return addressMemo_;
        case MoveItem::Logo:
            return logo_;
        case MoveItem::Barcode:
            return barcodeView_;
        case MoveItem::None:
            break;
    }
    return nullptr;
}

// Moving by hand and automatic centring exclude each other, since the next centring would undo the
// move. The user has to agree to turn centring off; otherwise nothing changes and the result is
// false.
bool TNewLabelForm::MoveAddress1Click() {
    Globals& g = parts_.globals;
    if (g.CenterLabelHorizontally || g.CenterLabelVertically) {
        if (parts_.dialogs.ShowMessage(
                {platform::MessageKind::Confirmation, platform::Buttons::OkCancel,
                 "Automatic positioning is in effect. \r\n\r\nDo you want to turn automatic "
                 "positioning off, so you can move the address?\r\n"}) !=
            platform::DialogResult::Ok)
            return false;
        // Both directions are switched off and saved even if only one was on, before the move
        // starts.
        g.CenterLabelHorizontally = false;
        g.CenterLabelVertically = false;
        if (parts_.saveSettings) parts_.saveSettings();
    }
    StartMove(MoveItem::Address);
    return true;
}

// Prepares a drag: saves the real texts, fills the address box with sample lines and hands the
// chosen widget to the mover. MyStretchMove1MouseUp finishes it, and EndSample takes the sample
// away again.
void TNewLabelForm::StartMove(MoveItem item) {
    QWidget* widget = MovedWidget(item);
    if (widget == nullptr) return;
    // A move may already be under way. Without this the sample text on show would be saved below
    // as the user's address and the real one lost.
    EndSample();
    // The address box shows sample lines of the longest address the format makes.
    savedAddress_ = addressMemo_->toPlainText().split('\n');
    savedReturn_ = returnMemo_->toPlainText().split('\n');
    savedAddressAlignment_ = AlignmentOf(Box::Address);
    savedReturnAlignment_ = AlignmentOf(Box::Return);
    // Set before the text is replaced, so that the textChanged handlers ignore the sample.
    showingSample_ = true;
    const int length = parts_.sampleLineLength > 0 ? parts_.sampleLineLength : 60;
    const int count = parts_.sampleLines > 0 ? parts_.sampleLines : 6;
    QStringList sample{
        QString("123456789012345678901234567890123456789012345678901234567890").left(length)};
    for (int line = 2; line <= count; ++line)
        sample.push_back("This is Line number " + QString::number(line));
    addressMemo_->setPlainText(sample.join('\n'));
    SetAlignment(Box::Address, labels::LineAlignment::Left);
    SetAlignment(Box::Return, labels::LineAlignment::Left);
    ApplyFonts();
    FitBox(Box::Address);
    if (barcode_.Data().empty()) {
        try {
            barcode_.SetData("00000");
        } catch (const std::exception&) {
        }
    }
    // Shown for every kind of move, even when bar codes are off, so the user sees the space it
    // takes. LayoutPreview sets its visibility from the record again at the end.
    barcodeView_->show();
    barcodeView_->update();
    if (item == MoveItem::Logo) widget->show();
    moving_ = item;
    resizing_ = false;
    // The starting position is what the mouse-up handler measures the shift from.
    moveStart_ = widget->pos();
    // A plain move is the default. ResizeLogo1Click switches to sizing after this method returns.
    mover_->SetResizing(false);
    mover_->AttachTo(widget);
}

// Does nothing when no sample is on show, so it can be called before any new move.
void TNewLabelForm::EndSample() {
    if (!showingSample_) return;
    // The texts go back while showingSample_ is still set, which keeps the textChanged handlers
    // quiet. Fitting and the bar code are then done once below, when both boxes and their
    // alignment are complete.
    addressMemo_->setPlainText(savedAddress_.join('\n'));
    returnMemo_->setPlainText(savedReturn_.join('\n'));
    showingSample_ = false;
    SetAlignment(Box::Address, savedAddressAlignment_);
    SetAlignment(Box::Return, savedReturnAlignment_);
    ApplyFonts();
    FitBox(Box::Address);
    FitBox(Box::Return);
    RefreshBarcode();
}

void TNewLabelForm::ResizeLogo1Click() {
    StartMove(MoveItem::Logo);
    // Has to follow StartMove, which clears the flag and attaches the mover in move mode.
    resizing_ = true;
    logoStart_ = logo_->size();
    mover_->SetResizing(true);
    mover_->SetColor(Qt::magenta);
}

// Turns the drag on the screen into a change of the label record in inches, stores it and returns
// the window to its normal state.
void TNewLabelForm::MyStretchMove1MouseUp() {
    QWidget* widget = MovedWidget(moving_);
    // With no move in progress moving_ is None and there is no widget, so a stray release of the
    // mouse changes nothing.
    if (widget == nullptr) return;
    const double pixelsPerInch = dpi_ * scale_;
    labels::LabelKindRecord record = sheet_.Working();
    if (resizing_) {
        record.logoWidth +=
            static_cast<float>((widget->width() - logoStart_.width()) / pixelsPerInch);
        record.logoHeight +=
            static_cast<float>((widget->height() - logoStart_.height()) / pixelsPerInch);
    } else {
        // The shift is added to the stored position rather than the new position converted. A
        // direction that was not moved adds 0 and keeps its exact value, free of pixel rounding.
        // At 96 dpi and scale 1, 48 pixels add 0.5 inch.
        const QPoint moved = widget->pos() - moveStart_;
        const auto dx = static_cast<float>(moved.x() / pixelsPerInch);
        const auto dy = static_cast<float>(moved.y() / pixelsPerInch);
        // The logo has no text block of its own, so a null pointer stands for it and its own
        // coordinates are changed instead.
        labels::LabelTextBlock* block = moving_ == MoveItem::Address   ? &record.addressBlock
                                        : moving_ == MoveItem::Return  ? &record.returnBlock
                                        : moving_ == MoveItem::Barcode ? &record.barcodeBlock
                                                                       : nullptr;
        if (block != nullptr) {
            block->x += dx;
            block->y += dy;
        } else {
            record.logoX += dx;
            record.logoY += dy;
        }
    }
    // The real address goes back before the record is saved and the preview laid out, so neither
    // works with the sample lines.
    EndSample();
    SaveKind(record);
    mover_->Detach();
    mover_->SetColor(Qt::red);
    // Cleared before LayoutPreview, because PlaceBarcodePreview leaves the symbol alone while
    // moving_ says it is being dragged.
    moving_ = MoveItem::None;
    resizing_ = false;
    LayoutPreview();
}

// --- The address grid ---

void TNewLabelForm::FillGrid() {
    // One flag for each grid row, in the order of the walk. GridCellClick counts the same walk to
    // find a row's address, so no row may be skipped or sorted here.
    rowTags_.clear();
    // Database mode: the tag, then last and first name, or organisation and last name; the
    // address book: the tag and the entry's first line.
    QStringList fields;
    if (parts_.databaseMode && parts_.fieldText) {
        fields = rgSort_->currentIndex() == 1 ? QStringList{"ORG", "LAST"}
                                              : QStringList{"LAST", "FIRST"};
    }
    std::vector<QStringList> rows;
    labels::LabelAddressSource& source = parts_.source;
    // The source is read completely between BeginWalk and EndWalk, and the table is filled only
    // afterwards.
    source.BeginWalk();
    while (!source.AtEnd()) {
        rowTags_.push_back(source.CurrentTagged());
        QStringList row;
        if (!fields.isEmpty()) {
            for (const QString& field : fields)
                row.push_back(QString::fromStdString(parts_.fieldText(field.toStdString())));
        } else {
            // Without database fields the whole address becomes one caption, its lines joined by
            // commas, so each address still takes a single row.
            const std::vector<std::string> lines = source.CurrentLines();
            QString caption;
            for (const std::string& line : lines) {
                if (!caption.isEmpty()) caption += ", ";
                caption += QString::fromStdString(line);
            }
            row.push_back(caption);
        }
        rows.push_back(row);
        source.Next();
    }
    source.EndWalk();
    // The tag column plus one column for each field, or one for the caption: three columns with
    // database fields, otherwise two.
    const int columns = 1 + static_cast<int>(fields.isEmpty() ? 1 : fields.size());
    grid_->setColumnCount(columns);
    QStringList titles{"T"};
    if (fields.isEmpty())
        titles.push_back(parts_.databaseMode ? "Address" : "Description");
    else
        for (const QString& field : fields)
            titles.push_back(parts_.fieldTitle
                                 ? QString::fromStdString(parts_.fieldTitle(field.toStdString()))
                                 : field);
    grid_->setHorizontalHeaderLabels(titles);
    for (int column = 0; column < columns; ++column) {
        QTableWidgetItem* title = grid_->horizontalHeaderItem(column);
        QFont bold = title->font();
        bold.setBold(true);
        title->setFont(bold);
        // The coloured heading marks the sort column. The caption form has no fields to sort by
        // and gets no mark.
        if (column == sortColumn_ && !fields.isEmpty()) title->setForeground(Qt::magenta);
    }
    grid_->setRowCount(static_cast<int>(rows.size()));
    for (int row = 0; row < static_cast<int>(rows.size()); ++row) {
        const bool tagged = rowTags_[static_cast<std::size_t>(row)];
        const QColor colour = tagged ? Qt::red : Qt::black;
        auto* tag = new QTableWidgetItem(tagged ? "T" : "");
        tag->setForeground(colour);
        // The table takes ownership of the items and deletes the ones they replace, so filling it
        // again leaks nothing.
        grid_->setItem(row, 0, tag);
        const QStringList& texts = rows[static_cast<std::size_t>(row)];
        for (int column = 0; column < texts.size(); ++column) {
            auto* text = new QTableWidgetItem(texts[column]);
            text->setForeground(colour);
            grid_->setItem(row, column + 1, text);
        }
    }
    grid_->setColumnWidth(0, 16);
    if (!fields.isEmpty()) grid_->setColumnWidth(1, 150);
}

void TNewLabelForm::GridTitleClick(int column) {
    // Only the two field columns of a database can be sorted by; the tag column and the address
    // book ignore the click.
    if (!parts_.databaseMode || !parts_.fieldText || column < 1 || column > 2) return;
    // Mirrors the field order in FillGrid and has to change with it. In Organization order, column
    // 2 selects LAST.
    const char* fields[2][2] = {{"LAST", "FIRST"}, {"ORG", "LAST"}};
    const int order = rgSort_->currentIndex() == 1 ? 1 : 0;
    parts_.source.SelectSortField(fields[order][column - 1]);
    sortColumn_ = column;
    // The search typed so far belonged to the old order, so it starts again from nothing.
    searchText_.clear();
    lblSearchString_->clear();
    FillGrid();
}

int TNewLabelForm::GridRows() const {
    return static_cast<int>(rowTags_.size());
}

bool TNewLabelForm::RowTagged(int row) const {
    // A row outside the grid counts as untagged, so callers need not test the range first.
    return row >= 0 && row < GridRows() && rowTags_[static_cast<std::size_t>(row)];
}

void TNewLabelForm::GridCellClick(int row, int column) {
    // Stops clicks on rows that have no tag entry, such as the -1 of an empty selection.
    if (row < 0 || row >= GridRows()) return;
    if (column == 0) {
        if (parts_.setTag) parts_.setTag(row, !RowTagged(row));
        // The tags are read from the source again rather than changed in the table, so the grid
        // shows what was really stored. The current cell is set once more afterwards so the row
        // stays selected.
        FillGrid();
        grid_->setCurrentCell(row, column);
        return;
    }
    labels::LabelAddressSource& source = parts_.source;
    source.BeginWalk();
    // The source has no direct access by row, so the walk is repeated up to the row clicked. Row 3
    // needs three steps from the start.
    for (int i = 0; i < row && !source.AtEnd(); ++i) source.Next();
    std::vector<std::string> lines =
        source.AtEnd() ? std::vector<std::string>{} : source.CurrentLines();
    source.EndWalk();
    SetAddress(lines);
}

void TNewLabelForm::TagAllRecords(bool tagged) {
    if (!parts_.tagAll) return;
    parts_.tagAll(tagged);
    FillGrid();
}

void TNewLabelForm::InvertTags() {
    if (!parts_.invertTags) return;
    parts_.invertTags();
    FillGrid();
}

// --- Printing ---

labels::LabelPrintOptions TNewLabelForm::PrintOptions() const {
    // Collects the options from the boxes and settings as they are at the moment of the call. The
    // print commands call it inside their job, after the printer check.
    const Globals& g = parts_.globals;
    labels::LabelPrintOptions options;
    options.returnLines = BoxLines(*returnMemo_);
    options.returnAlignment = TNewLabelAlignment(*returnMemo_);
    options.addressAlignment = TNewLabelAlignment(*addressMemo_);
    options.printReturnHeading = printReturnHeading_;
    options.returnHeading = g.ReturnAddressHeading;
    options.printAddressHeading = printAddressHeading_;
    options.addressHeading = g.AddressHeading;
    options.centreHorizontally = g.CenterLabelHorizontally;
    options.centreVertically = g.CenterLabelVertically;
    options.printAddress = cbAddress_->isChecked();
    options.printBlankAddressLines = g.PrintBlankAddressLines;
    options.miniLabelFeed = g.MiniLabelFeed;
    options.labelPaperSize = paperSize_;
    options.useDeliveryPoint = g.UseDeliveryPoint;
    // The picture the preview shows: the kind's logo file, else the built-in one.
    if (sheet_.Working().printLogo)
        options.logo = platform::ImageFromQImage(logo_->pixmap().toImage());
    return options;
}

// The common frame for every print command: check the printer, set up the objects of the run, let
// the caller's job do the printing, then report a crowded label. When the printer is not ready the
// job is never called.
labels::LabelJobResult TNewLabelForm::RunPrint(
    const std::function<labels::LabelJobResult(labels::LabelPrintJobs&,
                                               labels::LabelSheetPrinter&)>& job) {
    if (!platform::PrinterReady(parts_.dialogs, parts_.printer))
        return labels::LabelJobResult::NothingPrinted;
    // The labels get a bar code of their own: the preview's goes on showing the address
    // in the window, not the last label printed.
    labels::TSSBarcode printedBarcode = barcode_;
    // The printer object and the jobs live only for this one run, which is why the job gets them
    // as arguments and must not keep them.
    labels::LabelSheetPrinter printer(parts_.printer, printedBarcode);
    labels::LabelPrintJobs jobs(printer, parts_.dialogs, *this);
    const labels::LabelJobResult result = job(jobs, printer);
    // Asked after the job, since only the printed labels can show whether the bar code and the
    // address met. The result of the job is returned unchanged.
    if (printer.Crowded())
        Say("The bar code and the address do not both fit on these labels: the address was "
            "printed at its smallest size and still reaches the bar code.\r\rMove the address "
            "up, use fewer or shorter lines, or turn the bar code off (the \"Bar Code\" box).");
    return result;
}

// Chooses the message for a sheet that BuildSheetCells refused. If the size is not the problem,
// the number of labels is taken to be.
std::string TNewLabelForm::UnusableSheetProblem() const {
    // A sheet far larger than any paper is refused for its size, which says what to change.
    const std::string tooBig = labels::SheetTooBigMessage(parts_.kinds.Kind(kind_),
                                                          labels::LabelPaperFor(paperSize_, kind_));
    return tooBig.empty() ? std::string(labels::kTooManyLabelsMessage) : tooBig;
}

labels::LabelJobResult TNewLabelForm::PrintCMDClick() {
    if (!usable_) return labels::LabelJobResult::NothingPrinted;
    // Prints what the map shows. The assignments stay afterwards, so the same sheet can be printed
    // again.
    return RunPrint([this](labels::LabelPrintJobs& jobs, labels::LabelSheetPrinter&) {
        return jobs.PrintCurrentSheet(sheet_, PrintOptions());
    });
}

labels::LabelJobResult TNewLabelForm::PrintListCMDClick() {
    if (!usable_) return labels::LabelJobResult::NothingPrinted;
    const auto result = RunPrint([this](labels::LabelPrintJobs& jobs, labels::LabelSheetPrinter&) {
        // Lives for this run only, so the progress box disappears as soon as the job returns.
        ProgressOnFirstLabel progress(*this);
        return jobs.PrintEveryAddress(parts_.source, sheet_, PrintOptions(), &progress);
    });
    // Done whatever the result, so the map starts empty after a list run. The grid is then filled
    // again from the source.
    ClearAllCMDClick();
    FillGrid();
    return result;
}

labels::LabelJobResult TNewLabelForm::PrintTagsCMDClick() {
    if (!usable_) return labels::LabelJobResult::NothingPrinted;
    const auto result = RunPrint([this](labels::LabelPrintJobs& jobs, labels::LabelSheetPrinter&) {
        ProgressOnFirstLabel progress(*this);
        return jobs.PrintTaggedAddresses(parts_.source, sheet_, PrintOptions(), &progress);
    });
    ClearAllCMDClick();
    FillGrid();
    return result;
}

labels::LabelJobResult TNewLabelForm::PrintLabelOutlines() {
    if (!usable_) return labels::LabelJobResult::NothingPrinted;
    // Replaces the address in the window, and EntireCMDClick then puts it into the cells that are
    // still free. Unlike the test sheet this asks no question and leaves the cells assigned.
    SetAddress({"STATS"});
    EntireCMDClick();
    return RunPrint([this](labels::LabelPrintJobs& jobs, labels::LabelSheetPrinter&) {
        return jobs.PrintOutlinedSheet(sheet_, PrintOptions());
    });
}

labels::LabelJobResult TNewLabelForm::PrintTestSheet1Click() {
    if (!usable_) return labels::LabelJobResult::NothingPrinted;
    if (parts_.dialogs.ShowMessage(
            {platform::MessageKind::Confirmation, platform::Buttons::YesNo,
             "This will print a sheet with the current settings, and outline all the labels on "
             "the sheet.\r\rYou can print on plain paper, then compare the printout with an "
             "actual label sheet.\r\r\rContinue?",
             "Print Test Label Sheet"}) != platform::DialogResult::Yes)
        return labels::LabelJobResult::NothingPrinted;
    // Every cell is outlined: with an empty address box the empty cells hold an empty label.
    if (AddressLines().empty())
        FillEmptyCells({});
    else
        EntireCMDClick();
    const labels::LabelJobResult result =
        RunPrint([this](labels::LabelPrintJobs& jobs, labels::LabelSheetPrinter&) {
            return jobs.PrintOutlinedSheet(sheet_, PrintOptions());
        });
    // The filling served the test only, so the sheet is emptied whether or not it was printed.
    // Earlier assignments go with it.
    ClearAllCMDClick();
    return result;
}

std::optional<std::string> TNewLabelForm::AskSortField() {
    // With nobody to ask, the answer is an empty string and not an empty optional, so the two
    // cases stay distinct for the caller.
    if (!parts_.askSortField) return std::string();
    return parts_.askSortField();
}

bool TNewLabelForm::ConfirmLabelPrint() {
    // Printing goes ahead without a question when the setting is off or no way to ask was
    // supplied.
    if (!parts_.globals.ConfirmLabelPrint || !parts_.confirmPrint) return true;
    return parts_.confirmPrint();
}

bool TNewLabelForm::ConfirmUpdateReferenceDates() {
    // PREFERENCES "Update Reference Date": 1 always, 2 never, otherwise ask.
    if (parts_.globals.UpdateReferenceDate == 1) return true;
    if (parts_.globals.UpdateReferenceDate == 2) return false;
    // Anything but Yes counts as no, including closing the box, so the dates change only on a
    // clear answer.
    return parts_.dialogs.ShowMessage(
               {platform::MessageKind::Confirmation, platform::Buttons::YesNo,
                "Update the reference date (LASTUSED) of the printed addresses?"}) ==
           platform::DialogResult::Yes;
}

void TNewLabelForm::ShowPrinting(const std::string& text) {
    lblPrinting_->setText(QString::fromStdString(text));
    lblPrinting_->show();
}

void TNewLabelForm::EndPrinting() {
    lblPrinting_->hide();
}

void TNewLabelForm::Say(const std::string& text) {
    parts_.dialogs.ShowMessage({platform::MessageKind::Plain, platform::Buttons::Ok, text});
}

}  // namespace lks::shell
