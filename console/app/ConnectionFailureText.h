#pragma once

#include "core/kernel/ConnectionFailure.h"

#include <string>

// The operator's words for why a connection to a server failed, translated, naming the port
// and, where it matters, the product.
std::string ConnectionFailureReason(const ConnectionFailure& failure, const std::string& product);

// The log line of a failed connection: the host as the console knows it (a name, or empty for
// the address alone), the address, the port and the reason.
std::string ConnectionFailureLogLine(const std::string& host, const ConnectionFailure& failure);
