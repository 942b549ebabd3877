/*
 * Shows the characters of one font in a grid, enlarges the one under the mouse and inserts the
 * chosen one in the editor. Filling, hovering and inserting all turn a cell into its code with row
 * * kColumns + column + kFirstCode and then call CharacterOf, so a change to that formula has to
 * reach all of them. The grid's font also serves the enlargement, and the insertion when the font
 * list has no selection. Execute copies the insert attribute before the form runs and puts it back
 * afterwards, because the insertion changes its font.
 */
#include "letters/dialogs/symbol_dialog.h"

#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include "letters/dialogs/editor_commands.h"
#include "platform/windows1252.h"
#include "richtext/editor/qt/custom_rtf_edit.h"

namespace lks::letters {

namespace {

// The 7 rows of 32 columns make 224 cells, so codes run from 32 to 255 and stay within the one
// byte CharacterOf converts.
constexpr int kFirstCode = 32;
constexpr int kCellSize = 18;

}  // namespace

void TRtSymbolView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    painter.setPen(Qt::black);
    // A one-pixel outline reaches one pixel past the rectangle's width and height, so the right
    // and bottom edges are pulled in to stay inside the widget.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    QFont font(FontName);
    // Qt needs a pixel size above zero, hence the lower limit of 1; the dialog's fixed height of
    // 64 gives 62.
    font.setPixelSize(std::max(height() - 2, 1));
    painter.setFont(font);
    painter.drawText(rect(), Qt::AlignCenter, QString(Character));
}

QChar TRtSymbolDialog::CharacterOf(int code) {
    return QChar(
        static_cast<char16_t>(platform::Windows1252ToUnicode(static_cast<unsigned char>(code))));
}

