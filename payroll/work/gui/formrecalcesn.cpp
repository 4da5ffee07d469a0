/*
 * Collects the period, place, branch and employee for a tax recalculation, and runs it behind a
 * progress window that can stop it. The base dialog holds the stored SQL text; Range() reads the
 * controls, and Params, Refusal and Run each start from it. The last closed year is shared with
 * the rest of the program through ZpGodEsnClose() and kept in the program settings. FormShow loads
 * it and decides whether this branch may change it.
 */
#include "payroll/work/gui/formrecalcesn.h"

#include "libmain/comp/modalrunner.h"
#include "libmain/comp/monthyearedit.h"
#include "libmain/db/lwdatabase.h"
#include "libmain/db/lwdatabaselist.h"
#include "libmain/db/runquery.h"
#include "libmain/settings/lwinifile.h"
#include "libmain/settings/lwsqlinifile.h"
#include "libmain/util/sqltext.h"
#include "payroll/core/zpcurrent.h"
#include "payroll/core/zpsections.h"
#include "payroll/refs/coubranches.h"
#include "payroll/refs/solecentre.h"
#include "platform/pg/pgconnection.h"
#include "platform/pg/pgresult.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QProgressDialog>

namespace {

// Counts both end months: 11.2023 to 02.2024 gives 12 + 2 - 11 + 1 = 4. A period whose end
// precedes its start gives 0 instead of a negative length.
int MonthsCovered(TDateTime from, TDateTime to)
{
    int y1 = 0, m1 = 0, d1 = 0, y2 = 0, m2 = 0, d2 = 0;
    from.Decode(y1, m1, d1);
    to.Decode(y2, m2, d2);
    return qMax(0, (y2 - y1) * 12 + m2 - m1 + 1);
}

} // namespace

TFormRecalcEsn::TFormRecalcEsn(QWidget* parent)
    : TFormStoredSql(kEsnRecalcSqlCode, QStringLiteral("Пересчет ЕСН"),
                     QStringLiteral("Параметры: <#MinMY>, <#MaxMY>, <#COU>,<#EmpWhere>"), parent)
{
    setObjectName(QStringLiteral("FormRecalcEsn"));
    const TDateTime month = ZpCurrent().CurCalcMY;
    int year = 0, m = 0, d = 0;
    month.Decode(year, m, d);
    // The period starts as January of the current calculation year up to the current calculation
    // month.
    eMinMY_ = AddMonth("EMinMY", QStringLiteral("Начало периода"), TDateTime::FromDate(year, 1, 1));
    eMaxMY_ = AddMonth("EMaxMY", QStringLiteral("Конец периода"), month);
    auto* form = static_cast<QFormLayout*>(Fields()->layout());
    cbByPlace_ = new QCheckBox(QStringLiteral("По текущему расчетному месту"), Fields());
    cbByPlace_->setObjectName(QStringLiteral("CbByPlace"));
    cbByPlace_->setChecked(true);
    // Connected after the box was ticked, so the first tick does not reach the handler; byPlace_
    // starts as true in the class and already agrees.
    connect(cbByPlace_, &QCheckBox::toggled, this, [this](bool on) { byPlace_ = on; });
    form->addRow(cbByPlace_);
    eReg_ = new QComboBox(Fields());
    eReg_->setObjectName(QStringLiteral("EReg"));
    // A failed query is reported and the dialog still opens. FormShow then adds the user's own
    // branch to the empty list.
    try {
        const PgResult branches = CurDatabase()->Connection().Exec(
            QStringLiteral("SELECT Id, COALESCE(Name,'') FROM LwReg WHERE COALESCE(Del,0)=0 ORDER BY Id"));
        for (int i = 0; i < branches.RowCount(); ++i)
            eReg_->addItem(branches.TextAt(i, 0) + QStringLiteral(" ") + branches.TextAt(i, 1),
                           branches.TextAt(i, 0).toInt());
    } catch (const std::exception& e) {
        ShowQueryError(e);
    }
    form->addRow(QStringLiteral("Филиал"), eReg_);
    eZpGodEsnClose_ = new QLineEdit(Fields());
    eZpGodEsnClose_->setObjectName(QStringLiteral("eZpGodEsnClose"));
    eZpGodEsnClose_->setValidator(new QIntValidator(0, 9999, eZpGodEsnClose_));
    connect(eZpGodEsnClose_, &QLineEdit::editingFinished, this, &TFormRecalcEsn::StoreClosedYear);
    form->addRow(QStringLiteral("Последний закрытый год пересчета ЕСН"), eZpGodEsnClose_);
    auto* empRow = new QWidget(Fields());
    auto* empLayout = new QHBoxLayout(empRow);
    empLayout->setContentsMargins(0, 0, 0, 0);
    eEmp_ = new QLineEdit(empRow);
    eEmp_->setObjectName(QStringLiteral("eEmp"));
    eEmp_->setValidator(new QIntValidator(0, 2147483647, eEmp_));
    lEmpName_ = new QLabel(empRow);
    lEmpName_->setObjectName(QStringLiteral("lEmpName"));
    empLayout->addWidget(eEmp_);
    empLayout->addWidget(lEmpName_, 1);
    connect(eEmp_, &QLineEdit::editingFinished, this, &TFormRecalcEsn::ShowEmpName);
    form->addRow(QStringLiteral("Работник"), empRow);
    // One employee is an administrator's tool.
    form->setRowVisible(empRow, IsAdmin());
    LoadSql();
}

// When the box really changes, its toggled handler writes the same value again, so the flag and
// the box agree either way.
void TFormRecalcEsn::SetByPlace(bool on)
{
    byPlace_ = on;
    cbByPlace_->setChecked(on);
}

