/*
 * Receives the module's messages, passes each to the list that owns its id, copies changes to the
 * registered clients and keeps the lists in files and an object store. OnStart sets up the clients
 * and lists before it loads them. HandleMessage is the entry: live passings and competitor changes
 * are held for a moment and stored together when a note the module sent to itself arrives, while
 * other requests first settle what is held. CommitLists puts stored objects and list files into
 * one save, which the timer repeats. The held flags and queues rely on being used from one thread.
 */
#include "server/data/DataManager.h"

#include "core/comm/DMComm.h"
#include "core/comm/DataManagerMessageIds.h"
#include "core/comm/DataManagerPayloads.h"
#include "core/comm/DecoderManagerMessageIds.h"
#include "core/comm/DecoderManagerPayloads.h"
#include "core/foundation/Clock.h"
#include "core/foundation/Languages.h"
#include "core/foundation/Package.h"
#include "core/foundation/SystemFunctions.h"
#include "core/foundation/TextFunctions.h"
#include "core/kernel/ClientList.h"
#include "core/kernel/Message.h"
#include "server/data/DBLayer.h"
#include "server/data/DMChampionshipList.h"
#include "server/data/DMEvent.h"
#include "server/data/DMEventList.h"
#include "server/data/DMFieldInfoList.h"
#include "server/data/DMList.h"
#include "server/data/DMMergeList.h"
#include "server/data/DMPassingList.h"
#include "server/data/DMRun.h"
#include "server/data/DMRunDataExchange.h"
#include "server/data/DMRunList.h"
#include "server/data/DMSettingList.h"
#include "server/data/DMTrack.h"
#include "server/data/DMTrackList.h"
#include "server/data/DMTxTranslationList.h"
#include "server/data/DataFileOperations.h"
#include "server/data/DataVersion.h"

#include <sys/vfs.h>

#include <charconv>
#include <cstdio>
#include <limits>
#include <map>
#include <utility>
#include <vector>

namespace {

constexpr uint16_t kVirtualDecoderManager = 3;
constexpr int32_t kDataManagerClientKind = 0;
// The file system type of FAT and FAT32 volumes.
constexpr long kMsdosSuperMagic = 0x4d44;

using Slot = CDataManager::ListSlot;

// Which list owns which ids of the data-manager messages.
struct ListRange {
    // Both ends belong to the range; a single id is written as first and last alike, as for
    // DM_RefreshRun.
    uint16_t first;
    uint16_t last;
    Slot slot;
};
// Searched from the top once the switch in HandleMessage has taken the ids it handles itself. The
// runs need three entries because their ids do not form one block.
constexpr ListRange kListRanges[] = {
    {DM_AddTrack, DM_DeleteTrackRecord, Slot::Tracks},
    {DM_AddEvent, DM_CloseEvent, Slot::Events},
    {DM_AddRun, DM_DeleteRange, Slot::Runs},
    {DM_OpenRun, DM_CloseRun, Slot::Runs},
    {DM_RefreshRun, DM_RefreshRun, Slot::Runs},
    {DM_AddMerge, DM_CloseMerge, Slot::Merges},
    {DM_AddTxTranslation, DM_DeleteTxTranslation, Slot::TxTranslations},
    {DM_AddChampionship, DM_DeleteChampionship, Slot::Championships},
    {DM_SetSetting, DM_DeleteSetting, Slot::Settings},
};

// The value wraps to 0 after about 49.7 days, so two ticks may only be compared through their
// unsigned difference.
uint32_t TickMs() {
    return static_cast<uint32_t>(CClock::Current().GetCounterTimeUs() / 1000);
}

std::string HexWord(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", value);
    return text;
}

}  // namespace

ModuleDefinition GetDataManagerModuleInfo() {
    ModuleDefinition definition;
    definition.moduleId = CDataManager::kModuleId;
    definition.name = CDataManager::kModuleName;
    definition.factory = [] { return std::make_unique<CDataManager>(); };
    return definition;
}

CDataManager::CDataManager() : CDataManager(CDataFileOperations::System()) {}

CDataManager::CDataManager(CDataFileOperations& operations)
    : m_dataFolder(DefaultDataFolder(), operations, *this) {
    // A folder that cannot be made shows up as the load and save failures of its files.
    m_dataFolder.CreateFolders();
}

// The order matters: held data goes into the lists and the store first, then the lists are saved,
// and only then are the objects they work with released.
CDataManager::~CDataManager() {
    // Held live passings and competitor changes are stored before the module goes, as if they
    // had been stored on arrival.
    StoreHeld();
    // It was given references to the event and run lists, so it goes before they do.
    m_runData.reset();
    // Whatever changed since the last save is written, each list on its own.
    for (auto& list : m_lists) {
        if (list) {
            // Stored objects go first, while the store is still open; the list's file follows if
            // the list is modified.
            list->SaveStoredObjects(false);
            m_dataFolder.SaveList(*list);
        }
    }
    // A second loop, so that no list disappears while another is still being saved: the event and
    // run lists work with the field definitions that the competitor field list holds.
    for (auto& list : m_lists) {
        list.reset();
    }
    m_passings.reset();
    m_store.reset();
    m_clients.reset();
    if (m_dmComm) {
        // This object is about to go, so it must no longer be on the list of observers.
        m_dmComm->RemoveObserver(this);
        m_dmComm.reset();
    }
}

