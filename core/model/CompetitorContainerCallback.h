#pragma once

#include <cstdint>

// The owner of a competitor container (an event or a run) hears through it of the changes the
// data manager's messages made. During each call the container's changed list (additions and
// modifications) or removed list holds the competitors concerned.
class CCompetitorContainerCallback {
public:
    CCompetitorContainerCallback() = default;
    virtual ~CCompetitorContainerCallback();

    virtual void CompetitorsAdded(int64_t /*requestNumber*/) {}
    virtual void CompetitorsModified(int64_t /*requestNumber*/) {}
    virtual void CompetitorsRemoved(int64_t /*requestNumber*/) {}

protected:
    CCompetitorContainerCallback(const CCompetitorContainerCallback&) = default;
    CCompetitorContainerCallback& operator=(const CCompetitorContainerCallback&) = default;
};
