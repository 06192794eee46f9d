#pragma once

#include <cstdint>
#include <string>

class CRMComm;

// The class dialog's rules. A class has no record of its own: it is the class text of
// competitors, and its image lives in an image holder, a competitor of the competitor database
// with the last name "ClassCompetitor", the registration class + "ClassCompetitor", the driver
// registration that + "D", and the image number + 1 in its correction laps (0: no image).
class ClassModel {
public:
    static constexpr uint32_t kCompetitorDatabase = 0x80000000;
    static constexpr const char* kHolderName = "ClassCompetitor";
    static constexpr int kNoImage = -1;

    // The store is not owned; the container is an event, a run or the competitor database,
    // whose competitor list the caller keeps open.
    ClassModel(CRMComm& comm, uint32_t containerId);

    // The holder's registration and driver registration for a class.
    static std::string HolderRegistration(const std::string& className);
    static std::string HolderDriverRegistration(const std::string& className);
    // The correction laps of a holder for an image, and the image a holder's laps stand for.
    static int16_t HolderLaps(int image) { return static_cast<int16_t>(image < 0 ? 0 : image + 1); }
    static int HolderImage(int16_t laps) { return laps > 0 ? laps - 1 : kNoImage; }

    // Whether OK may be pressed: the name is not empty.
    static bool CanApply(const std::string& name) { return !name.empty(); }
    // The image number the class shows (its holder's, or one derived from the name).
    int ImageOf(const std::string& className) const;

    // A new class: in the competitor database a holder is made (also without an image); in an
    // event or run nothing is stored, the class exists once a competitor has it. Committed.
    void AddClass(const std::string& name, int image);
    // Renames the class in every competitor of the container whose class is exactly the old
    // name (other letter cases stay). A holder among them takes the image when one is chosen and
    // the new name in its registrations, so that the old name made again gets a holder of its
    // own. Without a holder and with an image, one is made in the competitor database. Committed.
    void RenameClass(const std::string& oldName, const std::string& newName, int image);

private:
    // Queues a holder of the class in the competitor database (only when that is the container).
    void QueueHolder(const std::string& name, int image);

    CRMComm& m_comm;
    uint32_t m_container;
};
