/*
 * Builds the employee list with its menus and the list of transferred employees derived from it,
 * and opens employee cards from the rows. The constructors create menus and buttons; Execute then
 * sets operations and visibility from the user's rights before the list is shown. Opening a card
 * goes through InitCardForm, which hooks its closing; CardClosing may then step to a neighbour and
 * start Operation, which leads back to InitCardForm. walkKeys_ and walking_ carry the walk from
 * one card to the next. The transfer list reuses this machinery and swaps the source table, the
 * key and the editing rules.
 */
#include "payroll/work/gui/gridempcard.h"

#include "libmain/arm/customarm.h"
#include "libmain/comp/listoperations.h"
#include "libmain/comp/lwdbgrid.h"
#include "libmain/data/dataset.h"
#include "libmain/db/lwdatabaselist.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/querycloser.h"
#include "libmain/db/runquery.h"
#include "libmain/filter/dbflt.h"
#include "libmain/filter/fltdate.h"
#include "libmain/forms/lwformlist.h"
#include "libmain/records/fldrec.h"
#include "libmain/records/tablerec.h"
#include "libmain/util/sqltext.h"
#include "payroll/core/payrollcommands.h"
#include "payroll/core/zpcurrent.h"
#include "payroll/core/zprights.h"
#include "payroll/refs/coubranches.h"
#include "payroll/refs/payrollsql.h"
#include "payroll/refs/zptablerecs.h"
#include "payroll/work/gui/empform.h"
#include "payroll/work/gui/empnotes.h"
#include "payroll/work/gui/formcalendzdn.h"
#include "payroll/work/gui/griddocs.h"
#include "payroll/work/gui/gridemprec.h"
#include "payroll/work/orderdocs.h"
#include "payroll/work/wgbkarm.h"

#include <algorithm>

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QTimer>

namespace {

bool CardImplementationStage()
{
    // The cast gives nullptr when the current arm is of another class or there is none; both count
    // as not being in the implementation stage.
    auto* arm = dynamic_cast<TWgbkArm*>(GetCustomArm());
    return arm && arm->IsImplementationStage();
}

QVariant CardValue(TLwDataSet* data, const char* field)
{
    // An invalid QVariant stands for no data set, no current row or no such field. Callers either
    // test isValid() or let toInt() turn it into 0.
    if (!data || data->CurrentRow() < 0)
        return QVariant();
    const int column = data->FieldIndex(QString::fromLatin1(field));
    return column < 0 ? QVariant() : data->RowValue(data->CurrentRow(), column);
}

// The row of the employee, -1 when the list does not show him.
int RowOfKey(const TLwDataSet& data, int key)
{
    const int column = data.FieldIndex(QStringLiteral("KeyEmp"));
    // Key 0 means no employee. It is refused before the search because a null KeyEmp also reads as
    // 0 and would match.
    if (column < 0 || key == 0)
        return -1;
    for (int row = 0; row < data.RowCount(); ++row)
        if (data.RowValue(row, column).toInt() == key)
            return row;
    return -1;
}

// The row the card's neighbour step leads to from the card's employee, -1
// at either end: through the employees marked when the walk began (in the
// order they were marked) when he is one of them, else through the list.
// The walk goes by keys, not rows: the list reads itself again when a card
// saves, which forgets the marks and may move the rows.
int NeighbourRow(const TLwDataSet& data, const std::vector<int>& walk, int here, int step)
{
    const auto at = std::find(walk.begin(), walk.end(), here);
    // A single mark is no walk, so the step then goes through the list. With walk {7, 3, 9}, here
    // 3 and step 1, next is 2 and the row of key 9 is returned; one more step gives 3, past the
    // end, so -1.
    if (walk.size() > 1 && at != walk.end()) {
        const auto next = (at - walk.begin()) + step;
        // The subtraction stays signed, so a step back from the first key gives -1 instead of
        // wrapping. A marked employee who has left the list also gives -1, from RowOfKey, and the
        // walk stops there.
        return next < 0 || next >= qsizetype(walk.size()) ? -1 : RowOfKey(data, walk[size_t(next)]);
    }
    // When the card's employee is not in the list, or the card was a new one (key 0), the step
    // counts from the current row. In a list of 10 rows, row 9 plus 1 is 10 and gives -1.
    const int from = RowOfKey(data, here);
    const int row = (from >= 0 ? from : data.CurrentRow()) + step;
    return row < 0 || row >= data.RowCount() ? -1 : row;
}

} // namespace

