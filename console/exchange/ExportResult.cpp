/*
 * Exports a result list by rearranging the visible list for the time of the writing. The subject
 * of the id selects a column set, the set is turned into an ordered list of column keys, and each
 * key is shown in the list before the file is written from it. The list's own columns are parked
 * under a temporary name first and loaded back last, so both halves must run around the writing.
 */
#include "console/exchange/ExportResult.h"

#include "console/controls/RMListCtrl.h"
#include "console/exchange/ExportFileChoice.h"
#include "console/exchange/ExportSubject.h"
#include "console/ui/ZelListCtrl.h"

#include <cstdio>

namespace {

// The keys of each run of a merge, its number from 1 put into each pattern.
void AddNumbered(std::vector<std::string>& keys, size_t runCount,
                 std::initializer_list<const char*> patterns) {
    // The runs form the outer loop, so the columns of one run stay together: two runs with the
    // best and second patterns give Best1, 2nd1, Best2, 2nd2.
    for (size_t run = 1; run <= runCount; ++run) {
        for (const char* pattern : patterns) {
            char key[50];
            std::snprintf(key, sizeof key, pattern, static_cast<int>(run));
            keys.push_back(key);
        }
    }
}

// Shows the view column of the key: a view's list waits for a column the view has not sent
// yet; another list shows its column of that internal name.
void ShowKey(CZelListCtrl& list, const std::string& key) {
    // The view list must be tried first, since it accepts a key whose column is not there yet. In
    // another list a key without a matching column is skipped.
    if (auto* viewList = dynamic_cast<CRMListCtrl*>(&list); viewList != nullptr) {
        viewList->ShowColumn(key);
    } else if (const CZelHeaderColumn* column = list.FindColumnByName(key); column != nullptr) {
        list.ShowColumn(column->m_id);
    }
}

}  // namespace

CExportResult::ColumnSet CExportResult::SetFor(const ExportSubject& subject) {
    if (!subject.found) {
        return kNoSet;
    }
    if (!subject.isMerge) {
        // Type 2 is the race; a run of any other type gets the qualifying columns.
        return subject.runType == 2 ? kRaceSet : kQualifySet;
    }
    switch (subject.mergeKind) {
        case 1:
            return kMergeBestSet;
        case 2:
            return kMergeLapSet;
        case 3:
            return kMergePointSet;
        default:
            return kNoSet;
    }
}

// Builds the keys in display order: position and competitor first, then the columns of the set,
// then the car's columns and last the points. A lap merge of two runs with class but without
// points gives 12 keys: four up to the class, three for laps, total time and session, two for the
// runs and three for the car.
std::vector<std::string> CExportResult::ColumnKeys(ColumnSet set, size_t runCount, bool showClass,
                                                   bool showPoints) {
    if (set == kNoSet) {
        return {};
    }
    std::vector<std::string> keys = {"lgHeader_Pos"};
    const bool run = set == kRaceSet || set == kQualifySet;
    // The position in class is added only for runs; a merge with classes shown gets the class
    // column alone.
    if (run && showClass) {
        keys.push_back("lgHeader_PosInClass");
    }
    keys.insert(keys.end(), {"lgHeader_No", "lgHeader_Name"});
    if (showClass) {
        keys.push_back("lgHeader_Class");
    }
    switch (set) {
        case kRaceSet:
            keys.insert(keys.end(), {"lgHeader_Laps", "lgHeader_TotalTm", "lgHeader_Diff",
                                     "lgHeader_Gap", "lgHeader_AvgSpeed", "lgHeader_BestTm",
                                     "lgHeader_BestSpd", "lgHeader_In_Lap"});
            break;
        case kQualifySet:
            keys.insert(keys.end(), {"lgHeader_BestTm", "lgHeader_BestSpd", "lgHeader_In_Lap",
                                     "lgHeader_Diff", "lgHeader_Gap", "lgHeader_2nd_Best",
                                     "lgHeader_2nd_Spd", "lgHeader_2nd_Lap"});
            break;
        case kMergeBestSet:
            keys.insert(keys.end(), {"lgHeader_OverallBestTime", "lgHeader_InSession"});
            AddNumbered(keys, runCount, {"lgHeader_RunNameBest%d", "lgHeader_RunName2nd%d"});
            break;
        case kMergeLapSet:
            keys.insert(keys.end(), {"lgHeader_Laps", "lgHeader_TotalTm", "lgHeader_InSession"});
            AddNumbered(keys, runCount, {"lgHeader_RunName%d"});
            break;
        case kMergePointSet:
            keys.push_back("lgHeader_TotalPoints");
            AddNumbered(keys, runCount, {"lgHeader_RunName%d"});
            break;
        case kNoSet:
            break;
    }
    keys.insert(keys.end(),
                {"lgHeader_Car_RegNumber", "lgHeader_CarAdditional0", "lgHeader_CarAdditional1"});
    if (showPoints) {
        keys.push_back("lgHeader_Points");
    }
    return keys;
}

void CExportResult::ShowSet(ColumnSet set) {
    if (m_list == nullptr) {
        return;
    }
    // The subject is looked up for its run count, which numbers the merge columns. The set comes
    // from the caller and is not checked against the subject.
    const ExportSubject subject = ExportSubject::Of(m_comm, m_id);
    for (const std::string& key : ColumnKeys(set, subject.runCount, m_showClass, m_showPoints)) {
        ShowKey(*m_list, key);
    }
}

void CExportResult::ShowRaceColumns() {
    ShowSet(kRaceSet);
}

void CExportResult::ShowQualifyColumns() {
    ShowSet(kQualifySet);
}

void CExportResult::ShowMergeBestTimeColumns() {
    ShowSet(kMergeBestSet);
}

void CExportResult::ShowMergeLapColumns() {
    ShowSet(kMergeLapSet);
}

void CExportResult::ShowMergePointColumns() {
    ShowSet(kMergePointSet);
}

CExportResult::Outcome CExportResult::Export() {
    const ExportSubject subject = ExportSubject::Of(m_comm, m_id);
    if (m_list == nullptr || !subject.found) {
        return Outcome::kSubjectMissing;
    }
    if (!m_currentColumns) {
        // Columns and layout are saved before anything is hidden, as the restore below depends on
        // both. Hiding all columns first leaves only those of the set in the file.
        m_list->SaveColumnSet(kTempColumns);
        m_list->SaveColumnLayout(kTempColumns);
        m_list->HideAllColumns();
        ShowSet(SetFor(subject));
    }
    const ExportFileChoice choice(ExportFileChoice::kResults);
    const bool written = choice.Write(*m_list, m_fileName, subject, "lgHeader_Results_of");
    if (!m_currentColumns) {
        // The export's columns are hidden before the saved set is loaded, so none of them remains
        // among the list's own. The result is returned only after this, which restores the list
        // after a failed writing too.
        m_list->HideAllColumns();
        m_list->LoadColumnSet(kTempColumns);
        m_list->LoadColumnLayout(kTempColumns);
    }
    return written ? Outcome::kWritten : Outcome::kNotWritten;
}
