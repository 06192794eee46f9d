/*
 * Keeps a CChampionship for each record the data store reports and carries the operator's changes
 * back through the comm. Reports arrive in OnChampionshipsChanged, which makes, rereads or frees
 * objects and then tells the list's observers. m_byRecord owns these objects, m_championships
 * holds plain pointers to them for display, and m_pending owns new championships whose record has
 * not come back yet. A new championship therefore joins the displayed list when its record is
 * reported, not when it is saved. Attach must come first, since updates use the module and comm it
 * sets.
 */
#include "console/championship/ChampionshipList.h"

#include "console/championship/Championship.h"
#include "console/championship/ChampionshipKey.h"
#include "console/championship/ChampionshipListObserver.h"
#include "console/championship/HtmlWriter.h"
#include "console/championship/StandingsHtml.h"
#include "core/comm/RMComm.h"
#include "core/foundation/FileFunctions.h"
#include "core/foundation/Languages.h"
#include "core/kernel/BaseModule.h"
#include "core/model/BaseChampionship.h"
#include "core/model/BaseDataCommInterface.h"
#include "core/model/ModifyChampionship.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <set>

using Championship::CChampionship;

namespace {

// The record id of a championship made here, which has no record in the store yet.
constexpr int32_t kNoRecord = -1;
constexpr uint8_t kLevelError = 10;

// The kinds of change OnChampionshipsChanged understands. They are passed on to the list's
// observers as they are, so both sides depend on these numbers.
constexpr int32_t kChangeReloaded = 0;
constexpr int32_t kChangeAdded = 1;
constexpr int32_t kChangeModified = 2;
constexpr int32_t kChangeRemoved = 3;

// As the index page has always carried them, their slips included (see StandingsHtml.cpp).
constexpr std::array<Championship::CHtmlWriter::StyleRule, 16> kIndexStyleRules{{
    {"table,li,h1,h2,h3,div", "font-family: verdana; font-size: 11px;"},
    {"table",
     "border-style: solid; border-width: 0px; border-color: #000000; padding: 1px; spacing: 1px; "
     "cellspacing: 0 px;"},
    {"body",
     "background-color: #ffffff; margin-left: 0 px; margin-right:0 px; margin-top: 10 px; "
     "margin-bottom=0; marginheight=0; marginwidth=0; srollbar-base-color: #EEEEEE; "
     "scrollbar-face-color: #DDDDDD; scrollbar-track-color: #EEEEEE; scrollbar-arrow-color: "
     "#586B9C; scrollbar-highlight-color: #EEEEEE; scrollbar-3dlight-color: #FFFFFF; "
     "scrollbar-shadow-color: #FFFFFF; scrollbar-darkshadow-color: #CCCCCC;"},
    {"tr.odd", "background-color: #eeeeee;"},
    {"table.championships", "margin-left:10px;"},
    {"div.headerbig",
     "padding-left: 10px; font-size: 16px; font-weight: bold; border-top: 2px solid #a80e0a; "
     "border-bottom: 2px solid #a80e0a;"},
    {"div.headersmall", "padding-left: 15px; font-size: 12px; font-weight: bold;"},
    {"div.info", "padding-left: 15px; padding-top: 20px; font-size: 12px; font-weight: bold;"},
    {"a", "font-size: 10px; color:#BF110B; text-decoration:underline; font-weight: bold;"},
    {"a:hover", "font-size: 10px; color:#000000; text-decoration:underline; font-weight: bold;"},
    {"div.footer",
     "width: 100%; margin-top: 20px; text-align: center; font-size: 16px; font-weight: bold; "
     "border-top: 2px solid yellow; background-color: black; color: white;"},
    {"table.header",
     "font-weight: bold; text-align: left; background-color: white; color: #a80e0a; width: 100%;"},
    {"th.name", "font-weight: bold; border-bottom: 1px solid black; width:400px;"},
    {"th.season", "font-weight: bold; border-bottom: 1px solid black; width:200px;"},
    {"th.result",
     "font-weight: bold; font-size: 10 px; background-color: #777777; color: #ffffff; text-align: "
     "right; border-bottom: solid 1px black;"},
    {"td.name", "font-weight: bold; font-size: 9px; width:300px;"},
}};

// Seasons newest first (a greater text first, byte by byte), then names in byte order, then the
// order the championships were made in.
bool ShownBefore(const CChampionship* a, const CChampionship* b) {
    // A positive result means a's season is the greater text, so "2024" comes before "2023". It
    // compares text, not numbers: "9" comes before "10", and an empty season comes last.
    const int seasons = a->GetSeason().compare(b->GetSeason());
    if (seasons != 0) {
        return seasons > 0;
    }
    const int names = a->GetName().compare(b->GetName());
    if (names != 0) {
        return names < 0;
    }
    // Sequence numbers differ between the list's objects, so two championships with the same
    // season and name still have a fixed order, which std::sort alone would not keep.
    return a->GetSequenceNumber() < b->GetSequenceNumber();
}

}  // namespace

