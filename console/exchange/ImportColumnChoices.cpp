/*
 * Keeps, for each importable column, which column of the file it is taken from, and moves these
 * choices between the importer, the stored templates and the wizard's lists. m_choices holds
 * positions in the list that Entries builds: 0 is "none" and n is the file's column n - 1. The
 * importer and the templates count from 0 with -1 for none, hence the + 1 on the way in and the -
 * 1 on the way out. Fill or a template sets the choices, and Leave hands them to the importer.
 */
#include "console/exchange/ImportColumnChoices.h"

#include "console/exchange/ImportCompetitor.h"
#include "console/exchange/ImportTemplate.h"
#include "console/exchange/ImportTemplateList.h"
#include "console/exchange/ImportWizardColumns.h"
#include "core/comm/RMComm.h"
#include "core/foundation/Languages.h"
#include "core/model/BaseField.h"
#include "core/model/ModifyField.h"

#include <utility>

namespace {

// The n-th template of the list, in its order; null past the end.
CImportTemplate* TemplateAt(CImportTemplateList& list, uint32_t n) {
    // Counts in the same order as TemplateMenu, which is what lets a command number stand for a
    // template.
    uint32_t i = 0;
    for (CImportTemplate* t = list.GetFirst(); t != nullptr; t = list.GetNext(), ++i) {
        if (i == n) {
            return t;
        }
    }
    return nullptr;
}

}  // namespace

void ImportColumnChoices::SetFieldNames(std::vector<std::string> names) {
    // At most eight names are kept; further ones are dropped.
    if (names.size() > 8) {
        names.resize(8);
    }
    m_fieldNames = std::move(names);
}

void ImportColumnChoices::ReadFieldNames(CRMComm& comm) {
    constexpr uint32_t kind = CModifyField::kCompetitorFields;
    std::vector<std::string> names;
    const size_t count = comm.GetFieldCount(kind);
    for (size_t i = 0; i < count && i < 8; ++i) {
        const CBaseField* field = comm.GetField(kind, i);
        // A missing field still takes its place with an empty name, so that the names after it
        // keep their positions.
        names.push_back(field != nullptr ? field->GetFieldName() : std::string());
    }
    SetFieldNames(std::move(names));
}

std::string ImportColumnChoices::Label(size_t column) const {
    if (column >= kImportWizardAdditionalFirst) {
        const size_t field = column - kImportWizardAdditionalFirst;
        if (field < m_fieldNames.size()) {
            // A field with an empty name gets an empty label without the colon. A field beyond the
            // known names falls through to the language text, unlike in Caption, which leaves it
            // empty.
            return m_fieldNames[field].empty() ? std::string() : m_fieldNames[field] + ":";
        }
    }
    return CLanguages::CurrentText(kImportWizardColumns[column].labelKey);
}

std::string ImportColumnChoices::Caption(size_t column) const {
    if (column >= kImportWizardAdditionalFirst) {
        const size_t field = column - kImportWizardAdditionalFirst;
        return field < m_fieldNames.size() ? m_fieldNames[field] : std::string();
    }
    return CLanguages::CurrentText(kImportWizardColumns[column].captionKey);
}

std::vector<std::string> ImportColumnChoices::Entries() const {
    std::vector<std::string> entries{CLanguages::CurrentText("lgCombo_None")};
    const auto& rows = m_importer.GetRows();
    if (!rows.empty()) {
        const std::vector<std::string>& cells = rows.front()->cells;
        for (size_t i = 0; i < cells.size(); ++i) {
            // Shows the first row's cells as samples, numbered from 1: the cells "12" and "Anna"
            // give "1 , 12" and "2 , Anna". Without rows, "none" is the only entry.
            entries.push_back(std::to_string(i + 1) + " , " + cells[i]);
        }
    }
    return entries;
}

void ImportColumnChoices::Fill() {
    for (size_t c = 0; c < kColumnCount; ++c) {
        m_choices[c] = m_importer.GetColumnIndex(kImportWizardColumns[c].key) + 1;
    }
}

void ImportColumnChoices::ApplyTemplate(const CImportTemplate& tmpl) {
    const int entries = static_cast<int>(Entries().size());
    for (size_t c = 0; c < kColumnCount; ++c) {
        const int entry = tmpl.GetColumn(kImportWizardColumns[c].key) + 1;
        // A template may name a column this file does not have. With three cells there are four
        // entries, so template column 2 becomes entry 3, while column 3 would be entry 4 and is
        // replaced by kNoEntry.
        m_choices[c] = entry < entries ? entry : kNoEntry;
    }
}