TGridEmpCard::TGridEmpCard(QWidget* parent) : TGridEmp(parent)
{
    setObjectName(QStringLiteral("GridEmpCard"));
    GetFilter()->Title = QStringLiteral("Фильтр работников");
    CardClass = CardClassOf<TEmpForm>();
    CardsNonModal = true;
    DocLocking = true;
    // A closed card is hidden and the list shows what it saved.
    CardCloseAction = 1;
    // This menu must exist, with its items in it, before AddMassItems runs: that method finds it
    // by the object name and inserts before its first action.
    auto* utils = MenuBar()->addMenu(QStringLiteral("Утилиты"));
    utils->setObjectName(QStringLiteral("nUtils"));
    QAction* transfer = utils->addAction(QStringLiteral("Перевод работника"));
    transfer->setObjectName(QStringLiteral("nTransfer"));
    connect(transfer, &QAction::triggered, this, [this] { TransferEmployee(); });
    QAction* moved = utils->addAction(QStringLiteral("Список переведенных"));
    moved->setObjectName(QStringLiteral("nMoveList"));
    connect(moved, &QAction::triggered, this, [this] {
        auto* list = new TGridEmpMove(this);
        list->setAttribute(Qt::WA_DeleteOnClose);
        list->setWindowFlag(Qt::Window, true);
        list->IsChild = true;
        list->Execute();
    });
    AddMassItems();
    AddInputMenu();
    // Whether a row may be changed depends on its own place and branch, so the actions are worked
    // out again on each move to another row.
    connect(DataSource(), &TLwDataSource::scrolled, this, [this] { UpdateActions(true); });
}

void TGridEmpCard::AddInputMenu()
{
    QMenu* input = MenuBar()->addMenu(QStringLiteral("Ввод"));
    input->setObjectName(QStringLiteral("nInput"));
    for (const int kind : {kDocTaskInput, kDocChangeChar}) {
        QAction* item = input->addAction(GetDocKindCaption(kind, false));
        item->setObjectName(QStringLiteral("nInputKind%1").arg(kind));
        // Item code 0 and the empty caption mark a list that belongs to no template; OpenDocList
        // then leaves the window's own caption alone.
        connect(item, &QAction::triggered, this, [this, kind] { OpenDocList(kind, 0, QString()); });
    }
    // The templates are read each time the menu opens: one item each.
    connect(input, &QMenu::aboutToShow, this, [this, input] {
        // The two fixed items have no templateId property, which reads as 0, so they stay.
        // actions() returns a copy of the list, so deleting an action, which also takes it out of
        // the menu, does not disturb the loop.
        for (QAction* old : input->actions())
            if (old->property("templateId").toInt() > 0)
                delete old;
        TLwQuery query(GetCurDatabaseName());
        // COALESCE counts a template whose Del is null as not deleted. The fields are read by
        // position below, so the order of the columns matters.
        RunQueryLines(
            &query, true,
            {QStringLiteral("SELECT ID, Name FROM ZpInpTempl"), QStringLiteral("WHERE COALESCE(Del,0)=0 ORDER BY ID")});
        TQueryCloser closer(query);
        for (query.First(); !query.Eof(); query.Next()) {
            const int id = query.Field(0).AsInteger();
            const QString caption = query.Field(1).AsString().trimmed();
            QAction* item = input->addAction(caption);
            item->setObjectName(QStringLiteral("nInpTempl%1").arg(id));
            item->setProperty("templateId", id);
            // The id and caption are captured by value, because the query that supplied them is
            // closed by the time the item is clicked.
            connect(item, &QAction::triggered, this,
                    [this, id, caption] { OpenDocList(kDocInputByTemplate, id, caption); });
        }
    });
}

void TGridEmpCard::OpenDocList(int kind, int itemCode, const QString& caption)
{
    // The list is a local object, so it lives only until Execute returns; nothing may keep a
    // pointer to it after that.
    TGridDocs list(this);
    list.setWindowFlag(Qt::Window, true);
    list.ItemCode = itemCode;
    list.SetKind(kind);
    if (!caption.isEmpty()) {
        list.SetBaseCaption(caption);
        list.setWindowTitle(caption);
    }
    // A document by template takes its employees from those the list shows.
    if (kind == kDocInputByTemplate)
        list.HostWhere = FilteredKeysCondition();
    list.Execute();
}

std::unique_ptr<TTableRec> TGridEmpCard::CreateDataRecord()
{
    return std::make_unique<TZpEmpRec>(GetCurDatabaseName());
}

