#pragma once

#include <QString>
#include <QUrl>
#include <optional>

namespace lks::shell {

// An address fit for a mail link: one "@" with text on both sides and none of blanks, control
// characters or the characters that would add headers, recipients or escapes ("?", "&", ",",
// ";", "<", ">", "%", quotes, "\", "(", ")", "[", "]", ":").
bool IsMailtoAddress(const QString& address);

// The "mailto:" link to name <address> (the name may be empty), with a subject when one is
// given; every part percent-encoded, control characters of the name and subject turned into
// blanks. nullopt when the address is not fit.
std::optional<QUrl> MailtoUrl(const QString& name, const QString& address,
                              const QString& subject = {});

// Opens a link in the user's mail program or browser; false when nothing opened it.
bool OpenLink(const QUrl& url);

}  // namespace lks::shell
