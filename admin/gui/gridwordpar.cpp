/*
 * Edits the SQL parameters of a template, from the menu that offers the templates to the list, the
 * card and the query editor. FillWordMenu hands the chosen id and name to a callback, and
 * SetTemplate takes such a pair and must run before the list is opened, because the id and the
 * column flags go into its SQL. RunCard reads the current row again and opens the card, which
 * writes to the database inside CanSave; the card in turn opens the query editor, which saves on
 * its own. Card and editor hold no connection name: they find it by climbing their parent widgets
 * to the list, so they must be created under it.
 */
#include "admin/gui/gridwordpar.h"

#include "admin/gui/admlists.h"
#include "admin/gui/usersguihelp.h"
#include "libmain/comp/listoperations.h"
#include "libmain/comp/lwdbgrid.h"
#include "libmain/comp/modalrunner.h"
#include "libmain/data/dataset.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/lwvirtualdatabase.h"
#include "libmain/db/runquery.h"
#include "libmain/sqlexec/gui/formsqlexec.h"
#include "platform/dialogs.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QSplitter>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Climbs from the owner, itself included, to the nearest TFormDataSet and takes its connection. An
// editor opened from a card gets there through the card's parent; with no list on the way the name
// is empty.
QString WordDatabaseName(const QWidget* owner)
{
    for (const QWidget* w = owner; w; w = w->parentWidget())
        if (auto* list = qobject_cast<const TFormDataSet*>(w))
            return list->qSelect()->DatabaseName();
    return QString();
}

// Holds a node's full path. The caption can't serve for that, as it shows just the part below the
// parent node.
constexpr int kWordPathRole = Qt::UserRole + 1;

} // namespace

// --- the menu ---

TWordMenuItem::TWordMenuItem(const QString& caption, int agrId, QObject* parent) : QAction(caption, parent)
{
    setData(agrId);
}

// Can be called again on the same menu: the earlier template items are replaced and other actions
// stay. A failed read gives the same result as an empty list of templates, with no message.
void FillWordMenu(QMenu* menu, const QString& databaseName, const std::function<void(int, const QString&)>& choose)
{
    if (!menu)
        return;
    // actions() returns a copy of the list, so deleting an action, which also takes it out of the
    // menu, doesn't disturb the loop.
    for (QAction* action : menu->actions())
        if (qobject_cast<TWordMenuItem*>(action))
            delete action;
    QList<QPair<int, QString>> templates;
    try {
        TLwQuery query(databaseName);
        templates = ReadWordTemplates(query);
    } catch (const std::exception&) {
        templates.clear();
    }
    for (const auto& entry : templates) {
        auto* item = new TWordMenuItem(entry.second, entry.first, menu);
        // The name is built from the id, not the position: template 7 is NWord7 wherever it
        // stands.
        item->setObjectName(QStringLiteral("NWord%1").arg(entry.first));
        // The lambda keeps its own copies of choose and entry, since both locals are gone by the
        // time the item is clicked.
        QObject::connect(item, &QAction::triggered, menu, [choose, entry] { choose(entry.first, entry.second); });
        menu->addAction(item);
    }
    // Hides the entry that opens this menu when there are no templates, even if the menu holds
    // other actions.
    menu->menuAction()->setVisible(!templates.isEmpty());
}

// --- the query editor ---

TWordSqlEdit::TWordSqlEdit(int agrId, int kind, const QString& parName, const TWordColumns& columns, QWidget* parent)
    : QDialog(parent), agrId_(agrId), kind_(kind), parName_(parName), columns_(columns)
{
    setObjectName(QStringLiteral("WordSqlEdit"));
    // An empty parameter name means the common script, and the same empty name goes to the read
    // and the save of the body.
    setWindowTitle(QStringLiteral("SQL скрипт") + (parName.isEmpty() ? QStringLiteral(" общий") : QString()));
    auto* layout = new QVBoxLayout(this);
    eSql_ = new QPlainTextEdit(this);
    eSql_->setObjectName(QStringLiteral("eSql"));
    layout->addWidget(eSql_, 1);
    auto* buttons = new QHBoxLayout;
    btnSave_ = new QPushButton(QStringLiteral("Сохранить"), this);
    btnSave_->setObjectName(QStringLiteral("BtnSave"));
    auto* close = new QPushButton(QStringLiteral("Закрыть"), this);
    close->setObjectName(QStringLiteral("BtnClose"));
    buttons->addWidget(btnSave_);
    buttons->addStretch(1);
    buttons->addWidget(close);
    layout->addLayout(buttons);
    connect(btnSave_, &QPushButton::clicked, this, [this] { Save(); });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    resize(720, 420);
    TLwQuery query(WordDatabaseName(parent));
    eSql_->setPlainText(ReadWordBody(query, agrId_, kind_, parName_, columns_));
    // done() asks about saving when this flag is set, so the text just loaded has to count as
    // unchanged.
    eSql_->document()->setModified(false);
}

