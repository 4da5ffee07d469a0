/*
 * Finds text in the rows of a grid, either through one long-lived modal dialog or by repeating the
 * last search without showing it. Both ways call Prepare to bind the grid, then go through
 * SearchText and SearchInColumns to LocateDataSetText, which moves the dataset's current row;
 * Release unbinds the grid afterwards. The buttons mirror the shared FindOptions in both
 * directions, and loading_ keeps changes made by code from being taken for the user's. Text
 * changes can start a search by themselves when the automatic option is on.
 */
#include "libmain/forms/formfind.h"

#include "libmain/comp/dmbmp.h"
#include "libmain/comp/ilwdbgrid.h"
#include "libmain/comp/keys.h"
#include "libmain/comp/lwdbgrid.h"
#include "libmain/comp/lwformini.h"
#include "libmain/comp/lwtoolbar.h"
#include "libmain/comp/modalrunner.h"
#include "libmain/data/datasource.h"
#include "libmain/db/queryutils.h"
#include "libmain/settings/aliasfile.h"
#include "libmain/settings/programsettings.h"
#include "libmain/util/strsearch.h"
#include "platform/dialogs.h"

#include <QAbstractItemView>
#include <QAction>
#include <QActionGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

// Becomes null by itself when the dialog is destroyed, so FindForm can make a new one and callers
// can test it after a modal run.
QPointer<TFormFind> g_findForm;
// Messages of a repeated search wait until the dialog was shown once.
bool g_dialogShown = false;

} // namespace

// The search does not wrap around. With 5 rows and row 2 current, fdDown tries 3 and 4, fdUp tries
// 1 and 0, and fdLocator tries 0 to 4. On a miss the current row stays and foundField is empty.
bool LocateDataSetText(const QString& text, const QString& fieldNames, TLwDataSet& data, int direction, int mode,
                       bool caseSensitive, QString& foundField)
{
    foundField.clear();
    if (text.isEmpty() || !data.Active() || data.IsEmpty())
        return false;
    // Remembered before the search, so a miss changes it too. Without case sensitivity the
    // upper-case form is kept, and that is what ShowFindNext repeats.
    LastFindText() = caseSensitive ? text : text.toUpper();
    QList<int> columns;
    for (const QString& name : fieldNames.split(u';', Qt::SkipEmptyParts)) {
        // Names the dataset does not know are dropped; if none remain, no row can match.
        const int column = data.FieldIndex(name.trimmed());
        if (column >= 0)
            columns << column;
    }
    auto matches = [&](int row) {
        for (int column : columns)
            if (TextMatches(LastFindText(), data.RowText(row, column), mode, caseSensitive)) {
                // Within a row the first matching column wins, in the order of fieldNames.
                foundField = data.FieldName(column);
                return true;
            }
        return false;
    };
    const int count = data.RowCount();
    const int current = data.CurrentRow();
    const int step = direction == TFormFind::fdUp ? -1 : 1;
    int row = direction == TFormFind::fdLocator ? 0 : current + step;
    for (; row >= 0 && row < count; row += step)
        if (matches(row)) {
            data.SetCurrentRow(row);
            return true;
        }
    return false;
}

