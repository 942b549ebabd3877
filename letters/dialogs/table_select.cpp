/*
 * Shows a small popup grid in which a mouse drag picks a table size, then inserts a table of that
 * size at the caret. PaintBox1 is a plain widget whose events the dialog filters: eventFilter
 * passes mouse positions to TrackTo, which stores the cell counts, and paint events to PaintGrid,
 * which draws them. The counts start at 0 and may fall below 1, so the code that shows them raises
 * them to 1, while OK and the double click ask for at least two columns. SelectAndInsertTable runs
 * the sequence from placing the form to editing the text.
 */
#include "letters/dialogs/table_select.h"

#include <QCursor>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>
#include <algorithm>

#include "letters/dialogs/editor_commands.h"
#include "richtext/editor/qt/custom_rtf_edit.h"

namespace lks::letters {

namespace {

QToolButton* FlatButton(const char* name, const QString& text, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setText(text);
    button->setAutoRaise(true);
    button->setFixedSize(22, 22);
    return button;
}

}  // namespace

TRtTableSelect::TRtTableSelect(QWidget* owner) : QDialog(owner, Qt::Popup) {
    setObjectName("TRtTableSelect");
    setWindowTitle("New table");
    resize(149, 119);
    Panel1 = new QWidget(this);
    Panel1->setObjectName("Panel1");
    ShowBord = FlatButton("ShowBord", QString(QChar(0x25A6)), Panel1);
    ShowBord->setCheckable(true);
    ShowBord->setChecked(true);
    ShowBord->setToolTip("Borders");
    SpeedButton2 = FlatButton("SpeedButton2", QString(QChar(0x2715)), Panel1);
    SpeedButton2->setToolTip("Cancel");
    OKButton = FlatButton("OKButton", QString(QChar(0x2713)), Panel1);
    OKButton->setToolTip("OK");
    // Stays off until TrackTo has counted more than one column, so the untouched grid cannot be
    // accepted with it.
    OKButton->setEnabled(false);
    auto* buttons = new QVBoxLayout(Panel1);
    buttons->setContentsMargins(1, 1, 1, 1);
    buttons->setSpacing(1);
    buttons->addWidget(ShowBord);
    buttons->addWidget(SpeedButton2);
    buttons->addWidget(OKButton);
    buttons->addStretch(1);
    PaintBox1 = new QWidget(this);
    PaintBox1->setObjectName("PaintBox1");
    // Moves now arrive with no button down too; eventFilter ignores those by testing tracking_.
    PaintBox1->setMouseTracking(true);
    PaintBox1->installEventFilter(this);
    Status = new QLabel(this);
    Status->setObjectName("Status");
    Status->setAlignment(Qt::AlignCenter);
    Status->setFrameShape(QFrame::Panel);
    Status->setFrameShadow(QFrame::Sunken);
    auto* top = new QHBoxLayout;
    top->setContentsMargins(0, 0, 0, 0);
    top->setSpacing(0);
    top->addWidget(Panel1);
    top->addWidget(PaintBox1, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(0);
    layout->addLayout(top, 1);
    layout->addWidget(Status);
    connect(OKButton, &QToolButton::clicked, this, &QDialog::accept);
    connect(SpeedButton2, &QToolButton::clicked, this, &QDialog::reject);
    Status->setText("1 X1");
}

// At least 1, because TrackTo divides by it and PaintGrid adds it in its loops, which would not
// end with a step of 0.
int TRtTableSelect::CellSize() const {
    return std::max(PaintBox1->fontMetrics().boundingRect("A").height(), 1);
}

void TRtTableSelect::Place(const QWidget* anchor) {
    QPoint at =
        anchor != nullptr ? anchor->mapToGlobal(QPoint(0, anchor->height())) : QCursor::pos();
    const QScreen* screen = QGuiApplication::screenAt(at);
    if (screen == nullptr) screen = QGuiApplication::primaryScreen();
    if (screen != nullptr) {
        const QRect area = screen->geometry();
        // QRect::right() is the last pixel inside, hence the + 1. On a screen of 1920 pixels
        // starting at 0, a form 149 wide wanted at 1800 would end at 1949, so it moves to 1920 -
        // 149 = 1771.
        if (at.x() + width() > area.right() + 1) at.setX(area.right() + 1 - width());
        if (at.y() + height() > area.bottom() + 1) at.setY(area.bottom() + 1 - height());
    }
    move(at);
}

void TRtTableSelect::TrackTo(QPoint point) {
    const int h = CellSize();
    // Half a cell is added to round to the nearest grid line: with cells of 12, x = 29 gives 35 /
    // 12 = 2 columns and x = 30 gives 36 / 12 = 3. A drag past the left or top edge can store 0 or
    // a negative count.
    const int rows = (point.y() + h / 2) / h;
    const int columns = (point.x() + h / 2) / h;
    // Moves that keep both counts stop here; otherwise each small move at an edge would make the
    // form grow again.
    if (rows == rows_ && columns == columns_) return;
    rows_ = rows;
    columns_ = columns;
    if (columns_ * h >= PaintBox1->width()) resize(width() + h + 2, height());
    if (rows_ * h >= PaintBox1->height()) resize(width(), height() + h + 2);
    if (QLayout* grid = layout()) grid->activate();
    Status->setText(QString("%1 X%2").arg(std::max(columns_, 1)).arg(std::max(rows_, 1)));
    OKButton->setEnabled(columns_ > 1);
    PaintBox1->update();
}

void TRtTableSelect::PaintGrid() {
    QPainter painter(PaintBox1);
    const int h = CellSize();
    // Before the first press the counts are 0, yet one cell is drawn as chosen, to match the "1
    // X1" in Status.
    const int rows = std::max(rows_, 1);
    const int columns = std::max(columns_, 1);
    painter.fillRect(PaintBox1->rect(), palette().color(QPalette::Base));
    painter.fillRect(0, 0, columns * h, rows * h, palette().color(QPalette::Highlight));
    painter.setPen(palette().color(QPalette::Dark));
    // The lines come after both fills, which would otherwise cover them.
    for (int x = 0; x < PaintBox1->width(); x += h) painter.drawLine(x, 0, x, PaintBox1->height());
    for (int y = 0; y < PaintBox1->height(); y += h) painter.drawLine(0, y, PaintBox1->width(), y);
}

// Returning true uses the event up, so PaintBox1 does not handle it as well.
bool TRtTableSelect::eventFilter(QObject* watched, QEvent* event) {
    if (watched != PaintBox1) return QDialog::eventFilter(watched, event);
    switch (event->type()) {
        case QEvent::Paint:
            PaintGrid();
            return true;
        case QEvent::MouseButtonPress:
            tracking_ = true;
            TrackTo(static_cast<QMouseEvent*>(event)->position().toPoint());
            return true;
        case QEvent::MouseMove:
            if (tracking_) TrackTo(static_cast<QMouseEvent*>(event)->position().toPoint());
            return true;
        case QEvent::MouseButtonRelease:
            tracking_ = false;
            return true;
        case QEvent::MouseButtonDblClick:
            tracking_ = false;
            // Qt sends a press before the double click, so TrackTo has already set columns_ for
            // this spot. The bound is the same as for OKButton.
            if (columns_ >= 2)
                accept();
            else
                reject();
            return true;
        default:
            return QDialog::eventFilter(watched, event);
    }
}

void SelectAndInsertTable(QWidget* owner, const QWidget* anchor, richtext::TRtCustomRtfEdit* editor,
                          const std::function<int(QDialog&)>& runner) {
    if (editor == nullptr) return;
    TRtTableSelect form(owner);
    form.Place(anchor);
    const int result = runner ? runner(form) : form.exec();
    if (result != QDialog::Accepted) return;
    const richtext::TLine* line = editor->RtfText().Cursor().Line;
    // Text on the caret's line is broken off first; an empty line needs no extra break. This break
    // comes before BeginTextBuild and so lies outside the build.
    if (line != nullptr && line->Length() > 0) editor->InputString(u"\r");
    editor->BeginTextBuild();
    // Stepping back over the new break leaves the caret in front of it for InsertTable.
    editor->InputString(u"\r");
    CaretLeft(*editor);
    // The grid shows at least one row.
    editor->InsertTable(form.Columns(), std::max(form.Rows(), 1), form.ShowBord->isChecked());
    editor->EndTextBuild();
}

}  // namespace lks::letters
