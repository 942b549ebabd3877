/*
 * Runs a text import as two dialogs, one after the other. TGetImportFieldsForm takes the source
 * file, lets the user settle how its records and fields are cut, and leaves the path, the layout
 * and the fields of the first record behind. TImportMemForm keeps a reference to that first form,
 * so the first form must outlive it, and matches those fields to the import targets before it runs
 * the import. In the first form each change goes into layout_ and then through ShowLayout, which
 * sets the controls and refills the previews. In the second the combo boxes themselves hold the
 * mapping, and CollectMapping reads it from them.
 */
#include "transfer/forms/text_import_forms.h"
#include "transfer/forms/import_mapping_drops.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <system_error>

#include "addresses/field_names.h"
#include "platform/dialogs.h"
#include "platform/qt/help_request.h"
#include "platform/utf16.h"
#include "platform/windows1252.h"
#include "transfer/import_sources.h"
#include "transfer/import_text_file.h"

namespace lks::transfer {

namespace {

namespace fs = std::filesystem;

// Captions and patterns alternate between the bars, and two patterns for one caption are joined by
// a semicolon.
constexpr const char* kOpenFilter =
    "Text & Comma Delimited (*txt)  (*csv)|*.txt;*.csv|Text Files (*.txt)|*.txt|CSV Files "
    "(*.csv)|*.csv|All Files (*.*)|*.*|";
constexpr const char* kSetupFilter = "Import Configuration|*.tim|";
// Upper limits on the columns the two preview grids build. They bound the cost of a refill, which
// happens on each layout change, and affect the preview only, not the fields that are read for
// mapping.
constexpr int kVarColumns = 100;
constexpr int kFixColumns = 3000;
// Larger source files are shown by their first lines only.
constexpr std::uintmax_t kViewerSizeLimit = 16u << 20;
constexpr int kViewerFirstLines = 26;

// Draws the break markers over the fixed-width preview: a black line at the left edge of each
// break's column with a small triangle at its top. Mouse events pass through to the grid.
class BreakMarkers final : public QWidget {
  public:
    // The overlay is a child of the grid's viewport, so Qt destroys it along with the grid it
    // refers to. It stores no break positions but asks the callback at each paint, so a plain
    // update() is enough after the breaks change.
    BreakMarkers(QTableWidget& grid, std::function<std::vector<int>()> columns)
        : QWidget(grid.viewport()), grid_(grid), columns_(std::move(columns)) {
        setObjectName("BreakMarkers");
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setPen(Qt::black);
        painter.setBrush(Qt::black);
        for (const int column : columns_()) {
            // Break columns count from 1 and grid columns from 0, so break 5 is drawn at the left
            // edge of grid column 4. Breaks beyond the columns the preview holds are passed over.
            if (column < 1 || column > grid_.columnCount()) continue;
            const int x = grid_.columnViewportPosition(column - 1);
            // A column scrolled out to the left has a negative position, and one past the right
            // edge lies beyond the width. Neither has a visible line.
            if (x < 0 || x > width()) continue;
            painter.drawLine(x, 0, x, height());
            const QPoint triangle[] = {{x, 0}, {x - 3, 4}, {x + 3, 4}};
            painter.drawPolygon(triangle, 3);
        }
    }

