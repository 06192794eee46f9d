#pragma once

#include "core/foundation/VxObject.h"

#include <cstdint>
#include <string>

// What is known of the owner of one transponder: number, class, names, nickname, picture
// address and colour. It outlives the practice rows of its transponder and is kept in the
// practice table's cache file; the next refresh time says when it is due to be looked up again
// and is not stored.
class CPracticeTransponderInfo : public CVxObject {
public:
    explicit CPracticeTransponderInfo(uint32_t transponder) : m_transponder(transponder) {}
    ~CPracticeTransponderInfo() override;

    // The parameter form carries nothing.
    void Exchange(CParameters& params, bool load, int version = -1) override;
    // Writing puts the transponder number and the seven texts (number, class, nickname, first
    // name, last name, picture address, colour); reading takes the seven texts only, as the
    // reader of a file has read the number first to make the record. A short read leaves the
    // buffer failed and the record partly read: the caller drops it.
    void Serialize(CVxBuffer& buffer, bool read) override;

    // Due when the next refresh time lies strictly before now; a new record is due at once.
    bool NeedsRefresh(int64_t nowUs) const { return m_nextRefreshTime < nowUs; }

    uint32_t GetTransponder() const { return m_transponder; }
    int64_t GetNextRefreshTime() const { return m_nextRefreshTime; }
    void SetNextRefreshTime(int64_t timeUs) { m_nextRefreshTime = timeUs; }
    const std::string& GetNumber() const { return m_number; }
    void SetNumber(const std::string& text) { m_number = text; }
    const std::string& GetClass() const { return m_class; }
    void SetClass(const std::string& text) { m_class = text; }
    const std::string& GetFirstName() const { return m_firstName; }
    void SetFirstName(const std::string& text) { m_firstName = text; }
    const std::string& GetLastName() const { return m_lastName; }
    void SetLastName(const std::string& text) { m_lastName = text; }
    const std::string& GetNickname() const { return m_nickname; }
    void SetNickname(const std::string& text) { m_nickname = text; }
    const std::string& GetPictureAddress() const { return m_pictureAddress; }
    void SetPictureAddress(const std::string& text) { m_pictureAddress = text; }
    const std::string& GetColour() const { return m_colour; }
    void SetColour(const std::string& text) { m_colour = text; }

private:
    using TextField = std::string CPracticeTransponderInfo::*;
    // The texts in the order of the buffer form; reading and writing both walk it.
    static const TextField kBufferTexts[7];

    uint32_t m_transponder;
    int64_t m_nextRefreshTime = 0;
    std::string m_number;
    std::string m_class;
    std::string m_firstName;
    std::string m_lastName;
    std::string m_nickname;
    std::string m_pictureAddress;
    std::string m_colour;
};
