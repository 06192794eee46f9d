/*
 * Keeps a single info row up to date from two sources: changes of the practice table and the
 * timer. DefineColumns creates and sends the row before it attaches to the timer, and afterwards
 * both notifications end in Refresh, which refills the row and sends it as modified.
 */
#include "server/views/PracticeInfoView.h"

#include "core/foundation/TimeTexts.h"
#include "core/kernel/Message.h"
#include "core/model/BaseDataCommInterface.h"
#include "server/results/PracticeTable.h"
#include "server/views/PracticeColumns.h"
#include "server/views/PracticeInfoViewRow.h"

#include <memory>

namespace {

constexpr int64_t kMicrosPerSecond = 1'000'000;

}  // namespace

CPracticeInfoView::CPracticeInfoView(CBaseModule* owner, CBaseDataCommInterface* data,
                                     CPracticeTable* practice)
    : CBaseView(owner, data), m_practice(practice) {}

CPracticeInfoView::~CPracticeInfoView() {
    // Both observer bases have a method of this name, so each call names its base; both must be
    // detached before the view is gone.
    CPracticeObserver::DetachFromAll();
    CTimerObserver::DetachFromAll();
}

bool CPracticeInfoView::DefineColumns() {
    m_lastSecond = -1;
    if (m_practice != nullptr) {
        m_practice->AddObserver(this);
    }
    PracticeColumns::Add(*this, PracticeColumns::Of::kInfo);
    auto row = std::make_unique<CPracticeInfoViewRow>(m_practice);
    row->FillCells(GetData());
    AddRow(std::move(row));
    SendToSubscribers(MakeUpdateMessage(kKindAll, GetRowOrder(), nullptr));
    if (GetData() != nullptr) {
        CTimerObserver::Attach(GetData());
    }
    // Without a practice table the result is false, although the row exists and its clock still
    // runs when there is data to attach to.
    return m_practice != nullptr;
}

void CPracticeInfoView::OnPracticeChanged(int32_t /*kind*/, CPracticeSubject* /*subject*/,
                                          CPracticeRow* /*row*/, int32_t /*extra*/) {
    Refresh();
}

void CPracticeInfoView::OnTimer(CTimerSubject* /*subject*/) {
    const int64_t second = GetCurrentTimeUs() / kMicrosPerSecond;
    // Whole seconds are compared: 5,999,999 microseconds is second 5 and 6,000,000 is second 6.
    // The starting value of -1 lets the first tick through.
    if (second != m_lastSecond) {
        m_lastSecond = second;
        Refresh();
    }
}

void CPracticeInfoView::Refresh() {
    for (CBaseViewRow* row : GetRowOrder()) {
        row->FillCells(GetData());
    }
    SendToSubscribers(MakeUpdateMessage(kKindModified, GetRowOrder(), nullptr));
}
