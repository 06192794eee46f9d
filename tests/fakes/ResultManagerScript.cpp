/*
 * Plays the result manager's side of a connection by building messages in memory and calling the
 * callback directly. Connect sends the greeting and then goes through SendDataSet, so the runs
 * arrive after it.
 */
#include "tests/fakes/ResultManagerScript.h"

#include "core/comm/DataManagerMessageIds.h"
#include "core/comm/DataManagerPayloads.h"
#include "core/kernel/Message.h"
#include "tests/fakes/DataManagerForms.h"

void ResultManagerScript::Connect(const Runs& runs) {
    CMessage greeting(DM_Connected, 0, 0, 0);
    greeting.SetSource(kResultManagerModule, kProcess, m_computer);
    DMGreetingAnswer{"timing-server"}.WriteTo(greeting);
    // Writing leaves the position behind the payload, so it goes back to the start for the
    // receiver to read.
    greeting.Rewind();
    m_deliver(greeting);
    SendDataSet(runs);
}

void ResultManagerScript::SendDataSet(const Runs& runs) {
    CMessage data(DM_ConnectAck, 0, 0, 0);
    data.SetSource(kResultManagerModule, kProcess, m_computer);
    ServerForms::FullDataSet set;
    set.runs = runs;
    set.WriteTo(data);
    data.Rewind();
    m_deliver(data);
}

void ResultManagerScript::ModifyRun(uint32_t id, uint32_t flags) {
    CMessage message(DM_ModifyRun, 0, 0, 0);
    message.SetSource(kResultManagerModule, kProcess, m_computer);
    ServerForms::PutRun(message, id, "Run " + std::to_string(id), flags);
    message.Rewind();
    m_deliver(message);
}
