#pragma once

#include "core/model/BasePassing.h"
#include "server/data/DMPassing.h"

#include <cstdint>

class CBaseCompetitor;
class CBaseTimeline;
class CParameters;

// How a run places the passings it takes, before the result engine sees them: photocell, camera
// and manual passings put on the start/finish (or pit) line, the calculated bits worked out from
// the timeline's flags and the signal values, the competitor found by transponder with its
// driver, and a spare transponder's passing refused under the manual transponder usage. The
// data manager's active run and the race replay place with the same code, so that a replayed
// race sees its passings exactly as the server would.
class CPassingPlacement {
public:
    // What the placement reads of the run.
    class Run {
    public:
        virtual ~Run() = default;
        // Whether the run has a track at all.
        virtual bool HasTrack() const = 0;
        // The timeline of the run's track; null for an id the track does not have.
        virtual const CBaseTimeline* FindTimeline(uint32_t id) const = 0;
        // The first start/finish (pit: pit lane) timeline the run does not ignore; kNoId when
        // none.
        virtual uint32_t FirstUsableTimeline(bool pit) const = 0;
        // The run's competitor holding the transponder number; with mayAdd the run may add one
        // from its event first. Null when nobody holds it.
        virtual const CBaseCompetitor* FindCompetitor(uint32_t transponder, bool mayAdd) = 0;
        // The competitor the run holds for the number without adding any.
        virtual const CBaseCompetitor* FindHeldCompetitor(uint32_t transponder) const = 0;
        // The server's settings: transponder usage and the signal quality limits; null when the
        // server has none.
        virtual const CParameters* GetSettings() const = 0;
    };

    // The server's settings placement reads. A setting is found by its name: a run's million
    // stored passings are placed with settings read once.
    struct Settings {
        // The server has settings; without them no quality class is worked out.
        bool present = false;
        CDMPassing::QualityLimits quality;
        // TransponderUsage::GetMode.
        int64_t transponderUsage = 0;

        // `parameters` may be null.
        static Settings Read(const CParameters* parameters);
    };

    // The passing as it reaches the run, on the line of its kind.
    static void Place(CDMPassing& passing, const Run& run);
    // Placed passings in the run: timeline (flags on the start/finish line), calculated bits,
    // competitor and driver. False when the run refuses the passing: off the track, or a spare
    // transponder under the manual usage.
    static bool Assign(CDMPassing& passing, Run& run, bool mayAdd);
    // The same with the run's settings as read before (they have not changed since).
    static bool Assign(CDMPassing& passing, Run& run, bool mayAdd, const Settings& settings);
    // A changed passing the run holds as `held`: placed again, its driver (and, but for
    // photocell, camera and manual passings, its competitor) kept.
    static void Modify(CDMPassing& changed, const CDMPassing& held, const Run& run);
    // After the run's competitors changed: the held passing's competitor and driver anew;
    // whether either changed.
    static bool Reassign(CDMPassing& passing, const Run& run);

    // The driver of a passing of the competitor; whether it changed.
    static bool SetDriver(CDMPassing& passing, const CBaseCompetitor& competitor);
    // Whether a passing counts for its competitor: under the manual usage (1) only the
    // selected transponder's decoder passings do.
    static bool IsPassingCounted(int64_t usageMode, const CBasePassing& passing,
                                 uint32_t selectedTransponder);

    // The values placement may change, kept apart from the rest of a passing (which stays as
    // stored) in a record with the members timeline, competitor, transponder, calculatedBits,
    // driver and passingBits: a run's passings are many, and each record lays them out to fit.
    template <typename Record>
    static void TakePlaced(Record& record, const CBasePassing& placed) {
        record.timeline = placed.GetTimelineId();
        record.competitor = placed.GetCompetitorId();
        record.transponder = placed.GetTransponderCode();
        record.calculatedBits = placed.GetCalculatedBits();
        record.driver = placed.GetDriver();
        record.passingBits = placed.GetPassingBits();
    }
    template <typename Record>
    static void ApplyPlaced(const Record& record, CBasePassing& passing) {
        passing.SetTimelineId(record.timeline);
        passing.SetCompetitorId(record.competitor);
        passing.SetTransponderCode(record.transponder);
        passing.SetCalculatedBits(record.calculatedBits);
        passing.SetDriver(record.driver);
        passing.SetPassingBits(record.passingBits);
    }
};
