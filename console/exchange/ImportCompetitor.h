#pragma once

#include "console/exchange/ImportRow.h"
#include "core/model/CompetitorsObserver.h"
#include "core/model/DMCommObserver.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

class CBaseCompetitor;
class CDMComm;
class CModifyCompetitor;
class CRMComm;

// The console's competitor importer. It gathers competitors as rows of text cells from one
// source (a delimited text file in the system code page or in Unicode, the competitor database,
// the competitors of a group or run, or the timing appliance's list), keeps which cell each
// column key stands in, and turns the selected rows into new or changed competitors of the
// import target (the competitor database, an event or group, or a run), sent in one commit.
//
// Changing a competitor found in the target touches only the fields whose keys are mapped: a
// file with a few columns never wipes what it does not carry. A found competitor keeps its
// registration; one made without a registration gets a generated one that no competitor of the
// target holds.
//
// Used on the thread of the module that owns the data store; the wizard that owns it drives it.
class CImportCompetitor : public CCompetitorsObserver, public CDMCommObserver {
public:
    // Source kinds.
    static constexpr uint8_t kSystemCodePageFile = 0;
    static constexpr uint8_t kCompetitorDatabase = 1;
    static constexpr uint8_t kGroupOrRun = 2;
    static constexpr uint8_t kAppliance = 3;
    static constexpr uint8_t kUnicodeFile = 4;
    // The competitor database's record id.
    static constexpr uint32_t kDatabaseId = 0x80000000;
    // What DetectSeparator gives when the line holds no candidate.
    static constexpr char kNoSeparator = ' ';
    static constexpr char kNoQuote = '\0';

    // Told once when the competitors of an observed source have become rows.
    using RowsReady = std::function<void()>;

    CImportCompetitor();
    ~CImportCompetitor() override;
    CImportCompetitor(const CImportCompetitor&) = delete;
    CImportCompetitor& operator=(const CImportCompetitor&) = delete;

    // Neither is owned; the client may be null. Registers with the client to hear the
    // appliance's competitor list.
    void Attach(CRMComm* store, CDMComm* client);
    // The import target: an event or group id, a run id, or kDatabaseId. Its competitor list is
    // kept open while the importer lives, so that Import finds its competitors.
    void SetTargetId(uint32_t id);
    uint32_t GetTargetId() const { return m_targetId; }
    void SetSourceKind(uint8_t kind) { m_sourceKind = kind; }
    uint8_t GetSourceKind() const { return m_sourceKind; }

    // Sources. ReadFile reads the file of source kind 0 or 4 (UTF-8 path) into rows; 1 when it
    // did, else 0, after a message to the operator unless the file was empty or the kind is
    // another. Kind 0 is text in the system code page; kind 4 is UTF-8 (a byte-order mark
    // skipped), or UTF-16 little-endian when its first line read as UTF-8 holds no separator.
    // Every read decides afresh whether the first row is a header.
    int ReadFile(const std::string& path);
    // The same for the file's bytes, read already.
    int ReadContent(const std::string& bytes);
    // The competitor database as rows, now and again when it arrives; `ready` is told once.
    int LoadDatabase(RowsReady ready);
    // Observes the competitors of a run or event and makes them rows when they arrive, telling
    // `ready` once; the database is made rows at once without telling. Returns 1.
    int SetSource(uint32_t id, RowsReady ready);
    // Asks the appliance for its competitor list; the rows come with OnApplianceCompetitors,
    // which then sets the flag of the page that waits. The rows and the column map of an earlier
    // source are dropped. Returns 0.
    int RequestApplianceCompetitors();
    // The page's completion flag (not owned; null when no page waits).
    void SetCompletionFlag(int32_t* flag) { m_completion = flag; }

    // The rows of existing competitors (hidden ones and class placeholders skipped), all 27 keys
    // mapped in table order.
    void LoadFromCompetitors();

