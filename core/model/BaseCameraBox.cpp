/*
 * Sets up a camera box with its defaults and passes its fields through one shared walk for both
 * reading and writing, so the wire order is kept in a single place.
 */
#include "core/model/BaseCameraBox.h"

#include "core/foundation/Languages.h"
#include "core/foundation/TextFunctions.h"
#include "core/model/WireFieldWalk.h"

namespace {
constexpr const char* kUnknown = "Unknown";
}  // namespace

// The translated name is looked up once, here; a later change of language does not alter it.
CBaseCameraBox::CBaseCameraBox(int64_t boxId)
    : name(CLanguages::CurrentText("lgLabel_Finish")),
      textA(kUnknown),
      textB(kUnknown),
      m_boxId(boxId) {
    SetName("camera");
}

CBaseCameraBox::~CBaseCameraBox() = default;

void CBaseCameraBox::Exchange(CParameters&, bool, int) {}

void CBaseCameraBox::Serialize(CVxBuffer& buffer, bool read) {
    if (!read) {
        buffer.PutInt64(m_boxId);
    }
    SerializeWireFields(*this, buffer, read);
}

std::string CBaseCameraBox::AddressAText() const {
    return FormatIpAddress(addressA);
}

std::string CBaseCameraBox::AddressBText() const {
    return FormatIpAddress(addressB);
}
