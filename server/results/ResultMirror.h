#pragma once

class CData;
class CMessage;

// The result manager's mirror of the data manager's records: the data store and the record
// factory that makes the result model's tracks, events, runs and merges. CResultMirrorOf binds
// it to the run class the server uses.
//
// Used on the result manager's thread.
class CResultMirror {
public:
    virtual ~CResultMirror() = default;

    virtual CData& GetData() = 0;
    // A message of the data manager.
    virtual void HandleMessage(CMessage& message) = 0;
};
