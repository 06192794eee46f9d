/*
 * Builds an XML document with the points of a run or a merge and writes it to a file. OpenView
 * attaches to the model objects and requests a private result view; when the view's rows are
 * complete, OnViewRowsChanged builds the text and, unless only the document is wanted, saves it. A
 * run's document takes positions and points from the view, whereas a merge's takes them from the
 * merge's own rows and uses the view just as the signal to start. Detach undoes all attachments
 * and is called before each new view and on destruction.
 */
#include "console/exchange/ExportPoints.h"

#include "console/championship/MergeDefinition.h"
#include "console/exchange/ExportCompetitorData.h"
#include "core/comm/RMComm.h"
#include "core/comm/VxView.h"
#include "core/comm/VxViewRow.h"
#include "core/foundation/AtomicFileWriter.h"
#include "core/foundation/Languages.h"
#include "core/foundation/Parameters.h"
#include "core/foundation/TextFunctions.h"
#include "core/foundation/TimeTexts.h"
#include "core/foundation/TransponderCodes.h"
#include "core/foundation/XmlDocument.h"
#include "core/model/BaseCompetitor.h"
#include "core/model/BaseMergeCell.h"
#include "core/model/BaseMergeRow.h"
#include "core/model/Merge.h"
#include "core/model/Run.h"
#include "core/model/Track.h"
#include "core/model/event.h"

#include <string_view>

namespace {

constexpr const char* kResultsView = "lgView_Results";
constexpr const char* kMergeResultsView = "lgView_MergeResults";
constexpr const char* kPositionColumn = "lgHeader_Pos";
constexpr const char* kPointsColumn = "lgHeader_Points";
// An id with this bit set belongs to a run and one without it to a merge: 0x40000005 is a run,
// 0x00000005 a merge.
constexpr uint32_t kRunFlag = 0x40000000;

bool IsDisqualified(uint8_t status) {
    return status == 3 || status == 7;
}

const char* RunTypeText(uint8_t type) {
    switch (type) {
        case CBaseRun::kTypePractice:
            return "practice";
        case CBaseRun::kTypeQualifying:
            return "qualify";
        case CBaseRun::kTypeRace:
            return "race";
        default:
            return "";
    }
}

// The run bit is below the sign bit, so run id 0x40000001 is written as the positive number
// 1073741825.
int32_t AsInt(uint32_t id) {
    return static_cast<int32_t>(id);
}

// The index counts from 0 and the label from 1: prefix 'R' with index 2 gives "R3".
std::string Numbered(char prefix, size_t index) {
    return prefix + std::to_string(index + 1);
}

std::string CellText(const CVxViewRow& row, int32_t column) {
    // A negative index stands for a column the view doesn't have; it and a missing cell both give
    // empty text.
    const CVxViewCell* cell = column >= 0 ? row.GetCell(column) : nullptr;
    return cell != nullptr ? cell->GetText() : std::string();
}

// Adds the competitor element with its attributes and steps into it.
void AddCompetitor(CXmlDocument& document, const CBaseCompetitor& competitor,
                   const std::string& position) {
    document.AddElementUtf8("competitor", std::string());
    document.SetAttributeUtf8("no", competitor.GetNumber());
    document.SetAttributeUtf8("class", competitor.GetClass());
    document.SetAttributeUtf8("firstname", competitor.GetFirstName());
    document.SetAttributeUtf8("lastname", competitor.GetLastName());
    document.SetAttributeUtf8("registration", competitor.GetRegistration());
    document.SetAttributeUtf8("driverregistration", competitor.GetDriverRegistration());
    std::string transponder;
    // Only the first transponder is exported; a competitor without one still gets the attribute,
    // with empty text.
    if (!competitor.GetTransponders().empty()) {
        char code[64];
        transponder = FormatTransponderCode(code, sizeof code, competitor.GetTransponders()[0]);
    }
    document.SetAttributeUtf8("transponder", transponder);
    document.SetAttributeUtf8("position", position);
    // Elements added from here on are children of the competitor, so the caller has to call
    // LeaveElement once per competitor.
    document.EnterElement();
}

// Corrections count towards the total: 10 points with a correction of -3 give 7.
double TotalPoints(const CBaseMergeRow& row) {
    return row.GetPoints() + row.GetCorrectionPoints();
}

}  // namespace

