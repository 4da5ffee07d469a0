/*
 * Shows the consolidated turnover sheet: a dialog collects the condition and the breakdown
 * options, and a report window passes them to BuildTrialBalance and shows the rows selected by
 * TrialBalanceSelect. The window works on its own copy of the options, taken from Shared in the
 * constructor; an accepted dialog writes some of them back there, while the group and the sources
 * travel through AccReportContext. From a row the user goes deeper either in the same window,
 * where Expand changes the condition and reopens the report, or in a new window opened by
 * OpenSubReport. Both take the account from CurrentAccount.
 */
#include "payroll/accounting/reports/gui/trialwindows.h"

#include "libmain/comp/lweditcustom.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/runquery.h"
#include "libmain/records/fldrec.h"
#include "libmain/util/sqltext.h"
#include "payroll/accounting/buhsection.h"
#include "payroll/accounting/buhsql.h"
#include "payroll/accounting/buhtables.h"
#include "payroll/accounting/reports/gui/accountwindows.h"
#include "payroll/core/payrollcommands.h"
#include "payroll/refs/coubranches.h"
#include "platform/dialogs.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QMenu>
#include <QMenuBar>

// --- dialog ---

TFormFltBuhObor::TFormFltBuhObor(QWidget* parent) : TFormFltAcc(true, parent)
{
    setObjectName(QStringLiteral("FormFltBuhObor"));
    SetBaseCaption(QStringLiteral("Фильтр (Сводная сальдо-оборотная ведомость)"));
    setWindowTitle(QStringLiteral("Фильтр (Сводная сальдо-оборотная ведомость)"));
    eByCosgu_ = new QCheckBox(QStringLiteral("Расшифровывать по КОСГУ"));
    eByCosgu_->setObjectName(QStringLiteral("EByCOSGU"));
    AddToSources(eByCosgu_);
    // Without КБК in the schema the box is hidden but still created, so SetOptions can set it
    // without a null check.
    eByCosgu_->setVisible(BuhSchema().HasCbc);
    eByCbc_ = new QCheckBox(QStringLiteral("Расшифровывать по КБК"));
    eByCbc_->setObjectName(QStringLiteral("EByCBC"));
    AddToSources(eByCbc_);
    eWithAll_ = new QCheckBox(QStringLiteral("Все субсчета"));
    eWithAll_->setObjectName(QStringLiteral("EWithAll"));
    AddToSources(eWithAll_);
    eSelAcc_ = new TLwEditCustom;
    eSelAcc_->setObjectName(QStringLiteral("ESelAcc"));
    eSelAcc_->setMaxLength(512);
    AddRow(QStringLiteral("Список счетов"), eSelAcc_);
    eByBranch_ = new QCheckBox(QStringLiteral("Расшифровывать по RUZ"));
    eByBranch_->setObjectName(QStringLiteral("EByBranch"));
    AddRow(QString(), eByBranch_);
    eZhoCode_ = new QComboBox;
    eZhoCode_->setObjectName(QStringLiteral("EZhoCode"));
    AddRow(QStringLiteral("Журнал-ордер"), eZhoCode_);
    // The blank item carries 0, which stands for no journal. It must stay at index 0, because
    // SetOptions falls back to that index.
    eZhoCode_->addItem(QString(), 0);
    auto query = NewBuhQuery();
    RunQueryLines(query.get(), true,
                  {QStringLiteral("SELECT Id,Shifr,Name FROM BUHZHO WHERE Plan_Id=") + BuhCurrentPlanSql(),
                   QStringLiteral("ORDER BY Shifr")});
    for (query->First(); !query->Eof(); query->Next())
        eZhoCode_->addItem(query->Field(1).AsString() + QStringLiteral(" - ") + query->Field(2).AsString(),
                           query->Field(0).AsInteger());
    query->Close();

    // A base account, a group and a list exclude each other.
    connect(EAcc(), &QLineEdit::editingFinished, this, [this] {
        // Only a filled field clears the list; leaving an empty one keeps what was typed there.
        if (!EAcc()->text().trimmed().isEmpty())
            eSelAcc_->clear();
    });
    connect(ECurGrp(), &QLineEdit::editingFinished, this, [this] {
        if (!ECurGrp()->text().trimmed().isEmpty())
            eSelAcc_->clear();
    });
    connect(eSelAcc_, &QLineEdit::editingFinished, this, [this] {
        // Clearing a line edit from code does not emit editingFinished, so these handlers cannot
        // set each other off.
        if (eSelAcc_->text().trimmed().isEmpty())
            return;
        EAcc()->clear();
        ECurGrp()->clear();
    });
    // The signal is clicked and not toggled, so filling the dialog from code does not run
    // SourceClicked and the КБК choice set by SetOptions survives until the user touches a source.
    for (int element = 1; element <= 3; ++element)
        connect(SrcFinCheck(element), &QCheckBox::clicked, this, [this] { SourceClicked(); });
}

