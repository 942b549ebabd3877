/*
 * Lets the user split the report fields between an available and a chosen list and set the options
 * of the record reports. The constructor fills both lists from the config folder; buttons, double
 * clicks and drops then carry entries across, and SetButtons follows the selection and the row
 * counts. Option changes go straight into the caller's RecordReportOptions, while the two field
 * lists are written back in ExportCMDClick. The caller runs the dialog and reads ChosenFields
 * before destroying it.
 */
#include "reports/forms/report_fields_form.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <filesystem>
#include <span>

#include "addresses/field_names.h"
#include "platform/dialogs.h"
#include "platform/qt/form_gradient.h"
#include "reports/report_field_lists.h"

namespace lks::reports {

namespace {

// Both lists get the same setup, because entries travel in both directions. Sorting puts an
// incoming entry in its alphabetical place, so the spot where it is dropped does not matter.
QListWidget* MakeList(const char* name, QWidget* parent) {
    auto* list = new QListWidget(parent);
    list->setObjectName(name);
    list->setSortingEnabled(true);
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list->setDragDropMode(QAbstractItemView::DragDrop);
    // Moving instead of copying takes a dropped entry out of the list it came from, so the field
    // does not end up in both.
    list->setDefaultDropAction(Qt::MoveAction);
    return list;
}

QPushButton* MakeButton(const char* name, const char* caption, QWidget* parent) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(name);
    return button;
}

// The text is white because paintEvent puts a gradient behind the widgets.
QLabel* WhiteLabel(const char* text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setStyleSheet("color: white");
    return label;
}

}  // namespace

// names, dialogs and options are kept as references and have to live as long as the form. The
// lists and arrow buttons are created in the initializer list, so they exist before FillFieldLists
// and SetButtons use them.
TReptFieldsForm::TReptFieldsForm(const addresses::TFldObj& names, platform::Dialogs& dialogs,
                                 std::string configDir, RecordReportOptions& options,
                                 QWidget* parent)
    : QDialog(parent),
      names_(names),
      dialogs_(dialogs),
      configDir_(std::move(configDir)),
      options_(options),
      srcList_(MakeList("SrcList", this)),
      destList_(MakeList("DestList", this)),
      incBtn_(MakeButton("IncBtn", ">", this)),
      incAllBtn_(MakeButton("IncAllBtn", ">>", this)),
      exclBtn_(MakeButton("ExclBtn", "<", this)),
      exclAllBtn_(MakeButton("ExclAllBtn", "<<", this)) {
    setObjectName("ReptFieldsForm");
    setWindowTitle("Export Address Data");
    auto* grid = new QGridLayout(this);
    grid->addWidget(WhiteLabel("Available Fields", this), 0, 0);
    grid->addWidget(WhiteLabel("Report Fields", this), 0, 2);
    grid->addWidget(srcList_, 1, 0);
    auto* arrows = new QVBoxLayout;
    arrows->addStretch();
    for (QPushButton* button : {incBtn_, incAllBtn_, exclBtn_, exclAllBtn_})
        arrows->addWidget(button);
    arrows->addStretch();
    grid->addLayout(arrows, 1, 1);
    grid->addWidget(destList_, 1, 2);

    auto* printBlank = new QCheckBox("Print Blank Lines", this);
    printBlank->setObjectName("cbPrintBlank");
    // The stored value is set before toggled is connected, so the setup does not write back to
    // options_.
    printBlank->setChecked(options_.PrintBlankLines);
    auto* pageBreak = new QCheckBox("Two records per Page", this);
    pageBreak->setObjectName("cbPageBreak");
    pageBreak->setChecked(options_.TwoPerPage);
    auto* useTags = new QCheckBox(" Use Tagged records Only", this);
    useTags->setObjectName("cbrptUseTags");
    useTags->setChecked(options_.TaggedOnly);
    for (QCheckBox* box : {printBlank, pageBreak, useTags}) box->setStyleSheet("color: white");
    // From here on a click changes the caller's options at once, and Cancel does not restore the
    // earlier values.
    connect(printBlank, &QCheckBox::toggled, this,
            [this](bool on) { options_.PrintBlankLines = on; });
    connect(pageBreak, &QCheckBox::toggled, this, [this](bool on) { options_.TwoPerPage = on; });
    connect(useTags, &QCheckBox::toggled, this, [this](bool on) { options_.TaggedOnly = on; });
    auto* notes = new QGroupBox(" Note Printing Options ", this);
    notes->setObjectName("rgNotePrintOptions");
    notes->setStyleSheet("color: white");
    auto* noteLayout = new QVBoxLayout(notes);
    auto* noteGroup = new QButtonGroup(notes);
    const char* choices[] = {"Don't Print Note", "Print First Paragraph",
                             "Print First 420 Characters", "Print Entire Note"};
    // The index is both the button id and the NoteOption value, so choices must keep the order of
    // the enum: a click on "Print First 420 Characters" has id 2 and stores the NoteOption with
    // value 2.
    for (int i = 0; i < 4; ++i) {
        auto* radio = new QRadioButton(choices[i], notes);
        radio->setChecked(static_cast<int>(options_.Note) == i);
        noteGroup->addButton(radio, i);
        noteLayout->addWidget(radio);
    }
    connect(noteGroup, &QButtonGroup::idClicked, this,
            [this](int id) { options_.Note = static_cast<NoteOption>(id); });
    auto* optionsColumn = new QVBoxLayout;
    for (QCheckBox* box : {printBlank, pageBreak, useTags}) optionsColumn->addWidget(box);
    optionsColumn->addWidget(notes);
    grid->addLayout(optionsColumn, 1, 3);

    auto* display = MakeButton("ExportCMD", "&Display Report", this);
    auto* cancel = MakeButton("CancelCMD", "&Cancel", this);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(display);
    buttons->addWidget(cancel);
    grid->addLayout(buttons, 2, 0, 1, 4);

    connect(incBtn_, &QPushButton::clicked, this, &TReptFieldsForm::IncBtnClick);
    connect(incAllBtn_, &QPushButton::clicked, this, &TReptFieldsForm::IncAllBtnClick);
    connect(exclBtn_, &QPushButton::clicked, this, &TReptFieldsForm::ExclBtnClick);
    connect(exclAllBtn_, &QPushButton::clicked, this, &TReptFieldsForm::ExclAllBtnClick);
    connect(display, &QPushButton::clicked, this, &TReptFieldsForm::ExportCMDClick);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // A plain double click selects its row first, so the move works on the selection just as the
    // arrow button does.
    connect(srcList_, &QListWidget::itemDoubleClicked, this, [this] { IncBtnClick(); });
    connect(destList_, &QListWidget::itemDoubleClicked, this, [this] { ExclBtnClick(); });
    for (QListWidget* list : {srcList_, destList_}) {
        connect(list, &QListWidget::itemSelectionChanged, this, &TReptFieldsForm::SetButtons);
        // A drop does not pass through MoveItems; the row signals of the models are what refreshes
        // the buttons after one.
        connect(list->model(), &QAbstractItemModel::rowsInserted, this,
                &TReptFieldsForm::SetButtons);
        connect(list->model(), &QAbstractItemModel::rowsRemoved, this,
                &TReptFieldsForm::SetButtons);
    }
    FillFieldLists();
    resize(640, 380);
}

