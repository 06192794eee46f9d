/*
 * Runs the setup window of one track: a task list on the left, the timelines panel in the middle,
 * and the track picture above the section list on the right. A click on a task arrives in
 * OnCommand, which asks TrackSetupModel whether the task is enabled and passes it to the wizard, a
 * file dialog, the panel or the section list. Changes come back through the observer callbacks,
 * which update the lists and the header, and mostly end in UpdateTasks. OnInitDialog must have
 * created the task list before UpdateTasks and LayoutControls have an effect. Close commits the
 * model, cancelling discards it.
 */
#include "console/setup/TrackSetupDialog.h"

#include "console/app/ConsoleDialogLook.h"
#include "console/app/HeaderDialogTemplate.h"
#include "console/decoders/DMTrackOverview.h"
#include "console/setup/DMTimelinesDialog.h"
#include "console/setup/SectionListCtrl.h"
#include "console/setup/TimelineListCtrl.h"
#include "console/setup/TimelineWizardDialog.h"
#include "console/setup/TrackPicture.h"
#include "console/ui/UTF8Static.h"
#include "console/ui/ZelPng.h"
#include "console/ui/ZelStyleTable.h"
#include "core/comm/Data.h"
#include "core/comm/RMComm.h"
#include "core/foundation/FileFunctions.h"
#include "core/foundation/Languages.h"
#include "core/foundation/Package.h"
#include "core/model/ChangeKinds.h"
#include "core/model/Track.h"
#include "platform/ui/IFileDialog.h"
#include "platform/ui/ZResources.h"
#include "platform/ui/ZServices.h"

#include <QAbstractItemView>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPushButton>
#include <QResizeEvent>

#include <algorithm>

namespace {

using Kind = ZDialogTemplate::Kind;
// Links the control in the template to the factory registered for it, so both places must use this
// same name.
constexpr char kSectionListClass[] = "CTrackSetupSectionList";
// In dialog units: about 1060 by 720 pixels at the console's dialog font.
constexpr int kWidth = 640;
constexpr int kHeight = 440;
constexpr int kTaskImageSize = 16;
// This margin and the label height are used as pixels in LayoutControls, unlike the dialog units
// of kWidth and kHeight.
constexpr int kMargin = 5;
constexpr int kLabelHeight = 18;
// The overview's size until its picture has arrived.
constexpr ZSize kNoPicture{525, 300};

// Track pictures and configuration files are kept in the working folder's Tracks folder.
std::string TracksFolder() {
    // Without a current package the folder is built from an empty base path.
    const CPackage* package = CPackage::Current();
    return JoinPath(package != nullptr ? package->GetPath(1) : std::string(), "Tracks");
}

std::string WorkingFolder() {
    const CPackage* package = CPackage::Current();
    return package != nullptr ? package->GetPath(1) : std::string();
}

std::string Text(const char* key) {
    return CLanguages::CurrentText(key);
}

}  // namespace

// Called from the constructor's initializer list, before the base class exists, hence static. The
// template and the list's factory are thus registered anew for each dialog, ahead of the base
// class that is given the id.
unsigned CTrackSetupDialog::RegisterTemplate() {
    CZelDialog::RegisterControlClass(
        kSectionListClass, [](const ZDialogTemplate::Control&, QWidget* parent) -> QWidget* {
            // The parent widget owns the list. One whole row can be selected at a time, which
            // suits the edit and delete tasks, and header clicks are switched off.
            auto* list = new CSectionListCtrl(parent);
            list->setSelectionBehavior(QAbstractItemView::SelectRows);
            list->setSelectionMode(QAbstractItemView::SingleSelection);
            list->horizontalHeader()->setSectionsClickable(false);
            return list;
        });
    ZDialogTemplate dialog =
        HeaderDialogTemplate::Make(static_cast<int>(kTemplateId), "lgTitle_System_Setup", kWidth,
                                   kHeight, kPictureId, kTitleId, kSubtitleId);
    // One button: Close commits; Escape and the close box drop what was queued.
    HeaderDialogTemplate::KeepCloseButton(dialog, IDOK);
    constexpr auto At = &ZDialogTemplate::ControlAt;
    dialog.controls.insert(
        dialog.controls.end(),
        {
            At(kOverviewLabelId, Kind::kStatic, "lgLabel_Track_overview", 310, 40, 80, 10),
            At(kOverviewNoteId, Kind::kStatic, "lgLabel_Track_overview_comment", 390, 41, 240, 10),
            At(kSectionsLabelId, Kind::kStatic, "lgLabel_Sections_Setup", 310, 300, 120, 10),
            {kSectionListId, Kind::kCustom, "", ZDialogTemplate::At(310, 312, 324, 100), 0,
             kSectionListClass},
        });
    // The template is moved out here and must not be used afterwards.
    ZResources::Instance().RegisterDialog(std::move(dialog));
    return kTemplateId;
}