CExportPoints::CExportPoints() = default;

CExportPoints::~CExportPoints() {
    Detach();
}

bool CExportPoints::Exists() const {
    if (m_comm == nullptr) {
        return false;
    }
    return IsMerge() ? m_comm->FindMerge(m_id) != nullptr : m_comm->FindRun(m_id) != nullptr;
}

std::string CExportPoints::DefaultFileName() const {
    if (!Exists()) {
        // This check lets the lookups below use their run or merge without testing it for null.
        return {};
    }
    uint32_t groupId = 0;
    std::string name;
    if (IsMerge()) {
        const CMerge* merge = m_comm->FindMerge(m_id);
        groupId = merge->GetEventId();
        name = merge->GetName();
    } else {
        const CRun* run = m_comm->FindRun(m_id);
        groupId = run->GetEventId();
        name = run->GetRunName();
    }
    const Cevent* group = m_comm->FindEvent(groupId);
    std::string file = (group != nullptr ? group->GetEventName() : std::string()) + " - " + name;
    // Event and run names are free text and may hold characters a file name can't have. The
    // extension is added after the clean-up.
    MakeValidFileName(file);
    return file + ".xml";
}

std::string CExportPoints::WithXmlExtension(const std::string& path) {
    // Another extension is kept and added to, not replaced: "points.csv" becomes "points.csv.xml".
    return CExportCompetitorData::LastExtension(path) == ".xml" ? path : path + ".xml";
}

bool CExportPoints::OpenView() {
    // Drops the view and attachments of an earlier attempt, so that OpenView can be called again,
    // for example with another file name after a failed write.
    Detach();
    m_done = false;
    m_writeFailed = false;
    m_text.clear();
    if (!Exists()) {
        return false;
    }
    CParameters parameters;
    parameters.SetUInt("UniqueID", m_id);
    if (IsMerge()) {
        CMerge* merge = m_comm->FindMerge(m_id);
        CMergeRowsObserver::Attach(merge);
        Championship::CMergeDefinition definition;
        definition.SetData(m_comm);
        definition.Load(AsInt(m_id), AsInt(merge->GetEventId()));
        // A merge depends on its source results, so the runs among them are observed as well. A
        // result for which no run is found is passed over.
        for (size_t i = 0; i < definition.GetResultCount(); ++i) {
            if (CRun* run = m_comm->FindRun(definition.GetResult(i)->GetId())) {
                CCompetitorsObserver::Attach(run);
            }
        }
    } else {
        CCompetitorsObserver::Attach(m_comm->FindRun(m_id));
    }
    // Private, so that sorting it on the position leaves a result window's view as it is.
    m_view = m_comm->GetView(IsMerge() ? kMergeResultsView : kResultsView, true, parameters, 0);
    AttachView(m_view);
    return m_view != nullptr;
}

void CExportPoints::OnViewColumnsChanged(CVxView* view) {
    if (view == m_view && view != nullptr) {
        // The run document lists competitors in the order of the view's rows, so this sort decides
        // the order in the file.
        view->SetSortColumn(kPositionColumn, true);
    }
}

void CExportPoints::OnViewRowsChanged(int32_t, CVxView* view) {
    // Rows still being loaded are ignored, and after a success or a failed write nothing more
    // happens until OpenView clears the flags.
    if (view != m_view || view == nullptr || m_done || m_writeFailed || view->IsWaiting()) {
        return;
    }
    if (IsMerge()) {
        CMerge* merge = m_comm->FindMerge(m_id);
        if (merge == nullptr) {
            // Neither flag is set here, so a later row change tries again.
            return;
        }
        m_text = BuildMergeDocument(*merge);
    } else {
        CRun* run = m_comm->FindRun(m_id);
        if (run == nullptr) {
            return;
        }
        m_text = BuildRunDocument(*run, *view);
    }
    // With m_documentOnly set, the text stays in m_text and no file is touched.
    if (!m_documentOnly && !WriteFile()) {
        // The page shows it and lets the operator choose another file.
        m_writeFailed = true;
        return;
    }
    m_done = true;
}

void CExportPoints::OnViewDestroyed(CVxView* view) {
    if (view == m_view) {
        // The view is gone already; forgetting it keeps Detach from using a dangling pointer.
        m_view = nullptr;
    }
}

