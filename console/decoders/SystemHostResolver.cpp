/*
 * Hands the lookup to ResolveHostName and drops the canonical name it fills in.
 */
#include "console/decoders/SystemHostResolver.h"

#include "platform/process/ProcessEnvironment.h"

bool SystemHostResolver::Resolve(const std::string& host, uint32_t& address) {
    std::string canonicalName;
    return ResolveHostName(host, canonicalName, address);
}
