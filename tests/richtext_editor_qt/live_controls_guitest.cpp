// Form controls in a document shown in the view are live widgets at their objects' places,
// kept in step with the objects both ways, moved by scrolling and removed with the objects.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/qt/qt_font_metrics.h"
#include "richtext/document/form_controls.h"
#include "richtext/editor/qt/text_paint_view.h"
#include "richtext/editor/text_paint.h"
#include "tests/qt_modifier_keys.h"
#include "tests/qt_test_application.h"

namespace lks::richtext {
namespace {

using S = TOneWrtStyle;

// Builds its document directly in the engine, without reading RTF: paragraphs holding placeholder
// characters, each tied to a form control. The view is made but not shown, so a test can still set
// up objects and handlers before calling Show.
class LiveControlsTest : public ::testing::Test {
  protected:
    LiveControlsTest() {
        testing::TestApplication();
        text.SetFontMetrics(&metrics);
        text.Header().AddFontName("Arial");
        attr.Size = 12;
        view = std::make_unique<TextPaintView>(text);
        view->resize(600, 300);

        edit->SetObjName("Name");
        edit->SetText("Smith");
        check->SetObjName("Agreed");
        check->SetText("Agreed");
        combo->SetObjName("Pick");
        combo->SetItems({"red", "green", "blue"});
        combo->SetItemIndex(0);
        memo->SetObjName("Notes");
        memo->SetLines({"one", "two"});

        // Each placeholder takes one character, which gives the positions used below: "Name: "
        // puts the first at 6, and " agreed: " adds nine more, so the second is at 16. Changing
        // these texts means changing the indexes.
        const std::u16string o(1, kObjectChar);
        TParagraph* first = Add(u"Name: " + o + u" agreed: " + o);
        TParagraph* second = Add(u"Pick: " + o);
        TParagraph* third = Add(u"Notes: " + o);
        // Sixty more lines make the text much taller than the 300-pixel view, so there is room to
        // scroll.
        for (int i = 0; i < 60; ++i) Add(u"Filler line");
        // Sizes are in twips, 15 to a pixel at 96 dpi: the check box's 1500 by 300 is 100 by 20
        // pixels. Tests rely on this order: 0 edit, 1 check box, 2 combo box, 3 memo.
        records = {Place(edit, *first, 6, 1800, 330), Place(check, *first, 16, 1500, 300),
                   Place(combo, *second, 6, 1800, 450), Place(memo, *third, 7, 2400, 900)};
        // Formatting comes after the objects are placed, because their widths and heights take
        // part in the layout.
        text.FormatAll();
    }

    // The first call fills paragraph 0 in place and later calls insert at the end; count_ is both
    // the number of paragraphs so far and the next index.
    TParagraph* Add(std::u16string_view chars) {
        TParagraph* p = count_ == 0 ? (text.SetParagraphText(0, chars, &attr), text.FirstPar())
                                    : text.InsertParagraphText(count_, chars, &attr);
        ++count_;
        return p;
    }

    // Links an object to one character: the record holds the object and its size, and the
    // character is marked as an object and carries the record's Id as its Tag. The index counts
    // within the paragraph's first line.
    TTextObj* Place(const std::shared_ptr<TRtObject>& object, TParagraph& par, int index, int width,
                    int height) {
        object->SetOwnerText(&text);
        TTextObj* record = text.AddTextObject(object);
        record->Width = width;
        record->Height = height;
        TAttr& a = par.FirstLine()->Attrs()[static_cast<std::size_t>(index)];
        a.Style.Include(S::afsIsObject);
        a.Tag = record->Id;
        return record;
    }

    // Tests call this themselves, after any preparation. Being a helper, a failed ASSERT ends only
    // the helper and not the test.
    void Show() {
        view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        view->repaint();  // a whole paint, now
    }

