#pragma once

class QString;
class QWidget;

// Tells the user that a function the menus or buttons offer is not served by this build, instead
// of a click that does nothing.
class FunctionNotice
{
public:
    static constexpr const char* kNotServedText = "该功能暂未开通";

    // A modal notice over parent's window naming the function, with one button. clicked, the
    // widget whose click asked, shows no hover once the pointer has left it meanwhile.
    static void NotServed(QWidget* parent, const QString& function, QWidget* clicked = nullptr);
};
