/*
 * Shows the rows of a query as a list with check boxes and gives back the integer keys of the
 * checked ones as a comma list. SetSelectedText parses the incoming codes into Selection, opens
 * the query and calls FillList, which builds the items. While the window is open the check boxes
 * hold the choice; Selection is renewed from them when hiding is switched and when OK is pressed.
 * SetSubType, the field names and the SQL have to be set before SetSelectedText, because filling
 * the list uses them.
 */
#include "libmain/forms/sellstform.h"

#include "libmain/comp/lwformini.h"
#include "libmain/comp/modalrunner.h"
#include "libmain/db/lwdatabaselist.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/queryutils.h"
#include "libmain/db/runquery.h"
#include "libmain/forms/listviewtext.h"
#include "libmain/print/gui/gridppform.h"
#include "libmain/settings/lwinifile.h"
#include "libmain/settings/lwsqlinifile.h"
#include "libmain/util/strsearch.h"
#include "platform/dialogs.h"
#include "platform/exception.h"

#include <QAction>
#include <QFontDatabase>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

// The query is bound to the current database here but stays closed until SetSelectedText runs it.
TSelLstForm::TSelLstForm(QWidget* parent) : TEditForm(parent), query_(std::make_unique<TLwQuery>(GetCurDatabaseName()))
{
    setObjectName(QStringLiteral("SelLstForm"));
    menu_ = new QMenuBar(this);
    menu_->setObjectName(QStringLiteral("Menu"));
    layout()->setMenuBar(menu_);
    nFind_ = menu_->addMenu(QStringLiteral("Поиск"));
    nFind_->setObjectName(QStringLiteral("nFind"));
    nFind_->menuAction()->setObjectName(QStringLiteral("nFind"));
    QAction* findOne = AddItem(nFind_, "nFindOne", QStringLiteral("Поиск ..."));
    findOne->setShortcut(QKeySequence(Qt::ALT | Qt::Key_F3));
    QAction* again = AddItem(nFind_, "nAgain", QStringLiteral("Повтор"));
    again->setShortcut(QKeySequence(Qt::Key_F3));
    nPrint_ = menu_->addMenu(QStringLiteral("Печать"));
    nPrint_->menuAction()->setObjectName(QStringLiteral("nAVKPrint"));
    QAction* printAll = AddItem(nPrint_, "nPrintAll", QStringLiteral("Печать таблицы"));
    QAction* printChecked = AddItem(nPrint_, "nPrintSelected", QStringLiteral("Печать выделенного фрагмента"));
    nPrint_->addSeparator();
    QAction* printParams = AddItem(nPrint_, "nPrintParams", QStringLiteral("Параметры печати..."));
    // Printing, like the search and utility menus below, stays disabled until FillList has seen
    // rows.
    nPrint_->menuAction()->setEnabled(false);
    connect(printAll, &QAction::triggered, this,
            [this] { PrintListView(lView_, false, GetPrintCaption(), printParms_, this); });
    connect(printChecked, &QAction::triggered, this,
            [this] { PrintListView(lView_, true, GetPrintCaption(), printParms_, this); });
    connect(printParams, &QAction::triggered, this, [this] {
        // The two callbacks let the parameter window print with the values being edited; the
        // section is written only when that window returns true.
        if (ShowGridPrintParams(
                printParms_, [this] { PrintListView(lView_, true, GetPrintCaption(), printParms_, this); },
                [this] { PrintListView(lView_, false, GetPrintCaption(), printParms_, this); }, this))
            printParms_.SaveToSection(QStringLiteral("PP_") + objectName());
    });
    nUtil_ = menu_->addMenu(QStringLiteral("Утилиты"));
    nUtil_->menuAction()->setObjectName(QStringLiteral("nUtil"));
    QAction* reset = AddItem(nUtil_, "nReset", QStringLiteral("Все сбросить"));
    reset->setData(0);
    QAction* set = AddItem(nUtil_, "nSet", QStringLiteral("Все установить"));
    set->setData(1);
    nUtil_->addSeparator();
    nHide_ = AddItem(nUtil_, "nHide", QStringLiteral("Скрывать невыбранные"));
    nHide_->setCheckable(true);
    QAction* print = AddItem(nUtil_, "nPrint", QStringLiteral("Сброс в файл"));
    nFind_->menuAction()->setEnabled(false);
    nUtil_->menuAction()->setEnabled(false);
    connect(findOne, &QAction::triggered, this, &TSelLstForm::FindOneClick);
    connect(again, &QAction::triggered, this, &TSelLstForm::AgainClick);
    connect(reset, &QAction::triggered, this, [this] { SetAllChecks(false); });
    connect(set, &QAction::triggered, this, [this] { SetAllChecks(true); });
    connect(nHide_, &QAction::triggered, this, &TSelLstForm::HideClick);
    connect(print, &QAction::triggered, this, &TSelLstForm::PrintClick);

    auto* layout = new QVBoxLayout(Body());
    layout->setContentsMargins(0, 0, 0, 0);
    lWarn_ = new QLabel(QStringLiteral("Внимание!"), Body());
    lWarn_->setObjectName(QStringLiteral("lWarn"));
    lWarn_->setAlignment(Qt::AlignCenter);
    lWarn_->hide();
    lView_ = new QTreeWidget(Body());
    lView_->setObjectName(QStringLiteral("LView"));
    lView_->setColumnCount(1);
    lView_->setHeaderLabels({QStringLiteral("Название")});
    lView_->setRootIsDecorated(false);
    lView_->setSelectionBehavior(QAbstractItemView::SelectRows);
    lView_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lView_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    layout->addWidget(lWarn_);
    layout->addWidget(lView_, 1);
    BtnOk()->setText(QStringLiteral("Выбрать"));
    BtnOk()->setDefault(true);
    setFocusProxy(lView_);
    resize(420, 400);
    const TLwSqlIniFile* ini = ProgramSettings();
    // The section name is built from objectName, so the name has to be set before this point.
    // Without a saved section the defaults apply.
    if (ini && ini->SectionExists(QStringLiteral("PP_") + objectName()))
        printParms_.LoadFromSection(QStringLiteral("PP_") + objectName());
    else
        printParms_.AssignDefaults();
}

