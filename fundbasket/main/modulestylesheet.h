#pragma once

#include <QString>

// The style sheet of a whole module window; its arrows and check mark are the module's images.
QString moduleStyleSheet();
