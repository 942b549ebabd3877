/*
 * Lets the user pick one field, up to five values and two match options, and leaves the result for
 * the caller to read. Each value row holds a text box, a category list and a date picker, of which
 * FieldClick shows the one that suits the field. The text boxes are the common store:
 * SearchCMDClick copies the other kinds into them, and Values reads nothing else. Button ids are
 * indexes into QuickFilterFields, and the shell keeps the chosen ids between uses. Saving and
 * loading pass the same choices through a file.
 */
#include "addresses/forms/quick_filter_form.h"

#include "addresses/address_filter.h"
#include "addresses/config_store_file.h"
#include "addresses/field_names.h"
#include "addresses/forms/date_picker.h"
#include "addresses/forms/form_parts.h"
#include "addresses/forms/load_filter_form.h"
#include "addresses/quick_filter.h"
#include "addresses/short_string_slot.h"
#include "platform/dialogs.h"
#include "platform/qt/screen_fit.h"
#include "platform/text_case.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>
#include <filesystem>

namespace lks::addresses {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kExtension = ".qfl";

QString Numbered(const char* prefix, std::size_t i) {
    // Object names count from 1 while the arrays count from 0, so index 0 with "Edit" gives
    // "Edit1".
    return QString::fromLatin1(prefix) + QString::number(static_cast<int>(i) + 1);
}

// Button ids follow the order of the captions, starting at 0. These ids are stored, written to
// filter files and tested by Exclude, so reordering captions changes the meaning of saved choices.
// With two columns, id 0 lands in row 0, column 0 and id 1 beside it.
QButtonGroup* RadioGroup(QWidget& owner, const char* name, const QString& title,
                         std::initializer_list<const char*> captions, int columns, QLayout& into) {
    auto* box = new QGroupBox(title, &owner);
    box->setObjectName(QString::fromLatin1(name));
    auto* grid = new QGridLayout(box);
    auto* group = new QButtonGroup(box);
    int id = 0;
    for (const char* caption : captions) {
        auto* button = new QRadioButton(QString::fromLatin1(caption), box);
        grid->addWidget(button, id / columns, id % columns);
        group->addButton(button, id++);
    }
    into.addWidget(box);
    return group;
}

void Check(QButtonGroup& group, int id) {
    // An id without a button, such as -1 or an out-of-range value from a file, leaves the present
    // choice alone. Checking a button from code does not emit idClicked, so a caller that changes
    // the field must also call FieldClick.
    if (QAbstractButton* button = group.button(id)) button->setChecked(true);
}

}  // namespace

