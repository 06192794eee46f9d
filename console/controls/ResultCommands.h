#pragma once

#include <any>
#include <cstdint>
#include <string>
#include <vector>

class CParameters;
class CRMComm;
class IMessageBox;
class IResultListDialogs;
class QWidget;

// The competitor commands of a run's result lists, on the selected rows' record ids. A command
// changes records only through modification records and one commit at its end; the lists show
// the change when the server's update comes back. Widget-free apart from the owner window the
// question box is shown over. User interface thread.
class ResultCommands {
public:
    // None is owned; dialogs may be null (the dialog commands then do nothing).
    ResultCommands(CRMComm& comm, uint32_t runId, IResultListDialogs* dialogs)
        : m_comm(comm), m_runId(runId), m_dialogs(dialogs) {}

    // Sets the status on every row's competitor that has a modification record, then commits.
    void SetStatus(const std::vector<int32_t>& rowIds, uint8_t status);
    // Queues an edit of each row's competitor the run has, then shows the editor once.
    void Edit(const std::vector<int32_t>& rowIds);
    // Asks the operator; unless the answer is No marks each row's competitor deleted and commits.
    // True when the competitors were deleted.
    bool Remove(const std::vector<int32_t>& rowIds, IMessageBox& messageBox, QWidget* owner);
    // Adds each row's competitor the run has to the penalty editor, then shows it once.
    void Penalties(const std::vector<int32_t>& rowIds);
    // Prints through the template with the view parameters.
    void Print(const CParameters& parameters, const std::string& templateName,
               const std::any& printSource);
    void Export(const std::any& context);

protected:
    CRMComm& m_comm;
    uint32_t m_runId;
    IResultListDialogs* m_dialogs;
};
