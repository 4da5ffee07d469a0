/*
 * Gives books kept in database tables their column roles and, for books with groups, a tree made
 * from path text. The roles mapped in SetupColumns decide the rest: the group checks, the root
 * path and the uniqueness test ask for a role's column and take a simpler answer when it is
 * missing. The path functions work on text alone, while counting and the uniqueness test assemble
 * SQL lines and run them through ScalarOf.
 */
#include "libmain/refs/sprref.h"

#include "libmain/db/lwquery.h"
#include "libmain/db/runquery.h"
#include "libmain/records/fldrec.h"
#include "libmain/records/tablerec.h"
#include "libmain/refs/refrec.h"
#include "libmain/refs/refroles.h"
#include "libmain/util/sqltext.h"

namespace {

const QString kSeparator = QStringLiteral("\\");

// The condition "column = the field's value"; a null value is IS NULL.
QString EqualsField(const QString& column, const TFldRec& field)
{
    // SQL's "= NULL" matches no row, so a null needs its own form.
    return column + (field.IsNull() ? QStringLiteral(" IS NULL") : u'=' + field.GetSqlValue());
}

// Runs a one-value statement on the query and answers its integer; the
// query is closed whatever happens.
qint64 ScalarOf(TLwQuery& query, const QStringList& sql)
{
    // The destructor closes the query on a normal return and also when a statement throws.
    struct Closer {
        TLwQuery& query;
        ~Closer() { query.Close(); }
    } closer{query};
    RunQueryLines(&query, true, sql);
    return query.IsEmpty() ? 0 : query.ValueAt(0).toLongLong();
}

} // namespace

TSprRef::TSprRef(TRefListClass* list) : TRefClass(list)
{
    MultiSelect = true;
}

TTableRec* TSprRef::CreateRec()
{
    return new TRefRec(GetDatabaseName());
}

void TSprRef::SetupColumns()
{
    TRefClass::SetupColumns();
    for (const char* role : {"shifr", "name", "del", "type"})
        MapColumn(QString::fromLatin1(role), QString::fromLatin1(role));
    Alias = QStringLiteral("Ref");
}

TGrpRefClass::TGrpRefClass(TRefListClass* list) : TRefClass(list)
{}

void TGrpRefClass::SetupColumns()
{
    TRefClass::SetupColumns();
    MapColumn(kRolePath, kRolePath);
    MapColumn(kRoleFlgGrp, kRoleFlgGrp);
}

bool TGrpRefClass::HasGroups() const
{
    return HasColumn(kRolePath) && HasColumn(kRoleFlgGrp);
}

QString TGrpRefClass::GetRootPath() const
{
    return HasColumn(kRolePath) ? kSeparator : TRefClass::GetRootPath();
}

void TGrpRefClass::AfterInit()
{
    // The base goes first, so a tree form it may set is cleared too when the book cannot hold
    // groups.
    TRefClass::AfterInit();
    if (!HasGroups())
        TreeFormClass.clear();
}

bool TGrpRefClass::IsGroupValue(const QString& text) const
{
    return HasColumn(kRoleFlgGrp) && text == QStringLiteral("*");
}

