/*
 * Builds one form with a widget for each case, applies the light text once and compares the
 * colours. Text lying directly on the gradient must turn white, also inside a group box or a plain
 * container. Text on a surface with its own background, or with a colour already chosen for it,
 * must be left as it was.
 */
#include "platform/qt/form_gradient.h"

#include "tests/qt_test_application.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace lks::platform {
namespace {

// A panel that paints its own light background, without a meta-object of its own.
class PaintedPanel : public QWidget {
  public:
    using QWidget::QWidget;
};

// Goes through the widget's own foreground role, because buttons and labels take their text colour
// from different palette entries.
QColor TextOf(const QWidget& widget) {
    return widget.palette().color(widget.foregroundRole());
}

TEST(UseLightTextOnBlueGradient, WhitensTheTextDrawnStraightOnTheFormOnly) {
    lks::testing::TestApplication();
    QWidget form;
    auto* label = new QLabel("Line 1", &form);
    auto* check = new QCheckBox("Exclude", &form);
    auto* group = new QGroupBox("Number of lines", &form);
    auto* kind = new QRadioButton("3 lines", group);
    auto* flat = new QPushButton("Close", &form);
    // A flat button draws no face, so its caption lies on the gradient, unlike that of the raised
    // one.
    flat->setFlat(true);
    auto* raised = new QPushButton("Accept", &form);
    auto* edit = new QLineEdit(&form);
    auto* panel = new QWidget(&form);
    panel->setAutoFillBackground(true);
    auto* onPanel = new QLabel("Drag fields", panel);
    // Its meta-object reports plain QWidget, so only the C++ type tells it from the container
    // below.
    auto* painted = new PaintedPanel(&form);
    auto* onPainted = new QLabel("Drag fields to and from Line boxes", painted);
    auto* plain = new QWidget(&form);
    auto* inPlain = new QLabel("Line 2", plain);
    auto* styled = new QLabel("Category", &form);
    styled->setStyleSheet("color: blue;");
    auto* ownPalette = new QLabel("Name", &form);
    QPalette navy = ownPalette->palette();
    navy.setColor(QPalette::WindowText, Qt::darkBlue);
    ownPalette->setPalette(navy);
    // Read before the call, as the colour the raised button has to keep.
    const QColor usual = TextOf(*raised);

    UseLightTextOnBlueGradient(form);

    // The casts give the list a single element type, which the loop needs.
    for (const QWidget* light :
         {static_cast<QWidget*>(label), static_cast<QWidget*>(check), static_cast<QWidget*>(group),
          static_cast<QWidget*>(kind), static_cast<QWidget*>(flat), static_cast<QWidget*>(inPlain)})
        EXPECT_EQ(TextOf(*light), QColor(Qt::white)) << light->metaObject()->className();
    EXPECT_EQ(TextOf(*raised), usual);
    EXPECT_NE(edit->palette().color(QPalette::Text), QColor(Qt::white));
    EXPECT_NE(TextOf(*onPanel), QColor(Qt::white));
    EXPECT_NE(TextOf(*onPainted), QColor(Qt::white));
    EXPECT_EQ(ownPalette->palette().color(QPalette::WindowText), QColor(Qt::darkBlue));
    // Qt sets this attribute on a widget given a palette of its own, so it shows that the styled
    // label got none.
    EXPECT_FALSE(styled->testAttribute(Qt::WA_SetPalette));
}

}  // namespace
}  // namespace lks::platform
