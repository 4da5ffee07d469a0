/*
 * Prints the card certificate after asking for the month and the executor's name and position. The
 * dialog edits a record of its own, which starts with the current calculation month and the saved
 * names, and it writes the names back when the record is applied. Once the dialog is accepted, the
 * report gathers the employee's data for that month and hands parameters and row sets to the
 * workbook engine, and then the base class prints. RunCardCertificate takes one report object
 * through a list of employees, setting EmpCode before each print.
 */
#include "payroll/reports/gui/cardcertform.h"

#include "libmain/comp/listoperations.h"
#include "libmain/comp/lweditcustom.h"
#include "libmain/comp/modalrunner.h"
#include "libmain/comp/monthyearedit.h"
#include "libmain/db/runquery.h"
#include "libmain/records/fldrec.h"
#include "libmain/records/tablerec.h"
#include "libmain/settings/lwinifile.h"
#include "libmain/settings/lwsqlinifile.h"
#include "payroll/core/zpcurrent.h"
#include "platform/dialogs.h"

#include <QGridLayout>
#include <QLabel>

namespace {

const QString kBoot = QStringLiteral("boot");

} // namespace

TFormPer::TFormPer(QWidget* parent) : TChildFormAvto(parent)
{
    setObjectName(QStringLiteral("FormPer"));
    SetBaseCaption(QStringLiteral("Период для печати карточки"));
    FixedCaptions = true;
    DbBound = false;
    rec_ = std::make_unique<TTableRec>();
    rec_->AddFields({QStringLiteral("Period SMALLDATETIME"), QStringLiteral("Isp VARCHAR(100)"),
                     QStringLiteral("Dol VARCHAR(100)")});
    auto* grid = new QGridLayout(Body());
    grid->addWidget(new QLabel(QStringLiteral("Период"), Body()), 0, 0);
    ePeriod_ = new TMonthYearEdit(Body());
    ePeriod_->setObjectName(QStringLiteral("ePeriod"));
    ePeriod_->SetFldRecName(QStringLiteral("Period"));
    ePeriod_->Required = true;
    grid->addWidget(ePeriod_, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Исполнитель"), Body()), 1, 0);
    eIsp_ = new TFldEdit(Body());
    eIsp_->setObjectName(QStringLiteral("eIsp"));
    eIsp_->SetFieldName(QStringLiteral("Isp"));
    grid->addWidget(eIsp_, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Должность"), Body()), 2, 0);
    eDol_ = new TFldEdit(Body());
    eDol_->setObjectName(QStringLiteral("eDol"));
    eDol_->SetFieldName(QStringLiteral("Dol"));
    grid->addWidget(eDol_, 2, 1);
    grid->setColumnStretch(1, 1);
    resize(420, 150);

    // The record gets its starting values before OpenWith puts the form on it. Without program
    // settings both names start empty.
    rec_->FieldByName(QStringLiteral("Period"))->SetAsDateTime(ZpCurrent().CurCalcMY);
    if (const IniFile* settings = ProgramSettings()) {
        rec_->FieldByName(QStringLiteral("Isp"))
            ->SetAsString(settings->ReadString(kBoot, QStringLiteral("Isp"), QString()));
        rec_->FieldByName(QStringLiteral("Dol"))
            ->SetAsString(settings->ReadString(kBoot, QStringLiteral("Dol"), QString()));
    }
    OpenWith(kOpChange, rec_.get());
}

TFormPer::~TFormPer() = default;

TDateTime TFormPer::Period() const
{
    return rec_->FieldByName(QStringLiteral("Period"))->GetAsDateTime();
}

QString TFormPer::Isp() const
{
    return rec_->FieldByName(QStringLiteral("Isp"))->GetAsString().trimmed();
}

QString TFormPer::Dol() const
{
    return rec_->FieldByName(QStringLiteral("Dol"))->GetAsString().trimmed();
}

// The base applies first, and its refusal leaves the saved names as they were. Without program
// settings the names are not remembered, yet the dialog still succeeds. The month is not saved, so
// a new dialog starts from CurCalcMY again.
bool TFormPer::ApplyRec(int state, TTableRec* rec)
{
    if (!TChildFormAvto::ApplyRec(state, rec))
        return false;
    if (IniFile* settings = ProgramSettings()) {
        settings->WriteString(kBoot, QStringLiteral("Isp"), Isp());
        settings->WriteString(kBoot, QStringLiteral("Dol"), Dol());
    }
    return true;
}

TRepSpravka::TRepSpravka()
{
    Arm = QStringLiteral("Wgbk");
    SetReportName(QStringLiteral("Карточка-справка"));
    Comm = QStringLiteral("Карточка-справка");
}

bool TRepSpravka::Print(bool toPrinter, bool showDialog)
{
    // One report object serves several employees in turn, so the previous one's parameters and
    // rows must go before new ones are added.
    Engine.Clear();
    TFormPer period;
    if (RunModal(period) != QDialog::Accepted)
        return false;
    try {
        data_ = CardCertGather(QString(), EmpCode, period.Period(), CardCertCodesFromSettings(),
                               ZpMainSettings().Value(QStringLiteral("Название организации")));
    } catch (const std::exception& e) {
        // Nothing prints from part of the data.
        data_ = TCardCertData();
        ShowQueryError(e);
        return false;
    }
    Engine.AddParam(QStringLiteral("Isp"), period.Isp());
    Engine.AddParam(QStringLiteral("Dol"), period.Dol());
    for (auto it = data_.Params.constBegin(); it != data_.Params.constEnd(); ++it)
        Engine.AddParam(it.key(), it.value());
    Engine.AddRows(QStringLiteral("QTitle"), QString(), data_.Title.Fields, data_.Title.Rows);
    Engine.AddRows(QStringLiteral("QSt"), QStringLiteral("St_range"), data_.Orders.Fields, data_.Orders.Rows);
    Engine.AddRows(QStringLiteral("QOtp"), QStringLiteral("Otp_range"), data_.Vacations.Fields, data_.Vacations.Rows);
    Engine.AddRows(QStringLiteral("QAlim"), QStringLiteral("Alim_range"), data_.Transfers.Fields, data_.Transfers.Rows);
    return TXLObjectSimple::Print(toPrinter, showDialog);
}

bool RunCardCertificate(int kind, const QList<int>& keys)
{
    TRepSpravka report;
    // These two kinds go ahead of the template check and do not use the keys, so an empty list
    // does not stop them.
    if (kind == 6 || kind == 7)
        return RunXLSimpleReport(report, kind);
    if (!report.FindReport()) {
        ShowMessage(QStringLiteral("Нет шаблона"));
        return false;
    }
    bool any = false;
    for (int key : keys) {
        report.EmpCode = key;
        // A cancelled dialog skips this employee; the next is asked again.
        any = report.Print(kind != 2, report.DialogPrint) || any;
    }
    return any;
}
