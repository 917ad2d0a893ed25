#pragma once

class QString;
class QWidget;

// Tells the user that a function the menus or buttons offer is not served by this build, instead
// of a click that does nothing.
class FunctionNotice
{
public:
    static constexpr const char* kNotServedText = "该功能暂未开通";

    // A modal box over parent naming the function.
    static void NotServed(QWidget* parent, const QString& function);
};