// The hiding choice is stored when the form is destroyed, whether it was accepted or cancelled.
TSelLstForm::~TSelLstForm()
{
    SaveSettings();
}

QAction* TSelLstForm::AddItem(QMenu* menu, const char* name, const QString& caption)
{
    QAction* action = menu->addAction(caption);
    action->setObjectName(QString::fromLatin1(name));
    // The shortcuts work while the list has the focus.
    addAction(action);
    return action;
}

// Searches the whole tree of children, so it also finds the title action of a menu, such as nFind.
// Returns null when no action has the name.
QAction* TSelLstForm::MenuItem(const QString& name) const
{
    for (QAction* action : findChildren<QAction*>())
        if (action->objectName() == name)
            return action;
    return nullptr;
}

// --- settings ---

QString TSelLstForm::SettingsSection() const
{
    // metaObject gives the runtime class, so a derived class with its own Q_OBJECT passes its own
    // name into the key.
    return FormSizeKey(QString::fromLatin1(metaObject()->className()), subType_);
}

// Has to run before the list is filled, since FillList reads HideUnselected. Without user settings
// the field keeps the value it had.
void TSelLstForm::SetSubType(const QString& subType)
{
    subType_ = subType;
    FormIni()->SetSubType(subType);
    if (TLwIniFile* ini = UserSettings())
        HideUnselected = ini->ReadBool(SettingsSection(), QStringLiteral("Hide"), false);
    nHide_->setChecked(HideUnselected);
    settingsRead_ = true;
}

void TSelLstForm::SaveSettings()
{
    // A form whose sub-type was never set has read no choice, and writing its default would
    // overwrite the stored one.
    if (!settingsRead_)
        return;
    if (TLwIniFile* ini = UserSettings())
        ini->WriteBoolDef(SettingsSection(), QStringLiteral("Hide"), false, HideUnselected);
}

QString TSelLstForm::GetPrintCaption() const
{
    return Title.isEmpty() ? windowTitle() : Title;
}

// --- filling ---

