/*
 * Keeps a sorted snapshot of the scheme pointers taken from the scheme list, and answers row and
 * text queries, OK and Delete from it. Fill must run first and again after the list changes, since
 * a row number is a position in that snapshot. Rows turn into schemes through GetScheme, which
 * gives null past the end, so Accept and Delete only have to test the sign of the row.
 */
#include "console/championship/PointSchemesModel.h"

#include "console/championship/PointsScheme.h"
#include "console/championship/PointsSchemeList.h"
#include "core/foundation/Languages.h"
#include "core/foundation/TextFunctions.h"
#include "core/model/PointsSchemeFile.h"
#include "platform/ui/IMessageBox.h"
#include "platform/ui/ZServices.h"
#include "platform/ui/ZTypes.h"

#include <algorithm>
#include <cstdio>
#include <functional>

namespace Championship {

PointSchemesModel::PointSchemesModel(CPointsSchemeList& list) : m_list(list) {}

void PointSchemesModel::Fill() {
    m_schemes.clear();
    for (CPointsScheme* scheme = m_list.GetFirst(); scheme != nullptr; scheme = m_list.GetNext()) {
        m_schemes.push_back(scheme);
    }
    std::sort(m_schemes.begin(), m_schemes.end(), [](CPointsScheme* a, CPointsScheme* b) {
        if (a->GetAssignType() != b->GetAssignType()) {
            return a->GetAssignType() < b->GetAssignType();
        }
        const int byName = CompareNoCase(a->GetName(), b->GetName());
        if (byName != 0) {
            return byName < 0;
        }
        // Two schemes may share a type and a name, and std::less gives even unrelated pointers a
        // total order, which keeps the comparison strict. The order of such twins follows their
        // addresses, so it can differ from one program run to the next.
        return std::less<CPointsScheme*>()(a, b);
    });
    // A selection the list no longer holds may be gone: it is never read again. Before the
    // schemes have arrived the preselection stays.
    if (!m_schemes.empty() && FindRow(m_selected) < 0) {
        m_selected = nullptr;
    }
}

CPointsScheme* PointSchemesModel::GetScheme(size_t row) const {
    return row < m_schemes.size() ? m_schemes[row] : nullptr;
}

int PointSchemesModel::FindRow(const CPointsScheme* scheme) const {
    const auto found = std::find(m_schemes.begin(), m_schemes.end(), scheme);
    return scheme != nullptr && found != m_schemes.end()
               ? static_cast<int>(found - m_schemes.begin())
               : -1;
}

std::string PointSchemesModel::GetText(size_t row, int column) const {
    const CPointsScheme* scheme = GetScheme(row);
    if (scheme == nullptr) {
        return {};
    }
    return column == 0 ? scheme->GetName() : column == 1 ? PointsText(*scheme) : std::string();
}

std::string PointSchemesModel::PointsText(const CPointsScheme& scheme) {
    const size_t count = std::min(scheme.GetTable().size(), kMaxShownPoints);
    std::string text;
    for (size_t position = 1; position <= count; ++position) {
        char value[32];
        // The arguments are position, status, number of rows and classified, as CPoints passes
        // them; a listing has no field, hence status 0 and count -1. "%g" drops trailing zeros:
        // 10, 8 and 6.5 show as "10 8 6.5".
        std::snprintf(value, sizeof value, "%g",
                      scheme.GetPoints(static_cast<int32_t>(position), 0, -1, true));
        text += (text.empty() ? "" : " ") + std::string(value);
    }
    return text;
}

bool PointSchemesModel::Accept(int row) {
    // Manage mode closes on any row or none and leaves the selection as it was.
    if (m_manage) {
        return true;
    }
    CPointsScheme* scheme = row >= 0 ? GetScheme(static_cast<size_t>(row)) : nullptr;
    if (scheme == nullptr) {
        ZServices::MessageBox().Show(
            nullptr, CLanguages::CurrentText("lgMsgGeneral_Please_Select_Points_Scheme"),
            CLanguages::CurrentText("lgTitle_Select_Scheme"), MB_OK | MB_ICONINFORMATION);
        return false;
    }
    m_selected = scheme;
    return true;
}

bool PointSchemesModel::Delete(int row) {
    CPointsScheme* scheme = row >= 0 ? GetScheme(static_cast<size_t>(row)) : nullptr;
    if (scheme == nullptr) {
        return false;
    }
    if (ZServices::MessageBox().Show(
            nullptr, CLanguages::CurrentText("lgMsgGeneral_Delete_Selected_Points_Scheme"),
            CLanguages::CurrentText("lgTitle_Delete_Points_Scheme"),
            MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES) {
        return false;
    }
    // The built-in schemes are never deleted.
    if (scheme->GetAssignType() != CPointsSchemeFile::kAssignTable) {
        return false;
    }
    // Cleared before the delete so that GetSelected does not hand out the deleted scheme. The row
    // itself stays in m_schemes until the next Fill.
    if (m_selected == scheme) {
        m_selected = nullptr;
    }
    return m_list.DeleteScheme(scheme);
}

}  // namespace Championship
