/*
 * Holds the busy flag of a BulkState from construction to destruction, so one state never has two
 * runs at a time.
 */
#include "addresses/bulk_operation.h"

#include "dataset/dataset.h"

namespace lks::addresses {

BulkRun::BulkRun(BulkState& state, BulkProgress& progress, std::vector<dataset::TDataSet*> dataSets)
    : state_(state), progress_(progress), dataSets_(std::move(dataSets)) {
    // Thrown before anything is changed, so the operation already running keeps its flag.
    if (state_.busy_) throw BulkOperationBusy();
    state_.busy_ = true;
    for (dataset::TDataSet* dataSet : dataSets_) dataSet->DisableControls();
}

BulkRun::~BulkRun() {
    for (dataset::TDataSet* dataSet : dataSets_) dataSet->EnableControls();
    progress_.Hide();
    // Cleared before the callback, which therefore sees Busy() as false.
    state_.busy_ = false;
    if (state_.finished_) {
        try {
            state_.finished_();
        } catch (...) {
            // The displays catch up at the next move instead.
        }
    }
}

}  // namespace lks::addresses
