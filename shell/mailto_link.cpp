/*
 * Builds and opens mail links. MailtoUrl turns down an unfit address first, then joins the cleaned
 * display name and the address into one recipient and percent-encodes it, so that only the literal
 * "mailto:" and "?subject=" act as link syntax. OpenLink hands a valid link to the desktop.
 */
#include "shell/mailto_link.h"

#include <QDesktopServices>

namespace lks::shell {

namespace {

QString WithoutControls(QString text) {
    for (QChar& c : text)
        if (c.category() == QChar::Other_Control || c == QChar::LineSeparator ||
            c == QChar::ParagraphSeparator)
            c = ' ';
    return text;
}

// The display name as a mail header wants it: quoted when it holds a special character.
QString DisplayName(const QString& name) {
    static const QString specials = "()<>[]:;@\\,.\"";
    const bool quote =
        std::any_of(name.begin(), name.end(), [](QChar c) { return specials.contains(c); });
    if (!quote) return name;
    QString escaped = name;
    // Backslashes are doubled before quotes are escaped; the other order would double the
    // backslashes just added for the quotes.
    escaped.replace('\\', "\\\\").replace('"', "\\\"");
    return '"' + escaped + '"';
}

}  // namespace

bool IsMailtoAddress(const QString& address) {
    static const QString forbidden = "?&,;<>%\"'\\()[]:";
    if (address.count('@') != 1) return false;
    const qsizetype at = address.indexOf('@');
    if (at == 0 || at == address.size() - 1) return false;
    for (QChar c : address)
        if (c.isSpace() || c.category() == QChar::Other_Control || forbidden.contains(c))
            return false;
    return true;
}

std::optional<QUrl> MailtoUrl(const QString& name, const QString& address, const QString& subject) {
    if (!IsMailtoAddress(address)) return std::nullopt;
    const QString shownName = WithoutControls(name).trimmed();
    const QString to =
        shownName.isEmpty() ? address : DisplayName(shownName) + " <" + address + ">";
    QByteArray encoded = "mailto:" + QUrl::toPercentEncoding(to, "@");
    if (!subject.isEmpty())
        encoded += "?subject=" + QUrl::toPercentEncoding(WithoutControls(subject));
    QUrl url = QUrl::fromEncoded(encoded, QUrl::StrictMode);
    if (!url.isValid()) return std::nullopt;
    return url;
}

bool OpenLink(const QUrl& url) {
    return url.isValid() && QDesktopServices::openUrl(url);
}

}  // namespace lks::shell
