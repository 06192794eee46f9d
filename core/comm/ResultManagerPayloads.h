#pragma once

#include "core/comm/RMSectionResult.h"
#include "core/comm/RMTimelinePassing.h"
#include "core/foundation/PayloadFields.h"

#include <cstdint>
#include <limits>
#include <vector>

class CVxBuffer;

// Payloads of the result manager's lap-view messages (module 5), read and written by both ends:
// the result manager writes what its clients read and reads what they write. Each starts with
// the uint32 run id. Readers take the whole payload or, on a short or corrupt buffer, nothing:
// they return false and leave the payload as it was; counts are capped by the bytes left.

// Rows travel to a client with their competitor id, and from a client without it (the result
// manager assigns competitors itself).
enum class LapRowForm { kToClient, kToServer };

// One passing row of a run as the wire carries it: the row id, then the row's fields.
struct RMLapRow {
    static constexpr uint32_t kNoRow = 0xFFFFFFFF;
    static constexpr int64_t kNoTime = std::numeric_limits<int64_t>::max();
    // Bytes of one entry (row id and row) in each form.
    static constexpr uint32_t kToClientEntrySize = 94;
    static constexpr uint32_t kToServerEntrySize = 90;
    static constexpr uint32_t EntrySize(LapRowForm form) {
        return form == LapRowForm::kToClient ? kToClientEntrySize : kToServerEntrySize;
    }

    // The fields of the row (after its id) in wire order; the competitor id only to a client.
    template <typename F>
    void Fields(F& f, LapRowForm form) {
        if (form == LapRowForm::kToClient) {
            f(competitorId);
        }
        f(transponder);
        f(driver);
        f(secondTransponder);
        f(value);
        f(flags);
        f(lap);
        f(leadLaps);
        f(lapTime);
        f(passingTime);
        f(time3);
        f(elapsedTime);
        f(photocellTime);
        f(time4);
        f(time5);
        f(value2);
        f(hits);
        f(strength);
        f(noise);
    }
    // Row id and fields.
    void WriteTo(CVxBuffer& buffer, LapRowForm form) const;
    // Reads into this row; a short buffer is marked failed and may leave the row half read.
    void ReadFrom(CVxBuffer& buffer, LapRowForm form);

    uint32_t rowId = kNoRow;
    // Bit 0 deleted; 1 invalid; 2-4 kind; 6 validated by the operator; 11 set by the passing
    // assignment; 16-18 flag colour; 19-21 flag event.
    uint32_t flags = 0;
    // -1 when the passing belongs to no competitor.
    int32_t competitorId = -1;
    // Low 29 bits the number, top 3 bits the kind; 0xFFFFFFFF none.
    uint32_t transponder = 0;
    uint32_t secondTransponder = 0;
    uint32_t value = 255;
    uint16_t hits = 0;
    uint16_t strength = 0;
    uint8_t noise = 0;
    // The competitor's driver whose name the row shows; 255 the competitor's own name.
    uint8_t driver = 255;
    uint16_t lap = 0;
    uint16_t leadLaps = 0;
    // Before the times, in the room their alignment leaves: a view holds a million rows.
    int32_t value2 = 0;
    int64_t lapTime = 0;
    // Time of day in microseconds.
    int64_t passingTime = kNoTime;
    int64_t time3 = kNoTime;
    int64_t time4 = kNoTime;
    int64_t time5 = kNoTime;
    int64_t elapsedTime = kNoTime;
    int64_t photocellTime = kNoTime;
};

// A run id alone: RM_LapRows and RM_SectionResults from a client.
struct RMRunRequest : CPayload<RMRunRequest> {
    uint32_t runId = 0;
    template <typename F>
    void Fields(F& f) {
        f(runId);
    }
};

// RM_MergeSourceRebuilt, from the result manager to itself: the merge whose walk a source run
// resumes and that run, by its id (the run may be gone when the message is read).
struct RMMergeSourceRebuilt : CPayload<RMMergeSourceRebuilt> {
    uint32_t mergeId = 0;
    uint32_t runId = 0;
    template <typename F>
    void Fields(F& f) {
        f(mergeId);
        f(runId);
    }
};

