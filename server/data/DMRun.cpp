#include "server/data/DMRun.h"

#include "core/comm/DataManagerMessageIds.h"
#include "core/foundation/TimeTexts.h"
#include "core/kernel/Message.h"
#include "core/model/BaseAnnouncement.h"
#include "core/model/BasePassing.h"
#include "core/model/RunPassingsForm.h"
#include "server/data/DMAnnouncementContainer.h"
#include "server/data/DMCompetitor.h"
#include "server/data/DMCompetitorContainer.h"
#include "server/data/DMEvent.h"
#include "server/data/DMFieldList.h"
#include "server/data/DMPassingList.h"
#include "server/data/DMRange.h"
#include "server/data/DMSettingList.h"
#include "server/data/DMTrack.h"
#include "server/data/DataManager.h"
#include "server/data/DataVersion.h"
#include "server/data/OlderForms.h"
#include "server/data/PassingPlacement.h"
#include "server/data/StoredForms.h"

#include <algorithm>
#include <cstdio>
#include <new>
#include <utility>
#include <vector>

namespace {

// Transponder numbers that stand for no competitor: none, unset, and the two test numbers.
// The most passings a load takes room for ahead of reading them.
constexpr uint64_t kMostLoadRoom = uint64_t{1} << 21;

bool NeverAdds(uint32_t transponder) {
    return transponder == CBasePassing::kNoTransponder || transponder == 0 ||
           transponder == 9991 || transponder == 9992;
}

}  // namespace

class CDMRun::Placement : public CPassingPlacement::Run {
public:
    // The run's track and its first usable lines are found once: a placement lasts for the
    // placing of one passing, or for one load of the run's stored passings, and neither moves
    // the run to another track or changes the track.
    explicit Placement(CDMRun& run)
        : m_run(run),
          m_track(run.GetRunTrack()),
          m_startFinish(run.FirstUsableTimeline(m_track, false)),
          m_pitStartFinish(run.FirstUsableTimeline(m_track, true)) {}

    bool HasTrack() const override { return m_track != nullptr; }
    const CBaseTimeline* FindTimeline(uint32_t id) const override {
        return m_track != nullptr ? m_track->FindTimeline(id) : nullptr;
    }
    uint32_t FirstUsableTimeline(bool pit) const override {
        return pit ? m_pitStartFinish : m_startFinish;
    }
    const CBaseCompetitor* FindCompetitor(uint32_t transponder, bool mayAdd) override {
        return m_run.FindOrAddCompetitor(transponder, mayAdd);
    }
    const CBaseCompetitor* FindHeldCompetitor(uint32_t transponder) const override {
        return m_run.m_runCompetitors != nullptr
                   ? m_run.m_runCompetitors->FindByTransponder(transponder)
                   : nullptr;
    }
    const CParameters* GetSettings() const override {
        const CDMSettingList* settings = m_run.m_manager.GetSettingList();
        return settings != nullptr ? &settings->GetParameters() : nullptr;
    }

private:
    CDMRun& m_run;
    const CDMTrack* m_track;
    uint32_t m_startFinish;
    uint32_t m_pitStartFinish;
};

CDMRun::CDMRun(CDataManager& manager, CDMFieldList& competitorFields)
    : m_manager(manager),
      m_competitorFields(competitorFields),
      m_runClients(manager),
      m_passingClients(manager) {}

CDMRun::~CDMRun() {
    // The containers tell nobody anything more; they go before the clients they refer to.
    m_runCompetitors.reset();
    m_runAnnouncements.reset();
}

std::string CDMRun::GetObjectKey() const {
    return CDataManager::StoredObjectKey(kObjectPrefix, GetId());
}

std::string CDMRun::GetDescription() const {
    char text[16];
    std::snprintf(text, sizeof text, "%4u ", GetId());
    return text + GetRunName();
}

bool CDMRun::IsChanged() const {
    return m_changed || (m_runCompetitors && m_runCompetitors->IsChanged());
}

// ---------------------------------------------------------------------------------------------
// Messages

