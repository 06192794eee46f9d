/*
 * Decides what a competitor list shows and which commands it offers. Rows are competitor ids,
 * resolved through the lookup when a text, a colour or the menu needs the record, and a null
 * result is expected there. A column number is a place in m_columns: the first six have their own
 * case in CellText, and later ones carry the index of the text they show. Captions and widths are
 * copied into the columns, so SetFields has to run again when the fields change.
 */
#include "console/decoders/CompetitorListModel.h"

#include "core/comm/CommMessages.h"
#include "core/foundation/Languages.h"
#include "core/foundation/TransponderCodes.h"
#include "core/model/BaseCompetitor.h"
#include "core/model/BaseField.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr uint32_t kUnassigned = 0xFFFFFFFF;
constexpr uint8_t kHiddenBit = 0x01;
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kGrey = RGB(240, 240, 240);
constexpr COLORREF kHiddenText = RGB(255, 0, 0);
constexpr COLORREF kHiddenBackground = RGB(192, 192, 192);

bool Skipped(const CBaseField& field) {
    // Compares the field's name and not its caption, so the display language makes no difference.
    return field.GetFieldName() == "lgHeader_CarAdditional8" ||
           field.GetFieldName() == "lgHeader_CarAdditional9";
}

}  // namespace

// The order must match the case numbers in CellText, and the number of entries must equal
// kFixedColumns, by which CellColors tells the additional columns apart.
std::vector<CompetitorListModel::Column> CompetitorListModel::FixedColumns() {
    return {
        {LanguageText("lgHeader_UniqueID"), 80, true, -1},
        {LanguageText("lgHeader_Number"), 45, true, -1},
        {LanguageText("lgHeader_Name"), 80, false, -1},
        {LanguageText("lgHeader_Class"), 80, false, -1},
        {LanguageText("lgHeader_TxNo"), 75, true, -1},
        {LanguageText("lgHeader_Registration"), 80, true, -1},
    };
}

void CompetitorListModel::SetFields(const std::vector<const CBaseField*>& fields) {
    m_columns = FixedColumns();
    for (size_t i = 0; i < fields.size(); ++i) {
        if (fields[i] == nullptr || Skipped(*fields[i])) {
            continue;
        }
        // Keeps the field's index i, not the column's place. If field 7 is skipped, field 8
        // becomes column 13 but still shows text 8.
        m_columns.push_back({LanguageText(fields[i]->GetCaption()), fields[i]->GetSize1(), false,
                             static_cast<int>(i)});
    }
}

void CompetitorListModel::Add(const std::vector<uint32_t>& ids) {
    for (const uint32_t id : ids) {
        // Searches the rows as they grow, so an id that appears twice in ids is also added once.
        // Fill makes no such check.
        if (std::find(m_rows.begin(), m_rows.end(), id) == m_rows.end()) {
            m_rows.push_back(id);
        }
    }
}

void CompetitorListModel::Remove(const std::vector<uint32_t>& ids) {
    // Ids that are not listed are ignored, and the remaining rows keep their order.
    std::erase_if(
        m_rows, [&ids](uint32_t id) { return std::find(ids.begin(), ids.end(), id) != ids.end(); });
}

int64_t CompetitorListModel::RowId(int row) const {
    // The 64-bit result keeps -1 apart from real ids: 0xFFFFFFFF comes back as 4294967295.
    return row >= 0 && row < RowCount() ? int64_t{m_rows[static_cast<size_t>(row)]} : -1;
}

const CBaseCompetitor* CompetitorListModel::Competitor(int row) const {
    const int64_t id = RowId(row);
    // Calling an empty std::function throws, so a missing lookup counts as a competitor not found.
    return id >= 0 && m_lookup ? m_lookup(static_cast<uint32_t>(id)) : nullptr;
}

