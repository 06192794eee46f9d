#pragma once

#include "console/championship/OptionWords.h"
#include "console/championship/OwnedVector.h"
#include "console/championship/Round.h"
#include "console/championship/Standing.h"

#include <cstddef>
#include <cstdint>
#include <string>

class CBaseChampionship;
class CBaseModule;
class CVxLogWriter;
class CXmlDocument;

namespace Championship {

// A championship as the console keeps it: its identity texts, options and footer lines, the
// rounds of its season and, worked out from them on demand, its standings. It is stored as one
// XML document in the text of its server record.
//
// Standings refer into the rounds: after any change of the rounds or the options, Calculate
// before the standings are read again.
class CChampionship {
public:
    // recordId: the server record's id, -1 while the championship was never saved.
    CChampionship(int32_t sequenceNumber, int32_t recordId);
    virtual ~CChampionship();
    CChampionship(const CChampionship&) = delete;
    CChampionship& operator=(const CChampionship&) = delete;

    int32_t GetRecordId() const { return m_recordId; }
    void SetRecordId(int32_t recordId) { m_recordId = recordId; }
    int32_t GetSequenceNumber() const { return m_sequenceNumber; }

    // The championship's key text (the document's "id").
    const std::string& GetId() const { return m_id; }
    void SetId(const std::string& id) { m_id = id; }
    const std::string& GetName() const { return m_name; }
    void SetName(const std::string& name) { m_name = name; }
    const std::string& GetSeason() const { return m_season; }
    void SetSeason(const std::string& season) { m_season = season; }
    const std::string& GetClass() const { return m_class; }
    void SetClass(const std::string& text) { m_class = text; }
    // Not part of the document.
    const std::string& GetFileName() const { return m_fileName; }
    void SetFileName(const std::string& name) { m_fileName = name; }

    int32_t GetSort() const { return m_sort; }
    void SetSort(int32_t value) { m_sort = value; }
    int32_t GetTie() const { return m_tie; }
    void SetTie(int32_t value) { m_tie = value; }
    int32_t GetDuplicate() const { return m_duplicate; }
    void SetDuplicate(int32_t value) { m_duplicate = value; }
    int32_t GetValidMethod() const { return m_validMethod; }
    void SetValidMethod(int32_t value) { m_validMethod = value; }
    int32_t GetViewMode() const { return m_viewMode; }
    void SetViewMode(int32_t value) { m_viewMode = value; }
    // How many rounds or results count with the valid methods that limit them.
    int32_t GetValidCount() const { return m_validCount; }
    void SetValidCount(int32_t value) { m_validCount = value; }

    const std::string& GetFooter1() const { return m_footer1; }
    void SetFooter1(const std::string& text) { m_footer1 = text; }
    const std::string& GetFooter2() const { return m_footer2; }
    void SetFooter2(const std::string& text) { m_footer2 = text; }
    const std::string& GetFooter3() const { return m_footer3; }
    void SetFooter3(const std::string& text) { m_footer3 = text; }

    // Appends an empty round numbered after the others.
    CRound* AddRound();
    // Deletes the round and numbers the others 1 to n again; false (nothing happens) when the
    // round is not this championship's.
    bool RemoveRound(const CRound* round);
    // The round at a position counted from 0, null beyond the end.
    CRound* GetRound(size_t index) const { return m_rounds.GetAt(index); }
    size_t GetRoundCount() const { return m_rounds.GetCount(); }
    CRound* GetFirstRound() { return m_rounds.GetFirst(); }
    CRound* GetNextRound() { return m_rounds.GetNext(); }
    const COwnedVector<CRound>& GetRounds() const { return m_rounds; }

    CStanding* GetFirstStanding() { return m_standings.GetFirst(); }
    CStanding* GetNextStanding() { return m_standings.GetNext(); }
    const COwnedVector<CStanding>& GetStandings() const { return m_standings; }

    // Rebuilds the standings from the rounds.
    void Calculate();
    // Moves the standing at the place (counted from 1) one place up and gives every standing of
    // its valid total manual tie values 1, 2, 3 ... in the new order, for the next Calculate.
    // Nothing for the first place or one beyond the last.
    void MoveStandingUp(int32_t position);

    // Appends the "championship" element at the document's current position with the footers
    // and rounds inside it.
    void WriteXml(CXmlDocument& document) const;
    // Replaces rounds and standings by those of the document's first top-level "championship"
    // element, positioned before the top-level elements. Without such an element the
    // championship is left without rounds and the rest as it was (false).
    bool ReadXml(CXmlDocument& document);
    // How many documents were read into the championship: a window that holds on to its rounds
    // learns by it that they were replaced (another console saved the championship meanwhile).
    uint64_t GetReadCount() const { return m_readCount; }

    // Reads the document held by the record. A text that is not well-formed XML, or has no
    // "championship" element, is refused with a log line: the championship is left without
    // rounds, and WriteRecord will not store it over the record until a document is read.
    bool ReadRecord(const CBaseChampionship& record, CVxLogWriter& log);
    // Stores the championship's document in the record; false (the record untouched) while the
    // last document read was refused.
    bool WriteRecord(CBaseChampionship& record) const;
    bool IsRefused() const { return m_refused; }

    // The console's main module: its display text closes the standings page, and it logs what
    // the championship could not do. Null (the default) for none.
    void SetModule(CBaseModule* module) { m_module = module; }
    CBaseModule* GetModule() const { return m_module; }

    // The standings page as UTF-8 HTML, with the page's own navigation links and with the tasks
    // column (see CStandingsHtml). Calculate first.
    std::string GetStandingsHtml(bool links, bool tasks) const;
    // The same page in the form the console's own browser shows (see
    // CStandingsHtml::GetViewText); the page saved, exported and published is GetStandingsHtml's.
    std::string GetStandingsViewHtml(bool links, bool tasks) const;
    // Writes the standings page to the file at the path, whole or not at all (an existing file is
    // replaced only by the complete new page). Returns 0, or the system's error, which is also
    // logged: the caller tells the operator.
    int SaveStandingsHtml(const std::string& path, bool links, bool tasks) const;
    // The standings as the XML document of the online results service (see CStandingsXml).
    // Calculate first.
    std::string GetStandingsXml() const;

private:
    void DeleteRounds();

    int32_t m_recordId;
    int32_t m_sequenceNumber;
    std::string m_id;
    std::string m_name;
    std::string m_season;
    std::string m_class;
    std::string m_fileName;
    int32_t m_sort = kSortMostPoints;
    int32_t m_tie = kTieMostRunsWon;
    int32_t m_duplicate = kDuplicateNumberClass;
    int32_t m_validMethod = kValidAll;
    int32_t m_viewMode = kViewEvent;
    int32_t m_validCount = 0;
    std::string m_footer1;
    std::string m_footer2;
    std::string m_footer3;
    COwnedVector<CRound> m_rounds;
    // After the rounds, so that the standings, which refer into them, go first.
    COwnedVector<CStanding> m_standings;
    bool m_refused = false;
    uint64_t m_readCount = 0;
    CBaseModule* m_module = nullptr;
};

}  // namespace Championship