CImportTemplate* ImportColumnChoices::ApplyNamed(CImportTemplateList& list,
                                                 const std::string& name) {
    for (CImportTemplate* t = list.GetFirst(); t != nullptr; t = list.GetNext()) {
        // The name must match exactly, and the first match is taken. Without one the choices stay
        // as they were.
        if (t->GetName() == name) {
            ApplyTemplate(*t);
            return t;
        }
    }
    return nullptr;
}

void ImportColumnChoices::StoreTemplate(CImportTemplate& tmpl) const {
    for (size_t c = 0; c < kColumnCount; ++c) {
        // The reverse of ApplyTemplate: entry 3 is stored as column 2, and "none" as -1.
        tmpl.SetColumn(kImportWizardColumns[c].key, m_choices[c] - 1);
    }
}

// Fill and ApplyTemplate change only m_choices, so the importer keeps its former columns until
// this is called.
void ImportColumnChoices::Leave() const {
    for (size_t c = 0; c < kColumnCount; ++c) {
        m_importer.SetColumn(kImportWizardColumns[c].key, m_choices[c] - 1);
    }
}

std::string ImportColumnChoices::SampleCell(size_t row, size_t column) const {
    const auto& rows = m_importer.GetRows();
    // Entry 0 stands for "none" and has no cell, so the sample stays empty, as it does for a row
    // past the end.
    if (row >= rows.size() || m_choices[column] <= 0) {
        return std::string();
    }
    return CImportCompetitor::GetCell(*rows[row], m_choices[column] - 1);
}

bool ImportColumnChoices::IsHeaderRow(size_t row) const {
    return row == 0 && m_importer.GetHeader() != 0;
}

std::vector<ZMenuItem> ImportColumnChoices::TemplateMenu(CImportTemplateList& list) {
    ZMenuItem load = ZMenuItem::Command(0, CLanguages::CurrentText("lgMenu_Load"));
    ZMenuItem save = ZMenuItem::Command(0, CLanguages::CurrentText("lgMenu_Save"));
    ZMenuItem remove = ZMenuItem::Command(0, CLanguages::CurrentText("lgMenu_Delete"));
    load.popup = save.popup = remove.popup = true;
    uint32_t n = 0;
    for (CImportTemplate* t = list.GetFirst(); t != nullptr; t = list.GetNext(), ++n) {
        // The command is the template's position added to the first number of its kind. Action
        // counts the list again, so the list must not change between building the menu and
        // handling the command.
        load.items.push_back(ZMenuItem::Command(kLoadFirst + n, t->GetName()));
        save.items.push_back(ZMenuItem::Command(kSaveFirst + n, t->GetName()));
        remove.items.push_back(ZMenuItem::Command(kDeleteFirst + n, t->GetName()));
    }
    save.items.push_back(ZMenuItem::Separator());
    save.items.push_back(ZMenuItem::Command(kNewTemplate, CLanguages::CurrentText("lgMenu_New")));
    return {std::move(load), std::move(save), std::move(remove)};
}

ImportColumnChoices::MenuAction ImportColumnChoices::Action(CImportTemplateList& list,
                                                            uint32_t command) {
    MenuAction action;
    // A new template has no target yet, so target is left as it is by default.
    if (command == kNewTemplate) {
        action.kind = MenuAction::kNew;
        return action;
    }
    MenuAction::Kind kind = MenuAction::kNone;
    uint32_t first = 0;
    if (command >= kLoadFirst && command < kLoadFirst + kCommandsPerKind) {
        kind = MenuAction::kLoad;
        first = kLoadFirst;
    } else if (command >= kSaveFirst && command < kNewTemplate + kCommandsPerKind) {
        kind = MenuAction::kSave;
        first = kSaveFirst;
    } else if (command >= kDeleteFirst && command < kDeleteFirst + kCommandsPerKind) {
        kind = MenuAction::kDelete;
        first = kDeleteFirst;
    }
    if (kind != MenuAction::kNone) {
        action.target = TemplateAt(list, command - first);
        // A position past the end of the list finds no template, and the action becomes kNone. The
        // caller can therefore rely on a target for load, save and delete: kLoadFirst + 2 loads
        // the third template, or does nothing if there are only two.
        action.kind = action.target != nullptr ? kind : MenuAction::kNone;
    }
    return action;
}
