/*
 * Runs a list window over a data set, from the rights check and filter to the closing. Execute
 * checks access, supplies the record and shows the window; Reopen closes the data set, prepares
 * the sort items, opens it and returns to the pending key. That key crosses the reopening in
 * keyValue_ and keyPending_. Rights decide which actions are visible, while the state of the rows
 * decides which are enabled. closeEvent and done call each other's work and share ending_, so that
 * one closing asks FormClose once.
 */
#include "libmain/forms/formdataset.h"

#include "libmain/comp/fldcontrols.h"
#include "libmain/comp/lwformini.h"
#include "libmain/comp/modalrunner.h"
#include "libmain/comp/validate.h"
#include "libmain/db/lwdatabase.h"
#include "libmain/db/lwdatabaselist.h"
#include "libmain/db/lwvirtualdatabase.h"
#include "libmain/db/queryutils.h"
#include "libmain/db/runquery.h"
#include "libmain/filter/dbflt.h"
#include "libmain/filter/fltinilist.h"
#include "libmain/forms/childformavto.h"
#include "libmain/forms/lwformlist.h"
#include "libmain/records/fldrec.h"
#include "libmain/records/tablerec.h"
#include "libmain/settings/lwinifile.h"
#include "libmain/util/numbers.h"
#include "libmain/util/variants.h"
#include "platform/dialogs.h"
#include "platform/variant.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QShowEvent>

// An action that was never tagged reads as 0, the same as a null one.
int ActionTag(const QAction* action)
{
    return action ? action->data().toInt() : 0;
}

void SetActionTag(QAction* action, int tag)
{
    if (action)
        action->setData(tag);
}

TFormDataSet::TFormDataSet(QWidget* parent)
    : QDialog(parent),
      query_(std::make_unique<TLwQuery>()),
      source_(new TLwDataSource(this)),
      formIni_(new TLwFormIni(this, false)),
      order_(std::make_unique<TSetOrder>(static_cast<const QObject*>(this), QStringLiteral("Order"))),
      flt_(new TDBFlt(this))
{
    flt_->setObjectName(QStringLiteral("Flt"));
    flt_->Title = QStringLiteral("Фильтр");
    flt_->SetAutoRead(false);
    flt_->SetCanSave(false);
    flt_->AllExpand = fexNone;
    setWindowTitle(QStringLiteral(" "));
    source_->SetDataSet(query_.get());
    // The list's actions follow the rows: enabled when the list is open,
    // has rows or moves.
    connect(source_, &TLwDataSource::opened, this, [this] { UpdateActions(true); });
    connect(source_, &TLwDataSource::closed, this, [this] { UpdateActions(true); });
    connect(source_, &TLwDataSource::dataChanged, this, [this] { UpdateActions(true); });
    connect(source_, &TLwDataSource::dataSetReplaced, this, [this] { UpdateActions(true); });
}

QString TFormDataSet::GetSubType() const
{
    return formIni_->SubType();
}

// The window settings and the sort order each keep the sub-type, so both are told; GetSubType
// reads it from the settings only.
void TFormDataSet::SetSubType(const QString& subType)
{
    formIni_->SetSubType(subType);
    order_->SetSubType(subType);
}

TFormDataSet::~TFormDataSet()
{
    // Free cards are children of the list and edit its record: they go
    // first, while the record is still there.
    ForgetCard();
    qDeleteAll(findChildren<TChildFormAvto*>(Qt::FindDirectChildrenOnly));
    // source_ is a child object and is destroyed after the members, query_ among them. Detaching
    // it here keeps it from pointing at a query that is gone.
    source_->SetDataSet(nullptr);
}

bool TFormDataSet::IsDataSetActive() const
{
    return GetDataSet() && GetDataSet()->Active();
}

bool TFormDataSet::HasRows() const
{
    return IsDataSetActive() && !GetDataSet()->IsEmpty();
}

int TFormDataSet::GetRecordCount() const
{
    return IsDataSetActive() ? GetDataSet()->RowCount() : 0;
}

void TFormDataSet::SetBaseCaption(const QString& caption)
{
    if (caption == baseCaption_)
        return;
    baseCaption_ = caption;
    UpdateCaption();
}

QString TFormDataSet::GetIniSection() const
{
    return QString::fromLatin1(metaObject()->className());
}

