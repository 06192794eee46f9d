/*
 * Brings competitors one at a time into a run or group, settling duplicates and transponder
 * conflicts before a record is opened. Add finds the duplicate, has Confirm decide on it, collects
 * conflicts, then fills a new or existing record with CopyInto and, if asked, repeats that for the
 * run's group. The remembered answer, the cancel flag, the counts and the conflicts live in the
 * object across calls, so one object serves one series. The records stay queued in the comm until
 * Commit or Discard.
 */
#include "console/timing/CompetitorTransfer.h"

#include "console/timing/IQuestionPrompt.h"
#include "core/comm/RMComm.h"
#include "core/foundation/CurrentFormat.h"
#include "core/foundation/Languages.h"
#include "core/foundation/TextFunctions.h"
#include "core/foundation/TransponderCodes.h"
#include "core/model/BaseCompetitor.h"
#include "core/model/ModifyCompetitor.h"
#include "core/model/Run.h"

#include <algorithm>

namespace {

// The texts of the question and of a conflict are cut here, as the operator's boxes take them.
constexpr size_t kMaxText = 1023;
// The display name of the competitor itself, not of one of its drivers.
constexpr uint32_t kOwnName = 0xFF;

std::string Text(const char* key) {
    return CLanguages::CurrentText(key);
}

std::string Cut(std::string text) {
    // Utf8Prefix gives the length to keep; cutting at kMaxText itself could split a character of
    // several bytes.
    text.resize(Utf8Prefix(text, kMaxText));
    return text;
}

// Only the bits under kNumberMask count, so codes that differ above them are the same transponder.
// Zero entries and repeats are dropped: numbers 5, 0, 5 give just 5, which keeps a conflict from
// being listed twice for one holder.
std::vector<uint32_t> NumbersOf(const CBaseCompetitor& competitor) {
    std::vector<uint32_t> numbers;
    for (const uint32_t code : competitor.GetTransponders()) {
        const uint32_t number = code & CBaseCompetitor::kNumberMask;
        if (number != 0 && std::find(numbers.begin(), numbers.end(), number) == numbers.end()) {
            numbers.push_back(number);
        }
    }
    return numbers;
}

}  // namespace

CompetitorTransfer::CompetitorTransfer(CRMComm& comm, IQuestionPrompt& prompt, Reporter reporter)
    : m_comm(comm), m_prompt(prompt), m_reporter(std::move(reporter)) {}

CBaseCompetitor* CompetitorTransfer::FindDuplicate(CRMComm& comm, uint32_t ownerId,
                                                   const std::string& registration) {
    // Competitors kept out of the registration (placeholders of unknown transponders) all have
    // an empty one: matching them would overwrite one with another's data.
    return registration.empty() ? nullptr : comm.FindCompetitorByText(ownerId, registration);
}

std::vector<CompetitorTransfer::Conflict> CompetitorTransfer::FindConflicts(
    CRMComm& comm, uint32_t ownerId, const CBaseCompetitor& incoming) {
    std::vector<Conflict> conflicts;
    const std::vector<uint32_t> numbers = NumbersOf(incoming);
    if (numbers.empty()) {
        return conflicts;
    }
    const std::string& registration = incoming.GetRegistration();
    // GetNextCompetitor is given only the owner, so the place in the walk is kept by the comm;
    // another walk started inside this loop could disturb it.
    for (CBaseCompetitor* held = comm.GetFirstCompetitor(ownerId); held != nullptr;
         held = comm.GetNextCompetitor(ownerId)) {
        // Skips each holder with this registration, not just the first. With an empty registration
        // nobody is skipped, so a nameless competitor can conflict too.
        if (!registration.empty() && held->GetRegistration() == registration) {
            continue;  // the duplicate, which takes the transponders over
        }
        const std::vector<uint32_t> heldNumbers = NumbersOf(*held);
        for (const uint32_t number : numbers) {
            if (std::find(heldNumbers.begin(), heldNumbers.end(), number) != heldNumbers.end()) {
                // One entry for each shared number: a holder of two incoming transponders appears
                // twice.
                conflicts.push_back(Conflict{number, held->GetId(), held->GetNumber(),
                                             held->GetDriverDisplayName(kOwnName)});
            }
        }
    }
    return conflicts;
}

void CompetitorTransfer::CopyInto(CModifyCompetitor& record, const CBaseCompetitor& source,
                                  bool withTransponders) {
    // Copies, not references, because CopyFrom overwrites the record they are read from. For a new
    // record they hold what it started with.
    const std::vector<uint32_t> transponders = record.GetTransponders();
    const uint8_t selected = record.GetSelectedTransponderIndex();
    const std::vector<std::string> drivers = record.GetDriverNames();
    record.CopyFrom(source);
    if (!withTransponders) {
        // The list goes back before the index that points into it.
        record.SetTransponders(transponders);
        record.SetSelectedTransponderIndex(selected);
        record.SetDriverNames(drivers);
    }
}

void CompetitorTransfer::GiveTransponder(CModifyCompetitor& record, uint32_t code) {
    record.ClearTransponders();
    record.SetTransponderAt(0, code);
}

bool CompetitorTransfer::IsRun(CRMComm& comm, uint32_t ownerId) {
    return comm.FindRun(ownerId) != nullptr;
}