// Every click on a source replaces the current КБК choice, even one made by hand. With 2 alone
// ticked the box goes off; ticking 1 as well turns it on, and unticking both leaves it on.
void TFormFltBuhObor::SourceClicked()
{
    const bool budget = SrcFinCheck(1)->isChecked();
    const bool none = !SrcFinCheck(1)->isChecked() && !SrcFinCheck(2)->isChecked() && !SrcFinCheck(3)->isChecked();
    eByCbc_->setChecked(budget || none);
}

void TFormFltBuhObor::SetOptions(const TTrialBalanceOptions& options)
{
    eWithAll_->setChecked(options.WithAll);
    eByCbc_->setChecked(options.ByCbc);
    eByCosgu_->setChecked(options.ByCosgu);
    eByBranch_->setChecked(options.ByBranch);
    eSelAcc_->setText(options.SelAcc);
    // A journal that is not in the list, such as one of another chart, gives -1 from findData and
    // becomes the blank item.
    eZhoCode_->setCurrentIndex(qMax(0, eZhoCode_->findData(options.ZhoCode)));
}

void TFormFltBuhObor::GetOptions(TTrialBalanceOptions& options) const
{
    options.WithAll = eWithAll_->isChecked();
    options.ByCbc = eByCbc_->isChecked();
    options.ByCosgu = eByCosgu_->isVisible() && eByCosgu_->isChecked();
    options.ByBranch = eByBranch_->isChecked();
    options.SelAcc = eSelAcc_->text().trimmed();
    options.ZhoCode = eZhoCode_->currentData().toInt();
}

// --- window ---

TGridObor::TGridObor(QWidget* parent) : TAccReportWindow(parent)
{
    setObjectName(QStringLiteral("GridObor"));
    // Rows are identified by the chart code; Expand sets the key value by the same field before it
    // reopens the report.
    SetKeyFieldName(QStringLiteral("code"));
    TActionSet ops;
    // The view operation is reused for expanding an account: NExpand finds its action by this
    // code, and Operation routes the code to Expand.
    ops.set(kOpView);
    ops.set(kOpFilter);
    SetOperations(ops);
    if (QAction* expand = NExpand()) {
        expand->setText(QStringLiteral("Развернуть"));
        expand->setToolTip(QStringLiteral("Развернуть счет"));
    }
    // This is a copy, so a choice made later in another window does not change a window that is
    // already open.
    Options = Shared();
    reports_ = MenuBar()->addMenu(QStringLiteral("Отчеты"));
    reports_->setObjectName(QStringLiteral("NReports"));
    const char* const names[] = {"nProvAcc", "nAccObor0", "nAccObor1"};
    const QString captions[] = {QStringLiteral("Ведомость операций по счету"),
                                QStringLiteral("Оборотная ведомость по счету"),
                                QStringLiteral("Оборотная ведомость по счету с аналитикой")};
    // The index ties together the object name, the caption and the kind passed to OpenSubReport,
    // so both arrays and that method must keep the same order.
    for (int kind = 0; kind < 3; ++kind) {
        QAction* item = reports_->addAction(captions[kind]);
        item->setObjectName(QString::fromLatin1(names[kind]));
        connect(item, &QAction::triggered, this, [this, kind] { OpenSubReport(kind); });
    }
    // Whether there are rows is checked each time the menu opens, since a new filter can empty or
    // fill the sheet.
    connect(reports_, &QMenu::aboutToShow, this, [this] {
        for (QAction* item : reports_->actions())
            item->setEnabled(HasRows());
    });
}

TTrialBalanceOptions& TGridObor::Shared()
{
    // Initialised once, at the first call. The КОСГУ breakdown starts switched on; the other
    // options keep the defaults of their type.
    static TTrialBalanceOptions shared = [] {
        TTrialBalanceOptions o;
        o.ByCosgu = true;
        return o;
    }();
    return shared;
}

