/*
 * Lists the aliases in a table and lets the user edit them or pick one. The constructor builds the
 * toolbar from kOperations and loads the rows through FormCreate. Toolbar actions and double
 * clicks lead to ExecuteOperation, which runs the card, updates the alias file and patches the
 * affected row instead of reloading, or to Choose, which keeps the alias and accepts. SelectAlias
 * decides whether the window is needed, and ShowAliasList runs it and hands the choice back.
 */
#include "libmain/forms/gridalias.h"

#include "libmain/comp/modalrunner.h"
#include "libmain/forms/formalias.h"
#include "libmain/settings/aliasfile.h"
#include "platform/dialogs.h"

#include <QAction>
#include <QHeaderView>
#include <QTableWidget>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>

namespace {

enum Column { ColNN, ColAlias, ColConnection };

struct OperationAction {
    int code;
    const char* name;
    const char* caption;
};

// The position here is the index into actions_, not the code: copy has code 8 but index 4. The
// constructor hides index 5 when nothing can be chosen and the loops run to 6, so a new or moved
// entry must be matched there and in the size of actions_.
const OperationAction kOperations[] = {
    {1, "ActAdd", "Добавить"},  {2, "ActChange", "Изменить"}, {3, "ActDelete", "Удалить"},
    {4, "ActView", "Просмотр"}, {8, "ActCopy", "Копировать"}, {5, "ActSelect", "Выбрать"},
};

QString ConnectionOf(const QString& alias)
{
    QStringList params;
    ReadAlias(alias, params);
    return ConnectionDisplayText(params);
}

} // namespace

TGridAlias::TGridAlias(const QString& caption, bool withSelect, QWidget* parent)
    : QDialog(parent), withSelect_(withSelect)
{
    setObjectName(QStringLiteral("GridAlias"));
    setWindowTitle(caption.isEmpty() ? QStringLiteral("Алиасы") : caption);
    auto* layout = new QVBoxLayout(this);
    toolBar_ = new QToolBar(this);
    toolBar_->setObjectName(QStringLiteral("ToolBar"));
    layout->addWidget(toolBar_);
    for (int i = 0; i < 6; ++i) {
        const OperationAction& op = kOperations[i];
        QAction* action = toolBar_->addAction(QString::fromUtf8(op.caption));
        action->setObjectName(QString::fromLatin1(op.name));
        actions_[i] = action;
        if (op.code == 5)
            connect(action, &QAction::triggered, this, &TGridAlias::Choose);
        else
            connect(action, &QAction::triggered, this, [this, code = op.code] { ExecuteOperation(code); });
    }
    actions_[5]->setVisible(withSelect_);

    grid_ = new QTableWidget(0, 3, this);
    grid_->setObjectName(QStringLiteral("Grid"));
    grid_->setHorizontalHeaderLabels(
        {QStringLiteral("NN"), QStringLiteral("Псевдоним базы данных"), QStringLiteral("Строка инициализации")});
    grid_->setColumnHidden(ColNN, true);
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->horizontalHeader()->setStretchLastSection(true);
    // The alias column is as wide as its heading or its longest name.
    grid_->horizontalHeader()->setSectionResizeMode(ColAlias, QHeaderView::ResizeToContents);
    grid_->verticalHeader()->setVisible(false);
    resize(720, 360);
    layout->addWidget(grid_);
    // A double click chooses when the list was opened for choosing; otherwise it opens the change
    // card (operation 2).
    connect(grid_, &QTableWidget::cellDoubleClicked, this, [this] {
        if (withSelect_)
            Choose();
        else
            ExecuteOperation(2);
    });
    // Must come last, since it fills grid_ and then sets the state of the entries in actions_.
    FormCreate();
}

void TGridAlias::AddRow(int number, const QString& alias)
{
    // The count before the insert is the index of the new row.
    const int row = grid_->rowCount();
    grid_->insertRow(row);
    grid_->setItem(row, ColNN, new QTableWidgetItem(QString::number(number)));
    SetRow(row, alias);
}

// Also serves rows that already have items: QTableWidget deletes the old item when a new one is
// set.
void TGridAlias::SetRow(int row, const QString& alias)
{
    grid_->setItem(row, ColAlias, new QTableWidgetItem(alias));
    grid_->setItem(row, ColConnection, new QTableWidgetItem(ConnectionOf(alias)));
}

