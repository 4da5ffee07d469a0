// The employee list's commands over many employees at once: batch tasks,
// the mass change, the calculation and the recalculation of accumulators.
#include "payroll/work/gui/gridempcard.h"

#include "libmain/comp/dmbmp.h"
#include "libmain/print/xlreports/gui/repcfg.h"

#include "payroll/core/payrollcommands.h"

#include "libmain/comp/lwdbgrid.h"
#include "libmain/comp/modalrunner.h"
#include "libmain/db/doclocks.h"
#include "libmain/db/lwdatabase.h"
#include "libmain/db/lwdatabaselist.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/runquery.h"
#include "libmain/forms/formdataset.h"
#include "libmain/refs/customref.h"
#include "libmain/refs/reflist.h"
#include "libmain/util/sqltext.h"
#include "payroll/core/payrollcommands.h"
#include "payroll/core/zpcurrent.h"
#include "payroll/core/zprights.h"
#include "payroll/core/zpsections.h"
#include "payroll/refs/coubranches.h"
#include "payroll/refs/zpplace.h"
#include "payroll/work/accumrecalc.h"
#include "payroll/work/empmasschange.h"
#include "payroll/work/gui/formadddoc.h"
#include "payroll/work/gui/formaddpac.h"
#include "payroll/work/gui/formclcflt.h"
#include "payroll/work/gui/formmovesel.h"
#include "payroll/work/gui/formwizmove.h"
#include "payroll/work/gui/monthpicker.h"
#include "platform/dialogs.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QScopeGuard>
#include <QToolBar>

namespace {

// What is said of a document this program has open for a change.
const QString kOpenHere = QStringLiteral("С этим документом вы уже работаете");

// The month the recalculation of accumulators started from last.
TDateTime& NakopStart()
{
    // One value for the whole program run, shared by every employee list. It is zero until a month
    // is first entered, and RecalcNakop then offers the calculation month.
    static TDateTime start;
    return start;
}

int KeyAt(TLwDataSet* data, int row)
{
    // Gives 0 when the list has no KeyEmp column, the same value that stands for no employee
    // elsewhere. The row must be a valid one; the callers see to that.
    const int column = data->FieldIndex(QStringLiteral("KeyEmp"));
    return column < 0 ? 0 : data->RowValue(row, column).toInt();
}

} // namespace

