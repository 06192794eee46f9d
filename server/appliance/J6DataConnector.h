#pragma once

#include "core/comm/VxViewObserver.h"
#include "core/model/DMCommObserver.h"
#include "server/appliance/J6OnboardState.h"

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class CBaseModule;
class CDMComm;
class CMessage;
class CRMComm;
class CRun;
class CVxView;
class CVxViewCell;
class CVxViewRow;
class OnboardMessage;

// The J6 data manager's link between the results and the appliance: it watches the result,
// run information and competitor views of the current run and the passings that the virtual
// decoder manager publishes, and turns them into requests for the appliance: competitor exports,
// the onboard displays' lap, gap and personal messages per transponder, lap triggers and the
// current flag. The views are read by column name, so their column order does not matter.
//
// Threads: the J6 data manager's message thread only.
class CJ6DataConnector : public CVxViewObserver, public CDMCommObserver {
public:
    // How long the appliance keeps an onboard message, in microseconds.
    static constexpr int64_t kValidityUs = 20'000'000;
    // The least time between two numbers taken by one counter of a display: the eight numbers
    // in one validity.
    static constexpr int64_t kNumberSpacingUs = kValidityUs / 8;
    // Timelines whose passings trigger a lap on the onboard displays.
    static constexpr uint32_t kStartFinishTimeline = 257;
    static constexpr uint32_t kPitStartFinishTimeline = 1025;
    // The module's note to itself that ends a batch of result rows: it comes after every message
    // that was queued when the first row of the batch arrived.
    static constexpr uint16_t kOnboardBatchNote = 0x7F01;

    // The columns the connector reads, by view.
    enum Column : size_t {
        // lgView_Results
        kLastTm, kPosInClass, kLaps, kResultTransponders, kMarker, kLastPassingTimeline,
        kLastPassingTime, kGap, kGapBehind, kNumberBehind, kDiff, kLastTmDiff, kPersBestDiff,
        // lgView_RunInfo
        kFlag, kFlagSpecial, kLapsToGo, kTimeToGo,
        // lgView_Competitors
        kFirstName, kCompetitorTransponders, kMainTransponder, kLastName, kNo, kClass,
        kCarRegNumber, kDriverRegNumber, kPoints, kCarAdditional0, kLabel = kCarAdditional0 + 8,
        kColumnCount
    };

    // None of the three is owned; the module sends the requests and keeps the settings.
    CJ6DataConnector(CRMComm* resultComm, CDMComm* decoderComm, CBaseModule* module);
    // Saves the settings and lets go of the views and the decoder-manager client.
    ~CJ6DataConnector() override;
    CJ6DataConnector(const CJ6DataConnector&) = delete;
    CJ6DataConnector& operator=(const CJ6DataConnector&) = delete;

    // CVxViewObserver
    void OnViewColumnsChanged(CVxView* view) override;
    void OnViewRowsChanged(int32_t kind, CVxView* view) override;
    void OnViewDestroyed(CVxView* view) override;

    // The current run changed: the views of the old one and what was sent for it go, and the
    // new run's views are asked for; null leaves the connector without views.
    virtual void SetRun(CRun* run);

    // CDMCommObserver: lap triggers for the transponder passings of the lap-trigger timelines.
    void OnPassings(const std::vector<CBasePassing>& passings) override;

    // The batch of result rows ends: each car waiting is sent its messages once, from its newest
    // row. Rows that arrive while the module still works off its queue wait for this, so a car
    // whose row changed many times meanwhile costs its display one set of messages.
    void EndOnboardBatch();
    // The cars whose newest row waits for the end of the batch.
    size_t GetWaitingOnboardRows() const { return m_waitingRows.size(); }

    // A display's message numbers run from 0 to 7 per counter, and the appliance may hold a
    // message for its validity: a number is taken again only once the last message sent under it
    // has expired, so that no state or acknowledgement can be matched to the wrong message. So
    // that a display is not left without news for most of a validity after a burst of changes,
    // a counter also takes its numbers no faster than the eight of them fit in one validity. A car
    // whose next number is not free waits with its newest row, which goes once the number frees.
    // The module calls this from its timer.
    void SendDueRows();
    // The cars waiting for a free message number.
    size_t GetPacedOnboardRows() const { return m_pacedRows.size(); }
    // Monotonic microseconds; the steady clock unless a test sets its own.
    using Clock = std::function<int64_t()>;
    void SetClock(Clock clock);

    // Drops the run, the run information view, the flag sent and every transponder's record;
    // the sequence numbers stay.
    void ResetState();
    // The result manager's link was lost: the views go, and so does what was sent.
    void DetachViews();
    // The four switches, as module settings.
    void SaveSettings();

    // The switches: any value but 0 is on.
    int32_t GetOnboardFeed() const { return m_onboardFeed; }
    int32_t GetOnboardFeedAdvanced() const { return m_onboardFeedAdvanced; }
    int32_t GetExportCompetitors() const { return m_exportCompetitors; }
    int32_t GetSendLapTriggers() const { return m_sendLapTriggers; }
    void SetOnboardFeed(int32_t value) { m_onboardFeed = value; }
    void SetExportCompetitors(int32_t value) { m_exportCompetitors = value; }
    void SetSendLapTriggers(int32_t value) { m_sendLapTriggers = value; }

