/*
 * Shows and edits two settings tables, ZpBolSet for sick leave and ZpOtpSet for holiday pay,
 * through one shared list and one shared card. A registered command calls ShowAbsenceSettings,
 * which creates the list and runs Execute; there the clerk's right decides which operations are
 * offered. The flag sickLeave_, fixed by the list's constructor, picks the table in PrepareQuery,
 * while each derived list supplies its own columns, record type and card class.
 */
#include "payroll/absence/gui/absencesettings.h"

#include "libmain/comp/fldcheckbox.h"
#include "libmain/comp/listoperations.h"
#include "libmain/comp/lwfldreflookup.h"
#include "libmain/db/lwquery.h"
#include "payroll/core/payrollcommands.h"
#include "payroll/core/zprights.h"
#include "payroll/refs/zptablerecs.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Passed to SetSysNo, these numbers tie the card's two lookups to their reference books.
constexpr int kNuRefNumber = 210;
constexpr int kClndRefNumber = 242;

} // namespace

TGridAbsenceSet::TGridAbsenceSet(bool sickLeave, QWidget* parent) : TGridTools(parent), sickLeave_(sickLeave)
{
    SetKeyFieldName(QStringLiteral("NuCode"));
    DefaultOrderBy = QStringLiteral("NuCode");
}

// Viewing and sorting are open to everyone; adding, changing and deleting need the SheetSettings
// right. SetRights receives the full set, so the limit set here lies in ops alone, and both sets
// must be in place before the base Execute runs.
int TGridAbsenceSet::Execute()
{
    TActionSet ops;
    ops.set(kOpView);
    ops.set(kOpSort);
    if (ZpRights().Value(TZpRights::SheetSettings)) {
        ops.set(kOpAdd);
        ops.set(kOpChange);
        ops.set(kOpDelete);
    }
    TActionSet all;
    all.set();
    SetRights(all);
    SetOperations(ops);
    return TGridTools::Execute();
}

// The base method runs first, and the statement built here is then set on the query. Its aliases
// Name, cName and INC feed the columns named in GetColumnDefs, so the two must change together.
void TGridAbsenceSet::PrepareQuery()
{
    TGridTools::PrepareQuery();
    QStringList lines{QStringLiteral("SELECT")};
    if (sickLeave_)
        lines << QStringLiteral("NuCode,n.Name Name, cl.Name cName ") << QStringLiteral("FROM ZpBolSet");
    else
        lines << QStringLiteral("NuCode,n.Name Name, cl.Name cName,")
              << QStringLiteral("Case IncHoliday when 1 then '*' else '' end INC ") << QStringLiteral("FROM ZpOtpSet");
    // Outer joins keep a settings row in the list even when its code or calendar has no match; the
    // name is then null.
    lines << QStringLiteral("LEFT OUTER JOIN ZpNu n ON NuCode=Code ")
          << QStringLiteral("LEFT OUTER JOIN ZpHClnd cl ON Clnd=ID ") << GetOrderByClause();
    // Drops empty lines, such as an order clause that came back empty.
    lines.removeAll(QString());
    qSelect()->SetSql(lines);
}

TGridBolSet::TGridBolSet(QWidget* parent) : TGridAbsenceSet(true, parent)
{
    setObjectName(QStringLiteral("GridBolSet"));
    setWindowTitle(QStringLiteral("Настройка больничных листов"));
    SetBaseCaption(windowTitle());
    CardClass = CardClassOf<TBolSetForm>();
}

std::unique_ptr<TTableRec> TGridBolSet::CreateDataRecord()
{
    return std::make_unique<TBolRec>(qSelect()->DatabaseName());
}

void TGridBolSet::GetColumnDefs(QStringList& lines)
{
    lines = QStringList{QStringLiteral("Код НУ;NuCode;10"), QStringLiteral("Наименование НУ;Name;25"),
                        QStringLiteral("Календарь;cName;15")};
}

TGridOtpSet::TGridOtpSet(QWidget* parent) : TGridAbsenceSet(false, parent)
{
    setObjectName(QStringLiteral("GridOtpSet"));
    setWindowTitle(QStringLiteral("Настройка отпускных"));
    SetBaseCaption(windowTitle());
    CardClass = CardClassOf<TFormOtpSet>();
}

std::unique_ptr<TTableRec> TGridOtpSet::CreateDataRecord()
{
    return std::make_unique<TOtpRec>(qSelect()->DatabaseName());
}

