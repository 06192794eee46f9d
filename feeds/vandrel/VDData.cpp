/*
 * Builds and sends the T and R records of one attached run from the data store's model. Store
 * notifications pass a filter by kind and id; then the record's text is rebuilt from scratch and
 * compared with the last one sent, so a notification that changes nothing in the text produces no
 * output. Ticks and refreshes resend the remembered text without rebuilding it. The run id gates
 * both paths and is set only once the store is known to have the run. The two remembered texts
 * decide between a first record and an update.
 */
#include "feeds/vandrel/VDData.h"

#include <cmath>
#include <cstdio>
#include <limits>

#include "core/kernel/BaseModule.h"
#include "core/model/BaseDataCommInterface.h"
#include "core/model/BaseEvent.h"
#include "core/model/BaseRun.h"
#include "core/model/BaseSection.h"
#include "core/model/BaseTimeline.h"
#include "core/model/BaseTrack.h"
#include "core/model/ChangeKinds.h"
#include "core/model/RMCommInterface.h"
#include "feeds/stream/FeedText.h"
#include "feeds/vandrel/OutputStreamVDFeed.h"

namespace {

constexpr double kMilesPerKilometre = 0.621371192;
constexpr double kInchesPerMile = 63360;
constexpr double kInchesPerKilometre = 39370;
constexpr uint8_t kSingleCarQualifying = 0x80;
constexpr int kLengthDigits = 4;

// The letter of the run's kind; empty for a kind the feed does not know.
std::string RunKindLetter(const CBaseRun& run) {
    switch (run.GetType()) {
        case CBaseRun::kTypePractice:
            return "P";
        case CBaseRun::kTypeQualifying:
            // Only qualifying looks at the flags: with 0x80 set the letter is S instead of Q,
            // whatever the other bits hold.
            return (run.GetFlags() & kSingleCarQualifying) != 0 ? "S" : "Q";
        case CBaseRun::kTypeRace:
            return "R";
        default:
            return "";
    }
}

// The short name of the track's timeline of that id; empty when the track has none.
std::string TimelineShortName(CBaseTrack& track, uint32_t timelineId) {
    CObjectVector<CBaseTimeline>& timelines = track.GetTimelines();
    for (size_t i = 0; i < timelines.GetCount(); ++i) {
        const CBaseTimeline* timeline = timelines.GetAt(i);
        if (timeline != nullptr && timeline->GetId() == timelineId) {
            return timeline->GetShortName();
        }
    }
    return "";
}

// A length in whole inches, cut toward zero; lengths no 64-bit count holds give 0.
std::string Inches(double length, double inchesPerUnit) {
    const double inches = std::trunc(length * inchesPerUnit);
    // The comparison is negated so that NaN, which fails every such comparison, also ends here.
    // The limit as a double is 2^63, so a value that passes fits the cast: 2.5 miles at 63360
    // inches each pass as 158400.
    if (!(std::fabs(inches) < static_cast<double>(std::numeric_limits<int64_t>::max()))) {
        return "0";
    }
    return std::to_string(static_cast<int64_t>(inches));
}

}  // namespace

CVDData::CVDData(CRMCommInterface& rmComm, COutputStreamVDFeed& stream)
    : m_rmComm(rmComm), m_stream(stream) {}

CVDData::~CVDData() = default;

CBaseDataCommInterface* CVDData::GetStore() const {
    return m_rmComm.GetDataStore();
}

CBaseRun* CVDData::GetRun() const {
    CBaseDataCommInterface* store = GetStore();
    return m_runId == kNoRun || store == nullptr ? nullptr : store->FindRun(m_runId);
}