    CRun* GetCurrentRun() const { return m_currentRun; }
    CVxView* GetRunInfoView() const { return m_runInfoView; }
    const std::vector<CVxView*>& GetAttachedViews() const { return m_views; }
    int32_t GetColumnIndex(Column column) const { return m_columns[column]; }
    int32_t GetLastFlag() const { return m_lastFlag; }
    // Null for a transponder without a record.
    const J6OnboardState* FindOnboardState(uint32_t transponder) const;
    size_t GetOnboardStateCount() const { return m_onboardState.size(); }
    uint8_t GetSequence256(uint32_t transponder) const;
    uint8_t GetSequence257(uint32_t transponder) const;

    // The setting names.
    static constexpr const char* kOnboardFeedKey = "OnboardFeedEnabled";
    static constexpr const char* kOnboardFeedAdvancedKey = "OnboardFeedAdvancedMode";
    static constexpr const char* kExportCompetitorsKey = "ExportCompetitorsToJ6";
    static constexpr const char* kSendLapTriggersKey = "SendLapTriggerToJ6";
    // The view names.
    static constexpr const char* kResultsView = "lgView_Results";
    static constexpr const char* kRunInfoView = "lgView_RunInfo";
    static constexpr const char* kCompetitorsView = "lgView_Competitors";

private:
    // The rows an update of the view told of: the changed rows, or every visible row when a
    // full view is told without an update (an observer that just attached).
    static std::vector<CVxViewRow*> UpdatedRows(int32_t kind, CVxView& view);
    void Attach(CVxView* view);
    void ExportCompetitors(int32_t kind, CVxView& view);
    void OnboardFeed(int32_t kind, CVxView& view);
    // The messages one row of the results calls for, against what the car's display was sent.
    // Nothing is sent and nothing remembered when a message number the row needs is not free
    // yet: then the time at which it frees.
    std::optional<int64_t> FeedRow(const CVxViewRow& row, uint32_t transponder);
    // A row of a car that may have to wait for a message number; the newest waits in place of
    // an older one.
    void OfferRow(CVxViewRow& row, uint32_t transponder);
    static std::unique_ptr<CVxViewRow> CopyRow(CVxViewRow& row);
    // Posts the note that ends the batch, unless one is on its way; false when none can be
    // posted (then rows are fed at once).
    bool PostBatchNote();
    // The flag of the run information's first row, when it differs from the last one sent.
    void SendCurrentFlag();
    // Whether the run's timeline of the id counts its passings as onboard passing changes.
    bool IsPassingTimeline(uint32_t timelineId) const;
    void SendLapMessage(uint32_t transponder, const CVxViewRow& row);
    void SendGapMessage(uint32_t transponder, const CVxViewRow& row);
    void SendPersonalMessage(uint32_t transponder, const CVxViewRow& row);
    // The header every onboard message of a transponder starts from.
    OnboardMessage NewOnboardMessage(uint16_t kind, uint32_t transponder, uint8_t sequence) const;
    void SendOnboardMessage(const OnboardMessage& message);
    // Sends a message made by the decoder-manager client; false while it has no server.
    bool Send(std::unique_ptr<CMessage> message);
    std::unique_ptr<CMessage> NewRequest(uint16_t id);

    // A row's values by column; a column the view lacks gives 0, the empty text, no time and
    // state 0.
    const CVxViewCell* Cell(const CVxViewRow& row, Column column) const;
    uint32_t Number(const CVxViewRow& row, Column column) const;
    int32_t Integer(const CVxViewRow& row, Column column) const;
    int64_t Time(const CVxViewRow& row, Column column) const;
    std::string Text(const CVxViewRow& row, Column column) const;
    uint32_t State(const CVxViewRow& row, Column column) const;
    // The first row of the run information view in display order; null without one.
    const CVxViewRow* FirstRunInfoRow() const;

    CRMComm* m_resultComm;
    CDMComm* m_decoderComm;
    CBaseModule* m_module;
    std::vector<CVxView*> m_views;
    CVxView* m_runInfoView = nullptr;
    CRun* m_currentRun = nullptr;
    int32_t m_onboardFeed = 1;
    int32_t m_onboardFeedAdvanced = 1;
    int32_t m_exportCompetitors = 0;
    int32_t m_sendLapTriggers = 1;
    std::array<int32_t, kColumnCount> m_columns{};
    // Every transponder seen since the last reset; a transponder can be listed before its
    // record exists.
    std::map<uint32_t, std::unique_ptr<J6OnboardState>> m_onboardState;
    // Message numbers 0 to 7 of the lap and personal messages, and of the gap messages; they
    // outlive run changes.
    std::map<uint32_t, uint8_t> m_sequence256;
    std::map<uint32_t, uint8_t> m_sequence257;
    int32_t m_lastFlag = 0;
    // A car's newest row of the batch, a copy, since the view may change or go before the batch
    // ends; in the order in which the cars first came.
    struct WaitingRow {
        uint32_t transponder = 0;
        std::unique_ptr<CVxViewRow> row;
    };
    std::vector<WaitingRow> m_waitingRows;
    bool m_batchNotePosted = false;
    // When each message number of a car's display was last sent, and when each counter last
    // took a new number, per counter (lap and personal messages, gap messages); they outlive run
    // changes, as the numbers do.
    struct NumberTimes {
        std::array<int64_t, 8> lap;
        std::array<int64_t, 8> gap;
        int64_t lapTaken;
        int64_t gapTaken;
    };
    std::map<uint32_t, NumberTimes> m_numberTimes;
    // Cars waiting for a free number, with their newest row and when the number frees.
    struct PacedRow {
        uint32_t transponder = 0;
        std::unique_ptr<CVxViewRow> row;
        int64_t dueUs = 0;
    };
    std::vector<PacedRow> m_pacedRows;
    Clock m_clock;
};