std::unique_ptr<CMessage> CDMRun::HandleMessage(CMessage& message) {
    switch (message.GetId()) {
        case DM_AddRange:
        case DM_ModifyRange:
        case DM_DeleteRange:
            return OnRangeMessage(message);
        case DM_AddAnnouncement:
        case DM_ModifyAnnouncement:
        case DM_DeleteAnnouncement:
            // A closed run's announcements are not in memory: nothing to change.
            if (m_runAnnouncements) {
                m_runAnnouncements->HandleMessage(message);
            }
            m_changed = true;
            return nullptr;
        case DM_OpenRun:
            return OnOpen(message);
        case DM_CloseRun:
            CloseRunClient(message.GetSourceModule(), message.GetSourceProcess(),
                           message.GetSourceComputer());
            return nullptr;
        case DM_AddCompetitor:
        case DM_ModifyCompetitor:
        case DM_DeleteCompetitor:
            // The passings held follow the competitors who hold their transponders.
            if (m_runCompetitors && m_runCompetitors->HandleMessage(message)) {
                RecomputePassingCompetitors();
            }
            m_changed = true;
            return nullptr;
        case DM_GetPassings:
            return OnGetPassings(message);
        case DM_RefreshRun:
            ClosePassingClient(message.GetSourceModule(), message.GetSourceProcess(),
                               message.GetSourceComputer());
            return nullptr;
        default:
            return nullptr;
    }
}

std::unique_ptr<CMessage> CDMRun::OnOpen(CMessage& message) {
    if (m_runClients.Open(message) && !IsOpen()) {
        Open();
    }
    auto reply = std::make_unique<CMessage>(DM_OpenRun, message);
    reply->PutUInt32(GetId());
    m_runCompetitors->WriteMessage(*reply);
    m_runAnnouncements->WriteAll(*reply);
    return reply;
}

bool CDMRun::Open() {
    m_runCompetitors =
        std::make_unique<CDMCompetitorContainer>(GetId(), m_manager, m_runClients, true);
    m_runAnnouncements = std::make_unique<CDMAnnouncementContainer>(GetId(), m_manager, m_runClients);
    return LoadObject();
}

bool CDMRun::CloseRunClient(uint16_t module, uint32_t process, ComputerId computer) {
    if (!m_runClients.Close(module, process, computer)) {
        return false;
    }
    CloseIfUnused();
    return true;
}

void CDMRun::HoldCompetitors() {
    m_held = true;
    if (!IsOpen()) {
        Open();
    }
}

bool CDMRun::ReleaseCompetitors() {
    m_held = false;
    if (!IsOpen()) {
        return true;
    }
    if (m_passingsLoaded && IsChanged()) {
        RecomputePassingCompetitors();
    }
    if (m_runClients.IsOpen() || m_selfOpen) {
        return true;
    }
    SaveObject(true);
    if (IsChanged()) {
        // Still open without a client: the run list's next save stores it.
        return false;
    }
    m_runCompetitors.reset();
    m_runAnnouncements.reset();
    return true;
}

void CDMRun::CloseIfUnused() {
    if (!IsOpen() || m_runClients.IsOpen() || m_selfOpen || m_held) {
        return;
    }
    SaveObject(true);
    m_runCompetitors.reset();
    m_runAnnouncements.reset();
}

void CDMRun::ReleaseClient(uint16_t module, uint32_t process, ComputerId computer) {
    CloseRunClient(module, process, computer);
    ClosePassingClient(module, process, computer);
}

// ---------------------------------------------------------------------------------------------
// Stored competitors and announcements