// RM_LapViewClose: the run id and the client's close value, which the server does not read.
struct RMLapViewClosing : CPayload<RMLapViewClosing> {
    uint32_t runId = 0;
    int32_t closeValue = 0;
    template <typename F>
    void Fields(F& f) {
        f(runId);
        f(closeValue);
    }
};

// RM_LapRows and RM_LapRowsUpdate from the server, RM_LapRowsChanged both ways: the run id, a
// 32-bit count and the rows.
struct RMLapRowList {
    uint32_t runId = 0;
    std::vector<RMLapRow> rows;

    void WriteTo(CVxBuffer& buffer, LapRowForm form) const;
    bool ReadFrom(CVxBuffer& buffer, LapRowForm form);
    // The run id and the row count alone, for a reader that takes the rows one by one: false
    // when the buffer cannot hold that many rows, else each of them reads whole.
    static bool ReadHead(CVxBuffer& buffer, LapRowForm form, uint32_t& runId, uint32_t& count);
};

// RM_LapRowsPiece from the server: the head of one piece of a whole row list (what RM_LapRows
// carries in one message), followed by the piece's rows. A list of a long run (a million rows,
// 94 MB) goes in pieces so that neither end holds it whole in fresh memory and the client takes
// in the first rows while the rest are still on the way. The pieces come in order, each starting
// where the one before ended; the list is whole, and only then shown, with the piece that ends
// at the total.
struct RMLapRowPiece {
    // Run id, total, first and count.
    static constexpr uint32_t kHeadSize = 16;
    // Rows of a piece as the server cuts them: a piece's payload fills four huge pages (8 MiB),
    // memory that both ends map whole and keep for the next piece of the same size when the
    // last one has gone (CBlockPool's kept mapped blocks), so that a list of a hundred
    // megabytes passes through a few blocks faulted in once, not through fresh pages. A
    // client's block of 65,536 rows (CRMLapRowStore) maps as many bytes: a piece read hands
    // its pages on to the rows that the next piece brings.
    static constexpr uint32_t kRows = (8 * 1024 * 1024 - kHeadSize) / RMLapRow::kToClientEntrySize;

    uint32_t runId = 0;
    // Rows of the whole list, and the place of the piece's first row in it.
    uint32_t total = 0;
    uint32_t first = 0;
    uint32_t count = 0;

    bool IsFirst() const { return first == 0; }
    bool IsLast() const { return first + count == total; }

    void WriteTo(CVxBuffer& buffer) const;
    // The head alone, for a reader that takes the rows one by one: false when the buffer cannot
    // hold the count's rows (to a client) or the piece would pass the total; else each row
    // reads whole.
    bool ReadFrom(CVxBuffer& buffer);
};

// RM_LapRowAdded both ways: the run id and one row.
struct RMLapRowAdding {
    uint32_t runId = 0;
    RMLapRow row;

    void WriteTo(CVxBuffer& buffer, LapRowForm form) const;
    bool ReadFrom(CVxBuffer& buffer, LapRowForm form);
};

// RM_TimelinePassing: the run id and the passing.
struct RMTimelinePassingReport : CPayload<RMTimelinePassingReport> {
    uint32_t runId = 0;
    CRMTimelinePassing passing;
    template <typename F>
    void Fields(F& f) {
        f(runId);
        passing.Fields(f);
    }
};

// RM_SectionResultAdded: the run id and the result.
struct RMSectionResultReport : CPayload<RMSectionResultReport> {
    uint32_t runId = 0;
    CRMSectionResult result;
    template <typename F>
    void Fields(F& f) {
        f(runId);
        result.Fields(f);
    }
};

// RM_SectionResults from the server: the run id, a uint32 group count, and per group a uint32
// count and the results.
struct RMSectionResultGroups {
    uint32_t runId = 0;
    std::vector<std::vector<CRMSectionResult>> groups;

    void WriteTo(CVxBuffer& buffer) const;
    bool ReadFrom(CVxBuffer& buffer);
};
