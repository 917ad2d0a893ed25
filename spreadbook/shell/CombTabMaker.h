#pragma once

#include <QWidget>
#include <functional>

namespace comb {

// Makes the tab of an area at an index; the containers use the module's own classes unless a
// maker is installed (tests install recording tabs). The maker returns null to keep the
// module's class for that index.
using CombTabMaker = std::function<QWidget*(int index, QWidget* parent)>;

} // namespace comb
