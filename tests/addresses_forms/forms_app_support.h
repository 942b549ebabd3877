#pragma once

class QApplication;

namespace lks::addresses::testing {

// The one application of the form tests, made on first use and left alive to the end of the
// process (Qt's own statics go first).
QApplication& FormsApplication();

}  // namespace lks::addresses::testing
