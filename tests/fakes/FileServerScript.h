#pragma once

#include "core/comm/FileObserver.h"
#include "core/comm/FileServerPayloads.h"

#include <cstddef>
#include <map>
#include <string>
#include <vector>

class CWFComm;
class FakeModule;

// The server's file server (module 1) as the console's file client meets it, for any folder of
// the data folder: each request the module sent is answered as the server answers it. A listing
// names the files directly in the asked folder, then the scripted further entries; a file is
// fetched, stored (an existing one only when the request allows it to be replaced) and deleted,
// or the scripted error is given instead. Names compare as the server resolves them: "\" runs
// and a trailing "\" count as one separator, so "Templates\\a.template" is "Templates\a.template".
class FileServerScript {
public:
    // Path under the data folder ("Points\a.xml") to content.
    std::map<std::string, std::string> files;
    // Path to the error answer given instead of the file ("Unable to open file:..."); such a file
    // is listed too.
    std::map<std::string, std::string> errors;
    // Further entries of a listing (sub-folders and what lies in them).
    std::vector<FileListEntry> moreEntries;
    // A write the server cannot make.
    bool failWrites = false;
    // The names of the requests (the folder of a listing), as sent, in order.
    std::vector<std::string> asked;
    // The heads of the stores asked for, in order.
    std::vector<FilePutHeader> puts;

    // Answers every request sent since the last call, in order; answers may send more, which the
    // same call answers.
    void AnswerAll(FakeModule& module, CWFComm& comm);

    // A path with its separators as the server reads them.
    static std::string Normal(const std::string& path);

private:
    std::map<std::string, std::string>::iterator Find(std::map<std::string, std::string>& map,
                                                      const std::string& name);
    void List(const std::string& folder, const std::map<std::string, std::string>& map,
              FileListReply& reply) const;

    size_t m_answered = 0;
};