  private:
    QTableWidget& grid_;
    std::function<std::vector<int>()> columns_;
};

// Text is UTF-8 in std::string and UTF-16 in QString. Q and S are the two directions of that
// conversion for this code.
QString Q(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

std::string S(const QString& text) {
    return text.toUtf8().toStdString();
}

QTableWidget* MakeGrid(QWidget* parent) {
    auto* grid = new QTableWidget(parent);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionMode(QAbstractItemView::NoSelection);
    grid->verticalHeader()->setVisible(false);
    return grid;
}

// The label names of the 29 targets: "lbl" and the field name in mixed case.
QString DropLabelName(std::string_view field) {
    // The field name must not be empty, since its first character is changed in place. A field
    // "CITY" gives "lblCity": all lower case first, then the first letter raised.
    QString name = Q(field).toLower();
    name[0] = name[0].toUpper();
    return "lbl" + name;
}

}  // namespace

TGetImportFieldsForm::TGetImportFieldsForm(platform::Dialogs& dialogs, std::string startFolder,
                                           QWidget* parent)
    : QDialog(parent), dialogs_(dialogs), startFolder_(std::move(startFolder)) {
    setObjectName("GetImportFieldsForm");
    setWindowTitle("Read Import Fields");
    auto* layout = new QVBoxLayout(this);
    auto* helpMenu = new QMenuBar(this);
    QAction* help = helpMenu->addAction("&Help");
    help->setObjectName("Help1");
    connect(help, &QAction::triggered, this, [this] { platform::RequestWindowHelp(*this); });
    layout->setMenuBar(helpMenu);
    pages_ = new QStackedWidget(this);
    pages_->setObjectName("NbkFormats");
    // The pages are fetched again below by the Idx constants, so this order has to agree with the
    // values of those constants.
    for (const char* name : {"IdxSelectTypePage", "IdxVarPage", "IdxFixPage"}) {
        auto* page = new QWidget(pages_);
        page->setObjectName(name);
        pages_->addWidget(page);
    }
    BuildSelectPage(pages_->widget(IdxSelectTypePage));
    BuildVarPage(pages_->widget(IdxVarPage));
    BuildFixPage(pages_->widget(IdxFixPage));
    layout->addWidget(pages_);
    auto* buttons = new QHBoxLayout;
    back_ = new QPushButton("< &Back", this);
    back_->setObjectName("BtnPrev");
    next_ = new QPushButton("&Next >", this);
    next_->setObjectName("BtnNext");
    auto* cancel = new QPushButton("&Cancel", this);
    cancel->setObjectName("BtnCancel");
    buttons->addStretch();
    buttons->addWidget(back_);
    buttons->addWidget(next_);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(back_, &QPushButton::clicked, this, &TGetImportFieldsForm::Back);
    connect(next_, &QPushButton::clicked, this, &TGetImportFieldsForm::Next);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    resize(720, 520);
    // Comes last because ShowLayout touches controls of all three pages as well as the Back and
    // Next buttons, which must exist by then.
    ShowLayout();
}

void TGetImportFieldsForm::BuildSelectPage(QWidget* page) {
    auto* layout = new QGridLayout(page);
    layout->addWidget(new QLabel("File to import:", page), 0, 0);
    fileName_ = new QLineEdit(page);
    fileName_->setObjectName("EdtFileName");
    layout->addWidget(fileName_, 0, 1);
    auto* browse = new QPushButton("B&rowse...", page);
    browse->setObjectName("BtnBrowse");
    layout->addWidget(browse, 0, 2);
    typeFormat_ = new QComboBox(page);
    typeFormat_->setObjectName("CBoxTypeFormat");
    typeFormat_->addItems(
        {"Variable length records (delimited fields)", "Fixed length records (aligned fields)"});
    layout->addWidget(typeFormat_, 1, 0, 1, 3);
    wholePreview_ = MakeGrid(page);
    wholePreview_->setObjectName("GrdPreview");
    wholePreview_->setColumnCount(1);
    wholePreview_->horizontalHeader()->setStretchLastSection(true);
    wholePreview_->horizontalHeader()->setVisible(false);
    layout->addWidget(wholePreview_, 2, 0, 1, 3);
    connect(fileName_, &QLineEdit::textChanged, this, &TGetImportFieldsForm::FileNameChanged);
    connect(browse, &QPushButton::clicked, this, &TGetImportFieldsForm::Browse);
    // Connected only after the combo box was filled. Adding the first items moves its index from
    // -1 to 0, and the handler would then call ShowLayout while the other pages and the buttons do
    // not exist yet.
    connect(typeFormat_, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (updating_) return;
        layout_.format = index == 1 ? RecordFormat::Fixed : RecordFormat::Delimited;
        ShowLayout();
    });
}

void TGetImportFieldsForm::BuildVarPage(QWidget* page) {
    auto* layout = new QGridLayout(page);
    layout->addWidget(new QLabel("Choose the separator character (between the fields)", page), 0, 0,
                      1, 2);
    auto* group = new QButtonGroup(page);
    group->setObjectName("grpSep");
    // The position in this list is the button id, which is cast to SeparatorChoice and which
    // ShowLayout uses to check a button. Reordering the captions means changing all three
    // together.
    const char* captions[] = {"Comma", "Tab", "Other", "Semicolon", "Space"};
    for (int i = 0; i < 5; ++i) {
        separators_[i] = new QRadioButton(captions[i], page);
        group->addButton(separators_[i], i);
        // Three buttons go in the left column and two in the right. "Other" has i = 2 and lands in
        // row 3, column 0, which puts it right beside its edit field in row 3, column 1.
        layout->addWidget(separators_[i], 1 + i % 3, i / 3);
    }
    otherSeparator_ = new QLineEdit(page);
    otherSeparator_->setObjectName("EdtSpecialSeparator");
    otherSeparator_->setMaxLength(1);
    layout->addWidget(otherSeparator_, 3, 1);
    layout->addWidget(new QLabel("Choose a string delimiter", page), 4, 0);
    quote_ = new QComboBox(page);
    quote_->setObjectName("CBoxDelimiter");
    quote_->addItems({"\"", "'", "None"});
    layout->addWidget(quote_, 4, 1);
    quotedLineBreaks_ = new QCheckBox("Line breaks inside a quoted field stay in the field", page);
    quotedLineBreaks_->setObjectName("cbQuotedLineBreaks");
    quotedLineBreaks_->setChecked(true);
    layout->addWidget(quotedLineBreaks_, 5, 0, 1, 2);
    varPreview_ = MakeGrid(page);
    varPreview_->setObjectName("GrdVarPreview");
    layout->addWidget(varPreview_, 6, 0, 1, 2);
    connect(group, &QButtonGroup::idClicked, this, [this](int id) {
        if (!updating_) ChooseSeparator(static_cast<SeparatorChoice>(id), otherSeparator_->text());
    });
    connect(otherSeparator_, &QLineEdit::textChanged, this, [this](const QString& text) {
        // Typing a character counts only while "Other" is chosen. Otherwise the text waits in the
        // field and is picked up when that button is clicked.
        if (!updating_ && separators_[2]->isChecked())
            ChooseSeparator(SeparatorChoice::Other, text);
    });
    connect(quote_, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (!updating_) ChooseQuote(index);
    });
    connect(quotedLineBreaks_, &QCheckBox::toggled, this, [this](bool on) {
        if (updating_) return;
        layout_.quoteAwareRecords = on;
        // This setting bears on where a record ends, so splitting the lines already held would not
        // do. They are read from the file again.
        previewLines_ = ReadPreview(sourceFileName_, layout_);
        ShowLayout();
    });
}

