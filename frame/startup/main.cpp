#include "frame/startup/StartupSequence.h"
#include <QApplication>

#include "frame/startup/LibraryStartupServices.h"

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    int result = 0;
    {
        LibraryStartupServices services;
        result = StartupSequence(services).run();
    }
    return result;
}
