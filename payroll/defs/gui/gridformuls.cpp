/*
 * Lists the formulas that belong to one owner and kind and opens the formula card on them.
 * GetWhere narrows the query to that pair and BeforeOperation puts the same pair into a new
 * record, so the two must keep using the same fields. On a card the owner comes from the master
 * value, otherwise from OwnerKey, which ShowFormulas sets together with Kind before it runs the
 * list.
 */
#include "payroll/defs/gui/gridformuls.h"

#include "libmain/comp/modalrunner.h"
#include "libmain/db/lwquery.h"
#include "libmain/records/fldrec.h"
#include "payroll/core/zprights.h"
#include "payroll/defs/formulasql.h"
#include "payroll/defs/gui/formforml.h"
#include "payroll/defs/zpfrmsrec.h"

#include <QMenuBar>

TGridFormuls::TGridFormuls(QWidget* parent) : TGridTools(parent)
{
    setObjectName(QStringLiteral("GridFormuls"));
    setWindowTitle(QStringLiteral("Формулы"));
    SetKeyFieldName(QStringLiteral("ID"));
    // Qualified with f because the query joins further tables, where a bare ID could be ambiguous.
    DefaultOrderBy = QStringLiteral("f.ID");
    CardClass = CardClassOf<TFormForml>();
    MenuBar()->hide();
    // Nothing is picked from this list: Enter opens the formula.
    if (QAction* select = Button(QStringLiteral("BtnSelect")))
        select->setVisible(false);
}

int TGridFormuls::Owner() const
{
    return MasterRec() ? GetMasterValue().toInt() : OwnerKey;
}

std::unique_ptr<TTableRec> TGridFormuls::CreateDataRecord()
{
    return std::make_unique<TFrmsRec>(qSelect()->DatabaseName());
}

void TGridFormuls::PrepareQuery()
{
    TGridTools::PrepareQuery();
    QStringList lines{QStringLiteral("SELECT f.ID,") + FormulaSelectorNameColumns() + u',',
                      QStringLiteral("f.BegDate, f.EndDate"), QStringLiteral("FROM ZpFrms f")};
    lines << FormulaSelectorJoins(QStringLiteral("f")) << GetWhereClause();
    const QString order = GetOrderByClause();
    if (!order.isEmpty())
        lines << order;
    qSelect()->SetSql(lines);
}

// The middle part of an entry names a result column of PrepareQuery, as BegDate and EndDate show,
// so the two must change together.
void TGridFormuls::GetColumnDefs(QStringList& lines)
{
    lines = QStringList{QStringLiteral("Категория;nKat;15"),
                        QStringLiteral("Расчет;nClc;15"),
                        QStringLiteral("Подразделение;nPodr;15"),
                        QStringLiteral("Группа;nGrp;15"),
                        QStringLiteral("Система оплат;nVidOpl;15"),
                        QStringLiteral("Начало действия;BegDate;25"),
                        QStringLiteral("Окончание действия;EndDate;25")};
}

// The owner and kind come first, and a condition from the base, when there is one, follows after
// AND. Owner 120 with kind 11 gives "f.NuCode=120 AND f.cType=11".
QString TGridFormuls::GetWhere()
{
    const QString own = TGridTools::GetWhere();
    const QString fixed = QStringLiteral("f.NuCode=%1 AND f.cType=%2").arg(Owner()).arg(Kind);
    return own.isEmpty() ? fixed : fixed + QStringLiteral(" AND ") + own;
}

void TGridFormuls::BeforeOperation(int& code, QVariant& key)
{
    TGridTools::BeforeOperation(code, key);
    // A new row needs the values GetWhere filters on, or the list would not show it after saving.
    if (code == kOpAdd && DataRec()) {
        DataRec()->FieldByName(QStringLiteral("cType"))->SetAsInteger(Kind);
        DataRec()->FieldByName(QStringLiteral("NuCode"))->SetAsInteger(Owner());
    }
}

bool TGridFormuls::RunCard(int code, QDialog* card)
{
    // A modal card runs through the framework's runner, which tests drive.
    if (card && !CardsNonModal)
        return RunModal(*card) == QDialog::Accepted;
    return TGridTools::RunCard(code, card);
}

void ShowFormulas(int owner, int kind, const QString& caption, QWidget* parent)
{
    TGridFormuls list(parent);
    list.OwnerKey = owner;
    list.Kind = kind;
    TActionSet rights;
    if (ZpRights().GetCalcSettings())
        rights.set();
    else
        rights.set(kOpView);
    list.SetRights(rights);
    // The caption follows the title set in the constructor; an empty one adds no dangling colon.
    if (!caption.isEmpty())
        list.setWindowTitle(list.windowTitle() + QStringLiteral(": ") + caption);
    list.Execute();
}