// A root of "/srv/x" gives "/srv/x/Data/". Without a package the folder lies under the working
// directory.
std::string CDataManager::DefaultDataFolder() {
    const CPackage* package = CPackage::Current();
    std::string root = package != nullptr ? package->GetPath(1) : std::string("./");
    if (!root.empty() && root.back() != '/') {
        root += '/';
    }
    return root + "Data/";
}

void CDataManager::OnStart() {
    WarnIfFatFileSystem();
    m_dmComm = std::make_unique<CDMComm>(this, kDataManagerClientKind);
    m_dmComm->AddObserver(this);
    // HandleMessage takes the presence of the client list as the sign that the module has started.
    m_clients = std::make_unique<CClientList>(this);
    CreateLists();
    auto* events = dynamic_cast<CDMEventList*>(GetList(Slot::Events));
    // The exchange keeps working on both lists, so it exists only when both do; without it, import
    // and export messages are not served.
    if (CDMRunList* runs = GetRunList(); events != nullptr && runs != nullptr) {
        m_runData = std::make_unique<CDMRunDataExchange>(*this, *events, *runs);
    }
    m_passings = std::make_unique<CDMPassingList>(*this);
    // Syncing is on unless the setting says 0; any other number leaves it on. It is set before the
    // passing file is loaded.
    int32_t sync = 1;
    KernelGetSettingInt(CDMPassingList::kSyncSetting, sync, 1);
    m_passings->SetSyncOnStore(sync != 0);
    LoadAllLists();
    // Taken after the load, so the first save interval does not include the time that loading
    // took.
    m_lastSaveMs = TickMs();
    SendRequest30(kTimerMs);
}

void CDataManager::CreateLists() {
    // Each list that exists takes its slot; the others write zero counts in the full data set
    // and leave their messages unhandled.
    SetList(Slot::CompetitorFields, std::make_unique<CDMFieldInfoList>(*this));
    SetList(Slot::Tracks, std::make_unique<CDMTrackList>(*this));
    // The event and run lists take a reference to the competitor fields, obtained by dereferencing
    // this pointer. The slot of the competitor fields must therefore be filled before these two
    // lines run.
    SetList(Slot::Events, std::make_unique<CDMEventList>(*this, *GetCompetitorFields()));
    SetList(Slot::Runs, std::make_unique<CDMRunList>(*this, *GetCompetitorFields()));
    SetList(Slot::Merges, std::make_unique<CDMMergeList>(*this));
    SetList(Slot::TxTranslations, std::make_unique<CDMTxTranslationList>(*this));
    SetList(Slot::Championships, std::make_unique<CDMChampionshipList>(*this));
    SetList(Slot::Settings, std::make_unique<CDMSettingList>(*this));
}

// Null while the slot is empty or holds a list of another type. The fields belong to that list, so
// the pointer is good only as long as the list stays in its slot.
CDMFieldList* CDataManager::GetCompetitorFields() {
    auto* fields = dynamic_cast<CDMFieldInfoList*>(GetList(Slot::CompetitorFields));
    return fields != nullptr ? &fields->GetFields() : nullptr;
}

void CDataManager::DeleteEventsOfTrack(uint32_t trackId) {
    if (CDMList* events = GetList(Slot::Events)) {
        events->DeleteRecordsOfTrack(trackId);
    }
}

// Runs and merges both name an event, so both lists are asked to drop what belongs to it. The
// events of a deleted track are handled separately in DeleteEventsOfTrack.
void CDataManager::DeleteRecordsOfEvent(uint32_t eventId) {
    for (Slot slot : {Slot::Runs, Slot::Merges}) {
        if (CDMList* list = GetList(slot)) {
            list->DeleteRecordsOfEvent(eventId);
        }
    }
}

// A list already in the slot is destroyed here, and with it every pointer handed out to it.
void CDataManager::SetList(ListSlot slot, std::unique_ptr<CDMList> list) {
    m_lists[static_cast<size_t>(slot)] = std::move(list);
}

CDMSettingList* CDataManager::GetSettingList() {
    // Unchecked, unlike the dynamic casts used for other slots: it relies on CreateLists being
    // what fills this slot. An empty slot still gives null.
    return static_cast<CDMSettingList*>(GetList(Slot::Settings));
}

size_t CDataManager::GetClientCount() const {
    return m_clients ? m_clients->CountClients() : 0;
}

// Only warns; the folder is used all the same, and a folder whose file system cannot be asked
// passes in silence.
void CDataManager::WarnIfFatFileSystem() {
    struct statfs info {};
    if (::statfs(m_dataFolder.GetFolder().c_str(), &info) == 0 && info.f_type == kMsdosSuperMagic) {
        WriteLog("datamanager",
                 CLanguages::CurrentText("lgMsgWarning_FAT_Not_Recommend") + " [ " +
                     m_dataFolder.GetFolder() + " ]",
                 kLevelError, 0);
    }
}

// ---------------------------------------------------------------------------------------------
// Loading and saving

bool CDataManager::OpenObjectStore() {
    // The previous store is closed before the same path is opened again, so a repeated load does
    // not hold the database open twice.
    m_store.reset();
    const std::string path = m_dataFolder.PathOf(kStoreName);
    m_store = CDBLayer::Create(this, "sqlite", path, "", "", "", 0);
    // A store without its table is of no use and is dropped as if it had not opened. A null
    // m_store is then what the object functions test for.
    if (m_store && !m_store->CreateKeyValueTable(kStoreTable)) {
        m_store.reset();
    }
    if (!m_store) {
        WriteLog("datamanager",
                 "The object store [ " + path +
                     " ] could not be opened; event, run and merge details are not kept.",
                 kLevelError, 0);
        return false;
    }
    return true;
}

