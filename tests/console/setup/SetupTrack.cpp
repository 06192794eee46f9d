/*
 * Builds one track in a result-manager client and changes it by creating an object on the track,
 * filling it, committing the store and taking the answer. The constructor and both add methods end
 * with Mark, so SentSinceMark and CommitsSinceMark leave out the preparation and show what the
 * test caused afterwards.
 */
#include "tests/console/setup/SetupTrack.h"

#include "core/comm/Data.h"
#include "core/comm/DataManagerMessageIds.h"
#include "core/comm/RMComm.h"
#include "core/foundation/VxBuffer.h"
#include "core/foundation/VxObject.h"
#include "core/model/BaseSection.h"
#include "core/model/ModifySection.h"
#include "core/model/ModifyTimeline.h"
#include "core/model/ModifyTrack.h"
#include "core/model/Track.h"

SetupTrack::SetupTrack(double length, bool miles) {
    m_rm.Load();
    m_rm.Deliver(DM_AddTrack, [&](CVxBuffer& buffer) {
        CModifyTrack track;
        track.SetId(kTrack);
        track.SetName("Club");
        track.SetFlags(miles ? CBaseTrack::kMiles : 0);
        track.SetLength(length);
        WriteVxObject(buffer, track);
    });
    Mark();
}

CTrack& SetupTrack::Track() {
    return *m_rm.Comm().FindTrack(kTrack);
}

CData& SetupTrack::Data() {
    return m_rm.Comm().GetStore();
}

void SetupTrack::AddTimeline(uint32_t id, const std::string& name, const std::string& shortName,
                             uint8_t flags, uint8_t order, double distance) {
    CModifyTimeline* timeline = Track().CreateNewTimeline();
    timeline->SetId(id);
    timeline->SetName(name);
    timeline->SetShortName(shortName);
    timeline->SetFlags(flags);
    timeline->SetOrder(order);
    timeline->SetDistanceFromSf(distance);
    Data().CommitChanges(0, 0);
    m_rm.Answer();
    Mark();
}

uint8_t SetupTrack::AddSection(const std::string& name, uint32_t entry, uint32_t exit,
                               uint8_t flags, double length) {
    CModifySection* section = Track().CreateNewSection();
    section->SetName(name);
    // The first four characters, so "Sector 1" becomes "Sect"; a shorter name is taken whole.
    section->SetShortName(name.substr(0, 4));
    section->SetEntryTimelineId(entry);
    section->SetExitTimelineId(exit);
    section->SetFlags(flags);
    section->SetLength(length);
    Data().CommitChanges(0, 0);
    m_rm.Answer();
    Mark();
    // The new id is looked up by name after the answer, so a second section of the same name would
    // get the id of the first one found; 0 means none was found.
    auto& sections = Track().GetSections();
    for (size_t i = 0; i < sections.GetCount(); ++i) {
        if (sections.GetAt(i)->GetName() == name) {
            return sections.GetAt(i)->GetId();
        }
    }
    return 0;
}

void SetupTrack::Mark() {
    m_mark = m_rm.SentIds().size();
    m_commitMark = m_rm.Commits().size();
}

std::vector<uint16_t> SetupTrack::SentSinceMark() const {
    const std::vector<uint16_t> ids = m_rm.SentIds();
    // Both iterators need the same vector, which is why SentIds is copied once above. The offset
    // holds as long as the log is not cut below the mark.
    return std::vector<uint16_t>(ids.begin() + static_cast<std::ptrdiff_t>(m_mark), ids.end());
}

std::vector<ResultManagerEcho::Commit> SetupTrack::CommitsSinceMark() const {
    const auto& commits = m_rm.Commits();
    return std::vector<ResultManagerEcho::Commit>(
        commits.begin() + static_cast<std::ptrdiff_t>(m_commitMark), commits.end());
}