// The query's own database wins, then the one found under the query's database name, and last the
// current one.
TLwVirtualDatabase* TFormDataSet::GetDatabase() const
{
    if (TLwVirtualDatabase* d = query_->Database())
        return d;
    if (TLwVirtualDatabase* d = FindDatabase(query_->DatabaseName()))
        return d;
    return CurDatabase();
}

void TFormDataSet::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A spontaneous show comes from the window system, for instance when a minimized window is
    // restored, and must not run the set-up again.
    if (event->spontaneous())
        return;
    // A caption given before the first show is kept; otherwise the window title of that moment
    // becomes the base.
    if (!everShown_)
        baseCaption_ = baseCaption_.isEmpty() ? windowTitle() : baseCaption_;
    everShown_ = true;
    FormShow();
}

void TFormDataSet::FormShow()
{
    ShowSetup();
}

void TFormDataSet::ShowLegend()
{
    if (HasLegend())
        ShowLegendWindow(Legend, 50);
}

// Answers 0 when nothing was chosen: the window was already visible, opening was refused, the list
// is docked or a modeless child, or the run was cancelled. An accepted modal run answers the
// integer key, or 1 when the key does not fit an int; the full key is then in GetKeyValue.
int TFormDataSet::Execute()
{
    if (isVisible()) {
        BringToFront();
        return 0;
    }
    // Counting starts again, so AfterFirstOpen runs at the first opening of each new run and not
    // at later reopenings.
    openCount_ = 0;
    if (!CheckCanOpen())
        return 0;
    // A record set beforehand is used as it is; only a missing one is created, and then owned by
    // the list.
    if (!dataRec_) {
        ownedRec_ = CreateDataRecord();
        if (ownedRec_)
            SetDataRecord(ownedRec_.get());
    }
    // Comes after the record is in place: the names are taken from it, and SetKeyFieldName looks
    // up the field's type in it.
    if (keyFieldName_.isEmpty() && dataRec_)
        SetKeyFieldName(dataRec_->PrimaryFields());
    if (!isWindow()) {
        BeforeDockShow();
        show();
        // On a page that is not in front the list gets no show event yet,
        // but the card counts and checks its rows now.
        if (!isVisible())
            ShowSetup();
        return 0;
    }
    if (isMinimized())
        showNormal();
    if (IsChild) {
        show();
        raise();
        activateWindow();
        return 0;
    }
    const int answer = RunModal(*this);
    int result = 0;
    if (answer == QDialog::Accepted) {
        result = 1;
        // The key has to be read before the data set is closed below, since a closed set gives
        // only 0 or null.
        const QVariant key = ReadKeyFromDataSet();
        if (!nonIntegerKey_)
            result = key.toInt();
        SetKeyValue(key);
    }
    if (!KeepOpen)
        SetDataSetActive(false);
    return result;
}

// Rights come first, so a user without them is never asked for a filter. Only a top-level window
// deals with the filter; a cancelled one keeps the list from opening.
bool TFormDataSet::CheckCanOpen()
{
    if (!CanView()) {
        ShowMessage(QStringLiteral("Нет прав на просмотр"));
        return false;
    }
    if (IsTopLevel()) {
        // The filter's fields must be loaded before their count decides whether there is anything
        // to ask.
        InitFilter();
        if (StoreFiltered)
            if (TLwIniFile* ini = UserSettings())
                Filtered = ini->ReadBool(QStringLiteral("Filtered"), GetIniSection(), Filtered);
        // A filter without fields has nothing to ask: the list opens.
        if (Filtered && flt_->Count() > 0 && !AskFilter())
            return false;
    }
    UpdateMenus();
    return true;
}

void TFormDataSet::InitFilter()
{
    LoadFltConfig(flt_);
}

bool TFormDataSet::AskFilter()
{
    return flt_->Count() > 0 && ShowSettings(3);
}

// Returns to a row only when a key that is not blank was given to SetKeyValue beforehand, as
// BringToFront does for stale rows. Otherwise the row stays where the opening puts it.
void TFormDataSet::Reopen()
{
    Stale = false;
    if (IsDataSetActive())
        SetDataSetActive(false);
    PrepareOpen();
    if (!IsDataSetActive())
        SetDataSetActive(true);
    LocatePendingKey();
    DoAfterOpen();
    UpdateCaption();
}