void TFormRecalcEsn::FormShow()
{
    TFormStoredSql::FormShow();
    const int cou = CurCou();
    // The current branch may be missing from the list, for instance when it is marked deleted. It
    // is then added with its number as the caption, so that Range() still returns it.
    int index = eReg_->findData(cou);
    if (index < 0) {
        eReg_->addItem(QString::number(cou), cou);
        index = eReg_->count() - 1;
    }
    eReg_->setCurrentIndex(index);
    // The head branch keeps the closed year for all; a database of one
    // accounting centre has no head above it, and its clerk keeps it.
    const bool head = cou == GetHeadCouCode() || (cou != 0 && cou == SoleAccountingCentre());
    // Elsewhere the branch stays fixed on the current one and the closed year is view-only.
    eReg_->setEnabled(head);
    eZpGodEsnClose_->setEnabled(head);
    // The year is read again at each showing, so a value stored since the last one replaces the
    // one in memory. Without settings the value in memory stays.
    if (TLwSqlIniFile* ini = ProgramSettings())
        ZpGodEsnClose() = ini->ReadInteger(QStringLiteral("Общая"), QStringLiteral("ZpGodEsnClose"), 0);
    // No year closed yet (0) leaves the box empty for the clerk to fill.
    eZpGodEsnClose_->setText(ZpGodEsnClose() > 0 ? QString::number(ZpGodEsnClose()) : QString());
}

// Runs when editing ends and again from Refusal. Blank or non-numeric text, a disabled box and an
// unchanged year are ignored, so nothing is written needlessly and a branch without the right to
// edit never writes.
void TFormRecalcEsn::StoreClosedYear()
{
    bool ok = false;
    const int year = eZpGodEsnClose_->text().trimmed().toInt(&ok);
    if (!ok || !eZpGodEsnClose_->isEnabled() || year == ZpGodEsnClose())
        return;
    // The year in memory changes even when there are no settings to write to; it then lasts as
    // long as the program.
    ZpGodEsnClose() = year;
    if (TLwSqlIniFile* ini = ProgramSettings())
        ini->WriteInteger(QStringLiteral("Общая"), QStringLiteral("ZpGodEsnClose"), year);
}

void TFormRecalcEsn::ShowEmpName()
{
    // Blank text becomes 0, which skips the query and clears the label.
    const int key = eEmp_->text().trimmed().toInt();
    QString name;
    if (key > 0) {
        try {
            const PgResult r = CurDatabase()->Connection().Exec(
                QStringLiteral("SELECT COALESCE(Fio,'') FROM ZpEmp WHERE KeyEmp=") + SqlInt(key));
            // An unknown key is answered in the label, not by a message box.
            name = r.RowCount() ? r.TextAt(0, 0) : QStringLiteral("Нет такого работника");
        } catch (const std::exception& e) {
            ShowQueryError(e);
        }
    }
    lEmpName_->setText(name);
}

// Takes the controls as they are at this moment. A blank employee gives EmpKey 0, and PlaceCode is
// filled even when ByPlace is off, so the reader must look at the flag first.
TEsnRecalcRange TFormRecalcEsn::Range() const
{
    TEsnRecalcRange range;
    range.MinMY = eMinMY_->GetDate();
    range.MaxMY = eMaxMY_->GetDate();
    range.ByPlace = byPlace_;
    range.PlaceCode = ZpCurrent().CurPlaceCode;
    range.Cou = eReg_->currentData().toInt();
    range.EmpKey = eEmp_->text().trimmed().toInt();
    return range;
}

TStoredSqlParams TFormRecalcEsn::Params() const
{
    return EsnRecalcParams(Range());
}

// The typed year is stored first, so that the check compares the period with what the user sees in
// the box and not with the year before it.
QString TFormRecalcEsn::Refusal()
{
    StoreClosedYear();
    return EsnRecalcRefusal(Range(), ZpGodEsnClose(), SqlBody());
}

bool TFormRecalcEsn::Run()
{
    const TEsnRecalcRange range = Range();
    TNUSection* nu = GetNUSection();
    const TMonthCarryCodes codes{nu->Codes(QStringLiteral("NextPeriodPSum")),
                                 nu->Codes(QStringLiteral("NextPeriodPDays"))};
    // The bar has one step more than the months covered: January to March gives 3 + 1 = 4.
    QProgressDialog wait(QStringLiteral("Пересчет накопителей"), QStringLiteral("Отмена"), 0,
                         MonthsCovered(range.MinMY, range.MaxMY) + 1, this);
    wait.setObjectName(QStringLiteral("WaitForm"));
    wait.setWindowModality(Qt::NonModal);
    wait.setMinimumDuration(0);
    int step = 0;
    const bool done =
        RunEsnRecalc(CurDatabase()->Connection(), range, SqlBody(), codes, CurDatabase()->UserCode(), [&wait, &step] {
            // The window is not modal, so setValue does not process events itself; without this
            // call a click on "Отмена" would not be noticed during the run. Returning true asks
            // the recalculation to stop, and that is tested before the step is counted.
            QCoreApplication::processEvents();
            if (wait.wasCanceled())
                return true;
            wait.setValue(++step);
            return false;
        });
    // A stop leaves the dialog open without a word.
    return done;
}

// The dialog lives for this one call. Closing it without a completed run gives false.
bool AskMonthTaxRecalc()
{
    TFormRecalcEsn form;
    form.SetByPlace(true);
    return RunModal(form) == QDialog::Accepted;
}