    // Where the text painted the placement, in window pixels.
    QRect PaintedAt(const TTextObj* record) const {
        // Painted places are kept in the text's coordinates, so the vertical scroll position is
        // taken off and the page's top offset added to reach the window.
        for (const auto& p : text.PaintedObjects())
            if (p.Record == record)
                return {p.X + text.HorzScrollPos(),
                        p.Y - text.VertScrollPos() + text.PageTopOffset(), p.Width, p.Height};
        // A record that was not painted gives a null rectangle, which a caller can tell by
        // isValid().
        return {};
    }

    // The lookup goes by Qt object name, which matches the name given with SetObjName, and by
    // widget type. It returns null when no such child exists.
    template <typename Widget>
    Widget* Find(const char* name) const {
        return view->findChild<Widget*>(name);
    }

    std::string Saved() {
        std::ostringstream out;
        text.SaveToStream(out);
        return std::move(out).str();
    }

    platform::QtFontMetrics metrics;
    // The view works on this text and the text on the metrics above, so the declaration order
    // matters: members are destroyed in reverse, the view before the text and the text before the
    // metrics.
    TRtRTFTextPaint text;
    TAttr attr;
    std::unique_ptr<TextPaintView> view;
    std::shared_ptr<TRtOEdit> edit = std::make_shared<TRtOEdit>();
    std::shared_ptr<TRtOCheckBox> check = std::make_shared<TRtOCheckBox>();
    std::shared_ptr<TRtOComboBox> combo = std::make_shared<TRtOComboBox>();
    std::shared_ptr<TRtOMemo> memo = std::make_shared<TRtOMemo>();
    // Plain pointers handed out by AddTextObject, in the order of placing. They are not to be used
    // after FreeAllTextObjects.
    std::vector<TTextObj*> records;
    int count_ = 0;
};

TEST_F(LiveControlsTest, EachControlGetsAWidgetAtItsPlace) {
    Show();
    auto* line = Find<QLineEdit>("Name");
    auto* box = Find<QCheckBox>("Agreed");
    auto* pick = Find<QComboBox>("Pick");
    auto* notes = Find<QPlainTextEdit>("Notes");
    ASSERT_TRUE(line && box && pick && notes);
    EXPECT_EQ(view->Controls()->WidgetCount(), 4u);
    for (QWidget* w : {static_cast<QWidget*>(line), static_cast<QWidget*>(box),
                       static_cast<QWidget*>(pick), static_cast<QWidget*>(notes)})
        EXPECT_FALSE(w->isHidden()) << w->objectName().toStdString();

    // Each widget covers its object's rectangle; the combo box keeps its own height at the
    // bottom of it.
    const QRect editAt = PaintedAt(records[0]);
    // Guards the comparison that follows: without a painted place there would be nothing to
    // compare the widget with.
    ASSERT_TRUE(editAt.isValid());
    EXPECT_EQ(line->geometry(), editAt);
    EXPECT_EQ(editAt.size(), QSize(120, 22));  // 1800 by 330 twips at 96 dpi
    EXPECT_GT(editAt.left(), 30);              // after "Name: "
    EXPECT_EQ(box->geometry(), PaintedAt(records[1]));
    EXPECT_GT(box->geometry().left(), editAt.right());
    const QRect comboAt = PaintedAt(records[2]);
    EXPECT_EQ(pick->geometry().left(), comboAt.left());
    EXPECT_EQ(pick->geometry().width(), comboAt.width());
    // The object is 450 twips high, which is 30 pixels, so a 21-pixel box sharing its bottom edge
    // starts 9 pixels below the object's top.
    EXPECT_EQ(pick->geometry().height(), 21);
    EXPECT_EQ(pick->geometry().bottom(), comboAt.bottom());
    EXPECT_GT(comboAt.top(), editAt.bottom());
    EXPECT_EQ(notes->geometry(), PaintedAt(records[3]));

    // The widgets show the objects' values, and showing them spared the text a repaint.
    EXPECT_EQ(line->text(), "Smith");
    EXPECT_EQ(box->text(), "Agreed");
    EXPECT_FALSE(box->isChecked());
    EXPECT_EQ(pick->count(), 3);
    EXPECT_EQ(pick->currentText(), "red");
    EXPECT_EQ(notes->toPlainText(), "one\ntwo");
    EXPECT_GE(view->Validations(), 4);
}

TEST_F(LiveControlsTest, WhatTheUserEntersReachesTheObjectsAndTheSavedDocument) {
    Show();
    auto* line = Find<QLineEdit>("Name");
    auto* box = Find<QCheckBox>("Agreed");
    auto* pick = Find<QComboBox>("Pick");
    auto* notes = Find<QPlainTextEdit>("Notes");
    ASSERT_TRUE(line && box && pick && notes);
    // Setting a QLineEdit's text leaves its cursor at the end, so the keys extend "Smith" without
    // a click first.
    QTest::keyClicks(line, " Jones");
    box->click();
    pick->setCurrentIndex(2);
    // The cursor must go to the end first; otherwise Return would split the text wherever the
    // cursor stood instead of starting a third line.
    notes->moveCursor(QTextCursor::End);
    QTest::keyClick(notes, Qt::Key_Return);
    QTest::keyClicks(notes, "three");
    EXPECT_EQ(edit->GetText(), "Smith Jones");
    EXPECT_TRUE(check->Checked());
    EXPECT_EQ(combo->ItemIndex(), 2);
    EXPECT_EQ(combo->GetText(), "blue");
    EXPECT_EQ(memo->Lines(), (std::vector<std::string>{"one", "two", "three"}));

    // The saved document carries the entered values.
    std::istringstream saved(Saved());
    // The copy is read by an engine without a view, so the values found can only have come from
    // the saved text, not from live widgets.
    TRtRTFTextIo copy;
    ASSERT_FALSE(copy.LoadFromStream(saved).empty());
    int found = 0;
    copy.ForEachTextObject([&](TTextObj& record) {
        if (auto* e = dynamic_cast<TRtOEdit*>(record.Object.get())) {
            EXPECT_EQ(e->GetText(), "Smith Jones");
            ++found;
        } else if (auto* c = dynamic_cast<TRtOCheckBox*>(record.Object.get())) {
            EXPECT_TRUE(c->Checked());
            ++found;
        } else if (auto* b = dynamic_cast<TRtOComboBox*>(record.Object.get())) {
            EXPECT_EQ(b->ItemIndex(), 2);
            ++found;
        } else if (auto* m = dynamic_cast<TRtOMemo*>(record.Object.get())) {
            EXPECT_EQ(m->Lines(), (std::vector<std::string>{"one", "two", "three"}));
            ++found;
        }
    });
    // One of each kind is expected; a control lost in saving would skip its check above and show
    // up only here.
    EXPECT_EQ(found, 4);
}

TEST_F(LiveControlsTest, ValuesSetOnTheObjectsShowInTheWidgets) {
    Show();
    edit->SetAsString({}, "Brown");
    // The first argument becomes the caption and the second the value, where "ja" counts as
    // checked. For the other three controls the first argument is empty.
    check->SetAsString("Yes?", "ja");
    // The combo box is set by item text, and "green" is the second item, so index 1 is expected.
    combo->SetAsString({}, "green");
    memo->SetAsString({}, "a\r\nb");
    EXPECT_EQ(Find<QLineEdit>("Name")->text(), "Brown");
    EXPECT_TRUE(Find<QCheckBox>("Agreed")->isChecked());
    EXPECT_EQ(Find<QCheckBox>("Agreed")->text(), "Yes?");
    EXPECT_EQ(Find<QComboBox>("Pick")->currentIndex(), 1);
    EXPECT_EQ(Find<QPlainTextEdit>("Notes")->toPlainText(), "a\nb");
}

TEST_F(LiveControlsTest, ScrollingMovesTheWidgetsAndHidesThoseOutOfView) {
    Show();
    auto* line = Find<QLineEdit>("Name");
    auto* notes = Find<QPlainTextEdit>("Notes");
    ASSERT_TRUE(line && notes);
    const QRect before = line->geometry();
    const QRect notesBefore = notes->geometry();
    // No repaint follows, so the widgets have to move as part of the scrolling itself.
    text.ScrollDown(10);
    EXPECT_EQ(line->geometry(), before.translated(0, -10));
    EXPECT_EQ(notes->geometry(), notesBefore.translated(0, -10));
    EXPECT_FALSE(line->isHidden());

    // Together with the first step this scrolls by 280 pixels, which takes both controls above the
    // top of the window.
    text.ScrollDown(270);
    EXPECT_TRUE(line->isHidden());
    EXPECT_TRUE(notes->isHidden());

    // Takes back 10 and 270 in one step, so the field must return to exactly its first place.
    text.ScrollUp(280);
    view->repaint();
    EXPECT_FALSE(line->isHidden());
    EXPECT_EQ(line->geometry(), before);
}

TEST_F(LiveControlsTest, HidingAndFreeingTheObjectsRemovesTheirWidgets) {
    Show();
    auto* line = Find<QLineEdit>("Name");
    ASSERT_NE(line, nullptr);
    edit->HideControl();
    EXPECT_TRUE(line->isHidden());

    // A selected placement shows the picture, not the widget; the others stay.
    records[3]->Selected = true;
    view->repaint();
    EXPECT_TRUE(Find<QPlainTextEdit>("Notes")->isHidden());
    EXPECT_FALSE(Find<QComboBox>("Pick")->isHidden());

    // The objects are shared between the text's records and the fixture's pointers, so both must
    // let go before the objects are destroyed and their widgets can go too.
    text.FreeAllTextObjects();
    edit.reset();
    check.reset();
    combo.reset();
    memo.reset();
    // Widgets given up with deleteLater stay until that event is handled, and no event loop runs
    // here, so the events are delivered by hand. The old widget pointer must not be used
    // afterwards; the checks search by name.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(view->Controls()->WidgetCount(), 0u);
    EXPECT_EQ(Find<QLineEdit>("Name"), nullptr);
    EXPECT_EQ(Find<QPlainTextEdit>("Notes"), nullptr);
}

TEST_F(LiveControlsTest, MouseEventsOfAWidgetReachTheObjectsHandlers) {
    std::vector<std::string> events;
    // The handlers are set before Show, while the objects have no visible widgets yet. Positions
    // count from the widget's own corner, so a press at (4, 5) is reported as "4,5". The Shift
    // comparison is exact: another key held as well would not match.
    edit->MouseHandlers().OnMouseDown = [&](TRtObject& sender, const ControlMouse& m) {
        EXPECT_EQ(&sender, edit.get());
        events.push_back("down " + std::to_string(m.X) + "," + std::to_string(m.Y) +
                         (m.Shift == kShiftKey ? " shift" : ""));
    };
    edit->MouseHandlers().OnMouseUp = [&](TRtObject&, const ControlMouse& m) {
        events.push_back(m.Button == ControlMouseButton::mbRight ? "up right" : "up");
    };
    edit->MouseHandlers().OnClick = [&](TRtObject&) { events.push_back("click"); };
    check->MouseHandlers().OnClick = [&](TRtObject& sender) {
        EXPECT_EQ(&sender, check.get());
        events.push_back("check click");
    };
    Show();
    auto* line = Find<QLineEdit>("Name");
    ASSERT_NE(line, nullptr);
    QTest::mousePress(line, Qt::LeftButton, Qt::ShiftModifier, QPoint(4, 5));
    QTest::mouseRelease(line, Qt::LeftButton, Qt::ShiftModifier, QPoint(4, 5));
    lks::testing::ReleaseModifierKeys();
    // click() sends no mouse press or release, so the check box adds a single entry to the list.
    Find<QCheckBox>("Agreed")->click();
    // The order counts too: a click is reported after the button comes up.
    EXPECT_EQ(events, (std::vector<std::string>{"down 4,5 shift", "up", "click", "check click"}));
    // The check box still reports its new state to its object.
    EXPECT_TRUE(check->Checked());
}

}  // namespace
}  // namespace lks::richtext