Cevent* CExportPoints::TopEventOf(uint32_t groupId) const {
    // Runs and merges can sit in a group below the event, while the round describes the topmost
    // one.
    return m_comm->GetTopEvent(m_comm->FindEvent(groupId));
}

void CExportPoints::WriteRoundElement(CXmlDocument& document, Cevent* event) const {
    document.AddElementUtf8("round", std::string());
    // The element is added even without an event, because both callers step into it next.
    if (event == nullptr) {
        return;
    }
    document.SetAttributeUtf8("name", event->GetEventName());
    document.SetAttributeUtf8("shortname", event->GetShortName());
    if (const CTrack* track = m_comm->FindTrack(event->GetTrackId())) {
        document.SetAttributeUtf8("track", track->GetName());
    }
    // "%x" is the date form of the current locale, so the text can differ between machines.
    char date[128];
    FormatTimeStamp(date, sizeof date, "%x", event->GetStartDate(), false);
    document.SetAttributeUtf8("date", date);
}

std::string CExportPoints::BuildRunDocument(CRun& run, const CVxView& view) const {
    CXmlDocument document;
    WriteRoundElement(document, TopEventOf(run.GetEventId()));
    // Result and competitor elements both become children of the round: the result is added but
    // never entered.
    document.EnterElement();
    const int32_t positionColumn = view.FindColumnIndex(kPositionColumn);
    const int32_t pointsColumn = view.FindColumnIndex(kPointsColumn);
    const auto runId = AsInt(run.GetId());
    document.AddElementUtf8("result", std::string());
    document.SetAttributeUtf8("name", run.GetRunName());
    document.SetAttributeUtf8("shortname", run.GetShortName());
    document.SetAttributeIntUtf8("id", runId);
    document.SetAttributeUtf8("type", RunTypeText(run.GetType()));
    for (const CVxViewRow* row : view.GetVisibleRows()) {
        // Group rows are headings within the view and have no competitor.
        if (row == nullptr || row->IsGroupRow()) {
            continue;
        }
        const CBaseCompetitor* competitor =
            m_comm->FindCompetitor(run.GetId(), static_cast<uint32_t>(row->GetId()));
        if (competitor == nullptr) {
            continue;
        }
        const std::string position = CellText(*row, positionColumn);
        AddCompetitor(document, *competitor, position);
        document.AddElementUtf8("resultrow", std::string());
        document.SetAttributeUtf8("points", CellText(*row, pointsColumn));
        document.SetAttributeUtf8("position", position);
        // Statuses 3 and 7 give 0 and others 1; position and points are still written as the view
        // shows them.
        document.SetAttributeIntUtf8("qualified", IsDisqualified(competitor->GetStatus()) ? 0 : 1);
        document.SetAttributeIntUtf8("id", runId);
        // Leaves the competitor entered by AddCompetitor, so that the next one becomes its sibling
        // and not its child.
        document.LeaveElement();
    }
    document.LeaveElement();
    return document.GetDocumentUtf8();
}

