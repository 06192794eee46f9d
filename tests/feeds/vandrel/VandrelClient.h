#pragma once

#include <string>
#include <vector>

#include "tests/feeds/FeedLineClient.h"

class COutputStreamVDFeed;

// A multi-loop client on the stream's TCP port; its marker goes out as a heartbeat.
class VandrelClient : public FeedLineClient {
public:
    explicit VandrelClient(COutputStreamVDFeed& stream);
};

// The fields joined by the multi-loop stream's own separator, as a record reads without its
// CR LF.
std::string VandrelLine(const std::vector<std::string>& fields);

// A record (without its CR LF) cut at every separator.
std::vector<std::string> SplitFields(const std::string& record, const std::string& separator);