// Writes the text and leaves the window open. After an error the modified flag stays set, so
// closing asks again. saved_ is never reset, so the card learns of an earlier save however the
// window is closed later.
bool TWordSqlEdit::Save()
{
    try {
        TLwQuery query(WordDatabaseName(parentWidget()));
        SaveWordBody(query, agrId_, kind_, parName_, eSql_->toPlainText(), columns_);
    } catch (const std::exception& e) {
        ShowQueryError(e);
        return false;
    }
    eSql_->document()->setModified(false);
    saved_ = true;
    return true;
}

// Accept, reject, Esc and the window's close button all end here, so one question covers every way
// out. Returning without the base call keeps the window open.
void TWordSqlEdit::done(int result)
{
    if (eSql_->document()->isModified()) {
        const int answer =
            Dialogs().MessageDlg(QStringLiteral("Сохранить изменения в скрипте?"), TMsgDlgType::Confirmation,
                                 mbYes | mbNo | mbCancel, QStringLiteral("Сохранение изменений"));
        // Save() runs on "Yes" alone. "Yes" with a failed save stays in the editor, "No" drops the
        // changes and closes, "Cancel" goes back to the text.
        if (answer == mrCancel || (answer == mrYes && !Save()))
            return;
    }
    QDialog::done(result);
}

// --- the parameter card ---

