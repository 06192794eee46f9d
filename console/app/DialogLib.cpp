/*
 * Opens the console's modal dialogs by class name. Each operation fills a DialogArgs with the
 * connection's clients and its own values, has CDialogFactory make the dialog, runs it and returns
 * the outcome. There is one instance at a time, set up by Create and dropped by Destroy, and it is
 * also published as the current IResultListDialogs. Most dialogs live for one call, but the
 * competitor and penalty editors and the print preview are kept, as they are used across calls.
 * Deletions made here are committed through the result manager client.
 */
#include "console/app/DialogLib.h"

#include "console/app/DialogFactory.h"
#include "console/app/EventDeletion.h"
#include "console/ui/ZelMenu.h"
#include "core/comm/RMComm.h"
#include "core/foundation/Languages.h"
#include "core/model/BaseTxTranslation.h"
#include "core/model/Merge.h"
#include "core/model/ModifyEvent.h"
#include "core/model/ModifyMerge.h"
#include "core/model/ModifyTrack.h"
#include "core/model/Run.h"
#include "core/model/Track.h"
#include "core/model/event.h"
#include "platform/ui/IMessageBox.h"
#include "platform/ui/ZMenu.h"
#include "platform/ui/ZServices.h"
#include "platform/ui/ZTypes.h"

#include <QCursor>

namespace {

constexpr uint32_t kNoId = DialogArgs::kNoId;
constexpr uint32_t kKindBits = 0xE0000000u;
constexpr uint32_t kMergeKind = 0x20000000u;
constexpr uint8_t kDeletedFlag = 0x1;
// A merge whose results were calculated or whose live run was started.
constexpr uint8_t kMergeHasResults = 0x4;
// The second button, No, is the default, so pressing Enter by reflex deletes nothing.
constexpr unsigned kConfirmDelete = MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2;

// Competitor editor requests.
constexpr int kEditInMerge = 0;
constexpr int kEditInEvent = 1;
constexpr int kEditInRun = 2;
// The two "new" kinds travel with a name and kNoId as competitor; the edit kinds travel with a
// competitor id and an empty name.
constexpr int kNewInEvent = 4;
constexpr int kNewInRun = 5;

std::unique_ptr<CDialogLib>& Instance() {
    static std::unique_ptr<CDialogLib> instance;
    return instance;
}

// The top three bits of an id tell its kind. 0x20000005 masks to 0x20000000 and is a merge; kNoId
// masks to 0xE0000000 and is not.
bool IsMergeId(uint32_t id) {
    return (id & kKindBits) == kMergeKind;
}

}  // namespace

void CDialogLib::Create(CMain* main, CRMComm* rmComm, CWFComm* wfComm, CDMComm* dmComm,
                        CJ6DataComm* j6Comm) {
    // The old instance goes first: its print preview is the process's one.
    IResultListDialogs::SetCurrent(nullptr);
    // Assigning the new instance directly would construct it before the old one was destroyed, and
    // two print previews would exist at once. The current pointer is cleared first so that it
    // never refers to a destroyed object.
    Instance().reset();
    // Get() still returns null while the constructor runs, so the creator of the print preview
    // cannot reach this instance through it.
    Instance() = std::make_unique<CDialogLib>(main, rmComm, wfComm, dmComm, j6Comm);
    IResultListDialogs::SetCurrent(Instance().get());
}

void CDialogLib::Destroy() {
    IResultListDialogs::SetCurrent(nullptr);
    Instance().reset();
}

// Null before Create and after Destroy.
CDialogLib* CDialogLib::Get() {
    return Instance().get();
}

CDialogLib::CDialogLib(CMain* main, CRMComm* rmComm, CWFComm* wfComm, CDMComm* dmComm,
                       CJ6DataComm* j6Comm)
    : m_main(main), m_rmComm(rmComm), m_dmComm(dmComm), m_wfComm(wfComm), m_j6Comm(j6Comm) {
    // Printing may not be built; then there is no preview and the print dialogs are not built
    // either.
    if (CDialogFactory::IsDialogRegistered("CPrintPreview")) {
        // Asking first avoids the factory's log line when printing is absent. The preview's own
        // arguments carry a null printPreview, because the member is filled only by this
        // assignment.
        m_printPreview = CDialogFactory::CreateDialog("CPrintPreview", Args());
    }
}

CDialogLib::~CDialogLib() = default;

