#pragma once

#include <array>
#include <cstdint>
#include <vector>

class CBaseCompetitor;
class CModifyCompetitor;
class CRMComm;
class IMessageBox;
struct CompetitorEditRequest;
struct CompetitorEntry;

// The competitor editor's save: the fields as typed become a modification of the competitor's
// own list, and copies of it go to the competitor database, the group and the group's unfinished
// runs as the option boxes say, the counterparts found by car registration. Everything goes to
// the server in one commit. Finished runs are never touched. User interface thread.
class CompetitorSaver {
public:
    // The editor's option boxes; a box counts when it is checked, shown or not.
    struct Options {
        bool addToDatabase = true;
        bool addToGroup = true;
        bool addToRuns = false;
        bool updateDatabase = true;
        bool updateGroup = true;
        bool updateRuns = false;
    };
    // The server's transponder usage as the editor read it when it opened.
    struct Usage {
        bool mainTransponder = false;  // the "Main" radios choose the counted transponder
        bool team = false;             // each driver carries a transponder of their own
    };
    enum class Result {
        kSaved,
        kGone,     // the list or the competitor is gone: told, nothing sent
        kNotSent,  // the commit could not be sent: nothing stays queued
    };

    // Neither reference is owned.
    CompetitorSaver(CRMComm& comm, IMessageBox& box);

    // Saves the request's competitor and commits. A new competitor's class is left in the
    // request for the next one.
    Result SaveEntry(CompetitorEditRequest& request, const CompetitorEntry& entry,
                     const Options& options, Usage usage);

    // Into a competitor's record, or a merge row's.
    void StoreFields(CBaseCompetitor& record, CompetitorEditRequest& request,
                     const CompetitorEntry& entry, Usage usage);
    void StoreTransponders(CBaseCompetitor& record, const CompetitorEntry& entry, Usage usage);
    // The three fields' codes without repeats: a second equal to the first or third goes, a third
    // equal to the first goes, and a lone third moves up to second place.
    static std::array<uint32_t, 3> Deduplicate(std::array<uint32_t, 3> codes);

    void ApplyOptions(const CompetitorEditRequest& request, const CModifyCompetitor& record,
                      const Options& options);
    void UpdateDatabase(const CModifyCompetitor& record);
    void UpdateGroup(uint32_t runId, const CModifyCompetitor& record);
    void UpdateRuns(uint32_t groupId, uint32_t excludedRunId, const CModifyCompetitor& record);
    // A new competitor of the group. Other holders of its transponder are left as they are:
    // nothing changed, nothing sent.
    void AddToGroup(uint32_t groupId, const CModifyCompetitor& record);

    // The runs of the group that are not finished, in the store's order; not the default run.
    std::vector<uint32_t> UnfinishedRunsOf(uint32_t groupId);
    // The group of a run; 0 when the run is not found.
    uint32_t GroupOfRun(uint32_t runId);

private:
    Result Gone();
    Result Commit();
    void NewCopy(uint32_t ownerId, const CModifyCompetitor& record);
    void ModifyCopy(uint32_t ownerId, const CBaseCompetitor& held, const CModifyCompetitor& record);

    CRMComm& m_comm;
    IMessageBox& m_box;
};