TQuickFilterForm::TQuickFilterForm(const TFldObj& fieldNames, FilterHistory& history,
                                   TFilterFormShell& shell, QWidget* parent)
    : QDialog(parent),
      fieldNames_(fieldNames),
      history_(history),
      shell_(shell),
      directions_(new QLabel(this)) {
    setObjectName(QStringLiteral("QuickFilterForm"));
    setWindowTitle(QStringLiteral("Quick Filter"));
    QWidget* panel = shell_.CreateGradientPanel(*this);
    panel->setObjectName(QStringLiteral("GradPanel1"));
    auto* panelLayout = new QVBoxLayout(panel);
    directions_->setObjectName(QStringLiteral("Label1"));
    panelLayout->addWidget(directions_);

    auto* fieldBox = new QGroupBox(QStringLiteral(" Search Field "), panel);
    fieldBox->setObjectName(QStringLiteral("rgFields"));
    // The two columns of fields are the form's long part: on a short screen they scroll.
    auto* fieldList = new QWidget;
    auto* fieldGrid = new QGridLayout(fieldList);
    fieldGrid->setContentsMargins(0, 0, 0, 0);
    fields_ = new QButtonGroup(fieldBox);
    const std::span<const std::string_view> entries = QuickFilterFields();
    // Rounded up so that two columns hold an odd number of fields. With 7 entries, half is 4:
    // entries 0 to 3 fill the left column, and entry 5 goes to row 1 of the right one.
    const int half = static_cast<int>((entries.size() + 1) / 2);
    for (int i = 0; i < static_cast<int>(entries.size()); ++i) {
        auto* button = new QRadioButton(fieldList);
        fieldGrid->addWidget(button, i % half, i / half);
        // The id must stay the entry's index in QuickFilterFields, because KindOf and
        // SelectedFieldName look the field up by it.
        fields_->addButton(button, i);
    }
    auto* fieldBoxLayout = new QVBoxLayout(fieldBox);
    fieldBoxLayout->addWidget(new platform::FittingScrollArea(fieldList, fieldBox));
    panelLayout->addWidget(fieldBox);

    auto* inputs = new QVBoxLayout;
    const dataset::TFormatSettings format = shell_.DateFormat();
    for (std::size_t i = 0; i < edits_.size(); ++i) {
        edits_[i] = new QLineEdit(panel);
        edits_[i]->setObjectName(Numbered("Edit", i));
        // The last search's values come back as plain text, whatever kind of field they were
        // entered for.
        edits_[i]->setText(QString::fromStdString(history_.LastQuickSearchValues[i]));
        combos_[i] = new QComboBox(panel);
        combos_[i]->setObjectName(Numbered("ComboBox", i));
        combos_[i]->setEditable(true);
        dates_[i] = new TDatePicker(format, panel);
        dates_[i]->setObjectName(Numbered("DateEdit", i));
        auto* row = new QHBoxLayout;
        // All three inputs share the row; FieldClick hides two of them, so they take up one place
        // on screen.
        row->addWidget(edits_[i]);
        row->addWidget(combos_[i]);
        row->addWidget(dates_[i]);
        inputs->addLayout(row);
    }
    panelLayout->addLayout(inputs);
    match_ = RadioGroup(*panel, "rgMatch", QString(),
                        {"Exact match", "Field starts with value", "Field includes value"}, 1,
                        *panelLayout);
    include_ = RadioGroup(*panel, "rgInclude", QString(), {"Include", "Exclude"}, 2, *panelLayout);

    auto* search = MakeButton(*panel, QStringLiteral(" &Search "), "SearchCMD");
    auto* cancel = MakeButton(*panel, QStringLiteral(" &Cancel "), "CancelCMD");
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(search);
    buttons->addWidget(cancel);
    panelLayout->addLayout(buttons);

    auto* menu = new QMenuBar(this);
    QAction* load = MakeMenuItem(*menu, QStringLiteral("&Load"), "Load1");
    QAction* save = MakeMenuItem(*menu, QStringLiteral("&Save"), "Save1");
    QAction* help = MakeMenuItem(*menu, QStringLiteral("&Help"), "Help1");
    auto* layout = new QVBoxLayout(this);
    layout->setMenuBar(menu);
    layout->addWidget(panel);

    connect(fields_, &QButtonGroup::idClicked, this, [this](int id) { FieldClick(id); });
    connect(search, &QPushButton::clicked, this, [this] { SearchCMDClick(); });
    connect(cancel, &QPushButton::clicked, this, [this] { CancelCMDClick(); });
    connect(load, &QAction::triggered, this, [this] { Load1Click(); });
    connect(save, &QAction::triggered, this, [this] { Save1Click(); });
    connect(help, &QAction::triggered, this, [this] { Help1Click(); });
    // Sized with the field names in the buttons; showing fills them in again.
    ShowFieldNames();
    platform::FitOnScreen(*this);
}

void TQuickFilterForm::ShowFieldNames() {
    const std::span<const std::string_view> entries = QuickFilterFields();
    for (int i = 0; i < static_cast<int>(entries.size()); ++i) {
        // A field missing from the name table gives a negative index, and its button then shows
        // the internal name instead of a display name.
        const int entry = fieldNames_.IndexOfFieldName(entries[static_cast<std::size_t>(i)]);
        fields_->button(i)->setText(
            QString::fromStdString(entry >= 0 ? fieldNames_.Entry(entry).DisplayName
                                              : std::string(entries[static_cast<std::size_t>(i)])));
    }
}

// Runs each time the form is shown, so names, categories and stored choices are fresh. The radio
// buttons are set before the base call, and the inputs are arranged after it.
void TQuickFilterForm::showEvent(QShowEvent* event) {
    shell_.ApplyCharSetToForm(*this);
    const QuickFilterPositions stored = shell_.ReadQuickSearchPositions();
    const std::span<const std::string_view> entries = QuickFilterFields();
    ShowFieldNames();
    const QStringList categories = shell_.CategoryItems();
    for (QComboBox* combo : combos_) {
        combo->clear();
        combo->addItems(categories);
        // Filling an empty combo box selects its first item. Clearing the selection leaves the box
        // blank, so a category the user did not choose cannot pass as a search value.
        combo->setCurrentIndex(-1);
    }
    // A stored index outside the list, including -1 for no choice, falls back to the first field;
    // the two option groups rely on Check to ignore bad ids.
    const int field =
        stored.SelectedField >= 0 && stored.SelectedField < static_cast<int>(entries.size())
            ? stored.SelectedField
            : 0;
    Check(*fields_, field);
    Check(*include_, stored.IncludeOrExclude);
    Check(*match_, stored.MatchCriteria);
    QDialog::showEvent(event);
    // Checking the button above did not trigger the click handler, so this call is what shows the
    // matching inputs, sets the directions and gives the first input the focus.
    FieldClick(field);
}

