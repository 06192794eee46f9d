#pragma once

#include "console/ui/ZelListCtrl.h"

#include <memory>

class CBaseTrack;
class CRMComm;
class TrackListModel;

// The tracks the server knows, one row each, following the store's changes (the rules are
// TrackListModel's): name, venue, length, units and the photocell settings; the operator's column
// set is kept under "track_list_ctrl_columns". Used by the tracks dialog and the event wizard's
// track page. User interface thread.
class CTrackListCtrl : public CZelListCtrl {
public:
    explicit CTrackListCtrl(QWidget* parent = nullptr);
    ~CTrackListCtrl() override;

    // Defines the columns and restores the operator's column set; the comm is not owned.
    void Init(CRMComm& comm);
    // Follows the store's tracks and lists them.
    void AttachAndFill();
    // Null before Init.
    TrackListModel* Model() const { return m_model.get(); }
    // The track of the selected row; null without one.
    CBaseTrack* GetSelectedTrack() const;
    // Told when the selection changed.
    void SetSelectionHandler(std::function<void()> handler) { m_selected = std::move(handler); }

protected:
    bool FillItem(ZListItem& item) const override;
    // Rows follow the store's order; a header click sorts nothing.
    void SortView() override {}

private:
    void Release();

    std::unique_ptr<TrackListModel> m_model;
    std::function<void()> m_selected;
};
