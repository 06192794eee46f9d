#pragma once

#include "server/results/MergeRowList.h"

#include <cstdint>
#include <functional>
#include <string>

class CBaseDataCommInterface;
class CXmlDocument;

// One FILTER element of a merge definition applied to merge rows: by position ("pos"), by
// points ("points"), by a competitor field ("field") or by a qualification rule ("qualified").
// A failing row is removed, or, where the definition keeps them, marked not qualified. A row's
// figures are those of its total cell.
//
// Lives for one evaluation on the result manager's thread.
class CMergeFilter {
public:
    static constexpr uint32_t kDefaultRunId = 0x40000000;
    static constexpr size_t kMaxFieldValues = 32;

    // Neither is owned; the document's cursor is on the FILTER element. data may be null (the
    // classified text is then the translated default).
    CMergeFilter(const CXmlDocument& document, CBaseDataCommInterface* data);
    virtual ~CMergeFilter();

    // Runs the filter named by the element's "name" on the rows; the description of the
    // qualification rule, or empty when the filter gives none.
    std::string Apply(MergeRowList& rows);

    std::string FilterByPosition(MergeRowList& rows);
    void FilterByPoints(MergeRowList& rows);
    void FilterByField(MergeRowList& rows);
    std::string FilterQualified(MergeRowList& rows);

private:
    // The classified text as stored with the default run properties; empty when none.
    std::string StoredClassifiedText() const;
    std::string Attribute(const char* name) const;
    bool HasAttribute(const char* name) const;
    // Removes the rows that fail, or marks them not qualified when keep is set.
    static void Drop(MergeRowList& rows, bool keep, const std::function<bool(CModifyMergeRow&)>& fails);

    const CXmlDocument& m_document;
    CBaseDataCommInterface* m_data;
};
