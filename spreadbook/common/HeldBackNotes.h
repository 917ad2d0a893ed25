#pragma once

#include <QSize>
#include <QString>
#include <QStringList>
#include <functional>
#include <string>

namespace comb {

// What the position manager held back during one order call of a position: the log lines it
// wrote since the call began that name an item it did not send, with the reason. Made just
// before the call; read just after it, while the user can still be told.
class HeldBackNotes
{
public:
    HeldBackNotes(const std::string& key, const std::string& positionId);

    // The lines written since construction that name a held-back item, oldest first.
    QStringList lines() const;

    // The heading alone, or followed by the lines (at most a screenful), as the text of a box.
    static QString message(const QString& heading, const QStringList& lines);
    // A box wide enough for the lines and tall enough for them, at least the given size.
    static QSize boxSize(const QSize& least, const QStringList& lines);

    using Show = std::function<void(const QString& text, const QSize& size)>;
    // Runs an order call of the position and returns its result. When it sent nothing the
    // failure heading is shown with the reasons; when it held back some items, those.
    static bool placeAndTell(const std::string& key, const std::string& positionId, const QString& failure,
                             const std::function<bool()>& call, const Show& show, const QSize& least = QSize(250, 150));

private:
    int logLength() const;

    std::string m_key;
    std::string m_positionId;
    int m_start = 0;
};

} // namespace comb
