// The smallest Qt Widgets program that shows a window: bench_startup times it from
// its start until it says its window is up, as it times the program's start-up.

#include <QApplication>
#include <QWidget>
#include <cstdio>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QWidget window;
    window.resize(400, 300);
    window.show();
    QCoreApplication::processEvents();
    std::fputs("shown\n", stdout);
    std::fflush(stdout);
    return 0;
}
