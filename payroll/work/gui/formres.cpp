/*
 * Shows one calculation result with its employee, its accounting attributes and the task it came
 * from, and lets a new or copied result be entered by hand. BindControls fills the controls from
 * the record; in the adding modes the code and employee edits write back at once, and CheckAll
 * validates everything and writes the rest. InsertRec and DeleteRec pair the change of the result
 * with SQL on a mark kept per employee, month and calculation. A second small dialog asks for an
 * employee and keeps the key found.
 */
#include "payroll/work/gui/formres.h"

#include "libmain/comp/listoperations.h"
#include "libmain/comp/validate.h"
#include "libmain/db/lwdatabase.h"
#include "libmain/db/lwdatabaselist.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/runquery.h"
#include "libmain/records/fldrec.h"
#include "libmain/records/stamprec.h"
#include "libmain/records/tablerec.h"
#include "libmain/util/numbers.h"
#include "libmain/util/sqltext.h"
#include "payroll/refs/payrollsql.h"
#include "payroll/work/empcardops.h"
#include "payroll/work/gui/formzdnbase.h"
#include "payroll/work/resstore.h"
#include "payroll/work/zdnstore.h"
#include "platform/dialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// Only month and year are visible, but the edit still holds a full date with a day; MonthOfEdit
// removes it. The earliest date is also what BindControls shows for an empty month.
QDateEdit* MonthEdit(QWidget* parent, const char* name)
{
    auto* edit = new QDateEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setDisplayFormat(QStringLiteral("MM.yyyy"));
    edit->setMinimumDate(QDate(1990, 1, 1));
    return edit;
}

QLabel* NamedLabel(QWidget* parent, const char* name)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    return label;
}

// The record gets the first day of the month, whatever day the edit carries: 17.03.2024 becomes
// 01.03.2024. CheckAll passes the same form to ClosedCalcs.
TDateTime MonthOfEdit(const QDateEdit* edit)
{
    return TDateTime::FromQDate(QDate(edit->date().year(), edit->date().month(), 1));
}

// The accounting attributes the result carries: caption, object name, field.
struct TAttrDef {
    const char16_t* Caption;
    const char* Name;
    // Null when the result has no such field; the box is then filled from the task.
    const char* Field;
};
// The position in this table is the index into eAttr_. ShowTask writes the task's pack into
// eAttr_[5], so "ePac" must stay sixth, and a change in the number of rows must be carried into
// the loops up to 8.
const TAttrDef kAttrs[8] = {
    {u"Подразделение", "ePodr", "Podr"},
    {u"Категория", "eKat", "Kat"},
    {u"Группа", "eGrpCode", "GrpCode"},
    {u"Расч. место", "ePlace", "Place"},
    {u"Бюджет", "eBud", "Bud"},
    {u"Источник", "ePac", nullptr},
    {u"Система оплат", "eVidOpl", "VidOpl"},
    {u"Статья расходов", "eShzCode", "ShzCode"},
};

} // namespace

