#include "shell/labels/label_sheet_form.h"

#include <QAction>
#include <QActionGroup>
#include <QCheckBox>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

#include "labels/label_kinds.h"
#include "labels/label_sheet_printer.h"
#include "platform/dialogs.h"
#include "platform/printer_device.h"
#include "shell/bmp_img.h"
#include "shell/core/globals.h"
#include "shell/labels/label_print_progress.h"
#include "shell/logo_picker.h"
#include "shell/my_stretch_move.h"

namespace lks::shell {

namespace {

constexpr int kMapPixelsPerInch = 18;

// A cell of the sheet map: click assigns the address box, double click clears.
class CellPanel final : public QLabel {
  public:
    CellPanel(int cell, TNewLabelForm& form, QWidget* parent)
        : QLabel(parent), cell_(cell), form_(form) {}

  protected:
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton) form_.PanelClick(cell_);
    }
    void mouseDoubleClickEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton) form_.PanelDblClick(cell_);
    }

  private:
    int cell_;
    TNewLabelForm& form_;
};

// The progress box, shown with the first printed label: the questions before the run come first.
class ProgressOnFirstLabel final : public labels::LabelPrintProgress {
  public:
    explicit ProgressOnFirstLabel(QWidget& origin) : origin_(origin) {}
    bool LabelDone(int done, int total) override {
        if (!shown_) shown_ = std::make_unique<LabelPrintProgressDialog>(origin_);
        return shown_->LabelDone(done, total);
    }

  private:
    QWidget& origin_;
    std::unique_ptr<LabelPrintProgressDialog> shown_;
};

// The logo file's picture as the printer takes it; empty when it cannot be read.
platform::Image LogoImage(const std::string& file) {
    platform::Image image;
    if (file.empty()) return image;
    try {
        const QImage picture =
            LoadPictureFile(QString::fromStdString(file)).convertToFormat(QImage::Format_ARGB32);
        image.width = picture.width();
        image.height = picture.height();
        image.pixels.reserve(static_cast<std::size_t>(image.width) * image.height);
        for (int y = 0; y < picture.height(); ++y) {
            const auto* line = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
            image.pixels.insert(image.pixels.end(), line, line + picture.width());
        }
    } catch (const std::exception&) {
        return {};
    }
    return image;
}

int Px(double inches) {
    return static_cast<int>(std::lround(inches * kMapPixelsPerInch));
}

QString Unit(double inches, bool metric) {
    return metric ? QString::number(inches * 25.4000508, 'f', 1) : QString::number(inches, 'f', 2);
}

Qt::Alignment ToQt(labels::LineAlignment alignment) {
    switch (alignment) {
        case labels::LineAlignment::Centre:
            return Qt::AlignHCenter;
        case labels::LineAlignment::Right:
            return Qt::AlignRight;
        case labels::LineAlignment::Left:
            break;
    }
    return Qt::AlignLeft;
}

std::vector<std::string> LinesOf(const QPlainTextEdit& box) {
    std::vector<std::string> lines;
    for (const QString& line : box.toPlainText().split('\n')) lines.push_back(line.toStdString());
    while (!lines.empty() && lines.back().empty()) lines.pop_back();
    return lines;
}

}  // namespace

TNewLabelForm::TNewLabelForm(LabelSheetFormParts parts, int kind, bool forCurrentAddress,
                             QWidget* parent)
    : QWidget(parent, Qt::Window), parts_(std::move(parts)), kind_(kind) {
    setObjectName("NewLabelForm");
    setWindowTitle("Print Mailing and Shipping Labels");
    setAttribute(Qt::WA_DeleteOnClose, false);
    resize(720, 540);
    paperSize_ = parts_.globals.LabelPaperSize;
    parts_.kinds.EnsureLabelKindsLoaded();
    BuildWindow();
    BuildMenus();
    if (!sheet_.BuildSheetCells(parts_.kinds.Kind(kind_), kind_)) {
        Say(labels::kTooManyLabelsMessage);
        return;
    }
    usable_ = true;
    ShowLabelSize();
    BuildSheetMap();
    LayoutPreview();
    FillGrid();
    returnMemo_->setPlainText(QString::fromStdString([&] {
                                  std::string text;
                                  for (const std::string& line : parts_.returnLines)
                                      text += line + "\n";
                                  return text;
                              }())
                                  .trimmed());
    if (parts_.globals.WhenToUseCurrentAddress == 0 || forCurrentAddress)
        SetAddress(parts_.currentAddress);
}