TActionSet TGridEmpCard::ListOperations() const
{
    TActionSet ops;
    for (int op : {kOpView, kOpFilter, kOpSort})
        ops.set(op);
    // Without this right the set stays at view, filter and sort. With it comes change, and in the
    // implementation stage also add and delete.
    if (ZpRights().Value(TZpRights::TaskChange)) {
        ops.set(kOpChange);
        // Cards come from the admittance order; only while the payroll is
        // being set up are they added and removed by hand.
        if (CardImplementationStage()) {
            ops.set(kOpAdd);
            ops.set(kOpDelete);
        }
    }
    return ops;
}

int TGridEmpCard::Execute()
{
    // Operations and visibility are set here and not in the constructor: IsMoveList is set by the
    // derived constructor after the base one has run, and ListOperations is virtual, so only now
    // do both give the answer of the real class.
    SyncPlace();
    SetOperations(ListOperations());
    // The utilities are the task clerk's.
    if (auto* utils = MenuBar()->findChild<QMenu*>(QStringLiteral("nUtils")))
        utils->menuAction()->setVisible(!IsMoveList && ZpRights().Value(TZpRights::TaskChange));
    // The item sits inside the utilities menu, so a user needs both rights to reach it: TaskChange
    // for the menu and EmployeeCardChange for the item.
    if (QAction* transfer = MenuItem(QStringLiteral("nTransfer")))
        transfer->setVisible(ZpRights().Value(TZpRights::EmployeeCardChange));
    if (QAction* recalc = MenuItem(QStringLiteral("nRecalcNakop")))
        recalc->setVisible(!IsMoveList && ZpRights().Value(TZpRights::CalcRun));
    if (auto* calc = findChild<QAction*>(QStringLiteral("BtnCalcEmp")))
        calc->setVisible(!IsMoveList && ZpRights().Value(TZpRights::CalcRun));
    // "Приказ" goes with "Изменить".
    if (auto* order = findChild<QAction*>(QStringLiteral("BtnOrder")))
        order->setVisible(!IsMoveList && ListOperations().test(kOpChange));
    return TGridTools::Execute();
}

void TGridEmpCard::BeforeOperation(int& code, QVariant& key)
{
    // The base goes first because it takes code by reference and may change it; the test below
    // must see the final value.
    TGridEmp::BeforeOperation(code, key);
    // A new card gets the current place, the one CanEditRow demands of a row.
    if (code == kOpAdd && DataRec())
        DataRec()->FieldByName(QStringLiteral("Place"))->SetAsInteger(ZpCurrent().CurPlaceCode);
}

void TGridEmpCard::InitCardForm(int code, QDialog* card)
{
    if (auto* form = qobject_cast<TEmpForm*>(card)) {
        form->FromMoveList = IsMoveList;
        form->ShowNeighbourButtons = !IsMoveList;
        form->ListCalcMY = ZpCurrent().CurCalcMY;
        // Step 0 is what CardClosing takes for a plain close; the card sets another value to ask
        // for a neighbour.
        form->NeighbourStep = 0;
        // A card opened by the walk keeps the walk; any other starts one
        // over the rows marked now.
        if (!walking_)
            walkKeys_ = MarksInOrder();
        // The flag serves one card. Cards are not modal, so another may be opened by hand while
        // this one is still up, and that one must start a walk of its own.
        walking_ = false;
        const int here = code == kOpAdd ? 0 : CurrentKey();
        // The operation and the employee are captured by value now, since the list may stand on
        // another row when the card closes.
        form->OnClosing = [this, code, here](TChildFormAvto* closing) {
            CardClosing(qobject_cast<TEmpForm*>(closing), code, here);
        };
        // A return changes the row as a change does: the card locks it
        // before it opens.
        form->LockEnabled = DocLocking && code == kOpReturn;
    }
    TGridEmp::InitCardForm(code, card);
}

std::vector<int> TGridEmpCard::MarksInOrder() const
{
    std::vector<int> keys;
    const TLwDataSet* data = GetDataSet();
    if (!data)
        return keys;
    const int column = data->FieldIndex(QStringLiteral("KeyEmp"));
    if (column < 0)
        return keys;
    // Marks are bookmarks, not row numbers; one whose row can no longer be found gives a negative
    // row and is skipped. MarkedKeys differs in that it returns the keys in list order.
    for (const int mark : Grid()->Marks())
        if (const int row = data->BookmarkRow(mark); row >= 0)
            keys.push_back(data->RowValue(row, column).toInt());
    return keys;
}

