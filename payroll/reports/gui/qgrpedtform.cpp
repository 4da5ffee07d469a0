/*
 * Edits a report's grouping through two mark lists shown side by side, one over the GrpFields and
 * one over the SumFields of the same TQGroups, with option boxes and layout buttons below.
 * SetGroups on the dialog has to come first: it sorts the items, takes the snapshots for
 * cancelling and binds both lists, which copy the items into table rows. User edits change the
 * rows, and AcceptMarks carries their order and ticks back to the items. Cancelling or reading a
 * layout goes the other way, changing the items first and then rebuilding the rows with
 * RefreshLists. The groups are held by plain pointer and not deleted here, so they must outlive
 * the binding.
 */
#include "payroll/reports/gui/qgrpedtform.h"

#include "libmain/comp/listoperations.h"
#include "libmain/comp/lwdbgrid.h"
#include "libmain/comp/modalrunner.h"
#include "libmain/forms/formstring.h"
#include "libmain/memtable/mtable.h"
#include "libmain/settings/lwinifile.h"
#include "libmain/settings/lwsqlinifile.h"
#include "payroll/reports/qgroups.h"

#include <QAction>
#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QMenuBar>
#include <QSplitter>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

const QString kTicked = QStringLiteral("*");
const QString kClear = QStringLiteral(" ");

// Only an exact "*" counts as ticked; a null value turns into an empty string and so reads as off,
// just like kClear.
bool IsTicked(const QVariant& value)
{
    return value.toString() == kTicked;
}

} // namespace

// Replaces the table's fields with a set of its own, so RebindFields has to run before the base
// class's field accessors are used on them. Sid and FieldName stay hidden: Sid keeps the item's
// index at loading time, which goes stale after a move, while FieldName is the key that leads a
// row back to its item.
TGridGrpEdt::TGridGrpEdt(QWidget* parent) : TGridMTMark(parent)
{
    MenuBar()->hide();
    TMTable* table = MTable();
    table->ClearFields();
    table->AddField(QStringLiteral("Sid"), TFieldType::ftInteger)->SetVisible(false);
    TMTableField* mark = table->AddField(QStringLiteral("Mark"), TFieldType::ftString, 1);
    mark->SetDisplayLabel(QStringLiteral(" "));
    mark->SetDisplayWidth(3);
    TMTableField* caption = table->AddField(QStringLiteral("Caption"), TFieldType::ftString, 255);
    caption->SetDisplayWidth(20);
    fieldName_ = table->AddField(QStringLiteral("FieldName"), TFieldType::ftString, 255);
    fieldName_->SetVisible(false);
    RebindFields();
    SetMaxColumnWidth(0);
    // The list is applied by the editor, not by its own button.
    Button(QStringLiteral("BtnSelect"))->setVisible(false);
    QToolBar* bar = ButtonBar();
    auto add = [this, bar](const char* name, const QString& caption, const QString& hint, bool on) {
        auto* action = new QAction(caption, this);
        action->setObjectName(QLatin1String(name));
        action->setToolTip(hint);
        addAction(action);
        bar->addAction(action);
        // SetAllMark is virtual, so in the grouping list these two buttons also set the subtotal
        // column.
        connect(action, &QAction::triggered, this, [this, on] { SetAllMark(on); });
    };
    add("BtnAllOn", QStringLiteral("Все вкл"), QStringLiteral("Все включить"), true);
    add("BtnAllOff", QStringLiteral("Все выкл"), QStringLiteral("Все выключить"), false);
}

void TGridGrpEdt::SetGroups(TQGroups* groups)
{
    groups_ = groups;
    ClearRows();
    if (groups_)
        FillTable();
}

// Zero while no groups are bound, so loops over the items simply do not run.
int TGridGrpEdt::ItemCount() const
{
    if (!groups_)
        return 0;
    return Grouped() ? groups_->GrpFields.Count() : groups_->SumFields.Count();
}

