/*
 * Connects the grade tables to the reference book framework: their windows, record type, column
 * mapping, permitted actions and registration. Access is settled in two steps, a wide grant in
 * ReadRights that GetAllowedActions then narrows by the payroll rights. The free functions check a
 * version's entry date or a parameter name and copy bands between versions.
 */
#include "payroll/refs/zptabref.h"

#include "libmain/db/lwquery.h"
#include "libmain/db/querycloser.h"
#include "libmain/db/runquery.h"
#include "libmain/refs/refeventers.h"
#include "libmain/refs/refreglist.h"
#include "libmain/util/sqltext.h"
#include "payroll/core/nuparamlist.h"
#include "payroll/core/zprights.h"
#include "payroll/refs/zptablerecs.h"
#include "platform/datetime.h"

TTabRef::TTabRef(TRefListClass* list) : TRefClass(list)
{
    CardFormClass = QStringLiteral("TFormHTab");
    ListFormClass = QStringLiteral("TGridTabRef_");
}

TTableRec* TTabRef::CreateRec()
{
    return new TZpHTabRec();
}

void TTabRef::SetupColumns()
{
    TRefClass::SetupColumns();
    MapColumn(QStringLiteral("code"), QStringLiteral("ID"));
    MapColumn(QStringLiteral("shifr"), QStringLiteral("Shifr"));
    MapColumn(QStringLiteral("name"), QStringLiteral("Name"));
    SetColumnCaption(QStringLiteral("shifr"), QStringLiteral("Шифр"));
    SetColumnCaption(QStringLiteral("name"), QStringLiteral("Наименование"));
    Alias = QStringLiteral("Tab");
}

void TTabRef::ReadRights(TUsrRights& rights)
{
    Q_UNUSED(rights);
    // The rights passed in are ignored: the book starts from delete access, and GetAllowedActions
    // takes actions away again.
    SetAccess(kAccessDelete);
}

void TTabRef::GetAllowedActions(TActionSet& actions) const
{
    TRefClass::GetAllowedActions(actions);
    const TZpRights& rights = ZpRights();
    // This right grants nothing by itself; it only leaves the base class's set as it is.
    if (rights.GetCalcSettings())
        return;
    // A copy is a new version: it is an add.
    for (int code : {1, 3, 8})
        actions.reset(size_t(code));
    if (!rights.Value(TZpRights::ListsAndGradeTables))
        actions.reset(2);
}

bool GradeTableDateTaken(TLwQuery& query, int id, const QString& shifr, const TDateTime& inpDate)
{
    // A missing date needs IS NULL, since an equals test against NULL matches no row; two undated
    // versions of one code therefore clash. The version's own ID is left out so that it does not
    // clash with itself.
    RunQueryLines(&query, true,
                  {QStringLiteral("SELECT 1 FROM ZPHTab"),
                   QStringLiteral("WHERE Shifr=") + SqlQuoteStr(shifr.trimmed())
                       + (inpDate.Value() == 0 ? QStringLiteral(" AND InpDate IS NULL")
                                               : QStringLiteral(" AND InpDate=") + SqlDate(inpDate))
                       + QStringLiteral(" AND ID<>") + SqlInt(id),
                   QStringLiteral("LIMIT 1")});
    // Closes the query on return, after Eof has been read for the result.
    TQueryCloser closer(query);
    return !query.Eof();
}

bool IsTaskParameterName(const QString& shifr)
{
    TNuParamList& params = NuParamList();
    params.Refresh();
    int slot = 0;
    return params.FindName(shifr.trimmed(), slot);
}

void CopyGradeTableLines(TLwQuery& query, int from, int to)
{
    // Adds to the bands already under the target and removes none, so a second call with the same
    // arguments doubles them.
    RunQueryLines(&query, false,
                  {QStringLiteral("INSERT INTO ZPLTab("), QStringLiteral("HdrCode,MinSum,MaxSum,Prc,FixSum"),
                   QStringLiteral(") SELECT"), SqlInt(to) + QStringLiteral(",MinSum,MaxSum,Prc,FixSum"),
                   QStringLiteral("FROM ZPLTab"), QStringLiteral("WHERE HdrCode=") + SqlInt(from)});
}

QObject* TTabRef::CreateEventer(QObject* editor)
{
    return MakeRefEventer(kTabEventerKind, editor);
}

void RegisterTabRef()
{
    TRefRegList& registry = RefRegList();
    registry.Register(kTabRefNumber, QStringLiteral("ZpHTax"), QStringLiteral("Разрядные таблицы"));
    registry.SetRefClass(RefClassOf<TTabRef>(), kTabRefNumber);
}
