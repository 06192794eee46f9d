#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class CBaseCompetitor;
class CModifyCompetitor;
class CRMComm;
class IQuestionPrompt;

// The rules by which competitors enter a run or group from another list (the event tree, the
// registration and database lists, the copy dialog, the unrelated transponders), kept in one
// place so that no list overwrites one competitor with another's data:
//   - a competitor of the target with the same registration is a duplicate, updated only on Yes
//     or Yes to all; an empty registration is no identity and never matches;
//   - a competitor of the target that holds one of the incoming transponders, and is not the
//     duplicate being updated, is a conflict: the competitor is refused and every conflict is
//     reported;
//   - the series remembers Yes to all and No to all for the rest; No to all skips the remaining
//     duplicates and goes on with the others; Cancel ends the series, keeping what came before.
// Nothing is sent before Commit, which the caller calls once at the end of the operator's action
// (after a Cancel too). User interface thread.
class CompetitorTransfer {
public:
    struct Conflict {
        uint32_t transponder = 0;  // the number both hold (low 29 bits)
        uint32_t holderId = 0;     // the target's competitor that holds it
        std::string holderNumber;
        std::string holderName;
    };

    enum class Outcome {
        kAdded,      // a new competitor of the target
        kUpdated,    // the duplicate took over the data
        kSkipped,    // a duplicate the operator did not want updated
        kRefused,    // a transponder conflict
        kCancelled,  // the operator cancelled the series (now or before)
        kFailed,     // the target or its record could not be had
    };

    struct Options {
        // Transponders and driver names go along. Without, a new competitor gets none, an updated
        // one keeps its own, and there is nothing to conflict.
        bool withTransponders = true;
        // A run target: the competitor is also entered in the run's group, as the duplicate there
        // or as a new one, without a question.
        bool alsoIntoGroup = false;
    };

    struct Summary {
        size_t added = 0;
        size_t updated = 0;
        size_t skipped = 0;
        size_t refused = 0;
        bool cancelled = false;
    };

    // Tells the operator of one conflict (translated text and caption).
    using Reporter = std::function<void(const std::string& text, const std::string& caption)>;

    // Neither reference is owned; both outlive the series.
    CompetitorTransfer(CRMComm& comm, IQuestionPrompt& prompt, Reporter reporter = {});

    // The target's first competitor (in id order) with the registration; none for an empty one.
    static CBaseCompetitor* FindDuplicate(CRMComm& comm, uint32_t ownerId,
                                          const std::string& registration);
    // Every competitor of the target holding a non-zero transponder of the incoming one, in id
    // order, empty registrations included, except the incoming one's duplicate.
    static std::vector<Conflict> FindConflicts(CRMComm& comm, uint32_t ownerId,
                                               const CBaseCompetitor& incoming);
    // The record takes over the source's registration data; without transponders it keeps its own
    // transponders, selected index and driver names.
    static void CopyInto(CModifyCompetitor& record, const CBaseCompetitor& source,
                         bool withTransponders);
    // The record's transponder list becomes this one code, selected.
    static void GiveTransponder(CModifyCompetitor& record, uint32_t code);
    // True for a run id the store holds.
    static bool IsRun(CRMComm& comm, uint32_t ownerId);

    // One competitor of the series into the target run or group; queued, not sent.
    Outcome Add(const CBaseCompetitor& source, uint32_t targetId, const Options& options);

    bool IsCancelled() const { return m_summary.cancelled; }
    // 0 until Yes to all or No to all was answered; then that answer.
    int32_t GetRemembered() const { return m_remembered; }
    const Summary& GetSummary() const { return m_summary; }
    const std::vector<Conflict>& GetConflicts() const { return m_conflicts; }

    // Sends everything the series queued, in one commit. False when something could not be sent.
    bool Commit();
    // Drops everything queued, unsent: for a check that failed part-way.
    void Discard();

    // "%s [%s %s] %s": the car, number and name of the duplicate, and whether to update it.
    static std::string QuestionText(const CBaseCompetitor& source, bool run);
    // "%s %s [%s %s] %s": the transponder and the competitor of the target that holds it.
    static std::string ConflictText(const Conflict& conflict, bool run);
    static std::string Caption(bool run);
    // What a cancelled series kept: how many competitors were added or updated before it.
    std::string CancelledText() const;

private:
    // The series' answer for a duplicate; true to update it.
    bool Confirm(const CBaseCompetitor& source, bool run);
    void EnterIntoGroup(const CBaseCompetitor& source, uint32_t groupId, bool withTransponders);

    CRMComm& m_comm;
    IQuestionPrompt& m_prompt;
    Reporter m_reporter;
    int32_t m_remembered = 0;
    Summary m_summary;
    std::vector<Conflict> m_conflicts;
};