void TFormDataSet::PrepareOpen()
{
    SetDataSetActive(false);
    PrepareQuery();
}

void TFormDataSet::PrepareQuery()
{
    BuildOrderItems();
}

// Does nothing without a data set or when it is already in the wanted state, so callers may close
// without asking first.
void TFormDataSet::SetDataSetActive(bool active)
{
    TLwDataSet* ds = GetDataSet();
    if (!ds || ds->Active() == active)
        return;
    auto* query = dynamic_cast<TLwQuery*>(ds);
    // A data set that is not a TLwQuery is switched directly; queries go through RunQuery,
    // RunQueryBatch and CloseQuery.
    if (!query) {
        ds->SetActive(active);
        if (active)
            ++openCount_;
    } else if (active) {
        if (RunInBatches)
            RunQueryBatch(query, true);
        else
            RunQuery(query, true);
        ++openCount_;
    } else {
        CloseQuery(query);
    }
    // The count, not a flag, marks the first opening, since Execute sets it back to 0.
    if (active && openCount_ == 1)
        AfterFirstOpen();
    UpdateActions(true);
}

void TFormDataSet::DoAfterOpen()
{
    if (OnAfterOpen)
        OnAfterOpen(this);
}

// A handler in OnShowAgain takes over completely: nothing is refreshed or raised here then.
void TFormDataSet::BringToFront()
{
    if (OnShowAgain) {
        OnShowAgain(this);
        return;
    }
    if (Stale) {
        // The key is taken while the old rows are still open, so that the Reopen below can come
        // back to the same row.
        SetKeyValue(ReadKeyFromDataSet());
        SetDataSetActive(false);
    }
    if (!IsDataSetActive())
        Reopen();
    if (IsTopLevel() && !isModal()) {
        if (isMinimized())
            showNormal();
        else
            show();
        raise();
        activateWindow();
    }
}

// A modeless window goes through closeEvent, a modal one through reject and done. Both ways reach
// FormClose, which can still refuse.
void TFormDataSet::CancelAndClose()
{
    setResult(QDialog::Rejected);
    if (!isModal())
        close();
    else
        reject();
}

QString TFormDataSet::GetWhere()
{
    return flt_->GetSql();
}

// The order held in order_ goes first; DefaultOrderBy serves when there are no sort items or they
// give nothing.
QString TFormDataSet::GetOrderBy()
{
    const QString order = order_->Count() > 0 ? order_->GetOrderBy() : QString();
    return order.isEmpty() ? DefaultOrderBy : order;
}

QString TFormDataSet::GetWhereClause()
{
    const QString where = GetWhere();
    return where.isEmpty() ? QString() : QStringLiteral("WHERE ") + where;
}

// WHERE has to stand before ORDER BY in SQL. An empty clause adds no line, so the query text never
// ends in a bare keyword.
void TFormDataSet::AppendWhereAndOrder(QStringList& lines)
{
    const QString where = GetWhereClause();
    if (!where.isEmpty())
        lines.append(where);
    const QString order = GetOrderByClause();
    if (!order.isEmpty())
        lines.append(order);
}

QString TFormDataSet::GetOrderByClause()
{
    const QString order = GetOrderBy();
    return order.isEmpty() ? QString() : QStringLiteral("ORDER BY ") + order;
}

void TFormDataSet::AddOrderItem(QStringList& items, const QString& title, const QString& field)
{
    items.append(title + u';' + field);
}

// Turns column definitions into sort items, using their first two parts: "Code; CODE" becomes
// "Code;CODE". A column without a field name cannot be sorted by and is left out.
void TFormDataSet::FillOrderFromColumns(QStringList& items)
{
    QStringList columns;
    GetColumnDefs(columns);
    for (const QString& line : columns) {
        const QStringList parts = line.split(u';');
        // A sort item is "title;field", as the sort order reads it.
        if (parts.size() > 1 && !parts[1].trimmed().isEmpty())
            AddOrderItem(items, parts[0].trimmed(), parts[1].trimmed());
    }
}

