#pragma once

#include <cstdint>
#include <string>

class CRMComm;

// Deleting an event or a group, shared by the Setup tab and the event tree: refused while the
// running run is in it (or its run's group chain is broken), asked first otherwise, and the
// track goes with the last event or group on it, so the question names the track then. Qt-free.
class EventDeletion {
public:
    enum class Verdict { kNotFound, kRefused, kAsk };

    struct Plan {
        Verdict verdict = Verdict::kNotFound;
        bool isEvent = false;  // a top-level event, not a group
        std::string name;
        // The track that goes with the record: set when no other event or group uses it.
        bool trackGoes = false;
        std::string trackName;
    };

    // What deleting `id` would do, with the store as it is now.
    static Plan Prepare(CRMComm& comm, uint32_t id);

    // The operator's texts: the refusal's text and caption, the question's text and caption.
    static std::string RefusalText(const Plan& plan);
    static std::string RefusalCaption();
    static std::string QuestionText(const Plan& plan);
    static std::string QuestionCaption(const Plan& plan);

    // Marks `id` deleted, and its track when no other record uses it, in one commit; looked up
    // again since the store may have changed while the operator was asked. False when `id` is
    // gone.
    static bool Apply(CRMComm& comm, uint32_t id);

private:
    static bool IsUnderCurrentRun(CRMComm& comm, uint32_t id);
    static bool TrackInUse(CRMComm& comm, uint32_t id, uint32_t trackId);
};
