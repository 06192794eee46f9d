#pragma once

#include <cstdint>
#include <memory>
#include <vector>

class CMessage;

// Takes the messages with the id sent to the module out of what a module sent, in their order.
std::vector<std::unique_ptr<CMessage>> TakeSent(std::vector<std::unique_ptr<CMessage>>& sent,
                                                uint16_t id, uint16_t destinationModule);
