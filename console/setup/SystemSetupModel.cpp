/*
 * Decides which setup tasks are offered, when the decoder poll and the event wizard are due, and
 * whether the program may close, leaving windows and questions to the host interfaces and
 * callbacks. Time comes in from the caller: Start sets the due times, NextDueUs tells when to call
 * Tick, and Stop clears them. Closing and backup share three flags, through which a close that met
 * a running backup can be asked again once OnBackupEnded reports its end. The event and decoder
 * functions at the end work directly on the comm they are given.
 */
#include "console/setup/SystemSetupModel.h"

#include "core/comm/DMComm.h"
#include "core/comm/RMComm.h"
#include "core/model/DMDecoder.h"
#include "core/model/ModifyEvent.h"
#include "core/model/event.h"

#include <algorithm>
#include <cstddef>
#include <utility>

SystemSetupModel::SystemSetupModel(IHost& host) : m_host(host) {
    // Before any event is known only what needs none is offered.
    for (const int task :
         {kNewEvent, kManageTracks, kConnectDecoder, kShowPassings, kRestoredPassings}) {
        SetTask(task, true);
    }
}

// The task ids index the array by their distance from kNewEvent. Nothing is checked here, so
// callers must pass one of the known tasks; IsTaskEnabled filters foreign ids through its switch.
void SystemSetupModel::SetTask(int task, bool enabled) {
    m_tasks[static_cast<size_t>(task - kNewEvent)] = enabled;
}

bool SystemSetupModel::IsTaskEnabled(int task) const {
    switch (task) {
        case kNewEvent:
        case kEditEvent:
        case kDeleteEvent:
        case kConnectDecoder:
        case kDecoderSettings:
        case kDisconnectDecoder:
        case kManageTracks:
        case kEditTrackSetup:
        case kCheckSystem:
        case kRestoredPassings:
        case kTrackRecords:
        case kShowPassings:
            return m_tasks[static_cast<size_t>(task - kNewEvent)];
        default:
            return false;
    }
}

// New event, track management and restored passings are not touched and stay as the constructor
// set them.
void SystemSetupModel::OnCurrentEvent(bool hasEvent, bool trackExists) {
    for (const int task : {kEditEvent, kDeleteEvent, kTrackRecords}) {
        SetTask(task, hasEvent);
    }
    const bool track = hasEvent && trackExists;
    for (const int task : {kEditTrackSetup, kConnectDecoder, kDecoderSettings, kShowPassings,
                           kDisconnectDecoder, kCheckSystem}) {
        SetTask(task, track);
    }
}

// Overwrites the same four decoder tasks as OnCurrentEvent, so whichever of the two was called
// last decides them. Connecting is offered exactly when no decoder is selected.
void SystemSetupModel::OnDecoderSelection(int32_t decoderId) {
    const bool selected = decoderId != kNoDecoder;
    SetTask(kConnectDecoder, !selected);
    for (const int task : {kDecoderSettings, kShowPassings, kDisconnectDecoder}) {
        SetTask(task, selected);
    }
}

// GetNextEvent takes no position, so the comm keeps it: do not start another walk over its events
// inside this loop. Only events without a parent count, less deleted ones and the competitor
// database.
int SystemSetupModel::CountEvents(CRMComm& comm) {
    int count = 0;
    for (Cevent* event = comm.GetFirstEvent(); event != nullptr; event = comm.GetNextEvent()) {
        if (event->GetParentId() == CBaseEvent::kNoId && !event->IsDeleted() &&
            event->GetId() != CBaseEvent::kCompetitorDatabaseId) {
            ++count;
        }
    }
    return count;
}

// A second Start while running changes nothing, so it neither postpones the due times nor brings
// the wizard back.
void SystemSetupModel::Start(int64_t nowUs) {
    if (m_running) {
        return;
    }
    m_running = true;
    m_closeAgreed = false;
    m_wizardPending = true;
    m_wizardDueUs = nowUs + kWizardDelayUs;
    m_pollDueUs = nowUs + kDecoderPollUs;
}

void SystemSetupModel::Stop() {
    if (!m_running) {
        return;
    }
    m_running = false;
    m_wizardPending = false;
    m_wizardDueUs = kNothingDue;
    m_pollDueUs = kNothingDue;
    m_host.CloseModelessDialogs();
}

int64_t SystemSetupModel::NextDueUs() const {
    if (!m_running) {
        return kNothingDue;
    }
    return m_wizardPending ? std::min(m_wizardDueUs, m_pollDueUs) : m_pollDueUs;
}