// The items are built once and then kept until OrderItemsPending is set again, so an ordinary
// reopening does not replace the fields in order_.
void TFormDataSet::BuildOrderItems()
{
    if (!OrderItemsPending)
        return;
    QStringList items;
    GetOrderItems(items);
    if (items.isEmpty())
        FillOrderFromColumns(items);
    order_->SetFields(items);
    OrderItemsPending = false;
}

// The key counts as non-integer when the names match no single field, when the field is of another
// kind, and also when it is 64 bits wide, since Execute can hand back only an int. The type is
// looked up in the record, so without one the flag keeps its value.
void TFormDataSet::SetKeyFieldName(const QString& names)
{
    keyFieldName_ = names;
    if (!dataRec_)
        return;
    TFldRec* field = dataRec_->FindField(names);
    if (!field || !field->IsIntegerKind() || field->DataType() == ftLargeint)
        nonIntegerKey_ = true;
}

// An integer key turns null into 0, while other keys keep null. Only a value that is not blank
// becomes pending, so passing VarNull() also calls off an earlier request.
void TFormDataSet::SetKeyValue(const QVariant& key)
{
    QVariant value = key.isValid() ? key : VarNull();
    if (!nonIntegerKey_ && VarIsNull(value))
        value = 0;
    keyValue_ = value;
    keyPending_ = !VarIsBlank(value);
}

QVariant TFormDataSet::GetKeyValue() const
{
    if (!nonIntegerKey_ && VarIsEmptyOrNull(keyValue_))
        return 0;
    return keyValue_;
}

// Moves to the stored key if the list is open, then forgets it whether or not the row was found,
// so a later reopening does not jump back to it.
void TFormDataSet::LocateKey()
{
    if (IsDataSetActive() && !keyFieldName_.isEmpty()) {
        QString fields = keyFieldName_;
        // Key names are kept with commas, but Locate is given semicolons: "A,B" becomes "A;B".
        fields.replace(u',', u';');
        GetDataSet()->Locate(fields, GetKeyValue(), GetLocateOptions());
    }
    SetKeyValue(VarNull());
}

void TFormDataSet::LocatePendingKey()
{
    if (!keyPending_)
        return;
    LocateKey();
    keyPending_ = false;
}

// An integer key gives 0 when there are no rows, the column is missing or its value is blank.
// Other keys give null without rows, and otherwise whatever FieldValues returns for all the key
// fields.
QVariant TFormDataSet::ReadKeyFromDataSet() const
{
    QVariant key = nonIntegerKey_ ? VarNull() : QVariant(0);
    if (keyFieldName_.isEmpty() || !HasRows())
        return key;
    const TLwDataSet* ds = GetDataSet();
    if (nonIntegerKey_)
        return ds->FieldValues(keyFieldName_, u',');
    const int column = ds->FieldIndex(keyFieldName_.trimmed());
    if (column < 0)
        return key;
    const QVariant value = ds->Value(column);
    return VarIsBlank(value) ? key : value;
}

// Uses the record's primary fields, which may differ from keyFieldName_, but takes their values
// from the current row. One field gives its plain value, several give a list in the order of the
// names; without rows or primary fields the list's own key is returned.
QVariant TFormDataSet::GetRowRecordKey() const
{
    QVariant key = ReadKeyFromDataSet();
    if (!HasRows() || !dataRec_ || dataRec_->PrimaryFields().isEmpty())
        return key;
    const TLwDataSet* ds = GetDataSet();
    QVariantList values;
    const QStringList names = dataRec_->PrimaryFields().split(u',', Qt::SkipEmptyParts);
    for (const QString& name : names) {
        const int column = ds->FieldIndex(name.trimmed());
        if (column >= 0)
            values.append(ds->Value(column));
    }
    if (names.size() == 1)
        return values.isEmpty() ? key : values.first();
    return values;
}

// Reads the record's values, unlike GetRowRecordKey, which reads the current row.
QVariant TFormDataSet::GetRecordKey() const
{
    if (!dataRec_ || dataRec_->PrimaryFields().isEmpty())
        return VarNull();
    return dataRec_->GetFieldValues(dataRec_->PrimaryFields(), QStringLiteral(","));
}

