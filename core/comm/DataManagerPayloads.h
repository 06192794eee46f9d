#pragma once

#include "core/model/BasePassing.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class CVxBuffer;

// The payloads of the data manager's messages that are not records, one type each, written and
// read by both ends. Every ReadFrom is bounds-checked: it returns false, with the buffer's error
// flag set and the payload's fields unspecified, when the buffer ends early; a caller applies
// nothing of a payload it did not read whole. Records travel in their own serialized forms.

// DM_Connected from a store: who greets and in which protocol.
struct DMGreeting {
    int32_t clientFlag = 1;  // 1: a console's, the result manager's or a feed's store; 0: module 19's
    uint32_t protocolWord = 0;

    void WriteTo(CVxBuffer& buffer) const;
    bool ReadFrom(CVxBuffer& buffer);
};

// DM_Connected from the server: the greeting accepted.
struct DMGreetingAnswer {
    std::string hostName;

    void WriteTo(CVxBuffer& buffer) const;
    bool ReadFrom(CVxBuffer& buffer);
};

// A message that holds one record id alone: opening and closing details, deletions of
// translations and championships, leaving a run's passings, and the owner id that heads the
// detail messages.
struct DMRecordId {
    uint32_t id = 0xFFFFFFFF;

    void WriteTo(CVxBuffer& buffer) const;
    bool ReadFrom(CVxBuffer& buffer);
};

// DM_CreateBackup from a store: the target folder on the server computer.
struct DMCreateBackup {
    std::string folder;

    void WriteTo(CVxBuffer& buffer) const;
    bool ReadFrom(CVxBuffer& buffer);
};

// Answers that may end with the status word of a server that reports its failures
// (0 done, 1 refused, 2 malformed document, 3 failed); absent from older servers.
struct DMAnswerStatus {
    static constexpr int32_t kDone = 0;
    static constexpr int32_t kRefused = 1;
    static constexpr int32_t kMalformed = 2;
    static constexpr int32_t kFailed = 3;

    std::optional<int32_t> status;

    void WriteTo(CVxBuffer& buffer) const;
    // Reads the status when the answer goes on; a status cut short is refused.
    bool ReadFrom(CVxBuffer& buffer);
};

// DM_RestoreBackup: the source folder, whether to move the files, and their code page.
struct DMRestoreBackup {
    std::string folder;
    int32_t moveFlag = 0;
    int32_t codePage = 0;

    void WriteTo(CVxBuffer& buffer) const;
    bool ReadFrom(CVxBuffer& buffer);
};

// DM_RestoreData: the folder to check; the number is not used by the server.
struct DMRestoreData {
    std::string folder;
    int32_t number = 0;

    void WriteTo(CVxBuffer& buffer) const;
    bool ReadFrom(CVxBuffer& buffer);
};

// DM_Progress: the check result, 0 when every file is usable, else the first error.
struct DMProgress {
    int32_t result = 0;

    void WriteTo(CVxBuffer& buffer) const;
    bool ReadFrom(CVxBuffer& buffer);
};

// The head of the field messages: the list kind (0 track, 1 event, 2 run, 3 competitor fields)
// and, for a deletion or modification, the position in that list. The field body follows an
// addition (kind only) or a modification.
struct DMFieldPosition {
    static constexpr uint32_t kListCount = 4;

    uint32_t kind = 0;
    uint32_t index = 0;

    void WriteTo(CVxBuffer& buffer, bool withIndex) const;
    bool ReadFrom(CVxBuffer& buffer, bool withIndex);
    bool IsKnownKind() const { return kind < kListCount; }
};

// DM_GetPassings from a store: a run's passings (its id), or a range of the passing file by
// index (run id -1, then first and last; last -1 is the newest passing).
struct DMPassingRequest {
    static constexpr uint32_t kFileRange = 0xFFFFFFFF;

    uint32_t runId = kFileRange;
    uint32_t first = 0;
    uint32_t last = 0xFFFFFFFF;

    void WriteTo(CVxBuffer& buffer) const;
    bool ReadFrom(CVxBuffer& buffer);
};

// DM_AddPassings and DM_ModifyPassings, both ways: the run's id and its passings, each whole in
// its message form (id first). A store sends the passings it adds or changes; the server
// answers with those it stored or changed.
struct DMPassings {
    uint32_t runId = 0xFFFFFFFF;
    std::vector<CBasePassing> passings;

    void WriteTo(CVxBuffer& buffer) const;
    // A count the bytes cannot hold fails where the bytes end; nothing is read past them.
    bool ReadFrom(CVxBuffer& buffer);
};

// DM_SetSetting and DM_SettingValue: a key and its text value.
struct DMSetting {
    std::string key;
    std::string value;

    void WriteTo(CVxBuffer& buffer) const;
    bool ReadFrom(CVxBuffer& buffer);
};

// DM_DeleteSetting: the key alone.
struct DMSettingKey {
    std::string key;

    void WriteTo(CVxBuffer& buffer) const;
    bool ReadFrom(CVxBuffer& buffer);
};

// DM_ImportRunData from a store: the event whose groups take the runs, and the document.
struct DMImportRunData {
    uint32_t eventId = 0xFFFFFFFF;
    std::string document;

    void WriteTo(CVxBuffer& buffer) const;
    bool ReadFrom(CVxBuffer& buffer);
};

// DM_ImportRunData from the server: the import of the event is over.
struct DMImportRunDataAnswer {
    uint32_t eventId = 0xFFFFFFFF;
    DMAnswerStatus status;

    void WriteTo(CVxBuffer& buffer) const;
    bool ReadFrom(CVxBuffer& buffer);
};

// DM_ExportRunData from the server: the event and its run definition document.
struct DMExportRunDataAnswer {
    uint32_t eventId = 0xFFFFFFFF;
    std::string document;
    DMAnswerStatus status;

    void WriteTo(CVxBuffer& buffer) const;
    bool ReadFrom(CVxBuffer& buffer);
};
