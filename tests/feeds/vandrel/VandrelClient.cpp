/*
 * Builds the multi-loop feed's test client, which passes its marker text to the stream as a
 * heartbeat record, and the two helpers that join fields into a line and cut one apart.
 */
#include "tests/feeds/vandrel/VandrelClient.h"

#include "feeds/vandrel/OutputStreamVDFeed.h"

VandrelClient::VandrelClient(COutputStreamVDFeed& stream)
    : FeedLineClient(stream, [&stream](const std::string& record) {
          stream.SendRecord(COutputStreamVDFeed::kPriorityHeartbeat, COutputStreamVDFeed::kTypeH, 0,
                            record);
      }) {}

std::string VandrelLine(const std::vector<std::string>& fields) {
    std::string line;
    for (size_t i = 0; i < fields.size(); ++i) {
        line += (i == 0 ? "" : "\xA6") + fields[i];
    }
    return line;
}

std::vector<std::string> SplitFields(const std::string& record, const std::string& separator) {
    std::vector<std::string> fields;
    size_t start = 0;
    for (size_t at = record.find(separator); at != std::string::npos;
         at = record.find(separator, start)) {
        fields.push_back(record.substr(start, at - start));
        start = at + separator.size();
    }
    // The rest after the last separator is always added, so an empty record gives one empty field.
    fields.push_back(record.substr(start));
    return fields;
}