void TGridAlias::FormCreate()
{
    QStringList names;
    ReadAliasNames(names);
    std::sort(names.begin(), names.end(),
              [](const QString& a, const QString& b) { return QString::compare(a, b, Qt::CaseInsensitive) < 0; });
    // Dropping the old rows first lets the list be loaded again without doubling it.
    grid_->setRowCount(0);
    for (int i = 0; i < names.size(); ++i)
        AddRow(i + 1, names[i]);
    if (grid_->rowCount() > 0)
        grid_->setCurrentCell(0, ColAlias);
    UpdateActions();
}

QString TGridAlias::CurrentAlias() const
{
    const int row = grid_->currentRow();
    if (row < 0 || !grid_->item(row, ColAlias))
        return QString();
    return grid_->item(row, ColAlias)->text();
}

bool TGridAlias::LocateAlias(const QString& alias)
{
    // The whole list is searched for the full name before prefixes count. With rows "Base2" and
    // then a newly added "Base", the name "base" finds the second row, while "bas" finds the
    // first.
    for (int pass = 0; pass < 2; ++pass) {
        for (int row = 0; row < grid_->rowCount(); ++row) {
            const QString name = grid_->item(row, ColAlias)->text();
            const bool found = pass == 0 ? QString::compare(name, alias, Qt::CaseInsensitive) == 0
                                         : name.startsWith(alias, Qt::CaseInsensitive);
            if (found) {
                grid_->setCurrentCell(row, ColAlias);
                return true;
            }
        }
    }
    return false;
}

bool TGridAlias::ExecuteOperation(int operation)
{
    const bool adding = operation == 1 || operation == 8;
    const int row = grid_->currentRow();
    // Change, delete and view need a current row; add and copy go on without one.
    if (!adding && row < 0)
        return false;
    const QString current = CurrentAlias();
    QStringList params;
    // Copy without a current alias starts with empty parameters, just like add.
    if (operation != 1 && !current.isEmpty())
        ReadAlias(current, params);

    TFormAlias card(operation, this);
    // A copy keeps the parameters but starts with an empty name, so the user has to give it one.
    card.SetAliasName(adding ? QString() : current);
    card.SetParams(params);
    if (RunAliasCard(card) != QDialog::Accepted)
        return false;

    if (operation == 3) {
        // The card shows what goes; the question makes sure it should.
        if (!Confirm(QStringLiteral("Удалить алиас \"%1\"?").arg(current)))
            return false;
        DeleteAlias(current);
        grid_->removeRow(row);
    } else if (operation != 4) {
        const QString name = card.AliasName();
        if (operation == 2) {
            // The old entry goes before the new one is written. After a rename no entry stays
            // under the old name, and with an unchanged name the reverse order would delete what
            // was just written.
            DeleteAlias(current);
            WriteAlias(name, card.Params());
            SetRow(row, name);
        } else {
            WriteAlias(name, card.Params());
            // The new row goes to the end and is not sorted in until FormCreate runs again.
            AddRow(grid_->rowCount() + 1, name);
            grid_->setCurrentCell(grid_->rowCount() - 1, ColAlias);
        }
    }
    // Needed after a delete: once the last row is gone, the actions other than add are disabled.
    UpdateActions();
    return false;
}

void TGridAlias::Choose()
{
    if (!withSelect_ || grid_->currentRow() < 0)
        return;
    // Stored before accept(), because ShowAliasList reads it as soon as the modal run ends.
    chosen_ = CurrentAlias();
    accept();
}

void TGridAlias::UpdateActions()
{
    const bool hasRow = grid_->currentRow() >= 0;
    for (int i = 0; i < 6; ++i) {
        const int code = kOperations[i].code;
        actions_[i]->setEnabled(code == 1 || hasRow);
    }
}

// On cancel the caller's alias stays as it was.
bool ShowAliasList(QString& alias, bool withSelect, const QString& caption)
{
    TGridAlias list(caption.isEmpty() ? QStringLiteral("Выберите Alias") : caption, withSelect);
    if (!alias.isEmpty())
        list.LocateAlias(alias);
    const int result = RunModal(list);
    if (result != QDialog::Accepted || list.ChosenAlias().isEmpty())
        return false;
    alias = list.ChosenAlias();
    return true;
}

bool SelectAlias(QString& alias, bool askWhenMissing, bool force, const QString& caption)
{
    alias = alias.trimmed();
    // An empty alias with neither flag set passes at once and answers true, so the caller may get
    // an empty name back. With askWhenMissing even an empty alias is looked up, and the list
    // appears if it is not found.
    if (force || ((askWhenMissing || !alias.isEmpty()) && !AliasExists(alias)))
        return ShowAliasList(alias, true, caption);
    return true;
}

bool EditAliases(QString& alias)
{
    return SelectAlias(alias, true, true);
}