TFormFind::TFormFind(QWidget* parent) : QDialog(parent)
{
    // LoadOptions checks the buttons one after another, and each change fires toggled. Without
    // this flag StoreOptions would run after the first one and overwrite the options not yet
    // loaded with the state of unset buttons.
    loading_ = true;
    setObjectName(QStringLiteral("FormFind"));
    setWindowTitle(QStringLiteral("Поиск"));
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint);
    new TLwFormIni(this, false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The bar wraps as the list windows' bars do: every button stays in
    // sight however narrow the dialog is.
    buttonBar_ = new TLwToolBar(QString(), this);
    buttonBar_->setObjectName(QStringLiteral("ButtonBar"));
    buttonBar_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    layout->addWidget(buttonBar_);

    // Action groups are exclusive by default, so one direction and one kind of match are checked
    // at a time.
    auto* directions = new QActionGroup(this);
    auto* matches = new QActionGroup(this);
    // The position in this list is the number stored in TypeDir and must agree with fdDown,
    // fdLocator and fdUp. Reordering the buttons would change the meaning of stored options.
    directionButtons_ = {AddButton("BtnDown", QStringLiteral("Вниз"), QString(), 20, true),
                         AddButton("BtnLocator", QStringLiteral("Локатор"), QString(), 22, true),
                         AddButton("BtnUp", QStringLiteral("Вверх"), QString(), 21, true)};
    buttonBar_->addSeparator();
    // Here the position is TypeComp, 0 to 3, which is handed to TextMatches as its mode.
    matchButtons_ = {AddButton("BtnBegin", QStringLiteral("=*"), QStringLiteral("Искать с начала"), 28, true),
                     AddButton("BtnMiddle", QStringLiteral("* "), QStringLiteral("Искать по подстроке"), 29, true),
                     AddButton("BtnEqual", QStringLiteral("= "), QStringLiteral("Должно совпадать"), 30, true),
                     AddButton("BtnEnd", QStringLiteral("*="), QStringLiteral("Искать в конце"), 31, true)};
    for (QAction* a : directionButtons_) {
        directions->addAction(a);
        connect(a, &QAction::toggled, this, [this] { StoreOptions(); });
    }
    for (QAction* a : matchButtons_) {
        matches->addAction(a);
        connect(a, &QAction::toggled, this, [this] { StoreOptions(); });
    }
    buttonBar_->addSeparator();
    for (auto [name, caption, hint, image] :
         {std::tuple{"BtnCompare", "Буквы", "Различать большие и маленькие буквы", 26},
          std::tuple{"BtnAvto", "Авто", "Автоматический поиск", 37},
          std::tuple{"BtnCentered", "Центрировать", "Позиционировать на середину", 38}}) {
        QAction* a = AddButton(name, QString::fromUtf8(caption), QString::fromUtf8(hint), image, true);
        connect(a, &QAction::toggled, this, [this] { StoreOptions(); });
    }
    buttonBar_->addSeparator();
    // Closes with Accepted, which makes ShowFindDialog return true. The search button below leaves
    // the dialog open.
    connect(AddButton("BtnAll", QStringLiteral("Выбрать"), QStringLiteral("Выбрать (Ctrl-Enter)"), 23, false),
            &QAction::triggered, this, [this] { accept(); });
    connect(AddButton("BtnOk", QStringLiteral("Искать"), QString(), 24, false), &QAction::triggered, this,
            [this] { SearchText(eText_->currentText(), FindOptions().TypeDir); });
    connect(AddButton("BtnCancel", QStringLiteral("Закрыть"), QStringLiteral("Закрыть (Esc)"), 25, false),
            &QAction::triggered, this, [this] { reject(); });

    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("Panel1"));
    auto* grid = new QGridLayout(panel);
    auto* label1 = new QLabel(QStringLiteral("Текст для поиска"), panel);
    label1->setObjectName(QStringLiteral("Label1"));
    eText_ = new QComboBox(panel);
    eText_->setObjectName(QStringLiteral("EText"));
    eText_->setEditable(true);
    // The list is filled by AddToHistory alone; the combo box must not insert typed text on its
    // own.
    eText_->setInsertPolicy(QComboBox::NoInsert);
    eText_->lineEdit()->installEventFilter(this);
    label1->setBuddy(eText_);
    auto* label2 = new QLabel(QStringLiteral("По колонке"), panel);
    label2->setObjectName(QStringLiteral("Label2"));
    eFields_ = new QComboBox(panel);
    eFields_->setObjectName(QStringLiteral("EFields"));
    label2->setBuddy(eFields_);
    grid->addWidget(label1, 0, 0);
    grid->addWidget(eText_, 0, 1);
    grid->addWidget(label2, 1, 0);
    grid->addWidget(eFields_, 1, 1);
    grid->setColumnStretch(1, 1);
    layout->addWidget(panel);
    connect(eText_, &QComboBox::editTextChanged, this, &TFormFind::TextChanged);
    connect(eFields_, &QComboBox::currentIndexChanged, this, &TFormFind::FieldsChanged);

    LoadOptions();
    // The customer's mode keeps the options as they are stored.
    if (HasCustomerMode(QStringLiteral("ZOZ")))
        for (QAction* a : buttonBar_->actions())
            if (a->isCheckable())
                a->setEnabled(false);
    loading_ = false;
}

TFormFind::~TFormFind() = default;

