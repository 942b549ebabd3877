/*
 * Turns a tool's name into a 16 by 16 icon for a button and draws a small double-T mark. ToolGlyph
 * is the entry point for icons: it tries the names with a drawing of their own, then looks the
 * name up in kPictures, and at last falls back to letters cut from the name. Both hand-drawn icons
 * and lettered ones go through Drawn, which owns the pixmap and painter and lends the painter to a
 * callback. Nothing is cached, so a repeated call does the work again. QPixmap needs a live
 * QGuiApplication, so neither public function may run before one exists.
 */
#include "richtext/editor/qt/tool_glyphs.h"

#include <QFont>
#include <QPainter>
#include <QPolygon>
#include <QString>
#include <functional>

#include "platform/qt/glyph_buttons.h"

namespace lks::richtext {

namespace {

// The coordinates in the drawing helpers are written out for this size and don't scale with it, so
// changing it alone would leave the pictures clipped or off centre.
constexpr int kGlyph = 16;
const QColor kInk(0x2e, 0x34, 0x36);
const QColor kPaper(Qt::white);
const QColor kAccent(0x35, 0x84, 0xe4);

using Drawing = std::function<void(QPainter&)>;

// Runs the callback before returning, which is why callers may pass lambdas that capture locals by
// reference. The pixmap starts transparent because new pixmap memory is uninitialised. Smoothing
// is off so that straight strokes land on whole pixels; a callback that needs curves turns it on
// for its own painter only.
QIcon Drawn(const Drawing& draw) {
    QPixmap pixmap(kGlyph, kGlyph);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing, false);
    draw(painter);
    return QIcon(pixmap);
}

QIcon Letters(const QString& letters) {
    return Drawn([&](QPainter& p) {
        QFont font = p.font();
        // Three characters such as "Opn" need the small size to fit the width, while one or two
        // such as "Ed" get 11 pixels. Pixel sizes keep the text in step with the fixed pixmap
        // whatever the screen's resolution.
        font.setPixelSize(letters.size() > 2 ? 7 : 11);
        font.setBold(true);
        p.setFont(font);
        p.setPen(kInk);
        p.drawText(QRect(0, 0, kGlyph, kGlyph), Qt::AlignCenter, letters);
    });
}

// A sheet of paper.
void Page(QPainter& p, QRect r) {
    p.setPen(kInk);
    p.setBrush(kPaper);
    p.drawRect(r);
}

// A magnifying glass with a plus or a minus in it.
void Magnifier(QPainter& p, bool plus) {
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(QPen(kInk, 1.5));
    p.setBrush(kPaper);
    p.drawEllipse(QRectF(1.5, 1.5, 9, 9));
    p.setPen(QPen(kInk, 2.5, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(9.5, 9.5), QPointF(14, 14));
    p.setPen(QPen(kAccent, 1.5));
    p.drawLine(QPointF(3.5, 6), QPointF(8.5, 6));
    // The lens spans 1.5 to 10.5 both ways, so its centre is (6, 6), where this stroke crosses the
    // minus to make a plus.
    if (plus) p.drawLine(QPointF(6, 3.5), QPointF(6, 8.5));
}

// A solid triangle pointing left or right.
void Arrow(QPainter& p, bool right) {
    // Without an outline the shape is just the fill, so the pen left by earlier drawing can't
    // widen it.
    p.setPen(Qt::NoPen);
    p.setBrush(kInk);
    const QPolygon shape =
        right ? QPolygon({{5, 2}, {12, 8}, {5, 14}}) : QPolygon({{11, 2}, {4, 8}, {11, 14}});
    p.drawPolygon(shape);
}

// A printer: the paper above the body, the output slot below.
void Printer(QPainter& p) {
    p.setPen(kInk);
    p.setBrush(kPaper);
    p.drawRect(4, 1, 8, 5);
    p.setBrush(QColor(0xba, 0xbd, 0xb6));
    // Painting order matters: the body covers the lower edge of the paper, and the output slot,
    // starting at y 10, then covers part of the body, which ends at y 12.
    p.drawRect(1, 6, 14, 6);
    p.setBrush(kPaper);
    p.drawRect(4, 10, 8, 5);
    p.setPen(kAccent);
    p.drawPoint(13, 8);
}

// A double-headed arrow across (or down) a page.
void FitArrow(QPainter& p, bool across) {
    // A one-pixel outline makes a rectangle cover one pixel more than its width, so 15 from x 0
    // ends at pixel 15, the last one in the pixmap.
    Page(p, across ? QRect(0, 2, 15, 11) : QRect(2, 0, 11, 15));
    p.setPen(kAccent);
    if (across) {
        p.drawLine(2, 7, 13, 7);
        p.drawLine(2, 7, 4, 5);
        p.drawLine(2, 7, 4, 9);
        p.drawLine(13, 7, 11, 5);
        p.drawLine(13, 7, 11, 9);
    } else {
        p.drawLine(7, 2, 7, 13);
        p.drawLine(7, 2, 5, 4);
        p.drawLine(7, 2, 9, 4);
        p.drawLine(7, 13, 5, 11);
        p.drawLine(7, 13, 9, 11);
    }
}

// One row of the lookup table. A null theme goes straight to the letters, which must be set
// because they are read unchecked as UTF-8.
struct Picture {
    std::string_view name;
    const char* theme;    // the theme's icon, or null
    const char* letters;  // drawn when the theme has none
};

// The pictures the theme can give; the view and print ones are drawn in ToolGlyph.
constexpr Picture kPictures[] = {
    {"RTI_NORMAL", nullptr, "N"},
    {"RTI_BOLD", "format-text-bold", "B"},
    {"RTI_ITALIC", "format-text-italic", "I"},
    {"RTI_UNDER", "format-text-underline", "U"},
    {"RTI_SUPER", nullptr, "x\u00b2"},
    {"RTI_SUB", nullptr, "x\u2082"},
    {"RTI_STRIKEOUT", "format-text-strikethrough", "S"},
    {"RTI_HYPERLINK", "insert-link", "www"},
    {"RTI_HIDDEN", nullptr, "H"},
    {"RTI_PROTECTED", nullptr, "P"},
    {"RTI_RTFCODE", nullptr, "{}"},
    {"RTI_LEFT", "format-justify-left", "\u2190"},
    {"RTI_CENTER", "format-justify-center", "\u2194"},
    {"RTI_JUSTIFIED", "format-justify-fill", "\u2261"},
    {"RTI_RIGHT", "format-justify-right", "\u2192"},
    {"RTI_New", "document-new", "New"},
    {"RTI_OPEN", "document-open", "Opn"},
    {"RTI_SAVE", "document-save", "Sav"},
    {"RTI_CLOSE", "window-close", "\u00d7"},
    {"RTI_TOSTART", "go-first", "|\u25c2"},
    {"RTI_PREV", "go-previous", "\u25c2"},
    {"RTI_NEXT", "go-next", "\u25b8"},
    {"RTI_TOEND", "go-last", "\u25b8|"},
    {"RTI_ADD", "list-add", "+"},
    {"RTI_DEL", "list-remove", "\u2212"},
    {"RTI_EDIT", "document-edit", "Ed"},
    {"RTI_CANCEL", "process-stop", "\u00d7"},
    {"RTI_POST", "object-select", "\u2713"},
    {"RTI_UNDO", "edit-undo", "\u21b6"},
    {"RTI_SelAll", "edit-select-all", "All"},
    {"RTI_HideSel", "edit-clear", "\u2205"},
    {"RTI_CUT", "edit-cut", "Cut"},
    {"RTI_COPY", "edit-copy", "Cpy"},
    {"RTI_PASTE", "edit-paste", "Pst"},
    {"RTI_FIND", "edit-find", "?"},
    {"RTI_REPLACE", "edit-find-replace", "?!"},
    {"RTI_SPELL", "tools-check-spelling", "abc"},
    {"RTI_CREATETABLE", "insert-table", "\u25a6"},
    {"RTI_SELROW", nullptr, "\u2550"},
    {"RTI_INSROW", nullptr, "+\u2550"},
    {"RTI_DELROW", nullptr, "\u2212\u2550"},
    {"RTI_INSCOL", nullptr, "+\u2551"},
    {"RTI_DELCOL", nullptr, "\u2212\u2551"},
    {"RTI_SELCOL", nullptr, "\u2551"},
    {"RTI_SPLITCELL", nullptr, "\u254b"},
    {"RTI_COMBINECELL", nullptr, "\u25a1"},
    {"RTI_BOFF", nullptr, "\u2b1a"},
    {"RTI_BON", nullptr, "\u25a6"},
    {"RTI_BINNER", nullptr, "\u253c"},
    {"RTI_BOUTER", nullptr, "\u25a1"},
    {"RTI_BLEFT", nullptr, "\u258f"},
    {"RTI_BRIGHT", nullptr, "\u2595"},
    {"RTI_BTOP", nullptr, "\u2594"},
    {"RTI_BBOTTOM", nullptr, "\u2581"},
    {"RTI_BULLETS", "view-list-bullet", "\u2022"},
    {"RTI_NUMBERS", "view-list-ordered", "1."},
    {"RTI_INCINDENT", "format-indent-more", "\u21e5"},
    {"RTI_DECINDENT", "format-indent-less", "\u21e4"},
    {"RTI_PARPROTECT", nullptr, "\u00b6P"},
    {"RTI_PARKEEP", nullptr, "\u00b6K"},
};

}  // namespace

QIcon ToolGlyph(std::string_view name) {
    if (name == "RTI_EXIT")
        return Drawn([](QPainter& p) {
            Page(p, QRect(1, 1, 8, 14));
            p.setPen(QPen(kAccent, 2));
            p.drawLine(6, 8, 14, 8);
            p.drawLine(14, 8, 11, 5);
            p.drawLine(14, 8, 11, 11);
        });
    if (name == "RTI_PRINT") return Drawn(Printer);
    if (name == "RTI_PRINTSETUP")
        return Drawn([](QPainter& p) {
            Printer(p);
            p.setPen(QPen(kAccent, 2));
            p.drawLine(11, 14, 15, 10);
        });
    if (name == "RTI_FITWIDTH") return Drawn([](QPainter& p) { FitArrow(p, true); });
    if (name == "RTI_FITHEIGHT") return Drawn([](QPainter& p) { FitArrow(p, false); });
    if (name == "RTI_ZOOMIN") return Drawn([](QPainter& p) { Magnifier(p, true); });
    if (name == "RTI_ZOOMOUT") return Drawn([](QPainter& p) { Magnifier(p, false); });
    if (name == "RTI_NEXTPAGE") return Drawn([](QPainter& p) { Arrow(p, true); });
    if (name == "RTI_PRIORPAGE") return Drawn([](QPainter& p) { Arrow(p, false); });
    for (const Picture& picture : kPictures) {
        // The match is exact and case-sensitive, so mixed-case keys such as "RTI_New" must be
        // spelled the same by the caller.
        if (picture.name != name) continue;
        if (picture.theme != nullptr) {
            QIcon icon = platform::ThemeIcon(picture.theme);
            // A theme lacking the icon falls through to the letters: "RTI_BOLD" then shows "B".
            if (!icon.isNull()) return icon;
        }
        return Letters(QString::fromUtf8(picture.letters));
    }
    // An unknown name still gets a picture: skipping the four characters of "RTI_" turns "RTI_FOO"
    // into "FO". A name of four characters or fewer leaves no text and so a blank icon. The length
    // is passed along because a string_view need not end in a null.
    return Letters(QString::fromUtf8(name.data(), static_cast<int>(name.size())).mid(4, 2));
}

QPixmap TrueTypeMark() {
    QPixmap mark(12, 12);
    mark.fill(Qt::transparent);
    QPainter p(&mark);
    // Draws a T in a 9 by 9 box: a bar two pixels high and a stem three wide, set in by three to
    // sit in the middle.
    const auto letterT = [&](int x, int y, const QColor& colour) {
        p.fillRect(x, y, 9, 2, colour);
        p.fillRect(x + 3, y, 3, 9, colour);
    };
    letterT(0, 0, QColor(0x80, 0x80, 0x80));
    // Drawn second so that the black T overlaps the grey one. Its offset of 3 plus the 9 pixels of
    // the letter exactly fills the 12 pixel mark.
    letterT(3, 3, Qt::black);
    return mark;
}

}  // namespace lks::richtext