TNewLabelForm::~TNewLabelForm() = default;

void TNewLabelForm::BuildWindow() {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(4, 4, 4, 4);

    auto* toolbar = new QToolBar(this);
    toolbar->setObjectName("ToolBar");
    const struct {
        const char* name;
        const char* caption;
        std::function<void()> run;
    } buttons[] = {
        {"PrintCMD", "&Print", [this] { PrintCMDClick(); }},
        {"PrintListCMD", "Print &List", [this] { PrintListCMDClick(); }},
        {"PrintTagsCMD", "Print &Tags", [this] { PrintTagsCMDClick(); }},
        {"LogoCMD", "Lo&go", [this] { SelectAddLogo1Click(); }},
        {"CloseCMD", "Clo&se", [this] { close(); }},
    };
    for (const auto& button : buttons) {
        auto* tool = new QToolButton(toolbar);
        tool->setObjectName(button.name);
        tool->setText(button.caption);
        connect(tool, &QToolButton::clicked, this, button.run);
        toolbar->addWidget(tool);
    }
    column->addWidget(toolbar);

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
    cbAddress_->setChecked(true);
    connect(cbReturn_, &QCheckBox::toggled, this, [this](bool on) {
        returnMemo_->setVisible(on);
        auto& record = parts_.kinds.Kind(kind_);
        record.printReturnAddress = on;
        parts_.kinds.SaveLabelKinds();
    });
    connect(cbAddress_, &QCheckBox::toggled, this,
            [this](bool on) { addressMemo_->setVisible(on); });
    top->addWidget(cbReturn_);
    top->addWidget(cbAddress_);
    column->addLayout(top);

    // The label at true scale.
    scrollBox_ = new QWidget(this);
    scrollBox_->setObjectName("ScrollBox1");
    scrollBox_->setMinimumHeight(200);
    labelPanel_ = new QFrame(scrollBox_);
    labelPanel_->setObjectName("pnlLabel");
    labelPanel_->setFrameShape(QFrame::Box);
    labelPanel_->setStyleSheet("QFrame#pnlLabel { background: white; }");
    returnMemo_ = new QPlainTextEdit(labelPanel_);
    returnMemo_->setObjectName("ReturnMemo");
    addressMemo_ = new QPlainTextEdit(labelPanel_);
    addressMemo_->setObjectName("AddressMemo");
    logo_ = new QLabel(labelPanel_);
    logo_->setObjectName("imgLogo");
    logo_->setScaledContents(true);
    mover_ = new TMyStretchMove(labelPanel_);
    mover_->setObjectName("MyStretchMove1");
    mover_->OnMouseUp = [this](Qt::MouseButton, Qt::KeyboardModifiers, QPoint) {
        MyStretchMove1MouseUp();
    };
    for (QPlainTextEdit* box : {returnMemo_, addressMemo_}) {
        box->setFrameShape(QFrame::NoFrame);
        box->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    }
    column->addWidget(scrollBox_, 1);

    auto* bottom = new QHBoxLayout;
    grid_ = new QTableWidget(0, 2, this);
    grid_->setObjectName(parts_.databaseMode ? "DBGrid1" : "BookGrid");
    grid_->setHorizontalHeaderLabels({"T", parts_.databaseMode ? "Address" : "Description"});
    grid_->setColumnWidth(0, 16);
    grid_->horizontalHeader()->setStretchLastSection(true);
    grid_->verticalHeader()->hide();
    grid_->verticalHeader()->setDefaultSectionSize(18);
    grid_->setWordWrap(false);
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    connect(grid_, &QTableWidget::cellClicked, this,
            [this](int row, int column) { GridCellClick(row, column); });
    bottom->addWidget(grid_, 1);

    auto* mapColumn = new QVBoxLayout;
    auto* pnlPageParent = new QWidget(this);
    pnlPageParent->setObjectName("pnlPageParent");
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

void TNewLabelForm::BuildMenus() {
    auto* bar = new QMenuBar(this);
    layout()->setMenuBar(bar);
    QMenu* file = bar->addMenu("&File");
    file->addAction("&Print", this, [this] { PrintCMDClick(); });
    file->addAction("Print &List", this, [this] { PrintListCMDClick(); });
    file->addAction("Print &Tags", this, [this] { PrintTagsCMDClick(); });
    file->addSeparator();
    auto* papers = new QActionGroup(this);
    const struct {
        const char* name;
        const char* caption;
        int code;
    } sizes[] = {
        {"LetterSizeLabelSheet1", "&Letter Size Label Sheet", platform::paper::kLetter},
        {"LegalSizeLabelSheet1", "L&egal Size Label Sheet", platform::paper::kLegal},
        {"A4labelsheet1", "&A4 label sheet", platform::paper::kA4},
    };
    for (const auto& size : sizes) {
        QAction* item = file->addAction(size.caption);
        item->setObjectName(size.name);
        item->setCheckable(true);
        item->setData(size.code);
        item->setChecked(size.code == paperSize_);
        papers->addAction(item);
        const int code = size.code;
        connect(item, &QAction::triggered, this, [this, code] { SetLabelPaperSize(code); });
        paperItems_.push_back(item);
    }
    file->addSeparator();
    file->addAction("Clo&se", this, [this] { close(); });

    QMenu* move = bar->addMenu("&Move");
    move->addAction("Move &Address", this, [this] { MoveAddress1Click(); });
    move->addAction("Move &Return Address", this, [this] { MoveReturnAddress1Click(); });
    move->addAction("Move &Logo", this, [this] { MoveLogo1Click(); });
    move->addAction("Re&size Logo", this, [this] { ResizeLogo1Click(); });

    QMenu* tags = bar->addMenu("&Tags");
    tags->addAction("&Tag/Untag Current Record", this, [this] {
        const int row = grid_->currentRow();
        if (row >= 0) GridCellClick(row, 0);
    });
    tags->addAction("Tag &All Records", this, [this] { TagAllRecords(true); });
    tags->addAction("&Untag All Records", this, [this] { TagAllRecords(false); });
    tags->addAction("&Invert Tags", this, [this] { InvertTags(); });
}

void TNewLabelForm::SetLabelPaperSize(int code) {
    paperSize_ = code;
    parts_.globals.LabelPaperSize = code;
    for (QAction* item : paperItems_) item->setChecked(item->data().toInt() == code);
}

void TNewLabelForm::ShowLabelSize() {
    const labels::LabelKindRecord& record = sheet_.Working();
    const bool metric = parts_.globals.MetricMode;
    lblLabel_->setText(Unit(record.height, metric) + " h  x  " + Unit(record.width, metric) + " w");
    if (metric)
        lblDimensions_->setText(QString::number(record.height * 25.4000508, 'f', 1) + "mm High x " +
                                QString::number(record.width * 25.4000508, 'f', 1) + "mm Wide");
    else
        lblDimensions_->setText(QString::number(record.height, 'f', 2) + "\" High x " +
                                QString::number(record.width, 'f', 2) + "\" Wide");
}

void TNewLabelForm::LayoutPreview() {
    const labels::LabelKindRecord& record = sheet_.Working();
    const double dpi = QGuiApplication::primaryScreen() != nullptr
                           ? QGuiApplication::primaryScreen()->logicalDotsPerInch()
                           : 96.0;
    const int roomWidth = qMax(scrollBox_->width(), 680) - 50;
    const int roomHeight = qMax(scrollBox_->height(), 200) - 25;
    double scale = 1;
    int b = 100;
    auto size = [&](double inches) { return static_cast<int>(std::lround(dpi * inches * scale)); };
    while (size(record.width) > roomWidth) {
        b += 2;
        scale = 100.0 / b;
    }
    while (size(record.height) > roomHeight) {
        b += 2;
        scale = 100.0 / b;
    }
    scale_ = scale;
    dpi_ = dpi;
    logo_->setGeometry(size(record.logoX), size(record.logoY), qMax(1, size(record.logoWidth)),
                       qMax(1, size(record.logoHeight)));
    logo_->setVisible(record.printLogo);
    if (record.printLogo && !record.logoFile.empty()) {
        try {
            logo_->setPixmap(
                QPixmap::fromImage(LoadPictureFile(QString::fromStdString(record.logoFile))));
        } catch (const std::exception&) {
            logo_->clear();
        }
    }
    labelPanel_->setGeometry((qMax(scrollBox_->width(), 680) - size(record.width)) / 2, 0,
                             size(record.width), size(record.height));
    returnMemo_->setGeometry(size(record.returnBlock.x), size(record.returnBlock.y),
                             labelPanel_->width() / 2, labelPanel_->height() / 2);
    addressMemo_->setGeometry(size(record.addressBlock.x), size(record.addressBlock.y),
                              qMax(10, labelPanel_->width() - size(record.addressBlock.x)),
                              qMax(10, labelPanel_->height() - size(record.addressBlock.y)));
    cbReturn_->setChecked(record.printReturnAddress);
    returnMemo_->setVisible(record.printReturnAddress);
}

void TNewLabelForm::BuildSheetMap() {
    for (QLabel* cell : cells_) delete cell;
    cells_.clear();
    const labels::LabelKindRecord& record = sheet_.Working();
    const int width = Px(record.width);
    const int height = Px(record.height);
    const int hGap = Px(record.horizontalGap);
    const int vGap = qMax(1, Px(record.verticalGap));
    const int left = Px(record.left);
    const int top = Px(record.top);
    pnlPage_->resize(2 * left + record.columns * width + (record.columns - 1) * hGap,
                     2 * top + record.rows * height + (record.rows - 1) * vGap);
    if (QWidget* parent = pnlPage_->parentWidget())
        pnlPage_->move(qMax(0, parent->minimumWidth() - pnlPage_->width() - 20), 0);
    for (int cell = 1; cell <= sheet_.CellCount(); ++cell) {
        const int row = (cell - 1) / record.columns;
        const int column = (cell - 1) % record.columns;
        auto* panel = new CellPanel(cell, *this, pnlPage_);
        panel->setObjectName("pnl" + QString::number(cell));
        panel->setGeometry(left + column * (width + hGap), top + row * (height + vGap), width,
                           height);
        panel->setAlignment(Qt::AlignCenter);
        panel->setFont(QFont("Arial", 6));
        panel->show();
        cells_.push_back(panel);
        PaintCell(cell, QString());
    }
}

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
    return LinesOf(*addressMemo_);
}