bool CDMRun::LoadObject() {
    m_storedRefused = false;
    m_changed = false;
    CVxBuffer value(4096);
    const std::string key = GetObjectKey();
    // Absent: nothing yet. Unreadable or newer: the data manager logged it and keeps the stored
    // value from being written over; the run opens empty.
    if (m_manager.LoadStoredObject(key, value) != CDataManager::StoredObject::Read) {
        return false;
    }
    StoredReading reading;
    value.GetUInt32(reading.version);
    reading.codePage = static_cast<unsigned>(m_manager.GetCodePage());
    reading.fieldCount = static_cast<int>(m_competitorFields.GetCount());
    if (!m_runCompetitors->Load(value, reading) || !m_runAnnouncements->Load(value, reading)) {
        // What was read is shown; the stored value keeps what could not be read.
        m_storedRefused = true;
        m_manager.WriteLog("datamanager",
                           "The stored object " + key + " is damaged (" + reading.refusal +
                               "); the run shows what was read before the fault and its "
                               "competitors and announcements are not stored again while the "
                               "server runs.",
                           CDataManager::kLevelError, GetId());
        return false;
    }
    return true;
}

bool CDMRun::SaveObject(bool onlyIfChanged) {
    // A deleted run's stored object is gone for good.
    if (!IsOpen() || HasFlag(kFlagDeleted) || (onlyIfChanged && !IsChanged())) {
        return false;
    }
    if (m_storedRefused) {
        m_manager.WriteLog("datamanager",
                           "The competitors and announcements of the run '" + GetRunName() +
                               "' are not stored: the stored object " + GetObjectKey() +
                               " could not be read whole.",
                           CDataManager::kLevelError, GetId());
        m_changed = false;
        m_runCompetitors->SetChanged(false);
        return false;
    }
    CVxBuffer value(4096);
    value.PutUInt32(kDataVersion);
    m_runCompetitors->Write(value);
    m_runAnnouncements->Write(value);
    if (!m_manager.StoreObject(GetObjectKey(), value)) {
        return false;
    }
    m_changed = false;
    m_runCompetitors->SetChanged(false);
    return true;
}

void CDMRun::DeleteObject() {
    m_manager.DeleteStoredObject(GetObjectKey());
}

// ---------------------------------------------------------------------------------------------
// Ranges

CBaseRange* CDMRun::LastRange() {
    CObjectVector<CBaseRange>& ranges = GetRanges();
    return ranges.GetCount() == 0 ? nullptr : ranges.GetAt(ranges.GetCount() - 1);
}

void CDMRun::TellRange(uint16_t id, uint32_t index, CBaseRange* range, int64_t requestNumber) {
    CMessage message(id, 0, 0, 0);
    message.SetRequestTag(requestNumber);
    message.PutUInt32(GetId());
    if (id != DM_AddRange) {
        message.PutUInt32(index);
    }
    if (id != DM_DeleteRange) {
        range->Serialize(message, false);
    }
    m_manager.SendToClients(message);
}

std::unique_ptr<CMessage> CDMRun::OnRangeMessage(CMessage& message) {
    CObjectVector<CBaseRange>& ranges = GetRanges();
    const int64_t requestNumber = message.GetRequestTag();
    if (message.GetId() == DM_AddRange) {
        auto range = std::make_unique<CDMRange>();
        if (!range->ReadAdded(message)) {
            m_manager.RefuseMessage(message, "range");
            return nullptr;
        }
        CDMRange* added = range.release();
        ranges.Add(added);
        TellRange(DM_AddRange, 0, added, requestNumber);
        return nullptr;
    }
    uint32_t index = 0;
    message.GetUInt32(index);
    CDMRange read;
    if (message.GetId() == DM_ModifyRange) {
        read.Serialize(message, true);
    }
    if (message.Failed()) {
        m_manager.RefuseMessage(message, "range");
        return nullptr;
    }
    if (index >= ranges.GetCount()) {
        return nullptr;
    }
    CBaseRange* range = ranges.GetAt(index);
    if (message.GetId() == DM_ModifyRange) {
        *range = read;
        TellRange(DM_ModifyRange, index, range, requestNumber);
        return nullptr;
    }
    // The clients hear of it while the index still names it.
    TellRange(DM_DeleteRange, index, range, requestNumber);
    ranges.RemoveAt(index);
    delete range;
    return nullptr;
}

