#pragma once

#include "core/model/BaseField.h"
#include "core/model/BaseRun.h"
#include "core/model/BaseSection.h"
#include "core/model/BaseTrack.h"
#include "core/model/Run.h"
#include "core/model/Track.h"
#include "tests/fakes/FakeDataStore.h"
#include "tests/fakes/FakeModule.h"
#include "tests/fakes/FakeRMComm.h"
#include "tests/fakes/WireBytes.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// What the builders read besides a view, for their tests, fuzz target and benchmark: a comm
// client with competitor field definitions and settings, a run on a track whose sections the
// caller lays out, and the columns of the server's views with rows of made-up values.
namespace builderkit {

// Column type codes of the view messages.
enum Type : uint8_t {
    kDWord = 0,
    kInteger = 1,
    kDouble = 2,
    kString = 3,
    kTime = 4,
    kRunningTime = 5,
    kDiff = 6,
    kDate = 7,
    kDateTime = 8,
    kTransponder = 9,
};

constexpr int64_t kNoTime = 0x7FFFFFFFFFFFFFFF;

using Columns = std::vector<std::pair<uint8_t, std::string>>;

// A data store whose field lists the caller fills (competitor fields by default).
class FieldStore : public FakeDataStore {
public:
    size_t GetFieldCount(uint32_t kind) override;
    CBaseField* GetField(uint32_t kind, size_t index) override;
    void AddField(uint32_t kind, const std::string& key, const std::string& name);
    void AddCompetitorField(const std::string& key, const std::string& name);

    // The lists of the kinds 0 tracks, 1 events, 2 runs, 3 competitors.
    std::array<std::vector<std::unique_ptr<CBaseField>>, 4> fields;
};

// A comm client over a FieldStore, with the transponder usage mode settable.
struct Comm {
    Comm();
    void SetTransponderUsage(int64_t mode);

    FieldStore store;
    FakeRMComm comm{&store};
};

// A track whose section list and best-lap list the caller lays out (sections in list order).
class LaidTrack : public CBaseTrack {
public:
    ~LaidTrack() override;
    CBaseSection& Add(uint8_t order, uint8_t flags, const std::string& name,
                      const std::string& shortName);

private:
    std::vector<std::unique_ptr<CBaseSection>> m_owned;
};

// A run with an id, flags and a track (not owned, may be null).
class TrackedRun : public CBaseRun {
public:
    TrackedRun(uint32_t id, CBaseTrack* track, uint32_t flags = 0);
};

// The console's live track, its timelines and sections arriving as the data manager's messages
// do, so that the track places its sections itself.
class LiveTrack {
public:
    LiveTrack(uint32_t id, uint8_t flags, double length);
    void Add(const CBaseTimeline& timeline);
    void Add(const CBaseSection& section);
    void RemoveTimeline(uint32_t id);
    void RemoveSection(uint8_t id);
    // A track message of the id with the payload as it stands.
    void Handle(uint16_t id, const uint8_t* payload, size_t size);

    FakeModule module;
    FakeDataStore store;
    CTrack track{&module, &store};

private:
    template <typename Write>
    void Apply(uint16_t id, Write write);
};

// The console's run of the id, its passings loaded as the data manager's reply brings them.
class PassingRun {
public:
    PassingRun(uint32_t id, const std::vector<CBasePassing>& passings);

    FakeModule module;
    FakeDataStore store;
    CRun run{&module, &store};
};

// The columns of the server's views that the builders read, of the types the server writes:
// results with the section columns of the track's sections and six driver slots, the run
// information with a pair per section of the track, the flag periods and a run's competitors.
Columns ResultColumns(CBaseTrack* track);
Columns RunInfoColumns(CBaseTrack* track);
Columns FlagInfoColumns();
Columns CompetitorColumns();
// The record lists' columns, with a text column per user-defined field key given, and the
// announcements of a run.
Columns RunColumns(const std::vector<std::string>& fieldKeys);
Columns EventColumns(const std::vector<std::string>& fieldKeys);
Columns TrackColumns();
Columns AnnouncementColumns();

// Difference cells and their split into laps and time.
struct DiffCase {
    int64_t value;
    int32_t laps;
    int64_t time;
};
extern const std::vector<DiffCase> kDiffCases;

// A row of the columns with made-up values that differ by row id and column.
Bytes RowOf(const Columns& columns, int32_t id);

}  // namespace builderkit
