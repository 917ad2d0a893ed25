#pragma once

// Marks a class the library keeps to itself: its symbols are not exported.
#define DESKWIDGETS_INTERNAL __attribute__((visibility("hidden")))
