// The class dialog's rules against a scripted result manager: image holders made in the
// competitor database only, a rename across one container that is exact about letter case, and
// a holder that follows its class's new name in its registrations.
#include "console/events/ClassModel.h"

#include "core/model/BaseCompetitor.h"
#include "core/model/CompetitorsObserver.h"
#include "core/model/event.h"
#include "tests/fakes/ResultManagerEcho.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// Runs class additions and renames against a small store and compares the whole container
// afterwards. A class's image is kept in the database by a holder, a competitor with a fixed last
// name whose correction laps carry the image number. Each store case builds a new store, points a
// model at one container, makes its changes and calls Answer before reading the competitors back.
// The last test needs no store, as it checks only the conversion between image and laps and the
// rule for names.
constexpr uint32_t kDatabase = ClassModel::kCompetitorDatabase;
constexpr uint32_t kEvent = RMCommFixture::kEvent;

// Keeps a container's competitor list open, as the class list that opens the dialog does.
class ListWatch : public CCompetitorsObserver {};

// The defaulted comparison covers every field, so an expected row also fails on a registration or
// lap count that changed by accident.
struct Seen {
    std::string cls;
    std::string lastName;
    std::string registration;
    std::string driverRegistration;
    int16_t laps;
    bool operator==(const Seen&) const = default;
};

// GoogleTest finds this by argument lookup, so it must stay in the namespace of Seen; without it a
// failed comparison would print raw bytes.
void PrintTo(const Seen& s, std::ostream* os) {
    *os << "{" << s.cls << ", " << s.lastName << ", " << s.registration << ", "
        << s.driverRegistration << ", " << s.laps << "}";
}

// The constructor leaves a store that is ready for use: loaded, filled, watched and answered. The
// watch is a member of the derived class, so it goes before the base that owns the events.
class ClassStore : public ResultManagerEcho {
public:
    ClassStore() {
        Load();
        SetCompetitors(kEvent, {{1, "1", "Ann", "Berg", 0, 0, "", "Junior"},
                                {2, "2", "Bo", "Cas", 0, 0, "", "junior"},
                                {3, "3", "Cor", "Dam", 0, 0, "", "Senior"}});
        // Competitor 10 is the holder of Junior, with no laps and no driver registration. Veteran
        // has no holder, which lets the table test a rename that must make one.
        SetCompetitors(kDatabase, {{10, "", "", "ClassCompetitor", 0, 0, "", "Junior",
                                    "JuniorClassCompetitor"},
                                   {11, "9", "Dirk", "Eck", 0, 0, "", "Junior", "R9"},
                                   {12, "8", "Els", "Fok", 0, 0, "", "Veteran", "R8"}});
        m_watch.Attach(Comm().FindEvent(kEvent));
        m_watch.Attach(Comm().FindEvent(kDatabase));
        Answer();
    }
    // The competitors of the container, in id order, as the store now holds them.
    std::vector<Seen> Held(uint32_t container) {
        std::vector<Seen> seen;
        // The comm keeps the position of the walk, so the rows are gathered in one pass and
        // returned as a copy that later changes do not touch.
        for (CBaseCompetitor* c = Comm().GetFirstCompetitor(container); c != nullptr;
             c = Comm().GetNextCompetitor(container)) {
            seen.push_back({c->GetClass(), c->GetLastName(), c->GetRegistration(),
                            c->GetDriverRegistration(), c->GetCorrectionLaps()});
        }
        return seen;
    }

private:
    ListWatch m_watch;
};

// These are the rows as loaded, for competitors a case must leave alone. The event's competitors
// were given no registration and read back "1", "2" and "3".
const Seen kEventAnn{"Junior", "Berg", "1", "", 0};
const Seen kEventBo{"junior", "Cas", "2", "", 0};
const Seen kEventCor{"Senior", "Dam", "3", "", 0};
const Seen kDbHolder{"Junior", "ClassCompetitor", "JuniorClassCompetitor", "", 0};
const Seen kDbDirk{"Junior", "Eck", "R9", "", 0};
const Seen kDbEls{"Veteran", "Fok", "R8", "", 0};

