/*
 * Builds and edits a filter over the address fields, one row per field on two pages. MakePage
 * fills rows_, tying each row to its criterion's index in filter_. FieldButtonClick opens the
 * value dialog, which writes straight into filter_, while the Exclude boxes reach it only through
 * CopyExcludeBoxes when Apply, Save or Tag is pressed. Load and Save work with .flt files and
 * share the last file name in history_. The form closes with 1 for Apply and Save and with 4 for
 * Tag; the match and compare choices are read through the accessors at the end.
 */
#include "addresses/forms/get_filter_form.h"

#include "addresses/address_filter.h"
#include "addresses/field_names.h"
#include "addresses/forms/form_parts.h"
#include "addresses/forms/get_filter_data_form.h"
#include "addresses/forms/load_filter_form.h"
#include "platform/dialogs.h"
#include "platform/qt/screen_fit.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <filesystem>

namespace lks::addresses {

namespace {

namespace fs = std::filesystem;

// The fields of the two pages, in the order their rows stand.
constexpr std::array<std::string_view, 15> kFirstPage = {
    "CATEGORY", "LAST",     "FIRST",    "PREFIX", "SUFFIX", "TITLE", "DEPT",   "ORG",
    "ADDRESS1", "ADDRESS2", "ADDRESS3", "CITY",   "STATE",  "ZIP",   "COUNTRY"};
// These follow the 15 of the first page, so they take rows_ 15 to 32; adding a field to either
// page needs room for it in rows_.
constexpr std::array<std::string_view, 18> kSecondPage = {
    "DATA1", "DATA2", "DATA3",   "PHONE1",   "PHONE2",   "PHONE3",
    "FAX",   "FAX2",  "EMAIL",   "WEBSITE",  "KEYWORDS", "NOTE",
    "NOTE2", "TAG",   "ENTDATE", "LASTUSED", "MISCDATE", "MISCDATE2"};

constexpr std::string_view kExtension = ".flt";

// Joins the parts into an object name, so "btn" and "CITY" give "btnCITY".
QString Name(std::string_view prefix, std::string_view field) {
    return QString::fromStdString(std::string(prefix) + std::string(field));
}

}  // namespace

TGetFilterForm::TGetFilterForm(TFilterObj& filter, const TFldObj& fieldNames,
                               FilterHistory& history, TFilterFormShell& shell, QWidget* parent)
    : QDialog(parent),
      filter_(filter),
      fieldNames_(fieldNames),
      history_(history),
      shell_(shell),
      pages_(new QTabWidget(this)),
      match_(new QButtonGroup(this)),
      caseSensitive_(new QCheckBox(QStringLiteral("Case Sensitive"), this)),
      partialCompare_(nullptr) {
    setObjectName(QStringLiteral("GetFilterForm"));
    setWindowTitle(QStringLiteral("Larkspur   -  Filters"));
    pages_->setObjectName(QStringLiteral("PageControl1"));
    // The pages' rows of fields are the form's long part: on a short screen they scroll.
    pages_->addTab(new platform::FittingScrollArea(MakePage(kFirstPage, 0)),
                   QStringLiteral("Fields to Use in Filter"));
    pages_->addTab(
        new platform::FittingScrollArea(MakePage(kSecondPage, static_cast<int>(kFirstPage.size()))),
        QStringLiteral("More Fields "));
    pages_->setCurrentIndex(0);

    auto* matchGroup = new QGroupBox(this);
    matchGroup->setObjectName(QStringLiteral("rgMatch"));
    auto* matchLayout = new QVBoxLayout(matchGroup);
    auto* all = new QRadioButton(QStringLiteral("Must match all comparisons"), matchGroup);
    auto* any = new QRadioButton(QStringLiteral("Can match any one comparison"), matchGroup);
    // The ids matter: MatchAll() is true exactly when id 0 is checked.
    match_->addButton(all, 0);
    match_->addButton(any, 1);
    matchLayout->addWidget(all);
    matchLayout->addWidget(any);
    (filter_.MatchAll() ? all : any)->setChecked(true);

    // Hidden choices the caller copies into the table's filter options.
    caseSensitive_->setObjectName(QStringLiteral("cbCaseSensitive"));
    // Being hidden, the box stays unchecked unless code sets it, so the field dialogs normally get
    // caseSensitive false.
    caseSensitive_->setVisible(false);
    auto* compareGroup = new QGroupBox(this);
    compareGroup->setObjectName(QStringLiteral("rgCompare"));
    auto* compareLayout = new QVBoxLayout(compareGroup);
    // Null in the initializers and created here, because its parent compareGroup does not exist
    // before.
    partialCompare_ = new QRadioButton(QStringLiteral("Fields &start with value"), compareGroup);
    auto* exact = new QRadioButton(QStringLiteral("&Exact matches"), compareGroup);
    compareLayout->addWidget(partialCompare_);
    compareLayout->addWidget(exact);
    // With this checked and the group hidden, PartialCompare() returns true unless code changes
    // the choice.
    partialCompare_->setChecked(true);
    compareGroup->setVisible(false);

    auto* apply = MakeButton(*this, QStringLiteral(" &Apply Filter to List"), "ApplyCMD");
    auto* save = MakeButton(*this, QStringLiteral(" &Save and Apply"), "SaveCMD");
    auto* tag = MakeButton(*this, QStringLiteral(" &Tag Resulting Records "), "TagCMD");
    auto* cancel = MakeButton(*this, QStringLiteral(" &Cancel "), "CancelCMD");

    auto* menu = new QMenuBar(this);
    QAction* load = MakeMenuItem(*menu, QStringLiteral("&Load"), "Load1");
    QAction* saveItem = MakeMenuItem(*menu, QStringLiteral("Sa&ve"), "Save1");
    QAction* help = MakeMenuItem(*menu, QStringLiteral("&Help"), "Help1");

    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {apply, save, tag, cancel}) buttons->addWidget(b);
    auto* layout = new QVBoxLayout(this);
    layout->setMenuBar(menu);
    layout->addWidget(pages_);
    layout->addWidget(matchGroup);
    layout->addWidget(caseSensitive_);
    layout->addWidget(compareGroup);
    layout->addLayout(buttons);

