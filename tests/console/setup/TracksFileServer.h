#pragma once

#include "core/comm/FileObserver.h"

#include <cstddef>
#include <map>
#include <string>
#include <vector>

class CWFComm;
class FakeModule;

// The file server's Tracks folder as the console's file client meets it: each listing and file
// request the module sent is answered as the server answers it, or with the error scripted for
// the file.
class TracksFileServer {
public:
    // "Tracks\name.xml" to content.
    std::map<std::string, std::string> files;
    // "Tracks\name.xml" to the error answer given instead of the file ("Unable to open file:...").
    std::map<std::string, std::string> errors;
    // Further entries of the folder's listing (sub-folders and what lies in them).
    std::vector<FileListEntry> moreEntries;
    // The names asked for, in order.
    std::vector<std::string> asked;

    // Answers every request sent since the last call, in order.
    void AnswerAll(FakeModule& module, CWFComm& comm);

private:
    size_t m_answered = 0;
};