CTrackSetupDialog::CTrackSetupDialog(CRMComm& comm, CWFComm* fileComm, CTrack* track, bool readOnly,
                                     QWidget* parent)
    : CZelDialog(RegisterTemplate(), parent),
      m_comm(comm),
      m_fileComm(fileComm),
      m_track(track),
      m_readOnly(readOnly),
      m_model(comm.GetStore(), fileComm, track, readOnly) {
    setSizeGripEnabled(true);
    // The overview and the panel are made here but get their data and track only in OnInitDialog.
    // As children of the dialog they are deleted by Qt.
    m_overview = new CDMTrackOverview(this);
    SetControlId(m_overview, kOverviewId);
    m_timelines = new CDMTimelinesDialog(this);
    SetControlId(m_timelines, kPanelId);
    m_model.SetOwner(this);
    // Held as a function object, which OnCommand tests before calling. The track's id is read when
    // the wizard runs, not when the function is set.
    m_runWizard = [this](bool editSettings) {
        CTimelineWizardDialog wizard(m_fileComm, m_comm, editSettings,
                                     static_cast<int32_t>(m_track->GetId()),
                                     CTrackConfigurationItem::kNoTrack, this);
        wizard.DoModal();
    };
}

CTrackSetupDialog::~CTrackSetupDialog() {
    // A dialog that was never initialized has no placement worth saving and no filled lists. The
    // lists are cleared here because the child widgets still exist; the base class destructor
    // deletes them later.
    if (m_started) {
        SaveWindowPlacement(kPlacement);
        Sections().Clear();
        m_timelines->ClearLists();
    }
}

CSectionListCtrl& CTrackSetupDialog::Sections() const {
    // Dereferenced without a test, so call this only once the template's controls have been
    // created.
    return *dynamic_cast<CSectionListCtrl*>(GetDlgItem(kSectionListId));
}

