/*
 * Describes the book of calculations and keeps their links in TblToTbl. A save first calls
 * CheckChildCalc, which locks the child and returns a message or an empty text, and then
 * WriteCalcLinks, which replaces the links without checking the child; both belong in one
 * transaction, or the lock is gone before the link is written. ReadCalcLinks serves both of them.
 * The functions share the caller's query and close it after each read, so results are copied out
 * before the next call.
 */
#include "payroll/refs/zpcalcsref.h"

#include "libmain/db/lwquery.h"
#include "libmain/db/querycloser.h"
#include "libmain/db/runquery.h"
#include "libmain/records/tablerec.h"
#include "libmain/refs/reflist.h"
#include "libmain/refs/refreglist.h"
#include "libmain/util/sqltext.h"
#include "payroll/refs/tbltotbl.h"
#include "platform/datetime.h"

namespace {

// The quotes are part of the constants: they go into the SQL as they stand, not through
// SqlQuoteStr.
const QString kCalcTable = QStringLiteral("'ZpCalcs'");
const QString kExpenseTable = QStringLiteral("'ZpShz'");

int ReadInt(TLwQuery& query, const QStringList& lines)
{
    RunQueryLines(&query, true, lines);
    TQueryCloser closer(query);
    // 0 stands for no row, which the callers take as no link.
    return query.Eof() ? 0 : query.Field(0).AsInteger();
}

QString CalcName(TLwQuery& query, int key)
{
    RunQueryLines(&query, true, {QStringLiteral("SELECT Name FROM ZpCalcs WHERE ID=") + SqlInt(key)});
    TQueryCloser closer(query);
    // Falls back to the number, so a message can still name a calculation whose row is not found.
    return query.Eof() ? QString::number(key) : query.Field(0).AsString().trimmed();
}

} // namespace

TZpCalcsRef::TZpCalcsRef(TRefListClass* list) : TRefClass(list)
{
    CardFormClass = QStringLiteral("TFormZpCalc");
    ListFormClass = QStringLiteral("TGridCalc");
    MultiSelect = true;
}

TTableRec* TZpCalcsRef::CreateRec()
{
    return new TTableRec(GetDatabaseName(), QStringLiteral("ZpCalcs"), QStringLiteral("ID"));
}

void TZpCalcsRef::SetupColumns()
{
    TRefClass::SetupColumns();
    MapColumn(QStringLiteral("code"), QStringLiteral("ID"));
    MapColumn(QStringLiteral("shifr"), QStringLiteral("Shifr"));
    MapColumn(QStringLiteral("name"), QStringLiteral("Name"));
    MapColumn(QStringLiteral("del"), QStringLiteral("Del"));
    SetColumnCaption(QStringLiteral("shifr"), QStringLiteral("Шифр"));
    SetColumnCaption(QStringLiteral("name"), QStringLiteral("Наименование"));
    Alias = QStringLiteral("Clc");
}

TZpCalcsRef* GetZpCalcsRef()
{
    // Null also when the book under that number is of another class.
    return dynamic_cast<TZpCalcsRef*>(RefByNumber(kZpCalcsRefNumber));
}

QList<int> GetClosedCalcs(TLwQuery& query, int employee, const TDateTime& month)
{
    QList<int> keys;
    // DISTINCT lists a calculation once however many rows the employee has in it; a NULL VedCode
    // counts as 0, not closed.
    RunQueryLines(&query, true,
                  {QStringLiteral("SELECT DISTINCT"), QStringLiteral("ClcID"), QStringLiteral("FROM ZpClcEmp"),
                   QStringLiteral("WHERE EmpCode=") + SqlInt(employee), QStringLiteral("AND CalcMY=") + SqlDate(month),
                   QStringLiteral("AND COALESCE(VedCode,0)<>0"), QStringLiteral("ORDER BY ClcID")});
    TQueryCloser closer(query);
    for (query.First(); !query.Eof(); query.Next())
        keys.append(query.Field(0).AsInteger());
    return keys;
}

TCalcLinks ReadCalcLinks(TLwQuery& query, int calc)
{
    TCalcLinks links;
    const QString key = SqlInt(calc);
    // With several expense links the oldest is taken, while GetCalcRelations takes the newest
    // child and parent.
    links.expenseItem = ReadInt(query, {QStringLiteral("SELECT DstId FROM TblToTbl"),
                                        QStringLiteral("WHERE SrcTbl=") + kCalcTable + QStringLiteral(" AND SrcID=")
                                            + key + QStringLiteral(" AND DstTbl=") + kExpenseTable,
                                        QStringLiteral("ORDER BY Id LIMIT 1")});
    GetCalcRelations(query, calc, links.child, links.parent);
    return links;
}