TFormRes::TFormRes(QWidget* parent) : TChildFormAvto(parent)
{
    setObjectName(QStringLiteral("FormRes"));
    // A new result reaches the table only when it is saved.
    NoBeginEdit = true;
    auto* layout = new QVBoxLayout(Body());
    auto* top = new QFormLayout();
    // The edit and the label are handed back in the last members passed; the connections below
    // need them set.
    AddCodeNameRow(top, Body(), QStringLiteral("Код Н/У"), "eNUCode", eNuCode_, "lNuName", lNuName_);
    AddCodeNameRow(top, Body(), QStringLiteral("Работник"), "eEmpCode", eEmpCode_, "lFio", lFio_);
    eClc_ = new QComboBox(Body());
    eClc_->setObjectName(QStringLiteral("eClcID"));
    top->addRow(QStringLiteral("№ Расчета"), eClc_);
    layout->addLayout(top);

    pages_ = new QTabWidget(Body());
    pages_->setObjectName(QStringLiteral("PageControl"));
    auto* params = new QWidget(pages_);
    params->setObjectName(QStringLiteral("tsParams"));
    auto* paramsForm = new QFormLayout(params);
    gbZdn_ = new QGroupBox(QStringLiteral(" Задание "), params);
    gbZdn_->setObjectName(QStringLiteral("gbZdn"));
    auto* task = new QFormLayout(gbZdn_);
    lZdnCode_ = NamedLabel(gbZdn_, "lZdnCode");
    task->addRow(QStringLiteral("Код Н/У"), lZdnCode_);
    for (int i = 0; i < 3; ++i) {
        // The temporary byte array lives to the end of this statement, long enough because
        // NamedLabel copies the name. The controls are numbered from 1: lPar1 to lPar3 and ePar1
        // to ePar3.
        lPar_[i] = NamedLabel(gbZdn_, QStringLiteral("lPar%1").arg(i + 1).toLatin1().constData());
        lPar_[i]->setText(QStringLiteral("Пар.%1").arg(i + 1));
        lParValue_[i] = NamedLabel(gbZdn_, QStringLiteral("ePar%1").arg(i + 1).toLatin1().constData());
        task->addRow(lPar_[i], lParValue_[i]);
    }
    paramsForm->addRow(gbZdn_);
    eCalcMY_ = MonthEdit(params, "eCalcMY");
    paramsForm->addRow(QStringLiteral("Расч. период"), eCalcMY_);
    eRepMY_ = MonthEdit(params, "eRepMY");
    paramsForm->addRow(QStringLiteral("За период"), eRepMY_);
    eRez_ = new QLineEdit(params);
    eRez_->setObjectName(QStringLiteral("eRez"));
    eRez_->setAlignment(Qt::AlignRight);
    paramsForm->addRow(QStringLiteral("Сумма"), eRez_);
    eCalced_ = new QCheckBox(QStringLiteral("Задано вручную"), params);
    eCalced_->setObjectName(QStringLiteral("eCalced"));
    paramsForm->addRow(eCalced_);
    pages_->addTab(params, QStringLiteral("Параметры"));
    auto* chars = new QWidget(pages_);
    chars->setObjectName(QStringLiteral("tsChars"));
    auto* charsForm = new QFormLayout(chars);
    for (int i = 0; i < 8; ++i) {
        eAttr_[i] = new QLineEdit(chars);
        eAttr_[i]->setObjectName(QString::fromLatin1(kAttrs[i].Name));
        charsForm->addRow(QString::fromUtf16(kAttrs[i].Caption), eAttr_[i]);
    }
    pages_->addTab(chars, QStringLiteral("Характеристики"));
    layout->addWidget(pages_, 1);
    lUser_ = NamedLabel(Body(), "LUser");
    layout->addWidget(lUser_);

    connect(eNuCode_, &QLineEdit::editingFinished, this, [this] {
        // The edit can lose focus before a record is assigned, and an existing result must not
        // change its code.
        if (!GetRec() || !AddMode())
            return;
        GetRec()->FieldByName(QStringLiteral("NuCode"))->SetAsInteger(eNuCode_->text().toInt());
        ShowCode();
    });
    connect(eEmpCode_, &QLineEdit::editingFinished, this, [this] {
        if (!GetRec() || !AddMode())
            return;
        // The user types a personnel number, while the record keeps the employee's key. A number
        // not found gives 0, which is written too, and the attributes then stay as they were.
        const int key = FindEmpByTabNum(eEmpCode_->text(), 0);
        GetRec()->FieldByName(QStringLiteral("EmpCode"))->SetAsInteger(key);
        // The result is accounted as the employee is.
        if (key != 0)
            TakeEmpAttributes(*GetRec(), key);
        ShowEmp();
        ShowAttributes();
    });
}

// A copy is a new result as well: the same fields are open and the same checks apply.
bool TFormRes::AddMode() const
{
    return Mode() == kOpAdd || Mode() == kOpCopy;
}

// The label is cleared first, so an unknown code or a failed query does not leave the name of the
// previous one.
void TFormRes::ShowCode()
{
    lNuName_->clear();
    TLwQuery query(GetCurDatabaseName());
    query.SetSql({QStringLiteral("SELECT Name FROM ZpNu WHERE Code=")
                  + SqlInt(GetRec()->FieldByName(QStringLiteral("NuCode"))->GetAsInteger())});
    if (TryRunQuery(&query, true) && !query.IsEmpty())
        lNuName_->setText(query.FieldByName(QStringLiteral("Name")).AsString());
}

void TFormRes::ShowEmp()
{
    ShowEmpControls(GetRec()->FieldByName(QStringLiteral("EmpCode"))->GetAsInteger(), eEmpCode_, lFio_);
}

// Reads the attributes from the record and shows 0 as an empty box. The source has no field here
// and is cleared, so ShowTask has to run afterwards to fill it.
void TFormRes::ShowAttributes()
{
    for (int i = 0; i < 8; ++i) {
        if (!kAttrs[i].Field) {
            eAttr_[i]->clear();
            continue;
        }
        const int value = GetRec()->FieldByName(QString::fromLatin1(kAttrs[i].Field))->GetAsInteger();
        eAttr_[i]->setText(value == 0 ? QString() : QString::number(value));
    }
}

