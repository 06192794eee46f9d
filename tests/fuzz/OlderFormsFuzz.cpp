// The readers of older releases' layouts on any bytes: a choice of record kind, a version word
// of that kind's older layouts, then the record. A record that is refused carries a reason; one
// that is read was taken from within the bytes, and written in the current layout it reads back
// to the same bytes.
#include "core/foundation/VxBuffer.h"
#include "core/model/BaseAnnouncement.h"
#include "core/model/BaseCompetitor.h"
#include "core/model/BaseEvent.h"
#include "core/model/BaseMerge.h"
#include "core/model/BaseMergeCell.h"
#include "core/model/BaseMergeRow.h"
#include "core/model/BaseRun.h"
#include "core/model/BaseTimeline.h"
#include "core/model/BaseTrack.h"
#include "server/data/DMPassing.h"
#include "server/data/DataVersion.h"
#include "server/data/OlderForms.h"
#include "tests/fuzz/FuzzTarget.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// The first input byte, modulo kKinds, picks one of these, and the value also indexes kLastOlder.
// A new kind therefore goes before kKinds, with its word at the same place in that table.
enum Kind : uint8_t {
    kCompetitor,
    kTimeline,
    kTrack,
    kCell,
    kRow,
    kMerge,
    kEvent,
    kRun,
    kPassing,
    kKinds
};

// The last version word of each kind's older layouts.
constexpr uint32_t kLastOlder[kKinds] = {0x0507FFFF, 0x0301FFFF, 0x0301FFFF, 0x0302026A, 0x04020002,
                                         0x0302FFFF, 0x0302FFFF, 0x0508FFFF, 0x04020001};

// The buffer asks for one byte more than the record, so even an empty record gets a real
// allocation. Its size is then set to the record's own length, which leaves the spare byte outside
// what a reader may take.
CVxBuffer Fixed(const std::string& bytes) {
    CVxBuffer buffer(static_cast<uint32_t>(bytes.size() + 1));
    buffer.SetSize(static_cast<uint32_t>(bytes.size()));
    if (!bytes.empty()) {
        std::memcpy(buffer.GetData(), bytes.data(), bytes.size());
    }
    return buffer;
}

std::string Content(const CVxBuffer& buffer) {
    return std::string(reinterpret_cast<const char*>(buffer.GetData()), buffer.GetLength());
}

// The record written in the current layout reads back to the same bytes.
template <typename Record>
void CheckRoundTrip(Record& record) {
    CVxBuffer written(256);
    WriteStored(written, record);
    const std::string first = Content(written);
    CVxBuffer again = Fixed(first);
    // A fresh reading is used here, since the caller's still carries the older version word and
    // this copy is in the current layout.
    StoredReading reading;
    Record copy;
    FUZZ_CHECK(ReadStored(again, reading, copy));
    CVxBuffer rewritten(256);
    WriteStored(rewritten, copy);
    // Comparing bytes covers each field that WriteStored puts out without needing an equality
    // operator on the record types.
    FUZZ_CHECK(Content(rewritten) == first);
}

