/*
 * Builds two accounting reports, the operations of an account and its turnover by correspondent
 * account, each with a filter dialog and a menu variant. An accepted dialog fills Cond,
 * BuildReport makes the work table from it, SelectLines supplies the select that reads it back,
 * and SetFieldFormats turns raw codes into display text. DrillDown goes the other way: it rebuilds
 * from the current row and Cond the conditions that list the postings behind it. The two КБК
 * switches are static and so common to the windows of a report, while the period, account and
 * group live in each window's Cond. The menu variants copy these back to the report context once a
 * filter is accepted.
 */
#include "payroll/accounting/reports/gui/accountwindows.h"

#include "libmain/db/lwquery.h"
#include "libmain/util/sqltext.h"
#include "payroll/accounting/buhsection.h"
#include "payroll/accounting/buhsql.h"
#include "payroll/accounting/gui/postingsums.h"
#include "payroll/core/payrollcommands.h"
#include "payroll/refs/coubranches.h"

#include <QCheckBox>

namespace {

// The account of a report row as the accounting lists show it, with its
// КБК before and КОСГУ after when asked.
void ShowAccount(TLwQuery* query, const QString& field, const QString& cbc, const QString& cosgu, bool withCbc)
{
    // A select without this column is left alone, so the helper can be called before knowing which
    // fields the report returned.
    if (query->FindField(field) < 0)
        return;
    // The names and the switch are captured by value because the handler runs long after this call
    // returns. A later change of the switch shows only after SetFieldFormats has run again. The
    // КБК and КОСГУ are read from the same row, so the select has to carry both fields.
    query->SetOnGetText(field, [cbc, cosgu, withCbc](const TLwField& f, QString& text, bool) {
        const TLwQuery& data = f.DataSet();
        text = withCbc
                   ? AccFullNumber(data.FieldByName(cbc).AsString(), f.AsString(), data.FieldByName(cosgu).AsString())
                   : f.AsString();
    });
}

// Shows a RUZ code by its name. A null stays an empty cell; without that test it would be read as
// a number and formatted like a real code.
void ShowCouName(TLwQuery* query, const QString& field)
{
    if (query->FindField(field) < 0)
        return;
    query->SetOnGetText(field, [](const TLwField& f, QString& text, bool) {
        text = f.IsNull() ? QString() : FormatCouName(f.AsInteger());
    });
}

// The report context takes what a main window's accepted filter chose.
void WriteBackContext(const TAccReportCond& cond)
{
    // The RUZ and the sources are not copied here; the turnover report stores its sources itself
    // in AskFilter.
    TAccReportContext& context = AccReportContext();
    context.BegDate = cond.DateBeg;
    context.EndDate = cond.DateEnd;
    context.BaseAcc = cond.BaseAcc;
    context.AccGroup = cond.Group;
}

} // namespace

// --- dialogs ---

TFormFltBase::TFormFltBase(QWidget* parent) : TFormFltAcc(false, parent)
{
    setObjectName(QStringLiteral("FormFltBase"));
    // CheckAll reads this flag when the dialog is confirmed and drops the demand while a visible
    // group row holds a group.
    AccRequired = true;
    eWithCbc_ = new QCheckBox(QStringLiteral("Выводить КБК"));
    eWithCbc_->setObjectName(QStringLiteral("EWithCbc"));
    AddRow(QString(), eWithCbc_);
}

TFormFltDayOborAcc::TFormFltDayOborAcc(QWidget* parent) : TFormFltAcc(true, parent)
{
    setObjectName(QStringLiteral("FormFltDayOborAcc"));
    AccRequired = true;
    eByCbc_ = new QCheckBox(QStringLiteral("Расшифровывать по КБК"));
    eByCbc_->setObjectName(QStringLiteral("EByCbc"));
    // This works because the base was constructed with sources; without the box AddToSources would
    // leave the check box out of the dialog and without a parent.
    AddToSources(eByCbc_);
    eByBranch_ = new QCheckBox(QStringLiteral("Расшифровывать по RUZ"));
    eByBranch_->setObjectName(QStringLiteral("EByBranch"));
    AddRow(QString(), eByBranch_);
}

// --- operations by account ---

TGridProvAcc::TGridProvAcc(QWidget* parent) : TAccReportWindow(parent)
{
    setObjectName(QStringLiteral("GridProvAcc"));
    SetKeyFieldName(QStringLiteral("keyprov"));
    // A window opened with explicit values offers no groups.
    Cond.GroupsAvailable = false;
}

// The value lives in a function static, starts off and lasts until the program ends. The reference
// lets AskFilter assign through the call.
bool& TGridProvAcc::WithCbc()
{
    static bool on = false;
    return on;
}