TQuickFilterForm::InputKind TQuickFilterForm::KindOf(int entry) const {
    const std::span<const std::string_view> entries = QuickFilterFields();
    // No checked button gives -1, which counts as text, so callers can pass checkedId without
    // testing it.
    if (entry < 0 || entry >= static_cast<int>(entries.size())) return InputKind::Text;
    const std::string_view field = entries[static_cast<std::size_t>(entry)];
    if (field == "CATEGORY") return InputKind::Category;
    return IsDateField(field) ? InputKind::Date : InputKind::Text;
}

// Serves real clicks, showEvent and LoadFromFile. For a click the button is already checked; for
// the others the first line selects it. Switching kind hides inputs without clearing them, so what
// was typed is still there on switching back.
void TQuickFilterForm::FieldClick(int entry) {
    Check(*fields_, entry);
    const InputKind kind = KindOf(entry);
    QAbstractButton* button = fields_->button(entry);
    directions_->setText(kind == InputKind::Category
                             ? QStringLiteral("Select a Category")
                             : QStringLiteral("Type in values for the ") +
                                   (button != nullptr ? button->text() : QString()));
    for (std::size_t i = 0; i < edits_.size(); ++i) {
        edits_[i]->setVisible(kind == InputKind::Text);
        combos_[i]->setVisible(kind == InputKind::Category);
        dates_[i]->setVisible(kind == InputKind::Date);
    }
    // The casts give the three pointer types a common one, which the conditional expression needs.
    QWidget* first = kind == InputKind::Category ? static_cast<QWidget*>(combos_[0])
                     : kind == InputKind::Date   ? static_cast<QWidget*>(dates_[0])
                                                 : static_cast<QWidget*>(edits_[0]);
    first->setFocus();
}

// Reads the inputs that fit the checked field, unlike Values, which reads the text boxes whatever
// the field is. Saving needs this version because it does not copy the inputs first.
std::array<std::string, 5> TQuickFilterForm::InputTexts() const {
    std::array<std::string, 5> texts;
    const InputKind kind = KindOf(fields_->checkedId());
    for (std::size_t i = 0; i < texts.size(); ++i) {
        switch (kind) {
            case InputKind::Category:
                texts[i] = combos_[i]->currentText().toStdString();
                break;
            case InputKind::Date:
                texts[i] = dates_[i]->Text();
                break;
            case InputKind::Text:
                texts[i] = edits_[i]->text().toStdString();
                break;
        }
    }
    return texts;
}

// Writes to the inputs of the field checked at this moment, so the field must be selected first.
// Otherwise dates, for example, could end up in hidden text boxes.
void TQuickFilterForm::SetInputTexts(const std::array<std::string, 5>& texts) {
    const InputKind kind = KindOf(fields_->checkedId());
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const QString text = QString::fromStdString(texts[i]);
        switch (kind) {
            case InputKind::Category:
                combos_[i]->setCurrentText(text);
                break;
            case InputKind::Date:
                dates_[i]->SetText(texts[i]);
                break;
            case InputKind::Text:
                edits_[i]->setText(text);
                break;
        }
    }
}

void TQuickFilterForm::Show(const std::string& text) {
    shell_.Dialogs().ShowMessage({platform::MessageKind::Information, platform::Buttons::Ok, text});
}

void TQuickFilterForm::SearchCMDClick() {
    // Category and date inputs are copied into the text boxes because Values and the check below
    // read those. A category "Friends" in the first list thus becomes the text of the first box.
    // Text fields are already in place.
    if (KindOf(fields_->checkedId()) != InputKind::Text) {
        const std::array<std::string, 5> texts = InputTexts();
        for (std::size_t i = 0; i < texts.size(); ++i)
            edits_[i]->setText(QString::fromStdString(texts[i]));
    }
    // The first value is required even if later boxes are filled; the form stays open for another
    // try.
    if (edits_[0]->text().isEmpty()) {
        Show(" Enter a value to search for");
        return;
    }
    // Stored before closing and on this path alone, so a cancelled form keeps the previous
    // search's values.
    history_.LastQuickSearchValues = Values();
    done(1);
}

