#pragma once

#include "console/ui/ZelTreeCtrl.h"
#include "core/comm/VxViewObserver.h"
#include "core/model/EventsObserver.h"
#include "core/model/MergesObserver.h"
#include "core/model/RunsObserver.h"
#include "core/model/TracksObserver.h"
#include "platform/ui/ZImageList.h"

#include <QIcon>

#include <cstdint>
#include <map>
#include <string>

class CBaseEvent;
class CBaseMerge;
class CBaseRun;
class CBaseTrack;
class CRMComm;
class CVxView;
class RecordLabelDelegate;

// The tree of the connection's tracks, events, groups, runs and merges. It follows the store's
// four record subjects item by item, so that expanded branches and the selection survive changes
// on the server; under one run it can list the classes of the run's competitors from the server's
// class view. Every item carries its record's id (with the kind bits) as item data; a class item
// carries its run's id. Labels of events, runs and merges can be edited in place: the new name
// goes to the server, and the item shows it when the record comes back.
//
// While the tree rebuilds or follows a change it holds back its own signals, so that its owner
// hears only of selection changes that the operator makes. User interface thread.
class CRMTreeCtrl : public CZelTreeCtrl,
                    public CTracksObserver,
                    public CEventsObserver,
                    public CRunsObserver,
                    public CMergesObserver,
                    public CVxViewObserver {
public:
    static constexpr uint32_t kNone = 0xFFFFFFFF;
    static constexpr const char* kClassView = "lgView_CompetitorClass";
    static constexpr const char* kClassColumn = "lgHeader_Class";
    static constexpr int kLabelLength = 60;

    explicit CRMTreeCtrl(QWidget* parent = nullptr);
    ~CRMTreeCtrl() override;

    // The comm object (not owned) whose records the tree shows.
    void SetData(CRMComm* comm);
    void LoadImages(int bitmapId);
    // The third option is kept for derived trees.
    void SetOptions(bool showTracks, bool allowLabelEditing, bool thirdOption, bool autoExpand);
    // Taken by the next rebuild.
    void ShowMergesAndRuns(bool merges, bool runs);
    // Follows the store and rebuilds the tree.
    void AttachStore(bool showAllEvents);
    // Only the event's children at the root; rebuilds the tree.
    void SetEventFilter(uint32_t eventId, bool showGroups);

    void Fill();
    void Clear();
    // The item of a track, event, run or merge; null when there is none.
    HTREEITEM FindItem(uint32_t itemData) const;
    // Selects the item, or the item once it arrives.
    void SelectRun(uint32_t runId);
    void SelectMerge(uint32_t mergeId);
    void ExpandAndSelect(uint32_t itemData);

    // kNone when nothing of the kind is selected; a class item gives its run.
    uint32_t GetSelectedRun() const;
    uint32_t GetSelectedMerge() const;
    uint32_t GetSelectedGroupID() const;
    uint32_t GetSelectedTrackID() const;
    // The name of the selected class item; empty otherwise.
    std::string GetSelectedClass() const;
    void EditSelectedLabel();

    void ShowClasses(uint32_t runId);
    void CloseClasses();

    static uint32_t GetItemData(HTREEITEM item);
    // The index of the item's picture in the image list, -1 for none.
    static int GetItemImage(HTREEITEM item);
    // The records' items by item data (class items are not in it).
    const std::map<uint32_t, HTREEITEM>& GetItemMap() const { return m_itemMap; }
    bool IsUpdating() const { return m_updateDepth > 0; }

    void OnTracksChanged(int32_t kind, CBaseTrack* track, int64_t requestNumber) override;
    void OnEventsChanged(int32_t kind, CBaseEvent* event, int64_t requestNumber) override;
    void OnRunsChanged(int32_t kind, CBaseRun* run, int64_t requestNumber) override;
    void OnMergesChanged(int32_t kind, CBaseMerge* merge, int64_t requestNumber) override;
    void OnViewRowsChanged(int32_t kind, CVxView* view) override;
    void OnViewDestroyed(CVxView* view) override;

protected:
    // With groups hidden, runs hang under the parent of their group instead of its top-level
    // event.
    bool m_runsUnderEventParent = false;
    // Stored by SetOptions for derived trees.
    bool m_thirdOption = true;

private:
    // Redrawing off, updating set and the tree's signals held back for its life; nests.
    class UpdateScope;

    // Attaches the record observers to the comm object's store.
    void FollowStore();

    void AddOrUpdateTrack(CBaseTrack& track, bool sort);
    void AddOrUpdateEvent(CBaseEvent& event, bool sort);
    void AddOrUpdateRun(CBaseRun& run, bool sort);
    void AddOrUpdateMerge(CBaseMerge& merge, bool sort);
    // The parent item a run or merge wants, found by id: false when it is to be skipped.
    bool FindParent(uint32_t parentId, HTREEITEM& parent) const;
    // Puts a run or merge item under the parent with its text and images, moving or making it.
    HTREEITEM PlaceItem(uint32_t id, HTREEITEM parent, const std::string& text, int image);
    HTREEITEM NewItem(uint32_t itemData, const std::string& text, HTREEITEM parent, int image,
                      int selectedImage);
    void SetImages(HTREEITEM item, int image, int selectedImage);
    void Select(HTREEITEM item);
    void SortChildren(HTREEITEM item);
    // Deletes the item with everything below it, forgetting each of their map entries first.
    void RemoveItem(HTREEITEM item);
    void Forget(HTREEITEM item);
    void RemoveTrack(const CBaseTrack& track);
    void RemoveEvent(const CBaseEvent& event);
    void RemoveRecordItem(uint32_t id);
    void RemoveClassItems();
    HTREEITEM GetSelectedItem() const;
    std::string RunText(const CBaseRun& run, const CBaseEvent* event) const;
    bool BeginLabelEdit(HTREEITEM item, std::string& text);
    void EndLabelEdit(HTREEITEM item, const std::string* text);

    CRMComm* m_comm = nullptr;
    bool m_showTracks = true;
    bool m_showAllEvents = true;
    bool m_labelEditingAllowed = false;
    bool m_autoExpand = false;
    bool m_showGroups = true;
    bool m_showMerges = false;
    bool m_showRuns = true;
    std::string m_timePrefixFormat;
    CVxView* m_classView = nullptr;  // not owned
    uint32_t m_classRunId = kNone;
    uint32_t m_eventFilter = kNone;
    uint32_t m_pendingMerge = kNone;
    uint32_t m_pendingExpand = kNone;
    uint32_t m_pendingRun = kNone;
    RecordLabelDelegate* m_labelDelegate;  // a child of the tree
    ZImageList m_images;
    std::map<int, QIcon> m_icons;  // by image and selected image
    std::map<uint32_t, HTREEITEM> m_itemMap;
    int m_updateDepth = 0;
};
