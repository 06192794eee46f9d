#pragma once

#include <cstdint>
#include <string>

struct PrintJob;

// A dialog of the editing subsystems as the console's dialog helper runs it: shown modally, then
// asked for the results the helper acts on. A dialog answers only the questions that concern it;
// the others keep their defaults. User interface thread.
class IFactoryDialog {
public:
    // One request queued on the shared competitor editor.
    struct CompetitorRequest {
        // 0 a competitor of a merge, 1 of an event, 2 of a run, 4 a new one in an event or the
        // competitor database, 5 a new one in a run.
        int kind = 0;
        uint32_t ownerId = 0;
        uint32_t competitorId = 0xFFFFFFFFu;
        std::string name;
    };

    virtual ~IFactoryDialog() = default;

    // Runs the dialog modally: IDOK, IDCANCEL or the dialog's own result.
    virtual int DoModal() = 0;

    // After it closed: a wizard asking to be run again (the merge wizard's "again", the group
    // wizard's check box on its finish page), or the starting-grid editor asking for its wizard.
    virtual bool IsAgainRequested() const { return false; }
    // The record the dialog worked on in the end (the starting-grid wizard).
    virtual uint32_t GetWorkedId() const { return 0xFFFFFFFFu; }
    // The text the dialog hands back (the points export wizard in its document mode).
    virtual std::string GetResultText() const { return {}; }

    // The shared editors keep these between showings.
    virtual void AddRequest(const CompetitorRequest& /*request*/) {}
    virtual void SetRunId(uint32_t /*runId*/) {}
    virtual void AddCompetitorId(uint32_t /*competitorId*/) {}

    // The print preview: prints the job on its printer, or shows its preview when asked; true
    // when the job was taken.
    virtual bool Print(const PrintJob& /*job*/, bool /*preview*/) { return false; }
};