// Gives a fresh set for each call, with the ids at kNoId and the flag at 0, so an operation sets
// only what it uses. The pointers are borrowed, and the module, data store, two-way, display, data
// feed and camera clients stay null here.
DialogArgs CDialogLib::Args() const {
    DialogArgs args;
    args.main = m_main;
    args.rmComm = m_rmComm;
    args.wfComm = m_wfComm;
    args.dmComm = m_dmComm;
    args.j6Comm = m_j6Comm;
    args.headerBitmap = m_headerBitmap;
    args.printPreview = m_printPreview.get();
    return args;
}

// A dialog that cannot be made counts as cancelled. The dialog is destroyed on return, so
// operations that need more than the result code, such as a worked id or a text, create the dialog
// themselves.
int CDialogLib::Show(const std::string& className, const DialogArgs& args) {
    std::unique_ptr<IFactoryDialog> dialog = CDialogFactory::CreateDialog(className, args);
    return dialog ? dialog->DoModal() : IDCANCEL;
}

int CDialogLib::ShowOn(const std::string& className, uint32_t id, const std::any& passThrough) {
    DialogArgs args = Args();
    args.id = id;
    args.passThrough = passThrough;
    return Show(className, args);
}

int CDialogLib::Ask(const std::string& text, const std::string& caption, unsigned style) {
    return ZServices::MessageBox().Show(m_owner, text, caption, style);
}

// Competitors.

IFactoryDialog* CDialogLib::CompetitorEditor() {
    // Made on first use and then kept, because requests may be added long before the editor is
    // shown. If no editor could be made, the next call tries again.
    if (!m_competitorEditor) {
        m_competitorEditor = CDialogFactory::CreateDialog("CCarDriverDialog", Args());
    }
    return m_competitorEditor.get();
}

IFactoryDialog* CDialogLib::PenaltyEditor() {
    // Kept between calls like the competitor editor, so that competitors added without showing it
    // are still there when it opens.
    if (!m_penaltyEditor) {
        m_penaltyEditor = CDialogFactory::CreateDialog("CPenaltyDialog", Args());
    }
    return m_penaltyEditor.get();
}

// Adds one request to the kept editor and shows it only if asked. Several competitors can be
// gathered this way: two calls with show false and a third with show true open the editor once,
// after three requests. False is also the result of a request that was only queued, so it does not
// mean failure.
bool CDialogLib::QueueCompetitorRequest(int kind, uint32_t ownerId, uint32_t competitorId,
                                        const std::string& name, bool show) {
    IFactoryDialog* editor = CompetitorEditor();
    if (editor == nullptr) {
        return false;
    }
    editor->AddRequest({kind, ownerId, competitorId, name});
    return show && editor->DoModal() == IDOK;
}

bool CDialogLib::NewCompetitorInEvent(uint32_t ownerId, const std::string& name) {
    // There is no competitor yet, hence kNoId; the name is what the caller already knows of the
    // new one.
    return QueueCompetitorRequest(kNewInEvent, ownerId, kNoId, name, true);
}

bool CDialogLib::NewCompetitorInRun(uint32_t runId, const std::string& name) {
    return QueueCompetitorRequest(kNewInRun, runId, kNoId, name, true);
}

bool CDialogLib::EditCompetitorInEvent(uint32_t eventId, uint32_t competitorId, bool show) {
    return QueueCompetitorRequest(kEditInEvent, eventId, competitorId, {}, show);
}

bool CDialogLib::EditCompetitorInRun(uint32_t runId, uint32_t competitorId, bool show) {
    return QueueCompetitorRequest(kEditInRun, runId, competitorId, {}, show);
}

bool CDialogLib::EditCompetitorOfMerge(uint32_t mergeId, uint32_t competitorId, bool show) {
    return QueueCompetitorRequest(kEditInMerge, mergeId, competitorId, {}, show);
}

// Adds no request of its own; it opens the editor on what earlier calls with show false have
// queued.
bool CDialogLib::ShowCompetitorDialog() {
    IFactoryDialog* editor = CompetitorEditor();
    return editor != nullptr && editor->DoModal() == IDOK;
}

// Penalties and announcements.

int CDialogLib::ShowPenaltyDialog(uint32_t runId) {
    IFactoryDialog* editor = PenaltyEditor();
    if (editor == nullptr) {
        return IDCANCEL;
    }
    // The editor is reused, so the run must be set before each showing or it would still have the
    // one from last time.
    editor->SetRunId(runId);
    return editor->DoModal();
}

