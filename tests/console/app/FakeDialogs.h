#pragma once

#include "console/app/DialogArgs.h"
#include "console/app/IFactoryDialog.h"
#include "console/app/PrintJob.h"
#include "core/foundation/Parameters.h"

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <utility>
#include <vector>

// Stand-ins for the dialogs of the editing subsystems, registered with the dialog factory under
// every class name the console opens while the object lives. Each dialog made is recorded with
// its arguments; each showing answers from the class's script (else OK and nothing more) and is
// recorded in order.
class FakeDialogs {
public:
    struct Answer {
        Answer(int result = 1, bool again = false, uint32_t workedId = DialogArgs::kNoId,
               std::string text = {})
            : result(result), again(again), workedId(workedId), text(std::move(text)) {}
        int result;  // 1: IDOK
        bool again;
        uint32_t workedId;
        std::string text;
    };
    struct Made {
        std::string className;
        DialogArgs args;
        // A copy of what args.parameters pointed at when the dialog was made: the caller's set
        // is gone once the dialog has been shown.
        CParameters parameters;
    };

    // The class names the console's dialog helper opens.
    static const std::vector<std::string>& ClassNames();

    FakeDialogs();
    ~FakeDialogs();
    FakeDialogs(const FakeDialogs&) = delete;
    FakeDialogs& operator=(const FakeDialogs&) = delete;

    // Takes the class's place again, after a real dialog was registered under its name.
    void Register(const std::string& name);

    // The classes shown, in order.
    std::vector<std::string> ShownClasses() const;
    // The dialogs of the class made so far.
    std::vector<const Made*> MadeOf(const std::string& className) const;

    std::map<std::string, std::deque<Answer>> answers;
    std::deque<Made> made;
    std::vector<size_t> shown;  // indexes into made
    std::vector<IFactoryDialog::CompetitorRequest> requests;
    std::vector<std::string> editorCalls;  // "run 40000001", "competitor 5"
    // The jobs handed to a dialog's print operation (the print preview's), in order.
    struct Printed {
        std::string className;
        PrintJob job;
        bool preview = false;
    };
    std::vector<Printed> prints;
};
