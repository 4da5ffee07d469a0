/*
 * Shows the general ledger and its filter dialog: the user picks period, account, sources and RUZ,
 * the book is built, and the grid gets a debit and a credit column per journal, each only if it
 * holds amounts. AskFilter fills Cond and Options, BuildReport turns them into journals_ and
 * amountColumns_, and GetColumnDefs makes the columns from both. DrillDown finds the journal
 * through the number in the column's field name, so that number has a meaning only against the
 * journals_ of the last build. The ticked RUZ travel in regChoice_, which the dialog edits and
 * Cond points to.
 */
#include "payroll/accounting/reports/gui/mainbookwindow.h"

#include "libmain/comp/checklistcombo.h"
#include "libmain/db/lwquery.h"
#include "payroll/accounting/gui/postingsums.h"
#include "payroll/core/payrollcommands.h"
#include "payroll/refs/coubranches.h"
#include "payroll/refs/fltcou.h"

#include <QCheckBox>

TFormFltMBook::TFormFltMBook(QWidget* parent) : TFormFltAcc(true, parent)
{
    setObjectName(QStringLiteral("FormFltMBook"));
    SetBaseCaption(QStringLiteral("Фильтр (Главная книга)"));
    setWindowTitle(QStringLiteral("Фильтр (Главная книга)"));
    // The book's RUZ is the check list, not the family's single choice.
    EReg()->parentWidget()->hide();
    eRegList_ = new TCheckListCombo;
    eRegList_->setObjectName(QStringLiteral("ERegList"));
    eRegList_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    AddRow(QStringLiteral("RUZ"), eRegList_);
    eByBranch_ = new QCheckBox(QStringLiteral("Расшифровывать по RUZ"));
    eByBranch_->setObjectName(QStringLiteral("EByBranch"));
    AddRow(QString(), eByBranch_);
}

// Each line carries its RUZ code as item data, which GetRegChoice reads back, so the two methods
// match by code and not by position. Clearing first lets the list be filled again without doubled
// lines.
void TFormFltMBook::SetRegChoice(TFltCou* field)
{
    eRegList_->clear();
    if (field) {
        for (int i = 0; i < field->ItemCount(); ++i)
            eRegList_->AddCheckItem(field->GetItemName(i), field->GetItem(i).code, field->GetItem(i).checked);
    } else {
        eRegList_->AddCheckItem(FormatCouName(CurCou()), CurCou(), true);
    }
    eRegList_->setEnabled(field != nullptr);
}

void TFormFltMBook::GetRegChoice(TFltCou* field) const
{
    if (!field)
        return;
    for (int i = 0; i < eRegList_->count(); ++i)
        field->SetItemChecked(eRegList_->itemData(i).toInt(), eRegList_->IsItemChecked(i));
}

TGridMainBook::TGridMainBook(QWidget* parent) : TAccReportWindow(parent)
{
    setObjectName(QStringLiteral("GridMainBook"));
    SetKeyFieldName(QStringLiteral("Path"));
    // The field only carries the choice to the build: the report's rows
    // come from its work table, never through the window's filter.
    regChoice_ = AddCouBitsFilter(*GetFilter(), QStringLiteral("Reg"));
    // Cond points to the same field that AskFilter updates from the dialog, so new ticks reach the
    // build without another copy. The pointer is null for a user who has no choice of RUZ, and
    // code using it has to allow for that.
    Cond.RegChoice = regChoice_;
}

int TGridMainBook::Execute()
{
    // Set before the base class runs the window, because AskFilter hands Cond, with this flag in
    // it, to the dialog.
    Cond.GroupsAvailable = AccountGroupsAvailable();
    return TAccReportWindow::Execute();
}

QString TGridMainBook::ReportTitle() const
{
    return QStringLiteral("Главная книга ");
}

QString TGridMainBook::CaptionAfterPeriod() const
{
    // In groups mode the heading names the account group, otherwise the base account. With the
    // account 302 the caption ends in " по счету 302"; with a blank one nothing is added.
    const QString account = Cond.GroupsMode() ? Cond.Group.trimmed() : Cond.BaseAcc.trimmed();
    return account.isEmpty() ? QString() : QStringLiteral(" по счету ") + account;
}

bool TGridMainBook::AskFilter()
{
    TFormFltMBook dialog(this);
    // The sources come from the shared context on each call, so a choice made in another report
    // that stores them there shows up here.
    Cond.SrcFin = AccReportContext().SrcFin;
    dialog.SetCond(Cond);
    dialog.EByBranch()->setChecked(Options.ByBranch);
    dialog.SetRegChoice(regChoice_);
    const bool applied = RunFilterDialog(dialog);
    // The breakdown is what the dialog showed last, applied or not.
    Options.ByBranch = dialog.EByBranch()->isChecked();
    if (!applied)
        return false;
    dialog.GetCond(Cond);
    dialog.GetRegChoice(regChoice_);
    // Reached only after the dialog was applied. Period, account, group and sources become the
    // shared defaults of the reports; the RUZ choice and the breakdown stay with this window.
    TAccReportContext& context = AccReportContext();
    context.BegDate = Cond.DateBeg;
    context.EndDate = Cond.DateEnd;
    context.BaseAcc = Cond.BaseAcc;
    context.AccGroup = Cond.Group;
    context.SrcFin = Cond.SrcFin;
    return true;
}

void TGridMainBook::BuildReport(TLwQuery& query)
{
    // The columns depend on the journals and on which of them have amounts, so they cannot be kept
    // from one build to the next. The journals must be read before the build, which takes them as
    // input, and the amount columns after it, since they are looked up in what was built.
    SetRebuildColumns(true);
    journals_ = MainBookJournals(query, Cond.Plan);
    BuildMainBook(query, Cond, journals_, Options);
    amountColumns_ = MainBookAmountColumns(query, journals_.size());
}

