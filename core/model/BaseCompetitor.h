#pragma once

#include "core/foundation/VxObject.h"

#include <cstdint>
#include <string>
#include <vector>

class CXmlDocument;

// One entry of an event's or a run's competitor list: start number, class, names, registration
// texts, transponders, start position, status and result corrections. Transponder codes keep
// their kind in the top 3 bits; the low 29 bits are the number printed on the transponder.
class CBaseCompetitor : public CVxObject {
public:
    static constexpr uint32_t kNoId = 0xFFFFFFFF;
    static constexpr uint32_t kNumberMask = 0x1FFFFFFF;
    static constexpr uint8_t kNoTransponder = 0xFF;
    // Index passed to GetDriverDisplayName for the entry's own name.
    static constexpr uint32_t kEntryName = 0xFF;
    // The additional texts that the parameter set and the XML form carry.
    static constexpr size_t kAdditionalTexts = 8;

    // Status values.
    static constexpr uint8_t kStatusActive = 0;
    static constexpr uint8_t kStatusGarage = 1;
    static constexpr uint8_t kStatusNotStarted = 6;
    static constexpr uint8_t kStatusFirstProvisional = 8;
    static constexpr uint8_t kStatusPastChampion = 18;

    CBaseCompetitor();
    ~CBaseCompetitor() override;
    // Copies carry every field.
    CBaseCompetitor(const CBaseCompetitor&) = default;
    CBaseCompetitor& operator=(const CBaseCompetitor&) = default;
    CBaseCompetitor(CBaseCompetitor&&) = default;
    CBaseCompetitor& operator=(CBaseCompetitor&&) = default;

    // Key-mask bits: id 0x1, number 0x4, class 0x8, firstname 0x10, lastname 0x20, registration
    // 0x80, driverregistration 0x100, comment 0x200, status 0x400, selectedmaintransponderindex
    // 0x800, startposition 0x1000, gridcomment 0x2000, points 0x4000, hascorrections 0x8000,
    // correctiontotaltime 0x10000, correctionbestlaptime 0x20000, correctionlaps 0x40000,
    // correctionpoints 0x80000, correctionposition 0x100000, minimumlaptime 0x200000,
    // transponder 0x400000, additional1 to additional8 0x800000 to 0x40000000. Loading changes
    // the transponders only when "transponder" is there, and grows the text list for an
    // "additional" text beyond its end; "hascorrections" is never loaded.
    void Exchange(CParameters& params, bool load, int keyMask = -1) override;
    // Writes the id first; reading starts after it, replaces the lists and rebuilds the full
    // name. A short or corrupt buffer changes nothing.
    void Serialize(CVxBuffer& buffer, bool read) override;
    // The attributes of the document's current element, as competitor lists hold them.
    // Reading takes the texts as eight additional texts, and codes in either text form.
    virtual void SerializeXml(CXmlDocument& document, bool load);
    // One tab-separated line: registration, driver registration, number, class, the first and
    // second code and the selected one, first and last name, then the texts.
    virtual std::string GetExportLine() const;

    uint32_t GetId() const { return m_id; }
    void SetId(uint32_t id) { m_id = id; }
    uint8_t GetHidden() const { return m_hidden; }
    void SetHidden(uint8_t hidden) { m_hidden = hidden; }
    const std::string& GetNumber() const { return m_number; }
    void SetNumber(const std::string& number) { m_number = number; }
    const std::string& GetClass() const { return m_class; }
    void SetClass(const std::string& className) { m_class = className; }
    std::string GetFirstName() const { return m_firstName; }
    void SetFirstName(const std::string& name) { m_firstName = name; }
    std::string GetLastName() const { return m_lastName; }
    void SetLastName(const std::string& name) { m_lastName = name; }
    const std::string& GetFullName() const { return m_fullName; }
    const std::string& GetShortName() const { return m_shortName; }
    void SetShortName(const std::string& name) { m_shortName = name; }
    const std::string& GetRegistration() const { return m_registration; }
    void SetRegistration(const std::string& text) { m_registration = text; }
    const std::string& GetDriverRegistration() const { return m_driverRegistration; }
    void SetDriverRegistration(const std::string& text) { m_driverRegistration = text; }
    uint16_t GetStartPosition() const { return m_startPosition; }
    void SetStartPosition(uint16_t position) { m_startPosition = position; }
    uint8_t GetStatus() const { return m_status; }
    void SetStatus(uint8_t status) { m_status = status; }
    double GetPoints() const { return m_points; }
    void SetPoints(double points) { m_points = points; }
    const std::string& GetComment() const { return m_comment; }
    void SetComment(const std::string& comment) { m_comment = comment; }
    const std::string& GetGridComment() const { return m_gridComment; }
    void SetGridComment(const std::string& comment) { m_gridComment = comment; }
    uint8_t GetSelectedTransponderIndex() const { return m_selectedTransponder; }
    void SetSelectedTransponderIndex(uint8_t index) { m_selectedTransponder = index; }
    const std::vector<uint32_t>& GetTransponders() const { return m_transponders; }
    // Stored forms replace the lists whole, as they were stored.
    void SetTransponders(const std::vector<uint32_t>& codes) { m_transponders = codes; }
    const std::vector<std::string>& GetTexts() const { return m_texts; }
    void SetTexts(const std::vector<std::string>& texts) { m_texts = texts; }
    const std::vector<std::string>& GetDriverNames() const { return m_driverNames; }
    void SetDriverNames(const std::vector<std::string>& names) { m_driverNames = names; }
    int32_t GetHasCorrections() const { return m_hasCorrections; }
    void SetHasCorrections(int32_t value) { m_hasCorrections = value; }
    int64_t GetCorrectionTotalTime() const { return m_correctionTotalTime; }
    void SetCorrectionTotalTime(int64_t time) { m_correctionTotalTime = time; }
    int64_t GetCorrectionBestLapTime() const { return m_correctionBestLapTime; }
    void SetCorrectionBestLapTime(int64_t time) { m_correctionBestLapTime = time; }
    int16_t GetCorrectionLaps() const { return m_correctionLaps; }
    void SetCorrectionLaps(int16_t laps) { m_correctionLaps = laps; }
    double GetCorrectionPoints() const { return m_correctionPoints; }
    void SetCorrectionPoints(double points) { m_correctionPoints = points; }
    int16_t GetCorrectionPosition() const { return m_correctionPosition; }
    void SetCorrectionPosition(int16_t position) { m_correctionPosition = position; }
    int64_t GetMinimumLapTime() const { return m_minimumLapTime; }
    void SetMinimumLapTime(int64_t time) { m_minimumLapTime = time; }

