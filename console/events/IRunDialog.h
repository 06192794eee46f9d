#pragma once

#include <cstdint>

class CBaseRun;
class CBaseTrack;
class Cevent;

// The run properties dialog as its pages see it: the run and the records around it, and the
// type the General page chose, which the dialog hands to every page.
class IRunDialog {
public:
    virtual ~IRunDialog() = default;

    // No run id and no prepared run.
    virtual bool IsNewRun() const = 0;
    virtual uint32_t GetRunID() const = 0;
    virtual uint32_t GetGroupID() const = 0;
    virtual uint32_t GetTrackID() const = 0;
    // The record the pages show; null when it has gone.
    virtual const CBaseRun* GetRun() const = 0;
    // Null when absent.
    virtual Cevent* GetGroup() const = 0;
    virtual CBaseTrack* GetTrack() const = 0;
    // Tells every page, in index order, the type chosen on the General page.
    virtual void OnRunTypeChanged(int type) = 0;
};