TRtSymbolDialog::TRtSymbolDialog(richtext::TRtCustomRtfEdit& editor, bool useOkButton,
                                 QWidget* parent)
    : TRtShadedForm(parent), editor_(editor) {
    setObjectName("TRtSymbolDialog");
    setWindowTitle(DialogQText(52090));
    // Without tracking, Qt reports moves only while a button is down. The form needs it to hide
    // the enlargement off the grid, and the grid's viewport needs it to show one.
    setMouseTracking(true);
    lblFont = new TRtResLabel("Font", 90, 1, this);
    lblFont->setObjectName("lblFont");
    cbxFontList = new QComboBox(this);
    cbxFontList->setObjectName("cbxFontList");
    cbxFontList->addItems(QFontDatabase::families());
    CharacterGrid = new QTableWidget(kRows, kColumns, this);
    CharacterGrid->setObjectName("CharacterGrid");
    CharacterGrid->horizontalHeader()->hide();
    CharacterGrid->verticalHeader()->hide();
    // The minimum is lowered along with the default size, since a style's own minimum can be
    // larger than 18 pixels.
    CharacterGrid->horizontalHeader()->setMinimumSectionSize(kCellSize);
    CharacterGrid->horizontalHeader()->setDefaultSectionSize(kCellSize);
    CharacterGrid->verticalHeader()->setMinimumSectionSize(kCellSize);
    CharacterGrid->verticalHeader()->setDefaultSectionSize(kCellSize);
    CharacterGrid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    CharacterGrid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    CharacterGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    CharacterGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    // The scroll bars are off, so the cells have to fit: 32 * 18 + 2 is 578 wide and 7 * 18 + 2 is
    // 128 high.
    CharacterGrid->setFixedSize(kColumns * kCellSize + 2, kRows * kCellSize + 2);
    CharacterGrid->viewport()->setMouseTracking(true);
    // Moves over the cells arrive at the viewport rather than at the form, so a filter picks them
    // up.
    CharacterGrid->viewport()->installEventFilter(this);
    for (int row = 0; row < kRows; ++row) {
        for (int column = 0; column < kColumns; ++column) {
            auto* cell =
                new QTableWidgetItem(QString(CharacterOf(row * kColumns + column + kFirstCode)));
            cell->setTextAlignment(Qt::AlignCenter);
            CharacterGrid->setItem(row, column, cell);
        }
    }
    PaintBox1 = new TRtSymbolView(this);
    PaintBox1->setObjectName("PaintBox1");
    PaintBox1->setFixedSize(64, 64);
    PaintBox1->hide();
    CharCode = new QLabel(this);
    CharCode->setObjectName("CharCode");
    CharCode->setAlignment(Qt::AlignCenter);
    CharCode->setMinimumWidth(64);
    btnCancel = new QPushButton(DialogQText(52001), this);
    btnCancel->setObjectName("btnCancel");
    OKButton = new QPushButton(DialogQText(52000), this);
    OKButton->setObjectName("OKButton");
    OKButton->setVisible(useOkButton);

    auto* top = new QHBoxLayout;
    top->addWidget(lblFont);
    top->addWidget(cbxFontList, 1);
    top->addStretch(1);
    auto* side = new QVBoxLayout;
    side->addWidget(PaintBox1, 0, Qt::AlignHCenter);
    side->addWidget(CharCode);
    side->addStretch(1);
    side->addWidget(OKButton);
    side->addWidget(btnCancel);
    auto* middle = new QHBoxLayout;
    middle->addWidget(CharacterGrid);
    middle->addLayout(side);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(middle);

    connect(cbxFontList, &QComboBox::currentTextChanged, this, [this] { FontChanged(); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(OKButton, &QPushButton::clicked, this, [this] { InsertCurrent(); });
    const auto clicked = [this] {
        // The hidden OK button is the sign that a click inserts at once. isHidden tells whether it
        // was hidden explicitly, whether or not the form itself is on screen.
        if (OKButton->isHidden()) InsertCurrent();
    };
    connect(CharacterGrid, &QTableWidget::cellClicked, this, clicked);
    connect(CharacterGrid, &QTableWidget::cellDoubleClicked, this, clicked);
    // Runs last because it uses the list, the grid and its filled cells.
    Activate();
}

void TRtSymbolDialog::Activate() {
    const QString current = QString::fromStdString(FontName(editor_));
    // Stays -1 when the editor's font is not in the list, which leaves the list without a
    // selection.
    int found = -1;
    for (int i = 0; i < cbxFontList->count(); ++i) {
        if (cbxFontList->itemText(i).compare(current, Qt::CaseInsensitive) == 0) {
            found = i;
            break;
        }
    }
    {
        // Blocked so that the selection does not call FontChanged; it is called once below, and
        // only for a font that was found. Without a selection it would put an empty family name in
        // the grid's font.
        const QSignalBlocker quiet(cbxFontList);
        cbxFontList->setCurrentIndex(found);
    }
    QFont font = CharacterGrid->font();
    font.setFamily(current);
    CharacterGrid->setFont(font);
    if (found >= 0) FontChanged();
}

void TRtSymbolDialog::FontChanged() {
    QFont font = CharacterGrid->font();
    font.setFamily(cbxFontList->currentText());
    CharacterGrid->setFont(font);
    for (int row = 0; row < kRows; ++row)
        for (int column = 0; column < kColumns; ++column)
            CharacterGrid->item(row, column)
                ->setText(QString(CharacterOf(row * kColumns + column + kFirstCode)));
    // The focus returns to the list, so the arrow keys go on stepping through the fonts.
    cbxFontList->setFocus();
}

void TRtSymbolDialog::ShowCell(int column, int row) {
    // columnAt and rowAt give -1 where there is no cell; the last enlargement then stays as it is.
    if (column < 0 || row < 0 || column >= kColumns || row >= kRows) return;
    // Moves within one cell need no repaint. The visibility test lets the same cell show again
    // after HideEnlargement.
    if (column == shownColumn_ && row == shownRow_ && PaintBox1->isVisible()) return;
    shownColumn_ = column;
    shownRow_ = row;
    // Row 2, column 1 gives 2 * 32 + 1 + 32 = 97, the code of "a".
    const int code = row * kColumns + column + kFirstCode;
    PaintBox1->FontName = CharacterGrid->font().family();
    PaintBox1->Character = CharacterOf(code);
    CharCode->setText(QString::number(code));
    PaintBox1->show();
    PaintBox1->update();
}

void TRtSymbolDialog::HideEnlargement() {
    PaintBox1->hide();
}

bool TRtSymbolDialog::eventFilter(QObject* watched, QEvent* event) {
    if (watched == CharacterGrid->viewport() && event->type() == QEvent::MouseMove) {
        const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
        ShowCell(CharacterGrid->columnAt(at.x()), CharacterGrid->rowAt(at.y()));
    }
    return TRtShadedForm::eventFilter(watched, event);
}

void TRtSymbolDialog::mouseMoveEvent(QMouseEvent* event) {
    HideEnlargement();
    TRtShadedForm::mouseMoveEvent(event);
}

void TRtSymbolDialog::InsertCurrent() {
    // With no current cell Qt gives -1, which becomes the first cell, code 32.
    const int row = std::max(CharacterGrid->currentRow(), 0);
    const int column = std::max(CharacterGrid->currentColumn(), 0);
    const QChar c = CharacterOf(row * kColumns + column + kFirstCode);
    editor_.setFocus();
    QString font = cbxFontList->currentText();
    // The list is empty when the editor's font was not found in it; Activate has given the grid
    // that font's name.
    if (font.isEmpty()) font = CharacterGrid->font().family();
    // The font has to be set before the input, so that the new character takes it.
    SetFontName(editor_, font.toStdString());
    const char16_t text[1] = {c.unicode()};
    editor_.InputString(std::u16string_view(text, 1));
    editor_.Reformat();
    accept();
}

void TRtSymbolDlg::Execute() {
    richtext::TRtCustomRtfEdit* editor = EditBox();
    if (editor == nullptr || !CanExecute()) return;
    TRtSymbolDialog form(*editor, UseOKButton, FormParent);
    // Copied by value before the form can change the font. The editor is asked for again after the
    // form has run, as the earlier null test does not cover that moment.
    const richtext::TAttr saved = editor->RtfText().CurrentAttr();
    RunForm(form);
    // The symbol's font applies to the inserted character only.
    if (EditBox() != nullptr) EditBox()->RtfText().CurrentAttr() = saved;
}

}  // namespace lks::letters