void CTrackSetupDialog::OnInitDialog() {
    CZelDialog::OnInitDialog();
    m_started = true;
    LoadWindowPlacement(kPlacement, false);
    CData& data = m_comm.GetStore();
    Sections().Init(&data, m_readOnly);
    // The header texts start empty; UpdateHeader fills them from the model at the end of this
    // method.
    ConsoleDialogLook::SetHeader(*this, HeaderDialogTemplate::kBandId, kPictureId, kHeaderPicture,
                                 kTitleId, std::string(), kSubtitleId, std::string());
    for (const int label : {kSectionsLabelId, kOverviewLabelId}) {
        ConsoleDialogLook::SetStyleFont(GetDlgItem(label), &CZelStyleTable::GetBoldFont);
    }

    // Loaded before the task list is set up, which is handed a pointer to this member.
    m_taskImages =
        CZelTasksControl::ImagesOf(CZelPng::LoadStrip(kTaskImages, kTaskImageSize, kTaskImageSize));

    // The overview takes the right to edit, the inverse of m_readOnly, while the panel and the
    // section list take m_readOnly itself.
    m_overview->Attach(m_fileComm, nullptr, &data, !m_readOnly);
    m_overview->show();
    m_timelines->SetLinks(&data, m_readOnly, this);
    m_timelines->show();

    // From here on m_tasks is set, and UpdateTasks and LayoutControls no longer return early. The
    // rectangle given to Create is provisional, as LayoutControls places the list at the end.
    m_tasks = new CZelTasksControl(this);
    m_tasks->Create({kMargin, 60, kMargin + kTasksWidth, height() - kMargin}, this, kTasksId);
    m_tasks->InitAppearance(&m_taskImages, CZelTasksControl::kDefaultFrameColor, 0);
    using M = TrackSetupModel;
    // AddGroup returns the number under which the tasks that follow are filed. Each task carries a
    // command id of TrackSetupModel, the same id that OnCommand receives and UpdateTasks enables
    // or disables.
    const int track = m_tasks->AddGroup(Text("lgLabel_Track_Tasks"));
    m_tasks->AddTask(track, Text("lgButton_Edit_Track_Settings"), M::kEditSettings, 3, false, true);
    m_tasks->AddTask(track, Text("lgButton_Load_Track_Picture"), M::kLoadPicture, 6, false, true);
    m_tasks->AddTask(track, Text("lgButton_Load_Standard_Track"), M::kLoadStandard, 6, false, true);
    m_tasks->AddTask(track, Text("lgButton_Load_Track_XML"), M::kLoadFile, 6, false, true);
    m_tasks->AddTask(track, Text("lgButton_Save_Track_XML"), M::kSaveFile, 5, false, true);
    const int trackTimelines = m_tasks->AddGroup(Text("lgLabel_Track_Timeline_Tasks"));
    m_tasks->AddTask(trackTimelines, Text("lgButton_Add_New_Timeline"), M::kAddTrackTimeline, 0,
                     false, true);
    m_tasks->AddTask(trackTimelines, Text("lgButton_Edit_Timeline"), M::kEditTrackTimeline, 1,
                     false, true);
    m_tasks->AddTask(trackTimelines, Text("lgButton_Delete_Timeline"), M::kDeleteTrackTimeline, 2,
                     false, true);
    const int pitTimelines = m_tasks->AddGroup(Text("lgLabel_Pit_Timeline_Tasks"));
    m_tasks->AddTask(pitTimelines, Text("lgButton_Add_New_Timeline"), M::kAddPitTimeline, 0, false,
                     true);
    m_tasks->AddTask(pitTimelines, Text("lgButton_Edit_Timeline"), M::kEditPitTimeline, 1, false,
                     true);
    m_tasks->AddTask(pitTimelines, Text("lgButton_Delete_Timeline"), M::kDeletePitTimeline, 2,
                     false, true);
    const int sections = m_tasks->AddGroup(Text("lgLabel_Section_Tasks"));
    m_tasks->AddTask(sections, Text("lgButton_Add_New_Section"), M::kAddSection, 0, false, true);
    m_tasks->AddTask(sections, Text("lgButton_Edit_Section"), M::kEditSection, 1, false, true);
    m_tasks->AddTask(sections, Text("lgButton_Delete_Section"), M::kDeleteSection, 2, false, true);

    // The three views are given the track even when it is null; only the observers below need a
    // real one.
    m_timelines->SetTrack(m_track);
    Sections().SetTrack(m_track);
    m_overview->SetTrack(m_track);
    if (m_track != nullptr) {
        CTimelinesObserver::Attach(m_track);
        CSectionsObserver::Attach(m_track);
    }
    // This observer hangs on the data store and not on the track, so it is attached without a
    // track too, and OnTracksChanged has to filter by track.
    CTracksObserver::Attach(&data);
    // Selection changes in the section list arrive by this signal, those of the timeline lists as
    // kSelectionMessage in OnMessage. The connection belongs to the present selection model; a
    // list given another one would have to be connected again.
    connect(Sections().selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { UpdateTasks(); });
    // The new picture is shown as soon as the server has it; the track takes its name on Close.
    m_model.SetPictureStoredHandler(
        [this](const std::string& name) { m_overview->ShowPicture(name); });
    // Stops the timer started in LoadPicture, so that an upload that has ended is not reported as
    // timed out later, and lets the task states follow the model.
    m_model.SetUploadEndedHandler([this] {
        KillTimer(kUploadTimer);
        UpdateTasks();
    });
    UpdateHeader();
    UpdateTasks();
    LayoutControls();
}

void CTrackSetupDialog::UpdateHeader() {
    // A control that is missing or of another type gives null and is skipped.
    if (auto* title = dynamic_cast<CUTF8Static*>(GetDlgItem(kTitleId))) {
        title->SetWindowTextUtf8(m_model.Title());
    }
    if (auto* subtitle = dynamic_cast<CUTF8Static*>(GetDlgItem(kSubtitleId))) {
        subtitle->SetWindowTextUtf8(m_model.Subtitle());
    }
}

void CTrackSetupDialog::UpdateTasks() {
    if (m_tasks == nullptr) {
        return;
    }
    // The model cannot see the lists, so the three selection states are passed to it before it is
    // asked about the tasks.
    m_model.SetTrackTimelineSelected(
        m_timelines->GetList(TimelineOrderModel::kTrackList).HasSelection());
    m_model.SetPitTimelineSelected(
        m_timelines->GetList(TimelineOrderModel::kPitList).HasSelection());
    m_model.SetSectionSelected(!Sections().GetSelectedRows().empty());
    // Goes through every id from the first to the last task, both included, so a new command
    // within that range is covered without a change here.
    for (uint32_t command = TrackSetupModel::kFirstTask; command <= TrackSetupModel::kLastTask;
         ++command) {
        m_tasks->EnableTask(command, m_model.IsTaskEnabled(command));
    }
}