TFormWordPar::TFormWordPar(int mode, const TWordParam& old, const TWordColumns& columns, QWidget* parent)
    : TChildFormAvto(parent), old_(old), columns_(columns)
{
    setObjectName(QStringLiteral("FormWordPar"));
    DbBound = false;
    auto* form = new QFormLayout(Body());
    // Makes a labelled text row; width is the greatest number of characters accepted, not a size
    // on screen.
    const auto line = [this, form](const QString& label, const QString& text, const char* name, int width) {
        auto* edit = new QLineEdit(text, Body());
        edit->setObjectName(QString::fromLatin1(name));
        edit->setMaxLength(width);
        form->addRow(label, edit);
        return edit;
    };
    eName_ = line(QStringLiteral("Наименование"), old.Name, "eName", 60);
    ePath_ = line(QStringLiteral("Группа"), old.Path, "ePath", 255);
    // The field is hidden together with its label but keeps its text, so Param() still returns the
    // old path.
    ePath_->setVisible(columns.Path);
    form->labelForField(ePath_)->setVisible(columns.Path);
    eFName_ = line(QStringLiteral("Поле"), old.FName, "eFName", 60);
    eComm_ = line(QStringLiteral("Описание"), old.Comm, "eComm", 255);
    cbType_ = new QComboBox(Body());
    cbType_->setObjectName(QStringLiteral("cbType"));
    cbType_->addItems(WordParamTypeNames());
    // The list index is the type code itself. A code outside 0..7 is shown as the nearest end, 9
    // as 7, and Param() then returns that one.
    cbType_->setCurrentIndex(qBound(0, old.PType, 7));
    form->addRow(QStringLiteral("Тип параметра"), cbType_);
    cbFunction_ = new QComboBox(Body());
    cbFunction_->setObjectName(QStringLiteral("cbFunction"));
    cbFunction_->setToolTip(QStringLiteral("Функция применяемая к значению поля"));
    eIdent_ = new QSpinBox(Body());
    eIdent_->setObjectName(QStringLiteral("eIdent"));
    // A spin box starts with the range 0..99 and would cut larger identifiers, so the range must
    // be widened before a value is set.
    eIdent_->setRange(-2147483647, 2147483647);
    eIdent_->setToolTip(QStringLiteral("Значение поля определенного в таблице главного параметра"));
    auto* functionRow = new QHBoxLayout;
    functionRow->addWidget(cbFunction_, 1);
    functionRow->addWidget(eIdent_, 1);
    lFunction_ = new QLabel(QStringLiteral("Функция"), Body());
    // The label also reads "Идентификатор": room for the longer one.
    lFunction_->setMinimumWidth(lFunction_->fontMetrics().horizontalAdvance(QStringLiteral("Идентификатор")));
    form->addRow(lFunction_, functionRow);
    eKind_ = new QSpinBox(Body());
    eKind_->setObjectName(QStringLiteral("eKind"));
    eKind_->setRange(0, 2147483647);
    eKind_->setValue(old.Kind);
    form->addRow(QStringLiteral("Тип корреспондента"), eKind_);
    eMainName_ = line(QStringLiteral("Главный параметр"), old.MainName, "eMainName", 60);
    btnSql_ = new QPushButton(QStringLiteral("SQL скрипт"), Body());
    btnSql_->setObjectName(QStringLiteral("BtnSql"));
    btnSql_->setToolTip(QStringLiteral("Редактирование SQL скрипта"));
    form->addRow(QString(), btnSql_);
    // The change handler compares with this type, so it is set before the handler is connected.
    lastType_ = cbType_->currentIndex();
    // Fills the function list for the type; the lookup by code just below needs the items in
    // place.
    LayoutFunction();
    // FFlg has two meanings: the identifier for type 4, a function code for the other types. A
    // code absent from the list gives -1 from findData, which qMax turns into the first item.
    if (old.PType == 4)
        eIdent_->setValue(old.FFlg);
    else
        cbFunction_->setCurrentIndex(qMax(0, cbFunction_->findData(WordFunctionFor(old.PType, old.FFlg))));
    // Connected after the initial values are set, so opening the card doesn't run the handler and
    // lose the stored function.
    connect(cbType_, &QComboBox::currentIndexChanged, this, [this](int type) {
        // Moving to or from type 4 starts the function over.
        const bool sideChanged = (type == 4) != (lastType_ == 4);
        // Read before LayoutFunction() clears the list. From type 1 to 2 the code is kept and
        // passed through WordFunctionFor; from 2 to 4 it becomes 0, so a function code doesn't
        // turn into an identifier.
        const int code = sideChanged ? 0 : (type == 4 ? eIdent_->value() : cbFunction_->currentData().toInt());
        lastType_ = type;
        LayoutFunction();
        if (type == 4)
            eIdent_->setValue(code);
        else
            cbFunction_->setCurrentIndex(qMax(0, cbFunction_->findData(WordFunctionFor(type, code))));
    });
    connect(btnSql_, &QPushButton::clicked, this, [this] { EditSql(); });
    setMinimumWidth(520);
    InitCard(mode, nullptr);
    // Viewing and deleting show the values without letting them be changed; the script button is
    // off there too.
    const bool edits = mode != kOpView && mode != kOpDelete;
    for (QWidget* w : std::initializer_list<QWidget*>{eName_, ePath_, eFName_, eComm_, cbType_, cbFunction_, eIdent_,
                                                      eKind_, eMainName_})
        w->setEnabled(edits);
    btnSql_->setEnabled(edits);
    eName_->setFocus();
}

// Shows the number field for type 4 and the function list otherwise. The list is rebuilt and loses
// its selection, so a caller reads the old code before the call and selects the new one after it.
void TFormWordPar::LayoutFunction()
{
    const int type = cbType_->currentIndex();
    // Clearing and refilling move the current index; the blocker keeps those passing changes from
    // being signalled.
    const QSignalBlocker blocker(cbFunction_);
    cbFunction_->clear();
    for (const auto& function : WordFunctions(type))
        cbFunction_->addItem(function.first, function.second);
    cbFunction_->setVisible(type != 4);
    eIdent_->setVisible(type == 4);
    lFunction_->setText(type == 4 ? QStringLiteral("Идентификатор") : QStringLiteral("Функция"));
}

// Starts from a copy of the old parameter, so what the card has no field for, such as AgrID, is
// carried over unchanged.
TWordParam TFormWordPar::Param() const
{
    TWordParam param = old_;
    param.Name = eName_->text().trimmed();
    param.Path = ePath_->text().trimmed();
    param.FName = eFName_->text().trimmed();
    param.Comm = eComm_->text().trimmed();
    param.PType = cbType_->currentIndex();
    // The mirror of the constructor's choice: the number for type 4, else the code behind the
    // selected function, 0 when the list is empty.
    param.FFlg = param.PType == 4 ? eIdent_->value() : cbFunction_->currentData().toInt();
    param.Kind = eKind_->value();
    param.MainName = eMainName_->text().trimmed();
    return param;
}

QString TFormWordPar::GetBaseCaption() const
{
    return QStringLiteral("Параметр");
}