void CDataManager::LoadAllLists() {
    // All lists are emptied before the first is loaded, so that no record of an earlier load
    // remains, not even in a list whose file is missing or refused.
    for (auto& list : m_lists) {
        if (list) {
            list->Clear();
        }
    }
    m_refusedObjects.clear();
    const bool store = OpenObjectStore();
    // One transaction spans the loading of all lists, so what they write into the store meanwhile
    // is committed together rather than piece by piece.
    const bool transaction = store && m_store->BeginTransaction();
    for (auto& list : m_lists) {
        if (list) {
            m_dataFolder.LoadList(*list);
        }
    }
    if (transaction && !m_store->CommitTransaction()) {
        m_store->RollbackTransaction();
    }
    // Only now are all lists loaded, so an event not found here is really absent and not just
    // still to come.
    KeepOrphans();
    // The passing file comes last: the runs that take its passings are known by then.
    if (m_passings) {
        m_passings->Load();
    }
}

// Compares the event ids that each list names with the events that exist. Records without their
// event are kept, and each such id is reserved so that a new event cannot inherit them.
void CDataManager::KeepOrphans() {
    auto* events = dynamic_cast<CDMEventList*>(GetList(Slot::Events));
    if (events == nullptr) {
        return;
    }
    for (auto& list : m_lists) {
        if (!list) {
            continue;
        }
        std::vector<uint32_t> ids;
        list->ListEventIds(ids);
        std::map<uint32_t, uint32_t> missing;  // event id, records of the list that name it
        for (uint32_t id : ids) {
            if (events->Find(id) == nullptr) {
                // Counts from 0 on first sight. A list with three records of one absent event
                // gives a single log line that says 3.
                ++missing[id];
            }
        }
        for (const auto& [id, count] : missing) {
            events->ReserveId(id);
            char hex[16];
            std::snprintf(hex, sizeof hex, "%08X", id);
            WriteLog("datamanager",
                     std::string(list->GetFileForm().reportName) +
                         " data: " + std::to_string(count) + " record(s) of the missing event [" +
                         hex + "] are kept; no new event takes its id.",
                     kLevelError, id);
        }
    }
}

bool CDataManager::SaveAllLists() {
    // Collected beforehand, because a successful save clears a list's modified flag and
    // CommitLists must still know which lists to mark again if the commit fails.
    std::vector<CDMList*> modified;
    for (auto& list : m_lists) {
        if (list && list->IsModified()) {
            modified.push_back(list.get());
        }
    }
    return CommitLists(modified);
}

// Saves the stored objects of every list, but the files of the given ones only. An empty vector
// therefore stores just the objects, which is how ReleaseHeldEchoes uses it. Without a transaction
// the same writes are made one by one.
bool CDataManager::CommitLists(const std::vector<CDMList*>& modified) {
    const bool transaction = m_store && m_store->BeginTransaction();
    for (auto& list : m_lists) {
        if (list) {
            list->SaveStoredObjects(false);
        }
    }
    bool written = true;
    for (CDMList* list : modified) {
        // The save stands before the && so that it runs for every list, even after an earlier one
        // has failed.
        written = m_dataFolder.SaveList(*list) && written;
    }
    // Committed last, after the files. A failure here takes back the objects but not the files
    // already written, so those lists are marked modified again and both parts are written once
    // more.
    if (transaction && !m_store->CommitTransaction()) {
        m_store->RollbackTransaction();
        // What the lists wrote into the store is gone with the transaction: they save again.
        for (auto& list : m_lists) {
            if (list) {
                list->ForgetStoredObjects();
            }
        }
        for (CDMList* list : modified) {
            list->SetModified(true);
        }
        const std::string text =
            "The object store could not commit the save; the data is not saved and the server "
            "will retry.";
        WriteLog("failwrite", text, kLevelError, 0);
        m_dataFolder.SaveFailed(m_dataFolder.PathOf(kStoreName), text);
        return false;
    }
    // The store counts as working again only after a real commit, not when no transaction could be
    // started.
    if (transaction) {
        m_dataFolder.SaveWorked(m_dataFolder.PathOf(kStoreName));
    }
    return written;
}

void CDataManager::OnTimer() {
    // The timer settles held changes as well, so they do not depend on the note alone.
    ReleaseHeldEchoes();
    // The current merge is calculated anew on every tick.
    if (auto* merges = dynamic_cast<CDMMergeList*>(GetList(Slot::Merges))) {
        merges->RefreshCurrentMerge();
    }
    // Passings that the file refused are tried again, so that they are stored as soon as it
    // takes them even when no further passing comes.
    m_passingsHeld = false;
    // This covers passings held for the note too, which is why the held flag is cleared just
    // before; the note then finds nothing to do.
    if (m_passings) {
        m_passings->RetryWaiting();
    }
    const uint32_t now = TickMs();
    // The unsigned difference stays right when the tick wraps: from 0xFFFFFF00 to 0x00000100 it is
    // 0x200, which is 512 ms.
    if (now - m_lastSaveMs > kSaveIntervalMs) {
        SaveAllLists();
        // Moved on after a failed save as well, so the retry waits a full interval instead of
        // coming with every tick.
        m_lastSaveMs = now;
    }
}

// ---------------------------------------------------------------------------------------------
// Dispatch