void CDMRun::OpenRange(uint32_t nextPassingId) {
    CBaseRange* last = LastRange();
    if (last != nullptr && last->GetFirst() == CBaseRange::kOpen) {
        last->SetFirst(nextPassingId);
        TellRange(DM_ModifyRange, static_cast<uint32_t>(GetRanges().GetCount() - 1), last, 0);
        return;
    }
    auto* range = new CDMRange(nextPassingId, CBaseRange::kOpen);
    range->SetCreated(static_cast<uint32_t>(GetCurrentTimeSeconds()));
    GetRanges().Add(range);
    TellRange(DM_AddRange, 0, range, 0);
}

void CDMRun::CloseRange(uint32_t lastPassingId) {
    CBaseRange* last = LastRange();
    if (last == nullptr || last->GetLast() != CBaseRange::kOpen) {
        return;
    }
    const uint32_t index = static_cast<uint32_t>(GetRanges().GetCount() - 1);
    if (lastPassingId == CBaseRange::kOpen) {
        // No passing was ever stored: the last id cannot be written without leaving the range
        // open to every later passing of other runs. The range holds nothing and goes.
        TellRange(DM_DeleteRange, index, last, 0);
        GetRanges().RemoveAt(index);
        delete last;
        return;
    }
    last->SetLast(lastPassingId);
    TellRange(DM_ModifyRange, index, last, 0);
}

void CDMRun::ClearRanges(bool notify) {
    CObjectVector<CBaseRange>& ranges = GetRanges();
    if (notify) {
        for (size_t i = ranges.GetCount(); i > 0; --i) {
            TellRange(DM_DeleteRange, static_cast<uint32_t>(i - 1), ranges.GetAt(i - 1), 0);
        }
    }
    ranges.DeleteAll();
}

// ---------------------------------------------------------------------------------------------
// Record

bool CDMRun::Read(CVxBuffer& buffer, StoredReading& reading) {
    if (reading.version >= DataVersion::kRunLayout) {
        return ReadStored(buffer, reading, static_cast<CBaseRun&>(*this));
    }
    OlderRunLists lists;
    if (!ReadOlderRun(buffer, reading, static_cast<int>(m_competitorFields.GetCount()), *this,
                      lists)) {
        return false;
    }
    if (lists.held) {
        // Older releases kept the competitors and announcements in the run record; they move
        // into the run's stored object, which the next save writes over whatever it held.
        m_runCompetitors =
            std::make_unique<CDMCompetitorContainer>(GetId(), m_manager, m_runClients, true);
        m_runAnnouncements =
            std::make_unique<CDMAnnouncementContainer>(GetId(), m_manager, m_runClients);
        for (const auto& competitor : lists.competitors) {
            auto held = std::make_unique<CDMCompetitor>();
            static_cast<CBaseCompetitor&>(*held) = *competitor;
            m_runCompetitors->Insert(std::move(held));
        }
        for (const auto& announcement : lists.announcements) {
            m_runAnnouncements->Insert(*announcement);
        }
        m_storedRefused = false;
        m_changed = true;
    } else if (reading.version < DataVersion::kUtf8Texts) {
        // The stored object of such a run holds texts in the data code page: read (and
        // converted) now, it is stored in this release's form at the next save.
        if (Open()) {
            m_changed = true;
        } else {
            m_runCompetitors.reset();
            m_runAnnouncements.reset();
        }
    }
    return true;
}

void CDMRun::Write(CVxBuffer& buffer) {
    WriteStored(buffer, static_cast<CBaseRun&>(*this));
}

CDMEvent* CDMRun::GetRunEvent() const {
    return m_manager.FindEvent(GetEventId());
}

CDMTrack* CDMRun::GetRunTrack() const {
    const CDMEvent* event = GetRunEvent();
    if (event == nullptr) {
        return nullptr;
    }
    CDMTrack* track = nullptr;
    if (event->GetParentId() != CBaseRun::kNoId) {
        if (const CDMEvent* parent = m_manager.FindEvent(event->GetParentId())) {
            track = m_manager.FindTrack(parent->GetTrackId());
        }
    }
    return track != nullptr ? track : m_manager.FindTrack(event->GetTrackId());
}

