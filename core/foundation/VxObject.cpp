/*
 * Moves an object's state in or out through its own virtual-style hooks: Serialize for a byte
 * buffer, Exchange for parameters, ExchangeParameters for XML text. The free functions fix the
 * direction and return their first argument, so calls can be nested.
 */
#include "core/foundation/VxObject.h"

#include "core/foundation/Parameters.h"

CVxObject::~CVxObject() = default;

void CVxObject::ExchangeParameters(std::string& text, bool read) {
    // The order differs by direction: reading must fill params from the text before Exchange takes
    // values out, and writing must let Exchange fill them before the text is made.
    CParameters params(m_name);
    if (read) {
        params.SerializeXml(text, true);
        Exchange(params, true);
    } else {
        Exchange(params, false);
        params.SerializeXml(text, false);
    }
}

CVxBuffer& ReadVxObject(CVxBuffer& buffer, CVxObject& object) {
    object.Serialize(buffer, true);
    return buffer;
}

CVxBuffer& WriteVxObject(CVxBuffer& buffer, CVxObject& object) {
    object.Serialize(buffer, false);
    return buffer;
}

CParameters& ReadObjectExchange(CParameters& params, CVxObject& object) {
    object.Exchange(params, true, -1);
    return params;
}

CParameters& WriteObjectExchange(CParameters& params, CVxObject& object) {
    object.Exchange(params, false, -1);
    return params;
}

std::string& ReadObjectParameters(std::string& text, CVxObject& object) {
    object.ExchangeParameters(text, true);
    return text;
}

std::string& WriteObjectParameters(std::string& text, CVxObject& object) {
    object.ExchangeParameters(text, false);
    return text;
}
