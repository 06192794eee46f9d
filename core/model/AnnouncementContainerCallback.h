#pragma once

#include <cstdint>

// The owner of an announcement container (a run or a merge) learns through it of each change
// the container applied, with the request number of the message that brought it, and notifies
// its announcement observers. Each does nothing by default.
class CAnnouncementContainerCallback {
public:
    CAnnouncementContainerCallback() = default;
    virtual ~CAnnouncementContainerCallback();

    virtual void OnAnnouncementsLoaded(int64_t requestNumber);
    virtual void OnAnnouncementAdded(int64_t requestNumber);
    virtual void OnAnnouncementModified(int64_t requestNumber);
    // The announcement is still stored and alive during the call.
    virtual void OnAnnouncementRemoved(int64_t requestNumber);

protected:
    CAnnouncementContainerCallback(const CAnnouncementContainerCallback&) = default;
    CAnnouncementContainerCallback& operator=(const CAnnouncementContainerCallback&) = default;
};
