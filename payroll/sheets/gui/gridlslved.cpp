/*
 * Lists payment sheet lines and pays them, puts them on deponent or undoes either. A zero sheet_
 * means lines of many sheets narrowed by two filters; a nonzero one, set through SetSheet, fixes
 * the list to that sheet and changes both the condition and the columns. The four buttons gather
 * line keys from the marks or the cursor and meet in Apply, which runs the operation, announces a
 * change and puts the cursor where work goes on. Button visibility follows the user's rights,
 * while the state of the paying buttons follows the current row.
 */
#include "payroll/sheets/gui/gridlslved.h"

#include "libmain/comp/listoperations.h"
#include "libmain/comp/lwdbgrid.h"
#include "libmain/data/dataset.h"
#include "libmain/data/datasource.h"
#include "libmain/db/lwdatabase.h"
#include "libmain/db/lwdatabaselist.h"
#include "libmain/db/lwquery.h"
#include "libmain/filter/dbflt.h"
#include "libmain/util/sqltext.h"
#include "payroll/core/payrollcommands.h"
#include "payroll/core/zpcurrent.h"
#include "payroll/refs/coubranches.h"
#include "payroll/refs/fltcou.h"
#include "payroll/refs/zpfilters.h"
#include "payroll/sheets/gui/sheetwidgets.h"
#include "payroll/sheets/lshvedfilter.h"
#include "payroll/sheets/lssection.h"
#include "payroll/sheets/sheetlist.h"
#include "payroll/work/wgbkarm.h"
#include "platform/dialogs.h"
#include "platform/variant.h"

#include <QAction>
#include <QMenu>
#include <QToolBar>

namespace {

bool CanChangeSheets()
{
    // An exception while asking for the right counts as a refusal, so the buttons stay hidden and
    // the list still opens.
    try {
        return GetLsSection()->CanChange();
    } catch (const std::exception&) {
        return false;
    }
}

// Both the query and the column list ask this, and they must get the same answer: the account
// column can be shown only if Emp.Account was selected.
bool HasAccounts()
{
    TWgbkArm* arm = GetWgbkArm();
    return arm && arm->HasEmpAccount();
}

} // namespace

TGridLSLVed::TGridLSLVed(QWidget* parent) : TGridTools(parent)
{
    setObjectName(QStringLiteral("GridLSLVed"));
    SetBaseCaption(QStringLiteral("Суммы платежных ведомостей"));
    setWindowTitle(BaseCaption());
    SetSubType(QStringLiteral("All"));
    SetKeyFieldName(QStringLiteral("ikey"));
    // Lines are neither added nor deleted here.
    filters_ = AddSheetLineFilters(*this);
    DefaultOrderBy = QStringLiteral("StrEmpCode, ikey");
    GetFilter()->Title = QStringLiteral("Фильтр строк платежных ведомостей");

    btnPay_ = AddSheetButton(*this, "BtnPay", QStringLiteral("Выплатить"), QStringLiteral("Выплатить"), false, 24);
    connect(btnPay_, &QAction::triggered, this, [this] { PayOrDeponent(true); });
    btnDep_ = AddSheetButton(*this, "BtnDep", QStringLiteral("На депонент"), QStringLiteral("Отправить на депонент"),
                             false, 62);
    connect(btnDep_, &QAction::triggered, this, [this] { PayOrDeponent(false); });
    btnDelPay_ = AddSheetButton(*this, "BtnDelPay", QStringLiteral("Убрать выплаты"), QStringLiteral("Убрать выплаты"),
                                false, 55);
    connect(btnDelPay_, &QAction::triggered, this, [this] { Undo(true); });
    btnDelDep_ = AddSheetButton(*this, "BtnDelDep", QStringLiteral("Убрать депонент"),
                                QStringLiteral("Убрать депонент"), false, 55);
    connect(btnDelDep_, &QAction::triggered, this, [this] { Undo(false); });
    AddGridStyleItem(*this);
    // Whether paying is possible depends on the closing date of the row under the cursor, so the
    // actions are worked out again on every move.
    connect(DataSource(), &TLwDataSource::scrolled, this, [this] { UpdateActions(true); });
}