// Really moves the current row and leaves it there; PeekNeighbourKey is the way to ask without
// moving. With three rows, row 0 goes on to row 1 and row 2 goes back to row 1.
QVariant TFormDataSet::GetNeighbourKey()
{
    if (!IsDataSetActive())
        return nonIntegerKey_ ? VarNull() : QVariant(0);
    // The next row, or the previous one at the end; the only row stays.
    TLwDataSet* ds = GetDataSet();
    const int row = ds->CurrentRow();
    if (row >= 0 && row + 1 < ds->RowCount())
        ds->SetCurrentRow(row + 1);
    else if (row > 0)
        ds->SetCurrentRow(row - 1);
    return ReadKeyFromDataSet();
}

void TFormDataSet::SetFieldFormats(TLwDataSet* dataSet)
{
    if (auto* query = dynamic_cast<TLwQuery*>(dataSet)) {
        SetCurrencyDisplayFormat(*query, GetMoneyFormat());
        SetFloatDisplayFormat(*query, QStringLiteral("0.##########"));
    }
}

QString TFormDataSet::GetMoneyFormat() const
{
    return FormatMoneyDisplay();
}

QVariant TFormDataSet::PeekNeighbourKey()
{
    if (!IsDataSetActive())
        return GetNeighbourKey();
    TLwDataSet* ds = GetDataSet();
    const int row = ds->CurrentRow();
    const QVariant key = GetNeighbourKey();
    // The row is set back only if it moved, as a list with a single row has nothing to restore.
    if (ds->CurrentRow() != row)
        ds->SetCurrentRow(row);
    return key;
}

bool TFormDataSet::SyncKeyFromDataSet()
{
    SetKeyValue(ReadKeyFromDataSet());
    return true;
}

bool TFormDataSet::RereadRecord()
{
    try {
        dataRec_->Clear();
        dataRec_->FieldByName(keyFieldName_)->SetAsVariant(ReadKeyFromDataSet());
        if (dataRec_->Read())
            return true;
    } catch (...) {
    }
    ShowMessage(QStringLiteral("DataRec=nil"));
    return false;
}

QList<QAction*> TFormDataSet::GetActions() const
{
    return actions();
}

// The operations that rights can take away. Those not in this set, such as kOpSelect, stay
// available whatever the rights say.
TActionSet TFormDataSet::GetRightsOperations() const
{
    TActionSet set;
    for (int code : {kOpAdd, kOpChange, kOpDelete, kOpView, kOpPrint, kOpCopy, kOpExport})
        set.set(code);
    return set;
}

void TFormDataSet::SetRights(const TActionSet& rights)
{
    if (rights == rights_)
        return;
    rights_ = rights;
    ApplyRights();
}

void TFormDataSet::SetOperations(const TActionSet& operations)
{
    operations_ = operations;
    ApplyRights();
}

// Visibility is what counts here, so this must run before ApplyRights hides anything: an action
// hidden by then drops out of operations_ and later rights cannot bring it back.
void TFormDataSet::CollectOperations()
{
    operations_.reset();
    for (QAction* a : GetActions()) {
        const int code = TagOperation(ActionTag(a));
        if (code != 0 && a->isVisible() && !a->menu())
            operations_.set(code);
    }
}

void TFormDataSet::ApplyRights()
{
    // With the operations add, view and select and the right to view only, the first half keeps
    // view, the second keeps select, and add is hidden.
    const TActionSet allowed = (rights_ & operations_) | (operations_ & ~GetRightsOperations());
    for (QAction* a : GetActions())
        ApplyRightsTo(a, allowed);
}

// A submenu's own action is left as it is and only its items are judged, at any depth. An action
// with operation 0 is not touched.
void TFormDataSet::ApplyRightsTo(QAction* action, const TActionSet& allowed)
{
    if (action->menu()) {
        for (QAction* sub : action->menu()->actions())
            ApplyRightsTo(sub, allowed);
        return;
    }
    const int code = TagOperation(ActionTag(action));
    if (code != 0)
        EnableAction(action, allowed.test(code));
}

// Without a window list the window counts as the only one, which lets FormClose hide it for reuse.
bool TFormDataSet::IsOnlyInstance() const
{
    const TLwFormList* formList = GetFormList();
    return !formList || formList->IsOnlyInstance(this);
}

// Changes visibility, not the enabled state. That one belongs to UpdateActionState, so a change of
// rows cannot bring back an action that the rights have hidden.
void TFormDataSet::EnableAction(QAction* action, bool shown)
{
    if (action)
        action->setVisible(shown);
}