namespace {
labels::LineAlignment TNewLabelAlignment(const QPlainTextEdit& box) {
    const Qt::Alignment alignment = box.document()->defaultTextOption().alignment();
    if (alignment & Qt::AlignHCenter) return labels::LineAlignment::Centre;
    if (alignment & Qt::AlignRight) return labels::LineAlignment::Right;
    return labels::LineAlignment::Left;
}
}  // namespace

void TNewLabelForm::PanelClick(int cell) {
    const std::vector<std::string> lines = AddressLines();
    if (lines.empty()) return;
    PaintCell(cell, CellCaption());
    const int entry = sheet_.PrintList().AddAddress(lines);
    sheet_.Assign(cell, entry, TNewLabelAlignment(*addressMemo_));
}

void TNewLabelForm::PanelDblClick(int cell) {
    sheet_.Assign(cell, labels::LabelSheet::kNoAddress, labels::LineAlignment::Left);
    PaintCell(cell, QString());
}

void TNewLabelForm::EntireCMDClick() {
    const std::vector<std::string> lines = AddressLines();
    if (lines.empty()) return;
    const QString caption = CellCaption();
    const int entry = sheet_.PrintList().AddAddress(lines);
    const labels::LineAlignment alignment = TNewLabelAlignment(*addressMemo_);
    for (int cell = 1; cell <= sheet_.CellCount(); ++cell) {
        if (CellText(cell).isEmpty()) PaintCell(cell, caption);
        const int assigned = sheet_.AssignmentOf(cell).entry;
        sheet_.Assign(cell, assigned == labels::LabelSheet::kNoAddress ? entry : assigned,
                      alignment);
    }
}