void CVDData::AttachRun(uint32_t runId) {
    if (runId == kNoRun) {
        return;
    }
    CBaseDataCommInterface* store = GetStore();
    // The check comes before the id is kept and before any observer is attached, so an unknown run
    // leaves this object unchanged.
    if (store == nullptr || store->FindRun(runId) == nullptr) {
        // Without its record there is no text to send; the feed sends its other records.
        char id[16];
        // Eight hex digits are the most a 32-bit id needs, so 16 bytes hold it with its
        // terminator.
        std::snprintf(id, sizeof id, "%X", runId);
        m_stream.GetOwner().WriteLog("datafeed",
                                     "[" + m_stream.GetSecondName() + "] Run " + id +
                                         " is not in the data; no run or track records are sent "
                                         "for it",
                                     10, 0);
        return;
    }
    // The id must be set before the direct calls below, because GetRun reads it and they would
    // return without sending otherwise. Their null track and null run pass the id filters.
    m_runId = runId;
    CTracksObserver::Attach(store);
    OnTracksChanged(kChangeReloaded, nullptr, kNoRequestNumber);
    CEventsObserver::Attach(store);
    CRunsObserver::Attach(store);
    OnRunsChanged(kChangeReloaded, nullptr, kNoRequestNumber);
}

void CVDData::DetachRun() {
    if (CBaseDataCommInterface* store = GetStore()) {
        CTracksObserver::Detach(store);
        CEventsObserver::Detach(store);
        CRunsObserver::Detach(store);
    }
    // Without a store there is nothing to leave, but the id and the texts are cleared all the
    // same, so the next run starts with N records.
    m_runId = kNoRun;
    ResetTexts();
}

void CVDData::ResetTexts() {
    m_lastTrackText.clear();
    m_lastRunText.clear();
}

void CVDData::OnTracksChanged(int32_t kind, CBaseTrack* track, int64_t /*requestNumber*/) {
    CBaseRun* run = GetRun();
    if (run == nullptr) {
        return;
    }
    // A null track means the change is not tied to one track, so it counts; a given one counts
    // only when it is the run's own.
    if (track != nullptr &&
        (run->GetTrack() == nullptr || run->GetTrack()->GetId() != track->GetId())) {
        return;
    }
    if (kind != kChangeReloaded && kind != kChangeModified) {
        return;
    }
    SendTrackOnChange();
}

void CVDData::OnEventsChanged(int32_t kind, CBaseEvent* event, int64_t /*requestNumber*/) {
    CBaseRun* run = GetRun();
    if (run == nullptr) {
        return;
    }
    // Any other event may be the parent of the run's event: its changes count.
    if (event != nullptr && event->GetId() != run->GetEventId() && kind != kChangeModified) {
        return;
    }
    // Modifications of unrelated events reach this point too; the text comparison in
    // SendRunOnChange keeps them from producing a record.
    SendRunOnChange();
}

void CVDData::OnRunsChanged(int32_t kind, CBaseRun* run, int64_t /*requestNumber*/) {
    if (run != nullptr && run->GetId() != m_runId) {
        return;
    }
    if (kind != kChangeReloaded && kind != kChangeModified) {
        return;
    }
    SendRunOnChange();
}

void CVDData::OnTick(int32_t tickMs) {
    CBaseRun* run = GetRun();
    // Tick stands first in the condition so that the counter advances with or without a run; a
    // repeat that falls due with nothing to send is used up.
    if (m_trackRepeat.Tick(m_stream.GetRepeatRate(COutputStreamVDFeed::kRateT), tickMs) &&
        run != nullptr && !m_lastTrackText.empty()) {
        Send('T', 'R', *run, m_lastTrackText);
    }
    if (m_runRepeat.Tick(m_stream.GetRepeatRate(COutputStreamVDFeed::kRateR), tickMs) &&
        run != nullptr && !m_lastRunText.empty()) {
        Send('R', 'R', *run, m_lastRunText);
    }
}

void CVDData::Refresh() {
    CBaseRun* run = GetRun();
    if (run == nullptr) {
        return;
    }
    if (!m_lastTrackText.empty()) {
        Send('T', 'R', *run, m_lastTrackText);
    }
    if (!m_lastRunText.empty()) {
        Send('R', 'R', *run, m_lastRunText);
    }
}

void CVDData::SendRunOnChange() {
    CBaseRun* run = GetRun();
    if (run == nullptr) {
        return;
    }
    std::string text = BuildRunText(*run);
    if (text == m_lastRunText) {
        return;
    }
    // The flag depends on the old text, so the send has to come before the new text replaces it.
    Send('R', m_lastRunText.empty() ? 'N' : 'U', *run, text);
    m_lastRunText = std::move(text);
}