int CDialogLib::PreparePenaltyDialog(uint32_t runId, uint32_t competitorId, bool show) {
    IFactoryDialog* editor = PenaltyEditor();
    if (editor == nullptr) {
        // Without an editor, a call that was to show it reports a cancel, while a call that only
        // adds a competitor gets the same 0 as when it succeeds.
        return show ? IDCANCEL : 0;
    }
    // The run is used only by the call that shows the editor. Adding 7 and 8 with show false, then
    // 9 with show true for run 3, sets run 3 alone, just before the editor opens.
    editor->AddCompetitorId(competitorId);
    if (!show) {
        return 0;
    }
    editor->SetRunId(runId);
    return editor->DoModal();
}

int CDialogLib::ShowPenaltiesDialog(uint32_t runId) {
    return ShowOn("CPenaltiesDialog", runId);
}

int CDialogLib::ShowTotalTimePenaltyDialog(uint32_t runId,
                                           const std::vector<uint32_t>& competitorIds) {
    DialogArgs args = Args();
    args.id = runId;
    args.competitorIds = competitorIds;
    return Show("CTotaltimePenaltyDialog", args);
}

int CDialogLib::ShowAnnouncementsDialog(uint32_t runId) {
    return ShowOn("CAnnouncementsDialog", runId);
}

bool CDialogLib::ShowClassDialog(const std::string& className, bool add, uint32_t ownerEventId,
                                 const ZImageList* classImages) {
    DialogArgs args = Args();
    args.text = className;
    args.flag = add ? 1 : 0;
    args.id = ownerEventId;
    // Stored as const ZImageList*. The dialog has to read it back as exactly that type, const
    // included, or any_cast finds nothing.
    args.passThrough = classImages;
    return Show("CClassDialog", args) == IDOK;
}

// Transponder translations.

int CDialogLib::ShowTranslationsDialog() {
    return Show("CTranslationsDialog", Args());
}

int CDialogLib::NewTranslation() {
    // kNoId tells the dialog that there is no translation to edit yet.
    return EditTranslation(kNoId);
}

int CDialogLib::EditTranslation(uint32_t translationId) {
    return ShowOn("CTranslationDialog", translationId);
}

// Deletes the translation and commits at once, without asking the operator. An unknown id does
// nothing.
void CDialogLib::SendTranslationCommand(uint32_t translationId) {
    CBaseTxTranslation* translation = m_rmComm->FindTxTranslation(translationId);
    if (translation == nullptr) {
        return;
    }
    m_rmComm->DeleteTxTranslation(translation->GetId());
    m_rmComm->CommitChanges(0, 0);
}

// Runs and groups.

int CDialogLib::ShowRunDialog(uint32_t runId, uint32_t groupId, uint32_t trackId) {
    DialogArgs args = Args();
    args.id = runId;
    args.eventId = groupId;
    args.trackId = trackId;
    return Show("CRunDialog", args);
}

// Returns 0 when the group is not found, which is neither IDOK nor IDCANCEL. The other operations
// that look up their record first do the same.
int CDialogLib::NewRun(uint32_t groupId) {
    Cevent* group = m_rmComm->FindEvent(groupId);
    if (group == nullptr) {
        return 0;
    }
    return ShowRunDialog(kNoId, group->GetId(), group->GetTrackId());
}

// Offers the event's groups that are not deleted in a menu at the cursor and starts a new run in
// the one picked. Ids and names are copied beforehand, so nothing points into the store while the
// menu is open.
bool CDialogLib::NewRunWithGroupMenu(uint32_t eventId) {
    Cevent* event = m_rmComm->FindEvent(eventId);
    if (event == nullptr) {
        return false;
    }
    std::vector<std::pair<uint32_t, std::string>> groups;
    for (Cevent* each = m_rmComm->GetFirstEvent(); each != nullptr;
         each = m_rmComm->GetNextEvent()) {
        if (each->GetParentId() == eventId && !each->IsDeleted()) {
            groups.emplace_back(each->GetId(), each->GetEventName());
        }
    }
    CZelMenu menu;
    menu.AppendItem(CLanguages::CurrentText("lgLabel_Select_Group"), MF_STRING,
                    kSelectGroupCommand);
    menu.AppendItem({}, MF_SEPARATOR, 0);
    // A group's command is the first command plus its place in the list, so the third group gets
    // kFirstGroupCommand + 2.
    for (size_t index = 0; index < groups.size(); ++index) {
        menu.AppendItem(groups[index].second, MF_STRING,
                        kFirstGroupCommand + static_cast<uint32_t>(index));
    }
    const QPoint cursor = QCursor::pos();
    const uint32_t command = menu.TrackPopupMenu(m_owner, ZPoint{cursor.x(), cursor.y()});
    // The lower bound is tested first because the subtraction is unsigned and would wrap to a
    // large number. With three groups, offsets 0 to 2 are accepted and 3 is turned away.
    if (command < kFirstGroupCommand || command - kFirstGroupCommand >= groups.size()) {
        return false;
    }
    // The group may have gone while the menu was open.
    NewRun(groups[command - kFirstGroupCommand].first);
    // True means a group was picked, even if the run dialog was then cancelled or the group was no
    // longer found.
    return true;
}

