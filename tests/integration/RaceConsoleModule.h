#pragma once

#include "core/comm/RMCommObserver.h"
#include "core/comm/RMLapViewObserver.h"
#include "core/foundation/LargeBlockAllocator.h"
#include "core/kernel/BaseModule.h"
#include "core/model/CompetitorsObserver.h"
#include "core/model/DMCommObserver.h"
#include "core/model/MergeRowsObserver.h"
#include "server/replay/RaceCase.h"
#include "tests/integration/ViewPrinter.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class CDMComm;
class CRMComm;
class CRMLapView;
class CRMLapViewRow;
struct RMLapRow;

// The operator of a race console: the console module of the race console program. Through the
// result manager's client (its store) it sets up the track, event, run, settings and
// competitors of a race case, starts and stops the run, sends flags and manual passings as rows
// of the run's lap view, and follows that view; through the decoder manager's client it
// connects the appliance, puts its loops on the case's timelines and restores the passings the
// appliance held while no server took them.
//
// It is driven by text commands (kText messages, one command each):
//   setup <race case file> <start instant>  the case's clock start is that instant (universal
//                                            time in microseconds, the appliance's clock)
//   resume <race case file> <start instant> the same, for a race set up before (a console
//                                            started again): its run is looked up and followed
//   appliance <loop>:<timeline>[:<photocell input>] ...
//   start | stop
//   flag <case time> <flag kind> <finish kind>
//   manual <case time> <timeline>
//   restore                                 the held passings the run lacks
//   dump                                    every row of the lap view in time order, each as
//                                            "row dump <index> ...", then "dump-done <count>"
//   rows <count>                            "rows-done <count>" once the lap view holds that
//                                            many rows in its order; it waits beside the
//                                            other commands (a later one replaces it)
//   held                                    the same for the rows the view holds without a
//                                            time (a photocell passing waiting for its
//                                            transponder), as "row held <index> ...", then
//                                            "held-done <count>"
//   merge                                   the race merge over the run calculated (made
//                                            first when there is none) and opened: each of
//                                            its published rows in order as "merge-row <index>
//                                            <position> <competitor id> <laps> <total time>
//                                            <best lap>", then "merge-done <count>"
//   competitors                             "competitors-done run <run flags> <id>=<status> ..."
//                                            for the run and each of its competitors
//   view <name> [<key>=<value>,...]          subscribes the server's table view of the name
//                                            with the parameters ("view-done <name> <view
//                                            id>"), then writes every update of it as lines
//                                            (ViewPrinter)
//   unview <name>                           ends that subscription ("unview-done <name>")
//   recalculate                             asks the result manager to recalculate every run,
//                                            as the console does when a track's setup dialog
//                                            closes ("recalculate-done at <sending time>")
// Each command ends with a line "<command>-done ..." or "<command>-failed <why>". Every lap
// message of the result manager is written as "message <id> run <run id> rows <ids...> at
// <receipt time>" and every row it adds or changes as "row <added|changed|removed> ...", times
// given back on the case's clock (see RowLine), so that a test can compare them with the case;
// a lap view that goes writes "lap-view-gone" (it is opened again when the run is back);
// every change of the run's competitors writes "competitor <id> <number> status <status>
// position <start position> points <points>" for each of them; every live passing the decoder
// manager reports, "live <transponder> <time> at <receipt time>".
//
// Threads: everything runs on the container's thread; the line sink takes lines from it.
class CRaceConsoleModule : public CBaseModule,
                           public CRMCommObserver,
                           public CRMLapViewObserver,
                           public CDMCommObserver,
                           public CCompetitorsObserver,
                           public CMergeRowsObserver {
public:
    static constexpr uint16_t kModuleId = 0x0038;
    static constexpr const char* kName = "Main Module";

    using LineSink = std::function<void(std::string_view line)>;

    explicit CRaceConsoleModule(LineSink sink);
    ~CRaceConsoleModule() override;

    std::unique_ptr<CMessage> HandleMessage(CMessage& message) override;
    void NotifyClients(const CMessage& message, uint32_t flag) override;
    void OnStart() override;
    void OnModuleInfo(uint16_t moduleId, uint32_t processId, ComputerId computerId,
                      uint32_t active) override;

    // CRMCommObserver
    void OnDataReady() override;
    // CRMLapViewObserver
    void OnRowsRefreshed(CRMLapView* view) override;
    void OnRowsAdded(CRMLapView* view, const std::vector<CRMLapViewRow*>& rows) override;
    void OnRowsChanged(CRMLapView* view, const std::vector<CRMLapViewRow*>& rows) override;
    void OnRowsRemoved(CRMLapView* view, const std::vector<CRMLapViewRow*>& rows) override;
    // The run's view is gone (the server was lost, or the run left the store): it is opened
    // again once the store holds the run, and says so with "lap-view-gone".
    void OnLapViewGone(CRMLapView* view) override;
    // CDMCommObserver
    void OnHistoricalPassings() override;
    void OnPassings(const std::vector<CBasePassing>& passings) override;
    void OnConnectionState(uint32_t state) override;
    // CCompetitorsObserver
    void OnCompetitorsChanged(int32_t kind, CCompetitorsSubject* subject,
                              int64_t requestNumber) override;
    // CMergeRowsObserver
    void OnMergeRowsChanged(int32_t kind, CMergeRowsSubject* subject,
                            int64_t requestNumber) override;

    // The words of a row as the program writes them: row id, competitor id (-1 none),
    // transponder number (-1 none), kind, lap, leader laps, lap time, passing time, elapsed
    // time, flag word in hexadecimal, timeline, photocell time. Times of day are on the case's
    // clock, "-" where the row has none.
    std::string RowLine(const RMLapRow& row) const;

private:
    // Arrays of a megabyte or more (a long run's lap list) go in huge pages.
    static constexpr size_t kLargeLine = 1024 * 1024;

    // A step of a command: it does its work once its condition holds and says so; the steps
    // of the commands run in order, each after the previous one is done.
    struct Step {
        std::string command;
        std::function<bool()> run;
    };

    void Execute(const std::string& command);
    void Advance();
    void Queue(const std::string& command, std::function<bool()> run);
    void Fail(const std::string& command, const std::string& why);

    // Sets the case's race up, or with resume finds the run set up before.
    void Setup(const std::string& caseFile, int64_t startUtc, bool resume);
    // Opens the lap view and the competitors of the case's run; false until the store holds it.
    bool OpenRun();
    // Lets go of the run followed before, as a console does when the operator turns to another:
    // its lap view is closed on the server and its competitors given back.
    void LeaveRun();
    // Opens the run's lap view again when it went while the run was followed.
    void ReopenLapView();
    void ConnectAppliance(const std::vector<std::string>& mappings);
    void StartOrStop(bool start);
    void SendFlag(int64_t caseTime, uint32_t flag, uint32_t finish);
    void SendManual(int64_t caseTime, uint32_t timeline);
    void Restore();
    void Dump();
    void DumpHeld();
    // Says so when the lap view holds the awaited number of rows.
    void CheckAwaitedRows();
    void Competitors();
    // Asks for the race merge over the run (made on the first call) to be calculated, opens it
    // and writes its published rows.
    void Merge();
    void RecalculateAll();
    uint32_t FindMergeId() const;
    // Subscribes the table view and writes its updates; ends the subscription.
    void WatchView(const std::string& name, const std::string& parameters);
    void UnwatchView(const std::string& name);

    // A time of day of the case on the server's clock, and back.
    int64_t ServerTime(int64_t caseTime) const;
    std::string CaseTime(int64_t serverTime) const;
    uint32_t FindTrackId() const;
    uint32_t FindEventId() const;
    uint32_t FindRunId() const;
    void WriteRows(const char* what, const std::vector<CRMLapViewRow*>& rows);
    void WriteLapMessage(CMessage& message);

    LineSink m_sink;
    std::unique_ptr<CRMComm> m_rm;
    std::unique_ptr<CDMComm> m_dm;
    std::deque<Step> m_steps;
    bool m_dataReady = false;
    bool m_competitorsLoaded = false;
    RaceCase m_case;
    std::string m_names;  // the name the case's track, event and run carry
    int64_t m_startUtc = 0;
    uint32_t m_runId = 0;
    CRMLapView* m_lapView = nullptr;
    // Every row id a lap message named, ascending: the view keeps rows without a time out of
    // its order. A long run's list names a million: one array, no node each, in huge pages as
    // the console's own rows are.
    std::vector<uint32_t, CLargeBlockAllocator<uint32_t, kLargeLine>> m_receivedRows;
    // The line of a lap message, kept for the next: a long run's list makes one of megabytes.
    std::vector<char, CLargeBlockAllocator<char, kLargeLine>> m_lapLine;
    std::optional<size_t> m_awaitedRows;
    // The race merge's rows came since its calculation was asked for.
    bool m_mergeRowsArrived = false;
    bool m_historicalArrived = false;
    uint32_t m_connectionState = 0;
    // The table views watched, by name: the view's id and what writes its updates.
    std::map<std::string, std::pair<int32_t, std::unique_ptr<ViewPrinter>>> m_watchedViews;
};
