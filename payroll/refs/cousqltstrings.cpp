/*
 * Keeps a name=value section whose rows are told apart by an integer column as well as by the
 * section. Loading and saving build their SQL as lines around one shared WHERE clause: a load
 * fills the list from a query, a save turns the list into one delete followed by an insert per
 * entry.
 */
#include "payroll/refs/cousqltstrings.h"

#include "libmain/db/lwquery.h"
#include "libmain/db/runquery.h"
#include "libmain/settings/lwinifile.h"
#include "libmain/util/sqltext.h"

QString TCouSqlTStrings::IntCol() const
{
    return IntColumn.isEmpty() ? QStringLiteral("IntVal") : IntColumn;
}

// Load and Save name the branch column the same way, so a save replaces
// exactly the rows a load reads.
QString TCouSqlTStrings::BranchCondition() const
{
    // COALESCE counts a NULL integer as 0, so with Cou at 0 the rows that have no value there are
    // read too, and are deleted on a save.
    return QStringLiteral("WHERE ") + SectionCol() + u'=' + SectionLiteral() + QStringLiteral(" AND COALESCE(")
           + IntCol() + QStringLiteral(",0)=") + SqlInt(Cou);
}

bool TCouSqlTStrings::Load()
{
    Clear();
    SettleSectionWidth();
    QStringList lines{QStringLiteral("SELECT ") + GetNameColumn() + u',' + GetValueColumn(),
                      QStringLiteral("FROM ") + Table(), BranchCondition()};
    if (!Condition.isEmpty())
        lines.append(QStringLiteral("AND ") + Condition);
    lines.append(QStringLiteral("ORDER BY ") + GetNameColumn());
    query_->SetSql(lines);
    if (!TryRunQuery(query_.get(), true))
        return false;
    TakeValueWidth();
    for (query_->First(); !query_->Eof(); query_->Next())
        AddObject(query_->Field(0).AsString() + u'=' + query_->Field(1).AsString(), Cou);
    query_->Close();
    return true;
}

bool TCouSqlTStrings::Save()
{
    EnsureWidths();
    QStringList lines{QStringLiteral("DELETE FROM ") + Table(), BranchCondition() + u';'};
    // An empty list adds no inserts, so saving it just removes the branch's rows.
    for (const QString& entry : items_) {
        lines.append(QStringLiteral("INSERT INTO ") + Table() + QStringLiteral(" (") + SectionCol() + u','
                     + GetNameColumn() + u',' + GetValueColumn() + u',' + IntCol() + u')');
        lines.append(QStringLiteral("VALUES (") + SectionLiteral() + u',' + NameLiteral(EntryName(entry)) + u','
                     + ValueLiteral(EntryValue(entry)) + u',' + SqlInt(Cou) + QStringLiteral(");"));
    }
    return SaveLines(lines);
}