void TSelLstForm::SetSelectedText(const QString& codes)
{
    selectedText_ = codes;
    try {
        Selection.SetCommaText(codes);
    } catch (const Exception&) {
        Selection.Clear();
    }
    // The old rows go before the query runs, so a failed query leaves an empty list and not the
    // previous one.
    lView_->clear();
    // The last chance for a derived class to adjust the query before it is opened.
    BeforeOpenQuery();
    if (TryRunQuery(query_.get(), true))
        FillList(true);
}

// Works in two modes. With initial set, Selection already holds the caller's codes and the query
// has just been opened. Otherwise the current check boxes are first read back into Selection, and
// the items are then rebuilt from the rows the open query still holds, without running it again.
void TSelLstForm::FillList(bool initial)
{
    if (initial) {
        const bool rows = HasRecords(query_.get());
        nFind_->menuAction()->setEnabled(rows);
        nUtil_->menuAction()->setEnabled(rows);
        nPrint_->menuAction()->setEnabled(rows);
    } else {
        lWarn_->hide();
        nFind_->menuAction()->setEnabled(false);
        // The utility menu stays enabled even if the list turns out empty, because it holds the
        // command that switches hiding off again.
        nUtil_->menuAction()->setEnabled(true);
        // The checks of the list are the choice until the list is filled
        // again.
        Selection.Clear();
        // Reading only the listed items loses no choice: a row is left out of the list only when
        // it was not chosen.
        for (int i = 0; i < lView_->topLevelItemCount(); ++i) {
            const QTreeWidgetItem* item = lView_->topLevelItem(i);
            if (item->checkState(0) == Qt::Checked)
                Selection.Add(item->data(0, Qt::UserRole).toInt());
        }
        lView_->clear();
        // With hiding on and nothing chosen no row can be listed, so the whole record count is
        // reported as hidden.
        if (HideUnselected && Selection.Count() == 0) {
            lWarn_->setText(QStringLiteral("Внимание! Скрыто позиций: ") + QString::number(query_->RecordCount()));
            lWarn_->show();
            return;
        }
        nFind_->menuAction()->setEnabled(true);
    }
    if (!query_->Active())
        return;
    int hidden = 0;
    const int keyColumn = query_->FindField(KeyFieldName);
    const int nameColumn = query_->FindField(NameFieldName);
    QList<QTreeWidgetItem*> items;
    for (int row = 0; row < query_->RowCount(); ++row) {
        const int code = query_->RowValue(row, keyColumn).toInt();
        // With codes 1 to 5 in the query, 2 and 4 chosen and hiding on, two items are listed and
        // the warning reports 3 hidden rows.
        const bool chosen = Selection.IndexOf(code) >= 0;
        if (!chosen && HideUnselected) {
            ++hidden;
            continue;
        }
        QString caption = query_->RowValue(row, nameColumn).toString();
        // Name and caption are the same string in this call, so an override must finish reading
        // the name before it changes the caption.
        FormatItem(code, caption, caption);
        auto* item = new QTreeWidgetItem(QStringList{caption});
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        // The key travels with the item; FillList and CollectSelection read it back from here and
        // do not depend on the caption or the position.
        item->setData(0, Qt::UserRole, code);
        item->setCheckState(0, chosen ? Qt::Checked : Qt::Unchecked);
        items << item;
    }
    lView_->addTopLevelItems(items);
    // Narrows the earlier setting: the query may have rows while hiding leaves none of them in the
    // list to search.
    nFind_->menuAction()->setEnabled(!items.isEmpty());
    lWarn_->setVisible(hidden > 0);
    if (hidden > 0)
        lWarn_->setText(QStringLiteral("Внимание! Скрыто позиций: ") + QString::number(hidden));
    if (!items.isEmpty() && !lView_->currentItem())
        lView_->setCurrentItem(items.first());
}

void TSelLstForm::FormatItem(int, const QString& name, QString& caption)
{
    caption = name;
}

// --- commands ---

void TSelLstForm::HideClick()
{
    // The field leads and the menu check mark follows, so the command also works when called from
    // code and not through a click.
    HideUnselected = !HideUnselected;
    nHide_->setChecked(HideUnselected);
    FillList(false);
}

// Touches only the listed items; rows left out by hiding stay unchosen. With hiding on, items
// unchecked here remain in the list until it is next filled.
void TSelLstForm::SetAllChecks(bool checked)
{
    for (int i = 0; i < lView_->topLevelItemCount(); ++i)
        lView_->topLevelItem(i)->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
}