QString TGridProvAcc::ReportTitle() const
{
    QString title = QStringLiteral("Ведомость операций по счету ");
    if (Cond.GroupsMode())
        title += Cond.Group;
    else
        title += Cond.BaseAcc;
    // The carriage return ends the heading's first line. TAccReportWindow::changeEvent folds it
    // into a space for the window title and keeps the broken form for the print.
    return title + u'\r';
}

// Cancelling returns before anything is copied, so Cond and the shared switch keep their former
// values. FilterAccepted comes last because its override reads the new Cond.
bool TGridProvAcc::AskFilter()
{
    TFormFltBase dialog(this);
    dialog.SetCond(Cond);
    dialog.EWithCbc()->setChecked(WithCbc());
    if (!RunFilterDialog(dialog))
        return false;
    dialog.GetCond(Cond);
    WithCbc() = dialog.EWithCbc()->isChecked();
    FilterAccepted();
    return true;
}

void TGridProvAcc::BuildReport(TLwQuery& query)
{
    BuildProvAcc(query, Cond);
}

QStringList TGridProvAcc::SelectLines() const
{
    return ProvAccSelect();
}

void TGridProvAcc::GetColumnDefs(QStringList& lines)
{
    // Base, Korr, BaseReg and KorrReg hold raw codes here; SetFieldFormats supplies the text shown
    // for them.
    lines = QStringList{QStringLiteral("Баз.счет;Base;9"),   QStringLiteral("Дата;DateReg;10"),
                        QStringLiteral("Рег.№;numdoc;10"),   QStringLiteral("Содержание операции;comm;42"),
                        QStringLiteral("Кор.счет;Korr;9"),   QStringLiteral("Дебет;DebSum;12"),
                        QStringLiteral("Кредит;CreSum;12"),  QStringLiteral("Баз.RUZ;BaseReg;12"),
                        QStringLiteral("Кор.RUZ;KorrReg;12")};
}

void TGridProvAcc::SetFieldFormats(TLwDataSet* dataSet)
{
    TAccReportWindow::SetFieldFormats(dataSet);
    // The text handlers are set through TLwQuery, so a data set of another kind keeps just the
    // base class's formats.
    auto* query = dynamic_cast<TLwQuery*>(dataSet);
    if (!query)
        return;
    ShowAccount(query, QStringLiteral("Base"), QStringLiteral("BaseCBC"), QStringLiteral("BaseCOSGU"), WithCbc());
    ShowAccount(query, QStringLiteral("Korr"), QStringLiteral("KorrCBC"), QStringLiteral("KorrCOSGU"), WithCbc());
    ShowCouName(query, QStringLiteral("BaseReg"));
    ShowCouName(query, QStringLiteral("KorrReg"));
}

void TGridProvAcc::DrillDown(const QString& field)
{
    Q_UNUSED(field);
    TLwDataSet* data = GetDataSet();
    const int row = data->CurrentRow();
    // Rows with another "no" are the balance rows, which stand for no single posting and open
    // nothing.
    if (data->RowValue(row, data->FieldIndex(QStringLiteral("no"))).toInt() != 1)
        return;
    TGridProvDblClick drill(parentWidget());
    drill.ExtraWhere = QStringLiteral("Prv.KeyProv=")
                       + SqlInt(data->RowValue(row, data->FieldIndex(QStringLiteral("keyprov"))).toInt());
    // The drill-down is a local object that goes when this method returns, so its list must run
    // modally inside Execute and not stay open as a child window.
    drill.List()->IsChild = false;
    drill.Execute();
}

TGridProvAccMain::TGridProvAccMain(QWidget* parent) : TGridProvAcc(parent)
{
    setObjectName(QStringLiteral("GridProvAccMain"));
}

int TGridProvAccMain::Execute()
{
    // Set before the base Execute, since the filter dialog decides from this value whether to show
    // the group row.
    Cond.GroupsAvailable = AccountGroupsAvailable();
    return TGridProvAcc::Execute();
}

void TGridProvAccMain::FilterAccepted()
{
    WriteBackContext(Cond);
}

// --- turnover by account ---

TGridOborAcc::TGridOborAcc(bool analytics, QWidget* parent) : TAccReportWindow(parent)
{
    setObjectName(QStringLiteral("GridOborAcc"));
    // The flag is fixed for the window's life and reaches the builder through Options; the filter
    // dialog does not offer it.
    Options.Analytics = analytics;
    Cond.GroupsAvailable = false;
}

// Unlike Options.ByBranch, which belongs to one window, this switch is common to the turnover
// windows and is copied into Options at each build.
bool& TGridOborAcc::ByCbc()
{
    static bool on = false;
    return on;
}