// The query condition and the columns read sheet_ when they are built, so call this before the
// list is opened; a later call shows only once they are built again.
void TGridLSLVed::SetSheet(int sheetKey, const QString& number)
{
    sheet_ = sheetKey;
    SetSubType(QString());
    setWindowTitle(QStringLiteral("Ведомость № ") + number);
    // The sheet's own lines: neither filter applies.
    filters_.Sheet->SetIsOn(false);
    filters_.Emp->SetIsOn(false);
    TActionSet ops = GetOperations();
    ops.reset(kOpFilter);
    SetOperations(ops);
}

void TGridLSLVed::PrepareQuery()
{
    TGridTools::PrepareQuery();
    // The header is joined with an inner join, so a line without its sheet drops out. Employee,
    // place and region use outer joins, so a line stays in the list even when one of them is not
    // found.
    QStringList lines{
        QStringLiteral("SELECT"),
        QStringLiteral("  Lst.ikey, Lst.VedCode, Lst.EmpCode, Emp.TabNum, Emp.Fio StrEmpCode,")
            + (HasAccounts() ? QStringLiteral(" Emp.Account,") : QString()),
        QStringLiteral("  Lst.SalSum, Lst.PaySum, Lst.DepSum, Hdr.Comm, Hdr.VedNum, Hdr.VedPer, Hdr.VedDate,"
                       " Hdr.ClsDate,"),
        QStringLiteral("  Plc.Name PlcName, Reg.Name RegName"),
        QStringLiteral("FROM LSLPVed Lst"),
        QStringLiteral("LEFT OUTER JOIN ZpEmp Emp ON Emp.KeyEmp=Lst.EmpCode"),
        QStringLiteral("JOIN LSHPVed Hdr ON Hdr.VedKey=Lst.VedCode"),
        QStringLiteral("LEFT OUTER JOIN ZpPlace Plc ON Plc.KeyPlc=Hdr.Place"),
        QStringLiteral("LEFT OUTER JOIN LwReg Reg ON Reg.Id=Plc.Reg")};
    AppendWhereAndOrder(lines);
    qSelect()->SetSql(lines);
}

QString TGridLSLVed::GetWhere()
{
    // For a fixed sheet the base condition and both filters are bypassed altogether; the sheet key
    // is the whole condition.
    if (sheet_ != 0)
        return QStringLiteral("Lst.VedCode=") + SqlInt(sheet_);
    return filters_.Where(TGridTools::GetWhere());
}

void TGridLSLVed::GetColumnDefs(QStringList& lines)
{
    lines.clear();
    // The sheet's number, period and dates would be the same on every row of a single sheet, so
    // they are listed only when sheets are mixed.
    if (sheet_ == 0)
        lines << QStringLiteral("Номер;VedNum;7") << QStringLiteral("Период;VedPer;7")
              << QStringLiteral("От;VedDate;10") << QStringLiteral("Закрыта;ClsDate;10");
    lines << QStringLiteral("Таб.номер;TabNum;10") << QStringLiteral("ФИО;StrEmpCode;30")
          << QStringLiteral("К выплате;SalSum;14") << QStringLiteral("Выплачено;PaySum;14")
          << QStringLiteral("Депонент;DepSum;14") << QStringLiteral("Комментарий;Comm;15");
    if (CurCou() == kCityHeadCou)
        lines << QStringLiteral("Место;PlcName;20") << QStringLiteral("RUZ;RegName;15");
    if (HasAccounts())
        lines << QStringLiteral("Лиц.счет;Account;10");
}

void TGridLSLVed::GetOrderItems(QStringList& items)
{
    // Items are offered only while the order is empty, which keeps an existing order as it is.
    if (Order().Count() > 0)
        return;
    AddOrderItem(items, QStringLiteral("ФИО"), QStringLiteral("StrEmpCode, ikey"));
    AddOrderItem(items, QStringLiteral("Таб.номер"), SqlRightAlign(QStringLiteral("Emp.TabNum"), 10));
    AddOrderItem(items, QStringLiteral("Номер"), SqlRightAlign(QStringLiteral("Hdr.VedNum"), 10));
}

void TGridLSLVed::SetFieldFormats(TLwDataSet* dataSet)
{
    TGridTools::SetFieldFormats(dataSet);
    ShowMonthColumn(dataSet, QStringLiteral("VedPer"));
}

