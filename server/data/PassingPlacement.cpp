/*
 * Fits a passing to a run by choosing its timeline, working out its calculated bits and tying it
 * to a competitor and driver through its transponder number. Place puts photocell, camera and
 * manual passings on their line; Assign then needs a timeline the track knows, fills in the bits
 * and may refuse the passing. Modify runs Place again on an edited passing, while Reassign repeats
 * the competitor and driver lookup alone. No state is kept between calls: the input comes from the
 * Run and Settings handed in, and the results are written into the passing.
 */
#include "server/data/PassingPlacement.h"

#include "core/comm/TransponderUsage.h"
#include "core/model/BaseCompetitor.h"
#include "core/model/BaseRun.h"
#include "core/model/BaseTimeline.h"
#include "server/data/DMPassing.h"

namespace {

// Passing kinds (bits & 0x1C) as the run treats them.
constexpr uint8_t kKindPhotocell1 = 0x04;
constexpr uint8_t kKindPhotocell2 = 0x08;
constexpr uint8_t kKindManual = 0x0C;
constexpr uint8_t kKindFlag = 0x10;
constexpr uint8_t kKindCamera = 0x18;
// A manual passing with this calculated bit belongs in the pit lane.
constexpr uint32_t kCalculatedPit = 0x08;
// Shifting the 32-bit code right by 29 leaves its top three bits, a number from 0 to 7; SetDriver
// asks only whether it is zero.
constexpr uint32_t kTransponderKindShift = 29;
constexpr uint32_t kNoId = CBaseRun::kNoId;

bool IsPhotocellOrCamera(uint8_t kind) {
    return kind == kKindPhotocell1 || kind == kKindPhotocell2 || kind == kKindCamera;
}

}  // namespace

bool CPassingPlacement::IsPassingCounted(int64_t usageMode, const CBasePassing& passing,
                                         uint32_t selectedTransponder) {
    // Other usage modes and passings that are not of the decoder kind count without a look at the
    // transponder.
    if (static_cast<int32_t>(usageMode) != TransponderUsage::kManual ||
        (passing.GetBits() & CDMPassing::kKindMask) != CDMPassing::kKindDecoder) {
        return true;
    }
    return passing.GetTransponder() == (selectedTransponder & CBaseCompetitor::kNumberMask);
}

// A code with any of its top three bits set names the driver itself. Otherwise the position of the
// number in the competitor's transponder list is the driver: with transponders 100 and 200, a
// passing of 200 gets driver 1. Without driver names the result is kNoDriver.
bool CPassingPlacement::SetDriver(CDMPassing& passing, const CBaseCompetitor& competitor) {
    const uint8_t before = passing.GetDriver();
    const uint32_t code = passing.GetTransponderCode();
    uint8_t driver = CBasePassing::kNoDriver;
    if (code != CBasePassing::kNoTransponder && (code >> kTransponderKindShift) != 0) {
        driver = passing.GetDriverFromTransponder();
    } else if (!competitor.GetDriverNames().empty()) {
        uint8_t index = CBasePassing::kNoDriver;
        const uint32_t number = passing.GetTransponder();
        // The bound keeps the index at 254 or below, so it fits the byte; the first match wins
        // when a number is listed twice.
        for (size_t i = 0; i < competitor.GetTransponders().size() && i < 0xFF; ++i) {
            if (competitor.GetTransponderAt(i) == number) {
                index = static_cast<uint8_t>(i);
                break;
            }
        }
        // Two names sharing one transponder cannot be told apart, so the driver stays kNoDriver
        // even though index 0 was found.
        if (competitor.GetDriverNames().size() == 1 || competitor.GetTransponders().size() >= 2) {
            driver = index;
        }
    }
    passing.SetDriver(driver);
    return driver != before;
}

