#pragma once

#include "core/foundation/ObjectVector.h"
#include "core/model/BaseTimeline.h"

#include <string>

class CSection;

// A timeline as the track keeps it, with the sections that start and end at it. The track
// fills both lists; they point into the track's sections and own nothing.
class CTimeline : public CBaseTimeline {
public:
    CTimeline();
    ~CTimeline() override;

    CTimeline(const CTimeline&) = delete;
    CTimeline& operator=(const CTimeline&) = delete;

    CObjectVector<CSection>& GetEndingSections() { return m_endingSections; }
    CObjectVector<CSection>& GetStartingSections() { return m_startingSections; }

    // The name, followed by "     (id)" when withId is set.
    std::string GetDisplayName(bool withId) const;

private:
    CObjectVector<CSection> m_endingSections;
    CObjectVector<CSection> m_startingSections;
};