void TNewLabelForm::ClearAllCMDClick() {
    for (int cell = 1; cell <= sheet_.CellCount(); ++cell) PaintCell(cell, QString());
    sheet_.ClearAssignments();
}

void TNewLabelForm::SetAddress(const std::vector<std::string>& lines) {
    QString text;
    for (const std::string& line : lines) text += QString::fromStdString(line) + "\n";
    addressMemo_->setPlainText(text.trimmed());
    addressMemo_->document()->setDefaultTextOption(QTextOption(ToQt(labels::LineAlignment::Left)));
}

bool TNewLabelForm::SelectAddLogo1Click(const std::function<void(TGetLogoForm&)>& drive) {
    TGetLogoForm picker(parts_.globals, parts_.dialogs, this);
    const labels::LabelKindRecord& record = sheet_.Working();
    const bool metric = parts_.globals.MetricMode;
    picker.setWindowTitle("Select Logo for: " + Unit(record.height, metric) + " x " +
                          Unit(record.width, metric) + " Labels");
    if (drive)
        drive(picker);
    else
        picker.exec();
    if (picker.result() != QDialog::Accepted) return false;
    labels::LabelKindRecord chosen = sheet_.Working();
    chosen.logoFile = parts_.globals.LogoFileName;
    chosen.printLogo = true;
    SaveKind(chosen);
    LayoutPreview();
    return true;
}

