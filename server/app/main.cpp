#include <cstdio>

int main() {
    std::printf("Tramox Server %s\n", TRAMOX_VERSION_TEXT);
    return 0;
}