void TFormRes::ShowTask()
{
    // The task that produced the result, when it is still there.
    const int zdCode = GetRec()->FieldByName(QStringLiteral("ZdCode"))->GetAsInteger();
    bool shown = false;
    if (zdCode > 0) {
        TLwQuery query(GetCurDatabaseName());
        // A code of type 3 keeps its sum in FixSum, others in pSum. The CASE gives both the name
        // pSum, so the loop below reads the three values by fixed names.
        query.SetSql({QStringLiteral("SELECT Nu.Code, Nu.NuType, Nu.ZdFmt, Zdn.pPrc, Zdn.pDays,"),
                      QStringLiteral(" CASE Nu.NuType WHEN 3 THEN Zdn.FixSum ELSE Zdn.pSum END pSum, Zdn.Pac_ID"),
                      QStringLiteral("FROM ZpZdn Zdn JOIN ZpNu Nu ON Nu.Code=Zdn.NuCode"),
                      QStringLiteral("WHERE Zdn.KeyZdn=") + SqlInt(zdCode)});
        if (TryRunQuery(&query, true) && query.RowCount() == 1) {
            QString titles[3];
            // The titles depend on the type and format of the code, so the same three labels can
            // mean different things from one result to the next.
            TaskParamTitles(query.FieldByName(QStringLiteral("NuType")).AsInteger(),
                            query.FieldByName(QStringLiteral("ZdFmt")).AsInteger(), true, titles);
            const char* fields[3] = {"pPrc", "pDays", "pSum"};
            lZdnCode_->setText(query.FieldByName(QStringLiteral("Code")).AsString());
            for (int i = 0; i < 3; ++i) {
                lPar_[i]->setText(titles[i]);
                const double x = query.FieldByName(QString::fromLatin1(fields[i])).AsFloat();
                lParValue_[i]->setText(FormatDisplayNumber(QStringLiteral("#.##;; "), x));
            }
            const int pack = query.FieldByName(QStringLiteral("Pac_ID")).AsInteger();
            eAttr_[5]->setText(pack == 0 ? QString() : QString::number(pack));
            shown = true;
        }
    }
    if (!shown)
        lZdnCode_->clear();
    // The whole group disappears for a result entered without a task, or when its task is gone or
    // could not be read.
    gbZdn_->setVisible(shown);
}

// Rebuilds the list for this record. The current calculation is offered even when it is marked
// deleted, so that an old result still shows the one it belongs to.
void TFormRes::FillCalcChoice()
{
    const int current = GetRec()->FieldByName(QStringLiteral("ClcID"))->GetAsInteger();
    eClc_->clear();
    // This entry carries 0, the same value as a calculation not chosen. It can be shown for a
    // stored result, but CheckAll refuses it for a new one.
    eClc_->addItem(QStringLiteral("(Вычисляется всегда)"), 0);
    TLwQuery query(GetCurDatabaseName());
    query.SetSql({QStringLiteral("SELECT ID, Name FROM ZpCalcs WHERE COALESCE(Del,0)=0 OR ID=") + SqlInt(current)
                  + QStringLiteral(" ORDER BY Name")});
    if (TryRunQuery(&query, true))
        for (query.First(); !query.Eof(); query.Next())
            eClc_->addItem(query.FieldByName(QStringLiteral("Name")).AsString(),
                           query.FieldByName(QStringLiteral("ID")).AsInteger());
    const int index = eClc_->findData(current);
    // A calculation that is not in the list falls back to the first entry.
    eClc_->setCurrentIndex(index < 0 ? 0 : index);
}