void TGetImportFieldsForm::BuildFixPage(QWidget* page) {
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(new QLabel("Select the NEXT button to use the fields below", page));
    fixPreview_ = MakeGrid(page);
    fixPreview_->setObjectName("GrdFixPreview");
    // One grid column shows one character. The minimum section size is lowered as well, because a
    // header does not make its sections narrower than its minimum.
    const int width = fontMetrics().horizontalAdvance("X") + 2;
    fixPreview_->horizontalHeader()->setDefaultSectionSize(width);
    fixPreview_->horizontalHeader()->setMinimumSectionSize(width);
    layout->addWidget(fixPreview_);
    // Grid columns count from 0 and breaks from 1, hence the + 1 here and in the double-click
    // handler.
    connect(fixPreview_, &QTableWidget::cellClicked, this,
            [this](int, int column) { ClickFixedColumn(column + 1); });
    connect(fixPreview_, &QTableWidget::cellDoubleClicked, this,
            [this](int, int column) { DoubleClickFixedColumn(column + 1); });
    markers_ = new BreakMarkers(*fixPreview_, [this] { return MarkerColumns(); });
    // No layout manages the overlay, so it gets its size here once and afterwards from the Resize
    // case of eventFilter.
    markers_->resize(fixPreview_->viewport()->size());
    fixPreview_->viewport()->installEventFilter(this);
    // A column's position in the viewport depends on the scroll offset, so the lines have to be
    // drawn anew when the grid scrolls sideways.
    connect(fixPreview_->horizontalScrollBar(), &QScrollBar::valueChanged, markers_,
            qOverload<>(&QWidget::update));
}

// Gives the columns to draw, in order and without repeats. During a drag the break is shown at the
// mouse position instead of its stored column. With breaks at 5 and 12, dragging 5 to 9 gives 9
// and 12, and dragging it onto 12 gives just 12. Slots below 1 are left out.
std::vector<int> TGetImportFieldsForm::MarkerColumns() const {
    std::vector<int> columns;
    for (const int column : layout_.breaks.Slots())
        if (column >= 1 && column != dragFrom_) columns.push_back(column);
    if (dragFrom_ > 0) columns.push_back(dragAt_);
    std::sort(columns.begin(), columns.end());
    columns.erase(std::unique(columns.begin(), columns.end()), columns.end());
    return columns;
}

// Only an existing break can be dragged. dragFrom_ is 0 while no drag is under way, which works as
// a marker because break columns start at 1. The layout itself stays as it is until DropBreak.
void TGetImportFieldsForm::StartBreakDrag(int column) {
    if (column < 1 || !layout_.breaks.Contains(column)) return;
    dragFrom_ = column;
    dragAt_ = column;
    markers_->update();
}

void TGetImportFieldsForm::DragBreakTo(int column) {
    // A position outside the columns arrives as 0 and is ignored, so the marker stays at the last
    // column the mouse passed.
    if (dragFrom_ == 0 || column < 1 || column == dragAt_) return;
    dragAt_ = column;
    markers_->update();
}

void TGetImportFieldsForm::DropBreak() {
    if (dragFrom_ == 0) return;
    const int from = dragFrom_;
    const int to = dragAt_;
    // The drag ends before the redraw, so MarkerColumns goes back to the stored breaks and no
    // longer swaps one for the mouse position.
    dragFrom_ = 0;
    dragAt_ = 0;
    // A press and release on the same column is a plain click on a break and moves nothing.
    if (from != to) layout_.breaks.Move(from, to);
    ShowLayout();
}

