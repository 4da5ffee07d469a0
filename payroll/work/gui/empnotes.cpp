/*
 * Builds the card for a single note and two lists of notes, one bound to an employee card and one
 * running across employees. The card ties its editors to the record's fields by name and has no
 * loading or saving code of its own. The bound list takes the employee from its master value, both
 * to select rows and to stamp new ones. The general list joins each note to its employee and that
 * employee's place, and narrows the result by its filters and by a condition on Plc.Reg.
 */
#include "payroll/work/gui/empnotes.h"

#include "libmain/comp/dateedit.h"
#include "libmain/comp/fldmemoedit.h"
#include "libmain/comp/listoperations.h"
#include "libmain/db/lwdatabaselist.h"
#include "libmain/db/lwquery.h"
#include "libmain/filter/dbflt.h"
#include "libmain/filter/fltdate.h"
#include "libmain/filter/fltnumeric.h"
#include "libmain/filter/fltstring.h"
#include "libmain/records/fldrec.h"
#include "libmain/util/dates.h"
#include "libmain/util/sqltext.h"
#include "payroll/core/zpcurrent.h"
#include "payroll/refs/coubranches.h"
#include "payroll/refs/zptablerecs.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

TFormEmpAdd::TFormEmpAdd(QWidget* parent) : TChildFormAvto(parent)
{
    setObjectName(QStringLiteral("FormEmpAdd"));
    SetBaseCaption(QStringLiteral("Заметка"));
    auto* layout = new QVBoxLayout(Body());
    auto* row = new QHBoxLayout;
    auto* label = new QLabel(QStringLiteral("Дата"), Body());
    eRegDate_ = new TDateEdit(Body());
    eRegDate_->setObjectName(QStringLiteral("eRegDate"));
    eRegDate_->SetFieldName(QStringLiteral("RegDate"));
    eRegDate_->Required = true;
    // Ties the caption to the editor, so the label has to be created first.
    eRegDate_->SetLabelControl(label);
    row->addWidget(label);
    row->addWidget(eRegDate_);
    row->addStretch();
    layout->addLayout(row);
    eComm_ = new TFldMemoEdit(Body());
    eComm_->setObjectName(QStringLiteral("eComm"));
    eComm_->SetFieldName(QStringLiteral("Comm"));
    layout->addWidget(eComm_, 1);
}

TGridEmpAdd::TGridEmpAdd(QWidget* parent) : TGridTools(parent)
{
    setObjectName(QStringLiteral("GridEmpAdd"));
    SetKeyFieldName(QStringLiteral("ID"));
    CardClass = CardClassOf<TFormEmpAdd>();
    // The note card opens beside the employee card and the page shows what
    // it saved.
    CardsNonModal = true;
    CardCloseAction = 1;
    DefaultOrderBy = QStringLiteral("a.RegDate,ID");
}

std::unique_ptr<TTableRec> TGridEmpAdd::CreateDataRecord()
{
    return std::make_unique<TZpEmpAddRec>(GetCurDatabaseName());
}

// The base runs first and the text set here comes after it. The filter and DefaultOrderBy play no
// part in this text: the order is written out, and must be kept in step with DefaultOrderBy by
// hand.
void TGridEmpAdd::PrepareQuery()
{
    TGridTools::PrepareQuery();
    qSelect()->SetSql({QStringLiteral("SELECT * FROM ZpEmpAdd a"),
                       QStringLiteral("WHERE a.EmpCode=") + SqlInt(GetMasterValue().toInt()),
                       QStringLiteral("ORDER BY a.RegDate,ID")});
}

void TGridEmpAdd::GetColumnDefs(QStringList& lines)
{
    lines = QStringList{QStringLiteral("Дата;RegDate;8"), QStringLiteral("Содержание;Comm;80")};
}

void TGridEmpAdd::BeforeOperation(int& code, QVariant& key)
{
    TGridTools::BeforeOperation(code, key);
    // Only an add is stamped; other operations leave EmpCode and RegDate as stored. Without
    // EmpCode the new note would not match the WHERE of PrepareQuery and would not appear on the
    // page.
    if (code != kOpAdd || !DataRec())
        return;
    DataRec()->FieldByName(QStringLiteral("EmpCode"))->SetAsInteger(GetMasterValue().toInt());
    DataRec()->FieldByName(QStringLiteral("RegDate"))->SetAsDateTime(Today());
}