std::unique_ptr<CMessage> CDataManager::HandleMessage(CMessage& message) {
    if (!m_clients) {
        // Not started: nothing to serve yet.
        ReportNotImplemented(message);
        return nullptr;
    }
    // Notes are recognised before anything else, since the general path would settle both kinds of
    // held data. The posted flag is cleared first, so that later passings can ask for a new note.
    if (IsOwnNote(message, kStoreHeldPassings)) {
        m_storeNotePosted = false;
        StoreHeldPassings();
        return nullptr;
    }
    if (IsOwnNote(message, kStoreHeldEchoes)) {
        m_echoNotePosted = false;
        ReleaseHeldEchoes();
        return nullptr;
    }
    // Told apart by source before the id is looked at. Held competitor changes go out first, so
    // the clients hear of them before anything that this message brings.
    if (message.GetSourceModule() == kVirtualDecoderManager) {
        ReleaseHeldEchoes();
        // Module 3 reports more than passings while a race runs (an onboard unit's status with
        // every lap, for one): what it reports reaches this module only through the callbacks
        // that store the held passings first, so a report does not end a group.
        if (HoldLivePassings(message)) {
            return nullptr;
        }
        return HandleFromVirtualDecoderManager(message);
    }
    const uint16_t id = message.GetId();
    // Held passings are stored first, but earlier competitor changes stay held; that is what lets
    // a row of such changes share one save.
    if (id == DM_AddCompetitor || id == DM_ModifyCompetitor || id == DM_DeleteCompetitor) {
        StoreHeldPassings();
        ApplyCompetitorChange(message);
        return nullptr;
    }
    // Every other request starts from a settled state: what it reads has been handed to storage,
    // and the copies it causes follow those of earlier changes.
    StoreHeld();
    switch (id) {
        case DM_Connected:
            return OnHello(message);
        case DM_Disconnect:
            // A client leaving by itself no longer holds records open either.
            if (m_clients->RemoveClient(message)) {
                ReleaseFromLists(message.GetSourceModule(), message.GetSourceProcess(),
                                 message.GetSourceComputer());
            }
            return nullptr;
        case DM_ConnectAck:
            return SendFullData(message);
        case DM_CreateBackup:
            return OnCreateBackup(message);
        case DM_RestoreData:
            return ValidateBackup(message);
        case DM_RestoreBackup:
            RestoreBackup(message);
            return nullptr;
        // The three announcement ids do not tell which list is meant; the owner's id inside the
        // message does.
        case DM_AddAnnouncement:
        case DM_ModifyAnnouncement:
        case DM_DeleteAnnouncement:
            return RouteByOwner(message, false);
        case DM_GetPassings:
            return OnGetPassings(message);
        case DM_ImportRunData:
        case DM_ExportRunData:
            // Without the exchange the message falls out of the switch, and it is reported as not
            // implemented unless a range below takes its id.
            if (m_runData) {
                return m_runData->HandleMessage(message);
            }
            break;
        case DM_AddPassings:
        case DM_ModifyPassings:
            return m_passings->HandleMessage(message);
        case DM_AddField:
        case DM_DeleteField:
        case DM_ModifyField:
            HandleFieldMessage(message);
            return nullptr;
        default:
            break;
    }
    // Ids that the switch did not take go to the list of the first range that contains them.
    for (const ListRange& range : kListRanges) {
        if (id >= range.first && id <= range.last) {
            return HandleByList(range.slot, message);
        }
    }
    ReportNotImplemented(message);
    return nullptr;
}

std::unique_ptr<CMessage> CDataManager::HandleFromVirtualDecoderManager(CMessage& message) {
    // Only this server's own module 3 speaks as module 3; the same ids from a link are not it.
    if (message.IsFromLink()) {
        WriteLog("datamanager",
                 "Message " + HexWord(message.GetId()) +
                     " claiming to come from the virtual decoder manager arrived over a link "
                     "and is refused.",
                 kLevelError, 0);
        return nullptr;
    }
    if (message.GetId() == DM_AddTxTranslation || message.GetId() == DM_ModifyTxTranslation) {
        // Translations read from the appliance: applied and copied, never answered.
        StoreHeld();
        if (CDMList* list = GetList(Slot::TxTranslations)) {
            // Any reply is dropped on purpose, because module 3 did not ask a question.
            list->HandleMessage(message);
        }
        return nullptr;
    }
    // The rest is decoded there and comes back through the observer callbacks of this class,
    // OnPassings among them.
    m_dmComm->HandleMessage(message);
    return nullptr;
}

bool CDataManager::IsOwnNote(const CMessage& message, uint16_t id) const {
    // The id alone is not enough: a module with the same number on another server could send it
    // over a link, so the origin is tested too.
    return message.GetId() == id && message.GetSourceModule() == kModuleId && !message.IsFromLink();
}

// The first change posts a note to this module, and changes handled before it arrives are
// gathered. Fifty changes in a row then cost one commit instead of fifty, and their copies and
// replies go out after it.
void CDataManager::ApplyCompetitorChange(CMessage& message) {
    if (!m_echoNotePosted) {
        auto note = std::make_unique<CMessage>(kStoreHeldEchoes, kModuleId, 0, 0);
        m_echoNotePosted = ThreadSendMessage(note);
    }
    // Set before the change is applied, because the copies made while applying it reach
    // SendToClients, which looks at this flag.
    m_holdingEchoes = true;
    if (auto reply = RouteByOwner(message, true)) {
        // Queued behind the copies of the same change, so the order of sending stays the order in
        // which the messages arose.
        m_heldEchoes.push_back(std::move(reply));
    }
    if (!m_echoNotePosted) {
        // No note can come: the change is stored and told now.
        ReleaseHeldEchoes();
    }
}