// Shows the record from scratch. Without a record only the base's work is done and the controls
// keep their content.
void TFormRes::BindControls()
{
    TChildFormAvto::BindControls();
    if (!GetRec())
        return;
    TTableRec& rec = *GetRec();
    const int code = rec.FieldByName(QStringLiteral("NuCode"))->GetAsInteger();
    eNuCode_->setText(code == 0 ? QString() : QString::number(code));
    ShowCode();
    ShowEmp();
    if (rec.FieldByName(QStringLiteral("EmpCode"))->GetAsInteger() == 0)
        eEmpCode_->clear();
    FillCalcChoice();
    const auto month = [&rec](const char* field) {
        const TDateTime date = rec.FieldByName(QString::fromLatin1(field))->GetAsDateTime();
        // A month not set yet appears as January 1990, the earliest the edit accepts.
        return date.IsZero() ? QDate(1990, 1, 1) : date.ToQDate();
    };
    eCalcMY_->setDate(month("CalcMY"));
    eRepMY_->setDate(month("RepMY"));
    // A null sum leaves the box empty, while a stored zero is still shown as a number.
    const TFldRec* rez = rec.FieldByName(QStringLiteral("Rez"));
    // The sum as the accountants read it, every kopeck and fraction the
    // card writes back kept.
    eRez_->setText(rez->IsNull() ? QString() : FormatDisplayNumber(QStringLiteral("#,##0.00##"), rez->GetAsFloat()));
    const bool calced = rec.FieldByName(QStringLiteral("Calced"))->GetAsInteger() != 0;
    eCalced_->setChecked(calced);
    // Bold type makes a sum entered by hand stand out, as the box itself is always disabled.
    QFont font = eCalced_->font();
    font.setBold(calced);
    eCalced_->setFont(font);
    // The order matters: ShowAttributes clears the source box and ShowTask then fills it from the
    // task.
    ShowAttributes();
    ShowTask();
    TLwQuery query(GetCurDatabaseName());
    lUser_->setText(GetUserEmpName(query, Mode(), rec.FieldByName(QStringLiteral("UsrCode"))->GetAsInteger(),
                                   rec.FieldByName(QStringLiteral("ChgDate"))->GetAsDateTime()));
}

// Runs after the base, which sets the controls by mode. Outside adding and copying, the fields
// listed here are view-only.
void TFormRes::ApplyModeToControls()
{
    TChildFormAvto::ApplyModeToControls();
    const bool add = AddMode();
    for (QWidget* control : std::initializer_list<QWidget*>{eNuCode_, eEmpCode_, eClc_, eCalcMY_, eRepMY_, eRez_})
        control->setEnabled(add);
    // Never set by the user: CheckAll marks the record itself. The attributes below are likewise
    // taken from the employee and not typed.
    eCalced_->setEnabled(false);
    gbZdn_->setEnabled(false);
    for (QLineEdit* edit : eAttr_)
        edit->setEnabled(false);
}

// Always returns false, so a check can report and leave in one statement. The focus moves only to
// a visible control; one on the page that is not open stays unfocused.
bool TFormRes::Refuse(QWidget* control, const QString& message)
{
    Dialogs().MessageDlg(message, TMsgDlgType::Warning, mbOK);
    if (control->isVisible())
        control->setFocus();
    return false;
}

// Each value goes into the record as soon as it has passed. A refusal half-way therefore leaves
// the earlier ones written, and the next attempt writes them again from the controls.
bool TFormRes::CheckAll()
{
    // An existing result has nothing to enter here, so only the base's checks apply.
    if (!GetRec() || !AddMode())
        return TChildFormAvto::CheckAll();
    TTableRec& rec = *GetRec();
    const int code = eNuCode_->text().toInt();
    if (code == 0)
        return Refuse(eNuCode_, QStringLiteral("Не заполнено поле \"Код Н/У\""));
    {
        TLwQuery query(GetCurDatabaseName());
        query.SetSql({QStringLiteral("SELECT NuType FROM ZpNu WHERE Code=") + SqlInt(code)});
        // A query that fails is refused in the same way as a code that does not exist.
        if (!TryRunQuery(&query, true) || query.IsEmpty())
            return Refuse(eNuCode_, QStringLiteral("Код %1 не найден").arg(code));
    }
    rec.FieldByName(QStringLiteral("NuCode"))->SetAsInteger(code);
    // The number is looked up again, because the record may not yet hold what the edit shows now.
    const int emp = FindEmpByTabNum(eEmpCode_->text(), 0);
    if (emp == 0)
        return Refuse(eEmpCode_, QStringLiteral("Не заполнено поле \"Работник\""));
    // The attributes are taken again only when the employee differs from the one in the record. A
    // copy for the same employee thus keeps the attributes it was copied with.
    if (emp != rec.FieldByName(QStringLiteral("EmpCode"))->GetAsInteger()) {
        rec.FieldByName(QStringLiteral("EmpCode"))->SetAsInteger(emp);
        TakeEmpAttributes(rec, emp);
    }
    const int clc = eClc_->currentData().toInt();
    if (clc == 0)
        return Refuse(eClc_, QStringLiteral("Не заполнено поле \"№ Расчета\""));
    // The employee, month and calculation written here also form the key InsertRec uses for the
    // mark.
    rec.FieldByName(QStringLiteral("ClcID"))->SetAsInteger(clc);
    const TDateTime calcMY = MonthOfEdit(eCalcMY_);
    // A closed calculation keeps its results as they were paid.
    if (ClosedCalcs(emp, calcMY).contains(clc))
        return Refuse(eClc_, QStringLiteral("Расчет работника за этот месяц закрыт"));
    rec.FieldByName(QStringLiteral("CalcMY"))->SetAsDateTime(calcMY);
    rec.FieldByName(QStringLiteral("RepMY"))->SetAsDateTime(MonthOfEdit(eRepMY_));
    double sum = 0;
    if (!ValidateFloatControl(sum, eRez_, 2, true))
        return false;
    rec.FieldByName(QStringLiteral("Rez"))->SetAsFloat(sum);
    // A result saved from this card counts as entered by hand; this is the field behind "Задано
    // вручную".
    rec.FieldByName(QStringLiteral("Calced"))->SetAsInteger(1);
    return TChildFormAvto::CheckAll();
}

