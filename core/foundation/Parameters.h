#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

class CVxBuffer;

// A named set of parameters: values held as text under string keys, with typed setters and
// getters that convert numbers to and from that text, and byte vectors (lists) under keys of
// their own. Keys are kept in ascending byte order. The value text "(NULL)" stands for a value
// that is present but unset: the typed getters and HasValue treat it as absent.
//
// Numbers are converted without regard to the process locale, so a set written under one
// locale reads back the same under any other.
class CParameters {
public:
    explicit CParameters(const std::string& name = std::string());
    // A set with an empty name holding one value, stored as the matching setter would.
    CParameters(const std::string& key, uint32_t value);
    CParameters(const std::string& key, const std::string& value);
    CParameters(const std::string& key, int16_t value);
    CParameters(const std::string& key, uint16_t value);
    CParameters(const std::string& key, int32_t value);
    CParameters(const std::string& key, int64_t value);
    CParameters(const std::string& key, double value);
    virtual ~CParameters();

    CParameters(const CParameters&) = default;
    CParameters& operator=(const CParameters&) = default;
    CParameters(CParameters&&) = default;
    CParameters& operator=(CParameters&&) = default;

    const std::string& GetName() const { return m_name; }

    // Each stores the value's text under the key, replacing an earlier value.
    void SetString(const std::string& key, const std::string& value);
    void SetText(const std::string& key, const char* value);
    void SetByte(const std::string& key, uint8_t value);
    void SetShort(const std::string& key, int16_t value);
    void SetUShort(const std::string& key, uint16_t value);
    void SetInt(const std::string& key, int32_t value);
    void SetUInt(const std::string& key, uint32_t value);
    void SetInt64(const std::string& key, int64_t value);
    // Six decimals with a decimal point: 2.5 is stored as "2.500000".
    void SetDouble(const std::string& key, double value);
    void SetList(const std::string& key, const std::vector<uint8_t>& list);

    // Each returns false and leaves the target unchanged when the key is absent or "(NULL)".
    // Numbers are read as the C scanner reads them: leading blanks skipped, an optional sign,
    // then as much of the text as forms a number. A text that doesn't begin with a number gives
    // true and leaves the target unchanged. Integers are taken modulo 2^64 and then narrowed to
    // the target's low bits, so a value stored by SetUInt reads back through GetInt with the same
    // 32 bits. A double beyond the range of double leaves the target unchanged.
    bool GetString(const std::string& key, std::string& target) const;
    bool GetInt(const std::string& key, int32_t& target) const;
    bool GetLong(const std::string& key, int32_t& target) const;
    bool GetByte(const std::string& key, uint8_t& target) const;
    bool GetShort(const std::string& key, int16_t& target) const;
    bool GetUShort(const std::string& key, uint16_t& target) const;
    bool GetDouble(const std::string& key, double& target) const;
    bool GetInt64(const std::string& key, int64_t& target) const;

    // The value as a 64-bit number, or 0x7FFFFFFFFFFFFFFF (no time) when the key is absent,
    // "(NULL)" or doesn't begin with a number.
    int64_t GetInt64Value(const std::string& key) const;
    // The value text, "(NULL)" included; the empty text when the key is absent.
    std::string GetStringValue(const std::string& key) const;
    // Replaces the target's content by the key's list; false when the key has no list.
    bool GetList(const std::string& key, std::vector<uint8_t>& target) const;
    bool HasKey(const std::string& key) const;
    bool HasValue(const std::string& key) const;

    // Walk the value keys (list keys) in ascending order. Each returns the key, or the empty text
    // at the end of the walk; a walk begins with the first-key call. Changing the set during a
    // walk is safe: the walk goes on with the next larger key.
    std::string GetFirstKey();
    std::string GetNextKey();
    std::string GetFirstListKey();
    std::string GetNextListKey();

    // True when both sets hold as many values plus lists, and every value of this set is in the
    // other with the same text. Names and list contents are not compared.
    bool IsEqual(const CParameters& other) const;

    // Removes the key's value; its list stays.
    void Remove(const std::string& key);
    // Removes all values and lists and gives the set the name.
    void RemoveAll(const std::string& name = std::string());
    // Copies every value of the other set into this one; lists are not copied.
    void AddValues(const CParameters& other);

    // The buffer form: the values, then the lists, each preceded by a signed 32-bit count; the
    // name is not part of it. Reading replaces the whole content and clears the name. When the
    // content is short or corrupt the buffer's error flag is set and the set is left empty.
    void Serialize(CVxBuffer& buffer, bool read);
    // Reads a count and that many key and value texts and adds them to the set, as older data
    // files hold them. When the content is short or corrupt the buffer's error flag is set and
    // the set is left as it was.
    void ReadValues(CVxBuffer& buffer);
    // The XML line form. Writing (load false) appends one element line named after the set to
    // the text, each value an attribute in key order with its markup characters as entities:
    // <Run id="5" name="A&amp;B"/> and a carriage return and line feed. Lists are not written.
    // Reading (load true) looks for the first "<" + name + " " in the text; when it is there,
    // the values are replaced by the attributes that follow, up to the end of the element (the
    // lists and the name stay). Values may be quoted with double or single quotes and may be of
    // any length.
    void SerializeXml(std::string& text, bool load);

private:
    template <typename Integer>
    bool GetInteger(const std::string& key, Integer& target) const;
    // The value text of the key, or null when the key is absent or "(NULL)".
    const std::string* FindSetValue(const std::string& key) const;

    template <typename Map>
    static std::string FirstKey(const Map& map, std::optional<std::string>& cursor);
    template <typename Map>
    static std::string NextKey(const Map& map, std::optional<std::string>& cursor);

    std::string m_name;
    std::map<std::string, std::string> m_values;
    std::optional<std::string> m_valueCursor;  // key last returned by the value walk
    std::map<std::string, std::vector<uint8_t>> m_lists;
    std::optional<std::string> m_listCursor;  // key last returned by the list walk
};

// Each returns the buffer.
CVxBuffer& ReadParameters(CVxBuffer& buffer, CParameters& params);
CVxBuffer& WriteParameters(CVxBuffer& buffer, CParameters& params);
// Each returns the text.
std::string& ReadXmlParameters(std::string& text, CParameters& params);
std::string& WriteXmlParameters(std::string& text, CParameters& params);