void TGridEmpCard::AddMassItems()
{
    auto* utils = MenuBar()->findChild<QMenu*>(QStringLiteral("nUtils"));
    // The first item is the anchor: the batch submenu, the mass change and a separator go before
    // it, in that order, while the recalculation is added at the end after a separator of its own.
    QAction* first = utils->actions().value(0);
    QMenu* pac = new QMenu(QStringLiteral("Добавление заданий пачкой"), utils);
    pac->setObjectName(QStringLiteral("nAddPac"));
    utils->insertMenu(first, pac);
    QAction* pacSel = pac->addAction(QStringLiteral("Для выделенных"));
    pacSel->setObjectName(QStringLiteral("nAddPacSel"));
    connect(pacSel, &QAction::triggered, this, [this] { AddPac(true); });
    QAction* pacAll = pac->addAction(QStringLiteral("По всем"));
    pacAll->setObjectName(QStringLiteral("nAddPacAll"));
    connect(pacAll, &QAction::triggered, this, [this] { AddPac(false); });
    QAction* moveSel = new QAction(QStringLiteral("Изменение выделенных"), utils);
    moveSel->setObjectName(QStringLiteral("nMoveSel"));
    utils->insertAction(first, moveSel);
    connect(moveSel, &QAction::triggered, this, [this] { MoveSel(); });
    utils->insertSeparator(first);
    utils->addSeparator();
    QAction* recalc = utils->addAction(QStringLiteral("Пересчет накопителей по выделенным"));
    recalc->setObjectName(QStringLiteral("nRecalcNakop"));
    connect(recalc, &QAction::triggered, this, [this] { RecalcNakop(); });
    // Batch tasks for the marked rows only while some are marked.
    connect(utils, &QMenu::aboutToShow, this,
            [this, pacSel, pacAll] { pacSel->setEnabled(pacAll->isEnabled() && !MarkedKeys().empty()); });

    // The pay slip in the workbook waits for the workbook reports.
    if (auto* prints = MenuBar()->findChild<QMenu*>(QStringLiteral("nPrintsMenu"))) {
        // An item whose command the reports register; without one it stays
        // disabled.
        const auto addCommand = [this, prints](QMenu* menu, const QString& caption, const QString& name) {
            QAction* item = menu->addAction(caption);
            item->setObjectName(name);
            // Availability is looked up each time the print menu opens, so a command registered
            // after this list was built is still found. The item's object name is the command's
            // name, so renaming one breaks the link.
            connect(prints, &QMenu::aboutToShow, item,
                    [item] { item->setEnabled(FindPayrollCommand(item->objectName()) != nullptr); });
            connect(item, &QAction::triggered, this, [this, item] {
                // The command is looked up again on the click, and a name nobody has registered
                // does nothing.
                if (const TPayrollCommand* command = FindPayrollCommand(item->objectName()))
                    (*command)(this);
            });
        };
        // The pay slips of the marked rows.
        addCommand(prints, QStringLiteral("Расчетного листка"), QStringLiteral("nRaschListok"));
        QAction* excel = prints->addAction(QStringLiteral("Расчетный листок в Excel"));
        excel->setObjectName(QStringLiteral("nRaschListokXL"));
        excel->setEnabled(false);
        // The certificates of the current employee: the reports register
        // their commands (an item with output kinds one per kind, its name
        // followed by the kind).
        static const struct {
            const char* name;
            const char16_t* caption;
            const char* kinds;
        } certificates[] = {
            {"nSrFoBol", u"Справка о среднем заработке для б/л", ""},
            {"nMonWgbk", u"Справка о заработной плате", "12"},
            {"nMidWgbk", u"Справка о среднем заработке", "12"},
            {"nSpravka", u"Карточка-справка", "123567"},
        };
        for (const auto& c : certificates) {
            const QString name = QString::fromLatin1(c.name);
            // An empty kinds string means a plain item whose name is the command itself, with no
            // submenu.
            if (!*c.kinds) {
                addCommand(prints, QString::fromUtf16(c.caption), name);
                continue;
            }
            QMenu* kinds = prints->addMenu(QString::fromUtf16(c.caption));
            kinds->setObjectName(name);
            // Each character is one output kind. For "nMonWgbk" with "12" the submenu gets the
            // commands nMonWgbk1 and nMonWgbk2, captioned for kinds 1 and 2.
            for (const char* kind = c.kinds; *kind; ++kind)
                addCommand(kinds, ReportKindCaption(*kind - '0'), name + QLatin1Char(*kind));
        }
        // The income-tax reports of the current employee.
        for (const auto& [name, caption] : {std::pair{"nDenSod", "Справки о денежном содержании"},
                                            std::pair{"nRepNalEmp", "Отчета по налогу на доходы по работнику"},
                                            std::pair{"nRepNalog", "Отчета по налогу на доходы"}}) {
            addCommand(prints, QString::fromUtf8(caption), QLatin1String(name));
        }
    }

    // "Приказ": any order for the current employee, a hiring too.
    QAction* order = new QAction(QStringLiteral("Приказ"), this);
    order->setObjectName(QStringLiteral("BtnOrder"));
    order->setToolTip(QStringLiteral("Добавить приказ"));
    DMBmp().SetItemImage(order, 51);
    SetActionTag(order, 2000);
    QAction* change = FindActionByOperation(kOpChange);
    const QList<QAction*> orderBar = ButtonBar()->actions();
    // The button goes right after the change button. If that is at position 2, the order is
    // inserted before item 3; when there is no item 3, or no change button, the pointer is null
    // and insertAction appends to the bar.
    const int changeAt = change ? int(orderBar.indexOf(change)) : -1;
    ButtonBar()->insertAction(changeAt >= 0 ? orderBar.value(changeAt + 1) : nullptr, order);
    connect(order, &QAction::triggered, this, [this] { AddOrder(); });

    QAction* calc = new QAction(QStringLiteral("Расчет"), this);
    calc->setObjectName(QStringLiteral("BtnCalcEmp"));
    calc->setToolTip(QStringLiteral("Расчет з/п за текущий период"));
    DMBmp().SetItemImage(calc, 6);
    // Hidden until Execute, which shows it by the calculation right and the kind of list.
    calc->setVisible(false);
    const QList<QAction*> bar = ButtonBar()->actions();
    QAction* filter = FindActionByOperation(kOpFilter);
    const int at = filter ? int(bar.indexOf(filter)) : -1;
    ButtonBar()->insertAction(at >= 0 ? bar.value(at + 1) : nullptr, calc);
    connect(calc, &QAction::triggered, this, [this] { CalcEmployees(); });
}