// A changed card with the same name and kind isn't looked up, because it would find its own row.
// Case doesn't count: "abc" to "ABC" is no renaming, while a new kind under the old name is.
// Adding and copying are looked up each time.
bool TFormWordPar::IsDuplicate()
{
    const TWordParam param = Param();
    const bool renamed = param.Name.compare(old_.Name, Qt::CaseInsensitive) != 0 || param.Kind != old_.Kind;
    if (Mode() == kOpChange && !renamed)
        return false;
    TLwQuery query(WordDatabaseName(parentWidget()));
    if (!WordParamExists(query, param.AgrID, param.Kind, param.Name))
        return false;
    ShowMessage(QStringLiteral("Уже есть параметр с таким наименованием"));
    eName_->setFocus();
    return true;
}

// Does the write itself, so true means that the row is stored or deleted, or that the card was
// just a view. Each failure shows a message and returns false.
bool TFormWordPar::CanSave()
{
    if (!TChildFormAvto::CanSave())
        return false;
    if (Mode() == kOpView)
        return true;
    const TWordParam param = Param();
    if (Mode() != kOpDelete && param.Name.isEmpty()) {
        ShowMessage(QStringLiteral("Не задано наименование параметра"));
        eName_->setFocus();
        return false;
    }
    // An early check that spares a failing write. Another user can still add the name before the
    // write, which is why the write's own Duplicate result is handled below.
    if (Mode() != kOpDelete && IsDuplicate())
        return false;
    TWordWrite written = TWordWrite::Done;
    try {
        TLwQuery query(WordDatabaseName(parentWidget()));
        // Deleting takes the parameter as it was read, not the contents of the fields.
        if (Mode() == kOpDelete)
            written = DeleteWordParam(query, old_, columns_);
        else if (Mode() == kOpChange)
            written = UpdateWordParam(query, old_, param, columns_);
        else
            written = InsertWordParam(query, param, columns_);
    } catch (const std::exception& e) {
        ShowQueryError(e);
        return false;
    }
    if (written == TWordWrite::Duplicate) {
        ShowMessage(QStringLiteral("Уже есть параметр с таким наименованием"));
        eName_->setFocus();
        return false;
    }
    // Repeating the save wouldn't help, as the card still holds the old values; the user is sent
    // back to read the list again.
    if (written == TWordWrite::Changed) {
        ShowMessage(QStringLiteral("Параметр изменен или удален другим пользователем. Прочитайте список снова."));
        return false;
    }
    return true;
}

void TFormWordPar::EditSql()
{
    const TWordParam param = Param();
    // Any card but an unrenamed change may point at a name already taken, whose script would then
    // be the one edited. A copy is checked even with its name untouched.
    if (Mode() != kOpChange || param.Name.compare(old_.Name, Qt::CaseInsensitive) != 0 || param.Kind != old_.Kind) {
        // Said, but the editor opens all the same.
        TLwQuery query(WordDatabaseName(parentWidget()));
        if (WordParamExists(query, param.AgrID, param.Kind, param.Name))
            ShowMessage(QStringLiteral("Уже есть параметр с таким наименованием"));
    }
    // A type without a query of its own opens the common script of the template and kind, by way
    // of the empty name.
    const bool own = WordTypeHasOwnQuery(param.PType);
    TWordSqlEdit editor(param.AgrID, param.Kind, own ? param.Name : QString(), columns_, this);
    RunModal(editor);
    // Asks whether anything was written, not how the window closed: a script saved and then closed
    // with "Закрыть" counts.
    if (!editor.Saved())
        return;
    // The query stands under the name: the card must be saved with it.
    BtnCancel()->setEnabled(false);
    // The saved script is found by this name, so renaming the parameter now would part them. The
    // common script doesn't depend on the name.
    if (own)
        eName_->setEnabled(false);
}

// --- the parameter list ---

