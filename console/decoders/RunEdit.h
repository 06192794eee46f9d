#pragma once

#include <cstdint>
#include <string>

class CBaseRun;
class CRMComm;

// The rules of the raw run editor: what its inputs start with and what OK writes. The event id
// is hexadecimal; one that is no number, or names no event the store holds, is refused with a
// message naming the field and nothing is sent, so a slip never moves a run to event 0. The
// name is shown, not written. One modification and one commit per OK. No widget.
class RunEdit {
public:
    enum State : int { kNone = 0, kRunning = 1, kStopped = 2 };

    struct Values {
        std::string name;
        std::string eventId;
        int state = kNone;
        bool deleted = false;
        std::string preamble;
    };

    // The inputs for a run, or those of a new run (null).
    static Values Load(const CBaseRun* run);

    // Writes the values to the run (kNewRun: a new run) and commits. An empty message when
    // committed; otherwise the refusal to show, with the dialog left open and nothing sent.
    static constexpr uint32_t kNewRun = 0xFFFFFFFF;
    static std::string Commit(CRMComm& comm, uint32_t runId, const Values& values);
};
