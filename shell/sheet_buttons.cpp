/*
 * Captions and decorates the envelope, label-sheet and label-size choices of the shell's forms, in
 * US or metric terms. The setup functions look buttons up by object name and skip those a form
 * lacks. One table drives both the label-sheet buttons and the label-size items, and those items
 * go to a group's radio buttons by position. Apart from that, a panel can be laid over a memo and
 * hidden again.
 */
#include "shell/sheet_buttons.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

#include "shell/bitmap_resources.h"
#include "shell/core/envelope_label_services.h"
#include "shell/core/globals.h"
#include "shell/decimal_format.h"
#include "shell/glyph_names.h"
#include "shell/unit_conversions.h"

namespace lks::shell {

namespace {

using Kind = EnvelopeLabelServices;

// One row ties a button's object name to the label kind looked up for it, the sheet numbers for
// its hint and the suffix of its inch item.
struct SheetButton {
    const char* name;
    int kind;
    const char* usSheet;
    const char* metricSheet;
    const char* itemSuffix;
};

// Row order is the order of LabelSizeItems and so of the radio buttons: moving a row moves its
// choice. The two 5164 rows share their sheet numbers and differ in kind and suffix.
constexpr SheetButton kSheetButtons[] = {
    {"Label5267CMD", Kind::kKind5267, "5267", "7159", " (5267)"},
    {"Label5160CMD", Kind::kKind5160, "5160", "7160", " (5160)"},
    {"Label5161CMD", Kind::kKind5161, "5161", "7161", " (5161)"},
    {"Label5162CMD", Kind::kKind5162, "5162", "7162", " (5162)"},
    {"Label5197CMD", Kind::kKind5197, "5197", "7163", " (5197)"},
    {"Label5163CMD", Kind::kKind5163, "5163", "7164", " (5163)"},
    {"Label5164PCMD", Kind::kKind5164Portrait, "5164", "7166", " (5164P)"},
    {"Label5164LCMD", Kind::kKind5164Landscape, "5164", "7166", " (5164L)"},
};

// Falls back to "0.00" when FormatFixed gives no text, so an item has no gap where a number
// belongs.
QString Format2(long double value) {
    return FormatFixed(value, 2).value_or("0.00");
}

}  // namespace

QString StoredEnvelopeCaption(const Globals& globals, int number) {
    // Both tables are indexed by number - 1 and must keep the same length and order: number 2
    // reads PersonalCaption, or C6Caption in metric mode.
    static constexpr std::string Globals::*us[] = {
        &Globals::BusinessCaption, &Globals::PersonalCaption, &Globals::CatalogCaption,
        &Globals::InvitationCaption};
    static constexpr std::string Globals::*metric[] = {&Globals::DLCaption, &Globals::C6Caption,
                                                       &Globals::C5Caption, &Globals::C7Caption};
    // Must come before the indexing, since 0 or 5 would read outside the tables.
    if (number < 1 || number > 4) return {};
    const auto member = globals.MetricMode ? metric[number - 1] : us[number - 1];
    return QString::fromStdString(globals.*member);
}

void SetupEnvelopeButtons(QWidget& form, const Globals& globals,
                          const EnvelopeLabelServices& envelopes, const BitmapResources& bitmaps) {
    const char* names[] = {"BusinessCMD", "PersonalCMD", "CatalogCMD", "CardCMD"};
    for (int number = 1; number <= 4; ++number) {
        auto* button = form.findChild<QAbstractButton*>(names[number - 1]);
        if (button == nullptr) continue;
        QString caption = StoredEnvelopeCaption(globals, number);
        if (caption.isEmpty())
            caption = DefaultEnvelopeCaption(number, globals.MetricMode).value_or(QString());
        button->setText(caption);
        const auto size = envelopes.EnvelopeSizeOf(number);
        button->setIcon(bitmaps.Icon(EnvelopeGlyphName(size.width, size.height)));
    }
}

void SetupLabelSheetButtons(QWidget& form, const Globals& globals,
                            const EnvelopeLabelServices& labels, const BitmapResources& bitmaps) {
    const int unit = globals.MetricMode ? kUnitMillimetres : kUnitInches;
    for (const SheetButton& sheet : kSheetButtons) {
        auto* button = form.findChild<QAbstractButton*>(sheet.name);
        if (button == nullptr) continue;
        const auto kind = labels.LabelKindOf(sheet.kind);
        // Height comes first. A size for which InchesToUnitText gives nothing leaves its side of
        // the " x " blank.
        button->setText(InchesToUnitText(unit, kind.labelHeight).value_or(QString()) + " x " +
                        InchesToUnitText(unit, kind.labelWidth).value_or(QString()));
        QPixmap glyph = bitmaps.Bitmap(LabelSheetGlyphName(kind.columns, kind.rows));
        // A layout of columns and rows that has no bitmap of its own gets the unknown-sheet one.
        if (glyph.isNull()) glyph = bitmaps.Bitmap(kUnknownSheetBitmap);
        button->setIcon(glyph);
        button->setToolTip(QString("Default for this button is Avery ") +
                           (globals.MetricMode ? sheet.metricSheet : sheet.usSheet));
    }
}

QStringList LabelSizeItems(EnvelopeLabelServices& labels, bool metricMode) {
    labels.EnsureLabelKindsLoaded();
    QStringList items;
    for (const SheetButton& sheet : kSheetButtons) {
        const auto kind = labels.LabelKindOf(sheet.kind);
        // Sizes are held in inches, so only the metric branch multiplies. A kind 1 high and 4 wide
        // reads 1.00 " x 4.00 " plus the sheet suffix, or 25.40 mm x 101.60 mm without one.
        if (metricMode)
            items << Format2(kind.labelHeight * kMillimetresPerInch) + " mm x " +
                         Format2(kind.labelWidth * kMillimetresPerInch) + " mm";
        else
            items << Format2(kind.labelHeight) + " \" x " + Format2(kind.labelWidth) + " \"" +
                         sheet.itemSuffix;
    }
    return items;
}

void FillLabelSizeRadioGroup(QGroupBox& group, EnvelopeLabelServices& labels, bool metricMode) {
    const QStringList items = LabelSizeItems(labels, metricMode);
    // Radio buttons nested deeper are not touched. Buttons added by an earlier call are found
    // again here, so a repeated call adds none.
    QList<QRadioButton*> buttons =
        group.findChildren<QRadioButton*>(QString(), Qt::FindDirectChildrenOnly);
    // The new layout installs itself on the group, which then owns it; addWidget below needs one
    // to be there.
    if (group.layout() == nullptr) new QVBoxLayout(&group);
    while (buttons.size() < items.size()) {
        auto* button = new QRadioButton(&group);
        group.layout()->addWidget(button);
        buttons.append(button);
    }
    // The loop above has made sure of a button for each item. Buttons beyond the last item keep
    // their texts.
    for (qsizetype i = 0; i < items.size(); ++i) buttons[i]->setText(items[i]);
}

void ShowNoReturnCover(const QWidget& memo, QLabel& image, QWidget& panel, bool show) {
    if (!show) {
        panel.hide();
        return;
    }
    // A geometry is in the parent's coordinates, so the panel lands on the memo only when both
    // have the same parent.
    panel.setGeometry(memo.geometry());
    // setParent hides a widget and puts it at its new parent's origin, so the move and the show
    // have to follow it.
    if (image.parentWidget() != &panel) image.setParent(&panel);
    image.move(5, 5);
    image.show();
    panel.show();
    panel.raise();
}

}  // namespace lks::shell