std::vector<int> TGridEmpCard::MarkedKeys() const
{
    std::vector<int> keys;
    TLwDataSet* data = GetDataSet();
    if (!data || !HasRows())
        return keys;
    // Going by rows gives the keys in list order, whatever order they were marked in; MarksInOrder
    // keeps the order of marking.
    for (int row = 0; row < data->RowCount(); ++row)
        if (Grid()->IsRowMarked(row))
            keys.push_back(KeyAt(data, row));
    return keys;
}

std::vector<int> TGridEmpCard::AllKeys() const
{
    std::vector<int> keys;
    TLwDataSet* data = GetDataSet();
    if (!data || !HasRows())
        return keys;
    for (int row = 0; row < data->RowCount(); ++row)
        keys.push_back(KeyAt(data, row));
    return keys;
}

int TGridEmpCard::CurrentKey() const
{
    TLwDataSet* data = GetDataSet();
    // Without a current row the answer is 0, which the commands below take as no employee.
    if (!data || !HasRows() || data->CurrentRow() < 0)
        return 0;
    return KeyAt(data, data->CurrentRow());
}

TCalcSelection TGridEmpCard::CalcRows() const
{
    // The keys are copied at the moment of the call, so later moves or marks in the list do not
    // change the selection.
    return TCalcSelection{CurrentKey(), MarkedKeys(), AllKeys()};
}

void TGridEmpCard::AddOrder()
{
    if (!IsActionAvailable(findChild<QAction*>(QStringLiteral("BtnOrder"))))
        return;
    // Key 0, an empty list, is let through, since a hiring needs no current employee. The variable
    // is not const because the dialog may put the key of a hired employee's new card into it.
    int key = CurrentKey();
    if (CardOpenHere(key))
        return;
    if (!ShowAddOrderDialog(key, true, this))
        return;
    // A hiring's new card is the row to stand on.
    if (key != 0)
        SetKeyValue(key);
    Reopen();
}

bool TGridEmpCard::CardOpenHere(int key) const
{
    if (key == 0 || !IsDocLockedHere(QStringLiteral("ZpEmp"), DocKeyText(key)))
        return false;
    ShowMessage(kOpenHere);
    return true;
}

