/*
 * Opens real message boxes through QtDialogs and checks their text, title, icon, buttons, owner
 * window and result. ShowMessage does not return until the box is closed, so each test queues a
 * zero-delay timer first; it fires in the box's own event loop, finds the box as the active modal
 * widget and works on it. Each callback therefore has to end by closing the box. All the tests
 * share one QApplication, whose name serves as the title of a box that was given none.
 */
#include "platform/qt/qt_dialogs.h"

#include "platform/qt/help_request.h"

#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace lks::platform {
namespace {

// QApplication keeps references to argc and argv for its whole life, so both are static, and the
// static pointer makes every later call return the same object.
QApplication& Application() {
    static int argc = 1;
    static char name[] = "qt_dialogs_guitest";
    static char* argv[] = {name, nullptr};
    // Left alive to the end of the process: destroying it among the exit handlers would run
    // after Qt's own statics are gone.
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

class QtDialogsTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { Application().setApplicationName("Larkspur"); }

    // Shows `request` and lets `act` handle the box while it is open.
    DialogResult Show(const MessageRequest& request, std::function<void(QMessageBox&)> act) {
        // Queued before ShowMessage, since nothing after that call runs until the box has closed.
        QTimer::singleShot(0, [act = std::move(act)] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            act(*box);
        });
        return dialogs_.ShowMessage(request);
    }

    QtDialogs dialogs_;
};

// Notes each help page asked for, from anywhere in the application.
class HelpRequests : public QObject {
  public:
    // A filter on the application object sees events sent to other objects too, so the test need
    // not know which widget receives the request.
    HelpRequests() { QApplication::instance()->installEventFilter(this); }
    ~HelpRequests() override { QApplication::instance()->removeEventFilter(this); }
    std::vector<int> contexts;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // The type is compared first because the cast is valid only for this kind of event.
        if (event->type() == HelpRequestEvent::Kind())
            contexts.push_back(static_cast<HelpRequestEvent*>(event)->Context());
        // The base class returns false, so the event is noted but still reaches its receiver.
        return QObject::eventFilter(watched, event);
    }
};

TEST_F(QtDialogsTest, HelpOpensTheBoxsPageAndLeavesTheQuestionOpen) {
    HelpRequests help;
    MessageRequest question(MessageKind::Confirmation, Buttons::YesNo, "Use the settings?");
    question.help_context = 247;
    bool stillOpen = false;
    const DialogResult result = Show(question, [&](QMessageBox& box) {
        ASSERT_NE(box.button(QMessageBox::Help), nullptr);
        box.button(QMessageBox::Help)->click();
        // click() runs its handlers before it returns, so a box that Help had closed would already
        // be hidden here.
        stillOpen = box.isVisible() && QApplication::activeModalWidget() == &box;
        box.button(QMessageBox::Yes)->click();
    });
    EXPECT_TRUE(stillOpen);
    // Exact equality also proves that one click sends one request, not several.
    EXPECT_EQ(help.contexts, std::vector<int>{247});
    EXPECT_EQ(result, DialogResult::Yes);

    // Without a page there is no Help button.
    bool hasHelp = true;
    // This request leaves help_context alone. hasHelp starts as true so that the check below fails
    // if the callback never runs.
    Show({MessageKind::Plain, Buttons::Ok, "Done."}, [&](QMessageBox& box) {
        hasHelp = box.button(QMessageBox::Help) != nullptr;
        box.button(QMessageBox::Ok)->click();
    });
    EXPECT_FALSE(hasHelp);
}

// Between two boxes no window may be active for a moment (the window manager gives the focus
// back to the window of the first box later): the second box still belongs to that window,
// so the main window is not raised over it.
TEST_F(QtDialogsTest, ABoxWhileNoWindowIsActiveBelongsToTheWindowOfTheBoxBefore) {
    QWidget main;
    QWidget form;
    // The main window is the parent to fall back on; form, active at first, should be preferred to
    // it.
    QtDialogs dialogs(&main);
    main.show();
    form.show();
    QApplication::setActiveWindow(&form);
    std::vector<QWidget*> owners;
    const auto ask = [&] {
        QTimer::singleShot(0, [&owners] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            // The owner is noted while the box is open, before the click ends it.
            owners.push_back(box->parentWidget());
            box->button(QMessageBox::Ok)->click();
        });
        dialogs.ShowMessage({MessageKind::Plain, Buttons::Ok, "x"});
    };
    ask();
    // Plays the moment between two boxes when no window has the focus.
    QApplication::setActiveWindow(nullptr);
    ask();
    EXPECT_EQ(owners, (std::vector<QWidget*>{&form, &form}));
    // Once that window is gone the parent owns the boxes again.
    form.hide();
    // The form is only hidden and still exists, so being out of sight must be enough for it to
    // lose the next box.
    QApplication::setActiveWindow(nullptr);
    ask();
    ASSERT_EQ(owners.size(), 3u);
    EXPECT_EQ(owners[2], &main);
}

