#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

class CBaseRange;
class CRMComm;
class CRun;

// The rules of the range editor: what its inputs start with and what OK writes. Start and stop
// ids are decimal passing ids; a stop id of -1 leaves the range open. An id that is no number,
// or a start after the stop, is refused with a message naming the field and nothing is sent.
// One modification and one commit per OK. No widget.
class RangeEdit {
public:
    struct Values {
        std::string start;
        std::string stop;
    };

    // The range's ids in decimal (an open end as -1), or two empty inputs for a new range.
    static Values Load(const CBaseRange* range);

    enum class Outcome {
        kCommitted,  // the dialog closes
        kRefused,    // the message is shown and the dialog stays open
        kNoRun,      // the dialog closes without a change
        kGone,       // the run no longer holds the range: the dialog stays open unchanged
    };
    struct Result {
        Outcome outcome;
        std::string message;
    };
    // Writes the values to the range of the run (null: a new range) and commits.
    static Result Commit(CRMComm& comm, uint32_t runId, CBaseRange* range, const Values& values);

    // What names an edited range while its dialog is open: its place in the run and its ids. The
    // range may go meanwhile (deleted by another console, or the run's ranges read again, which
    // frees them unannounced), so no pointer to it is kept across the dialog.
    struct RangeKey {
        size_t index;
        uint32_t first;
        uint32_t last;
    };
    // Null when the run does not hold the range.
    static std::optional<RangeKey> KeyOf(CRun& run, const CBaseRange* range);
    // The run's range at the key's place with the key's ids, else the first one with those ids;
    // null when the run holds none of them.
    static CBaseRange* Find(CRun& run, const RangeKey& key);
    // As above, for the range the key names (none: a new range); a range the run no longer holds
    // is kGone.
    static Result Commit(CRMComm& comm, uint32_t runId, const std::optional<RangeKey>& key,
                         const Values& values);

private:
    // The message refusing the values; empty when they are sound.
    static std::string Refusal(const Values& values, uint32_t& begin, uint32_t& end);
};