QString TGridOborAcc::ReportTitle() const
{
    QString title = QStringLiteral("Оборотная ведомость ");
    // With neither a group nor an account the title stays general and names no account.
    if (Cond.GroupsMode())
        title += QStringLiteral("по счету ") + Cond.Group;
    else if (!Cond.BaseAcc.isEmpty())
        title += QStringLiteral("по счету ") + Cond.BaseAcc;
    return title + u'\r';
}

bool TGridOborAcc::AskFilter()
{
    TFormFltDayOborAcc dialog(this);
    dialog.SetCond(Cond);
    dialog.EByCbc()->setChecked(ByCbc());
    dialog.EByBranch()->setChecked(Options.ByBranch);
    if (!RunFilterDialog(dialog))
        return false;
    dialog.GetCond(Cond);
    ByCbc() = dialog.EByCbc()->isChecked();
    Options.ByBranch = dialog.EByBranch()->isChecked();
    // The sources go to the context from any window of this report, while the period, account and
    // group go there only through the FilterAccepted override of the menu variant.
    AccReportContext().SrcFin = Cond.SrcFin;
    FilterAccepted();
    return true;
}

void TGridOborAcc::BuildReport(TLwQuery& query)
{
    // Taken anew at each build, so a switch changed in another turnover window counts here from
    // the next build on.
    Options.ByCbc = ByCbc();
    BuildOborAcc(query, Cond, Options);
}

QStringList TGridOborAcc::SelectLines() const
{
    return OborAccSelect();
}

void TGridOborAcc::GetColumnDefs(QStringList& lines)
{
    lines = QStringList{QStringLiteral("Кор.счет;korr;16"), QStringLiteral("Счет;comm;47"),
                        QStringLiteral("Дебет;debsum;17"), QStringLiteral("Кредит;cresum;17")};
}

void TGridOborAcc::SetFieldFormats(TLwDataSet* dataSet)
{
    TAccReportWindow::SetFieldFormats(dataSet);
    auto* query = dynamic_cast<TLwQuery*>(dataSet);
    if (!query || query->FindField(QStringLiteral("korr")) < 0)
        return;
    // A copy for the handler, so the indent follows the option as it was when the formats were
    // set.
    const bool byBranch = Options.ByBranch;
    // The tests go from the special rows to the general one: a row whose "no" is not 1 shows its
    // text as it is, then come account rows, then RUZ rows, and what remains is a КБК and КОСГУ
    // row. That last kind must stay at the end, as it has no test of its own.
    query->SetOnGetText(QStringLiteral("korr"), [byBranch](const TLwField& f, QString& text, bool) {
        const TLwQuery& data = f.DataSet();
        if (data.FieldByName(QStringLiteral("no")).AsInteger() != 1) {
            text = f.AsString();
            return;
        }
        if (data.FieldByName(QStringLiteral("IsAcc")).AsInteger() == 1) {
            text = AccFullNumber(QString(), f.AsString(), QString());
            return;
        }
        if (data.FieldByName(QStringLiteral("IsReg")).AsInteger() == 1) {
            const int reg = data.FieldByName(QStringLiteral("Reg")).AsInteger();
            // Code 0 gets its own wording because it gathers the turnover without a RUZ and has no
            // branch name to show.
            text = QStringLiteral("    ") + (reg == 0 ? QStringLiteral("0 - RUZ не определен") : FormatCouName(reg));
            return;
        }
        // The КБК and КОСГУ are joined without a separator, indented by four spaces in a report
        // broken down by RUZ and by two otherwise.
        text = (byBranch ? QStringLiteral("    ") : QStringLiteral("  "))
               + data.FieldByName(QStringLiteral("CBC")).AsString()
               + data.FieldByName(QStringLiteral("CosGU")).AsString();
    });
}