bool CTrackSetupDialog::OnCommand(uint32_t id) {
    // Ids outside the task range, such as those of the dialog's buttons, belong to the base class.
    if (id < TrackSetupModel::kFirstTask || id > TrackSetupModel::kLastTask) {
        return CZelDialog::OnCommand(id);
    }
    // The states are brought up to date before the test, so the decision rests on the present
    // selection and not on what the task list last showed. A disabled task counts as handled and
    // does not reach the base class.
    UpdateTasks();
    if (!m_model.IsTaskEnabled(id)) {
        return true;
    }
    using M = TrackSetupModel;
    using L = TimelineOrderModel;
    switch (id) {
        case M::kEditSettings:
        case M::kLoadStandard:
            // Both tasks open the same wizard; the flag is true for editing the settings and false
            // for loading a standard track.
            if (m_runWizard) {
                m_runWizard(id == M::kEditSettings);
            }
            break;
        case M::kLoadPicture:
            LoadPicture();
            break;
        case M::kLoadFile:
            LoadConfiguration();
            break;
        case M::kSaveFile:
            SaveConfiguration();
            break;
        case M::kAddTrackTimeline:
            m_timelines->RunCommand(L::kTrackList, CDMTimelinesDialog::kAdd);
            break;
        case M::kEditTrackTimeline:
            m_timelines->EditSelectedTrackTimeline();
            break;
        case M::kDeleteTrackTimeline:
            m_timelines->DeleteSelectedTrackTimeline();
            break;
        case M::kAddPitTimeline:
            m_timelines->RunCommand(L::kPitList, CDMTimelinesDialog::kAdd);
            break;
        case M::kEditPitTimeline:
            m_timelines->RunCommand(L::kPitList, CDMTimelinesDialog::kEdit);
            break;
        case M::kDeletePitTimeline:
            m_timelines->DeleteSelectedPitTimeline();
            break;
        case M::kAddSection:
            Sections().RunCommand(CSectionListCtrl::kAdd);
            break;
        case M::kEditSection:
            Sections().RunCommand(CSectionListCtrl::kEdit);
            break;
        case M::kDeleteSection:
            Sections().RunCommand(CSectionListCtrl::kDelete);
            break;
        default:
            break;
    }
    // The command may have changed the selection or the lists, so the states are worked out again.
    UpdateTasks();
    return true;
}

int64_t CTrackSetupDialog::OnMessage(uint32_t message, uint64_t wParam, uint64_t lParam) {
    switch (message) {
        // For the two picture messages wParam carries the timeline's id. Positions are not in the
        // message; the handlers fetch them from the overview.
        case TrackOverviewModel::kDragEndedMessage:
            OnIconMoved(static_cast<uint32_t>(wParam));
            return 0;
        case TrackOverviewModel::kDragEndedMessage + 1:
            return 0;
        case TrackOverviewModel::kRightClickMessage:
            OnPictureRightClick(static_cast<int64_t>(wParam));
            return 0;
        case CDMTimelinesDialog::kSelectionMessage:
            UpdateTasks();
            return 0;
        // Only for a size message sent to the dialog; when Qt resizes the dialog itself,
        // resizeEvent does the layout.
        case WM_SIZE:
            // The overview took the size of a newly loaded picture.
            LayoutControls();
            return 0;
        default:
            return CZelDialog::OnMessage(message, wParam, lParam);
    }
}

void CTrackSetupDialog::OnTimer(uint32_t id) {
    if (id != kUploadTimer) {
        CZelDialog::OnTimer(id);
        return;
    }
    // Stopped first, so that one upload times out only once even though the timer would go on
    // firing.
    KillTimer(kUploadTimer);
    m_model.OnUploadTimedOut();
}

void CTrackSetupDialog::OnIconMoved(uint32_t timelineId) {
    double x = 0;
    double y = 0;
    // Without a track, or when the overview has no position for this timeline, nothing is passed
    // on.
    if (m_track == nullptr || !m_overview->GetItemPosition(timelineId, x, y)) {
        return;
    }
    // The position goes to the model together with the size of the picture it was taken from.
    m_model.OnIconMoved(timelineId, x, y, m_overview->Model().GetPictureSize());
}