QAction* TFormFind::AddButton(const char* name, const QString& caption, const QString& hint, int image, bool checkable)
{
    auto* action = new QAction(caption, this);
    action->setObjectName(QLatin1String(name));
    action->setToolTip(hint.isEmpty() ? caption : hint);
    action->setCheckable(checkable);
    DMBmp().SetItemImage(action, image);
    buttonBar_->addAction(action);
    return action;
}

// Finds the action by the object name given in AddButton and yields null for an unknown one.
// Callers here use the result unchecked, so their names must match those in the constructor.
QAction* TFormFind::Button(const QString& name) const
{
    return findChild<QAction*>(name);
}

void TFormFind::LoadOptions()
{
    const TFindOptions& o = FindOptions();
    // Clamping keeps an out-of-range stored number from picking no button: 7 becomes 2, the upward
    // direction.
    directionButtons_.value(std::clamp(o.TypeDir, 0, 2))->setChecked(true);
    matchButtons_.value(std::clamp(o.TypeComp, 0, 3))->setChecked(true);
    Button(QStringLiteral("BtnCompare"))->setChecked(o.CaseSens);
    Button(QStringLiteral("BtnAvto"))->setChecked(o.Auto);
    Button(QStringLiteral("BtnCentered"))->setChecked(o.Centered);
}

void TFormFind::StoreOptions()
{
    if (loading_)
        return;
    // With no button of a group checked, the stored number of that group stays as it was.
    TFindOptions& o = FindOptions();
    for (int i = 0; i < directionButtons_.size(); ++i)
        if (directionButtons_[i]->isChecked())
            o.TypeDir = i;
    for (int i = 0; i < matchButtons_.size(); ++i)
        if (matchButtons_[i]->isChecked())
            o.TypeComp = i;
    o.CaseSens = Button(QStringLiteral("BtnCompare"))->isChecked();
    o.Auto = Button(QStringLiteral("BtnAvto"))->isChecked();
    o.Centered = Button(QStringLiteral("BtnCentered"))->isChecked();
}

// Must run before each search, because Release drops the grid. The dialog object is reused, so the
// column list is rebuilt for the grid at hand.
void TFormFind::Prepare(ILwDBGrid* grid, bool selectShown, int field, const QString& initialChar)
{
    Button(QStringLiteral("BtnAll"))->setVisible(selectShown);
    grid_ = grid;
    dataSet_ = GridDataSet(grid);
    // A negative field asks for the grid's selected field; without a grid it stays -1.
    field_ = field >= 0 ? field : (grid ? grid->GetSelectedField() : -1);
    // Clearing and filling the list changes its current index. FieldsChanged would answer the
    // first added item by setting field_ to -1.
    loading_ = true;
    eFields_->clear();
    columnFields_.clear();
    eFields_->addItem(QStringLiteral("По всем"));
    int chosen = -1;
    for (int i = 0; grid && i < grid->GetColumnCount(); ++i) {
        TLwGridColumn* column = grid->GetColumn(i);
        const int columnField = grid->GetColumnField(column);
        eFields_->addItem(grid->GetColumnCaption(column));
        columnFields_ << columnField;
        // Item 0 stands for all columns, so column i is item i + 1. The first column showing the
        // field is chosen; with none the list has no selection and field_ keeps its value.
        if (chosen < 0 && columnField >= 0 && columnField == field_)
            chosen = i + 1;
    }
    eFields_->setCurrentIndex(chosen);
    loading_ = false;
    initialChar_ = initialChar;
}

// The dialog outlives the grids it searches, so the pointers are dropped after each use. Until the
// next Prepare, SearchInColumns just returns false.
void TFormFind::Release()
{
    grid_ = nullptr;
    dataSet_ = nullptr;
}

void TFormFind::FieldsChanged(int index)
{
    if (loading_)
        return;
    // Undoes the shift by one: item 3 gives columnFields_[2]. Item 0, no selection, or a column
    // with a negative field number leads to a search in all visible columns.
    field_ = index <= 0 ? -1 : columnFields_.value(index - 1, -1);
}