void TNewLabelForm::SaveKind(const labels::LabelKindRecord& record) {
    parts_.kinds.Kind(kind_) = record;
    parts_.kinds.SaveLabelKinds();
    // The cells take the new layout; what the sheet map assigned stays.
    std::vector<labels::LabelSheet::Assignment> kept;
    for (int cell = 1; cell <= sheet_.CellCount(); ++cell)
        kept.push_back(sheet_.AssignmentOf(cell));
    sheet_.BuildSheetCells(record, kind_);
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
        case MoveItem::None:
            break;
    }
    return nullptr;
}

bool TNewLabelForm::MoveAddress1Click() {
    Globals& g = parts_.globals;
    if (g.CenterLabelHorizontally || g.CenterLabelVertically) {
        if (parts_.dialogs.ShowMessage(
                {platform::MessageKind::Confirmation, platform::Buttons::OkCancel,
                 "Automatic positioning is in effect. \r\n\r\nDo you want to turn automatic "
                 "positioning off, so you can move the address?\r\n"}) !=
            platform::DialogResult::Ok)
            return false;
        g.CenterLabelHorizontally = false;
        g.CenterLabelVertically = false;
        if (parts_.saveSettings) parts_.saveSettings();
    }
    StartMove(MoveItem::Address);
    return true;
}

void TNewLabelForm::StartMove(MoveItem item) {
    QWidget* widget = MovedWidget(item);
    if (widget == nullptr) return;
    if (item == MoveItem::Logo) widget->show();
    moving_ = item;
    resizing_ = false;
    moveStart_ = widget->pos();
    mover_->SetResizing(false);
    mover_->AttachTo(widget);
}

void TNewLabelForm::ResizeLogo1Click() {
    StartMove(MoveItem::Logo);
    resizing_ = true;
    logoStart_ = logo_->size();
    mover_->SetResizing(true);
    mover_->SetColor(Qt::magenta);
}

void TNewLabelForm::MyStretchMove1MouseUp() {
    QWidget* widget = MovedWidget(moving_);
    if (widget == nullptr) return;
    const double pixelsPerInch = dpi_ * scale_;
    labels::LabelKindRecord record = sheet_.Working();
    if (resizing_) {
        record.logoWidth +=
            static_cast<float>((widget->width() - logoStart_.width()) / pixelsPerInch);
        record.logoHeight +=
            static_cast<float>((widget->height() - logoStart_.height()) / pixelsPerInch);
    } else {
        const QPoint moved = widget->pos() - moveStart_;
        const auto dx = static_cast<float>(moved.x() / pixelsPerInch);
        const auto dy = static_cast<float>(moved.y() / pixelsPerInch);
        labels::LabelTextBlock* block = moving_ == MoveItem::Address  ? &record.addressBlock
                                        : moving_ == MoveItem::Return ? &record.returnBlock
                                                                      : nullptr;
        if (block != nullptr) {
            block->x += dx;
            block->y += dy;
        } else {
            record.logoX += dx;
            record.logoY += dy;
        }
    }
    SaveKind(record);
    mover_->Detach();
    mover_->SetColor(Qt::red);
    moving_ = MoveItem::None;
    resizing_ = false;
    LayoutPreview();
}

// --- The address grid ---

void TNewLabelForm::FillGrid() {
    rowTags_.clear();
    rowCaptions_.clear();
    std::vector<std::vector<std::string>> lines;
    labels::LabelAddressSource& source = parts_.source;
    source.BeginWalk();
    while (!source.AtEnd()) {
        rowTags_.push_back(source.CurrentTagged());
        lines.push_back(source.CurrentLines());
        source.Next();
    }
    source.EndWalk();
    grid_->setRowCount(static_cast<int>(rowTags_.size()));
    for (int row = 0; row < static_cast<int>(rowTags_.size()); ++row) {
        const auto& address = lines[static_cast<std::size_t>(row)];
        QString caption;
        for (const std::string& line : address) {
            if (!caption.isEmpty()) caption += ", ";
            caption += QString::fromStdString(line);
        }
        auto* tag = new QTableWidgetItem(rowTags_[static_cast<std::size_t>(row)] ? "T" : "");
        auto* text = new QTableWidgetItem(caption);
        const QColor colour = rowTags_[static_cast<std::size_t>(row)] ? Qt::red : Qt::black;
        tag->setForeground(colour);
        text->setForeground(colour);
        grid_->setItem(row, 0, tag);
        grid_->setItem(row, 1, text);
    }
    grid_->setColumnWidth(0, 16);
}

