/*
 * Checks the About box, the colour-scheme form and the contact form, each built directly without
 * the main window. They take the globals, version, settings file or callback through their
 * constructors, so a test can watch their effects from outside. A colour choice changes the
 * globals and runs the callback at once, while the settings file is written when the form is
 * accepted. The contact form hands its links to a function and frees itself on closing.
 */
#include <gtest/gtest.h>

#include <QGroupBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

#include "gui_app_support.h"
#include "platform/version.h"
#include "shell/about_box.h"
#include "shell/color_scheme_form.h"
#include "shell/core/color_scheme.h"
#include "shell/grad_panel.h"
#include "shell/url_form.h"

namespace lks::shell {
namespace {

using testing::EnsureQtApp;

class ShellForms : public ::testing::Test {
  protected:
    // Qt widgets cannot be built before the application object exists.
    void SetUp() override { EnsureQtApp(); }
};

TEST_F(ShellForms, AboutBoxShowsTheVersionAndTheSchemeColours) {
    Globals globals;
    globals.ColorScheme = 0;
    // Fills in the gradient colours for the chosen scheme; it runs before the box is built because
    // the box's panel is compared with them.
    SetColorSchemeColors(globals);
    // The fourth number of the version is left out of the text: {3, 7, 42, 0} shows as 3.7.42.
    TAboutBox box(globals, {3, 7, 42, 0});
    EXPECT_EQ(box.lblverinfo->text(), "version: 3.7.42");
    EXPECT_EQ(box.size(), QSize(298, 213));
    EXPECT_EQ(box.GradPanel1->BeginColor(), globals.GradientBeginColor);
    EXPECT_EQ(box.GradPanel1->EndColor(), globals.GradientEndColor);
    EXPECT_EQ(box.ButContinue->text(), "&Continue");
    EXPECT_EQ(box.ProductName->text(), "Larkspur");

    // Built from the version constants, so a new version number does not break the test.
    const std::string running = "version: " + std::to_string(platform::kVersionMajor) + "." +
                                std::to_string(platform::kVersionMinor) + "." +
                                std::to_string(platform::kVersionPatch);
    EXPECT_EQ(VersionInfoText(platform::RunningProgramVersion()).toStdString(), running);
}

TEST_F(ShellForms, AboutBoxClosesOnAKeyAPressOrContinue) {
    Globals globals;
    using Action = std::function<void(TAboutBox&)>;
    // The keys go to the button and the press to a label, so the box has to react to input that
    // arrives at its children.
    const std::pair<const char*, Action> cases[] = {
        {"typed character", [](TAboutBox& b) { QTest::keyClick(b.ButContinue, Qt::Key_X); }},
        {"Escape", [](TAboutBox& b) { QTest::keyClick(b.ButContinue, Qt::Key_Escape); }},
        {"Continue", [](TAboutBox& b) { b.ButContinue->click(); }},
        {"press on the box", [](TAboutBox& b) { QTest::mouseClick(b.lblverinfo, Qt::LeftButton); }},
    };
    for (const auto& [name, action] : cases) {
        TAboutBox box(globals, {1, 0, 0, 0});
        box.show();
        // A box that never appeared would also pass the check for being hidden, so the test first
        // waits until it is on screen.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
        action(box);
        EXPECT_FALSE(box.isVisible()) << name;
    }
}

TEST_F(ShellForms, ColorSchemeChoiceAppliesAtOnceAndCloseWritesIt) {
    QTemporaryDir dir;
    const SettingsFile settings(QFile::encodeName(dir.filePath("Larkspur.INI")).toStdString());
    Globals globals;
    globals.ColorScheme = 1;
    SetColorSchemeColors(globals);
    int applied = 0;
    platform::Color appliedBegin;
    // The callback copies the colour at the moment it runs, which shows whether the globals were
    // already updated by then. It holds references to locals declared before the form, so they
    // outlive it.
    TColorSchemeForm form(globals, settings, [&] {
        ++applied;
        appliedBegin = globals.GradientBeginColor;
    });
    EXPECT_EQ(form.windowTitle(), "Select a Color Scheme");
    EXPECT_EQ(form.rgColorScheme->title(), "  Color Scheme ");
    EXPECT_TRUE(form.Items[1]->isChecked());
    EXPECT_EQ(form.Items[0]->text(), "Blue / Silver");

    form.Items[0]->click();
    EXPECT_EQ(globals.ColorScheme, 0);
    EXPECT_EQ(applied, 1);
    EXPECT_EQ(appliedBegin, platform::colors::kBlue);  // the colours were set before
    EXPECT_EQ(form.GradPanel1->BeginColor(), platform::colors::kBlue);
    // The choice lives in memory so far; the key must be missing until the form is accepted.
    EXPECT_FALSE(settings.Open().HasKey("PREFERENCES", "ColorScheme"));

    form.Items[2]->click();
    form.acceptCMD->click();
    EXPECT_EQ(form.result(), QDialog::Accepted);
    // The default of -1 is no scheme used here, so a missing key cannot pass for the stored 2.
    EXPECT_EQ(settings.Open().ReadInteger("PREFERENCES", "ColorScheme", -1), 2);
}

TEST_F(ShellForms, ColorSchemeClosedByTheCloseBoxKeepsButDoesNotWrite) {
    QTemporaryDir dir;
    const SettingsFile settings(QFile::encodeName(dir.filePath("Larkspur.INI")).toStdString());
    Globals globals;
    // No callback is given, so the click below also shows that the form works without one.
    TColorSchemeForm form(globals, settings, {});
    form.show();
    form.Items[2]->click();
    form.close();
    EXPECT_EQ(globals.ColorScheme, 2);
    EXPECT_FALSE(settings.Open().HasKey("PREFERENCES", "ColorScheme"));
}

TEST_F(ShellForms, ContactFormMailsSupportWithTheVersionInTheSubject) {
    QList<QUrl> opened;
    // The form deletes itself, so the test holds it through a QPointer, which turns null when that
    // happens. The function collects the links instead of opening them.
    QPointer<TURLform> form = new TURLform({3, 7, 42, 0}, nullptr, [&](const QUrl& url) {
        opened.append(url);
        return true;
    });
    EXPECT_EQ(form->windowTitle(), "Contact Bramblewood Software");
    EXPECT_EQ(form->EmailLabel->URL(),
              "mailto:support@bramblewood-software.example?subject=LKS_version_3.7.42_Help");
    form->EmailLabel->Click();
    form->WebLabel->Click();
    // The list is indexed next, so a wrong size has to stop the test. The order of the entries is
    // that of the two clicks.
    ASSERT_EQ(opened.size(), 2);
    EXPECT_EQ(opened[0].scheme(), "mailto");
    EXPECT_EQ(opened[0].query(), "subject=LKS_version_3.7.42_Help");
    EXPECT_EQ(opened[1].host(), "www.bramblewood-software.example");
    ASSERT_NE(form->EmailLabel->PopupMenu(), nullptr);

    form->show();
    form->CloseButton->click();
    // No event loop runs here, so the deferred deletion has to be delivered by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(form.isNull());  // freed when closed
}

TEST_F(ShellForms, SupportLinkRefusesAnAddressThatWouldAddHeaders) {
    // A question mark would start the query part of the link and bring in a bcc field, and a line
    // break could begin a new mail header. Both addresses give an empty URL rather than a
    // shortened address.
    EXPECT_TRUE(SupportMailUrl("help@example.org?bcc=x@example.org", {1, 0, 0, 0}).isEmpty());
    EXPECT_TRUE(SupportMailUrl("help@example.org\r\nBcc: x", {1, 0, 0, 0}).isEmpty());
    EXPECT_EQ(SupportMailUrl("help@example.org", {1, 2, 3, 0}).toString(QUrl::FullyEncoded),
              "mailto:help@example.org?subject=LKS_version_1.2.3_Help");
}

}  // namespace
}  // namespace lks::shell