void TGridEmpCard::CardClosing(TEmpForm* card, int code, int here)
{
    if (!card || card->NeighbourStep == 0)
        return;
    // The step is copied and cleared here, because the card must not be touched once the timer
    // fires.
    const int step = card->NeighbourStep;
    card->NeighbourStep = 0;
    // The list itself may be destroyed before the timer fires, so the lambda goes through a
    // guarded pointer.
    QPointer<TGridEmpCard> self(this);
    // The neighbour opens once this card has gone.
    QTimer::singleShot(0, this, [self, step, code, here] {
        if (!self)
            return;
        TLwDataSet* data = self->GetDataSet();
        if (!data)
            return;
        const int row = NeighbourRow(*data, self->walkKeys_, here, step);
        if (row < 0)
            return;
        // Operation works on the current row, so the move must come first. A viewed card is
        // followed by a viewed one; after a change, an addition or a return the next card opens
        // for a change.
        data->SetCurrentRow(row);
        self->walking_ = true;
        self->Operation(code == kOpView ? kOpView : kOpChange);
        // InitCardForm clears the flag when a card opens. It is cleared here as well for an
        // operation that ends without opening one; otherwise the next card opened by hand would go
        // on with the old walk.
        self->walking_ = false;
    });
}

bool TGridEmpCard::CanEditRow() const
{
    TLwDataSet* data = GetDataSet();
    const QVariant place = CardValue(data, "Place");
    // Without a Place value the place is not checked and the branch right alone decides. A missing
    // Reg is asked about as branch 0.
    if (place.isValid() && place.toInt() != ZpCurrent().CurPlaceCode)
        return false;
    return HasCouRight(CardValue(data, "Reg").toInt());
}

void TGridEmpCard::ActionStateChanging(QAction* action, bool& enabled)
{
    TGridEmp::ActionStateChanging(action, enabled);
    // This override can only take availability away: what the base has disabled stays disabled,
    // and an empty list keeps the base's answer.
    if (!enabled || !HasRows())
        return;
    const QString name = action->objectName();
    // CanEditRow is virtual, so in the transfer list, where BtnDelete is the "Вернуть" button, the
    // rule of the latest transfer applies. The batch items are judged by the current row too.
    if (name == QStringLiteral("BtnChange") || name == QStringLiteral("BtnDelete")
        || name == QStringLiteral("nTransfer") || name == QStringLiteral("nMoveSel")
        || name == QStringLiteral("nAddPacAll") || name == QStringLiteral("BtnOrder"))
        enabled = CanEditRow();
}

bool TGridEmpCard::DoAction(int code)
{
    // A return opens the card as the other operations do.
    if (code == kOpReturn)
        return IsActionAvailable(FindActionByOperation(code)) && Operation(code);
    return TGridEmp::DoAction(code);
}

// --- the transfer list ---

TGridEmpMove::TGridEmpMove(QWidget* parent, int historyKey) : TGridEmpCard(parent), historyKey_(historyKey)
{
    setObjectName(QStringLiteral("GridEmpMove"));
    IsMoveList = true;
    GetFilter()->Title = QStringLiteral("Фильтр переведенных работников");
    DefaultOrderBy = QStringLiteral("Emp.Fio,Emp.DateMove,Emp.ID");
    // An employee may have several transfers, so KeyEmp does not tell these rows apart; the
    // transfer's own ID does.
    SetKeyFieldName(QStringLiteral("ID"));
    // The base constructor has already built these menus for this list too, so they are hidden
    // here.
    for (const char* menu : {"nUtils", "nInput"})
        if (QAction* item = MenuItem(QString::fromLatin1(menu)))
            item->setVisible(false);
    // The delete button takes a transfer back instead.
    if (auto* back = findChild<QAction*>(QStringLiteral("BtnDelete"))) {
        back->setText(QStringLiteral("Вернуть"));
        back->setToolTip(QStringLiteral("Вернуть"));
        SetActionTag(back, 2000 + kOpReturn);
        // The connection made for deletion has to go, or one click would start both the deletion
        // and the return.
        disconnect(back, &QAction::triggered, this, nullptr);
        connect(back, &QAction::triggered, this, [this] {
            if (CommitActiveControl())
                RunAction(kOpReturn, false);
        });
    }
    if (historyKey_ != 0) {
        SetSubType(QStringLiteral("History"));
        // The whole history of the card, dismissed or not.
        FltBegDate()->SetIsOn(false);
    }
}

std::unique_ptr<TTableRec> TGridEmpMove::CreateDataRecord()
{
    return std::make_unique<TZpEmpMoveRec>(GetCurDatabaseName());
}

