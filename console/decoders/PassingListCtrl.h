#pragma once

#include "console/decoders/RunPassingsModel.h"
#include "console/ui/ZelListCtrl.h"
#include "core/model/PassingsObserver.h"
#include "platform/ui/ZImageList.h"

#include <cstdint>
#include <string>
#include <vector>

class CBaseEvent;
class CRMComm;
class CRun;
class CTrack;

// The diagnostics passing list: every passing of a run with the raw values its decoder
// delivered, coloured and marked by kind, deleted and invalid state and flags; narrowed to
// transponders on demand; deleted, undeleted, invalidated and validated over the selection,
// one modification per passing and one commit per action; and the import of a decoder message
// log into the run. The run's passings are asked of the data manager and followed; the rules are
// RunPassingsModel's. User interface thread.
class CPassingListCtrl : public CZelListCtrl, public CPassingsObserver {
public:
    static constexpr int kRowImages = 10554;
    static constexpr int kMenuImages = 10556;

    explicit CPassingListCtrl(QWidget* parent = nullptr);
    // Saves the column set.
    ~CPassingListCtrl() override;

    // Not owned. Adds the columns and loads the column set "data_passings".
    void InitColumns(CRMComm* comm);
    // The track of the event names the timelines; null for none.
    void SetTrack(const CBaseEvent* event);
    void SetTrack(CTrack* track);
    // Lists the run's passings (asking the data manager for them when they are not held yet);
    // another run than before also empties the transponder filter. 0 lists the passings that the
    // data store holds itself, unfiltered.
    void SetRun(uint32_t runId);
    uint32_t GetRunId() const { return m_runId; }
    // Appends the passings that a change added, through the filter, following the end while the
    // last row was in view.
    void AppendPassings(const std::vector<const CBasePassing*>& passings);
    void SetTransponderFilter(const std::vector<uint32_t>& transponders);
    void Clear();

    // Over the selected rows, in list order, then one commit.
    void MarkDeleted(bool deleted);
    void MarkInvalid(bool invalid);
    // Asks for a DecoderTimeline file and a message log and imports the log into the listed run;
    // the closing message gives the counts.
    void OnImportMessages();

    const RunPassingsModel& Model() const { return m_model; }
    // The menu for the row at the screen point (-1 for none); its command acts on the selection.
    void ShowContextMenu(ZPoint point, int row);

    // CZelListCtrl
    bool FillItem(ZListItem& item) const override;
    int GetItemColors(ZListCustomDraw& draw) const override;
    int GetItemRecordID(int row) const override;
    bool OnCommand(uint32_t id) override;

    // CPassingsObserver: a reload or a modification echo lists the run again; additions are
    // appended.
    void OnPassingsChanged(int32_t kind, CObjectVector<CBasePassing>* passings,
                           int64_t requestNumber) override;
    // The listed run went: its rows go too.
    void OnSubjectDestroyed(CPassingsSubject* subject) override;

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    CRun* FindRun() const;
    // Whose passings are listed: the run's, or the data store's own.
    CPassingsSubject* Subject() const;
    // Fills the rows again from the run or the store, keeping the filter.
    void Refill();
    void Mark(RunPassingsModel::Mark mark, bool set);
    // The file chosen in an open dialog with the pattern; empty when cancelled.
    std::string AskForFile(const char* titleKey, const std::string& pattern);

    CRMComm* m_comm = nullptr;
    CTrack* m_track = nullptr;
    uint32_t m_runId = 0;
    RunPassingsModel m_model;
    ZImageList m_images;
    ZImageList m_menuImages;
};
