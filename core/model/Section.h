#pragma once

#include "core/model/BaseSection.h"

class CTimeline;

// A section as the track keeps it, linked to its entry and exit timelines. The links point
// into the track's timelines and are null while the track has no timeline of that id.
class CSection : public CBaseSection {
public:
    CSection();
    ~CSection() override;

    CSection(const CSection&) = delete;
    CSection& operator=(const CSection&) = delete;

    CTimeline* GetEntryTimeline() const { return m_entryTimeline; }
    void SetEntryTimeline(CTimeline* timeline) { m_entryTimeline = timeline; }
    CTimeline* GetExitTimeline() const { return m_exitTimeline; }
    void SetExitTimeline(CTimeline* timeline) { m_exitTimeline = timeline; }

private:
    CTimeline* m_entryTimeline = nullptr;
    CTimeline* m_exitTimeline = nullptr;
};