TGridZam::TGridZam(QWidget* parent) : TGridTools(parent)
{
    setObjectName(QStringLiteral("GridZam"));
    GetFilter()->Title = QStringLiteral("Фильтр по заметкам");
    SetKeyFieldName(QStringLiteral("ID"));
    DefaultOrderBy = QStringLiteral("a.RegDate,a.ID");
    auto* date = new TFltDate(this);
    date->SetName(QStringLiteral("FltAddRegDate"));
    date->SetTitle(QStringLiteral("Дата заметки"));
    // The filters name their columns through the aliases a and Emp, so these must stay the same as
    // in the FROM clause of PrepareQuery.
    date->SetFieldName(QStringLiteral("a.RegDate"));
    date->SetFilter(GetFilter());
    // The date filter starts switched on. The text filter is not switched on here, and the place
    // filter is switched on by Execute when there is a current place.
    date->SetIsOn(true);
    auto* comm = new TFltString(this);
    comm->SetName(QStringLiteral("FltAddComm"));
    comm->SetTitle(QStringLiteral("Фрагмент содержания"));
    comm->SetFieldName(QStringLiteral("a.Comm"));
    comm->SetFilter(GetFilter());
    fltPlace_ = new TFltIntSimple(this);
    fltPlace_->SetName(QStringLiteral("FltPlace1"));
    fltPlace_->SetTitle(QStringLiteral("Место расчета"));
    fltPlace_->SetFieldName(QStringLiteral("Emp.Place"));
    fltPlace_->SetFilter(GetFilter());
    // Outside the head unit the user cannot change the place condition that Execute sets.
    fltPlace_->UsrReadOnly = CurCou() != GetHeadCouCode();
}

// The place and the permitted operations are set before the base Execute takes over. A current
// place of 0 means no place is chosen, and the filter is then left as it was.
int TGridZam::Execute()
{
    const int place = ZpCurrent().CurPlaceCode;
    if (place != 0) {
        fltPlace_->SetRowText(0, QString::number(place));
        fltPlace_->SetIsOn(true);
    }
    TActionSet ops;
    ops.set(kOpFilter);
    ops.set(kOpSort);
    SetOperations(ops);
    return TGridTools::Execute();
}

void TGridZam::UpdateCaption()
{
    setWindowTitle(QStringLiteral("Список заметок"));
}

// Adds the unit's condition to whatever the base gives. It names Plc.Reg, so it holds only for a
// query that joins ZpPlace as Plc.
QString TGridZam::GetWhere()
{
    QString where = TGridTools::GetWhere();
    const QString cou = MakeCouWhere(QString(), CurCou(), nullptr, QStringLiteral("Plc.Reg"));
    if (!cou.isEmpty())
        AppendAnd(where, cou);
    return where;
}

void TGridZam::PrepareQuery()
{
    TGridTools::PrepareQuery();
    // Both joins are outer, so the joins themselves do not drop a note whose employee or place is
    // not found; such a row has NULL in the joined columns.
    QStringList lines{QStringLiteral("SELECT a.ID, Emp.TabNum, Emp.FIO, a.RegDate, a.Comm, Plc.Name PlcName, Plc.Reg"),
                      QStringLiteral("FROM ZpEmpAdd a"),
                      QStringLiteral("LEFT OUTER JOIN ZpEmp Emp ON (Emp.KeyEmp=a.EmpCode)"),
                      QStringLiteral("LEFT OUTER JOIN ZpPlace Plc ON Plc.KeyPlc=Emp.Place")};
    AppendWhereAndOrder(lines);
    qSelect()->SetSql(lines);
}

void TGridZam::GetColumnDefs(QStringList& lines)
{
    lines = QStringList{QStringLiteral("Таб.№;TabNum;10"), QStringLiteral("ФИО;Fio;40"),
                        QStringLiteral("Дата;RegDate;10"), QStringLiteral("Содержание;Comm;70")};
    // The query selects PlcName in every case; only the column is conditional.
    if (CurCou() == 20)
        lines << QStringLiteral("Место;PlcName;20");
}
