#pragma once

#include <QString>
#include <ostream>

// Lets test failures show QString values as text.
void PrintTo(const QString& text, std::ostream* os);
