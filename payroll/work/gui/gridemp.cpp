#include "payroll/work/gui/gridemp.h"

#include "libmain/db/lwquery.h"
#include "libmain/filter/dbflt.h"
#include "libmain/filter/fltboolean.h"
#include "libmain/filter/fltdate.h"
#include "libmain/filter/fltnumeric.h"
#include "libmain/forms/listoperations.h"
#include "libmain/util/dates.h"
#include "payroll/core/zpcurrent.h"
#include "payroll/refs/coubranches.h"
#include "payroll/refs/fltcou.h"
#include "payroll/work/empdubl.h"
#include "payroll/work/gui/listfilterfields.h"

TGridEmp::TGridEmp(QWidget* parent) : TGridTools(parent)
{
    setObjectName(QStringLiteral("GridEmp"));
    GetFilter()->Title = QStringLiteral("Фильтр списка работников");
    SetKeyFieldName(QStringLiteral("KeyEmp"));
    DefaultOrderBy = QStringLiteral("Emp.Fio");
    AddFilterFields();
}

void TGridEmp::AddFilterFields()
{
    auto* date = AddListFilterField<TFltDateBounds>(this, "FltBegDate", QStringLiteral("Дата"), QStringLiteral("BegDate"));
    date->SetPrefix(QStringLiteral("Emp"));
    date->EndFieldName = QStringLiteral("EndDate");
    date->SetDateValue(0, Today());
    date->SetIsOn(true);
    fltBegDate_ = date;

    // Only the cards that carry no dismissal date.
    fltDismissed_ = AddListFilterField<TFltExist>(this, "FltDismissed", QStringLiteral("Уволенные"), QStringLiteral("Emp.EndDate"));
    fltDismissed_->ByNull = true;
    fltDismissed_->SetRowText(0, QStringLiteral("Нет"));
    fltDismissed_->SetIsOn(true);

    fltEmpty_ = AddListFilterField<TFltBoolean>(this, "FltEmpty", QStringLiteral("Пустые карточки"), QStringLiteral("Emp.IsEmpty"));
    fltEmpty_->SetRowText(0, QStringLiteral("Нет"));
    fltEmpty_->SetIsOn(true);

    fltPlace_ = AddListFilterField<TFltIntSimple>(this, "FltPlace", QStringLiteral("Место расчета"), QStringLiteral("Emp.Place"));
    // Only the head branch picks the places of other branches.
    fltPlace_->UsrReadOnly = CurCou() != GetHeadCouCode();

    // The branch field writes no condition of its own: GetWhere applies it
    // through the branch rules.
    fltCou_ = AddCouBitsFilter(*GetFilter(), QStringLiteral("Plc.Reg"));
    if (fltCou_)
        fltCou_->ToSQL = false;

    fltDubl_ = AddListFilterField<TFltBoolean>(this, "FltDubl", QStringLiteral("Дублирующиеся карточки"), QString());
    fltDubl_->ToSQL = false;
}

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

QString TGridEmp::GetWhere()
{
    QStringList parts;
    const QString own = TGridTools::GetWhere();
    if (!own.isEmpty())
        parts.append(own);
    const QString cou = MakeCouWhere(QString(), CurCou(), fltCou_, QStringLiteral("Plc.Reg"));
    if (!cou.isEmpty())
        parts.append(cou);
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
        QStringLiteral(" Cl.Shifr SClnd, Bud.name BudName, Plc.Name PlcName, Plc.Reg, Reg.Name RegName") + ExtraColumns(),
    };
    lines.append(FromLines());
    AppendWhereAndOrder(lines);
    qSelect()->SetSql(lines);
}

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
    };
    lines.append(ExtraJoins());
    return lines;
}

QString TGridEmp::FilteredKeysCondition()
{
    const QString where = GetWhere();
    return QStringLiteral("Emp.KeyEmp IN (SELECT Emp.KeyEmp ") + FromLines().join(u' ')
           + (where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where) + u')';
}

void TGridEmp::GetColumnDefs(QStringList& lines)
{
    lines = QStringList{
        QStringLiteral("Таб.№;TabNum;8"),       QStringLiteral("ФИО;Fio;30"),
        QStringLiteral("Подр.;ShPodr;18"),      QStringLiteral("Катег.;SKat;18"),
        QStringLiteral("Группа;SGrp;18"),       QStringLiteral("Система оплат;SVidOpl;15"),
        QStringLiteral("Должность;PostName;18"), QStringLiteral("Календ.;SClnd;18"),
        QStringLiteral("Принят;BegDate;10"),    QStringLiteral("Уволен;EndDate;10"),
        QStringLiteral("ДатаРожд;BirthDay;10"), QStringLiteral("Пол;Sex;2"),
        QStringLiteral("Бюджет;BudName;10"),    QStringLiteral("Место;PlcName;20"),
        QStringLiteral("RUZ;RegName;15"),
    };
}