// Does not check groups_, so call it only while bound and with i below ItemCount(). The pointer
// leads into the collection itself; AcceptMarks fetches it after Move, once the item stands in its
// final place.
TQGrpField* TGridGrpEdt::Item(int i) const
{
    if (Grouped())
        return &groups_->GrpFields[i];
    return &groups_->SumFields[i];
}

// Appends a row per item in collection order, so right after loading the row number equals the
// item index. Without groups or an active table nothing is added.
void TGridGrpEdt::LoadRows()
{
    TMTable* table = MTable();
    if (!groups_ || !table->Active())
        return;
    for (int i = 0; i < ItemCount(); ++i) {
        const TQGrpField* item = Item(i);
        table->Append();
        MTableSid()->SetValue(i);
        MTableMark()->SetValue(item->Visible ? kTicked : kClear);
        MTableCaption()->SetValue(item->Title);
        fieldName_->SetValue(item->FieldName);
        table->Post();
    }
}

// Rebuilds the collection's order from the rows by placing one item at a time at the front of the
// part not yet placed. With items A, B, C and rows C, A, B, the first row finds C at 2 and moves
// it to 0, giving C, A, B; the next rows find A at 1 and B at 2, already in place. Items without a
// row end up behind the placed ones and keep their Visible value.
void TGridGrpEdt::AcceptMarks()
{
    TMTable* table = MTable();
    if (!groups_ || !table->Active())
        return;
    const int nameColumn = fieldName_->Index();
    const int markColumn = MTableMark()->Index();
    int position = 0;
    for (int row = 0; row < table->RowCount(); ++row) {
        const QString name = table->RowValue(row, nameColumn).toString();
        int found = -1;
        // The search starts at position, past the items already placed, so two rows with the same
        // field name take two different items instead of the same one twice. Case is ignored.
        for (int i = position; i < ItemCount() && found < 0; ++i)
            if (Item(i)->FieldName.compare(name, Qt::CaseInsensitive) == 0)
                found = i;
        // A row that matches no item is skipped without advancing position, so it leaves no gap in
        // the order.
        if (found < 0)
            continue;
        if (Grouped())
            groups_->GrpFields.Move(found, position);
        else
            groups_->SumFields.Move(found, position);
        // After the move the row's item stands at position; the increment then closes that place
        // for the following rows.
        TQGrpField* item = Item(position++);
        item->Visible = IsTicked(table->RowValue(row, markColumn));
    }
}

// The base class moves only the table row; accepting at once gives the collection the same order.
void TGridGrpEdt::MoveRow(int distance, bool moveCurrent)
{
    TGridMTMark::MoveRow(distance, moveCurrent);
    AcceptMarks();
}

void TGridGrpEdt::ToggleMark(int field)
{
    TGridMTMark::ToggleMark(field);
    AcceptMarks();
}

// Writes the mark into all rows first and accepts once at the end, so the items are not reordered
// and updated again for each row.
void TGridGrpEdt::SetAllMark(bool on)
{
    TMTable* table = MTable();
    if (!table->Active())
        return;
    for (int row = 0; row < table->RowCount(); ++row)
        table->SetRowValue(row, MTableMark()->Index(), on ? kTicked : kClear);
    AcceptMarks();
}

// Leaves Grouped() at false, so the inherited code works on SumFields.
TGridGrpEdtSum::TGridGrpEdtSum(QWidget* parent) : TGridGrpEdt(parent)
{
    setObjectName(QStringLiteral("GridGrpEdtSum"));
    MTableCaption()->SetDisplayLabel(QStringLiteral("Суммируемые поля"));
}