    // The driver name at the index (its low 8 bits); the empty text past the end.
    std::string GetDriverName(uint32_t index) const;
    // kEntryName gives the full name. Otherwise the driver name; when that is empty, the full
    // name for an entry without driver names, else a placeholder with the driver's number.
    std::string GetDriverDisplayName(uint32_t index) const;
    // Nothing for an empty name; otherwise the list grows with empty names up to the index.
    void SetDriverAt(uint32_t index, const std::string& name);
    // The list grows with empty texts up to the index.
    void SetTextAt(size_t index, const std::string& text);

    // The number (low 29 bits) of the code at the index, and its kind (top 3 bits) through the
    // pointer; 0 and no kind past the end.
    uint32_t GetTransponderAt(size_t index, uint8_t* kind = nullptr) const;
    // The whole code at the selected index; 0 when the index lies past the end.
    uint32_t GetSelectedTransponder() const;
    // The index of the first equal code; kNoTransponder when absent.
    uint8_t FindTransponder(uint32_t code) const;
    // The same with 0 in place of kNoTransponder.
    uint8_t GetTransponderIndex(uint32_t code) const;
    bool HasTransponder(uint32_t code) const;
    // Nothing for code 0 or a code already held; otherwise the list grows with zeros up to the
    // index and the code is stored there.
    void SetTransponderAt(size_t index, uint32_t code);
    // The editor's setter for its few fields: nothing for code 0; an index at or past the end
    // appends one code; no check for duplicates.
    void PutTransponderAt(size_t index, uint32_t code);
    // Selects the code's index (0 when it is not held); whether the code is now selected.
    bool SelectTransponder(uint32_t code);
    // Removes the code and keeps the selected transponder selected (index 0 when it was the
    // removed one).
    void RemoveTransponder(uint32_t code);

    // The first and the last name joined by a blank, or the one of them that is not empty.
    void BuildFullName();
    // 1 active, 2 not started, 3 did not finish, 4 disqualified, 5 provisional and above.
    int GetStatusGroup() const;

private:
    // The modification record fills and clears groups of fields.
    friend class CModifyCompetitor;
    // A merge row carries the competitor fields in a form of its own.
    friend class CBaseMergeRow;

    void LoadParameters(const CParameters& params);
    void StoreParameters(CParameters& params, uint32_t keyMask) const;
    void WriteXml(CXmlDocument& document) const;
    void ReadXml(const CXmlDocument& document);

    uint32_t m_id = kNoId;
    uint8_t m_hidden = 0;
    std::string m_number;
    std::string m_class;
    std::string m_firstName;
    std::string m_lastName;
    std::string m_fullName;
    std::string m_shortName;
    std::string m_registration;
    std::string m_driverRegistration;
    uint16_t m_startPosition = 0;
    uint8_t m_status = kStatusActive;
    double m_points = 0.0;
    std::string m_comment;
    std::string m_gridComment;
    uint8_t m_selectedTransponder = 0;
    std::vector<uint32_t> m_transponders;
    std::vector<std::string> m_texts;
    std::vector<std::string> m_driverNames;
    int32_t m_hasCorrections = 0;
    int64_t m_correctionTotalTime = 0;
    int64_t m_correctionBestLapTime = 0;
    int16_t m_correctionLaps = 0;
    double m_correctionPoints = 0.0;
    int16_t m_correctionPosition = 0;
    int64_t m_minimumLapTime = 0;
};
