#include "frame/startup/StartupSequence.h"
#include <QApplication>

#include "deskwidgets/MessageBoxFrame.h"
#include "frame/startup/LibraryStartupServices.h"

int main(int argc, char** argv)
{
    // No window of the terminal draws with OpenGL: without this the first window shown on an
    // X display loads Qt's GLX plug-in and Mesa's software driver (some 60 ms of start-up).
    // A value given by the user stands.
    if (qEnvironmentVariableIsEmpty("QT_XCB_GL_INTEGRATION"))
        qputenv("QT_XCB_GL_INTEGRATION", "none");
    QApplication app(argc, argv);
    // every message box of the terminal and its modules draws its own title bar and border
    MessageBoxFrame::installForApplication();
    int result = 0;
    {
        LibraryStartupServices services;
        result = StartupSequence(services).run();
    }
    return result;
}
