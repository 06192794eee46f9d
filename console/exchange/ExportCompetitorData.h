#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CBaseCompetitor;
class CRMComm;

// What the competitor export wizard's pages fill in and its last page writes: a competitor text
// file that the importer reads back whole, without any column setup. The file is UTF-8 with a
// byte-order mark, lines end in CR LF, a header of the column keys comes first, and every text
// is quoted with its quotes doubled, so that any text reads back as it was. A tab separates the
// cells when the path's last extension is ".txt" in any letter case, else a comma. The wide
// layout of 27 columns is written while competitors carry a transponder per driver, else the
// short one of 17.
class CExportCompetitorData {
public:
    // A row of the export page's competitor list.
    struct ListRow {
        uint32_t id;
        bool selected;
    };

    CExportCompetitorData() = default;

    // Not owned.
    void SetDataStore(CRMComm* store) { m_store = store; }
    // The export page's competitor list, in its order, and the event or run it shows
    // (0x80000000 for the competitor database).
    void SetList(std::vector<ListRow> rows, uint32_t groupId) {
        m_rows = std::move(rows);
        m_groupId = groupId;
    }
    void SetPath(const std::string& path) { m_path = path; }
    const std::string& GetPath() const { return m_path; }

    // Writes every competitor of the database (hidden ones and class placeholders skipped) with
    // `wholeDatabase`; else the list's competitors, all of them with `allItems`, else the
    // selected ones. 1 when the file was written; 0, no file left behind, when it could not be.
    int Write(bool allItems, bool wholeDatabase) const;

    // The file's bytes, as Write writes them.
    std::string Build(bool allItems, bool wholeDatabase) const;
    // The separator the path gives.
    static char SeparatorFor(const std::string& path);
    // The path's last extension with its dot, in lower case; empty when it has none.
    static std::string LastExtension(const std::string& path);

private:
    std::vector<const CBaseCompetitor*> Collect(bool allItems, bool wholeDatabase) const;

    CRMComm* m_store = nullptr;
    std::vector<ListRow> m_rows;
    std::string m_path;
    uint32_t m_groupId = 0x80000000;
};
