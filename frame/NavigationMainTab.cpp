/*
 * Keeps a pointer to the account bar created last, so that other code can reach it without owning
 * it, until it is destroyed or cleared.
 */
#include "frame/NavigationMainTab.h"

namespace {

NavigationMainTab* navigationInstance = nullptr;

} // namespace

NavigationMainTab::NavigationMainTab(QWidget* parent) : QWidget(parent)
{
    navigationInstance = this;
}

NavigationMainTab::~NavigationMainTab()
{
    if (navigationInstance == this)
        navigationInstance = nullptr;
}

NavigationMainTab* NavigationMainTab::instance()
{
    return navigationInstance;
}

void NavigationMainTab::ClearInstance()
{
    navigationInstance = nullptr;
}

void NavigationMainTab::start()
{
}
