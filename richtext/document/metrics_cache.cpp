/*
 * Refills the table with zeroed records, keeping at least the plain one.
 */
#include "richtext/document/metrics_cache.h"

namespace lks::richtext {

void TMetricsCache::Setup(int n) {
    records_.assign(static_cast<std::size_t>(n <= 0 ? 1 : n), MetricRecord{});
    used_ = 0;
    current_ = 0;
}

}  // namespace lks::richtext