void TSelLstForm::FindOneClick()
{
    // The last text is proposed again, and a cancel keeps it for the repeat command.
    QString text = FindText;
    if (!Dialogs().InputQuery(QStringLiteral("Поиск"), QStringLiteral("Искать:"), text))
        return;
    FindText = text;
    FindNext(true);
}

void TSelLstForm::AgainClick()
{
    FindNext(false);
}

// A repeat starts one past the current item: with index 2 current, the search begins at 3. It does
// not wrap round to the top, so a repeat from the last match reports that the text was not found.
void TSelLstForm::FindNext(bool fromStart)
{
    int from = 0;
    if (!fromStart && lView_->currentItem())
        from = lView_->indexOfTopLevelItem(lView_->currentItem()) + 1;
    for (int i = from; i < lView_->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = lView_->topLevelItem(i);
        if (FindSubstr(item->text(0), FindText, 1, FindMatchCase, FindWholeWord) > 0) {
            lView_->setCurrentItem(item);
            lView_->scrollToItem(item);
            lView_->setFocus();
            return;
        }
    }
    ShowMessage(QStringLiteral("Искомая строка '") + FindText + QStringLiteral("' не найдена"));
}

void TSelLstForm::PrintClick()
{
    SaveListViewToText(lView_, !nHide_->isChecked(), windowTitle());
}

// --- closing ---

bool TSelLstForm::CollectSelection()
{
    // Rebuilds Selection from the check boxes, so codes passed in that match no row of the query
    // drop out of the result.
    Selection.Clear();
    const int keyColumn = query_->FindField(KeyFieldName);
    for (int i = 0; i < lView_->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = lView_->topLevelItem(i);
        if (item->checkState(0) != Qt::Checked)
            continue;
        const int code = item->data(0, Qt::UserRole).toInt();
        Selection.Add(code);
        if (!OnSelectRow || !query_->Active())
            continue;
        // The handler expects the query to stand on the chosen row, so the row is looked up by its
        // key; the first row with that key is used.
        for (int row = 0; row < query_->RowCount(); ++row)
            if (query_->RowValue(row, keyColumn).toInt() == code) {
                query_->SetCurrentRow(row);
                OnSelectRow(*query_);
                break;
            }
    }
    // Sorting comes after the handler calls, so these follow the list order. With 7 listed above 3
    // and both checked, the handler sees 7 and then 3, while the codes come back as 3 and 7.
    if (SortSelection)
        Selection.Sort();
    return true;
}

// The choice is collected before the base closes the window, so a refusal by CollectSelection can
// still keep it open. selectedText_ changes only on acceptance; after a cancel it is still the
// text passed in.
void TSelLstForm::done(int result)
{
    if (result == QDialog::Accepted) {
        if (!CollectSelection())
            return;
        selectedText_ = Selection.GetCommaText();
    }
    TEditForm::done(result);
}

// The order of the calls matters: the sub-type, the field names, the handler and the SQL are in
// place before SetSelectedText opens the query and builds the items. On a cancel codes is left
// untouched.
bool RunSelectList(bool showOk, const TLstTempl& templ, QString& codes, bool sort,
                   const std::function<void(TLwQuery&)>& onSelectRow, const QStringList& sql, const QString& caption)
{
    TSelLstForm form;
    form.SetSubType(QString());
    form.KeyFieldName = templ.KeyField;
    form.NameFieldName = templ.NameField;
    form.setWindowTitle(caption);
    form.OnSelectRow = onSelectRow;
    form.Query().ClearSql();
    form.Query().SetSql(sql);
    form.SetSelectedText(codes);
    form.BtnOk()->setVisible(showOk);
    form.SortSelection = sort;
    if (RunModal(form) != QDialog::Accepted)
        return false;
    codes = form.SelectedText();
    return true;
}

bool SelectFromListDialog(bool showOk, const TLstTempl& templ, QString& codes,
                          const std::function<void(TLwQuery&)>& onSelectRow, const QStringList& sql,
                          const QString& caption)
{
    return RunSelectList(showOk, templ, codes, true, onSelectRow, sql, caption);
}
