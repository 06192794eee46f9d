#pragma once

#include <any>
#include <cstdint>
#include <string>

class CParameters;

// The console's shared editing, penalty, print and export dialogs as the result lists reach
// them. The administration console's dialog helper implements it and installs itself; the lists
// cannot see the application layer it lives in. User interface thread.
class IResultListDialogs {
public:
    virtual ~IResultListDialogs() = default;

    // Queues an edit of the run's competitor on the shared competitor editor; shown at once when
    // asked, else with the next ShowCompetitorDialog.
    virtual bool EditCompetitorInRun(uint32_t runId, uint32_t competitorId, bool show) = 0;
    virtual bool ShowCompetitorDialog() = 0;
    // Adds the competitor to the shared penalty editor's list; shown at once when asked.
    virtual int PreparePenaltyDialog(uint32_t runId, uint32_t competitorId, bool show) = 0;
    virtual int ShowPenaltyDialog(uint32_t runId) = 0;
    // Prints the view of the parameters through the template (empty: the operator chooses).
    virtual int PrintTemplate(const CParameters& viewParameters, const std::string& templateName,
                              const std::any& printSource) = 0;
    virtual int ShowExportDialog(uint32_t id, const std::any& context) = 0;

    // The installed dialogs; null while none is (the commands then do nothing).
    static IResultListDialogs* Current();
    static void SetCurrent(IResultListDialogs* dialogs);
};
