/*
 * Supplies the list and card windows for the books of income and deduction kinds, and registers
 * them by class name. A list passes each successful card on to the program-wide catalogue, which
 * then reads that kind again. The income card also holds a tick list of allowed deductions: the
 * list keeps the stored ticks and the unsaved changes apart, and the card writes the changes in
 * one transaction with the record. The two filter switches live in file-level variables, so the
 * next card opens with the same filter.
 */
#include "davoruz/core/gui/increfwindows.h"

#include "davoruz/core/inccatalogue.h"
#include "davoruz/core/increfs.h"
#include "libmain/comp/fldcombobox.h"
#include "libmain/comp/lwfldreflookup.h"
#include "libmain/comp/monthyearedit.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/lwvirtualdatabase.h"
#include "libmain/db/querycloser.h"
#include "libmain/db/runquery.h"
#include "libmain/records/fldrec.h"
#include "libmain/records/operationcodes.h"
#include "libmain/records/tablerec.h"
#include "libmain/refs/gui/refwindows.h"
#include "libmain/util/dates.h"
#include "libmain/util/periods.h"
#include "libmain/util/sqltext.h"
#include "payroll/refs/nuref.h"
#include "platform/pg/pgconnection.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QTabWidget>

namespace {

// The names of incomes and deductions are the tax code's own wordings, some
// of seventy letters: the name column takes what the rows need (the window
// widening as far as the screen allows), measured again at each opening.
void FitNamesWhole(TGridSpr& list)
{
    list.AutoWidthWanted = true;
    list.SetMaxColumnWidth(0);
}

// The catalogue's list of the kind is read again after a change of the book.
void ReloadIncKind(int kind)
{
    // Both lookups may answer null; there is then no list to refresh and the call does nothing.
    if (TIncCatalogue* catalogue = IncCatalogue())
        if (TIncType* list = catalogue->List(kind))
            list->Load();
}

// "Код Н/У": a lookup into the payroll codes with the code's name beside it.
TLwFldRefLookup* IncNuCodeRow(QWidget* parent, QGridLayout* grid, int row)
{
    auto* label = new QLabel(QStringLiteral("Код Н/У"), parent);
    auto* edit = new TLwFldRefLookup(parent);
    edit->setObjectName(QStringLiteral("ECode"));
    edit->SetSysNo(TNURef::kNumber);
    edit->SetFieldName(QStringLiteral("Code"));
    edit->setMaximumWidth(120);
    auto* name = new QLabel(parent);
    name->setObjectName(QStringLiteral("ECodeName"));
    // The label is handed to the lookup as its display, so the card needs no code of its own to
    // show the name.
    edit->SetDisplayControl(name);
    label->setBuddy(edit);
    grid->addWidget(label, row, 0);
    grid->addWidget(edit, row, 1);
    grid->addWidget(name, row, 2);
    return edit;
}

QGridLayout* IncRefGrid(QWidget* body)
{
    auto* grid = new QGridLayout;
    grid->setColumnStretch(2, 1);
    // takeAt passes ownership of the layout item to the caller, hence the delete. Just the spacers
    // at the very end are removed; the loop stops at the first item that is something else.
    if (auto* box = qobject_cast<QBoxLayout*>(body->layout())) {
        // The rows follow the name at once; the card's own stretch goes.
        while (box->count() > 0 && box->itemAt(box->count() - 1)->spacerItem())
            delete box->takeAt(box->count() - 1);
        box->addLayout(grid);
    }
    return grid;
}

// Kind (and, for a deduction, its first month) of a new row.
void SetNewIncKind(TFormRef& card, int kind)
{
    // Acts for an added or copied row alone, so a row being changed keeps the Kind it was read
    // with. Kind is the one field set here.
    TTableRec* rec = card.GetRec();
    if (!rec || (card.Mode() != kOpAdd && card.Mode() != kOpCopy))
        return;
    if (TFldRec* field = rec->FindField(QStringLiteral("Kind")))
        field->SetAsInteger(kind);
}

} // namespace

// --- lists ---

TGridIncRef::TGridIncRef(QWidget* parent) : TGridSpr(parent)
{
    setObjectName(QStringLiteral("GridIncRef"));
    FitNamesWhole(*this);
}

// The base handles the card's outcome first; the catalogue is read again just when the card
// reports success, so a cancelled card costs no query.
void TGridIncRef::AfterCard(bool result, int code)
{
    TGridSpr::AfterCard(result, code);
    if (result)
        ReloadIncKind(kIncKindIncome);
}