int CDialogLib::EditRun(uint32_t runId) {
    CRun* run = m_rmComm->FindRun(runId);
    if (run == nullptr) {
        return 0;
    }
    // A run may have no track; the dialog then gets kNoId instead.
    const CBaseTrack* track = run->GetTrack();
    return ShowRunDialog(run->GetId(), run->GetEventId(),
                         track != nullptr ? track->GetId() : kNoId);
}

int CDialogLib::EditRunDefaults() {
    CRun* defaults = m_rmComm->GetDefaultRun();
    if (defaults == nullptr) {
        return 0;
    }
    return ShowRunDialog(defaults->GetId(), kNoId, kNoId);
}

// Runs the wizard again for as long as the operator asks for another group. Each round is a new
// dialog with the same arguments, so nothing entered in one round is carried over by the dialog
// object. A wizard that cannot be made ends the loop.
void CDialogLib::NewGroupWizard(uint32_t eventId) {
    DialogArgs args = Args();
    args.id = eventId;
    for (;;) {
        std::unique_ptr<IFactoryDialog> wizard =
            CDialogFactory::CreateDialog("CGroupWizardDialog", args);
        if (!wizard) {
            return;
        }
        wizard->DoModal();
        if (!wizard->IsAgainRequested()) {
            return;
        }
    }
}

int CDialogLib::EditGroup(uint32_t groupId) {
    Cevent* group = m_rmComm->FindEvent(groupId);
    if (group == nullptr) {
        return 0;
    }
    return ShowOn("CGroupDialog", group->GetId());
}

int CDialogLib::CopyGroupWizard(uint32_t eventId) {
    return ShowOn("CCopyGroupWizardDialog", eventId);
}

// Prepare decides before anything is changed: an unknown id ends silently, a refusal shows its
// reason with only an OK button, and otherwise the operator is asked. Apply runs only after a Yes.
void CDialogLib::DeleteEventOrGroup(uint32_t id) {
    const EventDeletion::Plan plan = EventDeletion::Prepare(*m_rmComm, id);
    if (plan.verdict == EventDeletion::Verdict::kNotFound) {
        return;
    }
    if (plan.verdict == EventDeletion::Verdict::kRefused) {
        Ask(EventDeletion::RefusalText(plan), EventDeletion::RefusalCaption(),
            MB_OK | MB_ICONWARNING);
        return;
    }
    if (Ask(EventDeletion::QuestionText(plan), EventDeletion::QuestionCaption(plan),
            kConfirmDelete) != IDYES) {
        return;
    }
    EventDeletion::Apply(*m_rmComm, id);
}

// Merges.

void CDialogLib::RepeatMergeWizard(uint32_t eventId, bool easy) {
    DialogArgs args = Args();
    args.flag = easy ? 1 : 0;
    args.eventId = eventId;
    args.id = kNoId;
    for (;;) {
        std::unique_ptr<IFactoryDialog> wizard = CDialogFactory::CreateDialog("CMergeDialog", args);
        if (!wizard) {
            return;
        }
        wizard->DoModal();
        if (!wizard->IsAgainRequested()) {
            return;
        }
    }
}

// The result is 1 whatever the operator did in the wizard, so it does not tell whether a merge was
// made.
int CDialogLib::NewMerge(uint32_t eventId, bool easy) {
    RepeatMergeWizard(eventId, easy);
    return 1;
}