void CDataManager::HoldEchoes(std::vector<std::unique_ptr<CMessage>> copies) {
    for (auto& copy : copies) {
        m_heldEchoes.push_back(std::move(copy));
    }
}

void CDataManager::ReleaseHeldEchoes() {
    if (!m_holdingEchoes) {
        return;
    }
    // Cleared before the commit and the sending, so that messages sent from here on go straight
    // out and a nested call returns at once.
    m_holdingEchoes = false;
    // A change that could not be stored stays changed (the next save tries again); it is told
    // all the same, since the clients already act on what the server holds.
    CommitLists({});
    // Moved into a local vector, so that sending cannot disturb the one being walked. The clear
    // puts the member into a known empty state for the next group.
    std::vector<std::unique_ptr<CMessage>> echoes = std::move(m_heldEchoes);
    m_heldEchoes.clear();
    for (auto& echo : echoes) {
        KernelSendMessage(std::move(echo));
    }
}

// In practice one of the two has work: a competitor change stores the held passings first, and a
// message from module 3 releases the held changes first.
void CDataManager::StoreHeld() {
    ReleaseHeldEchoes();
    StoreHeldPassings();
}

// False means that the message was not consumed; the caller then handles it the usual way, and its
// passings are stored at once. That is the path for other ids, for messages from a link and while
// the passing file is not open.
bool CDataManager::HoldLivePassings(CMessage& message) {
    if (message.GetId() != DecoderManagerMessageIds::VDM_Passings || message.IsFromLink() ||
        !m_passings || !m_passings->IsOpen()) {
        return false;
    }
    if (!m_storeNotePosted) {
        auto note = std::make_unique<CMessage>(kStoreHeldPassings, kModuleId, 0, 0);
        // Posted before the passings are taken. If the note cannot be sent, nothing has been held
        // yet and the caller can still store them directly.
        if (!ThreadSendMessage(note)) {
            return false;
        }
        m_storeNotePosted = true;
    }
    // Up only during this call: the decoding calls back into OnPassings, which sees the flag and
    // holds the passings instead of storing them.
    m_holdingPassings = true;
    m_dmComm->HandleMessage(message);
    m_holdingPassings = false;
    return true;
}

void CDataManager::StoreHeldPassings() {
    if (!m_passingsHeld) {
        return;
    }
    // Cleared whatever the outcome. Passings that still cannot be stored wait in the passing list,
    // and the timer tries them again.
    m_passingsHeld = false;
    if (m_passings) {
        m_passings->RetryWaiting();
    }
}

std::unique_ptr<CMessage> CDataManager::HandleByList(ListSlot slot, CMessage& message) {
    CDMList* list = GetList(slot);
    if (list == nullptr) {
        ReportNotImplemented(message);
        return nullptr;
    }
    return list->HandleMessage(message);
}

void CDataManager::ReportNotImplemented(const CMessage& message) {
    DebugPrint("Message 0x%08X not implemented (0x%04X -> 0x%04X)!\r\n", message.GetId(),
               message.GetSourceModule(), message.GetDestinationModule());
}

// The word given as what completes the log text, as in "A greeting message". Callers use it before
// they have applied any part of the message.
void CDataManager::RefuseMessage(const CMessage& message, const char* what) {
    WriteLog("datamanager",
             std::string("A ") + what + " message " + HexWord(message.GetId()) + " from module " +
                 HexWord(message.GetSourceModule()) +
                 " ends early or is damaged; nothing of it is applied.",
             kLevelError, 0);
}

std::unique_ptr<CMessage> CDataManager::OnHello(CMessage& message) {
    DMGreeting greeting;
    if (!greeting.ReadFrom(message)) {
        RefuseMessage(message, "greeting");
        return nullptr;
    }
    // Registered only once the greeting has been read completely. A client that greets again is
    // not added a second time.
    if (m_clients->FindClient(message) == nullptr) {
        m_clients->AddClient(message);
    }
    if (greeting.protocolWord != kDataManagerProtocol) {
        // The client stays registered and receives the copies of changes, which it may not
        // read: worth the operator's attention.
        WriteLog("datamanager",
                 "Client module " + HexWord(message.GetSourceModule()) +
                     " greets with protocol word " + HexWord(greeting.protocolWord) + ", not " +
                     HexWord(kDataManagerProtocol) + "; it is answered with DM_DataReset.",
                 kLevelError, 0);
        return std::make_unique<CMessage>(DM_DataReset, message);
    }
    auto reply = std::make_unique<CMessage>(DM_Connected, message);
    const CPackage* package = CPackage::Current();
    // Without a package the host name is sent as an empty text, so the answer keeps its form.
    DMGreetingAnswer{package != nullptr ? package->GetHostName() : std::string()}.WriteTo(*reply);
    return reply;
}

void CDataManager::WriteFieldLists(CVxBuffer& buffer) {
    // The field definitions of tracks, events, runs and competitors, in this order.
    for (Slot slot : {Slot::Tracks, Slot::Events, Slot::Runs, Slot::CompetitorFields}) {
        CDMList* list = GetList(slot);
        if (list == nullptr || !list->WriteFieldList(buffer)) {
            // A count of 0 stands in for a list that has no fields to write, so the reader still
            // finds the following lists in their places.
            buffer.PutInt32(0);
        }
    }
}

