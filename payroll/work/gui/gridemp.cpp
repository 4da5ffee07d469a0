/*
 * Shows the employee cards and builds the SQL that selects, filters and sorts them. The filter
 * fields are created once in the constructor; SyncPlace then copies the user's current place into
 * them, and GetWhere turns them into one condition. PrepareQuery and FilteredKeysCondition share
 * FromLines, so a condition written for the list also works in other statements. Descendants can
 * replace the source table and add columns and joins through the virtual methods. The actions that
 * create payment sheets depend on whether sheet generation is offered.
 */
#include "payroll/work/gui/gridemp.h"

#include "libmain/arm/customarm.h"
#include "libmain/comp/listoperations.h"
#include "libmain/db/lwquery.h"
#include "libmain/filter/dbflt.h"
#include "libmain/filter/fltboolean.h"
#include "libmain/filter/fltdate.h"
#include "libmain/filter/fltnumeric.h"
#include "libmain/filter/fltstring.h"
#include "libmain/refs/customref.h"
#include "libmain/refs/reflist.h"
#include "libmain/util/dates.h"
#include "payroll/core/zpcurrent.h"
#include "payroll/refs/coubranches.h"
#include "payroll/refs/fltcou.h"
#include "payroll/refs/payrollsql.h"
#include "payroll/refs/zpfilters.h"
#include "payroll/work/currentvalues.h"
#include "payroll/work/empdubl.h"
#include "payroll/work/gui/listfilterfields.h"
#include "payroll/work/gui/sheetgenhook.h"
#include "payroll/work/wgbkarm.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>

TGridEmp::TGridEmp(QWidget* parent) : TGridTools(parent)
{
    setObjectName(QStringLiteral("GridEmp"));
    GetFilter()->Title = QStringLiteral("Фильтр списка работников");
    SetKeyFieldName(QStringLiteral("KeyEmp"));
    DefaultOrderBy = StaffOrder();
    // A virtual call inside a constructor stays in this class, so a descendant's override of
    // AddFilterFields is not reached from here.
    AddFilterFields();
    QAction* current = MenuBar()->addAction(QStringLiteral("Текущие значения"));
    current->setObjectName(QStringLiteral("nSelCurClc"));
    // Giving up the choice leaves the filter and the rows alone. Otherwise the filter is set
    // first, since Reopen builds its query from it.
    connect(current, &QAction::triggered, this, [this] {
        if (!SelectCurrentValues())
            return;
        TakeCurrentValues();
        Reopen();
    });

    nCreateVed_ = AddCreateSheetAction(*this, [this] {
        int key = 0;
        if (SheetGenerationOffered())
            SheetGenerationHook().Run(this, key, 0);
    });
    QMenu* sheets = MenuBar()->addMenu(QStringLiteral("Ведомости"));
    sheets->menuAction()->setObjectName(QStringLiteral("NVed"));
    // The menu holds the very action of the button bar, so its visibility and enabled state are
    // set once for both.
    sheets->addAction(nCreateVed_);
    nLsList_ = sheets->addAction(QStringLiteral("Список ведомостей"));
    nLsList_->setObjectName(QStringLiteral("nLsList"));
    connect(nLsList_, &QAction::triggered, this, [this] {
        // The payment sheets' book.
        if (TCustomRef* book = RefByNumber(261))
            book->EditCurrent(this, 0);
    });
}

void TGridEmp::UpdateMenus()
{
    TGridTools::UpdateMenus();
    nCreateVed_->setVisible(SheetGenerationOffered());
}

void TGridEmp::ActionStateChanging(QAction* action, bool& enabled)
{
    TGridTools::ActionStateChanging(action, enabled);
    // The list's rows are what the sheets are made of.
    if (action == nCreateVed_)
        enabled = enabled && SheetGenerationOffered();
}

// Carries the user's current values into the filter. A subdivision of 0 means none is chosen and
// leaves that filter as it was. Setting syncedPlace_ to -1 makes SyncPlace act even when the place
// is the same, which restores a place filter changed by hand.
void TGridEmp::TakeCurrentValues()
{
    if (const int podr = GetCurrentPodr(); podr != 0)
        fltEmp_->FltSbd()->SetValue(podr);
    syncedPlace_ = -1;
    SyncPlace();
}

