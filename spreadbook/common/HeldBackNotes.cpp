/*
 * Collects the log lines about held-back shares that appear during one order call and shows them
 * with its outcome. The constructor stores the log length and lines reads from there on, so the
 * object must exist before the call runs; placeAndTell keeps that order. The text and the box size
 * are both derived from the same list of lines.
 */
#include "spreadbook/common/HeldBackNotes.h"

#include "platform/portfoliostore/PositionManagerCalls.h"
#include "platform/win32/CodePage.h"
#include <algorithm>
#include <cstring>

namespace comb {

namespace {

constexpr int kShownLines = 8;

} // namespace

HeldBackNotes::HeldBackNotes(const std::string& key, const std::string& positionId)
    : m_key(key), m_positionId(positionId)
{
    m_start = logLength();
}

int HeldBackNotes::logLength() const
{
    char* records = nullptr;
    int count = 0;
    const bool ok = TZ_COMPOS_GetAllComTradeLogInfo_1(m_key, m_positionId, &records, &count);
    TZ_COMPOS_ReleasePtr(&records, 1);
    // A failed query counts as an empty log, so lines would then start from the first record.
    return ok ? std::max(count, 0) : 0;
}

QStringList HeldBackNotes::lines() const
{
    char* records = nullptr;
    int count = 0;
    QStringList out;
    if (TZ_COMPOS_GetAllComTradeLogInfo_1(m_key, m_positionId, &records, &count) && records) {
        const QString mark = QString::fromUtf8(kComLogHeldBack);
        for (int i = m_start; i < count; ++i) {
            ComTradeLogRecord line;
            std::memcpy(&line, records + std::size_t(i) * sizeof line, sizeof line);
            const QString text = win32::fromGbk(line.text, int(strnlen(line.text, sizeof line.text)));
            // Other log entries written during the call are passed over; only those with the
            // held-back mark count.
            if (text.contains(mark))
                out << text;
        }
    }
    TZ_COMPOS_ReleasePtr(&records, 1);
    return out;
}

QString HeldBackNotes::message(const QString& heading, const QStringList& lines)
{
    // A heading alone is returned unchanged. With lines the text becomes HTML for its line breaks,
    // so heading and lines are escaped.
    if (lines.isEmpty())
        return heading;
    QString text = heading.toHtmlEscaped();
    for (int i = 0; i < lines.size() && i < kShownLines; ++i)
        text += QStringLiteral("<br>") + lines[i].toHtmlEscaped();
    if (lines.size() > kShownLines)
        text += QStringLiteral("<br>……共%1只成分股未委托，见日志").arg(lines.size());
    return text;
}

QSize HeldBackNotes::boxSize(const QSize& least, const QStringList& lines)
{
    if (lines.isEmpty())
        return least;
    // Ten lines give 8 shown plus 1 for the total, so the height grows by 22 * 9 = 198.
    const int shown = std::min(int(lines.size()), kShownLines) + (lines.size() > kShownLines ? 1 : 0);
    return QSize(std::max(least.width(), 360), least.height() + 22 * shown);
}

bool HeldBackNotes::placeAndTell(const std::string& key, const std::string& positionId, const QString& failure,
                                 const std::function<bool()>& call, const Show& show, const QSize& least)
{
    const HeldBackNotes notes(key, positionId);
    const bool placed = call();
    const QStringList heldBack = notes.lines();
    // A failure is told even without held-back lines, a success only when there are some.
    if (!placed)
        show(message(failure, heldBack), boxSize(least, heldBack));
    else if (!heldBack.isEmpty())
        show(message(QStringLiteral("以下成分股未委托："), heldBack), boxSize(least, heldBack));
    return placed;
}

} // namespace comb