// Watches the viewport because that is where the grid's mouse events arrive. Returning true keeps
// an event from the grid, so a press on a break starts a drag and does not also count as a cell
// click, which would try to add a break there.
bool TGetImportFieldsForm::eventFilter(QObject* watched, QEvent* event) {
    if (fixPreview_ == nullptr || watched != fixPreview_->viewport())
        return QDialog::eventFilter(watched, event);
    const auto columnOf = [this](const QEvent* e) {
        // columnAt gives -1 where there is no column, which becomes 0 here and is turned away by
        // the drag methods.
        return fixPreview_->columnAt(static_cast<const QMouseEvent*>(e)->position().toPoint().x()) +
               1;
    };
    switch (event->type()) {
        case QEvent::Resize:
            markers_->resize(fixPreview_->viewport()->size());
            break;
        case QEvent::MouseButtonPress:
            if (layout_.breaks.Contains(columnOf(event))) {
                StartBreakDrag(columnOf(event));
                return true;
            }
            break;
        case QEvent::MouseMove:
            if (dragFrom_ > 0) {
                DragBreakTo(columnOf(event));
                return true;
            }
            break;
        case QEvent::MouseButtonRelease:
            if (dragFrom_ > 0) {
                DropBreak();
                return true;
            }
            break;
        case QEvent::MouseButtonDblClick:
            // The removal is done here and the event is swallowed, so the grid does not report the
            // same double click a second time through cellDoubleClicked.
            if (layout_.breaks.Contains(columnOf(event))) {
                DoubleClickFixedColumn(columnOf(event));
                return true;
            }
            break;
        default:
            break;
    }
    return QDialog::eventFilter(watched, event);
}

int TGetImportFieldsForm::Page() const {
    return pages_->currentIndex();
}

void TGetImportFieldsForm::SetSourceFile(const QString& path) {
    fileName_->setText(path);
    // setText sends textChanged only when the text differs. The direct call makes sure the file is
    // read again even if the same path is set twice.
    FileNameChanged();
}

// Runs for each edit of the path, so half-typed names are normal here: they just clear the preview
// and leave Next disabled. For a file the order matters. The line end must be in layout_ before
// ReadPreview cuts the lines, and DetectRecordFormat judges the format by those lines.
void TGetImportFieldsForm::FileNameChanged() {
    sourceFileName_ = S(fileName_->text());
    std::error_code error;
    // With the error code passed in, a missing or unreadable path gives false instead of an
    // exception. A folder gives false as well.
    fileOk_ = !sourceFileName_.empty() && fs::is_regular_file(sourceFileName_, error);
    previewLines_.clear();
    if (fileOk_) {
        layout_.format = RecordFormat::Delimited;
        if (const auto lineEnd = DetectFileLineEnds(sourceFileName_))
            layout_.lineEnd = *lineEnd;
        else
            fileOk_ = false;
        previewLines_ = ReadPreview(sourceFileName_, layout_);
        DetectRecordFormat(previewLines_, layout_);
    }
    ShowLayout();
}

void TGetImportFieldsForm::Browse() {
    platform::FileRequest request;
    request.title = "Open File";
    request.filter = kOpenFilter;
    request.folder = startFolder_;
    // A cancelled dialog returns no value and leaves the current file in place.
    if (const auto chosen = dialogs_.ChooseFile(request)) SetSourceFile(Q(*chosen));
}

// Keeps the preview lines already read. ShowLayout splits them again with the new separators.
void TGetImportFieldsForm::ChooseSeparator(SeparatorChoice choice, const QString& other) {
    layout_.separators = SeparatorSetFor(choice, S(other));
    ShowLayout();
}

void TGetImportFieldsForm::ChooseQuote(int index) {
    // A null character stands for "None", and ShowLayout maps it back to the third entry of the
    // combo box.
    layout_.quote = index == 0 ? '"' : index == 1 ? '\'' : '\0';
    if (fileOk_) previewLines_ = ReadPreview(sourceFileName_, layout_);
    ShowLayout();
}

void TGetImportFieldsForm::ClickFixedColumn(int column) {
    // Add reports whether the breaks changed, and without a change the costly refill of the
    // previews is skipped. Removing a break works the same way.
    if (column >= 1 && layout_.breaks.Add(column)) ShowLayout();
}

void TGetImportFieldsForm::DoubleClickFixedColumn(int column) {
    if (layout_.breaks.Remove(column)) ShowLayout();
}

// Carries layout_ and fileOk_ into the controls. Setting a control sends the same signals as a
// user's click, so updating_ is raised meanwhile. Without it the handlers would write half-updated
// values back into layout_ and call this method again.
void TGetImportFieldsForm::ShowLayout() {
    updating_ = true;
    typeFormat_->setCurrentIndex(layout_.format == RecordFormat::Fixed ? 1 : 0);
    const std::string& set = layout_.separators;
    // Whatever is not one of the four fixed characters counts as "Other", including an empty set.
    // "|" therefore checks button 2 and is shown in the edit field, while an empty set leaves the
    // field's text alone.
    int choice = 2;
    if (set == ",")
        choice = 0;
    else if (set == "\t")
        choice = 1;
    else if (set == ";")
        choice = 3;
    else if (set == " ")
        choice = 4;
    separators_[choice]->setChecked(true);
    if (choice == 2 && !set.empty()) otherSeparator_->setText(Q(set));
    quote_->setCurrentIndex(layout_.quote == '"' ? 0 : layout_.quote == '\'' ? 1 : 2);
    quotedLineBreaks_->setChecked(layout_.quoteAwareRecords);
    wholePreview_->setEnabled(fileOk_);
    // Only the first page can hold the user back. From the other two Next is enabled, since Next()
    // let them be reached only with a usable file.
    next_->setEnabled(Page() != IdxSelectTypePage || fileOk_);
    back_->setEnabled(Page() != IdxSelectTypePage);
    updating_ = false;
    FillPreviews();
}