void CDMRun::SendModified() {
    CMessage message(DM_ModifyRun, 0, 0, 0);
    WriteVxObject(message, *this);
    m_manager.SendToClients(message);
}

void CDMRun::WriteWithRanges(CVxBuffer& buffer) {
    WriteVxObject(buffer, *this);
    CObjectVector<CBaseRange>& ranges = GetRanges();
    buffer.PutUInt32(static_cast<uint32_t>(ranges.GetCount()));
    for (size_t i = 0; i < ranges.GetCount(); ++i) {
        ranges.GetAt(i)->Serialize(buffer, false);
    }
}

void CDMRun::CopyFrom(const CDMRun& other) {
    static_cast<CBaseRun&>(*this) = static_cast<const CBaseRun&>(other);
}

// ---------------------------------------------------------------------------------------------
// Field values

void CDMRun::AddFieldValue(const std::string& text) {
    if (m_runCompetitors) {
        m_runCompetitors->AddFieldValue(text);
        m_changed = true;
    }
}

void CDMRun::RemoveFieldValue(uint32_t index) {
    if (m_runCompetitors) {
        m_runCompetitors->RemoveFieldValue(index);
        m_changed = true;
    }
}

void CDMRun::AddRunFieldValue(const std::string& text) {
    std::vector<std::string> values = GetTextLines();
    values.push_back(text);
    SetTextLines(values);
}

void CDMRun::RemoveRunFieldValue(size_t index) {
    std::vector<std::string> values = GetTextLines();
    if (index < values.size()) {
        values.erase(values.begin() + static_cast<std::ptrdiff_t>(index));
        SetTextLines(values);
    }
}

void CDMRun::AdjustFieldValues(const CDMFieldList& runFields) {
    std::vector<std::string> values = GetTextLines();
    runFields.ResizeValues(values);
    SetTextLines(values);
}

// ---------------------------------------------------------------------------------------------
// Competitors

CDMCompetitor* CDMRun::AddCompetitor(std::unique_ptr<CDMCompetitor> competitor) {
    if (!m_runCompetitors) {
        return nullptr;
    }
    m_changed = true;
    return m_runCompetitors->AddCompetitor(std::move(competitor));
}

CBaseCompetitor* CDMRun::ModifyCompetitor(const CBaseCompetitor& changed) {
    if (!m_runCompetitors) {
        return nullptr;
    }
    CBaseCompetitor* held = m_runCompetitors->ModifyCompetitor(changed);
    if (held != nullptr) {
        m_changed = true;
    }
    return held;
}

CBaseCompetitor* CDMRun::FindOrAddCompetitor(uint32_t transponder, bool mayAdd) {
    if (!m_runCompetitors) {
        return nullptr;
    }
    if (CBaseCompetitor* held = m_runCompetitors->FindByTransponder(transponder)) {
        return held;
    }
    if (NeverAdds(transponder) || !mayAdd || HasFlag(kFlagCopyGroupCompetitor)) {
        return nullptr;
    }
    CDMEvent* event = GetRunEvent();
    const CBaseCompetitor* found = nullptr;
    // The walk up the groups stops below the topmost event; a parent chain that loops ends it.
    for (size_t depth = 0; event != nullptr && event->GetParentId() != CBaseRun::kNoId &&
                           found == nullptr && depth < 64;
         ++depth) {
        if (const CDMCompetitorContainer* competitors = event->GetCompetitorContainer()) {
            found = competitors->FindByTransponder(transponder);
        }
        if (found == nullptr) {
            event = m_manager.FindEvent(event->GetParentId());
        }
    }
    if (found == nullptr) {
        return nullptr;
    }
    auto competitor = std::make_unique<CDMCompetitor>();
    competitor->CopyFrom(*found, true);
    competitor->SetHidden(static_cast<uint8_t>(competitor->GetHidden() & ~0x01));
    std::vector<std::string> texts = competitor->GetTexts();
    texts.resize(m_competitorFields.GetCount());
    competitor->SetTexts(texts);
    m_changed = true;
    CDMCompetitor* added = m_runCompetitors->AddCompetitor(
        std::move(competitor), "Competitor automatically added [0x%X]:");
    RecomputePassingCompetitors();
    return added;
}

