/*
 * Turns lap view notifications into $J lap records and $COR correction records. Laps are handed to
 * the standings builder, while corrections go straight to its stream. A marked passing without a
 * competitor waits by row id until a change assigns one, and then its lap is handed over once.
 * Corrections the stream does not take are kept, the latest text for each row, until
 * SendHeldCorrections gets them out.
 */
#include "feeds/sorvane/SorvPassings.h"

#include "core/comm/RMComm.h"
#include "core/comm/RMLapView.h"
#include "core/comm/RMLapViewRow.h"
#include "core/foundation/TimeTexts.h"
#include "feeds/sorvane/OutputStreamSorvane.h"
#include "feeds/sorvane/SorvRaceQual.h"
#include "feeds/stream/FeedText.h"

namespace {

constexpr uint32_t kNoRun = 0xFFFFFFFF;
// Bits 2 to 4 of the row flags hold the kind, which is compared in place without shifting.
constexpr uint32_t kKindMask = 0x1C;
// A passing of a transponder: a lap as it is.
constexpr uint32_t kKindNormal = 0x00;
// The flag kind in force at the passing.
constexpr uint32_t kFlagKindShift = 19;
constexpr uint32_t kFinishFlagKind = 2;
constexpr int kTimeDecimals = 3;

// Photocell, second photocell, camera photocell and manual passings: laps that need a
// competitor assigned by hand.
bool IsMarked(uint32_t flags) {
    const uint32_t kind = flags & kKindMask;
    return kind == 0x04 || kind == 0x08 || kind == 0x0C || kind == 0x18;
}

}  // namespace

CSorvPassings::CSorvPassings(CRMComm& rmComm, CSorvRaceQual& raceQual)
    : m_rmComm(rmComm), m_raceQual(raceQual) {}

// Leaves the lap view, so that it does not go on notifying a destroyed builder.
CSorvPassings::~CSorvPassings() {
    DetachRun();
}

void CSorvPassings::AttachRun(uint32_t runId) {
    if (runId == kNoRun) {
        return;
    }
    // Stored before attaching, since each handler ignores a view that is not m_lapView.
    m_lapView = m_rmComm.GetLapView(runId, 0);
    AttachLapView(m_lapView);
}

void CSorvPassings::DetachRun() {
    DetachLapView(m_lapView, true);
    m_lapView = nullptr;
    m_waiting.clear();
    m_corrections.clear();
    m_heldCorrections.clear();
}

std::string CSorvPassings::Number(int32_t competitorId) const {
    return m_raceQual.GetStream().FormatField(m_raceQual.LookupNumber(competitorId));
}

// A normal passing gives a record at once, and a marked one only when it has a competitor. A
// marked one without a competitor (-1) is put in m_waiting and gives empty text; the remaining
// kinds, such as 0x10, give empty text and are not remembered.
std::string CSorvPassings::FormatLapRecord(const CRMLapViewRow& row) {
    const uint32_t flags = row.GetFlags();
    const bool marked = IsMarked(flags);
    if ((flags & kKindMask) != kKindNormal && !(marked && row.GetCompetitorId() != -1)) {
        if (marked) {
            m_waiting.insert(row.GetId());
        }
        return {};
    }
    const RMLapRow& fields = row.GetFields();
    COutputStreamSorvane& stream = m_raceQual.GetStream();
    return "$J," + Number(row.GetCompetitorId()) + "," +
           stream.FormatField(FormatFeedTime(fields.lapTime, false, kTimeDecimals)) + "," +
           stream.FormatField(FormatFeedTime(fields.elapsedTime, false, kTimeDecimals)) + "\r\n";
}

std::string CSorvPassings::FormatCorrectionRecord(const CRMLapViewRow& row) {
    const RMLapRow& fields = row.GetFields();
    const auto reported = m_corrections.find(row.GetId());
    // The same correction is reported once per row; a different value for that row is formatted
    // again. The value is noted before sending, so a record the stream refuses must be kept by the
    // caller, as this function will not build it again.
    if (reported != m_corrections.end() && reported->second == fields.value2) {
        return {};
    }
    m_corrections[row.GetId()] = fields.value2;
    char correction[64];
    FormatDiffTime(correction, sizeof correction, fields.value2, true, 0, kTimeDecimals);
    COutputStreamSorvane& stream = m_raceQual.GetStream();
    const std::string number = Number(row.GetCompetitorId());
    return "$COR," + number + "," + number + "," + std::to_string(fields.lap) + "," +
           stream.FormatField(FormatFeedTime(fields.elapsedTime, false, kTimeDecimals)) + "," +
           stream.FormatField(correction) + "\r\n";
}

