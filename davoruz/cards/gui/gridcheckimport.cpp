/*
 * Shows the differences between payroll results and tax card lines for one month, code by code.
 * Opening passes through CheckCanOpen, which asks for the month; AskFilter stores it in year_ and
 * month_, and PrepareQuery builds the whole statement from these two. The query mixes headings,
 * "no differences" lines and persons in one result, told apart by Ord. GetOrderBy puts them in
 * reading order and the row font makes the headings bold, so the Ord values in the query, the
 * order and the font must be changed together.
 */
#include "davoruz/cards/gui/gridcheckimport.h"

#include "davoruz/cards/gui/formperiod.h"
#include "davoruz/core/incarm.h"
#include "libmain/comp/listoperations.h"
#include "libmain/comp/lwdbgrid.h"
#include "libmain/data/dataset.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/queryutils.h"
#include "libmain/util/periods.h"
#include "libmain/util/sqltext.h"
#include "platform/datetime.h"

#include <QApplication>
#include <QFont>

TGridCheckImport::TGridCheckImport(int year, int month, QWidget* parent)
    : TGridTools(parent), year_(year), month_(month)
{
    setObjectName(QStringLiteral("GridCheckImport"));
    SetBaseCaption(CaptionOf(year, month));
    setWindowTitle(CaptionOf(year, month));
    const TActionSet ops = ActionSetOf({kOpFilter, kOpSort});
    SetOperations(ops);
    // Whoever opens the reconciliation may read it.
    SetRights(ActionSetOf({kOpView, kOpFilter, kOpSort}));
    SetSubType(QStringLiteral("TGridCheckImport"));
    StoreFiltered = false;
    Filtered = true;
    // The headings carry Ord 100 and 99 and become bold. The "no differences" line has 8 and the
    // persons have NULL, which reads as 0, so both stay plain. Without data or without the field
    // the index is -1 and the row is plain too.
    Grid()->OnRowFont = [this](int row, QFont& font) {
        const TLwDataSet* data = GetDataSet();
        const int index = data ? data->FieldIndex(QStringLiteral("Ord")) : -1;
        font.setBold(index >= 0 && data->RowValue(row, index).toInt() > 10);
    };
}

QString TGridCheckImport::CaptionOf(int year, int month)
{
    return QStringLiteral("Сверка с данными \"Вагебука\" ") + MonthName(month) + u' ' + QString::number(year)
           + QStringLiteral("г.");
}

bool TGridCheckImport::AskFilter()
{
    // The choice is made on copies, so a cancelled question leaves the month and the caption as
    // they were.
    int year = year_, month = month_;
    if (!SelectPeriod(year, month, false, this))
        return false;
    year_ = year;
    month_ = month;
    SetBaseCaption(CaptionOf(year, month));
    setWindowTitle(CaptionOf(year, month));
    // Pending events are handled here so that the new caption can be painted before the opening
    // goes on.
    QApplication::processEvents();
    return true;
}

// The base class is asked first, so a list that cannot open does not trouble the user with the
// month. Cancelling the month stops the opening.
bool TGridCheckImport::CheckCanOpen()
{
    return TGridTools::CheckCanOpen() && AskFilter();
}

void TGridCheckImport::ActionStateChanging(QAction* action, bool& enabled)
{
    // The base decision comes first and is then overruled for the filter item alone.
    TGridTools::ActionStateChanging(action, enabled);
    // The month is this list's filter.
    if (TagOperation(ActionTag(action)) == kOpFilter)
        enabled = true;
}

