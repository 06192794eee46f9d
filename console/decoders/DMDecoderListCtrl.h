#pragma once

#include "console/decoders/DecoderListModel.h"
#include "console/ui/ZelListCtrl.h"
#include "core/model/DMCommObserver.h"
#include "platform/ui/ZImageList.h"

#include <cstdint>
#include <memory>
#include <vector>

class CBaseTrack;
class CDMComm;

// The console's table of decoders: the decoders the client mirrors, filtered to one list kind,
// followed live and re-sorted every two seconds keeping the selection, with a context menu of
// decoder commands. Rows are a drag source: a drop target asks GetDraggedDecoderId(). The rules
// are DecoderListModel's. User interface thread.
class CDMDecoderListCtrl : public CZelListCtrl, public CDMCommObserver {
public:
    static constexpr uint32_t kRefreshTimer = 0xF00DF00D;
    static constexpr unsigned kRefreshMs = 2000;
    static constexpr int kLargeImages = 16500;  // 24 x 24
    static constexpr int kSmallImages = 16502;  // 16 x 16

    explicit CDMDecoderListCtrl(QWidget* parent = nullptr);
    // Saves the column set and lets go of the client.
    ~CDMDecoderListCtrl() override;

    // Not owned. Starts the refresh, adds the columns of the kind with the saved column set and
    // lists the client's decoders.
    void Attach(CDMComm* comm, int listKind, bool largeImages);
    // Not owned; null for none. Timelines are named from it.
    void SetTrack(CBaseTrack* track);
    // The first selected row's decoder; -1 when nothing is selected.
    int64_t GetSelectedDecoderId() const;
    // The decoder of the row being dragged; -1 when none.
    int64_t GetDraggedDecoderId() const { return m_draggedId; }
    const DecoderListModel& Model() const { return *m_model; }

    // The timer's work: re-sort keeping the selection and ask again the rows that now show
    // another decoder.
    void Refresh();
    // The menu for the selection at the screen point; its command runs on the decoders selected
    // when it opened.
    void ShowContextMenu(ZPoint point);
    // The double-click of the kind on the selection.
    void OnDoubleClick();

    // CZelListCtrl
    void SortView() override;
    bool FillItem(ZListItem& item) const override;
    int GetItemColors(ZListCustomDraw& draw) const override;
    int GetItemRecordID(int row) const override;
    bool CanStartDrag(int row) override;
    bool OnCommand(uint32_t id) override;
    void OnTimer(uint32_t id) override;

    // CDMCommObserver
    // The server is lost: its records are gone, and so are their rows.
    void OnDisconnected() override;
    // A decoder list: rows of records no longer held go, the others are updated.
    void OnDecodersRefreshed() override;
    void OnDecoderAdded(CDMDecoder* decoder) override;
    void OnDecoderChanged(CDMDecoder* decoder) override;
    void OnDecoderStateChanged(CDMDecoder* decoder) override;

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void InitColumns();
    void UpdateDecoder(uint32_t decoderId);
    std::vector<uint32_t> SelectedIds() const;
    // Runs the command on the decoders.
    void RunCommand(uint32_t command, const std::vector<uint32_t>& ids);
    void Connect(const std::vector<uint32_t>& ids);
    void Disconnect(const std::vector<uint32_t>& ids);
    void OpenSettings(uint32_t decoderId);

    CDMComm* m_comm = nullptr;
    CBaseTrack* m_track = nullptr;
    std::unique_ptr<DecoderListModel> m_model;
    ZImageList m_images;
    int64_t m_draggedId = -1;
};