CChampionshipList::CChampionshipList() = default;

CChampionshipList::~CChampionshipList() {
    ClearAll();
    // The championships are already freed at this point, so an observer must not use pointers it
    // got from this list while it handles ForgetList.
    for (CChampionshipListObserver* observer : Observers()) {
        observer->ForgetList(this);
    }
}

void CChampionshipList::Attach(CBaseModule* module, CRMComm* comm) {
    // Both are set before the list registers for reports, because handling a report uses the
    // module and the comm.
    m_module = module;
    m_comm = comm;
    CChampionshipsObserver::Attach(comm->GetDataStore());
    AttachComm(comm);
    // On a connection that already stands, the records held now are read at once, as if the store
    // had reported a reload.
    if (comm->IsConnected()) {
        OnChampionshipsChanged(kChangeReloaded, nullptr, 0);
    }
}

void CChampionshipList::OnChampionshipsChanged(int32_t kind, CBaseChampionship* record,
                                               int64_t /*requestNumber*/) {
    CChampionship* changed = nullptr;
    switch (kind) {
        case kChangeReloaded: {
            // The store holds every record anew: objects of records that are gone go too.
            std::set<uint32_t> kept;
            for (CBaseChampionship* held = m_comm->GetFirstChampionship(); held != nullptr;
                 held = m_comm->GetNextChampionship()) {
                UpdateFromRecord(*held);
                kept.insert(held->GetId());
            }
            // The ids are collected first because RemoveByRecordId erases from m_byRecord, which
            // would invalidate the iterator of a loop still running over it.
            std::vector<uint32_t> gone;
            for (const auto& [id, championship] : m_byRecord) {
                if (kept.count(id) == 0) {
                    gone.push_back(id);
                }
            }
            for (const uint32_t id : gone) {
                RemoveByRecordId(id);
            }
            break;
        }
        case kChangeAdded:
        case kChangeModified:
            if (record != nullptr) {
                changed = UpdateFromRecord(*record);
            }
            break;
        case kChangeRemoved:
            if (record != nullptr) {
                RemoveByRecordId(record->GetId());
            }
            break;
        default:
            return;
    }
    // Observers get a championship only for an added or modified record. After a reload or a
    // removal the pointer is null, as there is no single object to name or it has just been freed.
    NotifyChanged(kind, changed);
}

CChampionship* CChampionshipList::UpdateFromRecord(const CBaseChampionship& record) {
    const uint32_t id = record.GetId();
    auto found = m_byRecord.find(id);
    CChampionship* championship = nullptr;
    // A known record is reread into its existing object, so pointers that others hold to it stay
    // valid across a modification.
    if (found != m_byRecord.end()) {
        championship = found->second.get();
        championship->ReadRecord(record, *m_module);
    } else {
        // A record new to the list gets a fresh object and a new sequence number, even when it
        // answers a championship saved from here; the pending object is not reused.
        auto made =
            std::make_unique<CChampionship>(m_nextSequenceNumber++, static_cast<int32_t>(id));
        made->SetModule(m_module);
        made->ReadRecord(record, *m_module);
        championship = made.get();
        m_championships.push_back(championship);
        m_byRecord.emplace(id, std::move(made));
    }
    ResolvePending(championship->GetId());
    return championship;
}

void CChampionshipList::RemoveByRecordId(uint32_t recordId) {
    const auto found = m_byRecord.find(recordId);
    if (found == m_byRecord.end()) {
        return;
    }
    // The plain pointer leaves the display list before the owning entry is erased, so
    // m_championships never points to a freed object.
    m_championships.erase(
        std::remove(m_championships.begin(), m_championships.end(), found->second.get()),
        m_championships.end());
    m_byRecord.erase(found);
}

// Drops the pending championship whose record has now arrived, matched by key because a pending
// object has no record id. This frees the pending object, so a pointer to it must not be used
// after the report.
void CChampionshipList::ResolvePending(const std::string& key) {
    if (key.empty()) {
        return;
    }
    m_pending.erase(std::remove_if(m_pending.begin(), m_pending.end(),
                                   [&key](const Pending& pending) {
                                       return pending.championship->GetId() == key;
                                   }),
                    m_pending.end());
}

