#pragma once

#include <QString>

// The folder of the running program, where the module's settings and data files live;
// empty when the program's path is unknown.
QString runningProgramFolder();