void TFormFind::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // From now on ShowFindNext may report a miss.
    g_dialogShown = true;
    if (TLwFormIni* ini = TLwFormIni::Of(this))
        ini->SetAutoSave(true);
    eText_->setFocus();
    if (!initialChar_.isEmpty()) {
        const QString c = initialChar_;
        // Cleared before use, so showing the dialog again does not type the character a second
        // time.
        initialChar_.clear();
        // Inserting the character fires TextChanged at once, which may search. A miss must not
        // open a message while the dialog is still being shown, so messages come on only at the
        // end.
        MessagesOn = false;
        eText_->lineEdit()->selectAll();
        eText_->lineEdit()->insert(c);
    }
    MessagesOn = true;
}

// With automatic search, text that grows or keeps its length searches in the chosen direction.
// Shortened text, such as "abc" cut to "ab" (3 to 2), searches only in locator mode, which starts
// again from the first row; the other directions would step away from the current row.
void TFormFind::TextChanged(const QString& text)
{
    const TFindOptions& o = FindOptions();
    if (o.Auto && !text.isEmpty()) {
        if (text.size() >= prevTextLength_)
            SearchText(text, o.TypeDir);
        else if (o.TypeDir == fdLocator)
            SearchText(text, fdLocator);
    }
    // Recorded even when no search ran, so the next change is compared with the text just before
    // it.
    prevTextLength_ = static_cast<int>(text.size());
}

bool TFormFind::EnterPressed()
{
    const QString text = eText_->currentText();
    if (text.isEmpty())
        return false;
    const TFindOptions& o = FindOptions();
    // In automatic locator mode typing has already gone to the first match, and the locator would
    // find that same row again. Going down moves on to the next match.
    SearchText(text, o.Auto && o.TypeDir == fdLocator ? fdDown : o.TypeDir);
    return true;
}