// Search and Cancel both end here, as does Escape through QDialog's reject, so the positions of
// the buttons are kept even when no search is made.
void TQuickFilterForm::done(int result) {
    shell_.WriteQuickSearchPositions(
        {fields_->checkedId(), include_->checkedId(), match_->checkedId()});
    QDialog::done(result);
}

void TQuickFilterForm::Save1Click() {
    const std::array<std::string, 5> texts = InputTexts();
    // One filled input of the five is enough to save, whereas a search insists on the first.
    if (std::all_of(texts.begin(), texts.end(), [](const std::string& t) { return t.empty(); })) {
        Show("no criteria to save");
        return;
    }
    // The callback keeps the bare file name without its folder, and the next save or load dialog
    // receives that name. With no target chosen, nothing is written.
    const std::optional<fs::path> target =
        ChooseFilterFileToSave(shell_, history_.LastQuickFilterName, kExtension,
                               [this](const std::string&, const fs::path& file) {
                                   history_.LastQuickFilterName = file.filename().string();
                               });
    if (!target) return;
    QuickFilterFile file;
    file.FieldName = SelectedFieldName();
    file.IncludeOrExclude = include_->checkedId();
    file.MatchCriteria = match_->checkedId();
    file.Values = texts;
    std::string bytes;
    try {
        // The bytes are complete before the file is touched, so a formatting error shows its
        // message and leaves an existing file as it was.
        bytes = file.Format();
    } catch (const std::exception& e) {
        Show(e.what());
        return;
    }
    WriteConfigStore(*target, bytes, shell_.Dialogs());
}

void TQuickFilterForm::Load1Click() {
    TLoadFilterForm dialog(shell_, std::string(kExtension), history_.LastQuickFilterName, this);
    // Any result but 1 means no file was picked, and the form keeps its contents.
    if (dialog.exec() != 1) return;
    LoadFromFile(dialog.FileName());
}

void TQuickFilterForm::LoadFromFile(const std::string& path) {
    QuickFilterFile file;
    try {
        const std::optional<std::string> bytes = ReadConfigStore(path);
        // A file that yields no bytes is turned into the same exception as a malformed one, so
        // both end in one message. Parsing fills a local object, so the widgets are not touched
        // before it succeeds.
        if (!bytes) throw InvalidQuickFilterFile();
        file = QuickFilterFile::Parse(*bytes);
    } catch (const std::exception&) {
        Show(std::string(kInvalidQuickFilterFile));
        return;
    }
    const std::span<const std::string_view> entries = QuickFilterFields();
    for (int i = 0; i < static_cast<int>(entries.size()); ++i) {
        // The comparison ignores ASCII case, so a file with "category" selects CATEGORY. A name
        // that matches no entry leaves the field selection as it is.
        if (platform::EqualsIgnoringAsciiCase(entries[static_cast<std::size_t>(i)],
                                              file.FieldName)) {
            // Must come before SetInputTexts, which picks its target inputs by the checked field.
            FieldClick(i);
            break;
        }
    }
    // Both options may be absent from a file; the form then keeps its current setting for them.
    if (file.IncludeOrExclude) Check(*include_, *file.IncludeOrExclude);
    if (file.MatchCriteria) Check(*match_, *file.MatchCriteria);
    SetInputTexts(file.Values);
}

std::string TQuickFilterForm::SelectedFieldName() const {
    const std::span<const std::string_view> entries = QuickFilterFields();
    const int id = fields_->checkedId();
    if (id < 0 || id >= static_cast<int>(entries.size())) return {};
    return std::string(entries[static_cast<std::size_t>(id)]);
}

// For category and date fields these boxes hold the entered values after SearchCMDClick has copied
// them, so read this once the form has ended with 1.
std::array<std::string, 5> TQuickFilterForm::Values() const {
    std::array<std::string, 5> values;
    for (std::size_t i = 0; i < values.size(); ++i) values[i] = edits_[i]->text().toStdString();
    return values;
}

std::uint8_t TQuickFilterForm::MatchMode() const {
    // With nothing checked the id is -1, which would become 255 in the unsigned byte; the lower
    // bound turns it into 0, the exact match.
    return static_cast<std::uint8_t>(std::max(0, match_->checkedId()));
}

bool TQuickFilterForm::Exclude() const {
    // Id 1 is the second caption, "Exclude". No choice at all counts as including.
    return include_->checkedId() == 1;
}

void TQuickFilterForm::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    shell_.PaintFormGradient(painter, size());
}

}  // namespace lks::addresses