// Opens the postings behind a debit or credit amount. The base account or group goes on the
// clicked side and the correspondent on the opposite one, then the row's breakdown values and the
// report's own limits narrow the list.
void TGridOborAcc::DrillDown(const QString& field)
{
    const bool debit = field.compare(QStringLiteral("debsum"), Qt::CaseInsensitive) == 0;
    const bool credit = field.compare(QStringLiteral("cresum"), Qt::CaseInsensitive) == 0;
    TLwDataSet* data = GetDataSet();
    const int row = data->CurrentRow();
    // Returns the raw variant, so the tests below can tell a null, meaning the row is not split by
    // that value, from a 0 or an empty string, which are values to search for.
    const auto value = [&](const char* name) {
        return data->RowValue(row, data->FieldIndex(QString::fromLatin1(name)));
    };
    if ((!debit && !credit) || value("no").toInt() != 1)
        return;
    const QString korr = value("korr").toString().trimmed();
    TGridProvDblClick drill(parentWidget());
    drill.RegDateFrom = Cond.DateBeg;
    drill.RegDateTo = Cond.DateEnd;
    drill.CouCode = Cond.Reg;
    // Only one of base and group is filled, following the mode the report was built in.
    const QString base = Cond.GroupsMode() ? QString() : Cond.BaseAcc;
    const QString group = Cond.GroupsMode() ? Cond.Group : QString();
    // With base account 201 and correspondent 302, a debit amount lists postings with debit 201
    // and credit 302, and a credit amount those with debit 302 and credit 201. The sources always
    // go with the base side.
    if (debit) {
        drill.DebAcc = base;
        drill.DebGrp = group;
        drill.CreAcc = korr;
        drill.DebSrcFins = Cond.SrcFin;
    } else {
        drill.CreAcc = base;
        drill.CreGrp = group;
        drill.DebAcc = korr;
        drill.CreSrcFins = Cond.SrcFin;
    }
    // The correspondent's side of a RUZ or КБК row: its RUZ, its КБК (an
    // empty one is a posting without) and its КОСГУ.
    const QString side = debit ? QStringLiteral("Prv.Cre") : QStringLiteral("Prv.Deb");
    QString extra;
    // A debit click on a RUZ row with code 0 gives COALESCE(Prv.CreReg,0)=0, which finds postings
    // with a null RUZ as well as those storing 0. Account rows skip this, since they cover every
    // RUZ of the correspondent.
    if (!value("Reg").isNull() && value("IsAcc").toInt() == 0)
        extra = QStringLiteral("COALESCE(") + side + QStringLiteral("Reg,0)=") + SqlInt(value("Reg").toInt());
    if (value("IsAcc").toInt() == 0 && value("IsReg").toInt() == 0 && !value("CBC").isNull()) {
        AppendAnd(extra, QStringLiteral("COALESCE(") + side + QStringLiteral("CBC,'')=")
                             + SqlStr(value("CBC").toString().trimmed()));
        const QString cosgu = value("CosGU").toString().trimmed();
        if (debit)
            drill.SetCreCosgu(cosgu);
        else
            drill.SetDebCosgu(cosgu);
    }
    // The base side as the report took it: its RUZ and a posting of a
    // budget, so the list holds the postings the amount is made of.
    const QString baseSide = debit ? QStringLiteral("Prv.Deb") : QStringLiteral("Prv.Cre");
    // The mid(5) counts on the condition starting with a joiner of five characters, the length of
    // " AND ", because AppendAnd does the joining here. A change to that prefix would cut into the
    // condition itself.
    AppendAnd(extra, RptBudgetCond(Cond, QStringLiteral("Prv.BudCode")).mid(5));
    // This limits the base side's RUZ to the report's, whereas the condition built from the row's
    // Reg above concerns the correspondent's side.
    AppendAnd(extra, MakeCouWhere(QString(), Cond.Reg, nullptr, baseSide + QStringLiteral("Reg")));
    drill.ExtraWhere = extra;
    // The list is the drill-down's own: it runs modally and goes with it.
    drill.List()->IsChild = false;
    drill.Execute();
}

TGridOborAccMain::TGridOborAccMain(bool analytics, QWidget* parent) : TGridOborAcc(analytics, parent)
{
    setObjectName(QStringLiteral("GridOborAccMain"));
}

int TGridOborAccMain::Execute()
{
    // Has to precede the base Execute, because SetCond also drops the group text when groups are
    // not available.
    Cond.GroupsAvailable = AccountGroupsAvailable();
    return TGridOborAcc::Execute();
}

void TGridOborAccMain::FilterAccepted()
{
    WriteBackContext(Cond);
}

void RegisterAccountReportCommands()
{
    // Each command makes a new window, which takes its starting values from the context in its
    // constructor, and hands it to OpenAccReport, which sees to its deletion.
    RegisterPayrollCommand(QStringLiteral("nBuhProvAcc"),
                           [](QWidget* main) { OpenAccReport(new TGridProvAccMain(main)); });
    // The two turnover commands open the same window class and differ only in the analytics flag.
    RegisterPayrollCommand(QStringLiteral("nBuhAccObor0"),
                           [](QWidget* main) { OpenAccReport(new TGridOborAccMain(false, main)); });
    RegisterPayrollCommand(QStringLiteral("nBuhAccObor1"),
                           [](QWidget* main) { OpenAccReport(new TGridOborAccMain(true, main)); });
}
