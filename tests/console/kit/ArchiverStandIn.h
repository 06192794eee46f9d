/*
 * Answers the question of availability from a flag fixed at construction and turns down the work
 * itself: Create and Extract return a null pointer, and List returns false with its output
 * arguments untouched. This holds when the flag is true as well, so a caller must not use the
 * operation it gets.
 */
#pragma once

#include "platform/archive/IArchiver.h"

#include <memory>
#include <string>
#include <vector>

// An archiver whose program is there or not, for windows that only ask: it never runs.
class ArchiverStandIn : public IArchiver {
public:
    explicit ArchiverStandIn(bool available) : m_available(available) {}
    bool IsAvailable() const override { return m_available; }
    std::unique_ptr<IArchiveOperation> Create(const std::string&, const std::string&,
                                              const std::vector<std::string>&,
                                              const std::vector<std::string>&) override {
        return nullptr;
    }
    std::unique_ptr<IArchiveOperation> Extract(const std::string&, const std::string&,
                                               const std::vector<std::string>&) override {
        return nullptr;
    }
    bool List(const std::string&, std::vector<ArchiveMember>&, std::string&) override {
        return false;
    }

private:
    bool m_available;
};
