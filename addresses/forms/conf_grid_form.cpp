/*
 * Shows the captions of a grid's columns in a list and hands back the one the user picks. The
 * constructor fills the list through ListItemOf, which spells out a few very short captions, and
 * AcceptCMDClick turns the chosen item back with CaptionOf, so the caller sees the grid's own
 * caption. The result sits in caption_, which is written just before the dialog is accepted. The
 * shell supplies messages, help, character set and background.
 */
#include "addresses/forms/conf_grid_form.h"

#include "addresses/grid_layout.h"
#include "platform/dialogs.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include <array>
#include <utility>

namespace lks::addresses {

namespace {

// Captions too short to say what they are, and how the list shows them.
const std::array<std::pair<const char*, const char*>, 3> kExplained = {{
    {"T", "T  (Tag)"},
    {"ST", "ST  (State)"},
    {"I", "I  (Initial)"},
}};

}  // namespace

// Looks the caption up by exact, case-sensitive match: "ST" becomes "ST  (State)", while a caption
// without an entry, such as "City", comes back unchanged.
QString TConfGridForm::ListItemOf(const QString& caption) {
    for (const auto& [shortCaption, item] : kExplained)
        if (caption == QLatin1String(shortCaption)) return QString::fromLatin1(item);
    return caption;
}

// Reverses ListItemOf over the same table, so "ST  (State)" gives "ST" again. The two must keep
// sharing that table, or an explained item would be returned as if it were a caption.
QString TConfGridForm::CaptionOf(const QString& item) {
    for (const auto& [shortCaption, shown] : kExplained)
        if (item == QLatin1String(shown)) return QString::fromLatin1(shortCaption);
    return item;
}

TConfGridForm::TConfGridForm(const TGridObj& grid, TAddressFormShell& shell, QWidget* parent)
    : QDialog(parent), shell_(shell), list_(new QListWidget(this)) {
    setObjectName(QStringLiteral("ConfGridForm"));
    setWindowTitle(QStringLiteral("Configure Grid Columns"));
    auto* label = new QLabel(QStringLiteral("Select a Field"), this);
    label->setObjectName(QStringLiteral("Label1"));
    list_->setObjectName(QStringLiteral("lbFields"));
    auto* accept = new QPushButton(QStringLiteral(" &Accept "), this);
    accept->setObjectName(QStringLiteral("AcceptCMD"));
    auto* cancel = new QPushButton(QStringLiteral(" &Cancel "), this);
    cancel->setObjectName(QStringLiteral("CancelCMD"));
    // A push button in a QDialog is auto-default unless told otherwise, and Enter would then press
    // it.
    for (QPushButton* b : {accept, cancel}) b->setAutoDefault(false);
    auto* menu = new QMenuBar(this);
    QAction* help = menu->addAction(QStringLiteral("&Help"));
    help->setObjectName(QStringLiteral("Help1"));

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(accept);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->setMenuBar(menu);
    layout->addWidget(label);
    layout->addWidget(list_);
    layout->addLayout(buttons);

    for (int i = 0; i < TGridObj::kColumnCount; ++i)
        list_->addItem(ListItemOf(QString::fromStdString(grid.Column(i).Caption)));
    // Starts with a selection, so Accept works without a click in the list first.
    list_->setCurrentRow(0);

    connect(accept, &QPushButton::clicked, this, [this] { AcceptCMDClick(); });
    connect(cancel, &QPushButton::clicked, this, [this] { CancelCMDClick(); });
    connect(list_, &QListWidget::itemDoubleClicked, this, [this] { AcceptCMDClick(); });
    connect(help, &QAction::triggered, this, [this] { Help1Click(); });
}

void TConfGridForm::AcceptCMDClick() {
    const QList<QListWidgetItem*> selected = list_->selectedItems();
    // The selection can be empty, for instance after a Ctrl+click on the selected item; the dialog
    // then stays open and caption_ keeps its value.
    if (selected.isEmpty()) {
        shell_.Dialogs().ShowMessage(
            {platform::MessageKind::Information, platform::Buttons::Ok, "Select a Field First"});
        return;
    }
    // Stored before accept(), since a caller waiting on the dialog reads Caption() as soon as it
    // ends.
    caption_ = CaptionOf(selected.first()->text());
    accept();
}

void TConfGridForm::showEvent(QShowEvent* event) {
    shell_.ApplyCharSetToForm(*this);
    QDialog::showEvent(event);
}

void TConfGridForm::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    shell_.PaintFormGradient(painter, size());
}

}  // namespace lks::addresses
