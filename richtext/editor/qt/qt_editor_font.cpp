/*
 * Carries a font description between the editor's TRtFont and Qt's QFont and QColor, in both
 * directions. The four styles go through one table that pairs a style bit with its QFont setter.
 */
#include "richtext/editor/qt/qt_editor_font.h"

#include <array>
#include <cmath>
#include <utility>

#include "platform/qt/qt_color.h"
#include "richtext/editor/editor_font.h"

namespace lks::richtext {

namespace {

using StyleBit = std::pair<TOneWrtStyle, void (QFont::*)(bool)>;
// AssignQtFont matches its own list of flags to this table by index, so a style added or moved
// here needs the same place there.
constexpr std::array<StyleBit, 4> kStyles{{
    {TOneWrtStyle::afsBold, &QFont::setBold},
    {TOneWrtStyle::afsItalic, &QFont::setItalic},
    {TOneWrtStyle::afsUnderline, &QFont::setUnderline},
    {TOneWrtStyle::afsStrikeOut, &QFont::setStrikeOut},
}};

}  // namespace

void AssignQtFont(TRtFont& target, const QFont& font, const QColor& color) {
    target.SetBKColor(platform::colors::kNone);
    target.SetColor(color.isValid() ? platform::Color::Rgb(static_cast<uint8_t>(color.red()),
                                                           static_cast<uint8_t>(color.green()),
                                                           static_cast<uint8_t>(color.blue()))
                                    : platform::colors::kNone);
    target.SetName(font.family().toStdString());
    const double points = font.pointSizeF();
    // QFont reports -1 for a font sized in pixels; the target then keeps the size it had. Halves
    // round up: 10.5 points become 11.
    if (points > 0) target.SetSize(static_cast<int>(std::lround(points)));
    TWrtStyle style = target.GetStyle();
    const bool set[] = {font.bold(), font.italic(), font.underline(), font.strikeOut()};
    for (std::size_t i = 0; i < kStyles.size(); ++i) {
        if (set[i])
            style.Include(kStyles[i].first);
        else
            style.Exclude(kStyles[i].first);
    }
    target.SetStyle(style);
}

QFont ToQtFont(const TRtFont& font) {
    QFont out(QString::fromStdString(font.GetName()));
    // QFont accepts only sizes above zero, so without one the toolkit's default size stays.
    if (font.GetSize() > 0) out.setPointSize(font.GetSize());
    const TWrtStyle style = font.GetStyle();
    for (const auto& [bit, setter] : kStyles) (out.*setter)(style.Contains(bit));
    return out;
}

QColor QtFontColor(const TRtFont& font) {
    return platform::ToQColor(font.GetColor());
}

}  // namespace lks::richtext