void SystemSetupModel::Tick(int64_t nowUs) {
    if (!m_running) {
        return;
    }
    if (nowUs >= m_pollDueUs) {
        // The next poll is a full period after this one, however late this tick came.
        m_pollDueUs = nowUs + kDecoderPollUs;
        m_host.PollDecoderTasks();
    }
    if (m_wizardPending && nowUs >= m_wizardDueUs) {
        // Cleared before the host is called, so a tick that arrives while the wizard is open
        // cannot open a second one. The wizard gets this one chance per Start, even when two or
        // more events exist and it stays closed.
        m_wizardPending = false;
        m_wizardDueUs = kNothingDue;
        if (m_host.CountEvents() < 2) {
            m_host.OpenEventWizard();
        }
    }
}

// Returns true when a close was waiting for this backup, so that the caller can ask to close
// again. Only a backup that was really created spares that next close the question; after any
// other outcome it is asked.
bool SystemSetupModel::OnBackupEnded(BackupOutcome outcome) {
    m_backupRunning = false;
    const bool again = m_closeWaiting;
    m_closeWaiting = false;
    m_backupMadeForClose = again && outcome == BackupOutcome::kCreated;
    return again;
}

SystemSetupModel::CloseStep SystemSetupModel::CanClose(ICloseHost& host) {
    const CloseStep step = AskToClose(host);
    if (step == CloseStep::kClose) {
        // Once closing is agreed the wizard must no longer pop up; the decoder poll goes on until
        // Stop.
        m_closeAgreed = true;
        m_wizardPending = false;
        m_wizardDueUs = kNothingDue;
    }
    return step;
}

SystemSetupModel::CloseStep SystemSetupModel::AskToClose(ICloseHost& host) {
    if (m_backupRunning) {
        m_closeWaiting = true;
        return CloseStep::kWaitForBackup;
    }
    // Only the close that waited: should another page keep the program open, a later close
    // asks as usual.
    if (std::exchange(m_backupMadeForClose, false)) {
        return CloseStep::kClose;
    }
    if (!host.IsArchiverAvailable()) {
        return CloseStep::kClose;
    }
    switch (host.AskBackupBeforeClose()) {
        case Answer::kNo:
            return CloseStep::kClose;
        case Answer::kCancel:
            return CloseStep::kStay;
        case Answer::kYes:
            break;
    }
    // The flag is up during RunBackup so that a close requested meanwhile is told to wait instead
    // of asking a second time.
    m_backupRunning = true;
    const BackupOutcome outcome = host.RunBackup();
    m_backupRunning = false;
    // Only a cancelled backup keeps the program open; any other outcome lets it close.
    return outcome == BackupOutcome::kCancelled ? CloseStep::kStay : CloseStep::kClose;
}

// Moves forward from the chosen line to the first one that holds an event. With the data
// {kNotAnEvent, 7, 9}, index 0 gives 1 and index 2 gives 2; it never looks backwards, so a last
// line without an event gives -1.
int SystemSetupModel::ChosenEntry(const std::vector<int64_t>& itemData, int index) {
    if (index < 0) {
        return -1;
    }
    for (size_t entry = static_cast<size_t>(index); entry < itemData.size(); ++entry) {
        if (itemData[entry] != kNotAnEvent) {
            return static_cast<int>(entry);
        }
    }
    return -1;
}

bool SystemSetupModel::SwitchEvent(CRMComm& comm, uint32_t currentId, uint32_t chosenId,
                                   const std::function<Answer()>& ask) {
    if (chosenId == currentId || comm.FindEvent(chosenId) == nullptr) {
        return false;
    }
    // Any answer but cancel goes on with the switch. The event may be gone by then, which the null
    // check on ModifyEvent covers.
    if (ask() == Answer::kCancel) {
        return false;
    }
    CModifyEvent* change = comm.ModifyEvent(chosenId);
    if (change == nullptr) {
        return false;
    }
    // The active flag is added to the existing ones, so the event's other flags survive the
    // commit.
    change->SetFlags(static_cast<uint8_t>(change->GetFlags() | kActiveFlag));
    comm.CommitChanges(0, 0);
    return true;
}

bool SystemSetupModel::DisconnectDecoder(CDMComm& comm, int32_t decoderId,
                                         const std::function<bool()>& ask) {
    if (decoderId == kNoDecoder || comm.FindDecoder(static_cast<uint32_t>(decoderId)) == nullptr) {
        return false;
    }
    if (!ask()) {
        return false;
    }
    // Looked up again: the decoder may have gone while the operator was asked.
    const CDMDecoder* decoder = comm.FindDecoder(static_cast<uint32_t>(decoderId));
    // A port of -1 means the decoder has none. The commit and the true result follow once the
    // operator has agreed, even if there was no port left to close.
    if (decoder != nullptr && decoder->GetPort() != -1 &&
        comm.FindPort(static_cast<uint32_t>(decoder->GetPort())) != nullptr) {
        comm.ClosePort(static_cast<uint32_t>(decoder->GetPort()));
    }
    comm.CommitChanges();
    return true;
}
