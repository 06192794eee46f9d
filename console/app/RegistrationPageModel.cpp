/*
 * Holds the current event and the selected id and pushes their changes to the view as task states,
 * selections and a database target. Changes of the selection, whether from a new event, the tree
 * or a removal in the store, all pass through SelectGroup, so the parts of the page stay in step.
 */
#include "console/app/RegistrationPageModel.h"

#include "console/app/IRegistrationPageView.h"
#include "core/model/BaseDataCommInterface.h"
#include "core/model/BaseEvent.h"
#include "core/model/BaseRun.h"
#include "core/model/ChangeKinds.h"

RegistrationPageModel::RegistrationPageModel(IRegistrationPageView& view,
                                             CBaseDataCommInterface& store)
    : m_view(view), m_store(store) {
    // From here on the store reports removals to OnEventsChanged and OnRunsChanged.
    CEventsObserver::Attach(&m_store);
    CRunsObserver::Attach(&m_store);
    for (const uint32_t task : kEventTasks) {
        m_view.EnableTask(task, false);
    }
    for (const uint32_t task : kSelectionTasks) {
        m_view.EnableTask(task, false);
    }
    m_view.EnableTask(kShowCompetitorDatabase, true);
}

RegistrationPageModel::~RegistrationPageModel() = default;

void RegistrationPageModel::OnEventSelected(CBaseEvent* event) {
    for (const uint32_t task : kEventTasks) {
        m_view.EnableTask(task, event != nullptr);
    }
    // The same event again only refreshes its tasks; going on would throw the operator's selection
    // back to the first group.
    if (event == m_currentEvent && event != nullptr) {
        return;
    }
    if (event != nullptr) {
        m_currentEvent = event;
        m_view.SelectInEventSelector(event);
        m_view.SetFrameEvent(event);
        if (CBaseEvent* group = FirstGroup(*event)) {
            SelectGroup(group->GetId());
            return;
        }
    }
    SelectGroup(kNoSelection);
}

void RegistrationPageModel::SelectGroup(uint32_t id) {
    m_selectedId = id;
    for (const uint32_t task : kSelectionTasks) {
        m_view.EnableTask(task, id != kNoSelection);
    }
    m_view.SetDatabaseTarget(id);
    // kNoSelection must be ruled out first, because 0xFFFFFFFF & 0x40000000 is not zero and would
    // pass for a run.
    if (id != kNoSelection && (id & kRunIdFlag) != 0) {
        if (CBaseRun* run = m_store.FindRun(id)) {
            m_view.NotifyRunSelected(run);
        }
    }
    m_view.SelectFrameId(id);
}

void RegistrationPageModel::OnSelectorChoice(CBaseEvent* event) {
    // Does not set m_currentEvent; that happens only in OnEventSelected.
    if (event != nullptr && event != m_currentEvent) {
        m_view.NotifySelection(event);
    }
}

bool RegistrationPageModel::OnHotKey(uint32_t keyCode) {
    if (keyCode != kF3 || !m_view.IsPageVisible()) {
        return false;
    }
    m_view.ToggleDatabaseWindow();
    return true;
}

bool RegistrationPageModel::NeedsGroupWizard() {
    return m_currentEvent != nullptr && FirstGroup(*m_currentEvent) == nullptr;
}

void RegistrationPageModel::OnEventsChanged(int32_t kind, CBaseEvent* event, int64_t) {
    // The id is compared, not the pointer, since the selection is kept only as an id. Removing an
    // unselected group changes nothing here.
    if (kind == kChangeRemoved && event != nullptr && m_selectedId != kNoSelection &&
        event->GetId() == m_selectedId) {
        SelectGroup(kNoSelection);
    }
}

void RegistrationPageModel::OnRunsChanged(int32_t kind, CBaseRun* run, int64_t) {
    if (kind == kChangeRemoved && run != nullptr && m_selectedId != kNoSelection &&
        run->GetId() == m_selectedId) {
        SelectGroup(kNoSelection);
    }
}

CBaseEvent* RegistrationPageModel::FirstGroup(const CBaseEvent& event) {
    // GetNextEvent takes no position, so the store keeps it, and another walk started inside this
    // loop would disturb it.
    for (CBaseEvent* each = m_store.GetFirstEvent(); each != nullptr;
         each = m_store.GetNextEvent()) {
        if (each->GetParentId() == event.GetId() && !each->IsDeleted()) {
            return each;
        }
    }
    return nullptr;
}