TGridDedRef::TGridDedRef(QWidget* parent) : TGridSpr(parent)
{
    setObjectName(QStringLiteral("GridDedRef"));
    FitNamesWhole(*this);
}

QString TGridDedRef::GetSelectSql()
{
    // The month name column is joined on with a comma, so the base's text has to end inside the
    // select list. A RegDate in March 2024 becomes the name of month 3, a space and 2024. An empty
    // RegDate gives NULL, since CASE finds no match and || with NULL is NULL.
    QString sql = TGridSpr::GetSelectSql();
    const auto* book = dynamic_cast<const TIncTypesRef*>(Book());
    if (!book || !book->HasRegDate())
        return sql;
    const QString column = book->AliasPrefix() + QStringLiteral("RegDate");
    QString months = QStringLiteral("CASE EXTRACT(MONTH FROM ") + column + u')';
    for (int month = 1; month <= 12; ++month)
        months += QStringLiteral(" WHEN ") + QString::number(month) + QStringLiteral(" THEN ")
                  + SqlQuoteStr(MonthName(month));
    months += QStringLiteral(" END");
    return sql + u',' + months + QStringLiteral("||' '||EXTRACT(YEAR FROM ") + column + QStringLiteral(")::int")
           + QStringLiteral(" RegDateName");
}

void TGridDedRef::GetColumnDefs(QStringList& lines)
{
    TGridSpr::GetColumnDefs(lines);
    // The test is the same as in GetSelectSql and must stay so: the column definition names
    // RegDateName, which the query returns under that condition alone.
    const auto* book = dynamic_cast<const TIncTypesRef*>(Book());
    if (book && book->HasRegDate())
        lines << QStringLiteral("Действует с;RegDateName;15");
}

void TGridDedRef::AfterCard(bool result, int code)
{
    TGridSpr::AfterCard(result, code);
    if (result)
        ReloadIncKind(kIncKindDeduction);
}

// --- allowed deductions ---

TGridIncTypeLst::TGridIncTypeLst(QWidget* parent) : QTableWidget(parent)
{
    setObjectName(QStringLiteral("GridIncTypeLst"));
    setColumnCount(3);
    setHorizontalHeaderLabels({QStringLiteral("Доп."), QStringLiteral("Код"), QStringLiteral("Наименование")});
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    verticalHeader()->hide();
    horizontalHeader()->setStretchLastSection(true);
    setColumnWidth(0, 40);
    setColumnWidth(1, 80);
    // A click on the tick toggles it; the item itself never edits.
    connect(this, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        // Column 0 carries both the tick and the deduction's key; changes in the text columns are
        // of no interest here.
        if (item->column() != 0 || signalsBlocked())
            return;
        const int code = item->data(Qt::UserRole).toInt();
        const bool shown = item->checkState() == Qt::Checked;
        // itemChanged comes for other changes of an item too, so the shown state is compared with
        // the kept one first. ToggleCurrent works on the current row, which is why the clicked row
        // is made current before the call.
        if (shown != IsTicked(code)) {
            setCurrentCell(item->row(), 0);
            ToggleCurrent();
        }
    });
}

bool TGridIncTypeLst::IsTicked(int code) const
{
    // A deduction counts as ticked when it was added now, or when it is stored and not taken away.
    // With 5 and 7 stored, 9 added and 7 removed, the answer is true for 5 and 9 and false for 7.
    return ticked_.contains(code) || (stored_.contains(code) && !unticked_.contains(code));
}

