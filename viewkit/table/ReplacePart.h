#pragma once

// Replaces a part a widget owns (menu, model, proxy, delegate): null and the current part
// change nothing; the old part is deleted on the event loop, since a signal of it may still
// be running. Returns whether the part was replaced.
template <class Part>
bool replacePart(Part*& current, Part* replacement)
{
    if (!replacement || replacement == current)
        return false;
    if (current)
        current->deleteLater();
    current = replacement;
    return true;
}
