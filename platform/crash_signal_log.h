#pragma once

#include <string>

namespace lks::platform {

// From now on a crash signal (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT) appends an entry
// to log_file before the signal takes its course: the fault address, the signal, the
// program file and offset, and, when addr2line is at hand, the function and source line.
// The handler only makes async-signal-safe calls, apart from dladdr.
void InstallCrashSignalLog(const std::string& log_file);

}  // namespace lks::platform
