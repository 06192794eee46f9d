#pragma once

#include "platform/ui/ZMenuItem.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class CImportCompetitor;
class CImportTemplate;
class CImportTemplateList;
class CRMComm;

// The rules of the competitor import wizard's column page: which cell each of the sixteen
// columns takes, offered as a choice of "None" and the first row's cells, set from the
// importer's column map, from a column template or by the operator; the sample of the first
// rows as the choices read them; the template menu's commands. The page's window only shows
// what this says. User interface thread.
class ImportColumnChoices {
public:
    static constexpr size_t kColumnCount = 16;
    static constexpr size_t kSampleRows = 4;
    // No entry chosen (a template's position past the first row's cells).
    static constexpr int kNoEntry = -1;
    static constexpr const char* kLastTemplateSetting = "Import/LastTemplate";

    // Template menu commands: Load and Delete of the n-th template, Save into it, a new one.
    static constexpr uint32_t kLoadFirst = 33000;
    static constexpr uint32_t kNewTemplate = 34000;
    static constexpr uint32_t kSaveFirst = 34001;
    static constexpr uint32_t kDeleteFirst = 35000;
    static constexpr uint32_t kCommandsPerKind = 1000;

    // What a menu command asks for, and of which template (null for New and for none).
    struct MenuAction {
        enum Kind { kNone, kLoad, kSave, kNew, kDelete } kind = kNone;
        CImportTemplate* target = nullptr;
    };

    // Not owned; it outlives the choices.
    explicit ImportColumnChoices(CImportCompetitor& importer) : m_importer(importer) {}

    // The names of the event's additional text fields, at most eight; an unnamed field keeps
    // its label from the page.
    void SetFieldNames(std::vector<std::string> names);
    // The same from the event setup's competitor fields.
    void ReadFieldNames(CRMComm& comm);
    // The label beside a choice, and the caption of a sample and row-list column.
    std::string Label(size_t column) const;
    std::string Caption(size_t column) const;

    // "None", then "%d , %s" for each cell of the importer's first row (numbered from 1).
    std::vector<std::string> Entries() const;
    // Each choice takes the entry of its key's cell in the importer's column map.
    void Fill();
    int GetChoice(size_t column) const { return m_choices[column]; }
    void SetChoice(size_t column, int entry) { m_choices[column] = entry; }

    // Each choice takes the template's cell of its key; "None" when it lacks the key, no entry
    // when the cell is past the first row's.
    void ApplyTemplate(const CImportTemplate& tmpl);
    // The first template named exactly as the name, applied; null when none is.
    CImportTemplate* ApplyNamed(CImportTemplateList& list, const std::string& name);
    // The choices into the template; "None" (and no entry) removes the key.
    void StoreTemplate(CImportTemplate& tmpl) const;
    // The choices into the importer's column map; "None" and no entry unmap the key.
    void Leave() const;

    // The cell the sample shows; empty for "None" or a row the importer lacks.
    std::string SampleCell(size_t row, size_t column) const;
    // The sample's first row is the file's header, drawn grey.
    bool IsHeaderRow(size_t row) const;

    // The template button's menu: Load, Save (the templates, a separator, New) and Delete, each
    // listing the templates in the list's order.
    static std::vector<ZMenuItem> TemplateMenu(CImportTemplateList& list);
    static MenuAction Action(CImportTemplateList& list, uint32_t command);

private:
    CImportCompetitor& m_importer;
    std::vector<std::string> m_fieldNames;
    std::array<int, kColumnCount> m_choices{};
};