// Reads the entries in the order shown, which is alphabetical since the list sorts itself, not the
// order in which they were moved. An empty list gives an empty vector.
std::vector<std::string> TReptFieldsForm::ChosenFields() const {
    std::vector<std::string> chosen;
    chosen.reserve(static_cast<std::size_t>(destList_->count()));
    for (int i = 0; i < destList_->count(); ++i)
        chosen.push_back(destList_->item(i)->text().toStdString());
    return chosen;
}

void TReptFieldsForm::FillFieldLists() {
    srcList_->clear();
    destList_->clear();
    const ReportFieldLists lists = LoadReportFieldLists(configDir_, names_);
    for (const std::string& name : lists.Available) srcList_->addItem(QString::fromStdString(name));
    for (const std::string& name : lists.Chosen) destList_->addItem(QString::fromStdString(name));
    // Clearing a list resets its model without a rowsRemoved signal, so the buttons need this call
    // when the loaded lists are empty.
    SetButtons();
}

void TReptFieldsForm::MoveItems(QListWidget& from, QListWidget& to, bool all) {
    // Goes from the last row up, because takeItem shifts the rows after it: with rows 1 and 3
    // selected, taking 3 first leaves row 1 in place. takeItem releases the item and addItem hands
    // it to the other list, so nothing is deleted here.
    for (int i = from.count() - 1; i >= 0; --i) {
        if (!all && !from.item(i)->isSelected()) continue;
        to.addItem(from.takeItem(i));
    }
    SetButtons();
}

void TReptFieldsForm::IncBtnClick() {
    MoveItems(*srcList_, *destList_, false);
}
void TReptFieldsForm::IncAllBtnClick() {
    MoveItems(*srcList_, *destList_, true);
}
void TReptFieldsForm::ExclBtnClick() {
    MoveItems(*destList_, *srcList_, false);
}
void TReptFieldsForm::ExclAllBtnClick() {
    MoveItems(*destList_, *srcList_, true);
}

// A single arrow needs a selection in its source list; a double arrow needs just one entry there.
void TReptFieldsForm::SetButtons() {
    incBtn_->setEnabled(srcList_->count() > 0 && !srcList_->selectedItems().isEmpty());
    incAllBtn_->setEnabled(srcList_->count() > 0);
    exclBtn_->setEnabled(destList_->count() > 0 && !destList_->selectedItems().isEmpty());
    exclAllBtn_->setEnabled(destList_->count() > 0);
}

void TReptFieldsForm::ExportCMDClick() {
    if (destList_->count() == 0) {
        dialogs_.ShowMessage(
            {platform::MessageKind::Information, platform::Buttons::Ok, "no fields selected"});
        return;
    }
    std::vector<std::string> available;
    available.reserve(static_cast<std::size_t>(srcList_->count()));
    for (int i = 0; i < srcList_->count(); ++i)
        available.push_back(srcList_->item(i)->text().toStdString());
    const std::filesystem::path dir(configDir_);
    // The report takes the chosen fields as they are; only keeping them for next time failed.
    const auto save = [this](const std::filesystem::path& file, std::span<const std::string> list) {
        if (!SaveReportFieldList(file, list, names_))
            dialogs_.ShowMessage({platform::MessageKind::Error, platform::Buttons::Ok,
                                  "can't make " + file.string()});
    };
    // Both lists are written, so that the next FillFieldLists can restore the same split. A failed
    // first save does not keep the second from being tried.
    save(dir / kAvailableFieldsFile, available);
    save(dir / kChosenFieldsFile, ChosenFields());
    accept();
}

void TReptFieldsForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    SetButtons();
}

void TReptFieldsForm::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    platform::PaintBlueFormGradient(painter, size());
}

}  // namespace lks::reports
