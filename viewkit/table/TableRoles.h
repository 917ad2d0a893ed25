#pragma once

#include <Qt>

// Item roles of the table family beyond Qt's display, alignment, colour and check roles.
namespace TableRole {
// The raw value a column sorts by (numbers stay numbers, so 9 sorts before 10).
constexpr int RawValue = Qt::InitialSortOrderRole;   // 14
// Whether the row passes the proxy's filter, asked of column 0.
constexpr int Filter = Qt::UserRole;                 // 256
} // namespace TableRole