TActionSet TGridEmpMove::ListOperations() const
{
    TActionSet ops;
    for (int op : {kOpView, kOpSort})
        ops.set(op);
    // The history mode is for looking only: no filter, and no taking back of transfers.
    if (historyKey_ == 0) {
        ops.set(kOpFilter);
        if (ZpRights().Value(TZpRights::TaskChange))
            ops.set(kOpReturn);
    }
    return ops;
}

bool TGridEmpMove::CanEditRow() const
{
    if (!ZpRights().Value(TZpRights::EmployeeCardChange) || !TGridEmpCard::CanEditRow())
        return false;
    TLwDataSet* data = GetDataSet();
    // With transfers 4 and 9, of which 9 is the later, LastID is 9 in both rows and only row 9
    // passes.
    return CardValue(data, "ID").toInt() == CardValue(data, "LastID").toInt();
}

QString TGridEmpMove::GetWhere()
{
    QString where = TGridEmpCard::GetWhere();
    // The empty-card condition speaks of the card, which the history rows
    // do not carry.
    where.replace(QStringLiteral("Emp.IsEmpty"), QStringLiteral("Cur.IsEmpty"));
    // Emp is the transfer table here, so this keeps the transfers of one employee. It is added
    // after the replacement above, which rewrites the text of the base condition.
    if (historyKey_ != 0)
        AppendAnd(where, QStringLiteral("Emp.KeyEmp=") + SqlInt(historyKey_));
    return where;
}

QString TGridEmpMove::SourceTable() const
{
    return QStringLiteral("ZpEmpMove");
}

// The latest date decides first and the highest ID only among rows of that date. With ID 5 dated
// June and ID 8 dated May, LastID is 5.
QString TGridEmpMove::ExtraColumns() const
{
    // Only the latest transfer of an employee may be taken back.
    return QStringLiteral(", (SELECT MAX(m.ID) FROM ZpEmpMove m WHERE m.KeyEmp=Emp.KeyEmp AND m.DateMove="
                          "(SELECT MAX(d.DateMove) FROM ZpEmpMove d WHERE d.KeyEmp=Emp.KeyEmp)) AS LastID");
}

QStringList TGridEmpMove::ExtraJoins() const
{
    // Cur is the alias GetWhere redirects IsEmpty to, so the two must agree. The outer join keeps
    // transfers whose employee has no row in ZpEmp.
    return {QStringLiteral("LEFT OUTER JOIN ZpEmp Cur ON Cur.KeyEmp=Emp.KeyEmp")};
}

void TGridEmpMove::GetColumnDefs(QStringList& lines)
{
    TGridEmpCard::GetColumnDefs(lines);
    // The place is found by the exact text of the base's line. If that text changes, indexOf gives
    // -1 and the date becomes the first column.
    lines.insert(lines.indexOf(QStringLiteral("Пол;Sex;2")) + 1, QStringLiteral("Дата перев.;DateMove;10"));
}

void TGridEmpMove::UpdateCaption()
{
    setWindowTitle(QStringLiteral("Список переведенных работников"));
}

void OpenEmpList(QWidget* mainForm)
{
    TGridEmpCard* list = nullptr;
    if (TLwFormList* forms = GetFormList())
        forms->FindOrCreateForm(mainForm, 0, mainForm, false, list);
    // Reached with nullptr when there is no form list or it supplied no list; the window is then
    // made here, as a child of the main form.
    if (!list) {
        list = new TGridEmpCard(mainForm);
        list->setWindowFlag(Qt::Window, true);
    }
    // The card index stays open beside the main window.
    list->IsChild = true;
    list->Execute();
}

void RegisterEmpListCommands()
{
    RegisterPayrollCommand(QStringLiteral("nZpEmp"), [](QWidget* main) { OpenEmpList(main); });
    RegisterPayrollCommand(QStringLiteral("nZam"), [](QWidget* main) {
        auto* notes = new TGridZam(main);
        notes->setAttribute(Qt::WA_DeleteOnClose);
        notes->setWindowFlag(Qt::Window, true);
        notes->IsChild = true;
        notes->Execute();
    });
    TEmpForm::RegisterPage(TEmpForm::PageClnd, CalendZdnPageClass());
    // The history window gets no parent, so WA_DeleteOnClose is what frees it. A nonzero key puts
    // the list into its history mode.
    TGridEmpRec::HistoryHandler() = [](int keyEmp) {
        auto* history = new TGridEmpMove(nullptr, keyEmp);
        history->setAttribute(Qt::WA_DeleteOnClose);
        history->Execute();
    };
}