// Fills all three previews from the same lines, whichever page is showing, so changing pages needs
// no reading of its own.
void TGetImportFieldsForm::FillPreviews() {
    const int rows = static_cast<int>(previewLines_.size());
    wholePreview_->setRowCount(rows);
    varPreview_->setRowCount(rows);
    fixPreview_->setRowCount(rows);
    int varColumns = 0;
    std::size_t longest = 0;
    for (int row = 0; row < rows; ++row) {
        const std::string& line = previewLines_[static_cast<std::size_t>(row)];
        longest = std::max(longest, line.size());
        wholePreview_->setItem(row, 0, new QTableWidgetItem(Q(line)));
        const auto fields = SplitFields(line, layout_);
        varColumns = std::max(varColumns, std::min(kVarColumns, static_cast<int>(fields.size())));
        // The column count follows the widest row so far and is set before the cells, because
        // setItem drops cells outside the grid. Rows of 3, 5 and 4 fields give counts of 3, 5 and
        // 5.
        varPreview_->setColumnCount(varColumns);
        for (int c = 0; c < std::min(kVarColumns, static_cast<int>(fields.size())); ++c)
            varPreview_->setItem(row, c,
                                 new QTableWidgetItem(Q(fields[static_cast<std::size_t>(c)])));
    }
    // One column more than the longest line lets a break be set just behind its last character. A
    // longest line of 80 bytes gives 81 columns, and with no lines at all one column remains.
    const int fixColumns = std::min(kFixColumns, static_cast<int>(longest) + 1);
    fixPreview_->setColumnCount(fixColumns);
    for (int c = 0; c < fixColumns; ++c)
        fixPreview_->setHorizontalHeaderItem(
            c, new QTableWidgetItem(layout_.breaks.Contains(c + 1) ? "|" : ""));
    for (int row = 0; row < rows; ++row) {
        const std::string& line = previewLines_[static_cast<std::size_t>(row)];
        // Each cell shows one byte as a Latin-1 character, so a grid column is a byte position. A
        // letter that takes two bytes in UTF-8 fills two cells here, though the whole-line preview
        // shows it as one.
        for (int c = 0; c < fixColumns && c < static_cast<int>(line.size()); ++c)
            fixPreview_->setItem(row, c,
                                 new QTableWidgetItem(QString(
                                     QChar::fromLatin1(line[static_cast<std::size_t>(c)]))));
    }
    if (markers_ != nullptr) markers_->update();
}

void TGetImportFieldsForm::Back() {
    if (Page() == IdxSelectTypePage) return;
    pages_->setCurrentIndex(IdxSelectTypePage);
    ShowLayout();
}

// Goes from the first page to the page of the chosen format. From there it reads the fields and
// accepts the dialog, so the field list is ready once the dialog has been accepted.
void TGetImportFieldsForm::Next() {
    if (Page() == IdxSelectTypePage) {
        if (!fileOk_) return;
        pages_->setCurrentIndex(layout_.format == RecordFormat::Fixed ? IdxFixPage : IdxVarPage);
        ShowLayout();
        return;
    }
    ReadFirstRecordFields();
    accept();
}

void TGetImportFieldsForm::ReadFirstRecordFields() {
    // Cleared first, so a file that cannot be opened, has no record or has an unclosed quote
    // leaves an empty list and not the fields of an earlier pass.
    fieldList_.clear();
    ImportTextFile file(sourceFileName_);
    if (!file.IsOpen()) return;
    RecordReader reader(file.Stream(), layout_);
    try {
        if (auto record = reader.Next()) fieldList_ = SplitFields(*record, layout_);
    } catch (const UnclosedQuote&) {
        // No fields to map: the import run names the line.
    }
}

