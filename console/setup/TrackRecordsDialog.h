#pragma once

#include "console/setup/TrackRecords.h"
#include "console/ui/ZelDialog.h"
#include "console/ui/ZelTasksControl.h"

#include <cstdint>
#include <memory>

class CRMComm;
class CUTF8ComboBox;
class CUTF8DateTimeCtrl;
class CUTF8Edit;
class CZelDateTimeCtrl;
class CZelListCtrl;

// "Track Records Editor": the track records of one track, one a competitor class, listed with
// their time, class, date and comment, edited below the list, added, deleted, imported from and
// exported to track records files, and printed. Everything is done to a private copy
// (CTrackRecords, which holds the rules); Close writes the copy back to the track, Escape and the
// close box keep the track as it was. User interface thread.
class CTrackRecordsDialog : public CZelDialog {
public:
    static constexpr unsigned kTemplateId = 13549;
    static constexpr int kPictureId = 13500;
    static constexpr int kTitleId = 13563;
    static constexpr int kSubtitleId = 13562;
    static constexpr int kClassId = 13558;
    static constexpr int kCommentId = 13559;
    static constexpr int kTasksId = 13560;
    static constexpr int kDateId = 13561;
    static constexpr int kLapTimeId = 13564;
    static constexpr int kListId = 13565;
    static constexpr int kListGroupId = 13566;
    static constexpr int kDetailsGroupId = 13567;
    static constexpr int kPicture = 13556;
    static constexpr int kTaskImages = 14661;
    static constexpr uint32_t kNew = 32000;
    static constexpr uint32_t kDelete = 32002;
    static constexpr uint32_t kImport = 32003;
    static constexpr uint32_t kExport = 32004;
    static constexpr uint32_t kPrint = 32005;

    explicit CTrackRecordsDialog(QWidget* parent = nullptr);
    ~CTrackRecordsDialog() override;

    // Before the modal run: the comm of the data store (not owned) and the track.
    void SetContext(CRMComm* comm, uint32_t trackId);

    CZelListCtrl& List() const;
    CUTF8ComboBox& ClassBox() const;
    CZelDateTimeCtrl& LapTime() const;
    CUTF8DateTimeCtrl& Date() const;
    CUTF8Edit& Comment() const;
    CZelTasksControl& Tasks() const { return *m_tasks; }
    CTrackRecords* Records() const { return m_records.get(); }

    bool OnCommand(uint32_t id) override;
    void OnNew();
    void OnDelete();
    void OnImport();
    void OnExport();
    void OnPrint();
    // Takes the class typed or chosen in the class box into the selected entry.
    void StoreClass();

protected:
    void OnInitDialog() override;
    // Close: the copy is written back to the track.
    void OnOK() override;

private:
    static unsigned RegisterTemplate();
    int SelectedRow() const;
    void SelectRow(int row);
    void FillList();
    void FillRow(int row);
    // The editors show the selected entry, or are disabled without one.
    void FillEditors();
    // Lap time, date and comment into the selected entry.
    void StoreValues();
    void Warn(const std::string& text);

    CRMComm* m_comm = nullptr;
    uint32_t m_trackId = 0;
    std::unique_ptr<CTrackRecords> m_records;
    int m_selected = -1;
    bool m_filling = false;
    CZelTasksControl* m_tasks = nullptr;
    CZelTasksControl::ImageList m_taskImages;
};
