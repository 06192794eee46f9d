/*
 * Holds the transponders waiting for the operator and turns each decision into competitor changes.
 * Row changes in the server's unrelated view fill and thin the queue and then call the listener;
 * Apply works on the front code and removes it once its decision succeeded. The decisions only
 * queue their changes and Apply commits them together, so code that calls a decision directly has
 * to commit itself. A competitor of the run with an empty registration counts as a placeholder,
 * which may be deleted; one with a registration blocks its transponder from going to another.
 * SetRun has to come first, since Apply fails without a run.
 */
#include "console/timing/UnrelatedQueue.h"

#include "console/timing/CompetitorTransfer.h"
#include "core/comm/RMComm.h"
#include "core/comm/VxView.h"
#include "core/comm/VxViewCell.h"
#include "core/comm/VxViewRow.h"
#include "core/foundation/Clock.h"
#include "core/foundation/Crc16.h"
#include "core/foundation/CurrentFormat.h"
#include "core/foundation/Languages.h"
#include "core/foundation/Parameters.h"
#include "core/foundation/TransponderCodes.h"
#include "core/model/BaseCompetitor.h"
#include "core/model/BaseRun.h"
#include "core/model/BaseTxTranslation.h"
#include "core/model/ModifyCompetitor.h"
#include "core/model/Run.h"
#include "core/model/event.h"
#include "platform/ui/IMessageBox.h"
#include "platform/ui/ZTypes.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr uint32_t kOwnName = 0xFF;
// Ticks tried for a free quick-created registration before giving up.
constexpr uint32_t kRegistrationTries = 1000;

std::string Text(const char* key) {
    return CLanguages::CurrentText(key);
}

std::string CodeText(uint32_t code, size_t size) {
    char text[64];
    FormatTransponderCode(text, std::min(size, sizeof text), code);
    return text;
}

// Only the bits under kNumberMask are compared, so two codes that differ outside the mask count as
// the same transponder.
bool Holds(const CBaseCompetitor& competitor, uint32_t code) {
    const uint32_t number = code & CBaseCompetitor::kNumberMask;
    return std::any_of(
        competitor.GetTransponders().begin(), competitor.GetTransponders().end(),
        [number](uint32_t held) { return (held & CBaseCompetitor::kNumberMask) == number; });
}