void CSorvPassings::OnRowsAdded(CRMLapView* view, const std::vector<CRMLapViewRow*>& rows) {
    if (view != m_lapView) {
        return;
    }
    for (const CRMLapViewRow* row : rows) {
        const std::string lap = FormatLapRecord(*row);
        if (!lap.empty()) {
            m_raceQual.HoldLapRecord(row->GetCompetitorId(), lap);
        }
    }
}

void CSorvPassings::OnRowsChanged(CRMLapView* view, const std::vector<CRMLapViewRow*>& rows) {
    if (view != m_lapView) {
        return;
    }
    for (const CRMLapViewRow* row : rows) {
        // Marked rows never reach SendCorrection. The erase doubles as the once-only test: the
        // first change that brings a competitor removes the row id and hands over the lap, and
        // later changes find nothing to erase. Without a competitor the erase is not reached and
        // the row goes on waiting.
        if (IsMarked(row->GetFlags())) {
            if (row->GetCompetitorId() != -1 && m_waiting.erase(row->GetId()) != 0) {
                const std::string lap = FormatLapRecord(*row);
                if (!lap.empty()) {
                    m_raceQual.HoldLapRecord(row->GetCompetitorId(), lap);
                }
            }
            continue;
        }
        SendCorrection(*row);
    }
}

void CSorvPassings::SendCorrection(const CRMLapViewRow& row) {
    // Three bits from bit 19 up: flags of 0x100000 give 2, the kind that lets a correction
    // through.
    const uint32_t flagKind = (row.GetFlags() >> kFlagKindShift) & 0x7;
    COutputStreamSorvane& stream = m_raceQual.GetStream();
    // Tested before formatting, because FormatCorrectionRecord notes the value as reported; a
    // correction stopped here can still go out on a later change.
    if (row.GetFields().value2 == 0 || flagKind != kFinishFlagKind || !stream.GetCorEnable()) {
        return;
    }
    const std::string record = FormatCorrectionRecord(row);
    if (record.empty()) {
        return;
    }
    // A sent record replaces any older one held for the row. A refused one overwrites it, so only
    // the newest correction goes out later.
    if (stream.SendRecord(COutputStreamSorvane::kKindChanged, record)) {
        m_heldCorrections.erase(row.GetId());
    } else {
        m_heldCorrections[row.GetId()] = record;
    }
}

void CSorvPassings::OnRowsRemoved(CRMLapView* view, const std::vector<CRMLapViewRow*>& rows) {
    if (view != m_lapView) {
        return;
    }
    for (const CRMLapViewRow* row : rows) {
        // Only the waiting mark goes; the reported value stays, so a row returning under the same
        // id does not repeat an unchanged correction.
        m_waiting.erase(row->GetId());
    }
}

void CSorvPassings::OnViewCleared(CRMLapView* view) {
    if (view != m_lapView) {
        return;
    }
    m_waiting.clear();
    // With the reported values gone, rows that fill the view again can report the same corrections
    // anew. Corrections still held are not dropped.
    m_corrections.clear();
}

void CSorvPassings::OnLapViewGone(CRMLapView* view) {
    if (view != m_lapView) {
        return;
    }
    m_lapView = nullptr;
    m_waiting.clear();
}

void CSorvPassings::SendHeldCorrections() {
    COutputStreamSorvane& stream = m_raceQual.GetStream();
    // The loop has no step of its own: erase already returns the next entry, and a refused record
    // is stepped over and stays for the next call.
    for (auto held = m_heldCorrections.begin(); held != m_heldCorrections.end();) {
        held = stream.SendRecord(COutputStreamSorvane::kKindChanged, held->second)
                   ? m_heldCorrections.erase(held)
                   : std::next(held);
    }
}
