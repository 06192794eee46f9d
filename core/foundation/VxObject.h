#pragma once

#include <string>

class CParameters;
class CVxBuffer;

// Common base of the serialisable data objects. An object moves its fields either through a
// named parameter set (Exchange) or through a buffer (Serialize); the field order of Serialize is
// fixed by each object's writer and reader together.
class CVxObject {
public:
    CVxObject() = default;
    virtual ~CVxObject();

    // Moves the fields into the set (load false) or takes them from it (load true).
    virtual void Exchange(CParameters& params, bool load, int version = -1) = 0;
    // Reads the fields at the buffer's cursor (read true) or writes them there (read false).
    virtual void Serialize(CVxBuffer& buffer, bool read) = 0;

    // The XML line form of the object, an element named after the object: reading takes the
    // fields from the first such line in the text, writing appends the line to the text.
    void ExchangeParameters(std::string& text, bool read);

    const std::string& GetName() const { return m_name; }
    void SetName(const std::string& name) { m_name = name; }

protected:
    // Copies are made of the concrete objects only, never through the base.
    CVxObject(const CVxObject&) = default;
    CVxObject& operator=(const CVxObject&) = default;
    CVxObject(CVxObject&&) = default;
    CVxObject& operator=(CVxObject&&) = default;

private:
    std::string m_name;
};

// Each returns its first argument, so that calls chain.
CVxBuffer& ReadVxObject(CVxBuffer& buffer, CVxObject& object);
CVxBuffer& WriteVxObject(CVxBuffer& buffer, CVxObject& object);
CParameters& ReadObjectExchange(CParameters& params, CVxObject& object);
CParameters& WriteObjectExchange(CParameters& params, CVxObject& object);
std::string& ReadObjectParameters(std::string& text, CVxObject& object);
std::string& WriteObjectParameters(std::string& text, CVxObject& object);
