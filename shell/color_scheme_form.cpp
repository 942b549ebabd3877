/*
 * Offers the colour schemes as radio buttons and shows the effect of each click at once. A click
 * stores the scheme number in the globals, derives the colours from it, has the program recoloured
 * through the callback and then repaints this dialog from the same globals. The globals and the
 * settings file are held by reference, so both must outlive the dialog.
 */
#include "shell/color_scheme_form.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "platform/qt/qt_color.h"
#include "shell/core/color_scheme.h"
#include "shell/core/settings_writers.h"
#include "shell/grad_panel.h"

namespace lks::shell {

TColorSchemeForm::TColorSchemeForm(Globals& globals, const SettingsFile& settings,
                                   std::function<void()> applyColorScheme, QWidget* parent)
    : QDialog(parent),
      globals_(globals),
      settings_(settings),
      applyColorScheme_(std::move(applyColorScheme)) {
    setWindowTitle("Select a Color Scheme");
    setFixedSize(290, 225);

    GradPanel1 = new TGradPanel(this);
    GradPanel1->setGeometry(rect());
    Panel1 = new QWidget(GradPanel1);
    Panel1->setGeometry(18, 22, 253, 181);
    // Without this the panel would not paint its Window colour, and the gradient behind it would
    // show through.
    Panel1->setAutoFillBackground(true);

    rgColorScheme = new QGroupBox("  Color Scheme ", Panel1);
    rgColorScheme->setGeometry(14, 10, 225, 118);
    auto* layout = new QVBoxLayout(rgColorScheme);
    auto* group = new QButtonGroup(this);
    // The position of a name becomes its button id and so the stored scheme number: "Green" is 1.
    // The order must match the colour table in SetColorSchemeColors.
    const char* names[] = {"Blue / Silver", "Green", "Blue"};
    for (int i = 0; i < 3; ++i) {
        Items[i] = new QRadioButton(names[i], rgColorScheme);
        layout->addWidget(Items[i]);
        group->addButton(Items[i], i);
    }
    acceptCMD = new QPushButton("&Close", Panel1);
    acceptCMD->setGeometry(14, 136, 225, 33);

    ApplySchemeColors();
    // A stored number of 3 or more has no button: nothing is checked, and the array is not read
    // past its end.
    if (globals_.ColorScheme < 3) Items[globals_.ColorScheme]->setChecked(true);
    connect(group, &QButtonGroup::idClicked, this, &TColorSchemeForm::rgColorSchemeClick);
    connect(acceptCMD, &QPushButton::clicked, this, &TColorSchemeForm::acceptCMDClick);
}

void TColorSchemeForm::ApplySchemeColors() {
    GradPanel1->SetBeginColor(globals_.GradientBeginColor);
    GradPanel1->SetEndColor(globals_.GradientEndColor);
    QPalette p = Panel1->palette();
    p.setColor(QPalette::Window, platform::ToQColor(globals_.PanelColor));
    Panel1->setPalette(p);
}

void TColorSchemeForm::rgColorSchemeClick(int item) {
    globals_.ColorScheme = static_cast<std::uint8_t>(item);
    // The colours must be derived before the callback and ApplySchemeColors, which read them from
    // the globals.
    SetColorSchemeColors(globals_);
    // Calling an empty std::function throws, so the test lets the form work without a callback.
    if (applyColorScheme_) applyColorScheme_();
    ApplySchemeColors();
}

void TColorSchemeForm::acceptCMDClick() {
    // Only the scheme number is written, because the colours can be derived from it again.
    WriteSetting(settings_, globals_, &Globals::ColorScheme);
    accept();
}

}  // namespace lks::shell