bool TFormDataSet::IsActionAvailable(QAction* action) const
{
    return ForcedAction || (action && action->isVisible() && action->isEnabled());
}

void TFormDataSet::UpdateActions(bool enabled)
{
    for (QAction* a : GetActions())
        UpdateActionState(a, enabled);
}

void TFormDataSet::UpdateActionsFor(const QList<QAction*>& actions, bool enabled)
{
    for (QAction* a : actions)
        UpdateActionState(a, enabled);
}

// Group 0 is left alone, group 1 needs an open list, group 9 needs nothing more, and the other
// groups need rows. In an open but empty list groups 1 and 9 are therefore enabled and group 2 is
// not.
void TFormDataSet::UpdateActionState(QAction* action, bool enabled)
{
    if (action->menu())
        for (QAction* sub : action->menu()->actions())
            UpdateActionState(sub, enabled);
    const int group = TagGroup(ActionTag(action));
    if (group == 0)
        return;
    bool state = enabled;
    if (group == 1)
        state = enabled && IsDataSetActive();
    else if (group != 9)
        state = enabled && HasRows();
    ActionStateChanging(action, state);
    action->setEnabled(state);
}

// Searches the actions in order and goes down into submenus; the first match wins. An action that
// carries a menu is never the answer itself.
QAction* TFormDataSet::FindActionByOperation(int code) const
{
    if (code == 0)
        return nullptr;
    std::function<QAction*(QAction*)> find = [&](QAction* a) -> QAction* {
        if (a->menu()) {
            for (QAction* sub : a->menu()->actions())
                if (QAction* found = find(sub))
                    return found;
            return nullptr;
        }
        return TagOperation(ActionTag(a)) == code ? a : nullptr;
    };
    for (QAction* a : GetActions())
        if (QAction* found = find(a))
            return found;
    return nullptr;
}

void TFormDataSet::SetDataRecord(TTableRec* rec)
{
    // The owned record passed back in is kept, as when Execute sets the one it has just created. A
    // different record frees the owned one, so pointers to it must not be used afterwards.
    if (ownedRec_ && ownedRec_.get() != rec)
        ownedRec_.reset();
    dataRec_ = rec;
}

QString TFormDataSet::GetTableName() const
{
    if (!TableName.isEmpty() || !dataRec_)
        return TableName;
    return dataRec_->TableName();
}

// Takes over the field's present value, or 0 when there is no record, no field name or no such
// field. SetMasterFieldName does the same, so the two may be called in either order.
void TFormDataSet::SetMasterRecord(TTableRec* rec)
{
    if (rec == masterRec_)
        return;
    masterRec_ = rec;
    TFldRec* field = masterRec_ && !masterFieldName_.isEmpty() ? masterRec_->FindField(masterFieldName_) : nullptr;
    SetMasterValue(field ? field->GetValue() : QVariant(0));
}

void TFormDataSet::SetMasterFieldName(const QString& name)
{
    if (name.compare(masterFieldName_, Qt::CaseInsensitive) == 0)
        return;
    masterFieldName_ = name;
    TFldRec* field = masterRec_ && !masterFieldName_.isEmpty() ? masterRec_->FindField(masterFieldName_) : nullptr;
    SetMasterValue(field ? field->GetValue() : QVariant(0));
}

void TFormDataSet::SetMasterValue(const QVariant& value)
{
    if (!VarEqual(masterValue_, value))
        masterValue_ = value;
}

// Reads the master field afresh each time, so edits in the master record show at once. The stored
// value serves only when the field cannot be reached.
QVariant TFormDataSet::GetMasterValue() const
{
    if (masterRec_ && !masterFieldName_.isEmpty())
        if (TFldRec* field = masterRec_->FindField(masterFieldName_))
            return field->GetValue();
    return masterValue_;
}

bool TFormDataSet::CanCloseMaster()
{
    if (!masterRec_)
        return true;
    if (operations_.test(kOpAdd) && operations_.test(kOpChange) && operations_.test(kOpCopy))
        return true;
    // When the container is to be checked first, its failure ends the check before the field
    // controls are looked at.
    if (ValidateContainerFirst && !ValidateContainer(this))
        return false;
    return ValidateFieldControls(this);
}

