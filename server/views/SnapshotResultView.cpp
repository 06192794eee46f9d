#include "server/views/SnapshotResultView.h"

#include "core/kernel/Message.h"
#include "core/model/ChangeKinds.h"
#include "server/views/BaseViewRow.h"

CSnapshotResultView::CSnapshotResultView(CBaseModule* owner, CBaseDataCommInterface* data)
    : CBaseResultView(owner, data) {}

CSnapshotResultView::~CSnapshotResultView() = default;

void CSnapshotResultView::OnResultsChanged(int32_t code, CResultsSubject* /*subject*/,
                                           int64_t /*requestNumber*/) {
    if (code != kChangeReloaded || IsLoading()) {
        return;
    }
    if (Rebuild()) {
        SendToSubscribers(MakeUpdateMessage(kKindAll, GetRowOrder(), nullptr));
    }
}

void CSnapshotResultView::BuildFirstRows() {
    if (!IsLoading()) {
        Rebuild();
    }
}

void CSnapshotResultView::ClearRows() {
    DeleteAllRows();
    m_nextFreeId = kFirstFreeId;
}

uint32_t CSnapshotResultView::TakeRowId(int64_t natural) {
    const auto id = static_cast<uint32_t>(natural);
    if (natural != -1 && id != 0xFFFFFFFF && FindRow(id) == nullptr) {
        return id;
    }
    while (m_nextFreeId > 0 && FindRow(m_nextFreeId) != nullptr) {
        --m_nextFreeId;
    }
    return m_nextFreeId--;
}
