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
    if (RebuildRows()) {
        SendToSubscribers(MakeUpdateMessage(kKindAll, GetRowOrder(), nullptr));
    }
}

void CSnapshotResultView::BuildFirstRows() {
    if (!IsLoading()) {
        RebuildRows();
    }
}

bool CSnapshotResultView::RebuildRows() {
    const bool rebuilt = Rebuild();
    m_spareRows.clear();
    m_nextSpare = 0;
    return rebuilt;
}

void CSnapshotResultView::ClearRows() {
    m_spareRows = ForgetAllRows();
    m_nextSpare = 0;
    Rows().reserve(m_spareRows.size());
    m_nextFreeId = kFirstFreeId;
}

std::unique_ptr<CBaseViewRow> CSnapshotResultView::TakeSpareRow(const std::type_info& type) {
    if (m_nextSpare >= m_spareRows.size() || typeid(*m_spareRows[m_nextSpare]) != type) {
        return nullptr;
    }
    return std::move(m_spareRows[m_nextSpare++]);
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