void CTrackSetupDialog::OnPictureRightClick(int64_t timelineId) {
    if (m_track == nullptr) {
        return;
    }
    double x = 0;
    double y = 0;
    m_overview->GetClickPosition(x, y);
    // -1 (no marker under the click) is an id no timeline has.
    m_timelines->ShowTrackPictureMenu(static_cast<uint32_t>(timelineId), x, y);
    // The menu can act on the timelines, so the task states are refreshed after it.
    UpdateTasks();
}

void CTrackSetupDialog::LoadPicture() {
    // The path goes in as the starting folder and comes back as the chosen file. The same holds
    // for the other file dialogs below.
    std::string path = TracksFolder();
    int filterIndex = 0;
    if (!ZServices::FileDialog().Open(
            this, Text("lgTitle_Open_Picture"),
            Text("lgLabel_Picture_Files") + " (*.gif *.jpeg *.jpg *.png *.bmp)", filterIndex,
            path)) {
        return;
    }
    // The timer runs only when the picture was really sent. It ends either in the upload-ended
    // handler or in OnTimer, whichever comes first.
    if (m_model.UploadPicture(TrackPicture::FromFile(path)) ==
        TrackSetupModel::UploadResult::kSent) {
        SetTimer(kUploadTimer, TrackSetupModel::kUploadTimeoutMs);
    }
}

void CTrackSetupDialog::LoadConfiguration() {
    std::string path = TracksFolder();
    int filterIndex = 0;
    if (!ZServices::FileDialog().Open(this, Text("lgTitle_Open_Track_Configuration"),
                                      Text("lgLabel_Track_Configuration_Files") + " (*.xml)",
                                      filterIndex, path)) {
        return;
    }
    m_model.LoadConfiguration(path);
}

void CTrackSetupDialog::SaveConfiguration() {
    // Proposes the track's own layout file name if it has one, otherwise just the folder. Unlike
    // loading, saving starts in the working folder itself and not in its Tracks folder.
    std::string path = m_track->GetLayoutFile().empty()
                           ? WorkingFolder()
                           : JoinPath(WorkingFolder(), m_track->GetLayoutFile());
    int filterIndex = 0;
    if (!ZServices::FileDialog().Save(this, Text("lgTitle_Save_Track_Configuration"),
                                      Text("lgLabel_Track_Configuration_Files") + " (*.xml)",
                                      filterIndex, path)) {
        return;
    }
    m_model.SaveConfiguration(path);
}

void CTrackSetupDialog::OnTimelinesChanged(int32_t kind, CBaseTimeline* timeline, int64_t,
                                           CTimelinesSubject* subject) {
    // The track is cast to its subject base before comparing, so that pointers of the same type
    // are compared. Reports from any other subject are ignored.
    if (m_track == nullptr || subject != static_cast<CTimelinesSubject*>(m_track)) {
        return;
    }
    // No timeline named means that the change is not about a single one, so both lists are loaded
    // again from the track.
    if (timeline == nullptr) {
        m_timelines->SetTrack(m_track);
        Sections().SetTrack(m_track);
    } else if (kind == kChangeAdded) {
        m_timelines->OnTimelineAdded(timeline->GetId());
    } else if (kind == kChangeModified) {
        // A modified or removed timeline also refreshes the section list; an added one leaves that
        // list alone.
        m_timelines->OnTimelineModified(timeline->GetId());
        Sections().Refresh();
    } else if (kind == kChangeRemoved) {
        m_timelines->OnTimelineRemoved(timeline->GetId());
        Sections().Refresh();
    }
    UpdateTasks();
}

void CTrackSetupDialog::OnSectionsChanged(int32_t kind, CBaseSection* section, int64_t,
                                          CSectionsSubject* subject) {
    if (m_track == nullptr || subject != static_cast<CSectionsSubject*>(m_track)) {
        return;
    }
    // As with the timelines, a report without a section reloads the whole list. The list takes
    // section ids as 8-bit values, hence the casts below.
    if (section == nullptr) {
        Sections().SetTrack(m_track);
    } else if (kind == kChangeAdded) {
        Sections().AddSection(static_cast<uint8_t>(section->GetId()));
    } else if (kind == kChangeModified) {
        // A changed section may belong at another place in the list, so the order is worked out
        // again.
        Sections().Resort();
    } else if (kind == kChangeRemoved) {
        Sections().RemoveSection(static_cast<uint8_t>(section->GetId()));
    }
    UpdateTasks();
}

