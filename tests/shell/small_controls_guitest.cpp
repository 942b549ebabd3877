/*
 * Drives the shell's small custom widgets in a live Qt application and checks what they paint, lay
 * out, open or load. The SmallControls fixture sees to the application object first, since Qt
 * allows no widget without one. The panel tests read pixels of an off-screen rendering, the
 * toolbar, label and edit tests send simulated clicks and keys, and the picture tests write their
 * own files into a temporary folder. Link opener and beep are callbacks supplied by the tests, so
 * no browser starts and refusals can be counted. Clipboard, default locale and keyboard focus are
 * shared by the whole process.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include "gui_app_support.h"
#include "shell/bmp_img.h"
#include "shell/data_label.h"
#include "shell/enter_edit.h"
#include "shell/grad_panel.h"
#include "shell/scrolling_toolbar.h"
#include "shell/url_label.h"

namespace lks::shell {
namespace {

using platform::Color;
using testing::EnsureQtApp;

class SmallControls : public ::testing::Test {
  protected:
    void SetUp() override { EnsureQtApp(); }
};

// --- TGradPanel ---

QImage Painted(TGradPanel& panel, QSize size) {
    // The rendering takes the panel's current size, so the resize comes first; the panel need not
    // be shown.
    panel.resize(size);
    return panel.Render();
}

TEST_F(SmallControls, VerticalGradientRunsFromBeginToEndExactly) {
    TGradPanel panel;
    // Without the outer bevel the first and last rows belong to the gradient and can be compared
    // exactly.
    panel.SetBevelOuter(Bevel::None);
    panel.SetBeginColor(Color::Rgb(255, 255, 255));
    panel.SetEndColor(Color::Rgb(0, 0, 0));
    const QImage image = Painted(panel, {50, 512});
    EXPECT_EQ(image.pixelColor(10, 0), QColor(255, 255, 255));
    EXPECT_EQ(image.pixelColor(10, 511), QColor(0, 0, 0));  // black, not nearly black
    // At two rows a band, row 256 lies in band 128, where white has lost 128 of its 255 steps: 127
    // is left.
    EXPECT_EQ(image.pixelColor(10, 256), QColor(127, 127, 127));
    EXPECT_EQ(image.pixelColor(0, 300), image.pixelColor(49, 300));  // bands span the width
}

TEST_F(SmallControls, GradientStylesAndColours) {
    // On 512 pixels every band of the linear styles is two pixels. The rectangles reach the
    // begin and end colours within a step or two; the first ellipses all cover the corners,
    // which show about the tenth of 156 colours.
    const struct {
        TGradientStyle style;
        // Pixels where the first and the last colour are expected. The two centre styles run from
        // the edges to the middle, so their end point lies at 255 or 256 and not at the far edge.
        QPoint begin, end;
        // Largest difference allowed in a colour channel. For the ellipses, the tenth of 156
        // colours is about 200 * 10 / 156 = 12.8 steps away from the begin colour, hence 13.
        int tolerance;
    } cases[] = {
        {TGradientStyle::gsHorizontal, {0, 256}, {511, 256}, 0},
        {TGradientStyle::gsVertical, {256, 0}, {256, 511}, 0},
        {TGradientStyle::gsVerticalCenter, {256, 511}, {256, 255}, 0},
        {TGradientStyle::gsHorizontalCenter, {511, 256}, {256, 256}, 0},
        {TGradientStyle::gsElliptic, {0, 0}, {256, 256}, 13},
        {TGradientStyle::gsRectangle, {0, 0}, {256, 256}, 3},
    };
    for (const auto& c : cases) {
        // A new panel for each case, so no style or colour is carried over from the case before.
        TGradPanel panel;
        panel.SetBevelOuter(Bevel::None);
        panel.SetBeginColor(Color::Rgb(200, 0, 0));
        panel.SetEndColor(Color::Rgb(0, 0, 200));
        panel.SetGradientStyle(c.style);
        const QImage image = Painted(panel, {512, 512});
        const QColor begin = image.pixelColor(c.begin), end = image.pixelColor(c.end);
        EXPECT_NEAR(begin.red(), 200, c.tolerance) << int(c.style);
        EXPECT_NEAR(begin.blue(), 0, c.tolerance) << int(c.style);
        EXPECT_NEAR(end.red(), 0, c.tolerance) << int(c.style);
        EXPECT_NEAR(end.blue(), 200, c.tolerance) << int(c.style);
    }
    // Below 256 pixels some bands are empty, so the first row shows band 1.
    TGradPanel small;
    small.SetBevelOuter(Bevel::None);
    small.SetBeginColor(Color::Rgb(200, 0, 0));
    small.SetEndColor(Color::Rgb(0, 0, 200));
    // One band shifts the colour by 200 / 255 = 0.78, which rounds to 1: red goes from 200 to 199
    // and blue from 0 to 1.
    EXPECT_EQ(Painted(small, {10, 100}).pixelColor(0, 0), QColor(199, 0, 1));
}

TEST_F(SmallControls, EqualColoursAreFlatAndSystemColoursUseTheirNumbers) {
    TGradPanel panel;
    panel.SetBevelOuter(Bevel::None);
    panel.SetBeginColor(platform::colors::kBtnFace);  // stored as 0x8000000F
    panel.SetEndColor(platform::colors::kBtnFace);
    const QImage image = Painted(panel, {40, 300});
    // The low byte of 0x8000000F is 15 and is read as red, with green and blue 0. The number is
    // used as it stands and not looked up in the desktop's theme.
    for (int y : {0, 100, 299}) EXPECT_EQ(image.pixelColor(20, y), QColor(15, 0, 0)) << y;
}

TEST_F(SmallControls, CaptionAndBevels) {
    TGradPanel panel;
    panel.SetBeginColor(Color::Rgb(0, 0, 0));
    panel.SetEndColor(Color::Rgb(0, 0, 0));
    // Light and dark get colours found nowhere else in the picture, so one pixel tells which side
    // of a bevel was drawn there. Both are nearly black, which keeps them out of the search for
    // the white caption.
    QPalette p = panel.palette();
    p.setColor(QPalette::WindowText, Qt::white);
    p.setColor(QPalette::Light, QColor(1, 2, 3));
    p.setColor(QPalette::Dark, QColor(4, 5, 6));
    panel.setPalette(p);
    panel.SetCaption("WWWW");
    panel.SetBevelWidth(2);

    QImage image = Painted(panel, {200, 40});
    // Raised outer bevel: light at the top and left, dark at the bottom and right, twice.
    EXPECT_EQ(image.pixelColor(0, 20), QColor(1, 2, 3));
    EXPECT_EQ(image.pixelColor(1, 20), QColor(1, 2, 3));
    EXPECT_EQ(image.pixelColor(199, 20), QColor(4, 5, 6));
    // In a height of 40 the bottom bevel covers rows 38 and 39.
    EXPECT_EQ(image.pixelColor(100, 38), QColor(4, 5, 6));
    // The first pixel past the two-pixel bevel already shows the black gradient.
    EXPECT_EQ(image.pixelColor(2, 20), QColor(0, 0, 0));

    // Finds the first and the last column with a bright pixel, which is how far the white caption
    // reaches. Three rows at the top and bottom are left out to stay clear of the outer bevel. A
    // picture without text gives -1 for both.
    auto textColumns = [](const QImage& img) {
        int first = -1, last = -1;
        for (int x = 0; x < img.width(); ++x)
            for (int y = 3; y < img.height() - 3; ++y)
                if (img.pixelColor(x, y).lightness() > 128) {
                    if (first < 0) first = x;
                    last = x;
                }
        return std::pair(first, last);
    };
    const auto centred = textColumns(image);
    // Stops here when no caption was painted; the sum below would mean nothing with -1 in it.
    ASSERT_GE(centred.first, 0);
    // For centred text the first and last column add up to about the width. The sum moves by two
    // for each pixel off centre, so 6 allows three pixels.
    EXPECT_NEAR(centred.first + centred.second, 200, 6);

    panel.SetAlignment(Qt::AlignLeft);
    panel.SetBevelInner(Bevel::Lowered);
    image = Painted(panel, {200, 40});
    EXPECT_EQ(image.pixelColor(2, 20), QColor(4, 5, 6));  // lowered inner bevel: dark first
    // Two bevels of two pixels make 4; the other 3 leave room for the blank edge of the first
    // letter.
    EXPECT_LE(textColumns(image).first, 4 + 3);
    panel.SetAlignment(Qt::AlignRight);
    // The same on the right: 200 less 4 for the bevels, less 4 for the last letter's edge and the
    // column count.
    EXPECT_GE(textColumns(Painted(panel, {200, 40})).second, 200 - 4 - 4);
}

TEST_F(SmallControls, ThePanelOnScreenShowsWhatItRenders) {
    // The panel paints itself straight onto the window; that must match its off-screen
    // rendering, also with a caption over the gradient, both bevels and the drawn ellipses.
    for (TGradientStyle style : {TGradientStyle::gsVertical, TGradientStyle::gsElliptic}) {
        QWidget window;
        // The window owns the panel and deletes it at the end of each round.
        auto* panel = new TGradPanel(&window);
        panel->SetBeginColor(Color::Rgb(250, 240, 0));
        panel->SetEndColor(Color::Rgb(0, 30, 160));
        panel->SetGradientStyle(style);
        panel->SetCaption("Caption over a gradient");
        panel->SetBevelInner(Bevel::Lowered);
        panel->SetBevelWidth(2);
        panel->setGeometry(0, 0, 300, 120);
        window.resize(300, 120);
        window.show();
        const QImage rendered = panel->Render();
        // Images of different formats never compare equal, so the grabbed one is brought to RGB32
        // first.
        const QImage shown = panel->grab().toImage().convertToFormat(QImage::Format_RGB32);
        // Asserted before the pixels are compared, so a difference in size is reported as such.
        ASSERT_EQ(shown.size(), rendered.size()) << int(style);
        EXPECT_TRUE(shown == rendered) << int(style);
        // A partial repaint, as when a child widget over the panel goes away.
        const QImage part =
            panel->grab(QRect(40, 30, 150, 50)).toImage().convertToFormat(QImage::Format_RGB32);
        // The part must show the same rows of the whole gradient; a gradient stretched over only
        // the repainted area would fail here.
        EXPECT_TRUE(part == rendered.copy(40, 30, 150, 50)) << int(style);
    }
}

// --- TScrollingToolbar ---

TEST_F(SmallControls, ScrollingToolbarScrollsWhenTooNarrow) {
    TScrollingToolbar bar;
    QList<QToolButton*> buttons;
    for (int i = 0; i < 5; ++i) {
        auto* b = new QToolButton(&bar);
        // With a fixed width for every button, the positions below can be worked out by hand.
        b->setFixedWidth(40);
        buttons.append(b);
    }
    bar.show();
    bar.resize(500, 10);
    // Lays out at once, so the positions can be checked without running the event loop.
    bar.Relayout();
    // The bar sets its own height, whatever resize asked for: 25 for a button and a margin of 4
    // above and below, 33 in all.
    EXPECT_EQ(bar.height(), 2 * 4 + 25);
    // The count starts at 1, so 1 means that nothing is scrolled away.
    EXPECT_EQ(bar.FirstShown(), 1);
    EXPECT_FALSE(bar.LeftButton()->isEnabled());
    EXPECT_FALSE(bar.RightButton()->isEnabled());
    // The left arrow takes the first 17 pixels, so the five buttons start at 17, 57, 97, 137 and
    // 177.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(buttons[i]->geometry(), QRect(17 + 40 * i, 4, 40, 25));
    EXPECT_EQ(bar.RightButton()->x(), 500 - 17);  // full width: at the right edge

    bar.resize(150, 33);
    // Between the arrows 150 - 2 * 17 = 116 pixels are left. Two buttons need 80 and three need
    // 120, so the third no longer fits.
    EXPECT_TRUE(bar.RightButton()->isEnabled());
    EXPECT_EQ(buttons[0]->x(), 17);
    // A button without room is moved left by its own width, wholly outside the bar, and is not
    // hidden.
    EXPECT_EQ(buttons[2]->x(), -40);  // cut off
    QTest::mouseClick(bar.RightButton(), Qt::LeftButton);
    // One click scrolls by one button: the first goes out to -40 and the second takes its place at
    // 17.
    EXPECT_EQ(bar.FirstShown(), 2);
    EXPECT_EQ(buttons[0]->x(), -40);
    EXPECT_EQ(buttons[1]->x(), 17);
    EXPECT_TRUE(bar.LeftButton()->isEnabled());
    QTest::mouseClick(bar.LeftButton(), Qt::LeftButton);
    EXPECT_EQ(buttons[0]->x(), 17);

    // Hidden children take no room; without the background the arrow follows the buttons.
    bar.SetFullWidth(false);
    buttons[1]->hide();
    bar.Relayout();
    EXPECT_EQ(buttons[2]->x(), 57);
    // Buttons 0 and 2 take 17 to 97, and the right arrow follows directly.
    EXPECT_EQ(bar.RightButton()->x(), 97);

    bar.resize(500, 33);  // fits again
    // Once everything fits, the bar goes back to the first button by itself.
    EXPECT_EQ(bar.FirstShown(), 1);
    EXPECT_FALSE(bar.RightButton()->isEnabled());
    EXPECT_EQ(bar.LeftButton()->toolTip(), "Move left");
    EXPECT_EQ(bar.RightButton()->toolTip(), "Move right");
    EXPECT_TRUE(bar.RightButton()->autoRepeat());
}

TEST_F(SmallControls, ScrollingToolbarLaysOutChildrenAsTheyCome) {
    TScrollingToolbar bar;
    bar.show();
    bar.resize(400, 33);
    auto* b = new QToolButton(&bar);
    b->setFixedWidth(30);
    b->show();
    // Relayout is not called in this test; the bar has to notice the new child while pending
    // events are handled.
    QCoreApplication::processEvents();
    EXPECT_EQ(b->geometry(), QRect(17, 4, 30, 25));
    auto* c = new QToolButton(&bar);
    c->setFixedWidth(30);
    c->show();
    QCoreApplication::processEvents();
    // 17 for the arrow and 30 for the first button.
    EXPECT_EQ(c->x(), 47);
    delete b;
    // No events are handled after the delete, so the bar must close the gap while the child is
    // being removed.
    EXPECT_EQ(c->x(), 17);
}

// --- TURLlabel ---

TEST_F(SmallControls, UrlLabelOpensTheLinkOrTheCaption) {
    // Declared before the label, whose callback writes to it, so it outlives the label.
    QList<QUrl> opened;
    TURLlabel label(nullptr, [&](const QUrl& url) {
        opened.append(url);
        return true;
    });
    label.setText("  www.example.org  ");
    label.Click();
    label.SetURL("  mailto:help@example.org?subject=Hello%20there ");
    // A URL that was set goes before the caption, and one that brings its own scheme gets none
    // added.
    label.Click();
    label.SetURL("");
    label.setText("   ");
    label.Click();  // blanks only: nothing
    // Three clicks, but only two links. Asserted because the lines below index the list.
    ASSERT_EQ(opened.size(), 2);
    EXPECT_EQ(opened[0], QUrl("http://www.example.org"));
    EXPECT_EQ(opened[1].scheme(), "mailto");
    // Fully encoded text keeps %20 visible; Qt's default form would show a plain blank.
    EXPECT_EQ(opened[1].toString(QUrl::FullyEncoded),
              "mailto:help@example.org?subject=Hello%20there");
}

TEST_F(SmallControls, UrlLabelShowsItsActiveColourAndTakesTheUrlAsCaption) {
    int opened = 0;
    // The comma counts the call and then returns true.
    TURLlabel label(nullptr, [&](const QUrl&) { return ++opened, true; });
    label.setObjectName("URLlabel1");
    label.setText("URLlabel1");
    // The caption still equals the object name, as in a label nobody has given a text, so the URL
    // replaces it.
    label.SetURL("https://example.org/faq");
    EXPECT_EQ(label.text(), "https://example.org/faq");
    label.SetURL("https://example.org/other");  // the caption is no longer the name
    EXPECT_EQ(label.text(), "https://example.org/faq");
    EXPECT_EQ(label.cursor().shape(), Qt::PointingHandCursor);
    EXPECT_TRUE(label.font().underline());
    EXPECT_EQ(label.palette().color(QPalette::WindowText), QColor(Qt::blue));

    // The label is in no layout, so it gets a size that surely holds the point (5, 5). Press and
    // release must both fall inside it to make a click.
    label.resize(200, 20);
    QTest::mousePress(&label, Qt::LeftButton, {}, {5, 5});
    EXPECT_EQ(label.palette().color(QPalette::WindowText), QColor(128, 0, 128));
    QTest::mouseRelease(&label, Qt::LeftButton, {}, {5, 5});
    EXPECT_EQ(label.palette().color(QPalette::WindowText), QColor(Qt::blue));
    // Press and release together open the link once, not once each.
    EXPECT_EQ(opened, 1);
}

TEST_F(SmallControls, UrlLabelCopyMenu) {
    TURLlabel label(nullptr, [](const QUrl&) { return true; });
    label.setText("help@example.org");
    // Loaded builds the copy menu from Options, so the option has to be set before each call.
    label.Options = 0;
    label.Loaded();
    EXPECT_EQ(label.PopupMenu(), nullptr);
    label.Options = ofPopupMenu;
    label.Loaded();
    ASSERT_NE(label.PopupMenu(), nullptr);
    ASSERT_EQ(label.PopupMenu()->actions().size(), 1);
    EXPECT_EQ(label.PopupMenu()->actions()[0]->text(), "Copy URL");
    label.PopupMenu()->actions()[0]->trigger();
    // No URL was set, so the caption is what gets copied.
    EXPECT_EQ(QApplication::clipboard()->text(), "help@example.org");
}

// --- TDataLabel ---

TEST_F(SmallControls, DataLabelTexts) {
    // Month names and the short date must not depend on the machine's language. The default stays
    // set for later tests in this process.
    QLocale::setDefault(QLocale::c());
    // 36525 is the number of days from 30 December 1899 to this date. The late hour shows that the
    // time is cut off: rounded, 23:00 would give 36526.
    const QDateTime date(QDate(1999, 12, 31), QTime(23, 0));
    const struct {
        TDisplayType display;
        QString text;
    } cases[] = {
        {TDisplayType::dtLongDate, " Revised:  December 31, 1999 "},
        {TDisplayType::dtShortDate,
         " Revised: " + QLocale::c().toString(date.date(), QLocale::ShortFormat)},
        {TDisplayType::dtNumber, " Revision: 36525 "},
        {TDisplayType::dtWinVer, "os:  Linux"},
        {TDisplayType::dtDosVer, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(DataLabelText(c.display, date), c.text) << int(c.display);

    QTemporaryDir dir;
    const QString file = dir.filePath("larkspur");
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The label takes its date from the file's modification time. Nothing is written after
        // this call, and the block closes the file before the label reads it.
        ASSERT_TRUE(f.setFileTime(date, QFileDevice::FileModificationTime));
    }
    TDataLabel label(nullptr, file);
    // A new label shows the long date until another display is set.
    EXPECT_EQ(label.text(), " Revised:  December 31, 1999 ");
    label.SetDisplay(TDisplayType::dtNumber);
    EXPECT_EQ(label.text(), " Revision: 36525 ");
}

// --- TEnterEdit, TEnterIntEdit ---

TEST_F(SmallControls, EnterMovesToTheNextControl) {
    QWidget form;
    auto* layout = new QVBoxLayout(&form);
    auto* first = new TEnterEdit(&form);
    auto* second = new TEnterIntEdit(&form);
    auto* third = new QLineEdit(&form);
    for (QWidget* w : {static_cast<QWidget*>(first), static_cast<QWidget*>(second),
                       static_cast<QWidget*>(third)})
        layout->addWidget(w);
    form.show();
    form.activateWindow();
    // Keyboard focus can only be checked in an active window, so the test stops here if the
    // desktop does not activate it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    first->setFocus();
    QTest::keyClicks(first, "ab");
    // Return here and the keypad's Enter below are different keys to Qt; both must move on.
    QTest::keyClick(first, Qt::Key_Return);
    EXPECT_EQ(first->text(), "ab");
    EXPECT_EQ(QApplication::focusWidget(), second);
    QTest::keyClick(second, Qt::Key_Enter);
    EXPECT_EQ(QApplication::focusWidget(), third);
}

TEST_F(SmallControls, IntEditTakesDigitsAndBackspaceOnly) {
    TEnterIntEdit edit;
    int beeps = 0;
    // Takes the place of the sound, so that refused keys can be counted.
    edit.Beep = [&] { ++beeps; };
    QTest::keyClicks(&edit, "12a-3.4 5");
    EXPECT_EQ(edit.text(), "12345");
    // Refused are a, the minus sign, the point and the blank, with one beep each; the digits
    // around them still go in.
    EXPECT_EQ(beeps, 4);
    QTest::keyClick(&edit, Qt::Key_Backspace);
    QTest::keyClick(&edit, Qt::Key_Left);
    QTest::keyClick(&edit, Qt::Key_Delete);
    // Backspace leaves 1234, Left puts the cursor before the 4 and Delete removes it. None of
    // these editing keys beeps.
    EXPECT_EQ(edit.text(), "123");
    EXPECT_EQ(beeps, 4);
}

// --- TBMPimg ---

// A 1 x 1 red GIF.
const QByteArray kGif = QByteArray::fromHex(
    "474946383961010001008000"
    "00ff000000000021f90400000000002c000000000100010000020244"
    "01003b");

TEST_F(SmallControls, PictureFilesLoadByTheirExtension) {
    QTemporaryDir dir;
    QImage square(6, 4, QImage::Format_RGB32);
    square.fill(QColor(0, 160, 0));
    ASSERT_TRUE(square.save(dir.filePath("a.jpg"), "JPEG", 100));
    // The longer ending in capitals shows that extensions are matched in any case.
    ASSERT_TRUE(QFile::copy(dir.filePath("a.jpg"), dir.filePath("b.JPEG")));
    ASSERT_TRUE(square.save(dir.filePath("c.bmp"), "BMP"));
    ASSERT_TRUE(square.save(dir.filePath("d.ico"), "ICO"));
    ASSERT_TRUE(square.save(dir.filePath("e.png"), "PNG"));
    // A valid picture under the wrong extension, for the failing cases at the end.
    ASSERT_TRUE(square.save(dir.filePath("png-named.jpg"), "PNG"));
    {
        QFile gif(dir.filePath("f.gif"));
        ASSERT_TRUE(gif.open(QIODevice::WriteOnly));
        gif.write(kGif);
    }
    const struct {
        const char* name;
        QSize size;
        QColor color;
        // Format_Invalid in the table means that the format is not checked for that file.
        QImage::Format format;
    } good[] = {
        {"a.jpg", {6, 4}, QColor(0, 160, 0), QImage::Format_RGB888},
        {"b.JPEG", {6, 4}, QColor(0, 160, 0), QImage::Format_RGB888},
        {"c.bmp", {6, 4}, QColor(0, 160, 0), QImage::Format_Invalid},
        {"d.ico", {6, 4}, QColor(0, 160, 0), QImage::Format_RGB888},
        {"e.png", {6, 4}, QColor(0, 160, 0), QImage::Format_Invalid},
        {"f.gif", {1, 1}, QColor(255, 0, 0), QImage::Format_Invalid},
    };
    for (const auto& c : good) {
        // A new object for each file, so a load that did nothing could not pass with the picture
        // before it.
        TBMPimg img;
        img.LoadFile(dir.filePath(c.name));
        EXPECT_EQ(img.Picture().size(), c.size) << c.name;
        const QColor got = img.Picture().pixelColor(0, 0);
        // JPEG does not keep colours exactly, so each channel may be off by up to 3.
        EXPECT_NEAR(got.green(), c.color.green(), 3) << c.name;
        EXPECT_NEAR(got.red(), c.color.red(), 3) << c.name;
        if (c.format != QImage::Format_Invalid) {
            EXPECT_EQ(img.Picture().format(), c.format) << c.name;
        }
    }

    // A placeable metafile of 1000 x 750 units at 1440 units an inch is drawn at 96 pixels an
    // inch, as the letter window's pictures are.
    {
        // The inner block closes the file, and so writes it out, before it is loaded.
        QFile wmf(dir.filePath("g.WMF"));
        ASSERT_TRUE(wmf.open(QIODevice::WriteOnly));
        wmf.write(
            QByteArray::fromBase64("183GmgAAAAAAAOgD7gKgBQAAAAC3UwEACQAAAygAAAABAAcAAAAAAAUAAAAL"
                                   "AgAAAAAFAAAADALuAugDBwAAAPwCAAAiqjMAAAAEAAAALQEAAAcAAAAbBLwC"
                                   "tgMyADIAAwAAAAAA"));
    }
    {
        TBMPimg metafile;
        metafile.LoadFile(dir.filePath("g.WMF"));
        // 1000 * 96 / 1440 = 66.7 is cut to 66, and 750 * 96 / 1440 is exactly 50.
        EXPECT_EQ(metafile.Picture().size(), QSize(66, 50));
    }

    // The extension decides: PNG bytes under ".jpg" go to the JPEG decoder and fail there.
    TBMPimg img;
    // Loaded first so that there is a 6 x 4 picture which the failing loads below must leave in
    // place.
    img.LoadFile(dir.filePath("e.png"));
    // Only the first name exists in the folder; the other three fail because there is no such
    // file.
    for (const char* bad : {"png-named.jpg", "missing.bmp", "logo.wmf", "logo.EMF"}) {
        EXPECT_THROW(img.LoadFile(dir.filePath(bad)), EInvalidGraphic) << bad;
        EXPECT_EQ(img.Picture().size(), QSize(6, 4)) << bad;  // the picture stays
    }
}

}  // namespace
}  // namespace lks::shell
