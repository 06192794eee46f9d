#pragma once

#include "console/app/DialogArgs.h"
#include "console/app/IFactoryDialog.h"
#include "console/controls/IResultListDialogs.h"

#include <any>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CDMComm;
class CJ6DataComm;
class CMain;
class CParameters;
class CRMComm;
class CWFComm;
class QWidget;
class ZImageList;

// The one place through which the administration console opens its editing dialogs: pages,
// lists and trees call an operation with the ids of the records concerned; the helper makes the
// dialog (CDialogFactory), hands it the connection's clients, runs it modally and, for deletions,
// asks the operator and commits the change through the result-manager client. The competitor
// and penalty editors are shared and keep their queued requests and competitor lists between
// showings; every other dialog is made for the call and gone when it returns. A dialog not built
// acts as cancelled.
//
// One instance per console process, made by the main module when it starts. User interface
// thread only.
class CDialogLib : public IResultListDialogs {
public:
    static constexpr int kHeaderBitmap = 10096;
    // The group menu's title item and its first group.
    static constexpr uint32_t kSelectGroupCommand = 31999;
    static constexpr uint32_t kFirstGroupCommand = 32000;
    // The print dialog: no page numbers, the printer's own copies, no print-to-file box, the
    // program's own template.
    static constexpr unsigned PD_NOPAGENUMS = 0x8;
    static constexpr unsigned PD_ENABLEPRINTTEMPLATE = 0x4000;
    static constexpr unsigned PD_USEDEVMODECOPIES = 0x40000;
    static constexpr unsigned PD_HIDEPRINTTOFILE = 0x100000;
    static constexpr int kPrintTemplate = 11145;

    // Makes the process's instance (replacing one made before) and its print preview; the
    // instance also serves the result lists' dialogs while it lives.
    static void Create(CMain* main, CRMComm* rmComm, CWFComm* wfComm, CDMComm* dmComm,
                       CJ6DataComm* j6Comm);
    static void Destroy();
    // The process's instance, or null.
    static CDialogLib* Get();

    CDialogLib(CMain* main, CRMComm* rmComm, CWFComm* wfComm, CDMComm* dmComm,
               CJ6DataComm* j6Comm);
    ~CDialogLib() override;
    CDialogLib(const CDialogLib&) = delete;
    CDialogLib& operator=(const CDialogLib&) = delete;

    void SetHeaderBitmap(int bitmapId) { m_headerBitmap = bitmapId; }
    int GetHeaderBitmap() const { return m_headerBitmap; }
    // The window that owns the message boxes and the group menu (the main window); null: none.
    void SetOwnerWindow(QWidget* owner) { m_owner = owner; }
    // The print preview the print dialogs share; null when printing is not built.
    IFactoryDialog* GetPrintPreview() const { return m_printPreview.get(); }

    // Competitors, through the shared competitor editor. The New operations show it at once;
    // the Edit operations queue their request and show it only with the flag. True when it
    // closed with OK.
    bool NewCompetitorInEvent(uint32_t ownerId, const std::string& name);
    bool NewCompetitorInRun(uint32_t runId, const std::string& name);
    bool EditCompetitorInEvent(uint32_t eventId, uint32_t competitorId, bool show);
    bool EditCompetitorInRun(uint32_t runId, uint32_t competitorId, bool show) override;
    bool EditCompetitorOfMerge(uint32_t mergeId, uint32_t competitorId, bool show);
    bool ShowCompetitorDialog() override;

    // Penalties. The shared penalty editor gathers competitor ids until it is shown.
    int ShowPenaltyDialog(uint32_t runId) override;
    // The modal result when shown, else 0.
    int PreparePenaltyDialog(uint32_t runId, uint32_t competitorId, bool show) override;
    int ShowPenaltiesDialog(uint32_t runId);
    int ShowTotalTimePenaltyDialog(uint32_t runId, const std::vector<uint32_t>& competitorIds);
    int ShowAnnouncementsDialog(uint32_t runId);
    // Owner 0x80000000 is the competitor database. True when saved.
    bool ShowClassDialog(const std::string& className, bool add, uint32_t ownerEventId,
                         const ZImageList* classImages);

    // Transponder translations.
    int ShowTranslationsDialog();
    int NewTranslation();
    int EditTranslation(uint32_t translationId);
    // Deletes the translation at once, without asking; nothing when the store has none.
    void SendTranslationCommand(uint32_t translationId);