std::unique_ptr<CMessage> CDataManager::SendFullData(CMessage& message) {
    // A client that has not greeted gets no answer, since it would miss every later change.
    if (m_clients->FindClient(message) == nullptr) {
        return nullptr;
    }
    auto reply = std::make_unique<CMessage>(DM_ConnectAck, message);
    // The layout is fixed by order alone: four field lists, then the seven record lists below.
    // Adding or moving one changes what every client reads.
    WriteFieldLists(*reply);
    for (Slot slot : {Slot::Tracks, Slot::Events, Slot::Runs, Slot::Merges, Slot::TxTranslations,
                      Slot::Championships, Slot::Settings}) {
        if (CDMList* list = GetList(slot)) {
            list->WriteFullData(*reply);
        } else {
            reply->PutInt32(0);
        }
    }
    return reply;
}

// The owner's high bits choose the list, tested from the top so that the first one set decides. A
// competitor with owner 0x40000012 goes to the runs, with 0x80000012 to the events; with
// 0x00000012 it goes to the merges, while an announcement with that owner is dropped.
std::unique_ptr<CMessage> CDataManager::RouteByOwner(CMessage& message, bool competitors) {
    const uint32_t start = message.GetPosition();
    DMRecordId owner;
    if (!owner.ReadFrom(message)) {
        RefuseMessage(message, competitors ? "competitor" : "announcement");
        return nullptr;
    }
    // The id was only peeked at; the chosen list reads the message again from where it started.
    message.SetPosition(start);
    if (competitors && (owner.id & 0x80000000) != 0) {
        return HandleByList(Slot::Events, message);
    }
    if ((owner.id & 0x40000000) != 0) {
        return HandleByList(Slot::Runs, message);
    }
    if (competitors || (owner.id & 0x20000000) != 0) {
        return HandleByList(Slot::Merges, message);
    }
    // An announcement of neither a run nor a merge belongs to nobody.
    return nullptr;
}

void CDataManager::HandleFieldMessage(CMessage& message) {
    const uint32_t start = message.GetPosition();
    DMFieldPosition position;
    if (!position.ReadFrom(message, message.GetId() != DM_AddField)) {
        RefuseMessage(message, "field");
        return;
    }
    message.SetPosition(start);
    // Whatever comes of it, the competitor field definitions are written at the next save.
    if (CDMList* fields = GetList(Slot::CompetitorFields)) {
        fields->SetModified(true);
    }
    // Tested before the kind is used as an index into the tables below.
    if (!position.IsKnownKind()) {
        return;
    }
    // Indexed by the kind: 0 tracks, 1 events, 2 runs, 3 competitors. It must stay in step with
    // kListMessages, which covers the first three.
    constexpr Slot kOwners[DMFieldPosition::kListCount] = {Slot::Tracks, Slot::Events, Slot::Runs,
                                                           Slot::CompetitorFields};
    CDMList* owner = GetList(kOwners[position.kind]);
    // A list that does not accept the change ends the matter here, so no record is altered and no
    // client is told.
    if (owner == nullptr || !owner->HandleFieldMessage(message)) {
        return;
    }
    constexpr uint16_t kListMessages[] = {DM_TrackList, DM_EventList, DM_RunList};
    if (position.kind < 3) {
        SendListMessage(kOwners[position.kind], kListMessages[position.kind]);
        return;
    }
    // A competitor field: every competitor of every event, run and merge follows it.
    if (message.GetId() == DM_ModifyField) {
        return;
    }
    for (Slot slot : {Slot::Events, Slot::Runs, Slot::Merges}) {
        if (CDMList* list = GetList(slot)) {
            if (message.GetId() == DM_AddField) {
                list->AddCompetitorFieldValue();
            } else {
                // Only DM_DeleteField can get here, since the two other ids were dealt with above.
                // The index says which value each competitor loses.
                list->RemoveCompetitorFieldValue(position.index);
            }
        }
    }
    // Sent once all three lists have been adapted, so that no client receives competitors of which
    // some still have the old number of values.
    SendListMessage(Slot::Events, DM_EventList);
    SendListMessage(Slot::Runs, DM_RunList);
    SendListMessage(Slot::Merges, DM_MergeList);
}

// The clients get the whole list anew, not a single change. It goes through SendToClients and is
// therefore queued while competitor changes are held.
void CDataManager::SendListMessage(ListSlot slot, uint16_t id) {
    CDMList* list = GetList(slot);
    if (list == nullptr) {
        return;
    }
    CMessage message(id, 0, 0, 0);
    list->WriteFullData(message);
    SendToClients(message);
}

// One id serves two requests, told apart by the first word: kFileRange asks for a range of the
// passing file, anything else is the id of a run. The position is set back in both cases, as the
// word is read again.
std::unique_ptr<CMessage> CDataManager::OnGetPassings(CMessage& message) {
    const uint32_t start = message.GetPosition();
    DMPassingRequest request;
    DMRecordId run;
    if (!run.ReadFrom(message)) {
        RefuseMessage(message, "passing request");
        return nullptr;
    }
    if (run.id != DMPassingRequest::kFileRange) {
        message.SetPosition(start);
        return HandleByList(Slot::Runs, message);
    }
    message.SetPosition(start);
    if (!request.ReadFrom(message)) {
        RefuseMessage(message, "passing request");
        return nullptr;
    }
    return m_passings->AnswerFileRange(message, request.first, request.last);
}

