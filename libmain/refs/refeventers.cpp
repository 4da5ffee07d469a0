/*
 * Keeps one process-wide table from kind to maker, compared with case; a second maker for a kind
 * replaces the first, and an empty one removes the entry.
 */
#include "libmain/refs/refeventers.h"

#include <QHash>

namespace {

QHash<QString, TRefEventerMaker>& Makers()
{
    static QHash<QString, TRefEventerMaker> makers;
    return makers;
}

} // namespace

void SetRefEventerMaker(const QString& kind, TRefEventerMaker maker)
{
    if (maker)
        Makers().insert(kind, std::move(maker));
    else
        Makers().remove(kind);
}

QObject* MakeRefEventer(const QString& kind, QObject* editor)
{
    const auto it = Makers().constFind(kind);
    return it == Makers().constEnd() ? nullptr : (*it)(editor);
}