void CTrackSetupDialog::OnTracksChanged(int32_t kind, CBaseTrack* track, int64_t) {
    // The store reports on other tracks too; only a modification of the track shown here touches
    // the header.
    if (kind == kChangeModified && track != nullptr && track == m_track) {
        UpdateHeader();
    }
}

void CTrackSetupDialog::OnOK() {
    // Queued changes are committed before the base class closes the dialog.
    m_model.Commit();
    CZelDialog::OnOK();
}

void CTrackSetupDialog::OnCancel() {
    // The counterpart of OnOK: what was queued is dropped before the dialog closes.
    m_model.Discard();
    CZelDialog::OnCancel();
}

void CTrackSetupDialog::resizeEvent(QResizeEvent* event) {
    CZelDialog::resizeEvent(event);
    // Resize events can come before OnInitDialog has run; LayoutControls then returns at once.
    LayoutControls();
}

void CTrackSetupDialog::LayoutControls() {
    if (m_tasks == nullptr) {
        return;
    }
    const int width = this->width();
    const int height = this->height();
    int top = 0;
    // Stretches the header's band and separator over the full width and finds the lower edge of
    // the deeper one. QRect::bottom() is the last row inside, hence the + 1: a band at y 50 with
    // height 2 ends at 51, and the content may start at 52.
    for (const int id : {static_cast<int>(HeaderDialogTemplate::kBandId),
                         static_cast<int>(HeaderDialogTemplate::kSeparatorId)}) {
        if (QWidget* band = GetDlgItem(id)) {
            band->setGeometry(0, band->y(), width, band->height());
            top = std::max(top, band->geometry().bottom() + 1);
        }
    }
    top += kMargin;
    QWidget* close = GetDlgItem(IDOK);
    const QSize button = close != nullptr ? close->size() : QSize();
    if (close != nullptr) {
        // Leaves 10 pixels to the right of the button and below it.
        close->move(width - button.width() - 2 * kMargin, height - button.height() - 2 * kMargin);
    }
    // In a window too low for the content, the height is held at 0 instead of turning negative;
    // the other sizes below are limited the same way.
    m_tasks->setGeometry(kMargin, top, kTasksWidth, std::max(0, height - kMargin - top));

    // The size decides the left edge of the whole right column. With a window 1060 wide and the
    // stand-by size of 525, the edge is at 1060 - 5 - 525 = 530, unless kOverviewLeft is greater.
    // A picture too wide for the room starts at kOverviewLeft and runs past the right edge.
    ZSize picture = m_overview->Model().GetPictureSize();
    if (picture.cx <= 0 || picture.cy <= 0) {
        picture = kNoPicture;
    }
    // The picture keeps to the right edge; the timelines panel takes what room is left of it.
    const int left = std::max(kOverviewLeft, width - kMargin - picture.cx);
    QWidget* overviewLabel = GetDlgItem(kOverviewLabelId);
    QWidget* overviewNote = GetDlgItem(kOverviewNoteId);
    const int labelWidth = overviewLabel->sizeHint().width();
    overviewLabel->setGeometry(left, top, labelWidth, kLabelHeight);
    // Of the three margins taken off, two are the gap after the label and one is the window's
    // right margin.
    overviewNote->setGeometry(left + labelWidth + 2 * kMargin, top,
                              std::max(0, width - left - labelWidth - 3 * kMargin), kLabelHeight);
    const int overviewTop = top + kLabelHeight + 2;
    m_overview->setGeometry(left, overviewTop, picture.cx, picture.cy);
    // Ends 10 pixels before the right column; a wider picture therefore narrows the panel.
    m_timelines->setGeometry(kPanelLeft, top, std::max(0, left - 10 - kPanelLeft),
                             std::max(0, height - kMargin - top));
    QWidget* sectionsLabel = GetDlgItem(kSectionsLabelId);
    const int sectionsTop = overviewTop + picture.cy + kMargin;
    sectionsLabel->setGeometry(left, sectionsTop, sectionsLabel->sizeHint().width(), kLabelHeight);
    const int listTop = sectionsTop + kLabelHeight;
    // The button's top is two margins above its own height from the bottom, so four margins leave
    // a gap of 10 pixels between list and button.
    const int listBottom = height - button.height() - 4 * kMargin;
    Sections().setGeometry(left, listTop, std::max(0, width - kMargin - left),
                           std::max(0, listBottom - listTop));
}
