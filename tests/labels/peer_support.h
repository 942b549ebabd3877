#pragma once

#include <QString>
#include <QStringList>

namespace lks::labels::testing {

// Starts the offscreen application that Qt's fonts and painting need, once per process.
void EnsureGuiApp();

// Runs a peer program and returns its standard output (30 seconds at most).
QString RunPeer(const QString& program, const QStringList& arguments);

}  // namespace lks::labels::testing
