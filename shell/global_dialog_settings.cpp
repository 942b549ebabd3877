/*
 * Gives the dialogs their colours from the globals and puts their changed choices both there and
 * in the settings file, so memory and file stay in step.
 */
#include "shell/global_dialog_settings.h"

#include "platform/qt/qt_color.h"
#include "shell/core/settings_writers.h"

namespace lks::shell {

SchemeColors GlobalDialogSettings::Colors() const {
    SchemeColors colors;
    colors.gradientBegin = platform::ToQColor(globals_.GradientBeginColor);
    colors.gradientEnd = platform::ToQColor(globals_.GradientEndColor);
    colors.colorScheme = globals_.ColorScheme;
    return colors;
}

void GlobalDialogSettings::SetWarnForTextOverflow(bool warn) {
    // The global must change first: WriteSetting is given the globals and a member pointer, not
    // the new value.
    globals_.WarnTextOverflow = warn;
    WriteSetting(file_, globals_, &Globals::WarnTextOverflow);
}

void GlobalDialogSettings::SetShowDatabaseSamplePopup(bool show) {
    globals_.ShowDatabaseSamplePopup = show;
    WriteSetting(file_, globals_, &Globals::ShowDatabaseSamplePopup);
}

}  // namespace lks::shell