void TFormDataSet::Dock(QWidget* parent)
{
    // Qt::Widget makes the list an embedded page, so isWindow() is false and Execute takes its
    // docked path. setParent also hides the widget, which is why that path calls show again.
    setParent(parent, Qt::Widget);
    if (!parent)
        return;
    // A page of a card is neither chosen from nor closed on its own.
    EnableAction(FindActionByOperation(kOpSelect), false);
    if (auto* exit = findChild<QAction*>(QStringLiteral("BtnExit")))
        exit->setVisible(false);
    setGeometry(parent->contentsRect());
}

bool TFormDataSet::DoCanClose()
{
    bool answer = true;
    if (OnCanClose)
        OnCanClose(this, answer);
    return answer;
}

// FormClose may change the action: -1 refuses, 3 minimizes, 2 deletes the window, and anything
// else just closes it. The size is saved on every way except a refusal.
void TFormDataSet::closeEvent(QCloseEvent* event)
{
    int action = CloseAction;
    FormClose(action);
    switch (action) {
    case -1: // refused
        event->ignore();
        return;
    case 3:
        formIni_->SaveIfAutoSave();
        event->ignore();
        showMinimized();
        return;
    case 2:
        formIni_->SaveIfAutoSave();
        event->accept();
        // Deletion is put off because the window is still handling its own close event.
        deleteLater();
        return;
    default:
        formIni_->SaveIfAutoSave();
        if (ending_) {
            event->accept(); // done() ends the run with its own answer
        } else {
            // The dialog's close ends a modal run through done().
            ending_ = true;
            // QDialog::closeEvent calls reject, which comes back into done; with ending_ set, done
            // goes straight to QDialog::done and does not ask FormClose again.
            QDialog::closeEvent(event);
            ending_ = false;
        }
    }
}

void TFormDataSet::keyPressEvent(QKeyEvent* event)
{
    // Escape in a docked list is passed on to the parent, since QDialog would otherwise close the
    // page alone.
    if (!isWindow() && event->key() == Qt::Key_Escape) {
        event->ignore();
        return;
    }
    QDialog::keyPressEvent(event);
}

// Sends accept and reject through the same checks as the close box. A hidden window, or a closing
// already under way, skips them.
void TFormDataSet::done(int result)
{
    if (ending_ || !isVisible()) {
        QDialog::done(result);
        return;
    }
    ending_ = true;
    // The event starts out accepted. If closeEvent ignores it, on a refusal or when minimizing,
    // QDialog::done is not reached and a modal run goes on.
    QCloseEvent event;
    closeEvent(&event);
    ending_ = false;
    if (event.isAccepted())
        QDialog::done(result);
}

bool CloseChildWindows(QWidget* owner)
{
    // Windows the window list opened for this one first, then its own child
    // windows.
    if (TLwFormList* forms = GetFormList(); forms && !forms->CloseOwnedForms(owner))
        return false;
    // The list is taken first and held in QPointers, because closing a window or handling events
    // can delete it or others still waiting; their entries then read as null.
    const QList<QPointer<QWidget>> windows = [owner] {
        QList<QPointer<QWidget>> list;
        for (QWidget* w : owner->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (w->isWindow() && w->isVisible())
                list.append(w);
        return list;
    }();
    bool allClosed = true;
    for (const QPointer<QWidget>& w : windows) {
        if (!w)
            continue;
        w->close();
        QApplication::processEvents();
        // A window that stays open does not stop the loop: the rest are still asked to close, and
        // the answer is false.
        if (w && w->isVisible())
            allClosed = false;
    }
    return allClosed;
}

bool TFormDataSet::CloseOwnedWindows()
{
    // A card or list opened from this window is its child window.
    return CloseChildWindows(this);
}

// The owned windows are closed before anything else, so a refusal leaves the data set open and the
// list usable.
void TFormDataSet::FormClose(int& action)
{
    if (!CloseOwnedWindows()) {
        // A window opened from this one stays open: so does this one.
        action = -1;
        return;
    }
    // A modal run keeps its data set open here, because Execute still has to read the chosen key
    // and closes the set afterwards.
    if (IsChild && !KeepOpen)
        SetDataSetActive(false);
    // The only instance stays hidden for reuse.
    if (action == 2 && !AlwaysFree && IsOnlyInstance())
        action = 1;
}
