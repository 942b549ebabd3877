#pragma once

// The memory this process holds now and at its peak, in MiB, for the benchmarks that print
// memory beside time.

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>

namespace lks::bench {

// Resident memory now (/proc/self/statm).
inline double ResidentMib() {
    long pages = 0;
    long resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) /
           (1024.0 * 1024.0);
}

// The peak resident memory so far (ru_maxrss, in KiB).
inline double PeakMib() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

}  // namespace lks::bench
