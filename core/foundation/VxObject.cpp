#include "core/foundation/VxObject.h"

CVxObject::~CVxObject() = default;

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
