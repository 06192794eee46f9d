#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace Championship {

class CPointsScheme;
class CPointsSchemeList;

// The rules of the points scheme list: the schemes in display order with their row texts, the
// selection, and what OK, a double-click and Delete do in manage mode (maintaining the schemes)
// and select mode (choosing one for the points wizard). Questions and messages go through the
// message box service.
class PointSchemesModel {
public:
    // The most table values a row shows.
    static constexpr size_t kMaxShownPoints = 30;

    // What a double-click asks of the dialog.
    enum class Activation { kEdit, kAccept };

    // Not owned.
    explicit PointSchemesModel(CPointsSchemeList& list);

    void SetManageMode(bool manage) { m_manage = manage; }
    bool IsManageMode() const { return m_manage; }
    void SetSelected(CPointsScheme* scheme) { m_selected = scheme; }
    CPointsScheme* GetSelected() const { return m_selected; }

    // Takes the list's schemes: table schemes first, then the ascending and descending ones;
    // by name without regard to case, then by identity.
    void Fill();
    size_t GetCount() const { return m_schemes.size(); }
    CPointsScheme* GetScheme(size_t row) const;
    // The row of the scheme, -1 when it has none.
    int FindRow(const CPointsScheme* scheme) const;
    // Column 0 the name, column 1 the first points of the table.
    std::string GetText(size_t row, int column) const;
    // The points of positions 1 ... (at most kMaxShownPoints) with "%g", blank-separated.
    static std::string PointsText(const CPointsScheme& scheme);

    Activation OnDoubleClick() const { return m_manage ? Activation::kEdit : Activation::kAccept; }
    // OK on the row (-1: none). In select mode a row is needed (the operator is told otherwise)
    // and its scheme becomes the selected one. True when the dialog closes.
    bool Accept(int row);
    // Asks whether to delete the row's scheme (No the default); on Yes only a table scheme is
    // deleted. True when a delete was sent.
    bool Delete(int row);

private:
    CPointsSchemeList& m_list;
    std::vector<CPointsScheme*> m_schemes;
    CPointsScheme* m_selected = nullptr;
    bool m_manage = true;
};

}  // namespace Championship