void CDataManager::OnPassings(const std::vector<CBasePassing>& passings) {
    if (!m_passings) {
        return;
    }
    // True only while HoldLivePassings is further up the call. The second flag outlives that call
    // and tells StoreHeldPassings that there is work.
    if (m_holdingPassings) {
        m_passings->HoldPassings(passings);
        m_passingsHeld = true;
        return;
    }
    // Stored behind whatever is held, in one go with it.
    m_passingsHeld = false;
    m_passings->StorePassings(passings);
}

// ---------------------------------------------------------------------------------------------
// Clients

void CDataManager::NotifyClients(const CMessage& message, uint32_t /*flag*/) {
    SendToClients(message);
}

void CDataManager::SendToClients(const CMessage& message) {
    if (!m_clients) {
        return;
    }
    if (m_holdingEchoes) {
        // Copied now, because the message belongs to the caller and may be gone when the group is
        // released.
        HoldEchoes(m_clients->MakeCopies(message));
    } else {
        m_clients->SendToClients(message);
    }
}

void CDataManager::BroadcastExceptSender(const CMessage& message, const CMessage& request) {
    // Only list messages broadcast, and they come after what is held was stored and told.
    if (m_clients) {
        m_clients->SendToClientsExceptSender(message, request);
    }
}

// Held data is settled before the connection changes, so a client that leaves is still among those
// told. An active value of 0 is then handled as the client's disconnect.
void CDataManager::OnModuleInfo(uint16_t moduleId, uint32_t processId, ComputerId computerId,
                                uint32_t active) {
    StoreHeld();
    if (m_dmComm) {
        m_dmComm->OnServerConnection(moduleId, processId, computerId, active != 0);
    }
    if (active == 0) {
        OnClientDisconnected(moduleId, processId, computerId);
    }
}

void CDataManager::OnClientDisconnected(uint16_t module, uint32_t process, ComputerId computer) {
    // Modules come and go that never registered here; for them nothing is sent or released.
    if (!m_clients || m_clients->FindClientAddress(module, process, computer) == nullptr) {
        return;
    }
    KernelSendMessage(std::make_unique<CMessage>(DM_Disconnect, module, process, computer));
    m_clients->RemoveClientAddress(module, process, computer);
    ReleaseFromLists(module, process, computer);
}