// Runs the reader for the kind and returns its verdict. Checks particular to a kind run only after
// a successful read; the position and the refusal text are left in buffer and reading for the
// caller to check.
bool ReadKind(Kind kind, CVxBuffer& buffer, StoredReading& reading) {
    switch (kind) {
        case kCompetitor: {
            CBaseCompetitor competitor;
            const bool read = ReadStored(buffer, reading, competitor);
            if (read) {
                CheckRoundTrip(competitor);
            }
            return read;
        }
        case kTimeline: {
            CBaseTimeline timeline;
            uint8_t index = 0;
            const bool read = ReadOlderTimeline(buffer, reading, timeline, index);
            if (read) {
                FUZZ_CHECK(timeline.GetId() == 257 || timeline.GetId() == 1025);
                CheckRoundTrip(timeline);
            }
            return read;
        }
        case kTrack: {
            CBaseTrack track;
            // Nothing is written back for a track, so only the caller's checks apply to it.
            return ReadOlderTrackHead(buffer, reading, track);
        }
        case kCell: {
            CBaseMergeCell cell;
            const bool read = ReadStored(buffer, reading, cell);
            if (read) {
                CheckRoundTrip(cell);
            }
            return read;
        }
        case kRow: {
            CBaseMergeRow row;
            return ReadStored(buffer, reading, row);
        }
        case kEvent: {
            CBaseEvent event;
            std::vector<std::unique_ptr<CBaseCompetitor>> competitors;
            const bool read = ReadOlderEvent(buffer, reading, reading.fieldCount, event,
                                             competitors);
            if (read) {
                // An event that is read must carry the top bit in its id: 0x80000001 passes, 1
                // does not.
                FUZZ_CHECK((event.GetId() & 0x80000000) != 0);
                for (const auto& competitor : competitors) {
                    // The competitors come out in a list of their own, so each is round-tripped by
                    // itself; the event is checked by its id only.
                    CheckRoundTrip(*competitor);
                }
            }
            return read;
        }
        case kPassing: {
            const OlderPassingLayout layout = GetOlderPassingLayout(reading.version);
            CDMPassing passing(0);
            const uint32_t before = buffer.GetPosition();
            const bool read = ReadOlderPassing(buffer, reading, layout, passing);
            if (read) {
                // A passing must use up exactly the record size of its version's layout. Taking
                // less or more would shift each record after it in a file.
                FUZZ_CHECK(buffer.GetPosition() - before == layout.recordSize);
            }
            return read;
        }
        case kRun: {
            CBaseRun run;
            OlderRunLists lists;
            const bool read = ReadOlderRun(buffer, reading, reading.fieldCount, run, lists);
            if (read) {
                FUZZ_CHECK((run.GetId() & 0x40000000) != 0);
                // The lists must be marked as held for versions below 0x03030000 and for no
                // others: 0x03020292 expects true, 0x0508FFFF expects false.
                FUZZ_CHECK(lists.held == (reading.version < 0x03030000));
                // The record flag of the current layout is set whenever a run is read from it.
                run.SetFlags(run.GetFlags() | CBaseRun::kFlagRecord);
                CheckRoundTrip(run);
                for (const auto& competitor : lists.competitors) {
                    CheckRoundTrip(*competitor);
                }
            }
            return read;
        }
        // Only kMerge is left for this branch, because the caller's modulo keeps the kind below
        // kKinds. Having it as the default gives every path a return value.
        default: {
            CBaseMerge merge;
            std::vector<std::unique_ptr<CBaseAnnouncement>> announcements;
            const bool read = ReadOlderMerge(buffer, reading, merge, announcements);
            if (read) {
                FUZZ_CHECK((merge.GetId() & 0x20000000) != 0);
            }
            return read;
        }
    }
}

}  // namespace

std::vector<std::string> MakeFuzzSeeds() {
    std::vector<std::string> seeds;
    // Every kind at the first and the last word of its older layouts; zeros make empty lists.
    for (uint8_t kind = 0; kind < kKinds; ++kind) {
        for (const uint32_t version : {0x01000000u, 0x02020000u, 0x03020292u, kLastOlder[kind]}) {
            std::string seed(1, static_cast<char>(kind));
            seed.append(reinterpret_cast<const char*>(&version), 4);
            // The target takes the first zero as the field count choice, 0 % 4 - 1 = -1, and the
            // remaining 159 as the record.
            seed.append(160, '\0');
            seeds.push_back(seed);
        }
    }
    return seeds;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput input(data, size);
    const auto kind = static_cast<Kind>(input.Byte() % kKinds);
    StoredReading reading;
    // The modulo keeps the word between 0 and the kind's last older one. A larger word wraps: for
    // a timeline, the seed word 0x03020292 % 0x03020000 becomes 0x292.
    reading.version = input.UInt32() % (kLastOlder[kind] + 1);
    reading.codePage = 1252;
    // Gives a field count from -1 to 2.
    reading.fieldCount = static_cast<int>(input.Byte() % 4) - 1;
    const std::string record = input.Rest();
    CVxBuffer buffer = Fixed(record);
    if (ReadKind(kind, buffer, reading)) {
        FUZZ_CHECK(!buffer.Failed());
        // The position is held against the record's length, not the allocation, so a reader that
        // strays into the spare byte is caught.
        FUZZ_CHECK(buffer.GetPosition() <= record.size());
    } else {
        FUZZ_CHECK(!reading.refusal.empty());
    }
    return 0;
}
