#pragma once

#include "tests/feeds/FeedLineClient.h"

class COutputStreamSorvane;

// A scoreboard on the stream's TCP port; its marker goes out as a heartbeat, which passes a
// hold and counts as a record sent.
class ScoreboardClient : public FeedLineClient {
public:
    explicit ScoreboardClient(COutputStreamSorvane& stream);
};