    connect(apply, &QPushButton::clicked, this, [this] { ApplyCMDClick(); });
    connect(save, &QPushButton::clicked, this, [this] { SaveCMDClick(); });
    connect(saveItem, &QAction::triggered, this, [this] { SaveCMDClick(); });
    connect(tag, &QPushButton::clicked, this, [this] { TagCMDClick(); });
    connect(cancel, &QPushButton::clicked, this, [this] { CancelCMDClick(); });
    connect(load, &QAction::triggered, this, [this] { Load1Click(); });
    connect(help, &QAction::triggered, this, [this] { Help1Click(); });

    // Needs the rows from both MakePage calls, and comes before FitOnScreen so that the form is
    // fitted with its values in place.
    ShowCriteria();
    platform::FitOnScreen(*this);
}

QWidget* TGetFilterForm::MakePage(std::span<const std::string_view> fields, int firstRow) {
    auto* page = new QWidget(pages_);
    auto* grid = new QGridLayout(page);
    grid->addWidget(new QLabel(QStringLiteral("Starting Value"), page), 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Ending Value"), page), 0, 2);
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const std::string_view field = fields[i];
        FieldRow& row = rows_[static_cast<std::size_t>(firstRow) + i];
        // A negative index marks a field the filter has no criterion for; ShowRow,
        // FieldButtonClick and CopyExcludeBoxes skip such a row, though its widgets are still
        // built.
        row.criterion = filter_.IndexOfField(field);
        const int entry = fieldNames_.IndexOfFieldName(field);
        row.button =
            new QPushButton(QString::fromStdString(entry >= 0 ? fieldNames_.Entry(entry).DisplayName
                                                              : std::string(field)),
                            page);
        row.button->setObjectName(Name("btn", field));
        row.button->setAutoDefault(false);
        row.start = new QLabel(page);
        row.start->setObjectName(Name("lblStart", field));
        row.end = new QLabel(page);
        row.end->setObjectName(Name("lblEnd", field));
        row.exclude = new QCheckBox(QStringLiteral("Exclude"), page);
        row.exclude->setObjectName(Name("cbExclude", field));
        const int line = static_cast<int>(i) + 1;
        grid->addWidget(row.button, line, 0);
        grid->addWidget(row.start, line, 1);
        grid->addWidget(row.end, line, 2);
        grid->addWidget(row.exclude, line, 3);
        // The connection outlives this call, so the lambda captures its own string instead of the
        // view.
        const std::string name(field);
        connect(row.button, &QPushButton::clicked, this, [this, name] { FieldButtonClick(name); });
    }
    // A page shorter than its neighbour keeps its rows together at the top.
    grid->setRowStretch(static_cast<int>(fields.size()) + 1, 1);
    return page;
}

