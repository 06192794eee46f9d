#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class CBaseTimeline;
class CData;
class CTimeline;
class CTrack;
class QWidget;

// The rules of the timelines panel, apart from its windows: the track's timelines in two lists
// (on the track, in the pit lane), each by order; rows dragged within a list (never across);
// "Apply Changes", which gives the lists' timelines the orders 0, 1, 2 ... (the pit list going on
// from the track list) and sends a modification only for the timelines whose order changed, in
// one commit, after asking when the start/finish line is not the first track timeline; the flag
// toggles; and the deletion of a timeline that sections use: before anything goes, each such
// section is deleted or moved to other timelines as the operator answers, and Cancel leaves all
// as it was. Deletions leave at once, modifications with the commit. The lists hold timeline ids,
// so a timeline deleted meanwhile is simply gone. A read-only panel changes and sends nothing.
// Questions go through ZServices::MessageBox. Store thread.
class TimelineOrderModel {
public:
    enum List : int { kTrackList = 0, kPitList = 1 };
    enum Column : int { kShort = 0, kName = 1, kDistance = 2, kOrder = 3, kColumnCount = 4 };
    // Row pictures: chequered flag, "1st", the timeline with its own picture, pit in, pit out;
    // kNoImage shows none.
    enum Image : int {
        kLapCounterImage = 0,
        kFirstAfterPitOutImage = 2,
        kOwnImage = 3,
        kPitInImage = 4,
        kPitOutImage = 5,
        kNoImage = 6
    };

    // The list changed its rows (the panel refreshes it).
    using Listener = std::function<void(List list)>;
    // Moves the section off the timeline that is about to go: queues the section's modification
    // on the track without committing; false when the operator cancelled.
    using SectionEditor = std::function<bool(uint32_t sectionId, uint32_t leavingTimelineId)>;

    void SetLinks(CData* data, bool readOnly, QWidget* owner = nullptr);
    void SetListener(Listener listener) { m_listener = std::move(listener); }
    void SetTrack(CTrack* track);
    CTrack* GetTrack() const { return m_track; }
    bool IsReadOnly() const { return m_readOnly; }

    static List ListOf(const CBaseTimeline& timeline);
    size_t Count(List list) const { return m_ids[list].size(); }
    const std::vector<uint32_t>& Ids(List list) const { return m_ids[list]; }
    // The row's timeline, or null when it is gone.
    CTimeline* At(List list, size_t row) const;
    std::string CellText(List list, size_t row, int column) const;
    int RowImage(List list, size_t row) const;
    // The label that follows the mouse: the display name with the id.
    std::string DragLabel(List list, size_t row) const;

    bool CanStartDrag(List list, size_t row) const;
    static bool CanDrop(List source, List target) { return source == target; }
    // Moves a row to another place of its list (the rows between move up or down). True when
    // the list's order changed; the records change only with ApplyOrder.
    bool MoveRow(List list, size_t from, size_t to);
    // Whether a moved row waits for ApplyOrder.
    bool HasPendingOrder() const { return m_pendingOrder; }

    enum class Applied { kNothing, kDeclined, kApplied };
    // Renumbers and commits the orders that changed; kDeclined when the operator kept them.
    // The number of modifications sent is LastModifications().
    Applied ApplyOrder();
    size_t LastModifications() const { return m_lastModifications; }

    // The server's notices about the track's timelines. Added and removed ones renumber.
    void OnTimelineAdded(const CBaseTimeline& timeline);
    void OnTimelineModified(const CBaseTimeline& timeline);
    void OnTimelineRemoved(uint32_t timelineId);
    // Whether the timeline conflicts with another of the track: a second lap counter on the
    // track (two start/finish lines).
    bool Conflicts(const CBaseTimeline& timeline) const;

    // Sets the flag bit (first after pit out, pit in, pit out) when the timeline lacks it and
    // clears it when it has it, and commits. False when nothing was sent.
    bool ToggleFlag(List list, size_t row, uint8_t bit);
    // Asks and deletes the row's timeline, with the sections that use it handled as the operator
    // answers; false when nothing was sent.
    bool Delete(List list, size_t row, const SectionEditor& editSection);

private:
    void Fill(List list);
    void Sort(List list);
    void Changed(List list);

    CData* m_data = nullptr;
    CTrack* m_track = nullptr;
    QWidget* m_owner = nullptr;
    bool m_readOnly = false;
    bool m_pendingOrder = false;
    size_t m_lastModifications = 0;
    std::vector<uint32_t> m_ids[2];
    Listener m_listener;
};