bool TFormRes::ApplyRec(int state, TTableRec* rec)
{
    // Every write of a result says who made it and when.
    if (auto* result = dynamic_cast<TLogRecCustom*>(rec))
        result->Stamping = state == kOpAdd || state == kOpChange || state == kOpCopy;
    return TChildFormAvto::ApplyRec(state, rec);
}

namespace {

// The three values that pick out one mark; results sharing all three share the mark.
struct TMarkKey {
    int Emp;
    TDateTime Month;
    int Clc;
};

TMarkKey MarkKeyOf(TTableRec& rec)
{
    return {rec.FieldByName(QStringLiteral("EmpCode"))->GetAsInteger(),
            rec.FieldByName(QStringLiteral("CalcMY"))->GetAsDateTime(),
            rec.FieldByName(QStringLiteral("ClcID"))->GetAsInteger()};
}

} // namespace

// The row and its mark are written in one transaction, so that a result is not stored without its
// mark. With no record there is nothing to insert and the answer is true.
bool TFormRes::InsertRec(TTableRec* rec)
{
    if (!rec)
        return true;
    return RunInTransaction(*rec, [rec] {
        if (!rec->Insert())
            return false;
        const TMarkKey key = MarkKeyOf(*rec);
        // The query takes the record's own database, so that it works where the row was inserted.
        TLwQuery query(rec->Query().DatabaseName());
        query.SetSql(HandResultMarkSql(key.Emp, key.Month, key.Clc, CurDatabase()->UserCode()));
        RunQuery(&query, false);
        return true;
    });
}

bool TFormRes::DeleteRec(TTableRec* rec)
{
    if (!rec)
        return true;
    return RunInTransaction(*rec, [rec] {
        // The key is taken before the deletion, while the record is sure to hold the values of the
        // row.
        const TMarkKey key = MarkKeyOf(*rec);
        if (!rec->Delete())
            return false;
        TLwQuery query(rec->Query().DatabaseName());
        // Runs after the row is gone, so SQL that looks at the remaining results no longer finds
        // this one.
        query.SetSql(LastResultMarkSql(key.Emp, key.Month, key.Clc));
        RunQuery(&query, false);
        return true;
    });
}

// Asks for one employee by personnel number. The name appears when editing ends, and empKey_ is 0
// while no employee is found.
TFormChgRes::TFormChgRes(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FormChgRes"));
    setWindowTitle(QStringLiteral("Изменение работника"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout();
    auto* row = new QHBoxLayout();
    eEmpCode_ = new QLineEdit(this);
    eEmpCode_->setObjectName(QStringLiteral("eEmpCode"));
    lFio_ = NamedLabel(this, "lFio");
    row->addWidget(eEmpCode_);
    row->addWidget(lFio_, 1);
    form->addRow(QStringLiteral("Работник"), row);
    layout->addLayout(form);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->setObjectName(QStringLiteral("Buttons"));
    layout->addWidget(buttons);
    // accept is virtual, so the OK button reaches the override below and its check, even though
    // the base method is named here.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(eEmpCode_, &QLineEdit::editingFinished, this, [this] {
        empKey_ = FindEmpByTabNum(eEmpCode_->text(), 0);
        ShowEmpControls(empKey_, eEmpCode_, lFio_);
    });
}

// The text is looked up once more, so that the key belongs to the number now in the edit. With no
// employee found the dialog stays open with the focus in the edit; an accepted dialog therefore
// has a key other than 0.
void TFormChgRes::accept()
{
    empKey_ = FindEmpByTabNum(eEmpCode_->text(), 0);
    if (empKey_ == 0) {
        Dialogs().MessageDlg(QStringLiteral("Не заполнено поле \"Работник\""), TMsgDlgType::Warning, mbOK);
        eEmpCode_->setFocus();
        return;
    }
    QDialog::accept();
}
