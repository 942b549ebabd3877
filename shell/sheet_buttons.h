#pragma once

#include <QString>
#include <QStringList>

class QGroupBox;
class QLabel;
class QWidget;

namespace lks::shell {

class BitmapResources;
class EnvelopeLabelServices;
struct Globals;

// The stored caption of envelope button 1 to 4 ("ENVELOPE CAPTIONS", US or metric key); empty
// for another number.
QString StoredEnvelopeCaption(const Globals& globals, int number);

// Sets the caption and glyph of the form's envelope buttons "BusinessCMD", "PersonalCMD",
// "CatalogCMD" and "CardCMD" (envelopes 1 to 4): the stored caption, else the built-in one,
// and the glyph for the stored envelope's size.
void SetupEnvelopeButtons(QWidget& form, const Globals& globals,
                          const EnvelopeLabelServices& envelopes, const BitmapResources& bitmaps);

// Sets the caption (label height " x " width in the display unit), glyph and hint
// ("Default for this button is Avery " + the sheet number) of the form's label-sheet buttons.
void SetupLabelSheetButtons(QWidget& form, const Globals& globals,
                            const EnvelopeLabelServices& labels, const BitmapResources& bitmaps);

// The eight items of the label-size choice: each stored kind's height and width, in inches
// with the sheet number, or in millimetres.
QStringList LabelSizeItems(EnvelopeLabelServices& labels, bool metricMode);

// Sets the texts of the group's radio buttons to LabelSizeItems, adding buttons up to eight.
void FillLabelSizeRadioGroup(QGroupBox& group, EnvelopeLabelServices& labels, bool metricMode);

// Covers the memo with the panel (the image at 5, 5 inside it) when show, else hides the panel.
void ShowNoReturnCover(const QWidget& memo, QLabel& image, QWidget& panel, bool show);

}  // namespace lks::shell
