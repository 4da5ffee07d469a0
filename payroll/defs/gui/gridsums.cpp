/*
 * Shows the ZpSLst table as a list window whose allowed operations follow two payroll rights read
 * in the constructor. Execute turns those rights and SelectMode into a set of operations before
 * the base class runs the window, so SelectMode has to be set before Execute is called.
 * PrepareQuery joins the select with the current filter and order clauses, and InitCardForm hands
 * the same two rights on to the card. ShowSummationLists opens either a shared free window or a
 * local one whose Execute result is the answer.
 */
#include "payroll/defs/gui/gridsums.h"

#include "libmain/comp/listoperations.h"
#include "libmain/db/lwquery.h"
#include "libmain/filter/dbflt.h"
#include "libmain/filter/fltdate.h"
#include "libmain/filter/fltstring.h"
#include "payroll/core/zprights.h"
#include "payroll/defs/gui/formzpslst.h"
#include "payroll/defs/zpslstrec.h"

#include <QPointer>

TGridSums::TGridSums(QWidget* parent) : TGridTools(parent)
{
    setObjectName(QStringLiteral("GridSums"));
    setWindowTitle(QStringLiteral("Списки суммирования"));
    SetBaseCaption(QStringLiteral("Списки суммирования"));
    GetFilter()->Title = QStringLiteral("Фильтр списков суммирования");
    SetKeyFieldName(QStringLiteral("ID"));
    DefaultOrderBy = QStringLiteral("Shifr, InpDate");
    CardClass = CardClassOf<TFormZpSLst>();
    RightCalcSettings = ZpRights().GetCalcSettings();
    RightLists = ZpRights().Value(TZpRights::ListsAndGradeTables);
    const struct {
        TFltField* field;
        const char* name;
        const char16_t* title;
    } fields[] = {{new TFltDate(this), "InpDate", u"Дата ввода в действие"},
                  {new TFltString(this), "Shifr", u"Шифр"},
                  {new TFltString(this), "Name", u"Наименование"}};
    // One name serves both the field and its column: "Shifr" gives the filter field FltShifr over
    // the column Shifr.
    for (const auto& f : fields) {
        f.field->SetName(QStringLiteral("Flt") + QLatin1String(f.name));
        f.field->SetTitle(QString::fromUtf16(f.title));
        f.field->SetFieldName(QLatin1String(f.name));
        f.field->SetFilter(GetFilter());
    }
}

int TGridSums::Execute()
{
    TActionSet ops;
    ops.set(kOpView);
    ops.set(kOpFilter);
    ops.set(kOpSort);
    // Select mode is tested first, so a chooser cannot edit even with RightCalcSettings.
    // RightLists counts only when RightCalcSettings is missing, and adds nothing but change.
    if (SelectMode) {
        ops.set(kOpSelect);
    } else if (RightCalcSettings) {
        ops.set(kOpAdd);
        ops.set(kOpCopy);
        ops.set(kOpChange);
        ops.set(kOpDelete);
    } else if (RightLists) {
        ops.set(kOpChange);
    }
    // Every right bit is set, so the limits made here come from ops alone.
    TActionSet all;
    all.set();
    SetRights(all);
    SetOperations(ops);
    return TGridTools::Execute();
}

void TGridSums::PrepareQuery()
{
    TGridTools::PrepareQuery();
    QStringList lines{QStringLiteral("SELECT ID, InpDate, Shifr, Name, Codes FROM ZpSLst"), GetWhereClause(),
                      GetOrderByClause()};
    // Without a filter or an order the clause is an empty string, which equals QString() and is
    // dropped.
    lines.removeAll(QString());
    qSelect()->SetSql(lines);
}

void TGridSums::GetColumnDefs(QStringList& lines)
{
    lines = QStringList{QStringLiteral("Действует с;InpDate;10"), QStringLiteral("Шифр;Shifr;10"),
                        QStringLiteral("Наименование;Name;30"), QStringLiteral("Расчетные коды;Codes;50")};
}

std::unique_ptr<TTableRec> TGridSums::CreateDataRecord()
{
    return std::make_unique<TZpSLstRec>(qSelect()->DatabaseName());
}

void TGridSums::InitCardForm(int code, QDialog* card)
{
    if (auto* form = qobject_cast<TFormZpSLst*>(card)) {
        form->RightCalcSettings = RightCalcSettings;
        form->RightLists = RightLists;
    }
    TGridTools::InitCardForm(code, card);
}

int ShowSummationLists(bool select)
{
    // The free window exists once and comes to the front when asked again;
    // a choice runs in a window of its own, modally.
    static QPointer<TGridSums> free;
    if (!select) {
        // WA_DeleteOnClose deletes the window when it closes, and the QPointer then turns null, so
        // the next call builds a new one.
        if (!free) {
            free = new TGridSums();
            free->setAttribute(Qt::WA_DeleteOnClose);
            free->IsChild = true;
        }
        free->Execute();
        return 0;
    }
    TGridSums list;
    list.SelectMode = true;
    return list.Execute();
}
