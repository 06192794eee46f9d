#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <vector>

class CDMComm;
class CRMComm;

// The Setup tab's rules that need no window: when the event wizard opens by itself, when the
// decoder tasks are polled, what stops with the page, and the backup question before the program
// closes. The page owns one of these per connection; it asks `NextDueUs` when to wake and calls
// `Tick` with the process clock, so that tests can move the time by hand. Qt-free.
class SystemSetupModel {
public:
    // The wizard waits a little after the data is ready so that the main window is shown first.
    static constexpr int64_t kWizardDelayUs = 2'000'000;
    static constexpr int64_t kDecoderPollUs = 1'000'000;
    static constexpr int64_t kNothingDue = std::numeric_limits<int64_t>::max();

    // What the page does for the model: count the events, open windows, poll and close them.
    class IHost {
    public:
        virtual ~IHost() = default;
        virtual int CountEvents() = 0;
        virtual void OpenEventWizard() = 0;
        virtual void PollDecoderTasks() = 0;
        // The connect-decoders, connection-lost and restore-passings dialogs.
        virtual void CloseModelessDialogs() = 0;
    };

    // The operator's answer to the backup question.
    enum class Answer { kYes, kNo, kCancel };
    // How the backup wizard run for the close ended: created; failed (the wizard showed why);
    // or the operator cancelled it.
    enum class BackupOutcome { kCreated, kFailed, kCancelled };
    // What the page does with a close request.
    enum class CloseStep {
        kClose,          // the program may close
        kStay,           // the operator chose to stay
        kWaitForBackup,  // a backup is running: close again once `OnBackupEnded` says so
    };

    // The questions and the backup wizard of the close.
    class ICloseHost {
    public:
        virtual ~ICloseHost() = default;
        virtual bool IsArchiverAvailable() = 0;
        virtual Answer AskBackupBeforeClose() = 0;
        // Runs the backup wizard in create mode to its end.
        virtual BackupOutcome RunBackup() = 0;
    };

    // The task pane's commands.
    enum Task : int {
        kNewEvent = 10000,
        kEditEvent = 10001,
        kDeleteEvent = 10002,
        kConnectDecoder = 10003,
        kDecoderSettings = 10004,
        kDisconnectDecoder = 10005,
        kManageTracks = 10006,
        kEditTrackSetup = 10007,
        kCheckSystem = 10008,
        kRestoredPassings = 10010,
        kTrackRecords = 10011,
        kShowPassings = 10013,
    };
    static constexpr int32_t kNoDecoder = -1;

    explicit SystemSetupModel(IHost& host);

    // The tasks as the pane shows them; a command not in the pane is never enabled.
    bool IsTaskEnabled(int task) const;
    // The frame's current event changed: the event's tasks follow whether there is one, the
    // track's and decoders' tasks whether its track exists.
    void OnCurrentEvent(bool hasEvent, bool trackExists);
    // The once-a-second look at the timeline list's selected decoder (kNoDecoder for none):
    // connecting is offered with no decoder selected, the selected decoder's tasks with one.
    void OnDecoderSelection(int32_t decoderId);

    // The top-level events other than the competitor database; groups and deleted events are not
    // counted.
    static int CountEvents(CRMComm& comm);

    // The data of a connection is ready: the decoder poll starts, and the wizard check is due
    // kWizardDelayUs later, once for the connection; a second call while running changes nothing.
    void Start(int64_t nowUs);
    // The page goes (server lost, program closing): no timer is left and the modeless dialogs
    // close. A later `Start` is a new connection, whose wizard check is due again.
    void Stop();
    bool IsRunning() const { return m_running; }
    // Whether the wizard the check asked for may still open: not once the page has agreed to
    // close, since the program's modules stop next and would go under the wizard's loop.
    bool MayOpenEventWizard() const { return m_running && !m_closeAgreed; }
    // Whether a timer of the page should run at all, and when the model next has work.
    bool HasTimers() const { return m_running; }
    int64_t NextDueUs() const;
    // Does what is due at `nowUs`; a late tick polls once, not once per missed second.
    void Tick(int64_t nowUs);

    // A backup started from the File menu is running until `OnBackupEnded`.
    void OnBackupStarted() { m_backupRunning = true; }
    // True when a close waited for the backup: the page asks to close again. When that backup
    // was created, the close that follows goes on without the backup question: the operator has
    // just made one. After a failed or cancelled backup the question comes again.
    bool OnBackupEnded(BackupOutcome outcome);
    bool IsBackupRunning() const { return m_backupRunning; }

    // The event selector's entry that a selection change means: entries that are not events
    // (their item data kNotAnEvent) pass the choice one entry down; -1 when none is left.
    static constexpr int64_t kNotAnEvent = -1;
    static int ChosenEntry(const std::vector<int64_t>& itemData, int index);
    // Makes `chosenId` the active event on every console: nothing for an id the store does not
    // hold or the current event's; otherwise the operator is asked whether the remote clients
    // switch too (Cancel changes nothing; Yes and No both switch), then the active flag is set
    // and committed. True when it was, so that the page makes it the frame's current event.
    static constexpr uint8_t kActiveFlag = 0x2;
    static bool SwitchEvent(CRMComm& comm, uint32_t currentId, uint32_t chosenId,
                            const std::function<Answer()>& ask);

    // "Disconnect decoder": for a decoder the decoder comm holds, asks first (No changes
    // nothing), then closes the decoder's port when it is held and commits. True when the
    // operator agreed.
    static bool DisconnectDecoder(CDMComm& comm, int32_t decoderId,
                                  const std::function<bool()>& ask);

    // The close request. A remote console has no page, hence no question. Without an archiver a
    // backup cannot be made, so the program closes without asking. A failed backup does not keep
    // the program open: the wizard has shown the failure. Once the page agrees to close, the
    // wizard check of this connection is dropped.
    CloseStep CanClose(ICloseHost& host);

private:
    void SetTask(int task, bool enabled);
    CloseStep AskToClose(ICloseHost& host);

    IHost& m_host;
    static constexpr size_t kTaskCount = 14;  // 10000 ... 10013
    bool m_tasks[kTaskCount] = {};
    bool m_running = false;
    bool m_wizardPending = false;
    bool m_backupRunning = false;
    bool m_closeWaiting = false;
    // The next close asks nothing: the backup it waited for was created.
    bool m_backupMadeForClose = false;
    bool m_closeAgreed = false;
    int64_t m_wizardDueUs = kNothingDue;
    int64_t m_pollDueUs = kNothingDue;
};