std::string CompetitorListModel::CellText(int row, int column) const {
    const CBaseCompetitor* competitor = Competitor(row);
    if (competitor == nullptr || column < 0 || column >= static_cast<int>(m_columns.size())) {
        return {};
    }
    switch (column) {
        case 0: {
            // The text takes 10 characters and the terminator: id 255 gives 0x000000FF.
            char id[16];
            std::snprintf(id, sizeof id, "0x%08X", competitor->GetId());
            return id;
        }
        case 1:
            return competitor->GetNumber().empty() ? "----" : competitor->GetNumber();
        case 2:
            return competitor->GetDriverDisplayName(CBaseCompetitor::kEntryName);
        case 3:
            return competitor->GetClass();
        case 4: {
            const std::vector<uint32_t>& transponders = competitor->GetTransponders();
            // Only the first transponder is shown. An empty list gives a dash, while a first entry
            // of kUnassigned gives a label in place of a code.
            if (transponders.empty()) {
                return "-";
            }
            if (transponders.front() == kUnassigned) {
                return LanguageText("lgLabel_Unassigned");
            }
            char code[32];
            return FormatTransponderCode(code, sizeof code, transponders.front());
        }
        case 5:
            return competitor->GetRegistration();
        default: {
            // Columns past the fixed ones come from SetFields, so the index is not -1 and the cast
            // keeps its value. A competitor with fewer texts than there are fields gets an empty
            // cell.
            const size_t field = static_cast<size_t>(m_columns[static_cast<size_t>(column)].field);
            const std::vector<std::string>& texts = competitor->GetTexts();
            return field < texts.size() ? texts[field] : std::string();
        }
    }
}

CompetitorListModel::Colors CompetitorListModel::CellColors(int row, int column) const {
    const CBaseCompetitor* competitor = Competitor(row);
    // Tested before the column colours, so a hidden competitor is marked across the additional
    // columns too. Column 0 keeps black on light grey, and a competitor that is gone gets the
    // ordinary colours.
    if (column != 0 && competitor != nullptr && (competitor->GetHidden() & kHiddenBit) != 0) {
        return {kHiddenText, kHiddenBackground};
    }
    if (column == 0 || column >= kFixedColumns) {
        return {kBlack, kGrey};
    }
    return {kBlack, kWhite};
}

bool CompetitorListModel::IsEnabled(uint32_t command, size_t selected, bool ownerIsRun) {
    switch (command) {
        case kNewCompetitor:
            return ownerIsRun;
        case kEditCompetitor:
            // A selection is enough, so editing is also enabled for an event's competitors;
            // CompetitorEdit::Commit refuses such an owner on its own.
            return selected > 0;
        case kDeleteCompetitors:
            return ownerIsRun && selected > 0;
        default:
            return false;
    }
}

std::vector<ZMenuItem> CompetitorListModel::ContextMenu(const std::vector<int>& selectedRows,
                                                        bool ownerIsRun) const {
    const std::vector<uint32_t> ids = RowIds(selectedRows);
    // A selected competitor that the lookup no longer finds still counts as selected, but leaves
    // the name empty.
    const CBaseCompetitor* first = ids.empty() || !m_lookup ? nullptr : m_lookup(ids.front());
    const std::string name =
        first != nullptr ? first->GetDriverDisplayName(CBaseCompetitor::kEntryName) : "";
    const CLanguages* languages = CLanguages::Current();
    const auto named = [&](const char* key) {
        // Without a current language the key itself is the text, and the name is left out.
        return languages != nullptr ? languages->GetTextArg(key, name) : std::string(key);
    };
    std::vector<ZMenuItem> items;
    // Asks the same IsEnabled as the list's actions, so the menu and the keys follow one set of
    // rules.
    if (IsEnabled(kNewCompetitor, ids.size(), ownerIsRun)) {
        items.push_back(ZMenuItem::Command(kNewCompetitor, LanguageText("lgMenu_Add_Competitor")));
    }
    if (IsEnabled(kEditCompetitor, ids.size(), ownerIsRun)) {
        items.push_back(ZMenuItem::Command(kEditCompetitor, named("lgMenu_Edit_Competitor")));
    }
    if (IsEnabled(kDeleteCompetitors, ids.size(), ownerIsRun)) {
        items.push_back(ZMenuItem::Command(
            kDeleteCompetitors, ids.size() == 1 ? named("lgMenu_Delete_Competitor")
                                                : LanguageText("lgMenu_Remove_Competitors")));
    }
    return items;
}

std::vector<uint32_t> CompetitorListModel::RowIds(const std::vector<int>& rows) const {
    std::vector<uint32_t> ids;
    for (const int row : rows) {
        const int64_t id = RowId(row);
        // Rows 0 and 9 of a list of five give one id, so the commands count ids and not rows.
        if (id >= 0) {
            ids.push_back(static_cast<uint32_t>(id));
        }
    }
    return ids;
}