QAction* TGridObor::NExpand() const
{
    return FindActionByOperation(kOpView);
}

int TGridObor::Execute()
{
    // Both settings are made before the base class runs the report. The КБК breakdown starts from
    // the sources by the rule of SourceClicked: no source or a set with 1 turns it on, a set of 2
    // and 3 turns it off.
    Cond.GroupsAvailable = AccountGroupsAvailable();
    const QSet<int>& sources = AccReportContext().SrcFin;
    Options.ByCbc = sources.isEmpty() || sources.contains(1);
    return TAccReportWindow::Execute();
}

QString TGridObor::ReportTitle() const
{
    return QStringLiteral("Сводная сальдо-оборотная ведомость ");
}

void TGridObor::UpdateCaption()
{
    // The base class goes first, because the printed caption below is built from the window title.
    TAccReportWindow::UpdateCaption();
    // The printed page also says which accounts the sheet covers.
    QString accounts;
    // The group wins over the list, and the list over the base account. A base account that cannot
    // be read from the chart adds no second line.
    if (Cond.GroupsMode()) {
        accounts = QStringLiteral("По счету: ") + Cond.Group.trimmed();
    } else if (!Options.SelAcc.trimmed().isEmpty()) {
        accounts = QStringLiteral("По счетам: ") + Options.SelAcc.trimmed();
    } else if (const QString acc = Cond.BaseAcc.trimmed(); !acc.isEmpty()) {
        TPlanRec plan;
        if (ReadAccByPath(plan, acc))
            accounts = QStringLiteral("По счету: ") + acc + QStringLiteral(" (")
                       + plan.FieldByName(QStringLiteral("Name"))->GetAsString().trimmed() + u')';
    }
    PrintCaption = accounts.isEmpty() ? windowTitle() : windowTitle() + u'\n' + accounts;
}

bool TGridObor::AskFilter()
{
    TFormFltBuhObor dialog(this);
    // The sources come from the shared context and not from this window's last run, so the dialog
    // opens with the latest choice made in the reports.
    Cond.SrcFin = AccReportContext().SrcFin;
    dialog.SetCond(Cond);
    dialog.SetOptions(Options);
    // On cancel neither the options nor the shared context are written.
    if (!RunFilterDialog(dialog))
        return false;
    dialog.GetCond(Cond);
    dialog.GetOptions(Options);
    // Only these three options are passed on to later windows. The account list, the RUZ breakdown
    // and the subaccount choice stay with this window.
    Shared().ByCbc = Options.ByCbc;
    Shared().ByCosgu = Options.ByCosgu;
    Shared().ZhoCode = Options.ZhoCode;
    // Only the group and the sources go back; the period and the account
    // stay the window's.
    AccReportContext().AccGroup = Cond.Group;
    AccReportContext().SrcFin = Cond.SrcFin;
    return true;
}

void TGridObor::BuildReport(TLwQuery& query)
{
    BuildTrialBalance(query, Cond, Options);
}

QStringList TGridObor::SelectLines() const
{
    return TrialBalanceSelect();
}

// Each entry is the caption, the field and the width, separated by semicolons.
void TGridObor::GetColumnDefs(QStringList& lines)
{
    // The balance kind takes four characters: three ("А/П") leave no room
    // for the cell's margins, and the kind is cut.
    lines = QStringList{QStringLiteral("Счет;Path;12"),       QStringLiteral("Название;name;30"),
                        QStringLiteral(" ;strbal;4"),         QStringLiteral(" ;strsub;3"),
                        QStringLiteral("Нач.дебет;DbBeg;14"), QStringLiteral("Нач.кредит;CrBeg;14"),
                        QStringLiteral("Дебет;DbObor;14"),    QStringLiteral("Кредит;CrObor;14"),
                        QStringLiteral("Кон.дебет;DbEnd;14"), QStringLiteral("Кон.кредит;CrEnd;14")};
}

