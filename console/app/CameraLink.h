#pragma once

#include <cstdint>
#include <string>

class ZProfile;

// The link to an outside finish-camera server: an address template in the profile (section
// "General", entry "ALKamelCameraServerRegex") whose tokens are filled per passing: %h the
// camera server's host text, %t the passing's time and %g the offset to universal time (both
// in milliseconds), %p the circuit point ("3.0.0" for a passing in the pit, else "1.0.0").
class CameraLink {
public:
    static constexpr const char* kSection = "General";
    static constexpr const char* kEntry = "ALKamelCameraServerRegex";
    static constexpr const char* kDefaultTemplate =
        "%h/Show_Event_TM?Event_Time=%t&Event_Circuit_Point=%p&GMT=%g";
    static constexpr uint32_t kInPit = 0x800;

    // Reads the template (the default when there is none) and writes it back, so that the
    // entry is always there for the operator to change.
    static std::string EnsureCameraServerRegex(ZProfile& profile);
    static std::string GetCameraServerRegex(ZProfile* profile);
    // The first occurrence of each token is replaced; a missing token changes nothing.
    static std::string BuildCameraEventUrl(const std::string& pattern, const std::string& host,
                                           int64_t timeUs, uint32_t passingBits,
                                           int64_t gmtOffsetUs);
};
