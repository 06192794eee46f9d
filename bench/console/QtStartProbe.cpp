// An empty Qt Widgets program: it makes its application, says so on standard error and ends.
// The console start-up benchmark starts it as the baseline of a Qt program's start.
#include <QApplication>

#include <cstdio>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    std::fprintf(stderr, "application ready\n");
    return 0;
}