void TGridObor::SetFieldFormats(TLwDataSet* dataSet)
{
    TAccReportWindow::SetFieldFormats(dataSet);
    auto* query = dynamic_cast<TLwQuery*>(dataSet);
    // Only the breakdowns need special texts; without them the fields show their own values.
    if (!query || !(Options.ByBranch || Options.ByCbc || Options.ByCosgu))
        return;
    // A detail row belongs to the account row above it, so its number is left blank and appears
    // once.
    query->SetOnGetText(QStringLiteral("Path"), [](const TLwField& f, QString& text, bool) {
        const TLwQuery& data = f.DataSet();
        const bool detail = data.FieldByName(QStringLiteral("IsCBC")).AsInteger() != 0
                            || data.FieldByName(QStringLiteral("IsReg")).AsInteger() != 0;
        text = detail ? QString() : f.AsString();
    });
    query->SetOnGetText(QStringLiteral("Name"), [](const TLwField& f, QString& text, bool) {
        const TLwQuery& data = f.DataSet();
        const auto value = [&data](const char* name) { return data.FieldByName(QString::fromLatin1(name)); };
        // КБК is tested before RUZ, so a row marked as both is shown as a КБК row. The indent
        // shows the depth: RUZ names get two spaces, КБК four and КОСГУ six.
        if (value("IsCBC").AsInteger() != 0) {
            const QString cbc = value("CBC").AsString();
            text = QStringLiteral("    ")
                   + (value("IsCOSGU").AsInteger() != 0
                          ? QStringLiteral("  ") + AccFullNumber(cbc, QString(), value("COSGU").AsString())
                          : cbc);
        } else if (value("IsReg").AsInteger() != 0) {
            const int reg = value("Reg").AsInteger();
            // Zero means that no RUZ was recorded, so there is no name to look up.
            text = reg == 0 ? QStringLiteral("  0 - RUZ не определен") : QStringLiteral("  ") + FormatCouName(reg);
        } else {
            text = f.AsString();
        }
    });
}

QString TGridObor::CurrentAccount()
{
    if (!HasRows())
        return QString();
    TLwDataSet* data = GetDataSet();
    // The path is read again from the chart by the row's code, within the plan the report was
    // built for, because the sheet blanks the number on detail rows.
    const int code = data->RowValue(data->CurrentRow(), data->FieldIndex(QStringLiteral("code"))).toInt();
    auto query = NewBuhQuery();
    RunQueryLines(query.get(), true,
                  {QStringLiteral("SELECT Path FROM buhplan WHERE Code=") + SqlInt(code)
                   + QStringLiteral(" AND Plan_Id=") + SqlStr(Cond.Plan)});
    const QString path = query->IsEmpty() ? QString() : query->Field(0).AsString().trimmed();
    query->Close();
    // The message is shown here, so callers just stop on an empty path. An empty sheet returns
    // earlier, without a message.
    if (path.isEmpty())
        ShowMessage(QStringLiteral("Не могу прочитать счет!"));
    return path;
}

bool TGridObor::Expand()
{
    const QString path = CurrentAccount();
    // The account the sheet is already built for is refused, since reopening would give the same
    // report.
    if (path.isEmpty() || path == Cond.BaseAcc)
        return false;
    Cond.BaseAcc = path;
    // The group and the list have to go, as they exclude a base account and UpdateCaption would
    // name them first. With the sheet on 302 and the cursor on 302.11, the base account becomes
    // 302.11.
    Cond.Group.clear();
    Options.SelAcc.clear();
    TLwDataSet* data = GetDataSet();
    // The key is taken before Reopen, while the old rows can still be read.
    SetKeyValue(data->RowValue(data->CurrentRow(), data->FieldIndex(QStringLiteral("code"))));
    Reopen();
    return true;
}

bool TGridObor::Operation(int code)
{
    if (code == kOpView)
        return Expand();
    return TAccReportWindow::Operation(code);
}

void TGridObor::OpenSubReport(int kind)
{
    const QString path = CurrentAccount();
    if (path.isEmpty())
        return;
    TAccReportWindow* window = nullptr;
    // The new windows get this window's parent and not the window itself, so closing the sheet
    // does not destroy them.
    if (kind == 0)
        window = new TGridProvAcc(parentWidget());
    else
        window = new TGridOborAcc(kind == 2, parentWidget());
    // The whole condition is copied first and narrowed afterwards. The group is cleared and groups
    // are switched off, so that the new report covers the one account.
    window->Cond = Cond;
    window->Cond.BaseAcc = path;
    window->Cond.Group.clear();
    window->Cond.GroupsAvailable = false;
    OpenAccReport(window);
}

void RegisterTrialBalanceCommands()
{
    // Each call of the command creates another window with its own condition and options.
    RegisterPayrollCommand(QStringLiteral("nBuhObor"), [](QWidget* main) { OpenAccReport(new TGridObor(main)); });
}
