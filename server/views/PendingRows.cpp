/*
 * Collects the row changes of one notification so that they go out grouped by kind. Added and
 * modified rows are plain pointers to rows the view owns, while removed rows are owned here,
 * because the view has already let go of them. Send delivers chosen lists and empties them,
 * SendWholeSet replaces them with the full row set, and Clear drops them.
 */
#include "server/views/PendingRows.h"

#include "core/kernel/Message.h"
#include "server/views/BaseView.h"
#include "server/views/BaseViewRow.h"

#include <algorithm>
#include <cstdint>
#include <unordered_map>

CPendingRows::CPendingRows() = default;

CPendingRows::~CPendingRows() = default;

void CPendingRows::Added(CBaseViewRow* row) {
    m_added.push_back(row);
}

void CPendingRows::Modified(CBaseViewRow* row) {
    if (!IsModified(row)) {
        m_modified.push_back(row);
    }
}

bool CPendingRows::IsModified(const CBaseViewRow* row) const {
    return std::find(m_modified.begin(), m_modified.end(), row) != m_modified.end();
}

void CPendingRows::Removed(CBaseView& view, CBaseViewRow* row) {
    // A row that leaves in the same notification it came or changed in goes out only as removed.
    m_added.erase(std::remove(m_added.begin(), m_added.end(), row), m_added.end());
    m_modified.erase(std::remove(m_modified.begin(), m_modified.end(), row), m_modified.end());
    // DetachRow hands over ownership; when it yields nothing, there is no row to keep and no
    // removal is listed.
    if (std::unique_ptr<CBaseViewRow> detached = view.DetachRow(row)) {
        m_removed.push_back(std::move(detached));
    }
}

void CPendingRows::Removed(std::unique_ptr<CBaseViewRow> row) {
    if (row == nullptr) {
        return;
    }
    std::erase(m_added, row.get());
    std::erase(m_modified, row.get());
    m_removed.push_back(std::move(row));
}

void CPendingRows::ReplaceRows(CBaseView& view, std::vector<std::unique_ptr<CBaseViewRow>> rows) {
    std::unordered_map<uint32_t, std::unique_ptr<CBaseViewRow>> held;
    for (auto& row : view.ForgetAllRows()) {
        const uint32_t id = row->GetRowId();
        held[id] = std::move(row);
    }
    for (auto& row : rows) {
        // Erasing an id deletes the old row and tells whether it was held. With ids 1, 2, 3 held
        // and 2, 3, 4 given, 2 and 3 become modified, 4 becomes added, and 1 stays behind in the
        // map to be removed.
        const bool known = held.erase(row->GetRowId()) != 0;
        CBaseViewRow* added = view.AddRow(std::move(row));
        if (known) {
            Modified(added);
        } else {
            Added(added);
        }
    }
    // What is left had no successor. The map has no defined order, so these removals are not
    // listed in the former row order.
    for (auto& [id, row] : held) {
        Removed(std::move(row));
    }
}

void CPendingRows::SendWholeSet(CBaseView& view) {
    view.SendToSubscribers(
        view.MakeUpdateMessage(CBaseView::kKindAll, view.GetRowOrder(), nullptr));
    Clear();
}

void CPendingRows::Send(CBaseView& view, std::initializer_list<int> kinds) {
    for (const int kind : kinds) {
        if (kind == CBaseView::kKindRemoved) {
            if (m_removed.empty()) {
                continue;
            }
            std::vector<CBaseViewRow*> rows;
            for (const auto& row : m_removed) {
                rows.push_back(row.get());
            }
            view.SendToSubscribers(view.MakeUpdateMessage(kind, rows, nullptr));
            // Clearing deletes the rows, so it must follow the send, whose message is built from
            // pointers to them.
            m_removed.clear();
            continue;
        }
        std::vector<CBaseViewRow*>& list = kind == CBaseView::kKindModified ? m_modified : m_added;
        if (list.empty()) {
            continue;
        }
        view.SendToSubscribers(view.MakeUpdateMessage(kind, list, nullptr));
        list.clear();
    }
}

void CPendingRows::Clear() {
    m_added.clear();
    m_modified.clear();
    m_removed.clear();
}
