#pragma once

#include "core/model/EventsObserver.h"
#include "core/model/RunsObserver.h"

#include <array>
#include <cstdint>

class CBaseDataCommInterface;
class IRegistrationPageView;

// The registration page's rules without its window: the current event follows the frame, the
// selected group or run follows the event tree and the event (its first group), and the tasks
// are enabled by the two; a group or run removed on the server while selected is dropped. Reads
// the records of the store (not owned), never changes them. User interface thread.
class RegistrationPageModel : public CEventsObserver, public CRunsObserver {
public:
    static constexpr uint32_t kNoSelection = 0xFFFFFFFF;
    static constexpr uint32_t kRunIdFlag = 0x40000000;
    static constexpr uint32_t kF3 = 114;

    static constexpr uint32_t kModifyTimeSchedule = 34002;
    static constexpr uint32_t kImportCompetitors = 34003;
    static constexpr uint32_t kExportCompetitors = 34004;
    static constexpr uint32_t kImportRuns = 34005;
    static constexpr uint32_t kExportRuns = 34006;
    static constexpr uint32_t kPrint = 34007;
    static constexpr uint32_t kShowCompetitorDatabase = 34008;
    static constexpr uint32_t kNewGroup = 34009;
    static constexpr uint32_t kNewRun = 34010;
    static constexpr uint32_t kCopyGroup = 34011;
    static constexpr uint32_t kSwitchView = 34012;
    static constexpr uint32_t kImportFederationCompetitors = 34013;
    // Enabled while an event is current.
    static constexpr std::array<uint32_t, 6> kEventTasks = {
        kNewGroup,   kCopyGroup, kModifyTimeSchedule, kImportFederationCompetitors,
        kImportRuns, kExportRuns};
    // Enabled while a group or run is selected.
    static constexpr std::array<uint32_t, 5> kSelectionTasks = {
        kNewRun, kImportCompetitors, kExportCompetitors, kPrint, kSwitchView};

    // Follows the store's events and runs; every task but the competitor database starts
    // disabled.
    RegistrationPageModel(IRegistrationPageView& view, CBaseDataCommInterface& store);
    ~RegistrationPageModel() override;
    RegistrationPageModel(const RegistrationPageModel&) = delete;
    RegistrationPageModel& operator=(const RegistrationPageModel&) = delete;

    // The frame's current event. A new event selects its first group, or nothing when it has
    // none; null selects nothing but keeps the current event.
    void OnEventSelected(CBaseEvent* event);
    // A group or run chosen in the event tree, or kNoSelection.
    void SelectGroup(uint32_t id);
    // The operator chose the event in the event selector: a different event goes to the frame.
    void OnSelectorChoice(CBaseEvent* event);
    // F3 toggles the competitor database window while the page is the one shown; true when
    // the key was taken.
    bool OnHotKey(uint32_t keyCode);
    // The current event has no group, so the group wizard opens when the page is shown.
    bool NeedsGroupWizard();

    CBaseEvent* GetCurrentEvent() const { return m_currentEvent; }
    uint32_t GetSelectedId() const { return m_selectedId; }

    void OnEventsChanged(int32_t kind, CBaseEvent* event, int64_t requestNumber) override;
    void OnRunsChanged(int32_t kind, CBaseRun* run, int64_t requestNumber) override;

private:
    // The event's first group in the store's order that is not marked deleted; null when none.
    CBaseEvent* FirstGroup(const CBaseEvent& event);

    IRegistrationPageView& m_view;
    CBaseDataCommInterface& m_store;
    CBaseEvent* m_currentEvent = nullptr;
    uint32_t m_selectedId = kNoSelection;
};
