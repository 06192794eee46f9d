/*
 * Owns the eleven page models and drives them as a group through their common interface. Read
 * prepares every page and has to come before Ok, since a page may settle there whether it can be
 * changed. Ok makes two passes, validation and then application, and commits once at the end.
 */
#include "console/setup/GeneralSettingsModel.h"

#include "console/setup/CameraPageModel.h"
#include "console/setup/DisplayUnitsPageModel.h"
#include "console/setup/FieldNamesPageModel.h"
#include "console/setup/IOEventsPageModel.h"
#include "console/setup/J6SwitchesPageModel.h"
#include "console/setup/OvalDefaultsPageModel.h"
#include "console/setup/RunDefaultsPageModel.h"
#include "console/setup/StartingGridPageModel.h"
#include "console/setup/TimingRulesPageModel.h"
#include "console/setup/TransponderUsagePageModel.h"
#include "console/setup/WarningLevelsPageModel.h"
#include "core/comm/RMComm.h"

GeneralSettingsModel::GeneralSettingsModel(CRMComm& rmComm, CJ6DataComm* j6Comm, CDMComm* dmComm,
                                           CConversionHelper* converter, bool remoteConsole)
    : m_rmComm(rmComm),
      m_fieldNames(std::make_unique<FieldNamesPageModel>(rmComm)),
      m_timing(std::make_unique<TimingRulesPageModel>(rmComm, remoteConsole)),
      m_runDefaults(std::make_unique<RunDefaultsPageModel>(rmComm)),
      m_grid(std::make_unique<StartingGridPageModel>(rmComm)),
      m_oval(std::make_unique<OvalDefaultsPageModel>(rmComm)),
      m_transponder(std::make_unique<TransponderUsagePageModel>(rmComm)),
      m_display(std::make_unique<DisplayUnitsPageModel>(converter)),
      m_j6(std::make_unique<J6SwitchesPageModel>(j6Comm)),
      m_io(std::make_unique<IOEventsPageModel>(dmComm)),
      m_camera(std::make_unique<CameraPageModel>(rmComm)),
      m_levels(std::make_unique<WarningLevelsPageModel>(rmComm)) {
    // Indexed by page key, so the order must match the Page enum. The pointers do not own; the
    // unique_ptr members do.
    m_pages = {m_fieldNames.get(), m_timing.get(),      m_runDefaults.get(), m_grid.get(),
               m_oval.get(),       m_transponder.get(), m_display.get(),     m_j6.get(),
               m_io.get(),         m_camera.get(),      m_levels.get()};
}

// Defined here because destroying the unique_ptr members needs the complete page types, which the
// header only declares.
GeneralSettingsModel::~GeneralSettingsModel() = default;

void GeneralSettingsModel::Read() {
    for (SettingsPageModel* page : m_pages) {
        page->Read();
    }
    m_current = kGeneral;
}

bool GeneralSettingsModel::ShowPage(int key) {
    if (key < 0 || key >= kPageCount || key == m_current) {
        return false;
    }
    m_current = key;
    return true;
}

bool GeneralSettingsModel::OnCommand(uint32_t command) {
    if (command < kFirstCommand || command >= kFirstCommand + kPageCount) {
        return false;
    }
    // The result is ignored: the command of the page already shown changes nothing but still
    // counts as handled.
    ShowPage(static_cast<int>(command - kFirstCommand));
    return true;
}

std::optional<SettingsRefusal> GeneralSettingsModel::Ok() {
    for (int key = 0; key < kPageCount; ++key) {
        // The first refusal in key order wins, not in pane order: if Timing (1) and J6 (7) both
        // refuse, Timing is shown although J6 stands above it.
        if (std::optional<SettingsRefusal> refusal = m_pages[key]->Validate()) {
            refusal->page = key;
            m_current = key;
            return refusal;
        }
    }
    for (SettingsPageModel* page : m_pages) {
        page->Apply();
    }
    // The commit follows the last Apply so that it covers the modifications queued by all pages.
    m_rmComm.CommitChanges(0, 0);
    return std::nullopt;
}

void GeneralSettingsModel::Cancel() {
    for (SettingsPageModel* page : m_pages) {
        page->Discard();
    }
}
