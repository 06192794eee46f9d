#pragma once

#include "console/setup/SettingsPageModel.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>

class CConversionHelper;
class CDMComm;
class CJ6DataComm;
class CRMComm;
class CameraPageModel;
class DisplayUnitsPageModel;
class FieldNamesPageModel;
class IOEventsPageModel;
class J6SwitchesPageModel;
class OvalDefaultsPageModel;
class RunDefaultsPageModel;
class StartingGridPageModel;
class TimingRulesPageModel;
class TransponderUsagePageModel;
class WarningLevelsPageModel;

// The rules of the general settings dialog: eleven pages of system-wide settings by key, one of
// them shown. OK asks every page to validate before any applies: the first refusal shows its
// page with its message and nothing is sent; when all accept, every page applies in key order
// and the queued field modifications are committed. Cancel sends nothing and drops what the
// pages queued. User interface thread.
class GeneralSettingsModel {
public:
    enum Page {
        kGeneral,
        kTiming,
        kRunDefaults,
        kStartingGrid,
        kOvalDefaults,
        kTransponder,
        kDisplay,
        kJ6,
        kIOEvents,
        kCamera,
        kWarningLevels,
        kPageCount
    };
    static constexpr uint32_t kFirstCommand = 34000;
    // The tasks' order in the pane.
    static constexpr std::array<int, kPageCount> kTaskOrder = {
        kGeneral,      kJ6,          kTiming,   kRunDefaults, kDisplay,      kStartingGrid,
        kOvalDefaults, kTransponder, kIOEvents, kCamera,      kWarningLevels};
    // The task caption key of each page, by key.
    static constexpr const char* kCaptionKeys[kPageCount] = {"lgLabel_General",
                                                             "lgLabel_Timing",
                                                             "lgLabel_RunDefaults",
                                                             "lgLabel_StartingGrid",
                                                             "lgLabel_OvalDefaults",
                                                             "razavLabel_Transponder_Settings",
                                                             "lgLabel_DisplaySettings",
                                                             "lgLabel_J6_Settings",
                                                             "lgLabel_IOEvents_Settings",
                                                             "lgLabel_Camera_Integration",
                                                             "razavLabel_Warning_Level_Settings"};

    // The J6, decoder manager and unit converter may be null. `remoteConsole`: this console
    // runs on another computer than the server.
    GeneralSettingsModel(CRMComm& rmComm, CJ6DataComm* j6Comm, CDMComm* dmComm,
                         CConversionHelper* converter, bool remoteConsole);
    ~GeneralSettingsModel();

    // Every page reads the mirrors; page 0 becomes current.
    void Read();

    SettingsPageModel& GetPage(int key) const { return *m_pages.at(key); }
    FieldNamesPageModel& FieldNames() const { return *m_fieldNames; }
    TimingRulesPageModel& TimingRules() const { return *m_timing; }
    RunDefaultsPageModel& RunDefaults() const { return *m_runDefaults; }
    StartingGridPageModel& StartingGrid() const { return *m_grid; }
    OvalDefaultsPageModel& OvalDefaults() const { return *m_oval; }
    TransponderUsagePageModel& Transponder() const { return *m_transponder; }
    DisplayUnitsPageModel& DisplayUnits() const { return *m_display; }
    J6SwitchesPageModel& J6() const { return *m_j6; }
    IOEventsPageModel& IOEvents() const { return *m_io; }
    CameraPageModel& Camera() const { return *m_camera; }
    WarningLevelsPageModel& WarningLevels() const { return *m_levels; }

    int GetCurrentPage() const { return m_current; }
    // True when the page changed; a key without a page changes nothing.
    bool ShowPage(int key);
    // A task's command: shows the page of key command - 34000; false for any other command.
    bool OnCommand(uint32_t command);

    // OK: the first refusal (its page now current), or nothing when every page applied and the
    // changes were committed.
    std::optional<SettingsRefusal> Ok();
    void Cancel();

private:
    CRMComm& m_rmComm;
    std::unique_ptr<FieldNamesPageModel> m_fieldNames;
    std::unique_ptr<TimingRulesPageModel> m_timing;
    std::unique_ptr<RunDefaultsPageModel> m_runDefaults;
    std::unique_ptr<StartingGridPageModel> m_grid;
    std::unique_ptr<OvalDefaultsPageModel> m_oval;
    std::unique_ptr<TransponderUsagePageModel> m_transponder;
    std::unique_ptr<DisplayUnitsPageModel> m_display;
    std::unique_ptr<J6SwitchesPageModel> m_j6;
    std::unique_ptr<IOEventsPageModel> m_io;
    std::unique_ptr<CameraPageModel> m_camera;
    std::unique_ptr<WarningLevelsPageModel> m_levels;
    std::array<SettingsPageModel*, kPageCount> m_pages{};
    int m_current = kGeneral;
};
