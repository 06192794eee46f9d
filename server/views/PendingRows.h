#pragma once

#include <initializer_list>
#include <memory>
#include <vector>

class CBaseView;
class CBaseViewRow;

// The rows a view changed while it handled one notification, waiting to go out as updates:
// added (kind 1), modified (kind 2) and removed (kind 3). Removed rows are already out of the
// view's row set; they are held here until their update is sent, then deleted.
class CPendingRows {
public:
    CPendingRows();
    ~CPendingRows();
    CPendingRows(const CPendingRows&) = delete;
    CPendingRows& operator=(const CPendingRows&) = delete;

    void Added(CBaseViewRow* row);
    // Each row once.
    void Modified(CBaseViewRow* row);
    // Takes the row out of the view's row set.
    void Removed(CBaseView& view, CBaseViewRow* row);
    // A row already out of the view's row set (a view that rebuilds forgets its rows first).
    void Removed(std::unique_ptr<CBaseViewRow> row);
    // The view's rows become the given ones, made and filled, in their order: a row whose id
    // the view held is listed as modified, a new id as added, and the rows of ids no longer
    // given as removed.
    void ReplaceRows(CBaseView& view, std::vector<std::unique_ptr<CBaseViewRow>> rows);

    // Sends each list of the kinds (1-3), in the order given, that holds rows, to every
    // subscriber of the view, and empties it.
    void Send(CBaseView& view, std::initializer_list<int> kinds);
    // The view's complete row set in its order as one whole-set update (kind 0) in place of the
    // lists, which are emptied: a client drops every row a whole set lacks.
    void SendWholeSet(CBaseView& view);
    // Forgets the added and modified rows and deletes the removed ones, sending nothing.
    void Clear();

    bool IsModified(const CBaseViewRow* row) const;
    bool IsEmpty() const { return m_added.empty() && m_modified.empty() && m_removed.empty(); }
    const std::vector<CBaseViewRow*>& GetAdded() const { return m_added; }
    const std::vector<CBaseViewRow*>& GetModified() const { return m_modified; }
    const std::vector<std::unique_ptr<CBaseViewRow>>& GetRemoved() const { return m_removed; }

private:
    std::vector<CBaseViewRow*> m_added;
    std::vector<CBaseViewRow*> m_modified;
    std::vector<std::unique_ptr<CBaseViewRow>> m_removed;
};
