#pragma once

#include "core/comm/VxViewObserver.h"
#include "core/model/CompetitorsObserver.h"
#include "core/model/MergeRowsObserver.h"

#include <cstdint>
#include <string>

class Cevent;
class CMerge;
class CRMComm;
class CRun;
class CXmlDocument;

// The points of one run or one merge as a round document, the form the championship reads a
// round from (Championship::CRound::ReadXml): for a run its result view's positions and points;
// for a merge either every source's cell (while the merge has no points of its own) or the
// merge's own points with their correction.
//
// The document is built once, when the result view's first complete rows arrive. In file mode
// it is then written to the chosen file, whole or not at all; in document mode it is only held
// for the caller. While the export observes the run's competitors and the merge's rows, the
// store keeps them loaded.
//
// Used on the console's user-interface thread, where the view's notifications arrive.
class CExportPoints : public CVxViewObserver,
                      public CCompetitorsObserver,
                      public CMergeRowsObserver {
public:
    static constexpr uint32_t kMergeFlag = 0x20000000;
    static constexpr uint32_t kNoId = 0xFFFFFFFFu;
    // The profile's entry of the folder of the last file written.
    static constexpr const char* kProfileSection = "ExportPoints";
    static constexpr const char* kLastPathEntry = "LastPath";

    CExportPoints();
    // Detaches from the view and from the records.
    ~CExportPoints() override;
    CExportPoints(const CExportPoints&) = delete;
    CExportPoints& operator=(const CExportPoints&) = delete;

    void SetComm(CRMComm* comm) { m_comm = comm; }
    // A run, or a merge told apart by its id's flag.
    void SetId(uint32_t id) { m_id = id; }
    uint32_t GetId() const { return m_id; }
    void SetFileName(const std::string& path) { m_fileName = path; }
    const std::string& GetFileName() const { return m_fileName; }
    // Document mode: the document is held for the caller and no file is written.
    void SetDocumentOnly(bool documentOnly) { m_documentOnly = documentOnly; }
    bool IsDocumentOnly() const { return m_documentOnly; }

    // Whether the store holds the run or merge.
    bool Exists() const;
    // "<group> - <name>.xml" made a valid file name; empty when the run or merge is not held.
    std::string DefaultFileName() const;
    // The path with ".xml" appended unless its last extension is ".xml" in any letter case; the
    // path keeps its own case.
    static std::string WithXmlExtension(const std::string& path);

    // Opens the result view of the run or merge and observes it, and clears the done and the
    // failure state. False (nothing opened) without a comm or a run or merge the store holds.
    bool OpenView();
    // The document was built (and, in file mode, written).
    bool IsDone() const { return m_done; }
    // File mode: the document could not be written; the view's next rows do not try again.
    bool HasWriteFailed() const { return m_writeFailed; }
    // The document as UTF-8, once built.
    const std::string& GetDocumentText() const { return m_text; }

    void OnViewColumnsChanged(CVxView* view) override;
    void OnViewRowsChanged(int32_t kind, CVxView* view) override;
    void OnViewDestroyed(CVxView* view) override;

    // Adds the round element, of the event above every group, and leaves it current.
    void WriteRoundElement(CXmlDocument& document, Cevent* event) const;
    // The run's document from its result view, in view order.
    std::string BuildRunDocument(CRun& run, const CVxView& view) const;
    // The merge's document from its rows, in the merge's order.
    std::string BuildMergeDocument(CMerge& merge) const;

private:
    bool IsMerge() const { return (m_id & kMergeFlag) != 0; }
    // The top-level event above a group; null when it is not held.
    Cevent* TopEventOf(uint32_t groupId) const;
    // Writes the held text to the file; false when it could not be written.
    bool WriteFile() const;
    void Detach();

    CRMComm* m_comm = nullptr;
    CVxView* m_view = nullptr;
    uint32_t m_id = kNoId;
    std::string m_fileName;
    std::string m_text;
    bool m_documentOnly = false;
    bool m_done = false;
    bool m_writeFailed = false;
};