void CChampionshipList::SortForDisplay() {
    std::sort(m_championships.begin(), m_championships.end(), ShownBefore);
}

// Starts a walk over the list and sorts it first. The one cursor is shared, so a second walk,
// BuildIndexHtml's included, restarts the first.
CChampionship* CChampionshipList::GetFirst() {
    SortForDisplay();
    m_cursor = 0;
    return m_championships.empty() ? nullptr : m_championships.front();
}

CChampionship* CChampionshipList::GetNext() {
    // At the end the cursor is parked at the size, so further calls keep giving null. With three
    // championships it goes 0, 1, 2 and then 3 with null; the comparison also covers an empty
    // list.
    if (m_cursor + 1 >= m_championships.size()) {
        m_cursor = m_championships.size();
        return nullptr;
    }
    return m_championships[++m_cursor];
}

// Searches the displayed list, so neither a pending championship nor one whose deletion was
// requested is found.
CChampionship* CChampionshipList::FindByRecordId(int32_t recordId) const {
    for (CChampionship* championship : m_championships) {
        if (championship->GetRecordId() == recordId) {
            return championship;
        }
    }
    return nullptr;
}

// The caller owns the result, and the list does not know it until it is handed to
// SaveChampionship.
std::unique_ptr<CChampionship> CChampionshipList::CreateChampionship() {
    auto championship = std::make_unique<CChampionship>(m_nextSequenceNumber++, kNoRecord);
    championship->SetModule(m_module);
    championship->SetId(Championship::NewChampionshipKey());
    return championship;
}

CChampionshipList::SaveResult CChampionshipList::SaveChampionship(
    std::unique_ptr<CChampionship> created) {
    CChampionship& championship = *created;
    // The list takes ownership before it tries to save, so the championship survives a save that
    // fails. The caller can then try again with the reference overload, which finds it among the
    // pending ones.
    m_pending.push_back({std::move(created), false});
    return SaveChampionship(championship);
}

CChampionshipList::SaveResult CChampionshipList::SaveChampionship(CChampionship& championship) {
    if (championship.IsRefused()) {
        return SaveResult::kRefused;
    }
    // Nothing is queued without a server: a queued addition would wait in the store and go out
    // with some later commit, beside the one the operator's next save makes.
    if (m_comm == nullptr || !m_comm->IsConnected()) {
        return SaveResult::kNotConnected;
    }
    const auto pending =
        std::find_if(m_pending.begin(), m_pending.end(), [&championship](const Pending& entry) {
            return entry.championship.get() == &championship;
        });
    // Being pending, not the record id, decides between adding and modifying. A pending
    // championship saved twice before its record returns asks for a new record both times.
    CModifyChampionship* record =
        pending != m_pending.end()
            ? m_comm->NewChampionship()
            : m_comm->ModifyChampionship(static_cast<uint32_t>(championship.GetRecordId()));
    // The comm gave no record to write into, so nothing has been changed or committed.
    if (record == nullptr) {
        return SaveResult::kNotHeld;
    }
    championship.WriteRecord(*record);
    if (!m_comm->CommitChanges(0, 0)) {
        return SaveResult::kNotConnected;
    }
    // The mark says an answer is awaited; OnDisconnected uses it to tell which additions may have
    // been lost.
    if (pending != m_pending.end()) {
        pending->sent = true;
    }
    return SaveResult::kSent;
}

CChampionship* CChampionshipList::GetPending(size_t index) const {
    return index < m_pending.size() ? m_pending[index].championship.get() : nullptr;
}

bool CChampionshipList::DeleteChampionship(CChampionship* championship) {
    const auto found = std::find(m_championships.begin(), m_championships.end(), championship);
    // The search comes first, so an unknown or null pointer is refused before it is dereferenced.
    if (found == m_championships.end() || m_comm == nullptr ||
        !m_comm->DeleteChampionship(static_cast<uint32_t>(championship->GetRecordId()))) {
        return false;
    }
    // This removes the championship from display at once. The object stays alive in m_byRecord
    // until the store reports the record as removed, so the caller's pointer does not dangle here.
    m_championships.erase(found);
    return true;
}

void CChampionshipList::ClearAll() {
    // The plain pointers go before the objects they point to. Observers are not told, and sequence
    // numbers are not restarted.
    m_championships.clear();
    m_byRecord.clear();
    m_pending.clear();
}

