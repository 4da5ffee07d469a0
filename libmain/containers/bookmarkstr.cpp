/*
 * Turns a query's current record number into text and back, checking it against the present record
 * count before any move.
 */
#include "libmain/containers/bookmarkstr.h"

#include "libmain/db/lwquery.h"

namespace {

// The row number of a text position, 0 when the text is none.
int RowOf(const QString& S)
{
    bool ok = false;
    const int row = S.trimmed().toInt(&ok);
    // Text that is no number gives 0, which fails the row >= 1 test in BookmarkValidStr.
    return ok ? row : 0;
}

} // namespace

QString GetBookmarkStr(const TLwQuery& DataSet)
{
    if (!DataSet.Active() || DataSet.RecordCount() == 0)
        return QString();
    return QString::number(DataSet.RecNo());
}

bool BookmarkValidStr(const TLwQuery& DataSet, const QString& S)
{
    const int row = RowOf(S);
    return DataSet.Active() && row >= 1 && row <= DataSet.RecordCount();
}

bool GotoBookmarkStr(TLwQuery& DataSet, const QString& S)
{
    if (!BookmarkValidStr(DataSet, S))
        return false;
    DataSet.SetRecNo(RowOf(S));
    return true;
}
