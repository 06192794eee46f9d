#pragma once

#include <string>
#include <vector>

class CKernelObserver;
class CLanguages;

// The languages the operator may choose: the translation table's list in its order, each name
// once (the first language of a name keeps it), and the choice passed to the kernel only when it
// differs from the current language. Widget-free; CLanguageDialog shows it.
class LanguageChoice {
public:
    struct Entry {
        int number;
        std::string name;
    };

    static std::vector<Entry> Entries(const CLanguages& languages);
    // Sends the chosen language when it is not the current one; true when it was sent.
    static bool Apply(int chosen, int current, CKernelObserver& kernel);
};
