/*
 * Links entries of the cash books to operation templates and supplies the book classes for the
 * reference register. ReadOperLinks and WriteOperLinks address the same rows of buhoperref, by
 * entry code, book table, link set and current chart, so what one writes the other finds. The book
 * of operations by КБК narrows its list by a budget kept for the whole program in CBCOperBudget.
 * RegisterCashBooks ties the classes to their book numbers.
 */
#include "payroll/accounting/cashbooks.h"

#include "libmain/db/lwquery.h"
#include "libmain/db/runquery.h"
#include "libmain/refs/refregister.h"
#include "libmain/util/sqltext.h"
#include "payroll/accounting/buhrefs.h"
#include "payroll/accounting/buhsection.h"
#include "payroll/accounting/buhsql.h"

TOperLinks ReadOperLinks(TLwQuery& query, const QString& table, int code, const QString& set)
{
    TOperLinks links;
    if (code == 0)
        return links;
    // The set is a prefix of the column names: "D" makes the conditions read Ort.Dref_id and
    // Ort.Dtable_id. The join with buhhoper leaves out links whose template no longer exists.
    RunQueryLines(&query, true,
                  {QStringLiteral("SELECT"), QStringLiteral("Hbo.Code,Ort.FlgDir"),
                   QStringLiteral("FROM buhoperref Ort,buhhoper Hbo"),
                   QStringLiteral("WHERE Ort.") + set + QStringLiteral("ref_id=") + SqlInt(code),
                   QStringLiteral("AND Ort.") + set + QStringLiteral("table_id=") + SqlStr(table),
                   QStringLiteral("AND ") + PlanCond(QStringLiteral("Ort.plan_id")),
                   QStringLiteral("AND Ort.Code=Hbo.Code"), QStringLiteral("ORDER BY Ort.Id")});
    // Rows come in the order of Id, so if a direction occurs twice the later link wins. A
    // direction other than 0 or 1 is ignored.
    for (int row = 0; row < query.RowCount(); ++row) {
        const int template_ = query.RowValue(row, 0).toInt();
        const int direction = query.RowValue(row, 1).toInt();
        if (direction == 0)
            links.In = template_;
        else if (direction == 1)
            links.Out = template_;
    }
    query.Close();
    return links;
}

void WriteOperLinks(QStringList& lines, int mode, const QString& table, const QString& set, const TOperLinks& links,
                    int code)
{
    // The old links go in whatever mode the card is, so for a mode outside the three below the
    // DELETE is the whole result. Statements end in a semicolon because the caller's lines form
    // one batch.
    lines << QStringLiteral("DELETE FROM buhoperref")
          << QStringLiteral("WHERE ") + set + QStringLiteral("ref_id=") + SqlInt(code)
          << QStringLiteral("AND ") + set + QStringLiteral("table_id=") + SqlStr(table)
          << QStringLiteral("AND ") + PlanCond(QStringLiteral("Plan_Id")) + u';';
    if (mode != 1 && mode != 2 && mode != 8)
        return;
    const std::pair<int, int> directed[] = {{links.In, 0}, {links.Out, 1}};
    // A template code of 0 means no link and writes no row. In 7 with Out 0 gives a single INSERT
    // with Code 7 and FlgDir 0.
    for (const auto& [template_, direction] : directed)
        if (template_ != 0)
            lines << QStringLiteral("INSERT INTO buhoperref (Code,Plan_Id,FlgDir,") + set + QStringLiteral("Ref_Id,")
                         + set + QStringLiteral("Table_Id) VALUES (") + SqlInt(template_) + u',' + BuhCurrentPlanSql()
                         + u',' + SqlInt(direction) + u',' + SqlInt(code) + u',' + SqlStr(table) + QStringLiteral(");");
}

TKasCBCOperRec::TKasCBCOperRec(const QString& databaseName)
    : TTableRec(databaseName, QStringLiteral("KassCBCOper"), QStringLiteral("Id"))
{}

TKasTypeRef::TKasTypeRef(TRefListClass* list) : TSprRef(list)
{
    ListFormClass = QStringLiteral("TGridKasType");
    CardFormClass = QStringLiteral("TFormKasType");
}

void TKasTypeRef::SetupColumns()
{
    TSprRef::SetupColumns();
    Alias = QStringLiteral("KasType");
}

TCBCOperRef::TCBCOperRef(TRefListClass* list) : TRefClass(list)
{
    ListFormClass = QStringLiteral("TGridCBCoper");
    CardFormClass = QStringLiteral("TFormCBCOper");
    MultiSelect = true;
}

TTableRec* TCBCOperRef::CreateRec()
{
    return new TKasCBCOperRec(GetDatabaseName());
}

void TCBCOperRef::SetupColumns()
{
    TRefClass::SetupColumns();
    MapColumn(QStringLiteral("code"), QStringLiteral("Id"));
    MapColumn(QStringLiteral("shifr"), QString());
    MapColumn(QStringLiteral("name"), QStringLiteral("Name"));
    SetColumnCaption(QStringLiteral("name"), QStringLiteral("Наименование"));
    Alias = QStringLiteral("Opr");
}

void TCBCOperRef::ActiveCond(QString& text) const
{
    TRefClass::ActiveCond(text);
    // Budget 0 adds no condition, so the list then shows entries whatever their budget.
    if (CBCOperBudget() != 0)
        AppendAnd(text, BudgetOrNoneCond(AliasPrefix() + QStringLiteral("BudCode"), CBCOperBudget()));
}

// Callers change the remembered budget by assigning to the returned reference; the next condition
// built by ActiveCond uses it.
int& CBCOperBudget()
{
    static int budget = 0;
    return budget;
}

bool CbcCosguPairTaken(TLwQuery& query, const QString& cbc, const QString& cosgu, int key)
{
    // Leaving out the entry's own Id lets it be saved again with its pair unchanged. If entry 12
    // alone holds the pair, key 12 counts 0 rows and key 0 counts 1.
    RunQueryLines(&query, true,
                  {QStringLiteral("SELECT COUNT(*) FROM KassCBCOper"), QStringLiteral("WHERE CBC=") + SqlStr(cbc),
                   QStringLiteral("AND COSGU=") + SqlStr(cosgu), QStringLiteral("AND Id<>") + SqlInt(key)});
    const bool taken = !query.IsEmpty() && query.ValueAt(0).toLongLong() > 0;
    query.Close();
    return taken;
}

void RegisterCashBooks()
{
    RegisterRefWithClass(kKasTypeRefNumber, QStringLiteral("KasNazn"), QStringLiteral("Целевое назначение"),
                         RefClassOf<TKasTypeRef>());
    RegisterRefWithClass(kKasCommRefNumber, QStringLiteral("KASCOMM"), QStringLiteral("Приложения"),
                         RefClassOf<TSprRef>());
    RegisterRefWithClass(kCBCOperRefNumber, QStringLiteral("CBCOper"), QStringLiteral("Операции по КБК"),
                         RefClassOf<TCBCOperRef>());
}