// Edits one merge in the full mode, then, if the operator asks for another, goes over to new
// merges of the same event in the easy mode.
void CDialogLib::EditMerge(uint32_t mergeId) {
    DialogArgs args = Args();
    args.flag = 0;
    args.id = mergeId;
    // If the merge is not found, the event stays kNoId and the wizard is opened all the same.
    if (CMerge* merge = m_rmComm->FindMerge(mergeId)) {
        args.eventId = merge->GetEventId();
    }
    std::unique_ptr<IFactoryDialog> wizard = CDialogFactory::CreateDialog("CMergeDialog", args);
    if (!wizard) {
        return;
    }
    wizard->DoModal();
    if (!wizard->IsAgainRequested()) {
        return;
    }
    // Looked up again, because the merge may have gone while the wizard was open; the repetition
    // needs its event.
    CMerge* merge = m_rmComm->FindMerge(mergeId);
    if (merge != nullptr) {
        RepeatMergeWizard(merge->GetEventId(), true);
    }
}

void CDialogLib::DeleteMerge(uint32_t mergeId) {
    CMerge* merge = m_rmComm->FindMerge(mergeId);
    if (merge == nullptr) {
        return;
    }
    const CLanguages* languages = CLanguages::Current();
    // Without a language table the key itself is shown, so the question is still asked.
    std::string text = languages != nullptr
                           ? languages->FormatText("lgMsgGeneral_Delete_Merge", merge->GetName())
                           : std::string("lgMsgGeneral_Delete_Merge");
    // A merge that has results gets a second paragraph warning that they go too.
    if ((merge->GetFlags() & kMergeHasResults) != 0) {
        text += "\r\n\r\n" + CLanguages::CurrentText("lgMsgWarning_This_Delete_the_Results");
    }
    if (Ask(text, CLanguages::CurrentText("lgTitle_Confirm_Merge_Delete"), kConfirmDelete) !=
        IDYES) {
        return;
    }
    // The merge is fetched again by its id after the question, as the pointer found earlier may no
    // longer hold once the message box has been open.
    if (CModifyMerge* change = m_rmComm->ModifyMerge(mergeId)) {
        // The bit is added to the flags already there: 0x4 becomes 0x5, so the results mark is
        // kept.
        change->SetFlags(static_cast<uint8_t>(change->GetFlags() | kDeletedFlag));
        m_rmComm->CommitChanges(0, 0);
    }
}

// Starting grids.

uint32_t CDialogLib::RunStartingGridWizard(uint32_t id, const std::any& gridSource) {
    DialogArgs args = Args();
    args.id = id;
    args.passThrough = gridSource;
    std::unique_ptr<IFactoryDialog> wizard =
        CDialogFactory::CreateDialog("CStartingGridWizardDialog", args);
    if (!wizard || wizard->DoModal() != IDOK) {
        return kNoId;
    }
    return wizard->GetWorkedId();
}

// Alternates between the grid editor and the wizard. The loop ends when the editor closes without
// a request to go again, or cannot be made.
void CDialogLib::StartingGridEditorLoop(uint32_t id) {
    for (;;) {
        DialogArgs args = Args();
        args.id = id;
        std::unique_ptr<IFactoryDialog> editor =
            CDialogFactory::CreateDialog("CStartingGridDialog", args);
        if (!editor) {
            return;
        }
        editor->DoModal();
        if (!editor->IsAgainRequested()) {
            return;
        }
        // The editor is destroyed before the wizard opens, so the two never exist together and the
        // next round builds an editor that reads the grid anew.
        editor.reset();
        const uint32_t worked = RunStartingGridWizard(id, {});
        // A finished wizard may have moved to another run or merge, and the editor follows it.
        // After a cancel the editor opens again on the id it had.
        if (worked != kNoId) {
            id = worked;
        }
    }
}

// Chooses between editor and wizard. A run that is not found, or one whose grid was created and
// has competitors, goes straight to the editor. A merge, or a run without such a grid, goes
// through the wizard first.
void CDialogLib::OpenStartingGrid(uint32_t id) {
    if (!IsMergeId(id)) {
        CRun* run = m_rmComm->FindRun(id);
        if (run == nullptr) {
            StartingGridEditorLoop(id);
            return;
        }
        // Both conditions are needed: a run marked as created but with no competitors is sent to
        // the wizard.
        if (run->GetExtraSettings().HasValue("StartingGridCreated") &&
            m_rmComm->GetCompetitorCount(id) > 0) {
            StartingGridEditorLoop(id);
            return;
        }
    }
    // The editor follows only if the wizard finished on this same id. A cancel gives kNoId and
    // ends here, and so does a wizard that worked on another id.
    if (RunStartingGridWizard(id, {}) == id) {
        StartingGridEditorLoop(id);
    }
}

