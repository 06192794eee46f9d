#pragma once

#include <cstdint>
#include <string>

class CBaseRange;
class CRMComm;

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
};