// Builds the field list a second time, because the subtotal column has to be added right after
// Mark. The definitions are copied into defs before ClearFields empties the table, then added
// again in their old order; labels, widths and visibility are not taken from the copy and are set
// anew.
TGridGrpEdtGrp::TGridGrpEdtGrp(QWidget* parent) : TGridGrpEdt(parent)
{
    setObjectName(QStringLiteral("GridGrpEdtGrp"));
    TMTable* table = MTable();
    // The subtotal column stands between the mark and the caption.
    QList<TFieldDef> defs = table->FieldDefs();
    table->ClearFields();
    for (const TFieldDef& def : defs) {
        TMTableField* field = table->AddField(def.name, def.type, def.size);
        if (def.name == QLatin1String("Mark")) {
            field->SetDisplayLabel(QStringLiteral(" "));
            field->SetDisplayWidth(3);
            alled_ = table->AddField(QStringLiteral("Alled"), TFieldType::ftString, 1);
            alled_->SetDisplayLabel(QStringLiteral("\"Всего\""));
            alled_->SetDisplayWidth(3);
        } else if (def.name == QLatin1String("Caption")) {
            field->SetDisplayLabel(QStringLiteral("Порядок группировки"));
            field->SetDisplayWidth(20);
        } else {
            field->SetVisible(false);
        }
    }
    RebindFields();
    // The pointer set by the base constructor belongs to the field list cleared above, so it is
    // looked up again by name.
    fieldName_ = table->FindField(QStringLiteral("FieldName"));
    auto* alled = new QAction(QStringLiteral("\"Всего\""), this);
    alled->setObjectName(QStringLiteral("BtnAlled"));
    alled->setToolTip(QStringLiteral("Выводить \"Всего по...\""));
    addAction(alled);
    QToolBar* bar = ButtonBar();
    bar->insertAction(Button(QStringLiteral("BtnAllOn")), alled);
    // The column index is read at the click, and ToggleMark then takes its subtotal branch for the
    // current row.
    connect(alled, &QAction::triggered, this, [this] { ToggleMark(alled_->Index()); });
}

bool TGridGrpEdtGrp::IsMarkField(int field) const
{
    return (alled_ && field == alled_->Index()) || TGridGrpEdt::IsMarkField(field);
}

// Handles the subtotal column itself and leaves other fields, or a list without rows, to the base
// class. The flip needs a current row to edit, hence the HasRows check.
void TGridGrpEdtGrp::ToggleMark(int field)
{
    if (alled_ && field == alled_->Index() && HasRows()) {
        TMTable* table = MTable();
        table->Edit();
        alled_->SetValue(IsTicked(alled_->Value()) ? kClear : kTicked);
        table->Post();
        AcceptMarks();
        return;
    }
    TGridGrpEdt::ToggleMark(field);
}

// Same as the base version plus the subtotal column, which shows the opposite of SelectOnly: an
// item with SelectOnly false gets "*".
void TGridGrpEdtGrp::LoadRows()
{
    TMTable* table = MTable();
    if (!groups_ || !table->Active())
        return;
    for (int i = 0; i < groups_->GrpFields.Count(); ++i) {
        const TQGrouped& item = groups_->GrpFields[i];
        table->Append();
        MTableSid()->SetValue(i);
        MTableMark()->SetValue(item.Visible ? kTicked : kClear);
        alled_->SetValue(item.SelectOnly ? kClear : kTicked);
        MTableCaption()->SetValue(item.Title);
        fieldName_->SetValue(item.FieldName);
        table->Post();
    }
}

// Orders the items exactly as the base version does, but works on GrpFields directly because
// SelectOnly is needed as well as Visible. A row with Mark "*" and a blank subtotal gives Visible
// true and SelectOnly true.
void TGridGrpEdtGrp::AcceptMarks()
{
    TMTable* table = MTable();
    if (!groups_ || !table->Active())
        return;
    int position = 0;
    for (int row = 0; row < table->RowCount(); ++row) {
        const QString name = table->RowValue(row, fieldName_->Index()).toString();
        int found = -1;
        for (int i = position; i < groups_->GrpFields.Count() && found < 0; ++i)
            if (groups_->GrpFields[i].FieldName.compare(name, Qt::CaseInsensitive) == 0)
                found = i;
        if (found < 0)
            continue;
        groups_->GrpFields.Move(found, position);
        TQGrouped& item = groups_->GrpFields[position++];
        item.Visible = IsTicked(table->RowValue(row, MTableMark()->Index()));
        item.SelectOnly = !IsTicked(table->RowValue(row, alled_->Index()));
    }
}