void TGridEmp::AddFilterFields()
{
    // Takes the card's period from BegDate to EndDate and starts switched on with today's date.
    auto* date =
        AddListFilterField<TFltDateBounds>(this, "FltBegDate", QStringLiteral("Дата"), QStringLiteral("BegDate"));
    date->SetPrefix(QStringLiteral("Emp"));
    date->EndFieldName = QStringLiteral("EndDate");
    date->SetDateValue(0, Today());
    date->SetIsOn(true);
    fltBegDate_ = date;

    // The employee's own fields: name, personnel number, post, dates,
    // calendar, sex and the accounting attributes; by default only the
    // cards without a dismissal date that are not empty.
    fltEmp_ = TZpEmpFilter::CreateHidden(*GetFilter());
    fltEmp_->FltEmpCode()->UsrReadOnly = true;
    // These two belong to the employee filter. They are remembered because GetWhere reads them
    // again to set the scope of the duplicate search.
    fltDismissed_ = fltEmp_->FltIsUv();
    fltEmpty_ = fltEmp_->FltIsEmpty();
    // The personal account can be filtered only where the workplace keeps one. COALESCE turns a
    // missing account into empty text, so such cards can still be compared.
    if (auto* arm = dynamic_cast<TWgbkArm*>(GetCustomArm()); arm && arm->HasEmpAccount())
        AddListFilterField<TFltString>(this, "FltAccount", QStringLiteral("Лицевой счет"),
                                       QStringLiteral("COALESCE(Emp.Account,'')"));

    fltPlace_ = AddListFilterField<TFltIntSimple>(this, "FltPlace", QStringLiteral("Место расчета"),
                                                  QStringLiteral("Emp.Place"));
    // Only the head branch picks the places of other branches.
    fltPlace_->UsrReadOnly = CurCou() != GetHeadCouCode();

    // The branch field writes no condition of its own: GetWhere applies it
    // through the branch rules.
    fltCou_ = AddCouBitsFilter(*GetFilter(), QStringLiteral("Plc.Reg"));
    if (fltCou_)
        fltCou_->ToSQL = false;

    // Has no field behind it and writes no SQL of its own; GetWhere adds its condition, which
    // depends on the other filters.
    fltDubl_ = AddListFilterField<TFltBoolean>(this, "FltDubl", QStringLiteral("Дублирующиеся карточки"), QString());
    fltDubl_->ToSQL = false;
}

// Acts only when the current place differs from the one last taken over, so a place the user picks
// in the filter survives repeated calls. Place 0 leaves the filter alone but still renews the
// caption.
void TGridEmp::SyncPlace()
{
    const int place = ZpCurrent().CurPlaceCode;
    if (place == syncedPlace_)
        return;
    syncedPlace_ = place;
    if (place != 0) {
        fltPlace_->SetRowText(0, QString::number(place));
        fltPlace_->SetIsOn(true);
    }
    captionSuffix_ = GetPlaceCouCaption(place);
}

// The place is taken over before the base opens the list, so the first query is already limited to
// it. This list offers viewing, filtering and sorting only; cards are not changed from it.
int TGridEmp::Execute()
{
    SyncPlace();
    TActionSet ops;
    ops.set(kOpView);
    ops.set(kOpFilter);
    ops.set(kOpSort);
    SetOperations(ops);
    return TGridTools::Execute();
}

void TGridEmp::UpdateCaption()
{
    setWindowTitle(QStringLiteral("Список работников. ") + captionSuffix_);
}

// Adds the branch rules and the duplicate search to the conditions of the filter fields. The
// result can be empty, and callers must then leave out the WHERE.
QString TGridEmp::GetWhere()
{
    QStringList parts;
    const QString own = TGridTools::GetWhere();
    if (!own.isEmpty())
        parts.append(own);
    const QString cou = MakeCouWhere(QString(), CurCou(), fltCou_, QStringLiteral("Plc.Reg"));
    if (!cou.isEmpty())
        parts.append(cou);
    // Duplicates are sought under the restrictions the list itself has. With the starting filter
    // (not dismissed, not empty) and a place set, OnlyWorking, NoEmpty and SamePlace are true, and
    // SameCou is true only if the branch filter is on. Dismissed is counted only when its value is
    // "no": asking for dismissed cards leaves OnlyWorking false.
    if (fltDubl_->IsOn()) {
        TEmpDublScope scope;
        scope.OnlyWorking = fltDismissed_->IsOn() && !fltDismissed_->Value();
        scope.NoEmpty = fltEmpty_->IsOn() && !fltEmpty_->Value();
        scope.SamePlace = fltPlace_->IsOn();
        scope.SameCou = fltCou_ && fltCou_->IsOn();
        parts.append(EmpDublCondition(fltDubl_->Value(), scope));
    }
    return parts.join(QStringLiteral(" AND "));
}

// A descendant that names another source must supply the columns used by the joins of FromLines,
// such as Place, Kat, Podr and PostCode.
QString TGridEmp::SourceTable() const
{
    return QStringLiteral("ZpEmp");
}

