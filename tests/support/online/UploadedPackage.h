#pragma once

#include "distribution/upload/PackageReader.h"
#include "tests/support/online/OnlineServiceStandIn.h"

#include <optional>
#include <string>

// What the service does with an uploaded results package: the form field "uploadData" of a
// recorded request (in its body, or in the query as the browser's form may send it), its stamps
// checked, decoded, deciphered, inflated and read into a tree. On failure nothing, and `error`
// says which step refused it.
std::optional<PackageTable> DecodeUploadedPackage(const OnlineServiceStandIn::Request& request,
                                                  std::string* error = nullptr);