void TGridIncTypeLst::Load(int incKey)
{
    // Unsaved changes belong to one income. Loading the same key again, as every toggle and switch
    // change does, keeps them; another key drops them.
    if (incKey != incKey_) {
        ticked_.clear();
        unticked_.clear();
    }
    incKey_ = incKey;
    stored_ = AllowedDeductions(incKey);
    TLwQuery query;
    TQueryCloser closer(query);
    query.SetSql({QStringLiteral("SELECT Inc.IncKey,Inc.Shifr,Inc.Name FROM IncTypes Inc"),
                  QStringLiteral("WHERE Inc.Kind=") + QString::number(kIncKindDeduction)
                      + QStringLiteral(" AND COALESCE(Inc.Del,0)=0"),
                  QStringLiteral("ORDER BY Inc.Shifr,Inc.IncKey")});
    // Taken before the rows are cleared, because emptying the table loses the current row.
    const int keep = currentRow();
    // Building the rows sets check states, and each would otherwise come back through itemChanged
    // as if the user had clicked. The blocker lasts until the method returns, so setting the
    // current cell is quiet as well.
    const QSignalBlocker quiet(this);
    setRowCount(0);
    if (!TryRunQuery(&query, true))
        return;
    for (query.First(); !query.Eof(); query.Next()) {
        const int code = query.ValueAt(0).toInt();
        // The filter looks at the tick as it stands now, unsaved changes included. With only the
        // allowed rows shown, unticking a row therefore makes it leave the list at the reload.
        const bool ticked = IsTicked(code);
        // Both switches alike show every row.
        if (ShowChecked != ShowUnchecked && ticked != ShowChecked)
            continue;
        const int row = rowCount();
        insertRow(row);
        auto* tick = new QTableWidgetItem;
        tick->setData(Qt::UserRole, code);
        Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
        // Without this flag the tick is still drawn, but a click cannot change it.
        if (Editable)
            flags |= Qt::ItemIsUserCheckable;
        tick->setFlags(flags);
        tick->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
        setItem(row, 0, tick);
        for (int column : {1, 2}) {
            auto* cell = new QTableWidgetItem(query.ValueAt(column).toString().trimmed());
            cell->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
            setItem(row, column, cell);
        }
    }
    // The old position is kept as far as the new list allows: row 4 in a list of three rows
    // becomes row 2, and -1 becomes row 0.
    if (rowCount() > 0)
        setCurrentCell(std::clamp(keep, 0, rowCount() - 1), 0);
}

// Records just the difference from what is stored. Unticking stored 7 puts it into unticked_, and
// ticking it again takes it out; a deduction that is not stored goes in and out of ticked_ the
// same way. Toggling twice thus leaves nothing to write. The reload at the end redraws the tick
// and applies the filter.
void TGridIncTypeLst::ToggleCurrent()
{
    const int row = currentRow();
    if (!Editable || row < 0)
        return;
    const int code = item(row, 0)->data(Qt::UserRole).toInt();
    if (IsTicked(code)) {
        ticked_.remove(code);
        if (stored_.contains(code))
            unticked_.insert(code);
    } else {
        unticked_.remove(code);
        if (!stored_.contains(code))
            ticked_.insert(code);
    }
    Load(incKey_);
}

QSet<int> TGridIncTypeLst::AllTicked() const
{
    // Follows the same rule as IsTicked, but over whole sets and regardless of the filter: stored
    // 5 and 7, removed 7 and added 9 give 5 and 9.
    return (stored_ - unticked_) + ticked_;
}

// Clears the changes, so that a second save of the same card does not write them again, and takes
// the stored set afresh from the database.
void TGridIncTypeLst::Written(int incKey)
{
    ticked_.clear();
    unticked_.clear();
    incKey_ = incKey;
    stored_ = AllowedDeductions(incKey);
}

void TGridIncTypeLst::keyPressEvent(QKeyEvent* event)
{
    // Space is used up here and does not reach the table's own key handling; Space with a modifier
    // passes on like any other key.
    if (event->key() == Qt::Key_Space && event->modifiers() == Qt::NoModifier) {
        ToggleCurrent();
        return;
    }
    QTableWidget::keyPressEvent(event);
}

// --- income card ---

namespace {

// The switches keep their values for the program's run.
bool g_incShowChecked = true;
bool g_incShowUnchecked = false;

// The code of a book is typed in capitals.
void UpperCaseShifr(TFormRef& card)
{
    QLineEdit* edit = card.EShifr();
    // textEdited is sent for the user's typing and not for setText, so the correction does not
    // call this handler again.
    QObject::connect(edit, &QLineEdit::textEdited, edit, [edit](const QString& text) {
        if (text != text.toUpper())
            edit->setText(text.toUpper());
    });
}

} // namespace