// The subtotal column is filled before the base call, since that call ends in the virtual
// AcceptMarks, which then takes both columns to the items in one pass.
void TGridGrpEdtGrp::SetAllMark(bool on)
{
    TMTable* table = MTable();
    if (!table->Active())
        return;
    for (int row = 0; row < table->RowCount(); ++row)
        table->SetRowValue(row, alled_->Index(), on ? kTicked : kClear);
    TGridGrpEdt::SetAllMark(on);
}

// Builds the widgets and connects them while groups_ is still null. The handlers of the option
// boxes therefore test groups_ first; once groups are attached they write each change straight
// through, so the options need no accepting step as the lists do.
TQGrpEdtForm::TQGrpEdtForm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("QGrpEdtForm"));
    setWindowTitle(QStringLiteral("Группировка"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* splitter = new QSplitter(Qt::Horizontal, this);
    panelGrp_ = new QWidget(splitter);
    panelGrp_->setObjectName(QStringLiteral("PanelGrp"));
    panelSum_ = new QWidget(splitter);
    panelSum_->setObjectName(QStringLiteral("PanelSum"));
    grp_ = new TGridGrpEdtGrp(panelGrp_);
    sum_ = new TGridGrpEdtSum(panelSum_);
    for (auto [panel, list] : {std::pair<QWidget*, TGridGrpEdt*>{panelGrp_, grp_}, {panelSum_, sum_}}) {
        auto* box = new QVBoxLayout(panel);
        box->setContentsMargins(0, 0, 0, 0);
        list->Dock(panel);
        box->addWidget(list);
        list->show();
        // Leaving a list's panel accepts its marks.
        list->Grid()->installEventFilter(this);
    }
    layout->addWidget(splitter, 1);

    panelOpt_ = new QWidget(this);
    panelOpt_->setObjectName(QStringLiteral("PanelOpt"));
    auto* options = new QHBoxLayout(panelOpt_);
    auto check = [this, options](const char* name, const QString& caption) {
        auto* box = new QCheckBox(caption, panelOpt_);
        box->setObjectName(QLatin1String(name));
        options->addWidget(box);
        return box;
    };
    cbNulls_ = check("CBNulls", QStringLiteral("Показывать пустые"));
    cbItogs_ = check("CBItogs", QStringLiteral("Выводить итоги"));
    eSumDetailed_ = check("ESumDetailed", QStringLiteral("Расшифровывать суммы"));
    eClearSame_ = check("eClearSame", QStringLiteral("Очищать одинаковые названия"));
    options->addStretch(1);
    layout->addWidget(panelOpt_);
    connect(cbNulls_, &QCheckBox::toggled, this, [this](bool on) {
        if (groups_)
            groups_->DisplayNulls = on;
    });
    connect(cbItogs_, &QCheckBox::toggled, this, [this](bool on) {
        if (groups_)
            groups_->ShowSums = on;
    });
    connect(eSumDetailed_, &QCheckBox::toggled, this, [this](bool on) {
        if (groups_)
            groups_->SumDetailed = on;
    });
    connect(eClearSame_, &QCheckBox::toggled, this, [this](bool on) {
        if (groups_)
            groups_->ClearSameGroup = on;
    });

    bar_ = new QToolBar(this);
    bar_->setObjectName(QStringLiteral("ToolBar"));
    bar_->setToolButtonStyle(Qt::ToolButtonTextOnly);
    auto button = [this](const char* name, const QString& caption, const QString& hint) {
        QAction* action = bar_->addAction(caption);
        action->setObjectName(QLatin1String(name));
        action->setToolTip(hint.isEmpty() ? caption : hint);
        return action;
    };
    btnCancel_ = button("BtnCancel", QStringLiteral("Отмена изм."), QStringLiteral("Отменить последние изменения"));
    btnSave_ = button("BtnSave", QStringLiteral("Сохранить"), QStringLiteral("Сохранить вид отчета"));
    btnRead_ =
        button("BtnRead", QStringLiteral("Прочитать"), QStringLiteral("Считать ранее сохраненный вид ведомости"));
    btnOk_ = button("BtnOk", QStringLiteral("Применить"), QStringLiteral("Составить отчет по выбранной форме"));
    btnExit_ = button("BtnExit", QStringLiteral("Отказ"), QString());
    btnAuto_ = button("BtnAuto", QStringLiteral("Авто"), QString());
    btnAuto_->setCheckable(true);
    layout->addWidget(bar_);
    connect(btnCancel_, &QAction::triggered, this, [this] { BtnCancelClick(); });
    connect(btnSave_, &QAction::triggered, this, [this] { BtnSaveClick(); });
    connect(btnRead_, &QAction::triggered, this, [this] { BtnReadClick(); });
    connect(btnOk_, &QAction::triggered, this, [this] { BtnOkClick(); });
    connect(btnExit_, &QAction::triggered, this, [this] { reject(); });
    connect(btnAuto_, &QAction::triggered, this, [this] { BtnAutoClick(); });
    resize(640, 420);
}

// The lists are child widgets, destroyed only after this body by the base class, so they let go of
// the groups here first.
TQGrpEdtForm::~TQGrpEdtForm()
{
    grp_->SetGroups(nullptr);
    sum_->SetGroups(nullptr);
}

// Attaches groups or, with nullptr, detaches them and drops the list snapshots. groups_ is set
// before the boxes, so a box that changes during loading writes back the value it was just given.
void TQGrpEdtForm::SetGroups(TQGroups* groups)
{
    groups_ = groups;
    if (!groups) {
        grpSnapshot_.clear();
        sumSnapshot_.clear();
        grp_->SetGroups(nullptr);
        sum_->SetGroups(nullptr);
        return;
    }
    groups->SetLayoutStore(ProgramSettings());
    groups->GrpFields.VisibleFirst();
    groups->SumFields.VisibleFirst();
    // Taken after VisibleFirst, so cancelling returns to the sorted order the user first saw, not
    // to the order the caller passed in.
    grpSnapshot_ = groups->GrpFields.SaveToStream();
    sumSnapshot_ = groups->SumFields.SaveToStream();
    nullsSnapshot_ = groups->DisplayNulls;
    cbNulls_->setChecked(groups->DisplayNulls);
    cbItogs_->setChecked(groups->ShowSums);
    grp_->SetGroups(groups);
    sum_->SetGroups(groups);
    // The box is offered only where the groups allow spreading, but it is given its value in
    // either case.
    eSumDetailed_->setVisible(groups->SpreadAllowed);
    eSumDetailed_->setChecked(groups->SumDetailed);
    eClearSame_->setChecked(groups->ClearSameGroup);
}

// Call this after the items were changed from outside the lists. It puts visible items first
// again, reloads the rows from the items, dropping marks not yet accepted, and returns each list
// to its first row.
void TQGrpEdtForm::RefreshLists()
{
    if (!groups_)
        return;
    groups_->GrpFields.VisibleFirst();
    groups_->SumFields.VisibleFirst();
    for (TGridGrpEdt* list : {static_cast<TGridGrpEdt*>(sum_), static_cast<TGridGrpEdt*>(grp_)}) {
        list->ReloadRows();
        list->MTable()->First();
    }
}

void TQGrpEdtForm::AcceptAll()
{
    sum_->AcceptMarks();
    grp_->AcceptMarks();
}

// Restores both item lists and DisplayNulls from the snapshots taken in SetGroups. The snapshots
// are kept, so it can be used repeatedly and goes back to the same state each time.
void TQGrpEdtForm::BtnCancelClick()
{
    if (!groups_)
        return;
    groups_->GrpFields.LoadFromStream(grpSnapshot_);
    groups_->SumFields.LoadFromStream(sumSnapshot_);
    cbNulls_->setChecked(nullsSnapshot_);
    // The box emits toggled only when its state changes; the assignment covers the case where it
    // already showed the saved value.
    groups_->DisplayNulls = nullsSnapshot_;
    RefreshLists();
}

void TQGrpEdtForm::BtnSaveClick()
{
    if (!groups_ || !groups_->LayoutStore())
        return;
    // Accepting first makes the stored layout match what the lists show, even if the focus has not
    // left them.
    AcceptAll();
    QString name = groups_->LayoutName();
    if (EditStringWithChoices(QStringLiteral("Сохранение формы отчета"), QStringLiteral("Название отчета"), name,
                              groups_->LayoutNames(), true, kOpChange))
        groups_->SaveLayout(name);
}

void TQGrpEdtForm::BtnReadClick()
{
    if (!groups_ || !groups_->LayoutStore())
        return;
    // The name starts empty, so the user has to choose one. The lists are rebuilt only if the
    // dialog was confirmed and the layout was really loaded.
    QString name;
    if (EditStringWithChoices(QStringLiteral("Чтение формы отчета"), QStringLiteral("Название отчета"), name,
                              groups_->LayoutNames(), true, kOpChange)
        && groups_->LoadLayout(name))
        RefreshLists();
}

void TQGrpEdtForm::BtnOkClick()
{
    AcceptAll();
    accept();
}

// Stores the choice per report, under the report's id, and only when it differs from the current
// value.
void TQGrpEdtForm::BtnAutoClick()
{
    if (!groups_)
        return;
    const bool on = btnAuto_->isChecked();
    if (on != groups_->AutoRead) {
        groups_->AutoRead = on;
        if (TLwSqlIniFile* settings = ProgramSettings())
            settings->WriteBool(QStringLiteral("QGroups_AutoRead"), groups_->ReportId(), on);
    }
}

// Offers automatic reading only for a report with an id, a settings store and CanAutoRead. The
// tests run left to right, so ReportId is not asked of null groups.
void TQGrpEdtForm::SetupAuto()
{
    const bool canAuto = groups_ && !groups_->ReportId().isEmpty() && ProgramSettings() && groups_->CanAutoRead;
    btnAuto_->setVisible(canAuto);
    if (!canAuto)
        return;
    groups_->AutoRead = ProgramSettings()->ReadBool(QStringLiteral("QGroups_AutoRead"), groups_->ReportId(), false);
    // setChecked does not emit triggered, so showing the stored state does not run BtnAutoClick.
    btnAuto_->setChecked(groups_->AutoRead);
    if (groups_->AutoRead) {
        groups_->LoadLayout(groups_->LayoutName());
        RefreshLists();
    }
}

// Decides at each showing which buttons apply, since embedding and groups may have changed since
// construction. SetupAuto runs here too, so with AutoRead on the layout is read again whenever the
// form is shown.
void TQGrpEdtForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A form embedded in a page has a parent and is not a window, so it hides the two buttons that
    // would close it.
    const bool own = parentWidget() == nullptr || isWindow();
    btnOk_->setVisible(own);
    btnExit_->setVisible(own);
    const bool layouts = groups_ && !groups_->ReportId().isEmpty() && ProgramSettings();
    btnSave_->setVisible(layouts);
    btnRead_->setVisible(layouts);
    SetupAuto();
}

// Accepts the marks of the list that loses focus, then passes the event on, so the grid still
// handles it in the usual way.
bool TQGrpEdtForm::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusOut) {
        if (watched == grp_->Grid())
            grp_->AcceptMarks();
        else if (watched == sum_->Grid())
            sum_->AcceptMarks();
    }
    return QDialog::eventFilter(watched, event);
}
