// The shell's own small windows and components as the main window uses them: the About box
// and the colour-scheme form from the menus, the wheel on the main window.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>
#include <QWindow>
#include <functional>
#include <string>

#include "shell/about_box.h"
#include "shell/color_scheme_form.h"
#include "shell/data_label.h"
#include "shell/grad_panel.h"
#include "shell/url_form.h"
#include "shell/wheel_mouse.h"
#include "tests/shell/main_form_support.h"

namespace lks::shell {
namespace {

using testing::Component;
using testing::MainFormHarness;

// Runs `answer` on the modal window that `open` shows, once it shows.
void AnswerModal(const std::function<void()>& open, const std::function<void(QWidget&)>& answer) {
    // A modal window keeps `open` from returning until it closes, so the answer comes from a timer
    // that ticks inside the window's own event loop. `answer` therefore has to close the window.
    bool answered = false;
    QTimer timer;
    timer.setInterval(10);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr || answered) return;
        // Set before the call, because further ticks can arrive while the answer runs or before
        // the window is gone.
        answered = true;
        answer(*modal);
    });
    timer.start();
    open();
    timer.stop();
    // If `open` returns without having shown a modal window, the test fails here instead of
    // waiting.
    EXPECT_TRUE(answered) << "no modal window showed";
}

class ShellPieces : public ::testing::Test {
  protected:
    // Google Test builds a new fixture for each test, so a scheme or setting changed in one does
    // not reach the next.
    ShellPieces() {
        form = &h.Create();
        h.ShowAndActivate();
    }
    MainFormHarness h;
    TMainForm* form = nullptr;
};

TEST_F(ShellPieces, AboutOnEachTabsHelpMenuShowsTheBoxWithTheProgramsDate) {
    for (const char* item : {"About1", "About2", "About3", "About4", "MenuItem53"}) {
        QString revised;
        AnswerModal([&] { form->MenuAction(item)->trigger(); },
                    [&](QWidget& modal) {
                        auto* box = dynamic_cast<TAboutBox*>(&modal);
                        ASSERT_NE(box, nullptr) << item;
                        // Copied while the box is open, because the checks run after it has
                        // closed.
                        revised = box->DataLabel1->text();
                        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                        // Sent straight to the box, so the result does not depend on which widget
                        // has the keyboard focus.
                        QApplication::sendEvent(box, &escape);
                    });
        EXPECT_TRUE(revised.startsWith(" Revised: ")) << item << " " << revised.toStdString();
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << item;
    }
    EXPECT_TRUE(h.dialogs.Texts().empty());
}

TEST_F(ShellPieces, ContactUsOnEachTabsHelpMenuOpensTheContactFormBesideTheWindow) {
    for (const char* item : {"SupportViaInternet2", "SupportviaInternet1", "SupportviaInternet3",
                             "SupportviaInternet4", "MenuItem52"}) {
        // This form is not modal, so trigger returns with it open and AnswerModal is not needed.
        // It is found as a child of the main window.
        form->MenuAction(item)->trigger();
        TURLform* contact = form->findChild<TURLform*>();
        ASSERT_NE(contact, nullptr) << item;
        EXPECT_TRUE(contact->isVisible());
        EXPECT_FALSE(contact->isModal());
        EXPECT_TRUE(contact->EmailLabel->URL().startsWith("mailto:")) << item;
        contact->close();
        // Carries out the form's deferred deletion now. Otherwise the next round's findChild could
        // return the old, closed form.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(form->findChild<TURLform*>(), nullptr) << item;
    }
}

TEST_F(ShellPieces, AColourSchemeChosenAndClosedRecoloursTheWindowAndIsKept) {
    auto* backdrop = Component<TGradPanel>(*form, "GradPanel1");
    const int before = h.globals.ColorScheme;
    AnswerModal([&] { form->MenuAction("ColorScheme1")->trigger(); },
                [&](QWidget& modal) {
                    auto* scheme = dynamic_cast<TColorSchemeForm*>(&modal);
                    ASSERT_NE(scheme, nullptr);
                    // Picks a scheme that differs from the current one, so the click is a real
                    // change: 1 gives 2, and 0 or 2 gives 1.
                    const int other = h.globals.ColorScheme == 1 ? 2 : 1;
                    scheme->Items[other]->click();
                    scheme->acceptCMD->click();
                });
    EXPECT_NE(h.globals.ColorScheme, before);
    // The main window's own panel must have taken the new colours, not just the globals.
    EXPECT_EQ(backdrop->BeginColor(), h.globals.GradientBeginColor);
    EXPECT_EQ(backdrop->EndColor(), h.globals.GradientEndColor);
    EXPECT_NE(h.IniText().find("ColorScheme=" + std::to_string(h.globals.ColorScheme)),
              std::string::npos)
        << h.IniText();
}

TEST_F(ShellPieces, AColourSchemeFormClosedByItsBoxKeepsTheSchemeButDoesNotWriteIt) {
    const int other = h.globals.ColorScheme == 1 ? 2 : 1;
    const std::string written = "ColorScheme=" + std::to_string(other);
    // The line must be absent at the start, or its absence at the end would say nothing about the
    // form.
    ASSERT_EQ(h.IniText().find(written), std::string::npos);
    AnswerModal([&] { form->MenuAction("ColorScheme3")->trigger(); },
                [&](QWidget& modal) {
                    auto* scheme = dynamic_cast<TColorSchemeForm*>(&modal);
                    ASSERT_NE(scheme, nullptr);
                    scheme->Items[other]->click();
                    // Closing this way skips acceptCMD, which is the path that writes the setting.
                    scheme->close();
                });
    EXPECT_EQ(h.globals.ColorScheme, other);
    EXPECT_EQ(h.IniText().find(written), std::string::npos);
}

TEST_F(ShellPieces, TheWheelOverTheMainWindowScrollsItsFocusedControl) {
    auto* wheel = form->findChild<TWheelMouse*>("WheelMouse1");
    ASSERT_NE(wheel, nullptr);
    EXPECT_FALSE(wheel->AutoUpdate);
    EXPECT_FALSE(wheel->SendWMToAll);
    // With these settings one notch moves the text three lines, which is where the 53 at the end
    // comes from.
    wheel->UseSettings({3, true, false});
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form));
    // A scrolling control of the window, focused, with the pointer elsewhere on the window.
    auto* text = new QPlainTextEdit(form->centralWidget());
    text->setGeometry(0, 0, 200, 80);
    QString lines;
    for (int i = 0; i < 200; ++i) lines += QString("line %1\n").arg(i);
    text->setPlainText(lines);
    text->show();
    text->verticalScrollBar()->setValue(50);
    text->setFocus();
    // The wheel is expected to act on the focused control, so the focus must be settled before the
    // event is sent.
    ASSERT_EQ(form->focusWidget(), text);
    // Five pixels in from the bottom right corner, well away from the text box at the top left.
    const QPointF at(form->width() - 5, form->height() - 5);
    // An angle delta of 120 is one notch of a common wheel; the minus sign turns it towards the
    // user, so the text scrolls down.
    QWheelEvent turn(at, form->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                     Qt::NoModifier, Qt::NoScrollPhase, false);
    // Goes to the window's QWindow, where the platform delivers wheel events, and not to the text
    // box. Without forwarding to the focused control the text would stay at 50.
    QApplication::sendEvent(form->windowHandle(), &turn);
    EXPECT_EQ(text->verticalScrollBar()->value(), 53);
}

}  // namespace
}  // namespace lks::shell