TGridWordPar::TGridWordPar(QWidget* parent) : TGridTools(parent)
{
    setObjectName(QStringLiteral("GridWordPar"));
    SetKeyFieldName(QStringLiteral("Name"));
    // The aliases here and in the filter fields below go into the statement of WordParamsSql, so
    // they must match the ones it uses.
    DefaultOrderBy = QStringLiteral("p.Name,p.MainName");
    auto* splitter = new QSplitter(Qt::Horizontal, PanelGrid());
    splitter->setObjectName(QStringLiteral("TreeSplitter"));
    tree_ = new QTreeWidget(splitter);
    tree_->setObjectName(QStringLiteral("Tree"));
    tree_->setHeaderHidden(true);
    tree_->setMinimumWidth(140);
    QWidget* grid = Grid();
    // Takes the grid out of the panel and into the splitter; the splitter then goes into the
    // panel's layout in its place.
    grid->setParent(splitter);
    splitter->addWidget(tree_);
    splitter->addWidget(grid);
    // Index 1 is the grid: it takes the extra width when the window grows, while the tree keeps
    // its own.
    splitter->setStretchFactor(1, 1);
    PanelGrid()->layout()->addWidget(splitter);
    // itemClicked comes from the user's clicks alone, so selecting a node in RebuildTree() doesn't
    // read the list again.
    connect(tree_, &QTreeWidget::itemClicked, this, [this] { Reopen(); });
    btnGen_ = AddBarButton(*this, "BtnGen", QStringLiteral("Скрипт"), QStringLiteral("Создать скрипт"), kScriptImage);
    connect(btnGen_, &QAction::triggered, this, [this] { MakeScript(); });
    AddAdmFilterFields(*this, {{TAdmFlt::String, "p.Name", u"Наименование", "FltName"},
                               {TAdmFlt::String, "p.MainName", u"Главный параметр", "FltMainName"},
                               {TAdmFlt::String, "p.FName", u"Поле", "FltFName"},
                               {TAdmFlt::Integer, "p.pType", u"Тип параметра", "FltPType"},
                               {TAdmFlt::Integer, "p.FFlg", u"Функция", "FltFFlg"},
                               {TAdmFlt::String, "b.Body", u"Фрагмент SQL скрипта", "FltBody"},
                               {TAdmFlt::String, "p.Comm", u"Описание", "FltComm"},
                               {TAdmFlt::Integer, "p.Kind", u"Тип", "FltKind"}});
    GrantAllRights(*this);
    SetOperations(ActionSetOf({kOpAdd, kOpCopy, kOpChange, kOpDelete, kOpFilter, kOpSort}));
    resize(1000, 480);
}

// Needs the connection of qSelect() to be set already. The column flags are read before the tree
// is built, since they decide whether it has groups. The list itself isn't opened here.
void TGridWordPar::SetTemplate(int agrId, const QString& name)
{
    agrId_ = agrId;
    name_ = name;
    columns_ = ReadWordColumns(qSelect()->DatabaseName());
    SetBaseCaption(QStringLiteral("Параметры: ") + name);
    setWindowTitle(BaseCaption());
    tree_->setVisible(columns_.Path);
    RebuildTree();
}

// Empty for the root and when no node is current; otherwise the full path of the group.
QString TGridWordPar::SelectedPath() const
{
    const QTreeWidgetItem* item = tree_->currentItem();
    return item ? item->data(0, kWordPathRole).toString() : QString();
}

// Builds the tree anew from the stored paths and makes the node of select current. If the paths
// can't be read, the error is shown and the root stands alone.
void TGridWordPar::RebuildTree(const QString& select)
{
    tree_->clear();
    auto* root = new QTreeWidgetItem(tree_, {QStringLiteral("Параметры")});
    root->setData(0, kWordPathRole, QString());
    if (columns_.Path) {
        QStringList paths;
        try {
            TLwQuery query(qSelect()->DatabaseName());
            paths = ReadWordPaths(query, agrId_);
        } catch (const std::exception& e) {
            ShowQueryError(e);
        }
        // Puts a group before its subgroups, "A" before "A\B". The search for a parent looks at
        // nodes already made, so without this order a subgroup could end up under the root.
        std::sort(paths.begin(), paths.end(),
                  [](const QString& a, const QString& b) { return a.toUpper() < b.toUpper(); });
        QList<QTreeWidgetItem*> nodes{root};
        for (const QString& path : paths) {
            // A lone separator has no name to show, so it gets no node.
            if (path == QLatin1String("\\"))
                continue;
            // Under the nearest node whose path and a separator begin it.
            QTreeWidgetItem* parent = root;
            QString prefix;
            for (QTreeWidgetItem* node : nodes) {
                const QString nodePath = node->data(0, kWordPathRole).toString();
                const QString head = nodePath.endsWith(u'\\') ? nodePath : nodePath + u'\\';
                // The longest match wins: for "A\B\C" the node "A" offers "A\" and "A\B" offers
                // "A\B\", so it goes under the second with the caption "C". The added separator
                // keeps "AB" out of "A". The root is skipped, as its empty path would give "\" and
                // match any path starting with it.
                if (node != root && path.toUpper().startsWith(head.toUpper()) && head.size() > prefix.size()) {
                    parent = node;
                    prefix = head;
                }
            }
            QString caption = path.mid(prefix.size());
            while (caption.startsWith(u'\\'))
                caption.remove(0, 1);
            while (caption.endsWith(u'\\'))
                caption.chop(1);
            // The caption is empty when nothing but separators is left, as for "A\" under "A"; the
            // whole path is shown then.
            auto* node = new QTreeWidgetItem(parent, {caption.isEmpty() ? path : caption});
            node->setData(0, kWordPathRole, path);
            nodes.append(node);
        }
    }
    root->setExpanded(true);
    // The root stays current when select is empty or has no node, for example after the last
    // parameter of a group is deleted. The comparison is of full paths and case counts.
    QTreeWidgetItem* current = root;
    if (!select.isEmpty())
        for (QTreeWidgetItemIterator it(tree_); *it; ++it)
            if ((*it)->data(0, kWordPathRole).toString() == select)
                current = *it;
    tree_->setCurrentItem(current);
}

