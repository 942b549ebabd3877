/*
 * Keeps one process-wide session pointer in an atomic, so threads can set and read it without a
 * lock; it does not own the session.
 */
#include "tablestore/dataset_services.h"

#include <atomic>

namespace lks::tablestore {
namespace {

std::atomic<DatasetSession*> gDefaultSession{nullptr};

}  // namespace

DatasetSession* GetDefaultSession() {
    return gDefaultSession.load();
}

void SetDefaultSession(DatasetSession* session) {
    gDefaultSession.store(session);
}

}  // namespace lks::tablestore
