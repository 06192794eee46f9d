/*
 * Sends the base client's records through the stream, which must outlive the callback holding it.
 */
#include "tests/feeds/sorvane/ScoreboardClient.h"

#include "feeds/sorvane/OutputStreamSorvane.h"

ScoreboardClient::ScoreboardClient(COutputStreamSorvane& stream)
    : FeedLineClient(stream, [&stream](const std::string& record) {
          stream.SendRecord(COutputStreamSorvane::kKindHeartbeat, record);
      }) {}