void TGridEmp::PrepareQuery()
{
    TGridTools::PrepareQuery();
    QStringList lines{
        QStringLiteral("SELECT Emp.*,"),
        QStringLiteral(" Kat.Shifr SKat, Grp.Shifr SGrp, Vo.Shifr SVidOpl, Post.Shifr ShPost, Post.Name PostName,"),
        QStringLiteral(" (SELECT s.shifr FROM subdivision s WHERE s.keysbd=Emp.Podr LIMIT 1) ShPodr,"),
        QStringLiteral(" Cl.Shifr SClnd, Bud.name BudName, Plc.Name PlcName, Plc.Reg, Reg.Name RegName,"),
    };
    // The staff list's order: the staff of the subdivision the filter names
    // (of the whole tree without one) by their subdivisions, the others after.
    QStringList staff;
    // Each pair is written as value, then column name, giving the names that StaffOrder sorts by.
    // The aliases StSbd and StPost must match the joins in FromLines.
    for (const auto& [column, value] : StaffColumnValues(QStringLiteral("Emp"), QStringLiteral("StSbd"),
                                                         QStringLiteral("StPost"), false, fltEmp_->SingleSbdCode()))
        staff << value + u' ' + column;
    // ExtraColumns follows the last staff column directly, so a descendant's text has to begin
    // with its own comma.
    lines << u' ' + staff.join(QStringLiteral(", ")) + ExtraColumns();
    lines.append(FromLines());
    AppendWhereAndOrder(lines);
    qSelect()->SetSql(lines);
}

// Besides the displayed names, the joins supply the aliases that conditions use, Plc.Reg among
// them. Removing one can break the filter even when no column shows it.
QStringList TGridEmp::FromLines() const
{
    QStringList lines{
        QStringLiteral("FROM ") + SourceTable() + QStringLiteral(" Emp"),
        QStringLiteral("LEFT OUTER JOIN ZpPlace Plc ON Plc.KeyPlc=Emp.Place"),
        QStringLiteral("LEFT OUTER JOIN LwReg Reg ON Reg.Id=Plc.Reg"),
        QStringLiteral("LEFT OUTER JOIN RefWithC Kat ON Kat.Code=Emp.Kat"),
        QStringLiteral("LEFT OUTER JOIN RefWithC Grp ON Grp.Code=Emp.GrpCode"),
        QStringLiteral("LEFT OUTER JOIN RefWithC Vo ON Vo.Code=Emp.VidOpl"),
        QStringLiteral("LEFT OUTER JOIN RefWithC Post ON Post.Code=Emp.PostCode"),
        QStringLiteral("LEFT OUTER JOIN ZpHClnd Cl ON Cl.ID=Emp.Clndr"),
        QStringLiteral("LEFT OUTER JOIN BuhSrcFin Bud ON Bud.Id=Emp.Bud"),
        QStringLiteral("LEFT OUTER JOIN subdivision StSbd ON StSbd.KeySbd=Emp.Podr"),
        QStringLiteral("LEFT OUTER JOIN RefWithC StPost ON StPost.Code=Emp.PostCode AND StPost.Type='IncPost'"),
    };
    lines.append(ExtraJoins());
    return lines;
}

// Wraps the list's condition in a subquery on KeyEmp. The inner Emp hides the outer one, so the
// joins and filters work on their own rows and the outer statement needs only an Emp with KeyEmp.
// Without a condition the subquery returns the keys of the whole source.
QString TGridEmp::FilteredKeysCondition()
{
    const QString where = GetWhere();
    return QStringLiteral("Emp.KeyEmp IN (SELECT Emp.KeyEmp ") + FromLines().join(u' ')
           + (where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where) + u')';
}

QString TGridEmp::StaffOrder()
{
    // Staff rows carry no order mark and come before the others; what is not
    // given sorts first, as the staff list shows it.
    return QStringLiteral("Ord NULLS FIRST,StaffPathPodr NULLS FIRST,StaffPodr NULLS FIRST,StaffPost NULLS FIRST,Fio");
}

// No single column stands for this order, so it is added to the choices that the base makes from
// the columns.
void TGridEmp::FillOrderFromColumns(QStringList& items)
{
    TGridTools::FillOrderFromColumns(items);
    AddOrderItem(items, QStringLiteral("По штатному расписанию"), StaffOrder());
}

// Each line is caption;field;width, and the field must be a name that the SELECT of PrepareQuery
// returns.
void TGridEmp::GetColumnDefs(QStringList& lines)
{
    lines = QStringList{
        QStringLiteral("Таб.№;TabNum;8"),        QStringLiteral("ФИО;Fio;30"),
        QStringLiteral("Подр.;ShPodr;18"),       QStringLiteral("Катег.;SKat;18"),
        QStringLiteral("Группа;SGrp;18"),        QStringLiteral("Система оплат;SVidOpl;15"),
        QStringLiteral("Должность;PostName;18"), QStringLiteral("Календ.;SClnd;18"),
        QStringLiteral("Принят;BegDate;10"),     QStringLiteral("Уволен;EndDate;10"),
        QStringLiteral("ДатаРожд;BirthDay;10"),  QStringLiteral("Пол;Sex;2"),
        QStringLiteral("Бюджет;BudName;10"),     QStringLiteral("Место;PlcName;20"),
        QStringLiteral("RUZ;RegName;15"),
    };
}