bool TGrpRefClass::ValueExists(TTableRec* rec)
{
    if (!rec)
        return false;
    const QString pathColumn = ColumnName(kRolePath);
    const QString grpColumn = ColumnName(kRoleFlgGrp);
    const TFldRec* path = pathColumn.isEmpty() ? nullptr : rec->FindField(pathColumn);
    const TFldRec* grp = grpColumn.isEmpty() ? nullptr : rec->FindField(grpColumn);
    if (!path || !grp)
        return TRefClass::ValueExists(rec);
    const bool duplicates = AllowDuplicates();
    const bool isGroup = IsGroupValue(grp->GetAsString());
    if (duplicates && !isGroup)
        return false;
    const QString shifrColumn = ColumnName(QStringLiteral("shifr"));
    const TFldRec* shifr = shifrColumn.isEmpty() ? nullptr : rec->FindField(shifrColumn);
    if (!shifr)
        return false;
    // count(column) skips nulls, so a null shifr gives 0 and is not reported as existing.
    QStringList sql{QStringLiteral("select count(") + shifrColumn + u')', QStringLiteral("from ") + GetTableName(),
                    QStringLiteral("where ") + EqualsField(shifrColumn, *shifr),
                    QStringLiteral("AND ") + EqualsField(pathColumn, *path)};
    // Without duplicates the flag is left out of the condition, so a group and an entry of one
    // level cannot share a shifr either.
    if (duplicates && isGroup)
        sql.append(QStringLiteral("AND ") + EqualsField(grpColumn, *grp));
    const QString codeColumn = ColumnName(QStringLiteral("code"));
    if (!codeColumn.isEmpty()) {
        // A record not yet written has no key: every stored row is another one.
        const TFldRec* code = rec->FindField(codeColumn);
        if (code && !code->IsNull())
            sql.append(QStringLiteral("AND ") + codeColumn + QStringLiteral("<>") + code->GetSqlValue());
    }
    TLwQuery query(GetDatabaseName());
    return ScalarOf(query, sql) > 0;
}

QString JoinGroupPath(const QString& sep, const QString& parent, const QString& child)
{
    if (child.isEmpty())
        return parent;
    QString head = parent;
    // An empty parent gets no separator, which keeps "" + "B" from becoming an absolute path.
    if (!head.isEmpty() && !head.endsWith(sep))
        head += sep;
    QString tail = child;
    if (tail.startsWith(sep))
        tail.remove(0, sep.size());
    if (!tail.endsWith(sep))
        tail += sep;
    return head + tail;
}

void SplitGroupPath(const QString& path, const QString& sep, QString& parent, QString& last)
{
    // Working on a copy lets the caller pass the same string as path and as one of the results.
    QString text = path;
    if (!sep.isEmpty() && text.endsWith(sep))
        text.chop(sep.size());
    const qsizetype at = sep.isEmpty() ? -1 : text.lastIndexOf(sep);
    // The parent keeps its closing separator, ready for JoinGroupPath. For the root "\" the text
    // becomes empty, no separator is found, and the answer is "\" with an empty last code.
    if (at >= 0) {
        parent = text.left(at + sep.size());
        last = text.mid(at + sep.size());
    } else {
        parent = sep;
        last = text;
    }
}

QString GroupFullPath(const TCustomRef& book, const QString& path, const QString& shifr)
{
    Q_UNUSED(book);
    return JoinGroupPath(kSeparator, path, shifr);
}

QString GroupPathLikeCond(const QString& column, const QString& path)
{
    // The trailing "*" is the mask's own wildcard; every character of the
    // path (backslashes, %, _, quotes) is matched as itself.
    return SqlMaskCond(column, path + u'*', false);
}

// Counts only rows that pass the book's active condition. The path should end with its separator:
// "\A\" takes in "\A\B\" but not "\AB\", whereas "\A" would match both. The count runs on the
// query of book.Rec and leaves it closed.
int CountInGroup(TCustomRef& book, const QString& path)
{
    const QString pathColumn = book.ColumnName(kRolePath);
    if (pathColumn.isEmpty() || !book.Rec)
        return 0;
    QString where = GroupPathLikeCond(book.AliasPrefix() + pathColumn, path);
    QString active;
    book.ActiveCond(active);
    AppendAnd(where, active);
    QStringList sql{QStringLiteral("SELECT"), QStringLiteral("COUNT(*)"),
                    QStringLiteral("FROM ") + book.GetTableName() + u' ' + book.Alias};
    if (!where.isEmpty())
        sql.append(QStringLiteral("WHERE ") + where);
    return int(ScalarOf(book.Rec->Query(), sql));
}