// The tree's current node is read at each opening, so a click followed by Reopen() is enough to
// narrow the list to a group.
void TGridWordPar::PrepareQuery()
{
    TGridTools::PrepareQuery();
    qSelect()->SetSql(WordParamsSql(agrId_, columns_, GetWhere(), SelectedPath(), GetOrderByClause()));
}

void TGridWordPar::GetColumnDefs(QStringList& lines)
{
    lines = QStringList{QStringLiteral("Наименование;Name;20"), QStringLiteral("Поле;FName;10"),
                        QStringLiteral("Тип;TName;10"), QStringLiteral("Описание;Comm;20"),
                        QStringLiteral("Главный пар.;MainName;20")};
    // The group column appears under the same condition as the tree.
    if (columns_.Path)
        lines << QStringLiteral("Группа;Path;20;v");
}

// The base call comes first because it settles the state of the change action, which the script
// button then copies; with no such action the button is off.
void TGridWordPar::UpdateMenus()
{
    TGridTools::UpdateMenus();
    QAction* change = FindActionByOperation(kOpChange);
    btnGen_->setEnabled(change && change->isEnabled());
}

// The five card operations go to RunCard(); other codes keep the behaviour of the base list.
bool TGridWordPar::DoAction(int code)
{
    if (code != kOpAdd && code != kOpCopy && code != kOpChange && code != kOpDelete && code != kOpView)
        return TGridTools::DoAction(code);
    return RunCard(code);
}

// True when the card was accepted. False covers an empty list, a row that can't be read and a
// cancelled card.
bool TGridWordPar::RunCard(int code)
{
    TWordParam param;
    param.AgrID = agrId_;
    if (code == kOpAdd) {
        // A new parameter starts in the group selected in the tree.
        param.Path = SelectedPath();
    } else {
        if (!HasRows())
            return false;
        const TLwDataSet* data = GetDataSet();
        const int row = data->CurrentRow();
        const QString name = data->RowValue(row, data->FieldIndex(QStringLiteral("Name"))).toString().trimmed();
        const int kind = data->RowValue(row, data->FieldIndex(QStringLiteral("Kind"))).toInt();
        TLwQuery query(qSelect()->DatabaseName());
        // The list supplies the name and kind as the key and the rest is read afresh, so the card
        // doesn't start from stale values. A row deleted meanwhile ends here with the message.
        if (!ReadWordParam(query, agrId_, kind, name, param)) {
            ShowMessage(QStringLiteral("Невозможно прочитать запись!"));
            return false;
        }
    }
    TFormWordPar card(code, param, columns_, this);
    if (RunModal(card) != QDialog::Accepted)
        return false;
    // The saved path may be a new group, so the tree is rebuilt and that group selected.
    RebuildTree(card.Param().Path);
    return true;
}

bool TGridWordPar::MakeScript()
{
    QStringList lines;
    try {
        TLwQuery query(qSelect()->DatabaseName());
        const TLwVirtualDatabase* db = GetDatabase();
        // The server and database names are passed empty when the list has no database object.
        lines = BuildWordScript(query, agrId_, name_, db ? db->ServerName : QString(), db ? db->DbName : QString(),
                                columns_);
    } catch (const std::exception&) {
        ShowMessage(QStringLiteral("Ошибка создания скрипта"));
        return false;
    }
    ShowSqlConsole(qSelect()->DatabaseName(), QString(), false, lines);
    Reopen();
    return true;
}