void CPassingPlacement::Place(CDMPassing& passing, const Run& run) {
    if (!run.HasTrack()) {
        return;
    }
    const uint8_t kind = passing.GetKind();
    const uint32_t startFinish = run.FirstUsableTimeline(false);
    const CBaseCompetitor* competitor = run.FindHeldCompetitor(passing.GetTransponder());
    if (IsPhotocellOrCamera(kind)) {
        if (startFinish != kNoId) {
            passing.SetTimelineId(startFinish);
        }
        if (competitor != nullptr) {
            passing.SetCompetitorId(competitor->GetId());
        } else {
            passing.SetTransponderCode(CBasePassing::kNoTransponder);
            passing.SetCompetitorId(CBasePassing::kNoCompetitor);
            // Only bit 0 of the passing bits survives: passing bits 0x05 give calculated bits
            // 0x01.
            passing.SetCalculatedBits(passing.GetPassingBits() & 0x1u);
        }
    } else if (kind == kKindManual) {
        const uint32_t pit = run.FirstUsableTimeline(true);
        // A missing start/finish line also sends the passing to the pit line. If the chosen line
        // does not exist, the timeline stays as it came.
        const bool toPit =
            (passing.GetCalculatedBits() & kCalculatedPit) != 0 || startFinish == kNoId;
        const uint32_t timeline = toPit ? pit : startFinish;
        if (timeline != kNoId) {
            passing.SetTimelineId(timeline);
        }
        if (competitor != nullptr) {
            passing.SetCompetitorId(competitor->GetId());
            SetDriver(passing, *competitor);
        }
    }
}

CPassingPlacement::Settings CPassingPlacement::Settings::Read(const CParameters* parameters) {
    Settings settings;
    if (parameters != nullptr) {
        settings.present = true;
        settings.quality = CDMPassing::QualityLimits::Read(*parameters);
        settings.transponderUsage = TransponderUsage::GetMode(*parameters);
    }
    return settings;
}

bool CPassingPlacement::Assign(CDMPassing& passing, Run& run, bool mayAdd) {
    return Assign(passing, run, mayAdd, Settings::Read(run.GetSettings()));
}

bool CPassingPlacement::Assign(CDMPassing& passing, Run& run, bool mayAdd,
                               const Settings& settings) {
    const uint8_t kind = passing.GetKind();
    const uint32_t startFinish = run.FirstUsableTimeline(false);
    // Flags are accepted before the track and competitor checks, so they never get a competitor
    // here.
    if (kind == kKindFlag) {
        passing.ResetCalculatedBits();
        if (startFinish != kNoId) {
            passing.SetTimelineId(startFinish);
        }
        return true;
    }
    const CBaseTimeline* timeline = run.FindTimeline(passing.GetTimelineId());
    if (timeline == nullptr && IsPhotocellOrCamera(kind) && startFinish != kNoId) {
        passing.SetTimelineId(startFinish);
        timeline = run.FindTimeline(startFinish);
    }
    if (timeline == nullptr) {
        // Off the track: no lap can come of it.
        return false;
    }
    passing.SetTimelineBits(timeline->GetFlags());
    if (settings.present) {
        passing.ComputeQualityBits(settings.quality);
    }
    const CBaseCompetitor* competitor = run.FindCompetitor(passing.GetTransponder(), mayAdd);
    // An unknown transponder is no reason to refuse: the passing is kept without a competitor.
    if (competitor == nullptr) {
        passing.SetCompetitorId(CBasePassing::kNoCompetitor);
        return true;
    }
    if (!IsPassingCounted(settings.transponderUsage, passing,
                          competitor->GetSelectedTransponder())) {
        // Stored in the file all the same; the competitor's spare transponder does not count
        // for the run.
        return false;
    }
    passing.SetCompetitorId(competitor->GetId());
    SetDriver(passing, *competitor);
    return true;
}

void CPassingPlacement::Modify(CDMPassing& changed, const CDMPassing& held, const Run& run) {
    Place(changed, run);
    const uint8_t kind = changed.GetKind();
    // Place may just have set a driver on a manual passing, so the held one must be written after
    // it.
    changed.SetDriver(held.GetDriver());
    if (!IsPhotocellOrCamera(kind) && kind != kKindManual) {
        changed.SetCompetitorId(held.GetCompetitorId());
    }
}

bool CPassingPlacement::Reassign(CDMPassing& passing, const Run& run) {
    const CBaseCompetitor* competitor = run.FindHeldCompetitor(passing.GetTransponder());
    if (competitor == nullptr) {
        if (passing.GetCompetitorId() == CBasePassing::kNoCompetitor) {
            return false;
        }
        passing.SetCompetitorId(CBasePassing::kNoCompetitor);
        return true;
    }
    bool change = false;
    if (passing.GetCompetitorId() != competitor->GetId()) {
        passing.SetCompetitorId(competitor->GetId());
        change = true;
    }
    // SetDriver stands first because the or stops at a true left side; the other way round, a
    // changed competitor would leave the old driver in place.
    return SetDriver(passing, *competitor) || change;
}
