/*
 * Sets up the track wizard around one shared CTrackConfigurationItem. The constructor fills the
 * item and starts loading the configurations, and AddPages makes the pages the mode calls for,
 * each with a pointer to that item. The static helpers give the pages a common frame and list
 * style. Cancelling asks the current page first, then ends a wait for the new track.
 */
#include "console/setup/TimelineWizardDialog.h"

#include "console/setup/TimelineCreatePage.h"
#include "console/setup/TimelineFinishPage.h"
#include "console/setup/TimelineGeneralPage.h"
#include "console/setup/TimelineSectionPage.h"
#include "console/setup/TimelineTrackPage.h"
#include "console/setup/TrackSetupModel.h"
#include "console/ui/ZelListCtrl.h"
#include "console/ui/ZelStatic.h"
#include "core/foundation/Languages.h"

#include <QAbstractItemView>
#include <QHeaderView>
#include <QWidget>

#include <memory>

CTimelineWizardDialog::CTimelineWizardDialog(CWFComm* fileComm, CRMComm& comm, bool editSettings,
                                             int32_t trackId, int32_t sourceTrackId,
                                             QWidget* parent, CVxLogWriter* log)
    : CZelWizardDialog(parent),
      m_fileComm(fileComm),
      m_comm(comm),
      m_mode(TrackWizardModel::ModeOf(editSettings, trackId)),
      m_item(comm, log) {
    m_item.SetTrack(trackId);
    m_item.SetSourceTrack(sourceTrackId);
    // Set before LoadConfigurations, which returns in edit-settings mode without asking the server
    // for anything. The two track ids are in place by then as well, since each arriving file is
    // compared with the reference track's.
    m_item.SetEditSettings(editSettings);
    if (fileComm != nullptr) {
        m_item.LoadConfigurations(*fileComm, std::string());
    }
}

// The pages point to the item and take themselves off its callbacks as they go: they go first.
CTimelineWizardDialog::~CTimelineWizardDialog() {
    // m_item is destroyed ahead of the base class, so pages left to the base destructor would take
    // themselves off an item that no longer exists.
    RemovePages();
}

ZDialogTemplate CTimelineWizardDialog::PageTemplate(unsigned templateId) {
    ZDialogTemplate page;
    page.id = static_cast<int>(templateId);
    page.rect = ZDialogTemplate::At(0, 0, kPageWidth, kPageHeight);
    page.fontFace = "MS Shell Dlg";
    page.fontPoints = 8;
    return page;
}

void CTimelineWizardDialog::SetUpPageList(CZelListCtrl& list) {
    list.SetRowSelection(QAbstractItemView::SingleSelection);
    list.horizontalHeader()->setSectionsClickable(false);
}

void CTimelineWizardDialog::AddListColumns(CZelListCtrl& list, const ListColumn* columns,
                                           size_t count) {
    for (size_t i = 0; i < count; ++i) {
        list.InsertColumnUtf8(
            static_cast<int>(i),
            columns[i].key != nullptr ? CLanguages::CurrentText(columns[i].key) : "#",
            CUTF8ListCtrl::LVCFMT_LEFT, columns[i].width);
    }
}

void CTimelineWizardDialog::AddPages() {
    const bool editSettings = m_mode == TrackWizardModel::Mode::kEditSettings;
    SetWindowTextUtf8(CLanguages::CurrentText(editSettings ? "lgTitle_Edit_Track_Settings"
                                                           : "lgTitle_System_Setup_Wizard"));
    HeaderPicture().SetPngImage(kPictureId);
    if (!editSettings) {
        MakeRoomForPictures();
    }
    for (const TrackWizardModel::Page page : TrackWizardModel::Pages(m_mode)) {
        switch (page) {
            case TrackWizardModel::Page::kTrack:
                AddPage(std::make_unique<CTimelineTrackPage>(m_comm, &m_item));
                break;
            case TrackWizardModel::Page::kConfiguration:
                AddPage(std::make_unique<CTimelineGeneralPage>(m_comm, m_fileComm, &m_item));
                break;
            case TrackWizardModel::Page::kSections:
                AddPage(std::make_unique<CTimelineSectionPage>(&m_item));
                break;
            case TrackWizardModel::Page::kFinish:
                AddPage(std::make_unique<CTimelineFinishPage>(m_comm, &m_item, m_mode));
                break;
            case TrackWizardModel::Page::kCreate:
                AddPage(std::make_unique<CTimelineCreatePage>(&m_item));
                break;
        }
    }
}

void CTimelineWizardDialog::MakeRoomForPictures() {
    QWidget* frame = GetDlgItem(kPageFrameId);
    if (frame == nullptr) {
        return;
    }
    // The configuration page shows a track picture as stored, under its combo box.
    const int needed = kPictureTop + TrackSetupModel::kMaxPictureHeight;
    // The frame only ever grows: with 336 pixels needed and a frame of 300, extra is 36, while a
    // frame that is high enough leaves the dialog as it is.
    const int extra = needed - frame->height();
    if (extra <= 0) {
        return;
    }
    // Read before the frame is resized, because it decides which controls lie below. The 20 pixels
    // of slack also catch a control that starts just above the frame's lower edge: with a bottom
    // of 310, everything from y 291 on moves down. Only direct children are visited, so controls
    // inside the frame keep their places.
    const int below = frame->geometry().bottom();
    for (QObject* child : children()) {
        auto* control = qobject_cast<QWidget*>(child);
        if (control != nullptr && control != frame && control->y() > below - 20) {
            control->move(control->x(), control->y() + extra);
        }
    }
    frame->resize(frame->width(), frame->height() + extra);
    resize(width(), height() + extra);
}

void CTimelineWizardDialog::OnCancel() {
    CZelWizardPageCallback* page = GetPage(static_cast<size_t>(GetCurrentIndex()));
    if (page != nullptr && !page->CanCancel()) {
        return;  // Escape while the server still has time to add the track
    }
    // CreateTrack has already committed the name, so the track may still appear. What is given up
    // is the second commit, with the configuration, the settings and the source's records.
    if (m_item.IsWaitingForTrack()) {
        m_item.CancelWait();
    }
    CZelWizardDialog::OnCancel();
}
