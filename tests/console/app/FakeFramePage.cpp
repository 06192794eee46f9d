/*
 * Turns what a frame sends to one of its pages into lines of a log shared between pages, so a test
 * can compare the order of calls across several pages as one list. The two answers that matter to
 * the frame come from fields the test sets beforehand.
 */
#include "tests/console/app/FakeFramePage.h"

#include "core/kernel/LogItem.h"
#include "core/model/BaseEvent.h"

int FakeFramePage::OnFrameCommand(uint32_t command) {
    Write("OnFrameCommand " + std::to_string(command));
    return command == m_ownCommand ? 1 : 0;
}

void FakeFramePage::OnEventSelected(CBaseEvent* event) {
    Write("OnEventSelected " + (event ? event->GetEventName() : std::string("null")));
}

void FakeFramePage::OnLogItem(const CLogItem& item) {
    Write("OnLogItem " + item.GetCategory());
}

void FakeFramePage::OnConnectionNotice(uint16_t moduleId, uint32_t, ComputerId, uint32_t state) {
    Write("OnConnectionNotice " + std::to_string(moduleId) + " " + std::to_string(state));
}

void FakeFramePage::OnHotKey(uint32_t keyCode, int64_t) {
    Write("OnHotKey " + std::to_string(keyCode));
}

bool FakeFramePage::CanClose() {
    Write("CanClose");
    return m_canClose;
}

// Writes no line under its own name; the log shows it as OnAttached, which runs after both
// pointers are stored.
void FakeFramePage::SetContext(CBaseModule* module, CSelectionCallback* callback) {
    m_module = module;
    m_callback = callback;
    OnAttached();
}