void CChampionshipList::OnDisconnected() {
    for (Pending& pending : m_pending) {
        if (pending.sent) {
            // Clearing the mark reports each lost addition once, not again at the next
            // disconnection. The entry itself stays pending, so it can still be saved later.
            pending.sent = false;
            NotifyNotSaved(*pending.championship);
        }
    }
}

void CChampionshipList::AddObserver(CChampionshipListObserver* observer) {
    // A null or repeated observer is ignored, so one RemoveObserver call is enough and no change
    // is reported twice to the same observer.
    if (observer != nullptr && !HasObserver(observer)) {
        m_observers.push_back(observer);
    }
}

void CChampionshipList::RemoveObserver(CChampionshipListObserver* observer) {
    m_observers.erase(std::remove(m_observers.begin(), m_observers.end(), observer),
                      m_observers.end());
}

bool CChampionshipList::HasObserver(const CChampionshipListObserver* observer) const {
    return std::find(m_observers.begin(), m_observers.end(), observer) != m_observers.end();
}

void CChampionshipList::NotifyChanged(int32_t kind, CChampionship* championship) {
    for (CChampionshipListObserver* observer : Observers()) {
        // An observer's handler may remove another observer, so each one is checked again just
        // before it is called.
        if (HasObserver(observer)) {
            observer->OnChampionshipListChanged(kind, championship);
        }
    }
}

void CChampionshipList::NotifyNotSaved(CChampionship& championship) {
    for (CChampionshipListObserver* observer : Observers()) {
        if (HasObserver(observer)) {
            observer->OnChampionshipNotSaved(championship);
        }
    }
}

const std::string& CChampionshipList::GetIndexStyleSheet() {
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays valid.
    static const std::string sheet = Championship::CHtmlWriter::StyleSheet(kIndexStyleRules);
    return sheet;
}

// Enter makes the element just added the parent of what follows, and Leave returns to the one
// around it, so the calls must pair up for rows and cells to nest properly.
std::string CChampionshipList::BuildIndexHtml() {
    using Championship::CStandingsHtml;
    Championship::CHtmlWriter html;
    html.BeginPage(CLanguages::CurrentText("lgTitle_Championships"), GetIndexStyleSheet());
    html.Add("div").Attribute("style", "width: 500").Enter();
    html.Add("div", CLanguages::CurrentText("lgLabel_Manage_ChampionShip"))
        .Attribute("class", "headerbig");
    html.Add("div").Attribute("class", "headerbottom");
    html.Add("div").Attribute("class", "headersmall").Enter();
    html.Add("a", CLanguages::CurrentText("lgLabel_New_Championship"))
        .Attribute("href", CStandingsHtml::ActionLink(CStandingsHtml::kActionNewChampionship));
    html.Leave();
    html.Add("div", CLanguages::CurrentText("lgLabel_Select_a_Championship"))
        .Attribute("class", "info");
    html.Add("table").Attribute("class", "championships").Attribute("cellspacing", "0 px").Enter();
    html.Add("tr").Enter();
    html.Add("th", CLanguages::CurrentText("lgHeader_Name")).Attribute("class", "name");
    html.Add("th", CLanguages::CurrentText("lgLabel_Season")).Attribute("class", "season");
    html.Leave();
    bool odd = false;
    for (CChampionship* championship = GetFirst(); championship != nullptr;
         championship = GetNext()) {
        html.Add("tr").Attribute("class", odd ? "odd" : "even").Enter();
        html.Add("td").Attribute("class", "name").Enter();
        // The link carries the sequence number, not the record id, so whoever handles it must look
        // the championship up by that number.
        html.Add("a", championship->GetName())
            .Attribute("href", CStandingsHtml::ActionLink(CStandingsHtml::kActionShowChampionship,
                                                          championship->GetSequenceNumber()));
        html.Leave();
        html.Add("td", championship->GetSeason()).Attribute("class", "season");
        html.Leave();
        odd = !odd;
    }
    html.Leave();
    // Attach sets comm and module together, so the comm check also tells that there is a module to
    // ask for its text.
    if (m_comm != nullptr) {
        html.Add("div", m_module->GetDisplayText()).Attribute("class", "footer");
    }
    return html.GetText();
}

// Returns 0 on success, else the error number of the failed write, which is also logged when a
// module is attached.
int CChampionshipList::WriteIndexHtml(const std::string& path) {
    const std::string page = BuildIndexHtml();
    const int error = ReplaceFileContent(path, page.data(), static_cast<uint32_t>(page.size()));
    if (error != 0 && m_module != nullptr) {
        m_module->WriteLog(
            "championship",
            "The championship index cannot be written to " + path + ": " + std::strerror(error),
            kLevelError, 0);
    }
    return error;
}