// Unlike OpenStartingGrid, this always starts with the wizard and then opens the editor on the id
// passed in, even after a cancel.
void CDialogLib::StartingGridWizard(uint32_t id, const std::any& gridSource) {
    RunStartingGridWizard(id, gridSource);
    StartingGridEditorLoop(id);
}

// Points.

int CDialogLib::ShowPointsWizard(const std::any& selectedItem) {
    // No record id is given; the item selected by the caller travels in the pass-through value.
    return ShowOn("CPointsDialog", kNoId, selectedItem);
}

int CDialogLib::ShowPointsSchemesDialog() {
    return Show("CPointSchemesDialog", Args());
}

std::string CDialogLib::ExportPoints(uint32_t itemId) {
    DialogArgs args = Args();
    args.id = itemId;
    // Selects the wizard's document mode. ExportPointsDialog opens the same class with the flag
    // left at 0.
    args.flag = 1;
    std::unique_ptr<IFactoryDialog> wizard =
        CDialogFactory::CreateDialog("CExportPointsDialog", args);
    if (!wizard) {
        return {};
    }
    wizard->DoModal();
    // The text is fetched while the wizard still exists, and whichever button closed it. An empty
    // string also comes back when the wizard could not be made.
    return wizard->GetResultText();
}

int CDialogLib::ExportPointsDialog(uint32_t itemId) {
    return ShowOn("CExportPointsDialog", itemId);
}

// Import and export.

int CDialogLib::ImportCompetitors(uint32_t ownerId) {
    return ShowOn("CImportCompetitorDialog", ownerId);
}

int CDialogLib::ImportFederationCompetitors(uint32_t eventId) {
    return ShowOn("CImportKNSBDialog", eventId);
}

int CDialogLib::ExportCompetitors(uint32_t ownerId, const std::any& context) {
    return ShowOn("CExportCompetitorDialog", ownerId, context);
}

int CDialogLib::ImportRunDefinitions(uint32_t eventId) {
    return ShowOn("CImportRunDialog", eventId);
}

int CDialogLib::ExportRunDefinitions(uint32_t eventId) {
    return ShowOn("CExportRunDialog", eventId);
}

int CDialogLib::ShowExportDialog(uint32_t id, const std::any& context) {
    return ShowOn("CExportDialog", id, context);
}

int CDialogLib::ExportLapTimes(uint32_t runId) {
    return ShowOn("CExportLaptimesDialog", runId);
}

// The run is checked first, so the dialog is not opened for one that is gone; the result is then
// 0.
int CDialogLib::ImportPassings(uint32_t runId) {
    CRun* run = m_rmComm->FindRun(runId);
    if (run == nullptr) {
        return 0;
    }
    return ShowOn("CPassingImportDialog", run->GetId());
}

// Online results and settings.

int CDialogLib::ShowUploadDialog(uint32_t eventId, int32_t value) {
    DialogArgs args = Args();
    args.id = eventId;
    // The value is handed to the dialog unchanged and is not interpreted here.
    args.flag = value;
    return Show("CUploadDialog", args);
}

int CDialogLib::ShowUploadSettingsDialog() {
    return Show("CUploadSettingsDialog", Args());
}

int CDialogLib::ShowGeneralSettingsDialog() {
    return Show("CGeneralSettingsDialog", Args());
}

// Printing.

int CDialogLib::PrintTemplate(const CParameters& viewParameters, const std::string& templateName,
                              const std::any& printSource) {
    DialogArgs args = Args();
    // The Pages choice is disabled and the print-to-file box hidden. PD_ENABLEPRINTTEMPLATE is
    // what makes the print dialog use the template id set below.
    args.print.flags =
        PD_NOPAGENUMS | PD_USEDEVMODECOPIES | PD_HIDEPRINTTOFILE | PD_ENABLEPRINTTEMPLATE;
    args.print.minPage = 1;
    // The largest page number the print dialog's 16-bit field can hold, so in effect there is no
    // upper limit.
    args.print.maxPage = 65535;
    args.print.templateId = kPrintTemplate;
    args.text = templateName;
    // Only a pointer is passed. It stays valid because the dialog is modal and is gone before this
    // call returns, so the dialog must not hand it on to anything that lives longer.
    args.parameters = &viewParameters;
    args.passThrough = printSource;
    return Show("CPrintTemplateDialog", args);
}

// The preview works on the print source alone, so it gets no record id.
int CDialogLib::ShowDesignerPreview(const std::any& printSource) {
    return ShowOn("CDesignerPreviewDlg", kNoId, printSource);
}