bool TFormFind::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == eText_->lineEdit() && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (IsEnterKey(key->key()) && HeldModifiers(key->modifiers()) == Qt::NoModifier) {
            // The key is consumed even when there is no text and EnterPressed does nothing.
            EnterPressed();
            return true;
        }
        if (IsEnterKey(key->key()) && HeldModifiers(key->modifiers()) == Qt::ControlModifier) {
            keyPressEvent(key);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TFormFind::keyPressEvent(QKeyEvent* event)
{
    const Qt::KeyboardModifiers held = HeldModifiers(event->modifiers());
    if (IsEnterKey(event->key()) && held == Qt::ControlModifier) {
        // When the choose button is hidden, Ctrl+Enter is swallowed without closing the dialog.
        if (QAction* all = Button(QStringLiteral("BtnAll")); all->isVisible())
            all->trigger();
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_Escape && held == Qt::NoModifier) {
        Button(QStringLiteral("BtnCancel"))->trigger();
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

// QDialog's accept and reject both end here, so the text is remembered whether the user chose or
// cancelled.
void TFormFind::done(int result)
{
    AddToHistory(eText_->currentText());
    QDialog::done(result);
}

bool TFormFind::SearchText(const QString& text, int direction)
{
    if (text.isEmpty()) {
        ShowMessage(QStringLiteral("Нет текста!"));
        return false;
    }
    const bool found = SearchInColumns(text, direction);
    // While typing in automatic locator mode a miss is an ordinary step, and a message at each
    // letter would interrupt the input.
    if (!found && MessagesOn && !(direction == fdLocator && FindOptions().Auto))
        ShowMessage(QStringLiteral("Текст \"") + text + QStringLiteral("\" не найден!"));
    return found;
}

// Returns false without a bound grid and dataset, or when no field is left to search. A single
// chosen field is used as it is; for all columns, hidden ones and those without a field are left
// out.
bool TFormFind::SearchInColumns(const QString& text, int direction)
{
    if (!grid_ || !dataSet_)
        return false;
    QString fields;
    if (field_ >= 0) {
        fields = dataSet_->FieldName(field_);
    } else {
        QStringList names;
        for (int i = 0; i < grid_->GetColumnCount(); ++i) {
            TLwGridColumn* column = grid_->GetColumn(i);
            if (grid_->GetColumnVisible(column) && grid_->GetColumnField(column) >= 0)
                names << dataSet_->FieldName(grid_->GetColumnField(column));
        }
        // The separator must be the one LocateDataSetText splits at.
        fields = names.join(u';');
    }
    if (fields.isEmpty())
        return false;
    const TFindOptions& o = FindOptions();
    QString foundField;
    if (!LocateDataSetText(text, fields, *dataSet_, direction, o.TypeComp, o.CaseSens, foundField))
        return false;
    // The dataset's row number serves as the model's row number, so dataset row 12 scrolls to
    // model row 12.
    if (auto* view = qobject_cast<QAbstractItemView*>(grid_->GetControl())) {
        const int row = dataSet_->CurrentRow();
        const QModelIndex index = view->model() ? view->model()->index(row, 0) : QModelIndex();
        if (index.isValid())
            view->scrollTo(index, o.Centered ? QAbstractItemView::PositionAtCenter : QAbstractItemView::EnsureVisible);
    }
    // Reached only after a hit; a miss returns earlier and leaves the former highlight in place.
    if (auto* grid = qobject_cast<TLwDBGrid*>(grid_->GetControl())) {
        grid->HighlightText = text;
        grid->HighlightFields = fields;
        grid->viewport()->update();
    }
    return true;
}

// Keeps the newest text first, each text once regardless of case. Adding "ABC" when "abc" is
// stored removes the old spelling and puts the new one on top. With 14 texts stored, a new one
// makes 15 and the oldest is dropped.
void TFormFind::AddToHistory(const QString& text)
{
    if (text.isEmpty() || (!history_.isEmpty() && history_.first() == text))
        return;
    const int old = HistoryIndexOf(text);
    if (old >= 0)
        history_.removeAt(old);
    history_.prepend(text);
    while (history_.size() > kHistorySize)
        history_.removeLast();
    // Clearing the combo box also empties its edit line, so the typed text is saved here and put
    // back below.
    const QString current = eText_->currentText();
    const bool wasLoading = loading_;
    loading_ = true;
    // Without the blocker, clearing and restoring the text would call TextChanged and could start
    // a search. It lasts until the method returns.
    const QSignalBlocker block(eText_);
    eText_->clear();
    eText_->addItems(history_);
    eText_->setCurrentIndex(-1);
    eText_->setEditText(current);
    // Restores the former state instead of false, so a caller that was itself loading stays
    // protected.
    loading_ = wasLoading;
}

int TFormFind::HistoryIndexOf(const QString& text) const
{
    for (int i = 0; i < history_.size(); ++i)
        if (history_[i].compare(text, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// Prepare has to be called first; without a grid every search fails.
int TFormFind::Run()
{
    return RunModal(*this);
}

// The dialog is made without a parent, so no Qt owner deletes it; FreeFindForm does.
TFormFind* FindForm()
{
    if (!g_findForm)
        g_findForm = new TFormFind();
    return g_findForm;
}

void FreeFindForm()
{
    delete g_findForm.data();
    g_findForm = nullptr;
    // A dialog made later starts silent again for ShowFindNext until it has been shown.
    g_dialogShown = false;
}

bool CanFindInGrid(const ILwDBGrid* grid)
{
    const TLwDataSet* data = GridDataSet(grid);
    return data && data->Active() && !data->IsEmpty() && grid->GetColumnCount() > 0;
}

bool ShowFindDialog(ILwDBGrid* grid, bool selectShown, int field, const QString& initialChar)
{
    if (!CanFindInGrid(grid))
        return false;
    TFormFind* form = FindForm();
    form->Prepare(grid, selectShown, field, initialChar);
    const bool ok = form->Run() == QDialog::Accepted;
    // The modal run handles events, during which the dialog may have been freed. The guarded
    // pointer is tested instead of using form again.
    if (g_findForm)
        g_findForm->Release();
    return ok;
}

// Goes down whatever direction is stored, while the kind of match, case and centring still come
// from FindOptions. The dialog object is made if needed but not shown.
bool ShowFindNext(ILwDBGrid* grid, bool selectShown, int field)
{
    if (!CanFindInGrid(grid))
        return false;
    if (LastFindText().isEmpty())
        return ShowFindDialog(grid, selectShown, field, QString());
    TFormFind* form = FindForm();
    form->Prepare(grid, selectShown, field, QString());
    // Set on each call, since the dialog is shared and an earlier use may have left the other
    // value.
    form->MessagesOn = g_dialogShown;
    const bool found = form->SearchText(LastFindText(), TFormFind::fdDown);
    if (g_findForm)
        g_findForm->Release();
    return found;
}