TImportMemForm::TImportMemForm(Context context, const TGetImportFieldsForm& layoutForm,
                               QWidget* parent)
    : QDialog(parent), context_(std::move(context)), layoutForm_(layoutForm) {
    setObjectName("ImportMemForm");
    setWindowTitle("Import Address Data");
    auto* menus = new QMenuBar(this);
    QMenu* file = menus->addMenu("&File");
    file->addAction("&View", this, &TImportMemForm::ViewSource);
    file->addAction("E&xit", this, &QDialog::reject);
    QMenu* setups = menus->addMenu("&Setups");
    setups->addAction("Save &Current Setup", this, &TImportMemForm::SaveCurrentSetup);
    setups->addAction("&Load Setup", this, &TImportMemForm::LoadSetup);
    QAction* help = menus->addAction("&Help");
    help->setObjectName("Help1");
    connect(help, &QAction::triggered, this, [this] { platform::RequestWindowHelp(*this); });

    auto* layout = new QGridLayout(this);
    layout->setMenuBar(menus);
    source_ = new SourceFieldList(this);
    source_->setObjectName("lbSource");
    int empties = 0;
    // Empty fields get numbered captions because CollectMapping finds a column by its text. A
    // first record of "Name,,City," is listed as Name, Empty Field 1, City, Empty Field 2.
    for (const std::string& field : layoutForm.FieldList())
        source_->addItem(field.empty() ? "Empty Field " + QString::number(++empties) : Q(field));
    layout->addWidget(source_, 0, 0, 16, 1);
    for (std::size_t i = 0; i < kImportTargets.size(); ++i) {
        const std::string_view field = kImportTargets[i];
        std::string shown = context_.names != nullptr ? context_.names->GetDisplayName(field) : "";
        auto* caption = new QLabel(Q(shown.empty() ? field : shown), this);
        caption->setObjectName("l" + DropLabelName(field).mid(3));
        auto* box = new QComboBox(this);
        box->setObjectName(DropLabelName(field));
        box->setMinimumContentsLength(14);
        box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        // The blank entry at index 0 means "not mapped", so source field s sits at index s + 1.
        // MapTarget and ShowMapping rely on this shift.
        box->addItem("");
        for (int s = 0; s < source_->count(); ++s) box->addItem(source_->item(s)->text());
        targets_[i] = box;
        // Targets fill blocks of 15 rows, each with a caption and a box column. Target 17 goes to
        // row 2, with its caption in column 3 and its box in column 4.
        const int row = static_cast<int>(i % 15);
        const int column = 1 + 2 * static_cast<int>(i / 15);
        layout->addWidget(caption, row, column);
        layout->addWidget(box, row, column + 1);
    }
    // Passing this form as parent hands the object to Qt, which deletes it with the form. It is
    // made after the loop so that it receives the finished boxes.
    new ImportMappingDrops(*source_, targets_, this);
    skipHeader_ = new QCheckBox("Skip Header Line", this);
    skipHeader_->setObjectName("cbSkipHeader");
    skipBlank_ = new QCheckBox("Skip Blank Lines", this);
    skipBlank_->setObjectName("cbSkipBlank");
    layout->addWidget(skipHeader_, 16, 0);
    layout->addWidget(skipBlank_, 17, 0);
    warn_ = new QLabel("Processing...", this);
    warn_->setObjectName("pnlWarn");
    warn_->hide();
    layout->addWidget(warn_, 16, 1, 1, 2);
    auto* buttons = new QHBoxLayout;
    useLast_ = new QPushButton("&Use Last Setup", this);
    useLast_->setObjectName("btnUseLast");
    // Looked up once, when the form opens. The file is written at the end of an import that ran,
    // so there is nothing to reuse before the first one.
    useLast_->setEnabled(fs::exists(fs::path(context_.configDir) / kLastSetupName));
    auto* import = new QPushButton(" &Import ", this);
    import->setObjectName("btnImport");
    auto* cancel = new QPushButton(" &Cancel ", this);
    cancel->setObjectName("btnCancel");
    buttons->addWidget(useLast_);
    buttons->addStretch();
    buttons->addWidget(import);
    buttons->addWidget(cancel);
    layout->addLayout(buttons, 18, 0, 1, 5);
    connect(useLast_, &QPushButton::clicked, this, &TImportMemForm::UseLastSetup);
    connect(import, &QPushButton::clicked, this, [this] {
        // When the run did not take place or failed, the form stays open with its mapping, so the
        // user can change it and try again.
        const bool ran = RunImport();
        if (ran) accept();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TImportMemForm::ViewSource() {
    const std::string& path = layoutForm_.SourceFileName();
    ImportTextFile file(path);
    if (!file.IsOpen()) {
        context_.dialogs.ShowMessage(
            {platform::MessageKind::Error, platform::Buttons::Ok, "Can't open " + path});
        return;
    }
    // The viewer is built on first use and kept. Closing it only hides it, and the next call fills
    // the same window with fresh text.
    if (viewer_ == nullptr) {
        viewer_ = new QDialog(this);
        viewer_->setObjectName("SourceViewForm");
        viewer_->setWindowTitle("View Source File");
        auto* layout = new QVBoxLayout(viewer_);
        auto* name = new QLabel(viewer_);
        name->setObjectName("lblSourceName");
        auto* memo = new QPlainTextEdit(viewer_);
        memo->setObjectName("Memo1");
        memo->setReadOnly(true);
        memo->setLineWrapMode(QPlainTextEdit::NoWrap);
        auto* close = new QPushButton(" &Close ", viewer_);
        connect(close, &QPushButton::clicked, viewer_, &QDialog::close);
        layout->addWidget(name);
        layout->addWidget(memo);
        layout->addWidget(close);
        viewer_->resize(640, 480);
    }
    std::string text;
    std::error_code error;
    const auto size = fs::file_size(path, error);
    if (!error && size > kViewerSizeLimit) {
        // Too much for the viewer: its first lines show what the file holds.
        context_.dialogs.ShowMessage({platform::MessageKind::Information, platform::Buttons::Ok,
                                      "Source file too large to load completely"});
        std::string line;
        for (int i = 0; i < kViewerFirstLines && std::getline(file.Stream(), line); ++i) {
            // getline removes the line feed but leaves the carriage return of a Windows line end.
            if (line.ends_with('\r')) line.pop_back();
            text += line + "\n";
        }
    } else {
        text.assign(std::istreambuf_iterator<char>(file.Stream()),
                    std::istreambuf_iterator<char>());
    }
    std::erase(text, '\0');
    // The conversion to QString below expects UTF-8. Text that is not valid UTF-8 is taken as
    // Windows-1252, so its accented letters come through.
    if (!platform::IsValidUtf8(text)) text = platform::Windows1252ToUtf8(text);
    viewer_->findChild<QLabel*>("lblSourceName")->setText(Q(path));
    viewer_->findChild<QPlainTextEdit*>("Memo1")->setPlainText(QString::fromStdString(text));
    viewer_->show();
    viewer_->raise();
}

// The name must match a target exactly, including case. An unknown one gives null, which MapTarget
// ignores.
QComboBox* TImportMemForm::TargetBox(std::string_view field) const {
    for (std::size_t i = 0; i < kImportTargets.size(); ++i)
        if (kImportTargets[i] == field) return targets_[i];
    return nullptr;
}

void TImportMemForm::MapTarget(std::string_view field, int sourceIndex) {
    if (QComboBox* box = TargetBox(field))
        box->setCurrentIndex(sourceIndex < 0 ? 0 : sourceIndex + 1);
}

void TImportMemForm::SetSkipHeader(bool on) {
    skipHeader_->setChecked(on);
}

void TImportMemForm::SetSkipBlankLines(bool on) {
    skipBlank_->setChecked(on);
}

// Turns the chosen captions back into column numbers by searching the source list, ignoring case
// and stopping at the first match. Targets left blank keep the default column of ImportMapping.
// Several targets may share one source column.
ImportMapping TImportMemForm::CollectMapping() const {
    ImportMapping mapping;
    for (std::size_t i = 0; i < kImportTargets.size(); ++i) {
        const QString caption = targets_[i]->currentText();
        if (caption.isEmpty()) continue;
        for (int s = 0; s < source_->count(); ++s)
            if (source_->item(s)->text().compare(caption, Qt::CaseInsensitive) == 0) {
                mapping.columns[i] = s;
                break;
            }
    }
    return mapping;
}

void TImportMemForm::ShowMapping(const ImportMapping& mapping) {
    for (std::size_t i = 0; i < kImportTargets.size(); ++i) {
        const int column = mapping.columns[i];
        // A setup may come from a file with more fields. With 8 fields here, column 7 selects
        // entry 8, while column 9 does not exist and leaves the target unmapped.
        targets_[i]->setCurrentIndex(column >= 0 && column < source_->count() ? column + 1 : 0);
    }
}

void TImportMemForm::SaveCurrentSetup() {
    platform::FileRequest request;
    request.save = true;
    request.title = "Enter a Name for the Import Setup";
    request.filter = kSetupFilter;
    request.folder = context_.configDir;
    // Suggests the source file's name with the setup ending, so "people.csv" becomes "people.tim".
    request.file_name =
        fs::path(layoutForm_.SourceFileName()).filename().replace_extension(".tim").string();
    const auto chosen = context_.dialogs.ChooseFile(request);
    if (!chosen) return;
    if (fs::exists(*chosen)) {
        const std::string question = *chosen + " exists. \r\nDo you want to Overwrite " +
                                     fs::path(*chosen).filename().string() + "?\r\n";
        if (context_.dialogs.ShowMessage(
                {platform::MessageKind::Confirmation, platform::Buttons::YesNo, question}) !=
            platform::DialogResult::Yes)
            return;
    }
    try {
        // Only the mapping is handed over. The two skip boxes are not part of what is saved.
        SaveImportSetup(*chosen, CollectMapping());
    } catch (const std::exception& error) {
        context_.dialogs.ShowMessage(
            {platform::MessageKind::Error, platform::Buttons::Ok, error.what()});
    }
}

void TImportMemForm::LoadSetupFile(const std::string& file) {
    try {
        // No value means there is no mapping to show, and the boxes keep what they had.
        if (const auto mapping = LoadImportSetup(file)) ShowMapping(*mapping);
    } catch (const std::exception& error) {
        context_.dialogs.ShowMessage(
            {platform::MessageKind::Error, platform::Buttons::Ok, error.what()});
    }
}

void TImportMemForm::LoadSetup() {
    platform::FileRequest request;
    request.title = "Select an Import Setup File";
    request.filter = kSetupFilter;
    request.folder = context_.configDir;
    if (const auto chosen = context_.dialogs.ChooseFile(request)) LoadSetupFile(*chosen);
}

void TImportMemForm::UseLastSetup() {
    const std::string question =
        "This will replicate the setup you used the last time you imported.\r\n\r\nYou should use "
        "this only if the file format is the same as last time.\r\n \r\nContinue?";
    if (context_.dialogs.ShowMessage({platform::MessageKind::Confirmation, platform::Buttons::YesNo,
                                      question}) == platform::DialogResult::Yes)
        LoadSetupFile((fs::path(context_.configDir) / kLastSetupName).string());
}

// Runs before the import and can stop it: false when the language check declines or the source
// cannot be read. It opens the file through a source of its own, so the stream that RunImport
// holds is not moved.
bool TImportMemForm::AgreeOnLanguage(const ImportMapping& mapping, const ImportOptions& options) {
    // Each source column goes to the first target it is mapped to; the list names it by the
    // name the form shows for that field.
    std::vector<std::string> fields(static_cast<std::size_t>(source_->count()));
    std::vector<std::string> shown(fields.size());
    for (std::size_t i = 0; i < kImportTargets.size(); ++i) {
        const int column = mapping.columns[i];
        if (column < 0 || static_cast<std::size_t>(column) >= fields.size()) continue;
        const auto c = static_cast<std::size_t>(column);
        // With column 2 mapped to targets 4 and 9, target 4 names it and target 9 is passed over.
        // Columns without a target stay empty in both lists.
        if (!fields[c].empty()) continue;
        fields[c] = std::string(kImportTargets[i]);
        const std::string name =
            context_.names != nullptr ? context_.names->GetDisplayName(kImportTargets[i]) : "";
        shown[c] = name.empty() ? fields[c] : name;
    }
    const std::string& path = layoutForm_.SourceFileName();
    try {
        const std::unique_ptr<RecordSource> source =
            OpenLaidOutTextSource(path, layoutForm_.Layout(), std::move(shown), options.skipHeader,
                                  options.skipBlankLines);
        return AgreeOnImportLanguage(context_.dialogs, *source, fields, path,
                                     context_.tableLanguage);
    } catch (const std::exception& error) {
        context_.dialogs.ShowMessage(
            {platform::MessageKind::Error, platform::Buttons::Ok, error.what()});
        return false;
    }
}

// Returns true once a run has come to its end, even if a malformed record stopped it early. It
// returns false when the file did not open, the language was not agreed or the run threw, and the
// form then stays open.
bool TImportMemForm::RunImport() {
    const ImportMapping mapping = CollectMapping();
    const std::string& path = layoutForm_.SourceFileName();
    const ImportOptions options{.skipHeader = skipHeader_->isChecked(),
                                .skipBlankLines = skipBlank_->isChecked()};
    ImportTextFile file(path);
    if (!file.IsOpen()) {
        context_.dialogs.ShowMessage(
            {platform::MessageKind::Error, platform::Buttons::Ok, "Can't open " + path});
        return false;
    }
    // Any question to the user comes before the wait cursor is set, and before the first record is
    // imported.
    if (!AgreeOnLanguage(mapping, options)) return false;
    std::istream& in = file.Stream();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    warn_->show();
    bool finished = false;
    try {
        // The namespace is needed because the plain name would find this member function. report_
        // is assigned only when the call returns, so a run that throws leaves the earlier report
        // in place.
        report_ = transfer::RunImport(
            in, layoutForm_.Layout(), mapping, options, context_.target, [this](int count) {
                // The caption changes at 100, 200 and so on, since updating it for each count
                // would slow the run. processEvents then lets the window repaint, as the event
                // loop does not run during the import.
                if (count % 100 != 0) return;
                warn_->setText("Processing ... " + QString::number(count));
                QApplication::processEvents();
            });
        finished = true;
    } catch (const std::exception& error) {
        // Each override cursor needs exactly one restore, so both ways out do it, and before a
        // message box appears.
        QApplication::restoreOverrideCursor();
        warn_->hide();
        if (context_.afterRun) context_.afterRun();
        context_.dialogs.ShowMessage(
            {platform::MessageKind::Error, platform::Buttons::Ok, error.what()});
        return false;
    }
    QApplication::restoreOverrideCursor();
    warn_->hide();
    // Called after a failed run as well as a finished one, and before the message, so the caller's
    // follow-up does not wait for the user to close the box.
    if (context_.afterRun) context_.afterRun();
    if (finished) {
        try {
            SaveImportSetup(fs::path(context_.configDir) / kLastSetupName, mapping);
        } catch (const std::exception&) {
            // The import stands without its last setup.
        }
        // A run stopped by a malformed record warns; the records before it stay imported.
        context_.dialogs.ShowMessage({report_.stopped.empty() ? platform::MessageKind::Information
                                                              : platform::MessageKind::Warning,
                                      platform::Buttons::Ok, ImportReportText(report_)});
    }
    return true;
}

}  // namespace lks::transfer