TFormIncRef::TFormIncRef(QWidget* parent) : TFormRef(parent)
{
    setObjectName(QStringLiteral("FormIncRef"));
    UpperCaseShifr(*this);
    QGridLayout* grid = IncRefGrid(Body());
    eCode_ = IncNuCodeRow(Body(), grid, 0);
    pages_ = new QTabWidget(Body());
    pages_->setObjectName(QStringLiteral("Pages"));
    auto* page = new QWidget(pages_);
    page->setObjectName(QStringLiteral("PgDed"));
    auto* column = new QVBoxLayout(page);
    auto* switches = new QHBoxLayout;
    eChecked_ = new QCheckBox(QStringLiteral("Допустимые"), page);
    eChecked_->setObjectName(QStringLiteral("EChecked"));
    eUnChecked_ = new QCheckBox(QStringLiteral("Не допустимые"), page);
    eUnChecked_->setObjectName(QStringLiteral("EUnChecked"));
    switches->addWidget(eChecked_);
    switches->addWidget(eUnChecked_);
    switches->addStretch(1);
    column->addLayout(switches);
    dedList_ = new TGridIncTypeLst(page);
    column->addWidget(dedList_, 1);
    pages_->addTab(page, QStringLiteral("Допустимые вычеты"));
    // The pages take the free height that the card's removed stretch used to fill.
    if (auto* box = qobject_cast<QBoxLayout*>(Body()->layout()))
        box->addWidget(pages_, 1);
    // The boxes are set before their signals are connected. Otherwise setting the first would run
    // SwitchChanged, which would store the second box's still unset state over the remembered one.
    eChecked_->setChecked(g_incShowChecked);
    eUnChecked_->setChecked(g_incShowUnchecked);
    connect(eChecked_, &QCheckBox::toggled, this, [this] { SwitchChanged(); });
    connect(eUnChecked_, &QCheckBox::toggled, this, [this] { SwitchChanged(); });
    resize(520, 460);
}

void TFormIncRef::SwitchChanged()
{
    // Remembered for the next card as well as for this one. The reload uses the card's key, and
    // the list keeps its unsaved ticks as long as that key is the one it holds.
    g_incShowChecked = eChecked_->isChecked();
    g_incShowUnchecked = eUnChecked_->isChecked();
    dedList_->ShowChecked = g_incShowChecked;
    dedList_->ShowUnchecked = g_incShowUnchecked;
    dedList_->Load(GetKeyValue().toInt());
}

void TFormIncRef::SetupControls()
{
    TFormRef::SetupControls();
    LShifr()->setText(QStringLiteral("Код дохода"));
    LName()->setText(QStringLiteral("Название"));
    const int mode = Mode();
    // In any other mode, such as viewing, the ticks are shown but neither Space nor a click
    // changes them.
    dedList_->Editable = mode == kOpAdd || mode == kOpChange || mode == kOpCopy;
    dedList_->ShowChecked = g_incShowChecked;
    dedList_->ShowUnchecked = g_incShowUnchecked;
    // A copy starts from the ticks of the income it copies.
    dedList_->Load(mode == kOpAdd ? 0 : GetKeyValue().toInt());
}

// Kind goes into the record before the base's checks, so they see the row as it will be saved.
bool TFormIncRef::CanSave()
{
    SetNewIncKind(*this, kIncKindIncome);
    return TFormRef::CanSave();
}

bool TFormIncRef::ApplyRec(int state, TTableRec* rec)
{
    // A new income (also a copy) gets every tick shown; a stored one the
    // changes.
    const bool isNew = Mode() == kOpAdd || Mode() == kOpCopy;
    // A new income has no stored ticks under its own key, so a copy needs the full set. Copying an
    // income with 5 and 7, after removing 7 and adding 9, writes 5 and 9, with nothing to take
    // away. For a stored income just the difference goes out: add 9, remove 7.
    const QSet<int> ticked = isNew ? dedList_->AllTicked() : dedList_->Ticked();
    const QSet<int> unticked = isNew ? QSet<int>() : dedList_->Unticked();
    // With no ticks to write, or on a delete, the base does the whole job and no transaction is
    // opened here.
    if (!rec || state == kOpDelete || (ticked.isEmpty() && unticked.isEmpty()))
        return TFormRef::ApplyRec(state, rec);
    // Opened on the record's own connection, and the tick query below uses the same database, so
    // both writes fall into it. Each failure returns before Commit.
    PgTransaction transaction(rec->Query().Database()->Connection());
    if (!TFormRef::ApplyRec(state, rec))
        return false;
    // Read after the base has applied the row, so that the ticks go to the key the income was
    // saved under.
    const int incKey = rec->FieldByName(QStringLiteral("IncKey"))->GetAsInteger();
    TLwQuery query(rec->Query().Database());
    TQueryCloser closer(query);
    query.SetSql(AllowedDeductionsSql(incKey, ticked, unticked));
    if (!TryRunQuery(&query, false))
        return false;
    transaction.Commit();
    // Comes after Commit: if either write fails, the list still holds its changes and the user can
    // save again.
    dedList_->Written(incKey);
    return true;
}