void TGridEmpCard::TransferEmployee()
{
    if (!IsActionAvailable(MenuItem(QStringLiteral("nTransfer"))))
        return;
    const int key = CurrentKey();
    // Unlike an order, a transfer needs an existing employee, so key 0 ends it here.
    if (key == 0 || CardOpenHere(key))
        return;
    TCustomRef* places = RefByNumber(kZpPlaceSelRefNumber);
    // The reference object is not owned here and outlives this call, so its condition is kept to
    // be put back. The guard runs on each way out, an exception included, after the list has been
    // reopened.
    const QString fixed = places ? places->FixedWhere : QString();
    // The limit goes with the wizard, however it ends.
    const auto restore = qScopeGuard([places, fixed] {
        if (places)
            places->FixedWhere = fixed;
    });
    if (places && CurCou() != kRegionHeadCou) {
        QString where = fixed;
        // The branch limit is joined to the condition already there, not put in its place, so the
        // reference's own restriction still holds during the wizard.
        AppendAnd(where, places->AliasPrefix() + QStringLiteral("Reg<>") + SqlInt(kRegionHeadCou));
        places->FixedWhere = where;
    }
    RunTransferWizard(key, this);
    ReopenAtCurrent();
}

void TGridEmpCard::ReopenAtCurrent()
{
    // The key is set before Reopen so that the list comes back to the same employee though his row
    // number may have changed. With no current row the key is left alone.
    if (const int key = CurrentKey())
        SetKeyValue(key);
    Reopen();
}

void TGridEmpCard::AddPac(bool marked)
{
    // The marks are read now, before the dialog opens; what it works on is this copy.
    const std::vector<int> keys = marked ? MarkedKeys() : AllKeys();
    if (ShowAddPac(this, keys))
        ReopenAtCurrent();
}

void TGridEmpCard::MoveSel()
{
    if (!HasRows())
        return;
    TFormMoveSel dialog(this);
    // Both a cancelled dialog and an accepted one with nothing filled in end here, before any card
    // is locked.
    if (RunModal(dialog) != QDialog::Accepted || dialog.Change().IsEmptyChange())
        return;
    // The marked rows and the current one; rows of a branch the user may
    // not change stay as they are (the place is checked as they are written).
    TLwDataSet* data = GetDataSet();
    // Both columns are looked up once for the loop. Without Reg the branch is not checked, and
    // without Fio the messages carry an empty name.
    const int regColumn = data->FieldIndex(QStringLiteral("Reg"));
    const int fioColumn = data->FieldIndex(QStringLiteral("Fio"));
    // A card open for a change elsewhere is left to its user (his save would
    // undo this change unseen); the others stay locked while they change.
    TLwQuery lockQuery;
    QString user, workstation;
    CurrentLockIdentity(DataRec(), user, workstation);
    std::vector<int> keys;
    QStringList refused;
    for (int row = 0; row < data->RowCount(); ++row) {
        // The current row takes part even when it is not marked, so with no marks the change
        // applies to that one card.
        if (!Grid()->IsRowMarked(row) && row != data->CurrentRow())
            continue;
        if (regColumn >= 0 && !HasCouRight(data->RowValue(row, regColumn).toInt()))
            continue;
        const int key = KeyAt(data, row);
        const QString fio = fioColumn >= 0 ? data->RowValue(row, fioColumn).toString().trimmed() : QString();
        // A card open here stays as it is, and keeps its lock.
        if (IsDocLockedHere(QStringLiteral("ZpEmp"), DocKeyText(key))) {
            refused << fio + QStringLiteral("\r\n") + kOpenHere;
            continue;
        }
        // LockDoc takes these by reference and the refusal text below reads the holder from them.
        // Fresh copies for each row keep one row's holder from being passed as this user's
        // identity for the next.
        QString holder = user, station = workstation;
        TDateTime date;
        const TLockDocResult lock =
            LockDoc(&lockQuery, QStringLiteral("ZpEmp"), QString::number(key), QString(), true, holder, station, date);
        // Only a card locked by this call joins keys, and keys is both what gets changed and what
        // gets unlocked afterwards.
        if (lock == ldNotLocked)
            keys.push_back(key);
        else if (lock == ldLockedByOther)
            refused << LockedByText(fio, date, holder, station);
    }
    try {
        const TEmpMassChangeResult result = ApplyEmpMassChange(CurDatabase()->Connection(), keys, dialog.Change(),
                                                               ZpCurrent().CurPlaceCode, ZpCurrent().CurCalcMY);
        // Tasks and results of these employees may be held as well; the change reports them and
        // they join the same list of refusals.
        for (const TEmpMassHeldRow& held : result.Held) {
            const QString what =
                (held.Table.compare(QStringLiteral("ZpZdn"), Qt::CaseInsensitive) == 0 ? QStringLiteral("Задание")
                                                                                       : QStringLiteral("Результат"))
                + QStringLiteral(" кода %1: %2 %3").arg(held.NuCode).arg(held.TabNum, held.Fio);
            // A row held by this program gets the short text, since the holder is the user
            // himself; one held elsewhere names the user, the workstation and the time of the
            // lock.
            refused << (held.Here ? what + QStringLiteral("\r\n") + kOpenHere
                                  : LockedByText(what, held.LockDate, held.User, held.Workstation));
        }
    } catch (const std::exception& e) {
        // The error is shown and the method goes on, so that the locks taken above are still
        // released.
        ShowQueryError(e);
    }
    // Only the locks taken in the loop are released. A card that was already open here was left
    // out of keys, so it keeps its lock.
    for (int key : keys)
        UnlockDoc(&lockQuery, QStringLiteral("ZpEmp"), QString::number(key));
    // The refusals are gathered and shown in one message after the work, so no dialog waits for
    // the user while cards are locked.
    if (!refused.isEmpty())
        ShowMessage(refused.join(QStringLiteral("\r\n")));
    Grid()->ClearMarks();
    ReopenAtCurrent();
}