// UpdateMenus calls this as well, so the buttons are shown or hidden again whenever the menus are
// refreshed.
void TGridLSLVed::ApplyRights()
{
    TGridTools::ApplyRights();
    // The rights are applied while the list is being built, before the
    // buttons.
    const bool change = CanChangeSheets();
    for (QAction* button : {btnPay_, btnDep_, btnDelPay_, btnDelDep_})
        if (button)
            button->setVisible(change);
}

bool TGridLSLVed::CurrentOpen() const
{
    // A sheet is open while its closing date is empty or null. With no rows the answer is false,
    // which also keeps FieldValue from being asked without a current row.
    return HasRows() && VarIsEmptyOrNull(GetDataSet()->FieldValue(QStringLiteral("ClsDate")));
}

int TGridLSLVed::CurrentLine() const
{
    return HasRows() ? GetDataSet()->FieldValue(QStringLiteral("ikey")).toInt() : 0;
}

void TGridLSLVed::ActionStateChanging(QAction* action, bool& enabled)
{
    TGridTools::ActionStateChanging(action, enabled);
    // This can only take away what the base class allowed. The two undo buttons are not tied to
    // the current row, because they work on the marked lines or on all of them.
    if (enabled && (action == btnPay_ || action == btnDep_))
        enabled = CurrentOpen();
}

void TGridLSLVed::UpdateMenus()
{
    TGridTools::UpdateMenus();
    ApplyRights();
}

QList<int> TGridLSLVed::MarkedLines() const
{
    return MarkedValues(*this, QStringLiteral("ikey"));
}

void TGridLSLVed::PayOrDeponent(bool pay)
{
    if (!HasRows())
        return;
    QList<int> lines = MarkedLines();
    const bool currentOnly = lines.size() < 2;
    if (currentOnly)
        lines = {CurrentLine()};
    Apply(lines, int(pay ? TLineOperation::Pay : TLineOperation::Deponent), currentOnly);
}

void TGridLSLVed::Undo(bool pay)
{
    if (!HasRows())
        return;
    // Unlike PayOrDeponent, no marks here means the whole list shown, not the current line. The
    // rows are really marked, so the user sees what is being undone.
    if (Grid()->Marks().isEmpty())
        Grid()->MarkAllRows(false);
    Apply(MarkedLines(), int(pay ? TLineOperation::UndoPay : TLineOperation::UndoDeponent), false);
}

void TGridLSLVed::Apply(const QList<int>& lines, int operation, bool moveOn)
{
    TLwDatabase* db = CurDatabase();
    if (!db)
        return;
    // Stays 0 when the operation throws, so after the error message the list is not read again and
    // LinesChanged is not sent.
    int changed = 0;
    try {
        changed = ApplyLineOperation(db->Connection(), lines, TLineOperation(operation));
    } catch (const std::exception& e) {
        ShowError(QString::fromUtf8(e.what()));
    }
    // Repeated clicks walk down the list, one line each.
    QVariant key = CurrentLine();
    // The next key is taken before Reopen, while the row numbers still fit the loaded data. On row
    // 4 of 10 the next is 5 and its key is used; on row 9 the next would be 10, which is past the
    // end, so the cursor stays on the current line.
    if (moveOn) {
        TLwDataSet* data = GetDataSet();
        const int next = data->CurrentRow() + 1;
        if (next < data->RowCount())
            key = data->RowValue(next, data->FieldIndex(QStringLiteral("ikey")));
    }
    if (changed > 0) {
        emit LinesChanged();
        SetKeyValue(key);
        Reopen();
    } else if (moveOn) {
        // Nothing changed, so there is no need to read the list again: the cursor just steps on
        // within the loaded rows.
        SetKeyValue(key);
        GetDataSet()->Locate(QStringLiteral("ikey"), key, 0);
    }
    UpdateActions(true);
}

void ShowSheetLines(QWidget* mainForm)
{
    // A window fixed to one sheet has a nonzero Sheet() and is passed over, so it is never
    // mistaken for the general list. A null main form gives an empty search and a window without a
    // parent.
    for (TGridLSLVed* open : mainForm ? mainForm->findChildren<TGridLSLVed*>() : QList<TGridLSLVed*>())
        if (open->IsChild && open->Sheet() == 0) {
            open->BringToFront();
            return;
        }
    auto* list = new TGridLSLVed(mainForm);
    list->IsChild = true;
    // The window outlives this function, so it has to delete itself when closed.
    list->setAttribute(Qt::WA_DeleteOnClose);
    list->Execute();
}