    // Runs and groups. Operations on a record the store does not hold do nothing (0, false).
    int NewRun(uint32_t groupId);
    // Lets the operator pick one of the event's groups from a menu and adds a run to it; true
    // when a group was picked.
    bool NewRunWithGroupMenu(uint32_t eventId);
    int EditRun(uint32_t runId);
    int EditRunDefaults();
    // Runs the group wizard again while its finish page asks for another group.
    void NewGroupWizard(uint32_t eventId);
    int EditGroup(uint32_t groupId);
    int CopyGroupWizard(uint32_t eventId);
    // Refused while the running run lies under the record; asks the operator; marks the record
    // (and a track no other record uses) deleted.
    void DeleteEventOrGroup(uint32_t id);

    // Merges. NewMerge repeats the wizard while it asks for another; 1.
    int NewMerge(uint32_t eventId, bool easy);
    void EditMerge(uint32_t mergeId);
    // Asks the operator and marks the merge deleted; nothing for an id that names no merge.
    void DeleteMerge(uint32_t mergeId);

    // Starting grids: the wizard where the run has none yet, then the editor, for as long as
    // the editor asks for the wizard.
    void OpenStartingGrid(uint32_t id);
    void StartingGridWizard(uint32_t id, const std::any& gridSource);

    // Points.
    int ShowPointsWizard(const std::any& selectedItem);
    int ShowPointsSchemesDialog();
    // The document the points export wizard builds in its document mode; empty when cancelled.
    std::string ExportPoints(uint32_t itemId);
    int ExportPointsDialog(uint32_t itemId);

    // Import and export. Owner 0x80000000 is the competitor database.
    int ImportCompetitors(uint32_t ownerId);
    int ImportFederationCompetitors(uint32_t eventId);
    int ExportCompetitors(uint32_t ownerId, const std::any& context);
    int ImportRunDefinitions(uint32_t eventId);
    int ExportRunDefinitions(uint32_t eventId);
    int ShowExportDialog(uint32_t id, const std::any& context) override;
    int ExportLapTimes(uint32_t runId);
    int ImportPassings(uint32_t runId);

    // Online results and settings.
    int ShowUploadDialog(uint32_t eventId, int32_t value);
    int ShowUploadSettingsDialog();
    int ShowGeneralSettingsDialog();

    // Printing.
    int PrintTemplate(const CParameters& viewParameters, const std::string& templateName,
                      const std::any& printSource) override;
    int ShowDesignerPreview(const std::any& printSource);

private:
    // The arguments every creator gets: the clients and the header bitmap.
    DialogArgs Args() const;
    // Makes and runs the dialog; IDCANCEL when it is not built.
    int Show(const std::string& className, const DialogArgs& args);
    // The same for a dialog on one record, with a value passed through.
    int ShowOn(const std::string& className, uint32_t id, const std::any& passThrough = {});
    // The shared editors, made on first use; null (logged) while not built.
    IFactoryDialog* CompetitorEditor();
    IFactoryDialog* PenaltyEditor();
    bool QueueCompetitorRequest(int kind, uint32_t ownerId, uint32_t competitorId,
                                const std::string& name, bool show);
    int ShowRunDialog(uint32_t runId, uint32_t groupId, uint32_t trackId);
    // The merge wizard for a new merge of the event, again while it asks for another.
    void RepeatMergeWizard(uint32_t eventId, bool easy);
    // Shows the starting-grid wizard on the id; the id it worked on after OK, else kNoId.
    uint32_t RunStartingGridWizard(uint32_t id, const std::any& gridSource);
    void StartingGridEditorLoop(uint32_t id);
    int Ask(const std::string& text, const std::string& caption, unsigned style);

    CMain* m_main;
    CRMComm* m_rmComm;
    CDMComm* m_dmComm;
    CWFComm* m_wfComm;
    CJ6DataComm* m_j6Comm;
    std::unique_ptr<IFactoryDialog> m_competitorEditor;
    std::unique_ptr<IFactoryDialog> m_penaltyEditor;
    std::unique_ptr<IFactoryDialog> m_printPreview;
    int m_headerBitmap = 0;
    QWidget* m_owner = nullptr;
};
