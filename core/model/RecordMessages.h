#pragma once

#include <cstdint>

class CBaseDataCommInterface;
class CBaseModule;
class CMessage;

// Sends the data manager a message of the id that holds a record id alone (4 bytes): the data
// store makes it, the module sends it. False when there is no module or store, or no message
// could be made.
bool SendRecordIdMessage(CBaseModule* module, CBaseDataCommInterface* dataStore, uint16_t id,
                         uint32_t recordId);

// Logs through the module that a message from the data manager was short or corrupt and was
// not applied; `what` names the records, as in "competitor".
void LogRefusedMessage(CBaseModule* module, const CMessage& message, const char* what);
