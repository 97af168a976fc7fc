#pragma once

#include "platform/data/DataSet.h"

namespace kw {

// Keeps a data set's controls disabled for a scope (DisableControls now, EnableControls
// however the scope is left): a walk over the records that fails halfway leaves the
// attached controls listening again.
class ControlsGuard {
public:
    explicit ControlsGuard(TDataSet& dataSet) : m_dataSet(dataSet) { m_dataSet.DisableControls(); }
    ~ControlsGuard() { m_dataSet.EnableControls(); }
    ControlsGuard(const ControlsGuard&) = delete;
    ControlsGuard& operator=(const ControlsGuard&) = delete;

private:
    TDataSet& m_dataSet;
};

} // namespace kw
