/*
 * Builds style sheet text from selectors, sizes and picture words; callers join the pieces into
 * one sheet.
 */
#include "viewkit/dialogs/TitleBarStyle.h"

namespace TitleBarStyle {

QString frameRules()
{
    // The title has no bottom border and the content no top border, so the two join into one
    // outline.
    return QStringLiteral(
        "*{font:14px \"宋体\";}\n"
        "#titleArea{border:1px solid rgb(15,67,108);border-bottom:none;"
        "border-top-left-radius:5px;border-top-right-radius:5px;"
        "background:rgb(1,101,178);min-height:28px;max-height:28px;}\n"
        "#titleArea:!active{background:rgb(89,89,89);border-color:black;}\n"
        "#labelTitle{color:white;background:transparent;}\n"
        "#contentArea{border:1px solid rgb(15,67,108);border-top:none;"
        "border-bottom-left-radius:5px;border-bottom-right-radius:5px;background:rgb(1,101,178);}\n"
        "#contentArea:!active{background:rgb(89,89,89);border-color:black;}\n");
}

QString sizeRule(const QString& selector, int width, int height)
{
    // Equal minimum and maximum fix the size; each %2 and %3 is filled in both places by one
    // arg().
    return QString("%1{min-width:%2px;max-width:%2px;min-height:%3px;max-height:%3px;}\n")
        .arg(selector)
        .arg(width)
        .arg(height);
}

QString imageRules(const QString& selector, const QString& word, const QString& state)
{
    const QString rule("%1%2{background-image:url(:/defaulticon/%3_%4_%5.bmp);}\n");
    // For "#btnClose" and "close" the second rule names win_close_hover.bmp. The inactive rule
    // stays last: among equally specific rules the later one wins, so it beats hover.
    return rule.arg(selector, state, "win", word, "normal")
        + rule.arg(selector, state + ":hover", "win", word, "hover")
        + rule.arg(selector, state + ":pressed", "win", word, "pressed")
        + rule.arg(selector, state + ":!active", "gray", word, "normal");
}

} // namespace TitleBarStyle