// --- deduction card ---

TFormDedRef::TFormDedRef(QWidget* parent) : TFormRef(parent)
{
    setObjectName(QStringLiteral("FormDedRef"));
    UpperCaseShifr(*this);
    QGridLayout* grid = IncRefGrid(Body());
    eCode_ = IncNuCodeRow(Body(), grid, 0);
    auto* typeLabel = new QLabel(QStringLiteral("Тип"), Body());
    eSubKind_ = new TFldComboBox(Body());
    eSubKind_->setObjectName(QStringLiteral("ESubKind"));
    eSubKind_->SetFieldName(QStringLiteral("SubKind"));
    eSubKind_->SetIsNumeric(true);
    QStringList items;
    // Each choice is a text and its number joined by a semicolon. The text is what the user reads;
    // the number belongs to the numeric field SubKind.
    for (int type : DeductionTypes())
        items << DeductionTypeText(type) + u';' + QString::number(type);
    eSubKind_->SetChoiceList(items);
    // As many visible rows as there are types, so the drop-down needs no scrolling.
    eSubKind_->setMaxVisibleItems(int(items.size()));
    typeLabel->setBuddy(eSubKind_);
    grid->addWidget(typeLabel, 1, 0);
    grid->addWidget(eSubKind_, 1, 1, 1, 2);
    lRegDate_ = new QLabel(QStringLiteral("Действует с"), Body());
    lRegDate_->setObjectName(QStringLiteral("LRegDate"));
    eRegDate_ = new TMonthYearEdit(Body());
    eRegDate_->setObjectName(QStringLiteral("ERegDate"));
    eRegDate_->SetFldRecName(QStringLiteral("RegDate"));
    // The editor asks for a month and a year; day 1 completes the date, in step with the first day
    // of the month that SetupControls proposes.
    eRegDate_->SetDefaultDay(1);
    eRegDate_->SetLabelControl(lRegDate_);
    grid->addWidget(lRegDate_, 2, 0);
    grid->addWidget(eRegDate_, 2, 1, 1, 2);
    if (auto* box = qobject_cast<QBoxLayout*>(Body()->layout()))
        box->addStretch(1);
    resize(520, 220);
}

void TFormDedRef::SetupControls()
{
    TFormRef::SetupControls();
    LShifr()->setText(QStringLiteral("Код вычета"));
    LName()->setText(QStringLiteral("Название"));
    TTableRec* rec = GetRec();
    // FindField answers null where the record has no such field, and the missing field then
    // switches off everything about the month below.
    TFldRec* regDate = rec ? rec->FindField(QStringLiteral("RegDate")) : nullptr;
    // A catalogue without the month shows neither its label nor its editor.
    lRegDate_->setVisible(regDate != nullptr);
    eRegDate_->setVisible(regDate != nullptr);
    // Follows the visibility, so that a hidden editor does not demand a value.
    eRegDate_->Required = regDate != nullptr;
    // Just an added row with no month gets the current one; a copy keeps the month of its source.
    // The record is set on the editor again because the value arrived after the base had set the
    // controls up.
    if (regDate && Mode() == kOpAdd && regDate->IsNull()) {
        regDate->SetAsDateTime(FirstDayOfMonth(Today()));
        eRegDate_->SetRecord(rec);
    }
}

// Same order as on the income card: the kind first, then the base's checks.
bool TFormDedRef::CanSave()
{
    SetNewIncKind(*this, kIncKindDeduction);
    return TFormRef::CanSave();
}

void RegisterIncRefWindows()
{
    // Each name is paired with a factory that makes a new window under the given owner. The
    // strings are the keys of the registration, so renaming a class does not change them by
    // itself.
    RegisterRefListClass(QStringLiteral("TGridIncRef"),
                         [](QWidget* owner) -> TFormDataSet* { return new TGridIncRef(owner); });
    RegisterRefListClass(QStringLiteral("TGridDedRef"),
                         [](QWidget* owner) -> TFormDataSet* { return new TGridDedRef(owner); });
    RegisterRefCardClass(QStringLiteral("TFormIncRef"),
                         [](QWidget* owner) -> TFormRef* { return new TFormIncRef(owner); });
    RegisterRefCardClass(QStringLiteral("TFormDedRef"),
                         [](QWidget* owner) -> TFormRef* { return new TFormDedRef(owner); });
}