QStringList TGridMainBook::SelectLines() const
{
    return MainBookSelect();
}

void TGridMainBook::GetColumnDefs(QStringList& lines)
{
    lines = QStringList{QStringLiteral("Счет;Path;15"), QStringLiteral("Название счета;Name;30"),
                        QStringLiteral("Дб Нач.сальдо;DbBeg;15"), QStringLiteral("Кр Нач.сальдо;CrBeg;15")};
    // A journal without turnover in the period shows no columns.
    for (int n = 1; n <= journals_.size(); ++n) {
        const QString shifr = journals_.at(n - 1).Shifr;
        // Field numbers start at 1 while the list starts at 0: journal n = 2 is journals_.at(1)
        // with the fields DbSum2 and CrSum2. The sides are tested separately, so a journal with
        // debit amounts only gets a single column.
        for (const QString& side : {QStringLiteral("Db"), QStringLiteral("Cr")}) {
            const QString field = side + QStringLiteral("Sum") + QString::number(n);
            if (amountColumns_.contains(field))
                lines << (side == QStringLiteral("Db") ? QStringLiteral("Дб ") : QStringLiteral("Кр ")) + shifr + u';'
                             + field + QStringLiteral(";15");
        }
    }
    lines << QStringLiteral("Дб Итого;DbObor;15") << QStringLiteral("Кр Итого;CrObor;15")
          << QStringLiteral("Дб Кон.сальдо;DbEnd;15") << QStringLiteral("Кр Кон.сальдо;CrEnd;15");
}

void TGridMainBook::SetFieldFormats(TLwDataSet* dataSet)
{
    TAccReportWindow::SetFieldFormats(dataSet);
    auto* query = dynamic_cast<TLwQuery*>(dataSet);
    if (!query || !Options.ByBranch)
        return;
    // A row with IsReg other than 0 is the breakdown of an account by RUZ. It shows no account
    // number, and its name column shows the RUZ, indented by two spaces under the account.
    const auto branchRow = [](const TLwField& f) {
        return f.DataSet().FieldByName(QStringLiteral("IsReg")).AsInteger() != 0;
    };
    query->SetOnGetText(QStringLiteral("Path"), [branchRow](const TLwField& f, QString& text, bool) {
        text = branchRow(f) ? QString() : f.AsString();
    });
    query->SetOnGetText(QStringLiteral("Name"), [branchRow](const TLwField& f, QString& text, bool) {
        if (!branchRow(f)) {
            text = f.AsString();
            return;
        }
        const int reg = f.DataSet().FieldByName(QStringLiteral("Reg")).AsInteger();
        text = reg == 0 ? QStringLiteral("  0 - RUZ не определен") : QStringLiteral("  ") + FormatCouName(reg);
    });
}

void TGridMainBook::DrillDown(const QString& field)
{
    // Only the journal amounts of an account row lead to postings.
    const bool debit = field.startsWith(QStringLiteral("DbSum"), Qt::CaseInsensitive);
    const bool credit = field.startsWith(QStringLiteral("CrSum"), Qt::CaseInsensitive);
    // The prefix is five characters long, so DbSum12 gives 12. Fields such as DbBeg or DbObor give
    // 0 here and also fail the prefix test, so a click on a balance or a total does nothing.
    const int n = field.mid(5).toInt();
    TLwDataSet* data = GetDataSet();
    const int row = data->CurrentRow();
    const QString path = data->RowValue(row, data->FieldIndex(QStringLiteral("Path"))).toString().trimmed();
    if ((!debit && !credit) || n < 1 || n > journals_.size() || path.isEmpty())
        return;
    TGridProvDblClick drill(parentWidget());
    drill.RegDateFrom = Cond.DateBeg;
    drill.RegDateTo = Cond.DateEnd;
    // Example without a choice field: if Cond.Reg is 5, the postings of RUZ 5 are listed from
    // either kind of row; if it is 0, a branch row uses its own RUZ and an account row sets no
    // single one.
    const int reg = data->RowValue(row, data->FieldIndex(QStringLiteral("Reg"))).toInt();
    const bool branchRow = data->RowValue(row, data->FieldIndex(QStringLiteral("IsReg"))).toInt() != 0;
    // With a choice of RUZ the account's row holds the checked ones (below),
    // a branch row its own.
    if (regChoice_)
        drill.CouCode = branchRow ? reg : 0;
    else
        drill.CouCode = Cond.Reg != 0 ? Cond.Reg : (branchRow ? reg : 0);
    drill.ZhoId = journals_.at(n - 1).Id;
    // The clicked side decides where the account goes, and the sources are applied to that same
    // side. The opposite side is left open, as a journal column sums over all correspondents.
    if (debit) {
        drill.DebAcc = path;
        drill.DebSrcFins = Cond.SrcFin;
    } else {
        drill.CreAcc = path;
        drill.CreSrcFins = Cond.SrcFin;
    }
    drill.ExtraWhere = RptBudgetCond(Cond, QStringLiteral("Prv.BudCode")).mid(5);
    // The account's amount counts the checked RUZ of its side only.
    if (regChoice_ && !branchRow)
        drill.ExtraWhere += MakeCouWhere(
            QStringLiteral(" AND"), 0, regChoice_,
            QStringLiteral("Prv.") + (debit ? QStringLiteral("Deb") : QStringLiteral("Cre")) + QStringLiteral("Reg"));
    drill.List()->IsChild = false;
    drill.Execute();
}

void RegisterMainBookCommands()
{
    RegisterPayrollCommand(QStringLiteral("nBuhMainBook"),
                           [](QWidget* main) { OpenAccReport(new TGridMainBook(main)); });
}
