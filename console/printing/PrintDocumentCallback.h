#pragma once

#include <string>

class CPrintDocument;

// What a requester of a print template learns of its document: the file arrived, could not be
// had, or was stored. The document belongs to the requester, which may destroy it in any of these
// calls (the document does nothing after the call). User interface thread.
class CPrintDocumentCallback {
public:
    virtual ~CPrintDocumentCallback() = default;

    // The file's bytes are in the document's datablock.
    virtual void OnDocument(CPrintDocument& document) = 0;
    // The file could not be fetched (the operator was shown the server's text); nothing more
    // comes for the document.
    virtual void OnDocumentFailed(CPrintDocument& /*document*/, const std::string& /*text*/) {}
    // The server's answer to a store; on failure the operator was shown its text.
    virtual void OnDocumentStored(CPrintDocument& /*document*/, bool /*success*/,
                                  const std::string& /*text*/) {}
};