// Counts characters, not bytes: continuation bytes have the form 10xxxxxx and are skipped. A
// two-byte letter followed by "12" is four bytes but gives 3.
size_t Utf8Length(const std::string& text) {
    return static_cast<size_t>(std::count_if(text.begin(), text.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

// The table is filled once, by the initialiser of the second static on the first call; later calls
// return the same pointer.
const uint16_t* Crc16Table() {
    static uint16_t table[256];
    static const uint16_t* built = BuildCrc16Table(table);
    return built;
}

}  // namespace

UnrelatedQueue::UnrelatedQueue(CRMComm& comm, IMessageBox& messageBox)
    : m_comm(comm), m_messageBox(messageBox) {}

UnrelatedQueue::~UnrelatedQueue() {
    // The listener goes first, so nothing that happens during the teardown can call back into the
    // dialog.
    m_listener = nullptr;
    ClearRun();
}

// The previous run is let go even when the new one is null, so SetRun(nullptr) does the same as
// ClearRun.
void UnrelatedQueue::SetRun(CRun* run) {
    ClearRun();
    if (run == nullptr) {
        return;
    }
    m_run = run;
    m_runId = run->GetId();
    m_groupId = run->GetEventId();
    m_lists.Attach(run);
    for (const uint32_t owner : {m_groupId, kDatabase}) {
        if (Cevent* event = m_comm.FindEvent(owner)) {
            m_lists.Attach(event);
        }
    }
    CParameters parameters;
    parameters.SetUInt("UniqueID", m_runId);
    // Each view is stored in its member before it is attached, because the callbacks recognise a
    // view by comparing it with these members; rows reported for a view not yet stored would be
    // ignored.
    m_resultsView = m_comm.GetView(kResultsView, false, parameters, 0);
    AttachView(m_resultsView);
    m_unrelatedView = m_comm.GetView(kUnrelatedView, false, parameters, 0);
    AttachView(m_unrelatedView);
}

void UnrelatedQueue::ClearRun() {
    m_order.clear();
    m_queued.clear();
    // The members are nulled before the views are detached, so a callback arriving during the
    // detach matches neither view and cannot start a second ClearRun or refill the queue.
    CVxView* unrelated = m_unrelatedView;
    CVxView* results = m_resultsView;
    m_unrelatedView = nullptr;
    m_resultsView = nullptr;
    DetachView(unrelated);
    DetachView(results);
    m_lists.Release();
    m_run = nullptr;
    m_runId = 0;
    m_groupId = 0;
}

// m_queued answers whether a code waits and m_order keeps the sequence. Both must change together,
// since Remove relies on a code in the set also being in the deque.
bool UnrelatedQueue::Queue(uint32_t code) {
    if (!m_queued.insert(code).second) {
        return false;
    }
    m_order.push_back(code);
    return true;
}

// A code that already waits keeps its place; it is not moved to the front.
bool UnrelatedQueue::QueueFront(uint32_t code) {
    if (!m_queued.insert(code).second) {
        return false;
    }
    m_order.push_front(code);
    return true;
}

bool UnrelatedQueue::Remove(uint32_t code) {
    if (m_queued.erase(code) == 0) {
        return false;
    }
    // The set held the code, so find cannot return end(), which erase must not be given.
    m_order.erase(std::find(m_order.begin(), m_order.end(), code));
    return true;
}

void UnrelatedQueue::Clear() {
    m_order.clear();
    m_queued.clear();
}

std::string UnrelatedQueue::TransponderText(uint32_t code) const {
    const std::string text = CodeText(code, 64);
    const CBaseTxTranslation* translation = m_comm.FindTxTranslation(code);
    return translation != nullptr ? translation->GetText() + " (" + text + ")" : text;
}

std::string UnrelatedQueue::TimelineText(uint32_t code) const {
    if (m_unrelatedView == nullptr) {
        return {};
    }
    // The row's id in this view is the transponder code itself, as a signed number;
    // OnViewRowsChanged casts it back the same way.
    const CVxViewRow* row = m_unrelatedView->FindRow(static_cast<int32_t>(code));
    const CVxViewCell* cell =
        row != nullptr ? m_unrelatedView->GetCellByColumnName(row, "lgHeader_Timeline") : nullptr;
    return cell != nullptr ? cell->GetText() : std::string();
}

// The front transponder is on display and not counted: with three waiting the text ends in 2.
std::string UnrelatedQueue::BufferText() const {
    if (m_order.size() < 2) {
        return {};
    }
    return Text("lgLabel_In_Buffer") + ": " + std::to_string(m_order.size() - 1);
}

std::string UnrelatedQueue::DatabaseFilter(bool* isTransponderText) const {
    if (isTransponderText != nullptr) {
        *isTransponderText = false;
    }
    if (m_order.empty()) {
        return {};
    }
    const uint32_t code = m_order.front();
    // The translation is used only if the database has a competitor with this transponder;
    // otherwise filtering by it could find nothing, and the code's own text is returned with the
    // flag set.
    if (m_comm.FindCompetitorByTransponder(kDatabase, code) != nullptr) {
        if (const CBaseTxTranslation* translation = m_comm.FindTxTranslation(code)) {
            return translation->GetText();
        }
    }
    if (isTransponderText != nullptr) {
        *isTransponderText = true;
    }
    return CodeText(code, 32);
}

bool UnrelatedQueue::HasPassingsInRun(uint32_t ownerId, uint32_t competitorId,
                                      const std::string& registration) const {
    if (m_resultsView == nullptr) {
        return false;
    }
    uint32_t id = competitorId;
    // An owner that is not a run is a group or the database, whose ids mean nothing in the results
    // view. The registration leads to the run's own competitor, and its id is looked up instead.
    if (m_comm.FindRun(ownerId) == nullptr) {
        const CBaseCompetitor* inRun =
            CompetitorTransfer::FindDuplicate(m_comm, m_runId, registration);
        if (inRun == nullptr) {
            return false;
        }
        id = inRun->GetId();
    }
    const CVxViewRow* row = m_resultsView->FindRow(static_cast<int32_t>(id));
    const CVxViewCell* cell =
        row != nullptr ? m_resultsView->GetCellByColumnName(row, "lgHeader_HasPassings") : nullptr;
    return cell != nullptr && cell->GetDWord() != 0;
}

// Handles the front code and, for the keep actions with applyToAll, those behind it. With A, B and
// C waiting, keep on results with applyToAll makes three passes and one commit; without it only A
// is handled. Create and link leave "more" false, so they take one transponder per call.
UnrelatedQueue::Result UnrelatedQueue::Apply(const Choice& choice) {
    Result result;
    if (m_run == nullptr) {
        result.failed = true;
        return result;
    }
    bool queued = false;
    while (!m_order.empty()) {
        const uint32_t code = m_order.front();
        const size_t count = m_order.size();
        bool more = false;
        bool done = true;
        switch (choice.action) {
            case kCreate:
                done = CreateCompetitor(code, choice.number, result.clearNumber);
                break;
            case kLink:
                done = LinkToCompetitor(code, choice.ownerId, choice.competitorId,
                                        choice.fromDatabase);
                break;
            case kKeepOnResults:
                KeepOnResults(code);
                more = choice.applyToAll;
                break;
            case kKeepUnrelated:
                KeepUnrelated(code);
                // The count was taken before Remove, so 1 means this is the last transponder and
                // there is nothing to go on to.
                more = count >= 2 && choice.applyToAll;
                break;
            default:
                done = false;
                break;
        }
        if (!done) {
            // The front transponder stays; what earlier ones queued still goes out.
            result.failed = true;
            break;
        }
        queued = true;
        // Removed only after its decision succeeded, so a refused transponder is still at the
        // front for another try.
        Remove(code);
        if (!more) {
            break;
        }
    }
    if (queued) {
        m_comm.CommitChanges(0, 0);
    }
    return result;
}

// Every check that can refuse comes before the first change to the run, so a false return leaves
// its competitors as they were.
bool UnrelatedQueue::CreateCompetitor(uint32_t code, const std::string& number, bool& clearNumber) {
    if (number.empty()) {
        Tell(Text("lgLabel_Unrelated_Create_Competitor_Extra"));
        return false;
    }
    // The limit is in characters and inclusive: five are accepted, six are refused.
    if (Utf8Length(number) > kMaxNumber) {
        Tell(CurrentFormat("lgMsgGeneral_Number_Too_Long", number, static_cast<int>(kMaxNumber)));
        return false;
    }
    if (!ConfirmNumber(number)) {
        // A number the operator declined to reuse is emptied from the edit; an overlong one stays
        // there to be corrected.
        clearNumber = true;
        return false;
    }
    std::vector<uint32_t> placeholders;
    if (!FindHolders(code, 0, placeholders)) {
        return false;
    }
    const std::string registration = QuickRegistration(number);
    // Without a free registration NewCompetitor is not called, so no half-filled record is left
    // among the queued changes.
    CModifyCompetitor* record = registration.empty() ? nullptr : m_comm.NewCompetitor(m_runId);
    if (record == nullptr) {
        return false;
    }
    // The placeholders go only now that a record exists to take over the transponder.
    DeleteInRun(placeholders);
    record->SetTransponderAt(0, code);
    record->SetNumber(number);
    record->SetRegistration(registration);
    record->SetDriverRegistration("D" + registration);
    clearNumber = true;
    return true;
}

// Makes a competitor of the run hold the code, and brings the group in line where it applies. A
// refusal by the operator or by FindHolders comes before any record is opened for change.
bool UnrelatedQueue::LinkToCompetitor(uint32_t code, uint32_t ownerId, uint32_t competitorId,
                                      bool fromDatabase) {
    const CBaseCompetitor* chosen =
        competitorId != kNoCompetitor ? m_comm.FindCompetitor(ownerId, competitorId) : nullptr;
    if (chosen == nullptr) {
        return false;
    }
    // Copied by value, so the later steps do not depend on a pointer into the competitor list
    // while a message box is open and records are changed.
    const CBaseCompetitor source = *chosen;
    const bool inRun = ownerId == m_runId;
    // A competitor of the run is not asked about, because the search would find its own number in
    // use.
    if (!inRun && !ConfirmNumber(source.GetNumber())) {
        return false;
    }
    // The run's competitor that is to hold the transponder: the chosen one, or the run's
    // competitor with the chosen one's registration, or a new one.
    uint32_t keepId = kNoCompetitor;
    if (inRun) {
        keepId = competitorId;
    } else if (const CBaseCompetitor* same =
                   CompetitorTransfer::FindDuplicate(m_comm, m_runId, source.GetRegistration())) {
        keepId = same->GetId();
    }
    std::vector<uint32_t> placeholders;
    // keepId is left out of the search: the competitor that is to hold the code may hold it
    // already without blocking the link.
    if (!FindHolders(code, keepId, placeholders)) {
        return false;
    }
    CModifyCompetitor* record = keepId != kNoCompetitor ? m_comm.ModifyCompetitor(m_runId, keepId)
                                                        : m_comm.NewCompetitor(m_runId);
    if (record == nullptr) {
        return false;
    }
    DeleteInRun(placeholders);
    // A competitor of the run keeps its data and only gains the transponder. For one from
    // elsewhere the data is copied first and the transponder given afterwards, so the copy cannot
    // replace it.
    if (!inRun) {
        CompetitorTransfer::CopyInto(*record, source, true);
    }
    CompetitorTransfer::GiveTransponder(*record, code);
    // The group: its competitor with the registration takes the transponder; a database
    // competitor new to the group enters it.
    if (const CBaseCompetitor* inGroup =
            CompetitorTransfer::FindDuplicate(m_comm, m_groupId, source.GetRegistration())) {
        // A group record that cannot be opened does not fail the link, as the change to the run is
        // already queued by then.
        if (CModifyCompetitor* member = m_comm.ModifyCompetitor(m_groupId, inGroup->GetId())) {
            CompetitorTransfer::GiveTransponder(*member, code);
        }
    } else if (fromDatabase && ownerId == kDatabase) {
        if (CModifyCompetitor* member = m_comm.NewCompetitor(m_groupId)) {
            CompetitorTransfer::CopyInto(*member, source, false);
            CompetitorTransfer::GiveTransponder(*member, code);
        }
    }
    return true;
}

void UnrelatedQueue::KeepOnResults(uint32_t code) {
    // Whoever holds the code already, placeholder or registered, appears in the run, so a second
    // competitor is not added.
    if (m_comm.FindCompetitorByTransponder(m_runId, code) != nullptr) {
        return;
    }
    // No registration is set here, and that is what later lets FindHolders and KeepUnrelated
    // recognise the placeholder and delete it.
    if (CModifyCompetitor* record = m_comm.NewCompetitor(m_runId)) {
        record->SetTransponderAt(0, code);
        record->SetNumber(kPlaceholderNumber);
        record->SetFirstName("- " + CodeText(code, 16) + " -");
    }
}

void UnrelatedQueue::KeepUnrelated(uint32_t code) {
    // Only placeholders go: a registered competitor holding the transponder was linked to it,
    // perhaps meanwhile at another console, and stays.
    std::vector<uint32_t> placeholders;
    for (CBaseCompetitor* c = m_comm.GetFirstCompetitor(m_runId); c != nullptr;
         c = m_comm.GetNextCompetitor(m_runId)) {
        if (c->GetRegistration().empty() && Holds(*c, code)) {
            placeholders.push_back(c->GetId());
        }
    }
    // The ids are collected first and deleted after the walk, so the list does not change under
    // GetNextCompetitor, which is given only the owner and no position.
    DeleteInRun(placeholders);
}

// On false the placeholders may be only partly collected, so the list is to be used only after
// true.
bool UnrelatedQueue::FindHolders(uint32_t code, uint32_t keepId,
                                 std::vector<uint32_t>& placeholders) {
    const CBaseCompetitor* registered = nullptr;
    for (CBaseCompetitor* c = m_comm.GetFirstCompetitor(m_runId); c != nullptr;
         c = m_comm.GetNextCompetitor(m_runId)) {
        if (c->GetId() == keepId || !Holds(*c, code)) {
            continue;
        }
        // One registered holder is enough to refuse, so the search stops there and names that one
        // in the message.
        if (!c->GetRegistration().empty()) {
            registered = c;
            break;
        }
        placeholders.push_back(c->GetId());
    }
    if (registered == nullptr) {
        return true;
    }
    const CompetitorTransfer::Conflict conflict{code & CBaseCompetitor::kNumberMask,
                                                registered->GetId(), registered->GetNumber(),
                                                registered->GetDriverDisplayName(kOwnName)};
    Tell(CompetitorTransfer::ConflictText(conflict, true));
    return false;
}

void UnrelatedQueue::DeleteInRun(const std::vector<uint32_t>& ids) {
    for (const uint32_t id : ids) {
        m_comm.DeleteCompetitor(m_runId, id);
    }
}

// Numbers are compared as text, so "7" and "07" are different. A free number returns true without
// a question.
bool UnrelatedQueue::ConfirmNumber(const std::string& number) {
    std::string name;
    std::string className;
    bool used = false;
    for (CBaseCompetitor* c = m_comm.GetFirstCompetitor(m_runId); c != nullptr;
         c = m_comm.GetNextCompetitor(m_runId)) {
        if (c->GetNumber() == number) {
            name = c->GetDriverDisplayName(kOwnName);
            className = c->GetClass();
            used = true;
            break;
        }
    }
    if (!used) {
        return true;
    }
    const std::string text =
        CurrentFormat("lgMsGeneral_Number_In_Use_By_Question", number, name, className);
    // No is the default button, so pressing Enter without reading does not accept a duplicate
    // number.
    return m_messageBox.Show(m_owner, text, Text("lgTitle_Number_Warning"),
                             MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) == IDYES;
}

std::string UnrelatedQueue::QuickRegistration(const std::string& number) const {
    const uint16_t crc = ComputeCrc16(Crc16Table(), number.c_str());
    // Microseconds become milliseconds, cut to 32 bits: 5000000 gives 5000, which is written as
    // 00001388. Adding one to the largest value wraps to 0, which is well defined for an unsigned
    // type.
    auto tick = static_cast<uint32_t>(CClock::Current().GetCounterTimeUs() / 1000);
    for (uint32_t tries = 0; tries < kRegistrationTries; ++tries, ++tick) {
        char registration[16];
        // One letter, four and eight hex digits make 13 characters, which with the terminator fit
        // the 16-byte buffer. A CRC of 0x1A2B and a tick of 5000 give "Q1A2B00001388".
        std::snprintf(registration, sizeof registration, "Q%04X%08X", static_cast<unsigned>(crc),
                      static_cast<unsigned>(tick));
        if (!IsTaken(registration)) {
            return registration;
        }
    }
    return {};
}

// All three owners are checked because LinkToCompetitor matches competitors across them by
// registration; a repeated one would make two different competitors pass for the same.
bool UnrelatedQueue::IsTaken(const std::string& registration) const {
    const uint32_t owners[] = {m_runId, m_groupId, kDatabase};
    return std::any_of(std::begin(owners), std::end(owners), [&](uint32_t owner) {
        return m_comm.FindCompetitorByText(owner, registration) != nullptr;
    });
}

// Changes in the results view are ignored. For the unrelated view the listener is called even if
// the queue stayed the same.
void UnrelatedQueue::OnViewRowsChanged(int32_t kind, CVxView* view) {
    if (view != m_unrelatedView || view == nullptr) {
        return;
    }
    if (kind == kRowsAdded) {
        const CRun* run = m_comm.FindRun(m_runId);
        // Such a run takes its competitors from its group, so its unknown transponders are
        // not asked about.
        if (run != nullptr && (run->GetFlags() & CBaseRun::kFlagCopyGroupCompetitor) == 0) {
            for (const CVxViewRow* row : view->GetChangedRows()) {
                Queue(static_cast<uint32_t>(row->GetId()));
            }
        }
    } else if (kind == kRowsRemoved) {
        // A transponder that leaves the server's view no longer needs a decision; Remove simply
        // returns false for one that was not queued.
        for (const CVxViewRow* row : view->GetRemovedRows()) {
            Remove(static_cast<uint32_t>(row->GetId()));
        }
    }
    Notify();
}

// Losing the results view only makes HasPassingsInRun answer false, and the queue goes on. Losing
// the unrelated view ends the run here; its member is nulled first so that ClearRun does not
// detach a view that is being destroyed.
void UnrelatedQueue::OnViewDestroyed(CVxView* view) {
    if (view == m_resultsView) {
        m_resultsView = nullptr;
        return;
    }
    if (view == m_unrelatedView) {
        m_unrelatedView = nullptr;
        ClearRun();
        Notify();
    }
}

void UnrelatedQueue::Tell(const std::string& text) {
    m_messageBox.Show(m_owner, text, Text("lgTitle_Unrelated_Transponder_Dialog"),
                      MB_OK | MB_ICONINFORMATION);
}

void UnrelatedQueue::Notify() {
    // The listener is optional, and calling an empty std::function would throw.
    if (m_listener) {
        m_listener();
    }
}