// withValues is false after a field dialog, because a tick in the Exclude box may not have reached
// the criterion yet and reloading it would wipe the user's choice. The box can be used only while
// the criterion is active.
void TGetFilterForm::ShowRow(FieldRow& row, bool withValues) {
    if (row.criterion < 0) return;
    const FilterCriterion& criterion = filter_.Criterion(row.criterion);
    if (withValues) {
        row.start->setText(QString::fromStdString(criterion.StartValue));
        row.end->setText(QString::fromStdString(criterion.EndValue));
        row.exclude->setChecked(criterion.Exclude);
    }
    row.exclude->setEnabled(criterion.Active);
}

void TGetFilterForm::ShowCriteria() {
    for (FieldRow& row : rows_) ShowRow(row, true);
}

void TGetFilterForm::showEvent(QShowEvent* event) {
    shell_.ApplyCharSetToForm(*this);
    QDialog::showEvent(event);
}

void TGetFilterForm::FieldButtonClick(std::string_view fieldName) {
    // The criterion is found by name among the rows, and the first match ends the search. Result 1
    // shows the values as stored, which can differ from those typed, for instance when an empty
    // end value took the start value; 3 clears them; anything else, such as cancelling, leaves the
    // labels alone.
    for (FieldRow& row : rows_) {
        if (row.criterion < 0 || filter_.Criterion(row.criterion).FieldName != fieldName) continue;
        TGetFilterDataForm dialog(filter_, row.criterion, fieldNames_, shell_, CaseSensitive(),
                                  this);
        const int result = dialog.exec();
        if (result == 1) {
            row.start->setText(QString::fromStdString(filter_.Criterion(row.criterion).StartValue));
            row.end->setText(QString::fromStdString(filter_.Criterion(row.criterion).EndValue));
        } else if (result == 3) {
            row.start->clear();
            row.end->clear();
        }
        // Accepting or resetting can change Active, which decides whether Exclude is enabled.
        ShowRow(row, false);
        return;
    }
}

// Must run before the filter is saved or handed back, since ticking a box changes nothing in
// filter_ by itself.
void TGetFilterForm::CopyExcludeBoxes() {
    for (const FieldRow& row : rows_)
        if (row.criterion >= 0) filter_.Criterion(row.criterion).Exclude = row.exclude->isChecked();
}

void TGetFilterForm::Show(const std::string& text) {
    shell_.Dialogs().ShowMessage({platform::MessageKind::Information, platform::Buttons::Ok, text});
}

void TGetFilterForm::ApplyCMDClick() {
    CopyExcludeBoxes();
    done(1);
}

void TGetFilterForm::TagCMDClick() {
    CopyExcludeBoxes();
    done(4);
}

void TGetFilterForm::SaveCMDClick() {
    CopyExcludeBoxes();
    if (filter_.IsEmpty()) {
        Show("no criteria to save");
        return;
    }
    const std::optional<fs::path> target = ChooseFilterFileToSave(
        shell_, history_.LastFilterName, kExtension,
        [this](const std::string& typed, const fs::path&) { history_.LastFilterName = typed; });
    // Without a chosen file the form stays open, but the Exclude choices have already been copied
    // into the filter.
    if (!target) return;
    filter_.SaveToFile(*target);
    done(1);
}

void TGetFilterForm::Load1Click() {
    TLoadFilterForm dialog(shell_, std::string(kExtension), history_.LastFilterName, this);
    if (dialog.exec() != 1) return;
    // A load that reports failure stops here, before the rows and the remembered name change.
    if (!filter_.LoadFromFile(dialog.FileName())) return;
    ShowCriteria();
    // Only the file name is remembered, without its folder: "filters/west.flt" gives "west.flt".
    history_.LastFilterName = fs::path(dialog.FileName()).filename().string();
}

bool TGetFilterForm::MatchAll() const {
    return match_->checkedId() == 0;
}

bool TGetFilterForm::CaseSensitive() const {
    return caseSensitive_->isChecked();
}

bool TGetFilterForm::PartialCompare() const {
    return partialCompare_->isChecked();
}

}  // namespace lks::addresses