    // Columns.
    int32_t GetColumnIndex(const std::string& key) const;
    // Maps the key to the cell position; a negative position removes the key.
    void SetColumn(const std::string& key, int32_t position);
    const std::map<std::string, int32_t>& GetColumnMap() const { return m_columns; }
    // The cell, or the empty text for a negative position or one past the row's end.
    static std::string GetCell(const CImportRow& row, int32_t position);

    // Rows.
    const std::vector<std::unique_ptr<CImportRow>>& GetRows() const { return m_rows; }
    // Sorts the rows (not the header row) on the key's cells: "No" by CellNumber, others by text
    // without regard to case. Nothing for a key that is not mapped. Not stable.
    void SortRows(const std::string& key, bool ascending);
    // The first row whose key is the text; null when none.
    CImportRow* FindRow(const std::string& key) const;
    int32_t GetHeader() const { return m_header; }
    void SetHeader(int32_t header) { m_header = header; }
    int32_t GetColumnMapComplete() const { return m_mapComplete; }
    int32_t GetAddedCount() const { return m_added; }
    int32_t GetUpdatedCount() const { return m_updated; }

    // Applies the selected rows to the target in one commit; 0 (nothing changed) when no column
    // is mapped, else 1. The counters add up over every import.
    int Import();

    // The text rules.
    // The candidate (tab, ',', '/', ';', '\') found most often in the first line, the lower code
    // on a tie; kNoSeparator when none occurs.
    static char DetectSeparator(std::string_view text);
    // '\'' or '"' when it outnumbers both the other quote and the separator in the first line;
    // kNoQuote otherwise.
    static char DetectQuote(std::string_view text, char separator);
    // Appends the rows of the text's lines, cells cleaned, rows with only empty cells dropped.
    void SplitLine(std::string_view text, char quote, char separator);
    // The cell without the quote character (when there is one) and without leading and
    // trailing blanks.
    static std::string CleanCell(std::string cell, char quote);
    // Maps the first row's cells that name a key, without regard to ASCII case, in the key's own
    // spelling; when every cell does, the row is a header and the map is complete.
    void DetectHeader();
    // The number of the text's decimal digits read together; 0 without digits.
    static uint64_t CellNumber(const std::string& text);
    // A transponder translation's code, else the code the text stands for; 0 for none.
    uint32_t ParseTransponder(std::string text) const;

    // Notifications.
    void OnCompetitorsChanged(int32_t kind, CCompetitorsSubject* subject,
                              int64_t requestNumber) override;
    void OnApplianceCompetitors(const std::vector<std::string>& lines) override;
    void OnSubjectDestroyed(CCompetitorsSubject* subject) override;

private:
    CCompetitorsSubject* FindSubject(uint32_t id) const;
    void Observe(uint32_t id);
    void AddCompetitorRow(const CBaseCompetitor& competitor);
    bool DecodeFile(const std::string& bytes, std::string& text);
    bool IsMapped(const char* key) const { return m_columns.count(key) != 0; }
    std::string Cell(const CImportRow& row, const char* key) const;
    void ApplyRow(CImportRow& row, std::set<std::string>& generated);
    CBaseCompetitor* FindByClassAndNumber(const std::string& className, const std::string& number);
    std::string GenerateRegistration(const std::string& text,
                                     const std::set<std::string>& generated);
    void ShowError(const char* key) const;
    void Log(const std::string& text) const;

    CRMComm* m_store = nullptr;
    CDMComm* m_client = nullptr;
    uint32_t m_targetId = kDatabaseId;
    uint32_t m_sourceId = kDatabaseId;
    RowsReady m_ready;
    uint8_t m_sourceKind = kSystemCodePageFile;
    int32_t m_header = 0;
    int32_t m_mapComplete = 0;
    int32_t m_added = 0;
    int32_t m_updated = 0;
    int32_t* m_completion = nullptr;
    std::vector<std::unique_ptr<CImportRow>> m_rows;
    std::map<std::string, int32_t> m_columns;
    // The subjects this importer observes: the source's and the target's.
    CCompetitorsSubject* m_sourceSubject = nullptr;
    CCompetitorsSubject* m_targetSubject = nullptr;
};