CompetitorTransfer::Outcome CompetitorTransfer::Add(const CBaseCompetitor& source,
                                                    uint32_t targetId, const Options& options) {
    // A cancelled series stays cancelled: later calls change no record and no count.
    if (m_summary.cancelled) {
        return Outcome::kCancelled;
    }
    CRun* run = m_comm.FindRun(targetId);
    const bool isRun = run != nullptr;
    CBaseCompetitor* duplicate = FindDuplicate(m_comm, targetId, source.GetRegistration());
    // Asked before the conflict check, so a duplicate the operator declines is counted as skipped
    // and reports no conflicts.
    if (duplicate != nullptr && !Confirm(source, isRun)) {
        // Confirm answers false for both a no and a cancel; only the flag tells them apart.
        if (m_summary.cancelled) {
            return Outcome::kCancelled;
        }
        ++m_summary.skipped;
        return Outcome::kSkipped;
    }
    if (options.withTransponders) {
        // Checked before a record is opened, so a refused competitor leaves nothing queued.
        const std::vector<Conflict> conflicts = FindConflicts(m_comm, targetId, source);
        if (!conflicts.empty()) {
            for (const Conflict& conflict : conflicts) {
                m_conflicts.push_back(conflict);
                if (m_reporter) {
                    m_reporter(ConflictText(conflict, isRun), Caption(isRun));
                }
            }
            // Counts the competitor, not its conflicts: three conflicts add three entries to the
            // list but 1 here.
            ++m_summary.refused;
            return Outcome::kRefused;
        }
    }
    const uint32_t duplicateId = duplicate != nullptr ? duplicate->GetId() : 0;
    CModifyCompetitor* record = duplicate != nullptr
                                    ? m_comm.ModifyCompetitor(targetId, duplicateId)
                                    : m_comm.NewCompetitor(targetId);
    // No count in the summary covers this case; the caller learns of it only from the outcome.
    if (record == nullptr) {
        return Outcome::kFailed;
    }
    CopyInto(*record, source, options.withTransponders);
    // Comes after the early returns, so a competitor skipped, refused or failed for the run does
    // not enter the group either.
    if (isRun && options.alsoIntoGroup) {
        EnterIntoGroup(source, run->GetEventId(), options.withTransponders);
    }
    // From here the pointer only tells update from addition; it is not read through once the
    // record has been changed.
    if (duplicate != nullptr) {
        ++m_summary.updated;
        return Outcome::kUpdated;
    }
    ++m_summary.added;
    return Outcome::kAdded;
}

// A remembered answer settles the matter without a question. Only the two "to all" answers are
// stored, so a plain yes or no holds for this one competitor.
bool CompetitorTransfer::Confirm(const CBaseCompetitor& source, bool run) {
    if (m_remembered == IQuestionPrompt::kYesToAll) {
        return true;
    }
    if (m_remembered == IQuestionPrompt::kNoToAll) {
        return false;
    }
    const int32_t answer = m_prompt.Ask(QuestionText(source, run), Caption(run));
    switch (answer) {
        case IQuestionPrompt::kYes:
            return true;
        case IQuestionPrompt::kYesToAll:
            m_remembered = answer;
            return true;
        case IQuestionPrompt::kNo:
            return false;
        case IQuestionPrompt::kNoToAll:
            m_remembered = answer;
            return false;
        default:
            // Cancel, or a box closed some other way.
            m_summary.cancelled = true;
            return false;
    }
}

void CompetitorTransfer::EnterIntoGroup(const CBaseCompetitor& source, uint32_t groupId,
                                        bool withTransponders) {
    // Searched anew by registration, since the id found in the run belongs to the run's own
    // competitor. Nothing here touches the summary or the outcome, which speak for the target
    // alone.
    CBaseCompetitor* held = FindDuplicate(m_comm, groupId, source.GetRegistration());
    CModifyCompetitor* record = held != nullptr ? m_comm.ModifyCompetitor(groupId, held->GetId())
                                                : m_comm.NewCompetitor(groupId);
    if (record != nullptr) {
        CopyInto(*record, source, withTransponders);
    }
}

// The summary counts competitors as they are queued, so it does not show whether this succeeded;
// the return value does.
bool CompetitorTransfer::Commit() {
    return m_comm.CommitChanges(0, 0);
}

// Only the comm's queue is dropped. Counts, conflicts, the remembered answer and a cancel remain,
// so a fresh series needs a new object.
void CompetitorTransfer::Discard() {
    m_comm.DiscardChanges();
}

// Cut comes last, on the joined text, so an overlong name costs the end of the question and not
// its start.
std::string CompetitorTransfer::QuestionText(const CBaseCompetitor& source, bool run) {
    // "%s [%s %s] %s"
    return Cut(Text("lgLabel_Car") + " [" + source.GetNumber() + " " +
               source.GetDriverDisplayName(kOwnName) + "] " +
               Text(run ? "lgMsgGeneral_AlreadyInThisRunUpdate"
                        : "lgMsgGeneral_AlreadyInThisGroupUpdate"));
}

std::string CompetitorTransfer::ConflictText(const Conflict& conflict, bool run) {
    // "%s %s [%s %s] %s"
    char code[32];
    FormatTransponderCode(code, sizeof code, conflict.transponder);
    return Cut(Text("lgLabel_Transponder") + " " + code + " [" + conflict.holderNumber + " " +
               conflict.holderName + "] " +
               Text(run ? "lgMsgGeneral_AlreadyInThisRun" : "lgMsgGeneral_AlreadyInThisGroup"));
}

std::string CompetitorTransfer::Caption(bool run) {
    return Text(run ? "lgMsgError_Add_Comp_This_Run" : "lgMsgError_Add_Comp_This_Group");
}

std::string CompetitorTransfer::CancelledText() const {
    // Skipped and refused competitors are left out: 3 added, 2 updated and 4 skipped give 5.
    return CurrentFormat("lgMsgGeneral_Transfer_Cancelled",
                         static_cast<int>(m_summary.added + m_summary.updated));
}