void CDataManager::ReleaseFromLists(uint16_t module, uint32_t process, ComputerId computer) {
    // One client may hold records open in several lists, so every list is asked.
    for (auto& list : m_lists) {
        if (list) {
            list->ReleaseClient(module, process, computer);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Services

void CDataManager::RemoveReadOnlyAttribute(const std::string& path) {
    m_dataFolder.RemoveReadOnlyAttribute(path);
}

// Leaves savedToBackup at its default, so a write failure reported this way always says that the
// data is not saved.
void CDataManager::ReportDataFileError(const std::string& path, const std::string& listName,
                                       bool write, int error) {
    m_dataFolder.ReportDataFileError(path, listName, write, error);
}

// Hexadecimal without leading zeros: prefix "R" and id 0x1F give "R1F". The keys are in the
// database, so with another format the objects stored so far would no longer be found.
std::string CDataManager::StoredObjectKey(const char* prefix, uint32_t id) {
    char text[16];
    std::snprintf(text, sizeof text, "%X", id);
    return std::string(prefix) + text;
}

// Keeps apart a value that is absent, which may be written later, and one that cannot be used,
// whose key is remembered so that StoreObject and DeleteStoredObject leave it alone.
CDataManager::StoredObject CDataManager::LoadStoredObject(const std::string& key,
                                                          CVxBuffer& buffer) {
    if (!m_store) {
        m_refusedObjects.insert(key);
        return StoredObject::Unreadable;
    }
    // A fresh buffer, so nothing of what the caller's held before passes for the value.
    CVxBuffer value(4096);
    const DBStatus status = m_store->GetValue(kStoreTable, key, value);
    // The caller's buffer is left as it was in this case, and the key stays free to be written.
    if (status == DBStatus::NoRow) {
        return StoredObject::None;
    }
    buffer = std::move(value);
    StoredObject result = StoredObject::Read;
    uint32_t version = 0;
    // The status comes first, so no version is read from a failed fetch. A value too short for its
    // version word is unreadable as well.
    if (status == DBStatus::Failed || buffer.GetUInt32(version).Failed()) {
        result = StoredObject::Unreadable;
    } else if (version > kDataVersion) {
        result = StoredObject::Newer;
    }
    // The version word was read only to check it; the caller finds the position back at the start
    // and reads it again.
    buffer.Rewind();
    if (result != StoredObject::Read) {
        m_refusedObjects.insert(key);
        WriteLog("datamanager",
                 "The stored object " + key +
                     (result == StoredObject::Newer
                          ? " was written by a newer version (" + HexWord(version) + ")"
                          : std::string(" cannot be read")) +
                     "; it is kept as it is and its holder stays empty.",
                 kLevelError, 0);
    }
    return result;
}

bool CDataManager::StoreObject(const std::string& key, const CVxBuffer& buffer) {
    // The refusal lasts until LoadAllLists clears the set. Until then the stored value outranks
    // whatever its holder has in memory.
    if (m_refusedObjects.count(key) != 0) {
        WriteLog("datamanager",
                 "The stored object " + key + " was refused at load; it is not overwritten.",
                 kLevelError, 0);
        return false;
    }
    return m_store && m_store->PutValue(kStoreTable, key, buffer) == DBStatus::Done;
}

bool CDataManager::DeleteStoredObject(const std::string& key) {
    if (m_refusedObjects.count(key) != 0) {
        WriteLog("datamanager",
                 "The stored object " + key + " was refused at load; it is not deleted.",
                 kLevelError, 0);
        return false;
    }
    // An object that was not there counts as deleted, so only a failure gives false; StoreObject
    // in contrast demands that the write was done.
    return m_store && m_store->DeleteValue(kStoreTable, key) != DBStatus::Failed;
}

bool CDataManager::SendSportType(int32_t sportType) {
    if (!m_dmComm) {
        return false;
    }
    std::unique_ptr<CMessage> message =
        m_dmComm->NewMessage(DecoderManagerMessageIds::VDM_SetSportType);
    if (!message) {
        return false;
    }
    VdmValue value;
    value.value = sportType;
    value.WriteTo(*message);
    return m_dmComm->SendMessage(std::move(message));
}

void CDataManager::SetCodePage(int32_t codePage) {
    m_codePage = codePage;
    WriteLog("backuprestore", "Code page set to " + std::to_string(codePage), kLevelInfo, 0);
}

// Follows the active run to its event and on to the sport. Where a link is absent nothing is sent,
// and the sport set before stays.
void CDataManager::SendActiveEventSport() {
    const CDMRun* run = GetActiveRun();
    const CDMEvent* event = run != nullptr ? run->GetRunEvent() : nullptr;
    if (event != nullptr) {
        SendSportType(GetSportType(*event));
    }
}

void CDataManager::SendEventSportIfActive(const CDMEvent& event) {
    const CDMRun* run = GetActiveRun();
    // Compared by id, so a change to an event that is not being run does not alter the sport in
    // use.
    if (run != nullptr && run->GetEventId() == event.GetId()) {
        SendSportType(GetSportType(event));
    }
}

// Reads the detail line at index 3, the fourth. Too few lines or an empty one give kNoSport; "5"
// gives 5, "12x" gives 12, and "abc" gives 0. The index and kNoSport are both 3 by coincidence and
// are separate values.
int32_t CDataManager::GetSportType(const CDMEvent& event) {
    constexpr size_t kSportField = 3;
    constexpr int32_t kNoSport = 3;
    const std::vector<std::string>& values = event.GetDetailLines();
    if (values.size() <= kSportField || values[kSportField].empty()) {
        return kNoSport;
    }
    const std::string& text = values[kSportField];
    int32_t sport = 0;
    // A text that is no number reads as 0, as the field's number always has.
    std::from_chars(text.data(), text.data() + text.size(), sport);
    return sport;
}

bool CDataManager::SendRunState(int32_t state) {
    // Without the connection object, or when it yields no message, the state is not sent and the
    // caller learns it from the result.
    if (!m_dmComm) {
        return false;
    }
    std::unique_ptr<CMessage> message =
        m_dmComm->NewMessage(DecoderManagerMessageIds::VDM_RunState);
    if (!message) {
        return false;
    }
    VdmValue value;
    value.value = state;
    value.WriteTo(*message);
    return m_dmComm->SendMessage(std::move(message));
}

void CDataManager::OnMasterState(int32_t state) {
    StoreHeld();
    // The sport is sent again on state 1 alone; for other values the held data is stored and
    // nothing more happens.
    if (state == 1) {
        SendActiveEventSport();
    }
}

// ---------------------------------------------------------------------------------------------
// Runs and passings

CDMRunList* CDataManager::GetRunList() {
    return dynamic_cast<CDMRunList*>(GetList(Slot::Runs));
}

CDMRun* CDataManager::GetActiveRun() {
    CDMRunList* runs = GetRunList();
    return runs != nullptr ? runs->GetActiveRun() : nullptr;
}

void CDataManager::CollectRunsMatching(uint32_t passingId, std::vector<CDMRun*>& runs) {
    if (CDMRunList* list = GetRunList()) {
        // Without a run list the caller's vector is left untouched.
        list->CollectRunsWithPassing(passingId, runs);
    }
}

uint32_t CDataManager::GetPassingCount() {
    return m_passings ? m_passings->GetCount() : 0;
}

// Writes the list's file only, outside any transaction. The objects that the list keeps in the
// store are left to the next CommitLists.
bool CDataManager::SaveListNow(CDMList& list, bool force) {
    return m_dataFolder.SaveList(list, force);
}

bool CDataManager::SaveListsOfRunOwners() {
    bool saved = true;
    for (Slot slot : {Slot::Tracks, Slot::Events}) {
        if (CDMList* list = GetList(slot)) {
            // The call comes before the && so that the events are saved even when the tracks
            // failed. An unmodified list counts as saved.
            saved = m_dataFolder.SaveList(*list) && saved;
        }
    }
    return saved;
}

// Null stands both for an unknown id and for an absent event list, so callers need a single test.
CDMEvent* CDataManager::FindEvent(uint32_t id) {
    auto* events = dynamic_cast<CDMEventList*>(GetList(Slot::Events));
    return events != nullptr ? events->Find(id) : nullptr;
}

CDMTrack* CDataManager::FindTrack(uint32_t id) {
    auto* tracks = dynamic_cast<CDMTrackList*>(GetList(Slot::Tracks));
    return tracks != nullptr ? tracks->Find(id) : nullptr;
}

void CDataManager::LogConversionToUnicode(const char* record, uint32_t version, uint32_t id) {
    WriteLog("datamanager",
             std::string(record) + " data (V" +
                 FormatVersion(version, std::numeric_limits<uint64_t>::max()) +
                 ") will be converted to Unicode",
             kLevelInfo, id);
}
