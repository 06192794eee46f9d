#pragma once

#include "core/model/TracksObserver.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class CBaseTrack;
class CRMComm;
class QWidget;

// The rules of the tracks dialog and its track list apart from their windows: which tracks are
// listed and in which order as the store reports its changes, the text of each cell, the
// selection, and the edit and delete commands with their refusals and questions. The rows are
// kept as track ids and looked up in the store when read, so that a store that replaced its
// records (a reload) leaves no row pointing at a record that is gone. Qt-free apart from the
// owner window the message boxes are shown over. User interface thread.
class TrackListModel : private CTracksObserver {
public:
    static constexpr const char* kColumnSet = "track_list_ctrl_columns";
    static constexpr int kNoRow = -1;

    // The list's columns by id, in their order.
    enum Column : int {
        kName = 1,
        kVenue = 2,
        kLength = 3,
        kUnits = 5,
        kPhotocellTimeout = 6,
        kPhotocellSeparation = 7,
    };
    struct ColumnSpec {
        int id;
        const char* key;  // the column's internal name and its caption's key
        int width;        // pixels, wide enough for the caption in the console's font
        bool right;       // right-aligned
    };
    static const std::vector<ColumnSpec>& Columns();

    // How a track may be opened in the track setup dialog.
    enum class Access {
        kNone,      // no track
        kRefused,   // the active run is timed on it
        kReadOnly,  // results were created for a run on it
        kEditable,
    };
    enum class DeleteOutcome {
        kNothing,   // no row selected
        kDeclined,  // the operator said No
        kRefused,   // the active run is timed on it
        kSent,
        kNotSent,  // the commit could not be sent; nothing stays queued
    };
    // Runs the track setup dialog for the track, modally.
    using SetupRunner = std::function<void(uint32_t trackId, bool readOnly)>;

    // Not owned; it outlives the model.
    explicit TrackListModel(CRMComm& comm);
    ~TrackListModel() override;
    TrackListModel(const TrackListModel&) = delete;
    TrackListModel& operator=(const TrackListModel&) = delete;

    // Told after the rows changed: countChanged when rows came or went (the list sets its item
    // count), else only their texts (the list repaints).
    void SetChangedHandler(std::function<void(bool countChanged)> handler) {
        m_changed = std::move(handler);
    }
    // The owner window of the message boxes; may be null.
    void SetOwner(QWidget* owner) { m_owner = owner; }

    // Follows the store's tracks and lists them; Detach lets them go and empties the list.
    void AttachAndFill();
    void Detach();

    size_t GetCount() const { return m_ids.size(); }
    uint32_t TrackIdAt(size_t row) const { return m_ids.at(row); }
    // The row's track in the store; null when the store no longer holds it.
    CBaseTrack* TrackAt(size_t row) const;
    std::string CellText(size_t row, int column) const;

    // The selection, kept by track id across changes of the list.
    void Select(int row);
    int GetSelectedRow() const;
    CBaseTrack* GetSelectedTrack() const;
    // "Edit track" and "Delete track" are open exactly when a row is selected.
    bool CanEditOrDelete() const { return GetSelectedRow() != kNoRow; }

    // Whether and how the track may be opened for editing, without asking anyone.
    Access AccessOf(uint32_t trackId) const;
    // "Edit track": refuses with a message, warns before a read-only opening, runs the setup
    // dialog and, once it has closed, asks the server to recalculate every run (whether or not
    // anything changed there: the dialog's windows commit on their own).
    Access EditSelected(const SetupRunner& runSetup);
    // "Delete track": asks, refuses the active run's track, marks the track deleted and commits.
    DeleteOutcome DeleteSelected();

    // Whether a track is shown at all: not the default track, not deleted.
    static bool IsListable(const CBaseTrack& track);

private:
    void OnTracksChanged(int32_t kind, CBaseTrack* track, int64_t requestNumber) override;
    void Fill();
    bool Contains(uint32_t trackId) const;
    bool Remove(uint32_t trackId);
    bool IsActiveRunOn(uint32_t trackId) const;
    void Changed(bool countChanged);

    CRMComm& m_comm;
    QWidget* m_owner = nullptr;
    std::function<void(bool)> m_changed;
    std::vector<uint32_t> m_ids;
    uint32_t m_selectedId = 0;
    bool m_hasSelection = false;
    bool m_attached = false;
};