int TNewLabelForm::GridRows() const {
    return static_cast<int>(rowTags_.size());
}

bool TNewLabelForm::RowTagged(int row) const {
    return row >= 0 && row < GridRows() && rowTags_[static_cast<std::size_t>(row)];
}

void TNewLabelForm::GridCellClick(int row, int column) {
    if (row < 0 || row >= GridRows()) return;
    if (column == 0) {
        if (parts_.setTag) parts_.setTag(row, !RowTagged(row));
        FillGrid();
        grid_->setCurrentCell(row, column);
        return;
    }
    labels::LabelAddressSource& source = parts_.source;
    source.BeginWalk();
    for (int i = 0; i < row && !source.AtEnd(); ++i) source.Next();
    std::vector<std::string> lines =
        source.AtEnd() ? std::vector<std::string>{} : source.CurrentLines();
    source.EndWalk();
    SetAddress(lines);
}

void TNewLabelForm::TagAllRecords(bool tagged) {
    if (!parts_.setTag) return;
    for (int row = 0; row < GridRows(); ++row) parts_.setTag(row, tagged);
    FillGrid();
}

void TNewLabelForm::InvertTags() {
    if (!parts_.setTag) return;
    for (int row = 0; row < GridRows(); ++row) parts_.setTag(row, !RowTagged(row));
    FillGrid();
}

// --- Printing ---

labels::LabelPrintOptions TNewLabelForm::PrintOptions() const {
    const Globals& g = parts_.globals;
    labels::LabelPrintOptions options;
    options.returnLines = LinesOf(*returnMemo_);
    options.returnAlignment = TNewLabelAlignment(*returnMemo_);
    options.addressAlignment = TNewLabelAlignment(*addressMemo_);
    options.centreHorizontally = g.CenterLabelHorizontally;
    options.centreVertically = g.CenterLabelVertically;
    options.printAddress = cbAddress_->isChecked();
    options.printBlankAddressLines = g.PrintBlankAddressLines;
    options.miniLabelFeed = g.MiniLabelFeed;
    options.labelPaperSize = paperSize_;
    options.useDeliveryPoint = g.UseDeliveryPoint;
    if (sheet_.Working().printLogo) options.logo = LogoImage(sheet_.Working().logoFile);
    return options;
}

labels::LabelJobResult TNewLabelForm::RunPrint(
    const std::function<labels::LabelJobResult(labels::LabelPrintJobs&,
                                               labels::LabelSheetPrinter&)>& job) {
    labels::LabelSheetPrinter printer(parts_.printer, barcode_);
    labels::LabelPrintJobs jobs(printer, parts_.dialogs, *this);
    return job(jobs, printer);
}

labels::LabelJobResult TNewLabelForm::PrintCMDClick() {
    if (!usable_) return labels::LabelJobResult::NothingPrinted;
    return RunPrint([this](labels::LabelPrintJobs& jobs, labels::LabelSheetPrinter&) {
        return jobs.PrintCurrentSheet(sheet_, PrintOptions());
    });
}

labels::LabelJobResult TNewLabelForm::PrintListCMDClick() {
    if (!usable_) return labels::LabelJobResult::NothingPrinted;
    const auto result = RunPrint([this](labels::LabelPrintJobs& jobs, labels::LabelSheetPrinter&) {
        ProgressOnFirstLabel progress(*this);
        return jobs.PrintEveryAddress(parts_.source, sheet_, PrintOptions(), &progress);
    });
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

std::optional<std::string> TNewLabelForm::AskSortField() {
    if (!parts_.askSortField) return std::string();
    return parts_.askSortField();
}

bool TNewLabelForm::ConfirmLabelPrint() {
    if (!parts_.globals.ConfirmLabelPrint || !parts_.confirmPrint) return true;
    return parts_.confirmPrint();
}

bool TNewLabelForm::ConfirmUpdateReferenceDates() {
    // PREFERENCES "Update Reference Date": 1 always, 2 never, otherwise ask.
    if (parts_.globals.UpdateReferenceDate == 1) return true;
    if (parts_.globals.UpdateReferenceDate == 2) return false;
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