void CVDData::SendTrackOnChange() {
    CBaseRun* run = GetRun();
    if (run == nullptr) {
        return;
    }
    std::string text = BuildTrackText(*run);
    // A run without a track builds an empty text, which equals the initial last text, so no T goes
    // out for it.
    if (text == m_lastTrackText) {
        return;
    }
    Send('T', m_lastTrackText.empty() ? 'N' : 'U', *run, text);
    m_lastTrackText = std::move(text);
}

std::string CVDData::TrackIdField(CBaseRun& run) const {
    const CBaseTrack* track = run.GetTrack();
    // FFFF fills the id field when the run has no track.
    return track == nullptr ? "FFFF" : FormatHex(static_cast<int32_t>(track->GetId()));
}

void CVDData::Send(char letter, char flag, CBaseRun& run, const std::string& text) {
    const bool track = letter == 'T';
    const std::string id = track ? TrackIdField(run) : FormatHex(static_cast<int32_t>(run.GetId()));
    m_stream.SendRecord(COutputStreamVDFeed::kPriorityLow,
                        track ? COutputStreamVDFeed::kTypeT : COutputStreamVDFeed::kTypeR, 0,
                        m_stream.FrameRecord(letter, flag, id, run.GetShortName(), text));
}

std::string CVDData::BuildRunText(CBaseRun& run) const {
    CBaseDataCommInterface* store = GetStore();
    const CBaseEvent* event = store != nullptr ? store->FindEvent(run.GetEventId()) : nullptr;
    // A found event proves that the store is not null, so it can be used here without a second
    // test.
    const CBaseEvent* parent = event != nullptr ? store->FindEvent(event->GetParentId()) : nullptr;
    return m_stream.JoinFields({
        m_stream.FormatText(parent != nullptr ? parent->GetEventName() : std::string()),
        m_stream.FormatText(parent != nullptr ? parent->GetShortName() : std::string()),
        m_stream.FormatText(event != nullptr ? event->GetEventName() : std::string()),
        m_stream.FormatText(run.GetRunName()),
        RunKindLetter(run),
        FormatHex(static_cast<int32_t>(run.GetDateTime())),
    });
}

std::string CVDData::BuildTrackText(CBaseRun& run) const {
    CBaseTrack* track = run.GetTrack();
    if (track == nullptr) {
        return "";
    }
    const bool miles = track->IsMiles();
    const double inchesPerUnit = miles ? kInchesPerMile : kInchesPerKilometre;
    // The track's length goes out in miles whatever its own unit, while section lengths go
    // straight from that unit to inches: a 5 km track becomes 3.10685596 miles before rounding to
    // four significant digits, and a 1.5 km section becomes 59055 inches.
    const double lengthInMiles =
        miles ? track->GetLength() : track->GetLength() * kMilesPerKilometre;
    CObjectVector<CBaseSection>& sections = track->GetSections();
    std::string text = m_stream.JoinFields({
        m_stream.FormatText(track->GetName()),
        m_stream.FormatText(track->GetVenue()),
        FormatSignificant(lengthInMiles, kLengthDigits),
        FormatHex(static_cast<int32_t>(sections.GetCount())),
    });
    // This separator follows the track's own fields even when there are no sections, so such a
    // text ends with it.
    text += m_stream.GetSeparator();
    bool first = true;
    // GetNext takes no position, so the collection keeps the cursor itself: nothing in the loop
    // body may walk the same sections with GetFirst or GetNext.
    for (CBaseSection* section = sections.GetFirst(); section != nullptr;
         section = sections.GetNext()) {
        if (!first) {
            text += m_stream.GetSeparator();
        }
        first = false;
        text += m_stream.JoinFields({
            m_stream.FormatText(section->GetShortName()),
            Inches(section->GetLength(), inchesPerUnit),
            m_stream.FormatText(TimelineShortName(*track, section->GetEntryTimelineId())),
            m_stream.FormatText(TimelineShortName(*track, section->GetExitTimelineId())),
        });
    }
    return text;
}