// ---------------------------------------------------------------------------------------------
// Passings

std::unique_ptr<CMessage> CDMRun::OnGetPassings(CMessage& message) {
    if (!m_passingClients.IsOpen()) {
        // Competitors must be at hand while passings are followed: the data manager holds the
        // run open for itself.
        m_selfOpen = true;
        if (!IsOpen()) {
            Open();
        }
    }
    m_passingClients.Open(message);
    auto reply = std::make_unique<CMessage>(DM_GetPassings, message);
    if (!m_passingsLoaded) {
        // The answer is written as the passings are loaded: each record is read once.
        CRunPassingsForm::Writer answer(*reply, GetId());
        try {
            LoadPassings(answer);
        } catch (const std::bad_alloc&) {
            // The follower is answered with what was loaded before the memory ran out; the
            // results must not pass for complete.
            m_manager.WriteLog("datamanager",
                               "The passings of the run '" + GetRunName() +
                                   "' do not fit in the memory; only " +
                                   std::to_string(m_passings.GetCount()) + " of them are used.",
                               CDataManager::kLevelError, GetId());
        }
        answer.End();
        return reply;
    }
    CDMRunPassings::Reader reader(m_passings, m_manager.GetPassingList());
    CRunPassingsForm::Writer answer(*reply, GetId());
    answer.Reserve(m_passings.GetCount());
    for (size_t position = 0; position < m_passings.GetCount(); ++position) {
        answer.Add(reader.At(position));
    }
    answer.End();
    if (!reader.IsComplete()) {
        m_manager.WriteLog("datamanager",
                           "Passings of the run '" + GetRunName() +
                               "' could not all be read again from Passings.data; the answer "
                               "gives them with their run values only.",
                           CDataManager::kLevelError, GetId());
    }
    return reply;
}

bool CDMRun::ClosePassingClient(uint16_t module, uint32_t process, ComputerId computer) {
    if (!m_passingClients.Close(module, process, computer)) {
        return false;
    }
    if (!m_passingClients.IsOpen()) {
        ClearPassings();
        m_selfOpen = false;
        CloseIfUnused();
    }
    return true;
}

void CDMRun::ClearPassings() {
    m_passings.Clear();
    m_passingsLoaded = false;
}