std::string CExportPoints::BuildMergeDocument(CMerge& merge) const {
    CXmlDocument document;
    WriteRoundElement(document, TopEventOf(merge.GetEventId()));
    document.EnterElement();
    Championship::CMergeDefinition definition;
    definition.SetData(m_comm);
    definition.Load(AsInt(merge.GetId()), AsInt(merge.GetEventId()));
    CObjectVector<CBaseMergeRow>& rows = merge.GetRowOrder();
    // Any row with points makes it the merge's own result; testing only the first and the last
    // row would lose the points of a merge whose points sit in its middle rows.
    bool summary = false;
    for (size_t i = 0; i < rows.GetCount() && !summary; ++i) {
        // Corrections alone are enough: 0 points and a correction of 5 make a summary, while 3
        // points and a correction of -3 cancel out and do not.
        summary = TotalPoints(*rows.GetAt(i)) != 0.0;
    }
    const auto mergeId = AsInt(merge.GetId());
    // A summary document has a single result, the merge itself; otherwise each source result gets
    // an element that the result rows refer to by id.
    if (summary) {
        document.AddElementUtf8("result", std::string());
        document.SetAttributeUtf8("name", merge.GetName());
        document.SetAttributeUtf8("shortname", "M1");
        document.SetAttributeIntUtf8("id", mergeId);
    } else {
        for (size_t i = 0; i < definition.GetResultCount(); ++i) {
            const uint32_t id = definition.GetResult(i)->GetId();
            // Stays in place when the source can no longer be found, so that rows with its id
            // still have a result to refer to.
            std::string name = "deleted";
            std::string shortName;
            if ((id & kRunFlag) != 0) {
                if (const CRun* run = m_comm->FindRun(id)) {
                    name = run->GetRunName();
                    shortName = run->GetShortName();
                }
                // Covers a deleted run as well as one without a short name. The number is the
                // place in the definition, counted over runs and merges together, so a run, a
                // merge and a run give R1, M2, R3.
                if (shortName.empty()) {
                    shortName = Numbered('R', i);
                }
            } else {
                if (const CMerge* source = m_comm->FindMerge(id)) {
                    name = source->GetName();
                }
                shortName = Numbered('M', i);
            }
            document.AddElementUtf8("result", std::string());
            document.SetAttributeUtf8("name", name);
            document.SetAttributeUtf8("shortname", shortName);
            document.SetAttributeUtf8("type", std::string());
            document.SetAttributeIntUtf8("id", AsInt(id));
        }
    }
    const std::string disqualified = CLanguages::CurrentText("lgLabel_DQ");
    for (size_t i = 0; i < rows.GetCount(); ++i) {
        CBaseMergeRow& row = *rows.GetAt(i);
        const std::string position = std::to_string(row.GetPosition());
        AddCompetitor(document, row, position);
        if (summary) {
            document.AddElementUtf8("resultrow", std::string());
            document.SetAttributeUtf8("position", position);
            document.SetAttributeUtf8("points", FormatDoubleShort(TotalPoints(row)));
            document.SetAttributeIntUtf8("id", mergeId);
        }
        CObjectVector<CBaseMergeCell>& cells = row.GetCells();
        // In a summary the row above already holds the total, so the loop over the source cells is
        // skipped.
        for (size_t c = 0; !summary && c < cells.GetCount(); ++c) {
            const CBaseMergeCell& cell = *cells.GetAt(c);
            // The cell names its competitor in its source; a registration may be empty or
            // shared, so it is not looked up by text.
            uint8_t status = 0;
            // The cell's run id may also name a merge. The second id is then looked up among that
            // merge's rows instead of the run's competitors, and a source that isn't found counts
            // as status 0, which is not disqualified.
            if ((cell.GetRunId() & kRunFlag) != 0) {
                const CBaseCompetitor* source =
                    m_comm->FindCompetitor(cell.GetRunId(), cell.GetSecondId());
                status = source != nullptr ? source->GetStatus() : 0;
            } else if (const CMerge* source = m_comm->FindMerge(cell.GetRunId())) {
                const CBaseMergeRow* sourceRow = source->FindRow(cell.GetSecondId());
                status = sourceRow != nullptr ? sourceRow->GetStatus() : 0;
            }
            const bool dq = IsDisqualified(status);
            document.AddElementUtf8("resultrow", std::string());
            // A disqualified competitor gets the translated label in place of the rank; the points
            // are written in both cases.
            document.SetAttributeUtf8("position",
                                      dq ? disqualified : std::to_string(cell.GetRank()));
            document.SetAttributeUtf8("points", FormatDoubleShort(cell.GetValueC()));
            document.SetAttributeIntUtf8("id", AsInt(cell.GetRunId()));
            document.SetAttributeIntUtf8("qualified", dq ? 0 : 1);
        }
        // Closes the competitor, whether it received one summary row, several source rows or none.
        document.LeaveElement();
    }
    document.LeaveElement();
    return document.GetDocumentUtf8();
}

bool CExportPoints::WriteFile() const {
    CAtomicFileWriter writer;
    // Commit is reached only when opening and writing both succeeded; a failure at any step
    // returns false.
    return writer.Open(m_fileName) && writer.Write(m_text.data(), m_text.size()) && writer.Commit();
}

void CExportPoints::Detach() {
    // The view is null when none was obtained or it was destroyed before, so calling Detach
    // repeatedly does no harm.
    if (m_view != nullptr) {
        DetachView(m_view);
        m_view = nullptr;
    }
    // Needed even without a view, because OpenView attaches to the merge and the runs before it
    // asks for one.
    CCompetitorsObserver::DetachFromAll();
    CMergeRowsObserver::DetachFromAll();
}
