#pragma once

#include <QString>

// Style sheet rules that the frameless dialogs share: the blue title and content frame
// and the title buttons drawn with the pictures under ":/defaulticon/".
namespace TitleBarStyle {

// `*`, `#titleArea`, `#labelTitle` and `#contentArea`, active and inactive.
QString frameRules();

// Exact size of a title button.
QString sizeRule(const QString& selector, int width, int height);

// The four picture rules of a button word ("down", "close", ...): the active window's
// normal, hover and pressed bitmaps and the inactive window's normal one. state is a
// pseudo-state that every rule carries, as ":checked" for a checked button.
QString imageRules(const QString& selector, const QString& word, const QString& state = QString());

} // namespace TitleBarStyle