void CDMRun::LoadPassings(CRunPassingsForm::Writer& answer) {
    ClearPassings();
    m_passingsLoaded = true;
    CDMPassingList* file = m_manager.GetPassingList();
    const uint32_t count = file != nullptr ? file->GetCount() : 0;
    // The ranges' passings are read in id order, whatever the order of the ranges, so that each
    // comes after those held; one in two ranges is placed alike both times.
    struct Span {
        uint32_t first;
        uint32_t last;
    };
    std::vector<Span> spans;
    uint64_t most = 0;
    CObjectVector<CBaseRange>& ranges = GetRanges();
    for (size_t i = 0; i < ranges.GetCount() && count != 0; ++i) {
        const CBaseRange* range = ranges.GetAt(i);
        const uint32_t first = range->GetFirst();
        const uint32_t last = range->GetLast();
        // A range not begun, or one that ended before it began, holds no passing.
        if (first == CBaseRange::kOpen || (last != CBaseRange::kOpen && last < first) ||
            first >= count) {
            continue;
        }
        spans.push_back({first, std::min(last, count - 1)});
        most += spans.back().last - first + 1;
    }
    std::sort(spans.begin(), spans.end(),
              [](const Span& a, const Span& b) { return a.first < b.first; });
    // Room taken ahead for the passings the ranges may hold, up to a bound: a damaged range
    // may span a hundred million ids of a damaged file, and each passing the run really keeps
    // beyond the bound gets its room as it comes.
    const auto room = static_cast<size_t>(std::min<uint64_t>({most, count, kMostLoadRoom}));
    // Nothing the load does changes the track or the settings: both are read once for all.
    Placement placement(*this);
    const CPassingPlacement::Settings settings =
        CPassingPlacement::Settings::Read(placement.GetSettings());
    m_passings.Reserve(room);
    answer.Reserve(room);
    for (const Span& span : spans) {
        size_t used = 0;
        const bool whole = file->ForEachPassing(span.first, span.last, [&](const CDMPassing& read) {
            ++used;
            CDMPassing passing = read;
            // The passing is the file's record as read: nobody is added to the run for it.
            if (!CPassingPlacement::Assign(passing, placement, false, settings)) {
                return;
            }
            const size_t held = m_passings.GetCount();
            m_passings.Keep(passing, true);
            // The placed passing is what the run gives back of it, and it comes after those
            // held. One held already (ranges that overlap) was placed alike, and answered.
            if (m_passings.GetCount() > held) {
                answer.Add(passing);
            }
        });
        if (!whole) {
            // The answer carries what was read; the results must not pass for complete.
            m_manager.WriteLog("datamanager",
                               "The passings " + std::to_string(span.first) + " to " +
                                   std::to_string(span.last) + " of the run '" + GetRunName() +
                                   "' could not all be read from Passings.data; only " +
                                   std::to_string(used) + " of them are used.",
                               CDataManager::kLevelError, GetId());
            break;
        }
    }
    m_passings.Fit();
}

uint32_t CDMRun::FirstUsableTimeline(const CDMTrack* track, bool pit) const {
    if (track == nullptr) {
        return kNoId;
    }
    const std::vector<uint32_t>& ids =
        pit ? track->GetPitStartFinishTimelines() : track->GetStartFinishTimelines();
    for (uint32_t id : ids) {
        if (!IsTimelineIgnored(id)) {
            return id;
        }
    }
    return kNoId;
}

bool CDMRun::AddPassing(CDMPassing& passing, bool mayAdd) {
    Placement placement(*this);
    if (!CPassingPlacement::Assign(passing, placement, mayAdd)) {
        return false;
    }
    m_passings.Keep(passing);
    return true;
}

std::optional<CDMPassing> CDMRun::FindPassing(uint32_t id) const {
    return m_passings.Find(id, m_manager.GetPassingList());
}

bool CDMRun::OnNewPassing(CDMPassing& passing) {
    if (!m_passingClients.IsOpen()) {
        return false;
    }
    CPassingPlacement::Place(passing, Placement(*this));
    CDMPassing copy = passing;
    if (!AddPassing(copy, true)) {
        return false;
    }
    passing = copy;
    return true;
}

std::optional<CDMPassing> CDMRun::OnPassingModified(const CDMPassing& passing) {
    if (!m_passingClients.IsOpen()) {
        return std::nullopt;
    }
    const std::optional<CDMPassing> held = FindPassing(passing.GetId());
    if (!held) {
        return std::nullopt;
    }
    CDMPassing changed = passing;
    CPassingPlacement::Modify(changed, *held, Placement(*this));
    m_passings.Keep(changed);
    return changed;
}

void CDMRun::RecomputePassingCompetitors() {
    const Placement placement(*this);
    const std::vector<size_t> positions = m_passings.Update([&placement](CDMPassing& passing) {
        return CPassingPlacement::Reassign(passing, placement);
    });
    if (positions.empty()) {
        return;
    }
    CDMRunPassings::Reader reader(m_passings, m_manager.GetPassingList());
    std::vector<CDMPassing> changed;
    changed.reserve(positions.size());
    for (const size_t position : positions) {
        changed.push_back(reader.At(position));
    }
    CMessage message(DM_ModifyPassings, 0, 0, 0);
    CRunPassingsForm::Write(message, GetId(), changed);
    m_manager.SendToClients(message);
}