TEST_F(QtDialogsTest, ShowsTextWithLineBreaksIconAndButtons) {
    QString text;
    QString title;
    QMessageBox::Icon icon{};
    std::vector<QMessageBox::StandardButton> buttons;
    QMessageBox::StandardButton default_button{};
    const DialogResult result =
        Show({MessageKind::Warning, Buttons::YesNo,
              "Larkspur is already running.\r\rDo you want to start a second instance?"},
             [&](QMessageBox& box) {
                 text = box.text();
                 title = box.windowTitle();
                 icon = box.icon();
                 for (QAbstractButton* b : box.buttons()) buttons.push_back(box.standardButton(b));
                 default_button = box.standardButton(box.defaultButton());
                 box.button(QMessageBox::No)->click();
             });
    EXPECT_EQ(result, DialogResult::No);
    // Each carriage return in the request becomes a line feed, so the pair still makes one blank
    // line.
    EXPECT_EQ(text.toStdString(),
              "Larkspur is already running.\n\nDo you want to start a second instance?");
    // The request has no title, so the application name set in SetUpTestSuite shows.
    EXPECT_EQ(title, "Larkspur");
    EXPECT_EQ(icon, QMessageBox::Warning);
    EXPECT_EQ(buttons.size(), 2u);
    // No default was asked for either, and Yes takes the part.
    EXPECT_EQ(default_button, QMessageBox::Yes);
}

TEST_F(QtDialogsTest, EachButtonGivesItsResultAndEscapeGivesTheCloseResult) {
    struct Case {
        Buttons buttons;
        std::optional<QMessageBox::StandardButton> click;  // none: press Escape
        DialogResult result;
    };
    // Without a click the result depends on the button set: Ok when it is the sole button, No for
    // YesNo, and Cancel wherever there is a Cancel button.
    const std::vector<Case> cases = {
        {Buttons::Ok, QMessageBox::Ok, DialogResult::Ok},
        {Buttons::Ok, std::nullopt, DialogResult::Ok},
        {Buttons::OkCancel, QMessageBox::Ok, DialogResult::Ok},
        {Buttons::OkCancel, std::nullopt, DialogResult::Cancel},
        {Buttons::YesNo, QMessageBox::Yes, DialogResult::Yes},
        {Buttons::YesNo, std::nullopt, DialogResult::No},
        {Buttons::YesNoCancel, QMessageBox::No, DialogResult::No},
        {Buttons::YesNoCancel, std::nullopt, DialogResult::Cancel},
    };
    for (const Case& c : cases) {
        const DialogResult result =
            Show({MessageKind::Plain, c.buttons, "text", "Title"}, [&](QMessageBox& box) {
                if (c.click) {
                    box.button(*c.click)->click();
                } else {
                    // Ends the box without any button having been clicked, as Escape does.
                    box.reject();
                }
            });
        EXPECT_EQ(result, c.result) << NameOf(c.buttons);
    }
}

TEST_F(QtDialogsTest, TitleIconAndDefaultButtonFollowTheRequest) {
    QString title;
    QMessageBox::Icon icon{};
    QMessageBox::StandardButton default_button{};
    // No is requested as the default because a plain YesNo box defaults to Yes; a request that was
    // ignored would show.
    Show({MessageKind::Error, Buttons::YesNoCancel, "t", "DELETE RECORD?", DialogResult::No},
         [&](QMessageBox& box) {
             title = box.windowTitle();
             icon = box.icon();
             default_button = box.standardButton(box.defaultButton());
             box.reject();
         });
    EXPECT_EQ(title, "DELETE RECORD?");
    EXPECT_EQ(icon, QMessageBox::Critical);
    EXPECT_EQ(default_button, QMessageBox::No);
}

}  // namespace
}  // namespace lks::platform