void TGridOtpSet::GetColumnDefs(QStringList& lines)
{
    lines = QStringList{QStringLiteral("Код НУ;NuCode;10"), QStringLiteral("Наименование НУ;Name;25"),
                        QStringLiteral("Календарь;cName;15"), QStringLiteral("Вкл.празд.;Inc;10;")};
}

TAbsenceSetForm::TAbsenceSetForm(const QString& codeCaption, QWidget* parent) : TChildFormAvto(parent)
{
    // A code is written when the clerk confirms it: the code is the key.
    NoBeginEdit = true;
    auto* layout = new QVBoxLayout(Body());
    panel_ = new QWidget(Body());
    auto* grid = new QGridLayout(panel_);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setColumnStretch(2, 1);
    // Builds one grid row of label, code field and sunken name box. The box is returned through
    // the reference shown, so the call fills nuName_ or clndName_ directly; its object name is the
    // field's plus "Name", as in "ENuCodeName".
    const auto addLookup = [&](int row, const QString& caption, const char* name, const char* field, int book,
                               QLabel*& shown) {
        auto* label = new QLabel(caption, panel_);
        auto* edit = new TLwFldRefLookup(panel_);
        edit->setObjectName(QString::fromLatin1(name));
        edit->SetFieldName(QString::fromLatin1(field));
        edit->SetSysNo(book);
        edit->SetLabelControl(label);
        shown = new QLabel(panel_);
        shown->setObjectName(QString::fromLatin1(name) + QStringLiteral("Name"));
        shown->setFrameShape(QFrame::Panel);
        shown->setFrameShadow(QFrame::Sunken);
        shown->setMinimumWidth(220);
        edit->SetDisplayControl(shown);
        grid->addWidget(label, row, 0);
        grid->addWidget(edit, row, 1);
        grid->addWidget(shown, row, 2);
        return edit;
    };
    eNuCode_ = addLookup(0, codeCaption, "ENuCode", "NuCode", kNuRefNumber, nuName_);
    eClnd_ = addLookup(1, QStringLiteral("Календарь"), "EClnd", "Clnd", kClndRefNumber, clndName_);
    layout->addWidget(panel_);
    layout->addStretch(1);
    resize(520, 150);
}

// Affects the code field only; the calendar's Required flag is not touched.
void TAbsenceSetForm::SetCheckRequired(bool on)
{
    eNuCode_->Required = on;
}

TBolSetForm::TBolSetForm(QWidget* parent) : TAbsenceSetForm(QStringLiteral("Код больничного"), parent)
{
    setObjectName(QStringLiteral("BolSetForm"));
    SetBaseCaption(QStringLiteral("Настройка расчета больничного листа"));
}

// Outside view mode the button reads "Закрыть"; in view mode the base caption stays.
QString TBolSetForm::GetCancelCaption() const
{
    return Mode() == kOpView ? TAbsenceSetForm::GetCancelCaption() : QStringLiteral("Закрыть");
}

TFormOtpSet::TFormOtpSet(QWidget* parent) : TAbsenceSetForm(QStringLiteral("Код отпускных"), parent)
{
    setObjectName(QStringLiteral("FormOtpSet"));
    SetBaseCaption(QStringLiteral("Настройка отпускных"));
    eIncHoliday_ = new TFldCheckBox(Panel());
    eIncHoliday_->setObjectName(QStringLiteral("EIncHoliday"));
    eIncHoliday_->SetFieldName(QStringLiteral("IncHoliday"));
    eIncHoliday_->setText(QStringLiteral("Включать праздники"));
    // The cast relies on the base constructor having given the panel a QGridLayout. Rows 0 and 1
    // hold the lookups, so the check box takes row 2, spanning columns 1 and 2.
    static_cast<QGridLayout*>(Panel()->layout())->addWidget(eIncHoliday_, 2, 1, 1, 2);
    resize(520, 180);
}

// The list deletes itself when closed, so the returned pointer must not be used after that.
TGridAbsenceSet* ShowAbsenceSettings(QWidget* mainForm, bool sickLeave)
{
    TGridAbsenceSet* list =
        sickLeave ? static_cast<TGridAbsenceSet*>(new TGridBolSet(mainForm)) : new TGridOtpSet(mainForm);
    list->IsChild = true;
    list->setAttribute(Qt::WA_DeleteOnClose);
    list->Execute();
    return list;
}

void RegisterAbsenceSettingsCommands()
{
    RegisterPayrollCommand(QStringLiteral("nBolSet"), [](QWidget* main) { ShowAbsenceSettings(main, true); });
    RegisterPayrollCommand(QStringLiteral("nOtpSet"), [](QWidget* main) { ShowAbsenceSettings(main, false); });
}