QString CheckChildCalc(TLwQuery& query, int calc, int child)
{
    if (child == 0)
        return QString();
    if (child == calc)
        return QStringLiteral("Расчет не может быть дочерним для самого себя.");
    // The row lock lasts until the transaction ends, not until the query closes. A second user
    // choosing the same child waits here and then finds the first one's link below.
    RunQueryLines(&query, true,
                  {QStringLiteral("SELECT ID FROM ZpCalcs WHERE ID=") + SqlInt(child) + QStringLiteral(" FOR UPDATE")});
    query.Close();
    // Links from calc itself are left out, so saving calculation 5 again with its present child 7
    // passes; a link from 3 to 7 is refused.
    const int parent = ReadInt(query, {QStringLiteral("SELECT SrcID FROM TblToTbl"),
                                       QStringLiteral("WHERE DstTbl=") + kCalcTable + QStringLiteral(" AND DstID=")
                                           + SqlInt(child) + QStringLiteral(" AND SrcTbl=") + kCalcTable
                                           + QStringLiteral(" AND SrcID<>") + SqlInt(calc),
                                       QStringLiteral("ORDER BY Id LIMIT 1")});
    if (parent != 0)
        return QStringLiteral("Расчет \"%1\" уже является дочерним для расчета \"%2\".")
            .arg(CalcName(query, child), CalcName(query, parent));
    // Refuses a pair linked both ways: with 7 already linking to 5, 5 cannot take 7. A calc of 0
    // has no links to test.
    if (calc != 0 && ReadCalcLinks(query, child).child == calc)
        return QStringLiteral("Расчет \"%1\" является родительским для этого расчета.").arg(CalcName(query, child));
    return QString();
}

void WriteCalcLinks(TLwQuery& query, int calc, int expenseItem, int child)
{
    const QString key = SqlInt(calc);
    // Deleting and inserting replaces the old link, and only removes it when expenseItem is 0.
    // This comes before the parent test, since a child calculation may still change its expense
    // item.
    RunQueryLines(&query, false,
                  {QStringLiteral("DELETE FROM TblToTbl"), QStringLiteral("WHERE SrcTbl=") + kCalcTable
                                                               + QStringLiteral(" AND SrcID=") + key
                                                               + QStringLiteral(" AND DstTbl=") + kExpenseTable});
    if (expenseItem != 0)
        RunQueryLines(&query, false,
                      {QStringLiteral("INSERT INTO TblToTbl(SrcTbl, SrcID, DstTbl, DstID)"),
                       QStringLiteral("VALUES (") + kCalcTable + QStringLiteral(", ") + key + QStringLiteral(", ")
                           + kExpenseTable + QStringLiteral(", ") + SqlInt(expenseItem) + QStringLiteral(")")});
    // A child calculation keeps its place under its parent: its own child
    // link is not its to change.
    if (ReadCalcLinks(query, calc).parent != 0)
        return;
    // Clears every child link of the calculation, not just the newest, so at most one remains.
    RunQueryLines(&query, false,
                  {QStringLiteral("DELETE FROM TblToTbl"), QStringLiteral("WHERE SrcTbl=") + kCalcTable
                                                               + QStringLiteral(" AND SrcID=") + key
                                                               + QStringLiteral(" AND DstTbl=") + kCalcTable});
    if (child != 0)
        RunQueryLines(&query, false,
                      {QStringLiteral("INSERT INTO TblToTbl(SrcTbl, SrcID, DstTbl, DstID)"),
                       QStringLiteral("VALUES (") + kCalcTable + QStringLiteral(", ") + key + QStringLiteral(", ")
                           + kCalcTable + QStringLiteral(", ") + SqlInt(child) + QStringLiteral(")")});
}

void RegisterZpCalcsRef()
{
    TRefRegList& registry = RefRegList();
    registry.Register(kZpCalcsRefNumber, QStringLiteral("Расчеты"), QStringLiteral("Расчеты"));
    registry.SetRefClass(RefClassOf<TZpCalcsRef>(), kZpCalcsRefNumber);
}