// One statement: the working sets are its WITH items, so nothing stays
// behind on the connection and two open reconciliations never clash.
void TGridCheckImport::PrepareQuery()
{
    TGridTools::PrepareQuery();
    // For March 2024, a result for that month counts if calculated by December 2024, so one
    // calculated in January 2025 is left out. A November 2023 result calculated in March 2024
    // counts here, while a February 2024 result calculated in March belongs to February.
    const QString first = SqlDate(TDateTime::FromDate(year_, month_, 1));
    const QString december = SqlDate(TDateTime::FromDate(year_, 12, 1));
    const QString year = SqlInt(year_);
    // Tmp stacks payroll sums and card sums in separate columns, and Dif adds them up per code and
    // person. With 5000 and 250 in payroll against 5000 on the card, Dif keeps 5250 and 5000;
    // equal totals drop out. A missing side counts as 0, so a person found on one side only is
    // listed unless the sum is 0. Each LATERAL join returns at most one row, so looking up a name
    // cannot double a difference. IS NOT DISTINCT FROM lets a NULL code match a NULL code, which a
    // plain equality would not.
    QStringList lines{
        QStringLiteral("WITH IncZp AS (SELECT i.IncKey Inc, z.Code Zp, i.Name iName, z.Name zName FROM IncTypes i"),
        QStringLiteral("  LEFT OUTER JOIN ZpNu z ON i.Code=z.Code WHERE i.Code<>0 AND i.Kind<>18),"),
        // A result counts once for every catalogue row that carries its
        // code, as the import writes it into each of them.
        QStringLiteral("Tmp AS (SELECT r.NuCode nCode, e.MainSpr eMainSpr, e.MainCode eMainCode, r.Rez zSum,"
                       " NULL::numeric iSum"),
        QStringLiteral("  FROM ZpRez r JOIN IncZp ON r.NuCode=IncZp.Zp LEFT OUTER JOIN ZpEmp e ON e.KeyEmp=r.EmpCode"),
        QStringLiteral("  WHERE (r.RepMY=") + first + QStringLiteral(" AND r.CalcMY<=") + december
            + QStringLiteral(") OR (r.CalcMY=") + first + QStringLiteral(" AND EXTRACT(YEAR FROM r.RepMY)<") + year
            + u')',
        QStringLiteral("  UNION ALL SELECT IncZp.Zp, c.MainSpr, c.MainCode, NULL, l.LstSum FROM IncCards c"),
        QStringLiteral("  JOIN IncLst l ON l.CardCode=c.CardKey AND c.iYear=") + year,
        QStringLiteral("  JOIN IncZp ON l.IncCode=IncZp.Inc AND l.iMonth=") + SqlInt(month_) + QStringLiteral("),"),
        QStringLiteral("Dif AS (SELECT nCode, eMainSpr, eMainCode, SUM(zSum)::numeric(19,4) zSum, "
                       "SUM(iSum)::numeric(19,4) iSum FROM Tmp"),
        QStringLiteral("  GROUP BY nCode, eMainSpr, eMainCode HAVING COALESCE(SUM(iSum),0)<>COALESCE(SUM(zSum),0))"),
        QStringLiteral("SELECT NULL::int Ord, d.eMainSpr, d.eMainCode, d.nCode,"),
        QStringLiteral("  COALESCE(NULLIF(e.TabNum,''), c.TabNum) tNum,"),
        QStringLiteral("  COALESCE(NULLIF(e.Fio,''), LTRIM(c.iFamily)||' '||LTRIM(c.iName)||' '||c.iPatronymic) eFIO,"),
        QStringLiteral("  d.zSum, d.iSum FROM Dif d"),
        QStringLiteral(
            "LEFT JOIN LATERAL (SELECT TabNum, Fio FROM ZpEmp WHERE MainSpr=d.eMainSpr AND MainCode=d.eMainCode"),
        QStringLiteral("  ORDER BY COALESCE(FlgMain,0) DESC, KeyEmp LIMIT 1) e ON TRUE"),
        QStringLiteral("LEFT JOIN LATERAL (SELECT TabNum, iFamily, iName, iPatronymic FROM IncCards"),
        QStringLiteral("  WHERE MainSpr=d.eMainSpr AND MainCode=d.eMainCode ORDER BY (iYear=") + year
            + QStringLiteral(") DESC, iYear DESC, CardKey LIMIT 1) c ON TRUE"),
        QStringLiteral(
            "UNION ALL SELECT 100, NULL, NULL, Zp, 'Вагебук:', RPAD(COALESCE(Zp::text,''),5)||COALESCE(zName,''),"
            " NULL::numeric(19,4), NULL::numeric(19,4) FROM IncZp"),
        QStringLiteral("UNION ALL SELECT 99, NULL, NULL, Zp, 'Доходы:', iName, NULL, NULL FROM IncZp"),
        QStringLiteral("UNION ALL SELECT 8, NULL, NULL, Zp, NULL, 'Различий не обнаружено', NULL, NULL FROM IncZp"),
        QStringLiteral("  WHERE NOT EXISTS (SELECT 1 FROM Dif WHERE Dif.nCode IS NOT DISTINCT FROM IncZp.Zp)")};
    // Placed after the last UNION ALL branch, the order applies to the whole result. It can
    // therefore use only the output names set by the first SELECT, such as nCode, Ord, tNum and
    // eFIO.
    const QString order = GetOrderByClause();
    if (!order.isEmpty())
        lines << order;
    qSelect()->SetSql(lines);
}

// The ФИО column also carries the heading texts and the "no differences" text, which the query
// returns in eFIO. Ord and nCode are not shown and serve the order and the font.
void TGridCheckImport::GetColumnDefs(QStringList& lines)
{
    lines = {QStringLiteral("Таб№;tNum;12"), QStringLiteral("ФИО;eFIO;90"), QStringLiteral("СумВагебук;zSum;12"),
             QStringLiteral("СумДоходы;iSum;12")};
}

QString TGridCheckImport::GetOrderBy()
{
    // The headings of a code before its rows; the persons in a fixed order.
    QString order = QStringLiteral("nCode NULLS LAST, Ord DESC NULLS LAST");
    // The user's own sorting comes after code and Ord, so it rearranges persons within a code and
    // cannot pull them away from their headings.
    const QString chosen = TGridTools::GetOrderBy();
    if (!chosen.isEmpty())
        order += u',' + chosen;
    return order + QStringLiteral(", tNum, eFIO");
}

void TGridCheckImport::SetFieldFormats(TLwDataSet* dataSet)
{
    TGridTools::SetFieldFormats(dataSet);
    if (auto* query = dynamic_cast<TLwQuery*>(dataSet))
        SetFieldsDisplayFormat(*query, {QStringLiteral("zSum"), QStringLiteral("iSum")},
                               QStringLiteral("#,##0.00;-#,##0.00;0,00"));
}

void ShowImportCheck(QWidget* mainForm)
{
    // The program's month is only the starting value of the question asked before opening. Each
    // call makes a new window, and closing it deletes it.
    auto* list = new TGridCheckImport(IncMainParams().Year, IncMainParams().Month, mainForm);
    list->IsChild = true;
    list->setAttribute(Qt::WA_DeleteOnClose);
    list->Execute();
}