TEST(ClassModelTest, NewClassesAndRenamesTable) {
    struct Case {
        const char* what;
        uint32_t container;
        bool add;
        std::string oldName;
        std::string newName;
        // Counted from zero, while the holder's laps are one higher: image 3 is expected as 4
        // laps, and kNoImage as 0.
        int image;
        // The full container in id order, with a newly made holder at the end, so a stray extra
        // competitor fails the case too.
        std::vector<Seen> expected;
    };
    // The holder's two registrations follow the class name: Cadet gives CadetClassCompetitor and,
    // for the driver, the same with a D. The loaded holder has no driver registration, so the D in
    // the Youth rows shows that a rename writes it. Ordinary competitors such as Dirk Eck take the
    // new class but keep their own registration, R9.
    const Case cases[] = {
        {"new class in the database with an image",
         kDatabase,
         true,
         "",
         "Cadet",
         3,
         {kDbHolder,
          kDbDirk,
          kDbEls,
          {"Cadet", "ClassCompetitor", "CadetClassCompetitor", "CadetClassCompetitorD", 4}}},
        {"new class in the database without an image",
         kDatabase,
         true,
         "",
         "Cadet",
         ClassModel::kNoImage,
         {kDbHolder,
          kDbDirk,
          kDbEls,
          {"Cadet", "ClassCompetitor", "CadetClassCompetitor", "CadetClassCompetitorD", 0}}},
        {"new class in an event stores nothing",
         kEvent,
         true,
         "",
         "Cadet",
         2,
         {kEventAnn, kEventBo, kEventCor}},
        {"rename in an event: exact case only, no holder made there",
         kEvent,
         false,
         "Junior",
         "Youth",
         2,
         {{"Youth", "Berg", "1", "", 0}, kEventBo, kEventCor}},
        {"rename to a name differing only in case",
         kEvent,
         false,
         "junior",
         "Junior",
         ClassModel::kNoImage,
         {kEventAnn, {"Junior", "Cas", "2", "", 0}, kEventCor}},
        {"rename in the database: the holder takes the image and the new name",
         kDatabase,
         false,
         "Junior",
         "Youth",
         1,
         {{"Youth", "ClassCompetitor", "YouthClassCompetitor", "YouthClassCompetitorD", 2},
          {"Youth", "Eck", "R9", "", 0},
          kDbEls}},
        {"rename in the database without an image keeps the holder's laps",
         kDatabase,
         false,
         "Junior",
         "Youth",
         ClassModel::kNoImage,
         {{"Youth", "ClassCompetitor", "YouthClassCompetitor", "YouthClassCompetitorD", 0},
          {"Youth", "Eck", "R9", "", 0},
          kDbEls}},
        {"rename in the database without a holder makes one",
         kDatabase,
         false,
         "Veteran",
         "Masters",
         5,
         {kDbHolder,
          kDbDirk,
          {"Masters", "Fok", "R8", "", 0},
          {"Masters", "ClassCompetitor", "MastersClassCompetitor", "MastersClassCompetitorD", 6}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new store for each case, so that no case sees the renames of the one before.
        ClassStore store;
        ClassModel model(store.Comm(), c.container);
        if (c.add) {
            model.AddClass(c.newName, c.image);
        } else {
            model.RenameClass(c.oldName, c.newName, c.image);
        }
        store.Answer();
        EXPECT_EQ(store.Held(c.container), c.expected);
    }
}

// The rename must move the holder to YouthClassCompetitor and so free JuniorClassCompetitor. Had
// it kept the old registration, the Junior added next would clash with it or be taken for the
// existing holder.
TEST(ClassModelTest, TheOldNameMadeAgainGetsAHolderOfItsOwnRegistration) {
    ClassStore store;
    ClassModel model(store.Comm(), kDatabase);
    model.RenameClass("Junior", "Youth", ClassModel::kNoImage);
    // Called before Answer, so the new class is added while the rename has not yet been answered.
    model.AddClass("Junior", 0);
    store.Answer();
    std::vector<std::string> registrations;
    for (const Seen& seen : store.Held(kDatabase)) {
        // Skips Dirk Eck and Els Fok. The renamed holder comes first because it keeps its low id.
        if (seen.lastName == ClassModel::kHolderName) {
            registrations.push_back(seen.registration);
        }
    }
    EXPECT_EQ(registrations,
              (std::vector<std::string>{"YouthClassCompetitor", "JuniorClassCompetitor"}));
}

TEST(ClassModelTest, ImagesRoundTripThroughTheHolderLaps) {
    // Zero is a real image and must not come back as kNoImage; the shift by one keeps the two
    // apart.
    for (const int image : {ClassModel::kNoImage, 0, 1, 7, 200}) {
        SCOPED_TRACE(image);
        EXPECT_EQ(ClassModel::HolderImage(ClassModel::HolderLaps(image)), image);
    }
    EXPECT_EQ(ClassModel::HolderLaps(ClassModel::kNoImage), 0);
    EXPECT_EQ(ClassModel::HolderLaps(0), 1);
    // Laps below zero match no image and are read as none.
    EXPECT_EQ(ClassModel::HolderImage(-3), ClassModel::kNoImage);
    EXPECT_FALSE(ClassModel::CanApply(""));
    // A single space passes, so the name is not trimmed before the check.
    EXPECT_TRUE(ClassModel::CanApply(" "));
}

}  // namespace