void TGridEmpCard::CalcEmployees()
{
    // The list is read again only when the dialog reports true; otherwise its rows and marks stay
    // as they were.
    if (SelectAndCalc(this, CalcRows()))
        ReopenAtCurrent();
}

void TGridEmpCard::RecalcNakop()
{
    if (!HasRows())
        return;
    const TDateTime calcMonth = ZpCurrent().CurCalcMY;
    // If the calculation month is May and March was entered last time, March is offered; on the
    // first call of the run it is May.
    TDateTime start = NakopStart().IsZero() ? calcMonth : NakopStart();
    if (!AskMonth(QStringLiteral("Введите начальный период"), start))
        return;
    // Stored before the check, so a month that is refused is still the one offered next time.
    NakopStart() = start;
    const QString refusal = AccumRecalcRefusal(start, calcMonth);
    if (!refusal.isEmpty()) {
        ShowMessage(refusal);
        return;
    }
    // With marks, only the marked employees are taken and the current one is not added, unlike in
    // MoveSel. Without marks the current one stands alone.
    std::vector<int> keys = MarkedKeys();
    if (keys.empty())
        keys.push_back(CurrentKey());
    QList<int> employees(keys.begin(), keys.end());
    TNUSection* nu = GetNUSection();
    // Without the section both lists of codes are empty and the recalculation still runs.
    const TMonthCarryCodes codes{nu ? nu->Codes(QStringLiteral("NextPeriodPSum")) : QList<int>(),
                                 nu ? nu->Codes(QStringLiteral("NextPeriodPDays")) : QList<int>()};
    TLwDatabase* db = CurDatabase();
    // The callback below lets events through during the work, so the list is disabled first;
    // otherwise the user could start another command in it before this one ends.
    setEnabled(false);
    try {
        RecalcAccumulatorsOver(db->Connection(), employees, start, calcMonth, ZpCurrent().CurPlaceCode, codes,
                               db->UserCode(), db->GetShortUserName(), [] {
                                   QApplication::processEvents();
                                   return false;
                               });
    } catch (const std::exception& e) {
        ShowQueryError(e);
    }
    // Reached after a failure too, since the error is caught above; without this the list would
    // stay disabled.
    setEnabled(true);
    ReopenAtCurrent();
}
