/*
 * Lists the objects of a database and offers utilities over them: scripts, grants, table viewing,
 * saving and loading, and thinning of tables for a demo base. The list reads either the current
 * database or another one chosen in the filter; PrepareQuery connects to it, and the utilities
 * then open their queries under ListDatabaseName so that they work on the same database. Menu
 * actions take either the current row or the marked rows and report their exceptions through one
 * wrapper. The fill-script settings and the quoting style are shared state: the dialogs and menu
 * items change them, and the scripts read them afterwards.
 */
#include "admin/gui/gridsysobjects.h"

#include "admin/gui/admlists.h"
#include "admin/gui/formtblcolexp.h"
#include "libmain/comp/listoperations.h"
#include "libmain/comp/lwdbgrid.h"
#include "libmain/comp/modalrunner.h"
#include "libmain/data/dataset.h"
#include "libmain/db/lwdatabase.h"
#include "libmain/db/lwdatabaselist.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/queryutils.h"
#include "libmain/db/runquery.h"
#include "libmain/filter/dbflt.h"
#include "libmain/filter/fltstring.h"
#include "libmain/forms/showqueryform.h"
#include "libmain/memtable/mtable.h"
#include "libmain/print/recordsetfile.h"
#include "libmain/settings/lwinifile.h"
#include "libmain/settings/lwsqlinifile.h"
#include "libmain/sqlexec/datascript.h"
#include "libmain/sqlexec/gui/formsqlexec.h"
#include "libmain/sqlexec/sqlfiles.h"
#include "libmain/sqlexec/sqlobj.h"
#include "libmain/util/sqltext.h"
#include "platform/dialogs.h"
#include "platform/exception.h"

#include <QAction>
#include <QActionGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

// The second connection is registered under this fixed name, and queries reach it by the name
// alone.
const QString kOtherDbName = QStringLiteral("GridSysObjectsDb");
const QString kRowsetFilter = QStringLiteral("Файлы данных (*.xml)");

QString ObjExceptionText(const std::exception& e)
{
    QString message;
    GetExceptionError(e, message);
    return message;
}

} // namespace

// Each choice is written as "description;index", so an item's code is its position in SysObjTypes
// rather than the type's own code. GetCondition relies on this to find the type again.
TFltType_::TFltType_(QObject* owner) : TFltBits(owner)
{
    QStringList items;
    const QList<TSysObjType>& types = SysObjTypes();
    for (int i = 0; i < types.size(); ++i)
        items << types[i].Description + u';' + QString::number(i);
    SetChoiceList(items);
}

// Every item is set, not only the matching ones: types absent from the given codes lose their
// tick. Case is ignored.
void TFltType_::TickCodes(const QStringList& codes)
{
    const QList<TSysObjType>& types = SysObjTypes();
    for (int i = 0; i < types.size(); ++i)
        SetItemChecked(i, codes.contains(types[i].Code, Qt::CaseInsensitive));
}

// The ticked types become one IN list: with U and V ticked the condition is the qualified field
// name followed by IN ('U','V'). With nothing ticked it is empty, so the type does not restrict
// the list at all.
QString TFltType_::GetCondition()
{
    const QList<TSysObjType>& types = SysObjTypes();
    QStringList codes;
    for (int i = 0; i < ItemCount(); ++i) {
        const Item item = GetItem(i);
        // The code is used as an index into the types, so it is checked against their bounds
        // first.
        if (item.checked && item.code >= 0 && item.code < types.size())
            codes << SqlStr(types[item.code].Code);
    }
    if (codes.isEmpty())
        return QString();
    return GetQualifiedName() + QStringLiteral(" IN (") + codes.join(u',') + u')';
}

TGridSysObjects::TGridSysObjects(QWidget* parent) : TGridTools(parent)
{
    setObjectName(QStringLiteral("GridSysObjects"));
    SetBaseCaption(QStringLiteral("Объекты MS SQL"));
    setWindowTitle(BaseCaption());
    SetKeyFieldName(QStringLiteral("Id"));
    DefaultOrderBy = QStringLiteral("Name");
    Filtered = true;
    GetFilter()->Title = QStringLiteral("Фильтр объектов");
    AddAdmFilterFields(*this, {{TAdmFlt::String, "Name", u"Объект", "FltName"}});
    fltType_ = new TFltType_(this);
    fltType_->SetName(QStringLiteral("FltType"));
    fltType_->SetTitle(QStringLiteral("Тип"));
    fltType_->SetFieldName(QStringLiteral("Type"));
    fltType_->SetFilter(GetFilter());
    fltType_->TickCodes(SysObjDefaultTypes());
    // The cast holds only while a String entry creates a TFltString; a change of the entry's kind
    // must change the cast too.
    fltDatabase_ = static_cast<TFltString*>(
        AddAdmFilterFields(*this, {{TAdmFlt::String, "FltDatabase", u"База данных", "FltDatabase"}}));
    // The database is where the list reads, not a condition of it.
    fltDatabase_->ToSQL = false;
    fltDatabase_->CanRestored = false;
    const TLwDatabase* current = CurDatabase();
    {
        TLwQuery names;
        names.SetSql({QStringLiteral("SELECT datname::text FROM pg_database WHERE NOT datistemplate ORDER BY 1")});
        QStringList list;
        // If the names cannot be read, the choice list just stays empty and the window still
        // opens.
        if (TryRunQuery(&names, true))
            for (names.First(); !names.Eof(); names.Next())
                list << names.Field(0).AsString();
        fltDatabase_->SetChoiceList(list);
    }
    // The filter starts on the current database, which ConnectListDatabase recognises as needing
    // no second connection.
    if (current)
        fltDatabase_->SetRowText(0, current->DbName);

    // The top panel: the row limit of the table view and the size switch.
    ButtonBar()->addSeparator();
    ButtonBar()->addWidget(new QLabel(QStringLiteral(" Кол-во записей в просмотре "), this));
    // No limit is set at first: the box stands empty and says so (a bare
    // "0" read as a limit of none rows).
    eRowLimit_ = new QLineEdit(this);
    eRowLimit_->setObjectName(QStringLiteral("ERowLimit"));
    eRowLimit_->setPlaceholderText(QStringLiteral("все"));
    eRowLimit_->setMaximumWidth(70);
    ButtonBar()->addWidget(eRowLimit_);
    cbSpaceUsed_ = new QCheckBox(QStringLiteral("Размер таблиц"), this);
    cbSpaceUsed_->setObjectName(QStringLiteral("NShowSpaceUsed"));
    ButtonBar()->addWidget(cbSpaceUsed_);
    connect(cbSpaceUsed_, &QCheckBox::toggled, this, [this] { UpdateSpaceUsed(); });
    // The size belongs to the current row, so it is computed again on each move through the list
    // as well as when the box is switched.
    connect(DataSource(), &TLwDataSource::scrolled, this, [this] { UpdateSpaceUsed(); });

    utilMenu_ = MenuBar()->addMenu(QStringLiteral("Утилиты"));
    utilMenu_->setObjectName(QStringLiteral("NUtils"));
    // Slots are run inside a try block because an exception must not escape into Qt's event loop.
    // The utility methods may therefore throw freely when started from the menu; another caller
    // has to catch for itself, as ExecuteOperation does.
    const auto add = [this](const char* name, const QString& caption, void (TGridSysObjects::*slot)()) {
        QAction* action = utilMenu_->addAction(caption);
        action->setObjectName(QLatin1String(name));
        connect(action, &QAction::triggered, this, [this, slot] {
            try {
                (this->*slot)();
            } catch (const std::exception& e) {
                ShowError(ObjExceptionText(e));
            }
        });
        return action;
    };
    add("NScript", QStringLiteral("Скрипт"), &TGridSysObjects::ScriptClick);
    add("NScriptSel", QStringLiteral("Скрипт по выделенным"), &TGridSysObjects::ScriptSelClick);
    add("NGrant", QStringLiteral("Доступы..."), &TGridSysObjects::GrantClick);
    add("NShowTable", QStringLiteral("Просмотр таблицы"), &TGridSysObjects::ShowTableClick);
    add("NSaveTable", QStringLiteral("Сохранить таблицу"), &TGridSysObjects::SaveTableClick);
    add("NLoadTable", QStringLiteral("Восстановить таблицу с файла"), &TGridSysObjects::LoadTableClick);
    add("NTableColExpand", QStringLiteral("Скрипт расширения поля таблицы"), &TGridSysObjects::ColumnExpandClick);
    add("NInsertTable", QStringLiteral("Скрипт заполнения таблицы"), &TGridSysObjects::InsertTableClick);
    add("NViewTable", QStringLiteral("Просмотр сохраненной таблицы"), &TGridSysObjects::ViewTableClick);
    utilMenu_->addSeparator();
    add("NDBDemo", QStringLiteral("Подготовка демобазы "), &TGridSysObjects::DemoClick);
    add("BtnTruncate", QStringLiteral("Скрипт очистки таблиц (truncate)"), &TGridSysObjects::TruncateClick);
    utilMenu_->addSeparator();
    itemColsByName_ = utilMenu_->addAction(QStringLiteral("В скрипте колонки таблиц по имени"));
    itemColsByName_->setObjectName(QStringLiteral("NTableByColName"));
    itemColsByName_->setCheckable(true);
    const TLwSqlIniFile* ini = ProgramSettings();
    // The saved state is set before the toggled signal is connected, so restoring it does not
    // write the setting again.
    itemColsByName_->setChecked(ini
                                && ini->ReadBool(QStringLiteral("Script"), QStringLiteral("TableByColName"), false));
    connect(itemColsByName_, &QAction::toggled, this,
            [](bool on) { IniWriteBoolDef(QStringLiteral("Script"), QStringLiteral("TableByColName"), on, false); });
    QMenu* styles = utilMenu_->addMenu(QStringLiteral("Ограничители имен"));
    styles->setObjectName(QStringLiteral("nIdent"));
    // The action group makes the three styles exclusive: checking one unchecks the others.
    auto* group = new QActionGroup(this);
    const QStringList captions{QStringLiteral("Отсутствуют"), QStringLiteral("\" \" - Поддержка SQL 6.5"),
                               QStringLiteral("[ ] - Поддержка SQL 2000")};
    for (int i = 0; i < captions.size(); ++i) {
        QAction* item = styles->addAction(captions[i]);
        item->setObjectName(QStringLiteral("nIdent%1").arg(i));
        item->setCheckable(true);
        group->addAction(item);
        styleItems_ << item;
        // The triggered signal comes from the user's choice and not from setChecked, so the places
        // that tick an item from code do not write the setting.
        connect(item, &QAction::triggered, this, [this, i] { SetQuoteStyle(i); });
    }
    // Styles are numbered like the menu items, 0 to 2. A higher stored value counts as 2, so a
    // stored 3 selects the bracket style.
    const int style = ReadScriptQuoteStyle();
    SetSqlObjQuoteStyle(style >= 2 ? 2 : style);
    styleItems_[style >= 2 ? 2 : style]->setChecked(true);
    connect(utilMenu_, &QMenu::aboutToShow, this, [this] { UtilsAboutToShow(); });

    // Marking several rows is what feeds SelectedRows and, through it, the utilities that work on
    // a group of objects.
    Grid()->SetMultiSelected(true);
    GrantAllRights(*this);
    SetOperations(ActionSetOf({kOpView, kOpFilter, kOpSort, kOpRefresh}));
    resize(760, 480);
}

TGridSysObjects::~TGridSysObjects() = default;

// The name depends on whether the second connection exists, so it is valid for the list only after
// ConnectListDatabase has run.
QString TGridSysObjects::ListDatabaseName() const
{
    return otherDb_ ? kOtherDbName : GetCurDatabaseName();
}

// Brings the connection in line with the database named in the filter. An empty name or the
// current database's own name drops the second connection; a connection already open to the wanted
// database is kept. Errors of connecting are left to the caller.
void TGridSysObjects::ConnectListDatabase()
{
    TLwDatabase* current = CurDatabase();
    const QString wanted = fltDatabase_->Value().trimmed();
    if (!current || wanted.isEmpty() || wanted == current->DbName) {
        otherDb_.reset();
        return;
    }
    if (otherDb_ && otherDb_->DbName == wanted && otherDb_->Connected())
        return;
    // The old connection is released first because the new one takes the same registered name.
    otherDb_.reset();
    auto db = std::make_unique<TLwDatabase>();
    db->SetDatabaseName(kOtherDbName);
    db->ConnectLike(*current);
    // All parameters are those of the current connection except the database name, so the same
    // server and login are used.
    PgParams params = current->Params();
    params[QStringLiteral("dbname")] = wanted;
    db->SetConnectParams(params);
    db->ErrOnNoUsr = false;
    db->Open();
    // The member is assigned only after a successful Open. If Open throws, the local pointer
    // releases the half-made connection and the list is left without a second one.
    otherDb_ = std::move(db);
}

// A database that cannot be opened is not fatal: the error is shown, the filter's choice is
// cleared, and the list reads the current database. The database name is set after the connection
// attempt because its outcome decides that name.
void TGridSysObjects::PrepareQuery()
{
    TGridTools::PrepareQuery();
    try {
        ConnectListDatabase();
    } catch (const std::exception& e) {
        ShowError(ObjExceptionText(e));
        fltDatabase_->SetRowText(0, QString());
        otherDb_.reset();
    }
    qSelect()->SetDatabaseName(ListDatabaseName());
    qSelect()->SetSql(SysObjectsSql(GetWhereClause(), GetOrderByClause()));
}

void TGridSysObjects::GetColumnDefs(QStringList& lines)
{
    lines = QStringList{QStringLiteral("Объект;Name;30"), QStringLiteral("Тип;Type;3"),
                        QStringLiteral("Наименование типа;StrType;30")};
}

// Viewing an object means showing its script. The exception is caught here because this path does
// not pass through the menu's wrapper. False is returned for the view whether the script was shown
// or failed.
bool TGridSysObjects::ExecuteOperation(int code)
{
    if (code == kOpView) {
        try {
            ScriptClick();
        } catch (const std::exception& e) {
            ShowError(ObjExceptionText(e));
        }
        return false;
    }
    return TGridTools::ExecuteOperation(code);
}

// With no current row the result is an empty object, whose blank type fails the "U" and "V" checks
// of the callers. They can therefore use it without asking for rows first.
TSysObjRow TGridSysObjects::CurrentObject() const
{
    const TLwDataSet* data = GetDataSet();
    if (!data || !HasRows() || data->CurrentRow() < 0)
        return {};
    const int row = data->CurrentRow();
    const auto text = [&](const char* field) {
        return data->RowValue(row, data->FieldIndex(QLatin1String(field))).toString();
    };
    return {data->RowValue(row, data->FieldIndex(QStringLiteral("Id"))).toLongLong(), text("Name"), text("Type"),
            text("StrType")};
}

// Returns the marked rows, or the current object when no mark leads to a row. Marks are bookmarks
// rather than row numbers, so each is translated first, and one without a row now is skipped.
QList<TSysObjRow> TGridSysObjects::SelectedRows() const
{
    QList<TSysObjRow> rows;
    const TLwDataSet* data = GetDataSet();
    if (!data || !HasRows())
        return rows;
    const auto text = [&](int row, const char* field) {
        return data->RowValue(row, data->FieldIndex(QLatin1String(field))).toString();
    };
    for (int mark : Grid()->Marks())
        if (const int row = data->BookmarkRow(mark); row >= 0)
            rows << TSysObjRow{data->RowValue(row, data->FieldIndex(QStringLiteral("Id"))).toLongLong(),
                               text(row, "Name"), text(row, "Type"), text(row, "StrType")};
    if (rows.isEmpty())
        rows << CurrentObject();
    return rows;
}

// The items are enabled just before the menu opens, by the type of the current row alone, even
// when other rows are marked. Saving, loading, widening and filling need a table (U); viewing also
// accepts a view (V). The slots check the type themselves where they need it.
void TGridSysObjects::UtilsAboutToShow()
{
    const QString type = HasRows() ? CurrentObject().Type.toUpper() : QString();
    const bool table = type == QLatin1String("U");
    for (const char* name : {"NSaveTable", "NLoadTable", "NTableColExpand", "NInsertTable"})
        if (QAction* item = utilMenu_->findChild<QAction*>(QLatin1String(name)))
            item->setEnabled(table);
    if (QAction* item = utilMenu_->findChild<QAction*>(QStringLiteral("NShowTable")))
        item->setEnabled(table || type == QLatin1String("V"));
}

// Sets the style for the scripts of this run and also stores it for the next one.
void TGridSysObjects::SetQuoteStyle(int style)
{
    SetSqlObjQuoteStyle(style);
    WriteScriptQuoteStyle(style);
}

void TGridSysObjects::ScriptClick()
{
    if (!HasRows())
        return;
    TLwQuery query(ListDatabaseName());
    const QString script = SysObjScript(query, CurrentObject(), itemColsByName_->isChecked());
    // The script comes as one text with CR LF line ends, while the console takes separate lines.
    ShowSqlConsole(ListDatabaseName(), QString(), false, script.split(QStringLiteral("\r\n")));
}

void TGridSysObjects::ScriptSelClick()
{
    if (!HasRows())
        return;
    TLwQuery query(ListDatabaseName());
    const QStringList lines = SysObjScripts(query, SelectedRows(), itemColsByName_->isChecked());
    ShowSqlConsole(ListDatabaseName(), QString(), false, lines);
}

// One dialog serves both granting and revoking: Revoke tells which button closed it. The
// statements for all selected objects run in one transaction, so an error part way leaves none of
// the changes behind.
void TGridSysObjects::GrantClick()
{
    if (!HasRows())
        return;
    TLwQuery query(ListDatabaseName());
    TFormPermiss dialog(GrantRoleItems(query), this);
    dialog.InitCard(kOpChange, nullptr);
    if (RunModal(dialog) != QDialog::Accepted)
        return;
    try {
        RunInTransaction(query,
                         GrantStatements(query, SelectedRows(), dialog.MarkedRoles(), dialog.Boxes(), dialog.Revoke()));
    } catch (const std::exception& e) {
        ShowError(ObjExceptionText(e));
        return;
    }
    ShowMessage(QStringLiteral("Операция закончена"));
}

void TGridSysObjects::ShowTableClick()
{
    const TSysObjRow row = CurrentObject();
    const QString type = row.Type.toUpper();
    if (type != QLatin1String("U") && type != QLatin1String("V"))
        return;
    // The limit comes from a free text box: "100" gives 100, while an empty box, "abc" or "-5"
    // gives 0.
    TGridShowTable_ view(ListDatabaseName(), row.Name, qMax(0, eRowLimit_->text().trimmed().toInt()));
    view.Execute();
}

void TGridSysObjects::SaveTableClick()
{
    const TSysObjRow row = CurrentObject();
    if (row.Type.toUpper() != QLatin1String("U"))
        return;
    QString path = Dialogs().SaveFileName(QStringLiteral("Выбор файла для сохранения таблицы ") + row.Name,
                                          QDir::current().filePath(row.Name + QStringLiteral(".xml")), kRowsetFilter);
    if (path.isEmpty())
        return;
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".xml");
    TLwQuery query(ListDatabaseName());
    // Style 1 puts the name in double quotes whatever style is chosen for scripts, because this
    // statement is run on the server. PostgreSQL would otherwise fold capitals in the name to
    // lower case.
    query.SetSql({QStringLiteral("SELECT * FROM ") + SqlQuoteIdent(row.Name, 1)});
    RunQuery(&query, true);
    // The rows are written while the query is still open; it is closed only after the file is
    // done. A failure throws, so "Ok" is shown only for a completed file.
    WriteRowsetFile(path, query);
    query.Close();
    ShowMessage(QStringLiteral("Ok"));
}

// The file's rows go into the table of the current row, on the database the list reads; the name
// of the file plays no part in choosing the table.
void TGridSysObjects::LoadTableClick()
{
    const TSysObjRow row = CurrentObject();
    if (row.Type.toUpper() != QLatin1String("U"))
        return;
    const QString path = Dialogs().OpenFileName(QStringLiteral("Выбор файла для сохранения таблицы ") + row.Name,
                                                QDir::currentPath(), kRowsetFilter);
    if (path.isEmpty())
        return;
    LoadTableFromFile(path, row.Name, ListDatabaseName());
    ShowMessage(QStringLiteral("Ok"));
}

void TGridSysObjects::ViewTableClick()
{
    const QString path = Dialogs().OpenFileName(QStringLiteral("Выбор файла с сохраненной таблицей"),
                                                QDir::currentPath(), kRowsetFilter);
    if (path.isEmpty())
        return;
    // The file is read into a table in memory and shown from there, so no database is involved and
    // no current row is needed.
    TMTable rows;
    ReadRowsetFile(path, rows);
    ShowQueryReport(&rows, QFileInfo(path).fileName());
}

// Thins the selected tables down to a maximum number of rows. Only tables above the limit are
// listed and touched, and nothing is deleted before the user has seen their names and row counts
// and agreed.
void TGridSysObjects::DemoClick()
{
    if (!HasRows())
        return;
    QString text = QStringLiteral("5");
    if (!Dialogs().InputQuery(QStringLiteral("Подготовка демобазы"), QStringLiteral("Макс.число записей"), text))
        return;
    // The flag tells a typed 0, which is allowed and empties the tables, from text that is no
    // number, for which toInt also gives 0.
    bool ok = false;
    const int maxRows = text.trimmed().toInt(&ok);
    if (!ok || maxRows < 0) {
        ShowError(QStringLiteral("\"%1\" - недопустимое число записей").arg(text));
        return;
    }
    const QList<TSysObjRow> rows = SelectedRows();
    TLwQuery query(ListDatabaseName());
    // The tables are compared with the limit first: with a limit of 5, a table of 5 rows is left
    // out and one of 6 is included.
    const QList<TDemoTable> over = DemoTablesOver(query, rows, maxRows);
    if (over.isEmpty()) {
        ShowMessage(QStringLiteral("Ok"));
        return;
    }
    // Emptying tables cannot be taken back: it is asked once more.
    if (maxRows == 0
        && !Confirm(QStringLiteral("Максимальное число записей 0: все записи выбранных таблиц будут удалены. "
                                   "Продолжить?")))
        return;
    // The question lists each table with its present row count, and the same names are collected
    // for the deletion, so what is confirmed is what is thinned.
    QStringList lines{QStringLiteral("Будут удалены записи таблиц (останется не более %1):").arg(maxRows)};
    QStringList names;
    for (const TDemoTable& t : over) {
        lines << t.Name + QStringLiteral(": ") + QString::number(t.Rows);
        names << t.Name;
    }
    lines << QStringLiteral("Продолжить?");
    if (!Confirm(lines.join(u'\n')))
        return;
    ThinTables(query, names, maxRows);
    Grid()->ClearMarks();
    ShowMessage(QStringLiteral("Ok"));
}

void TGridSysObjects::TruncateClick()
{
    if (!HasRows())
        return;
    // Nothing is emptied here: the script is only put into the console, where the user decides
    // about running it.
    ShowSqlConsole(ListDatabaseName(), QString(), false, TruncateScript(SelectedRows()));
}

void TGridSysObjects::ColumnExpandClick()
{
    const TSysObjRow row = CurrentObject();
    if (row.Type.toUpper() != QLatin1String("U"))
        return;
    TLwQuery query(ListDatabaseName());
    TSqlTable table;
    table.ObjectName = row.Name;
    // The structure is read from the database first, since the dialog for widening a column works
    // on the table's description.
    table.ReadFromDatabase(query);
    ShowTblColExp(query, table);
}

// The check box's own caption serves as the display: it holds the size of the current table or
// view, the error text if reading fails, or the plain title otherwise. Errors are not raised as
// messages because this runs on each move through the list. Changing the text does not emit
// toggled, so there is no recursion.
void TGridSysObjects::UpdateSpaceUsed()
{
    QString caption = QStringLiteral("Размер таблиц");
    const TSysObjRow row = CurrentObject();
    const QString type = row.Type.toUpper();
    if (cbSpaceUsed_->isChecked() && HasRows() && (type == QLatin1String("U") || type == QLatin1String("V"))) {
        try {
            TLwQuery query(ListDatabaseName());
            caption = TableSizeText(query, row.Name);
        } catch (const std::exception& e) {
            caption = ObjExceptionText(e);
        }
    }
    cbSpaceUsed_->setText(caption);
}

// Builds scripts that fill the selected tables and views with their data, either one script for
// all or one for each. The dialog stores its choices in the shared settings when accepted, so
// settings and style are read only after it closes.
void TGridSysObjects::InsertTableClick()
{
    if (!HasRows())
        return;
    TFormCfgInsTbl settingsDialog(this);
    settingsDialog.InitCard(kOpChange, nullptr);
    if (RunModal(settingsDialog) != QDialog::Accepted)
        return;
    const TFillScriptSettings& cfg = FillScriptSettings();
    const int style = GetSqlObjQuoteStyle();
    // The dialog may have changed the style, so the menu tick is brought in line with it.
    styleItems_[qBound(0, style, 2)]->setChecked(true);
    QList<TSysObjRow> rows;
    for (const TSysObjRow& row : SelectedRows())
        if (row.Type.toUpper() == QLatin1String("U") || row.Type.toUpper() == QLatin1String("V"))
            rows << row;
    // Writes the script into the file of the table, or shows it; false when
    // the user keeps an existing file.
    const auto deliver = [&](const QStringList& lines, const QString& table) {
        if (!cfg.ToFile) {
            ShowSqlConsole(ListDatabaseName(), QString(), false, lines);
            return true;
        }
        const QString name = table + QStringLiteral(".sql");
        // Without a folder the bare file name is used, which means the program's current
        // directory.
        const QString path = cfg.Folder.isEmpty() ? name : QDir(cfg.Folder).filePath(name);
        if (QFileInfo::exists(path)
            && !Confirm(QStringLiteral("Файл существуе:\r\n") + QDir::toNativeSeparators(path)
                        + QStringLiteral("\r\nПереписать?")))
            return false;
        // A failed write is thrown rather than returned, since false already means that the user
        // kept the old file. The menu's wrapper shows the message.
        if (!WriteSqlFile(path, lines.join(QStringLiteral("\r\n")), false))
            throw Exception(QStringLiteral("Не удалось записать файл ") + QDir::toNativeSeparators(path));
        return true;
    };
    // The common script gathers in this list over all tables; otherwise each pass fills its own
    // list and delivers it at once.
    QStringList lines;
    QString last;
    for (const TSysObjRow& row : std::as_const(rows)) {
        TLwQuery query(ListDatabaseName());
        query.SetSql({QStringLiteral("SELECT *"), QStringLiteral("FROM ") + SqlQuoteIdent(row.Name, 1)});
        RunQuery(&query, true);
        QStringList own;
        // True only on the first pass, while no table has been scripted. For tables A and B, a
        // common script passes true and then false to ScriptTableData, while separate scripts pass
        // true both times.
        const bool first = last.isEmpty();
        // The statements name the table quoted, as every other script of
        // the list does: a name with capitals or quotes stays that table's.
        if (!ScriptTableData(cfg.Common ? lines : own, {}, query, cfg.Decimals, style, cfg.Blob, cfg.Identity,
                             cfg.Truncate, !cfg.Common || first, SqlQuoteIdent(row.Name, style)))
            return;
        // Kept for two uses: it ends the first pass, and the last table's name becomes the file
        // name of a common script. Tables A and B together go to "B.sql".
        last = row.Name;
        if (!cfg.Common && !deliver(own, row.Name))
            return;
    }
    // With no table or view among the selected rows the name is still empty and no common script
    // is delivered.
    if (cfg.Common && !last.isEmpty() && !deliver(lines, last))
        return;
    // Reached only when everything was delivered. Stopping earlier, for instance by keeping an
    // existing file, leaves the marks in place for another try.
    Grid()->ClearMarks();
    ShowMessage(QStringLiteral("Ok"));
}

// One set of settings lives for the whole run and is returned by reference, so changes by the
// dialog are seen by everyone. The initialiser runs once, at the first call; of the values only
// the folder is read from the saved settings, and the others start from their defaults.
TFillScriptSettings& FillScriptSettings()
{
    static TFillScriptSettings settings = [] {
        TFillScriptSettings s;
        if (const TLwSqlIniFile* ini = ProgramSettings())
            s.Folder = ini->ReadString(QStringLiteral("CfgGridSysObjects"), QStringLiteral("ScriptPath"), QString());
        return s;
    }();
    return settings;
}

TFormCfgInsTbl::TFormCfgInsTbl(QWidget* parent) : TChildFormAvto(parent)
{
    setObjectName(QStringLiteral("FormCfgInsTbl"));
    DbBound = false;
    const TFillScriptSettings& cfg = FillScriptSettings();
    auto* layout = new QGridLayout(Body());
    layout->addWidget(new QLabel(QStringLiteral("Ограничитель имен"), Body()), 0, 0);
    eStyle_ = new QComboBox(Body());
    eStyle_->setObjectName(QStringLiteral("EStyle"));
    eStyle_->addItems({QStringLiteral("Отсутствуют"), QStringLiteral("\" \" - Поддержка SQL 6.5"),
                       QStringLiteral("[ ] - Поддержка SQL 2000")});
    const int style = GetSqlObjQuoteStyle();
    // The items stand in the order of the style numbers, so CanSave can store the chosen index as
    // the style.
    eStyle_->setCurrentIndex(style == 1 ? 1 : (style >= 2 ? 2 : 0));
    layout->addWidget(eStyle_, 0, 1);
    int r = 1;
    // Adds a check box over both columns and moves on to the next row; r starts at 1 because the
    // style takes row 0. The box is also remembered for the lookup by caption.
    const auto box = [&](const char* name, const QString& caption, bool on) {
        auto* b = new QCheckBox(caption, Body());
        b->setObjectName(QLatin1String(name));
        b->setChecked(on);
        boxes_ << b;
        layout->addWidget(b, r++, 0, 1, 2);
    };
    box("CbTruncate", QStringLiteral("Truncate"), cfg.Truncate);
    box("CbIdentity", QStringLiteral("Identity"), cfg.Identity);
    box("CbBlob", QStringLiteral("Blob"), cfg.Blob);
    layout->addWidget(new QLabel(QStringLiteral("Кол-во знаков после запятой"), Body()), r, 0);
    eDecimals_ = new QLineEdit(QString::number(cfg.Decimals), Body());
    eDecimals_->setObjectName(QStringLiteral("EDecimals"));
    layout->addWidget(eDecimals_, r++, 1);
    box("CbCommon", QStringLiteral("Общий скрипт"), cfg.Common);
    box("CbToFile", QStringLiteral("В файл"), cfg.ToFile);
    eFolder_ = new QLineEdit(cfg.Folder, Body());
    eFolder_->setObjectName(QStringLiteral("EFolder"));
    auto* choose = new QPushButton(QStringLiteral("..."), Body());
    choose->setObjectName(QStringLiteral("BtnFolder"));
    connect(choose, &QPushButton::clicked, this, [this] {
        const QString folder = Dialogs().ChooseFolder(QStringLiteral("Папка скриптов"), eFolder_->text());
        // A cancelled folder choice returns an empty name and keeps the folder already entered.
        if (!folder.isEmpty())
            eFolder_->setText(folder);
    });
    layout->addWidget(eFolder_, r, 0);
    layout->addWidget(choose, r, 1);
    resize(440, 300);
}

// Boxes are found by their visible caption. CanSave uses the result without a check, so a caption
// changed in the constructor must be changed there as well.
QCheckBox* TFormCfgInsTbl::Box(const QString& caption) const
{
    for (QCheckBox* b : boxes_)
        if (b->text() == caption)
            return b;
    return nullptr;
}

QString TFormCfgInsTbl::GetBaseCaption() const
{
    return QStringLiteral("Настройки заполнения таблиц");
}

QString TFormCfgInsTbl::GetModeCaption() const
{
    return QString();
}

// Accepting the dialog copies the controls into the shared settings, which is how the choices
// reach InsertTableClick. It does not refuse any input. The folder and the quoting style are also
// stored for later runs; the other choices last until the program ends.
bool TFormCfgInsTbl::CanSave()
{
    TFillScriptSettings& cfg = FillScriptSettings();
    cfg.Truncate = Box(QStringLiteral("Truncate"))->isChecked();
    cfg.Identity = Box(QStringLiteral("Identity"))->isChecked();
    cfg.Blob = Box(QStringLiteral("Blob"))->isChecked();
    cfg.Common = Box(QStringLiteral("Общий скрипт"))->isChecked();
    cfg.ToFile = Box(QStringLiteral("В файл"))->isChecked();
    bool ok = false;
    const int decimals = eDecimals_->text().trimmed().toInt(&ok);
    // Text that is not a whole number falls back to 4: "2" gives 2, while "abc" or an empty box
    // gives 4.
    cfg.Decimals = ok ? decimals : 4;
    cfg.Folder = eFolder_->text().trimmed();
    IniWriteStringDef(QStringLiteral("CfgGridSysObjects"), QStringLiteral("ScriptPath"), cfg.Folder, QString());
    SetSqlObjQuoteStyle(eStyle_->currentIndex());
    WriteScriptQuoteStyle(eStyle_->currentIndex());
    return true;
}

TFormPermiss::TFormPermiss(const QStringList& roleItems, QWidget* parent) : TChildFormAvto(parent)
{
    setObjectName(QStringLiteral("FormPermiss"));
    DbBound = false;
    auto* layout = new QGridLayout(Body());
    layout->addWidget(new QLabel(QStringLiteral("Пользователь(группа)"), Body()), 0, 0);
    lbUsers_ = new QListWidget(Body());
    lbUsers_->setObjectName(QStringLiteral("LbUsers"));
    for (const QString& item : roleItems) {
        auto* row = new QListWidgetItem(item, lbUsers_);
        row->setFlags(row->flags() | Qt::ItemIsUserCheckable);
        row->setCheckState(Qt::Unchecked);
    }
    // The first role starts ticked, so the dialog can be accepted at once unless the user clears
    // it or the list is empty.
    if (lbUsers_->count() > 0)
        lbUsers_->item(0)->setCheckState(Qt::Checked);
    layout->addWidget(lbUsers_, 1, 0, 6, 1);
    int r = 1;
    // These names are also the captions that Boxes looks up, so the two lists must stay the same.
    // All rights start ticked.
    for (const char* name : {"Select", "Update", "Delete", "Insert", "Execute"}) {
        auto* box = new QCheckBox(QLatin1String(name), Body());
        box->setObjectName(QStringLiteral("Cb") + QLatin1String(name));
        box->setChecked(true);
        boxes_ << box;
        layout->addWidget(box, r++, 1);
    }
    btnRevoke_ = new QPushButton(QStringLiteral("Удалить"), PanelBtn());
    btnRevoke_->setObjectName(QStringLiteral("BtnRevoke"));
    btnRevoke_->setToolTip(QStringLiteral("F2"));
    if (auto* box = PanelBtn()->layout())
        box->addWidget(btnRevoke_);
    // Revoking reuses the OK button, so the check for a chosen role applies to it as well. The
    // flag is set before the click because the click is handled at once. If the dialog is still
    // open afterwards, the flag is cleared so that a later OK grants; if it has closed, the flag
    // stays for Revoke to report.
    connect(btnRevoke_, &QPushButton::clicked, this, [this] {
        revoke_ = true;
        BtnOk()->click();
        if (isVisible())
            revoke_ = false;
    });
    resize(520, 320);
}

QCheckBox* TFormPermiss::Box(const QString& name) const
{
    for (QCheckBox* box : boxes_)
        if (box->text() == name)
            return box;
    return nullptr;
}

// The values are given by position, so their order must match the fields of TGrantBoxes.
TGrantBoxes TFormPermiss::Boxes() const
{
    return {Box(QStringLiteral("Select"))->isChecked(), Box(QStringLiteral("Update"))->isChecked(),
            Box(QStringLiteral("Delete"))->isChecked(), Box(QStringLiteral("Insert"))->isChecked(),
            Box(QStringLiteral("Execute"))->isChecked()};
}

// The list shows role items as text; GrantRoleName turns each ticked one into the role name for
// the statements.
QStringList TFormPermiss::MarkedRoles() const
{
    QStringList roles;
    for (int i = 0; i < lbUsers_->count(); ++i)
        if (lbUsers_->item(i)->checkState() == Qt::Checked)
            roles << GrantRoleName(lbUsers_->item(i)->text());
    return roles;
}

QString TFormPermiss::GetBaseCaption() const
{
    return QStringLiteral("Доступы к объектам SQL-сервера");
}

QString TFormPermiss::GetModeCaption() const
{
    return QString();
}

QString TFormPermiss::GetOkCaption() const
{
    return QStringLiteral("Добавить");
}

// At least one role must be ticked, for granting and for revoking alike. The rights are not
// checked here.
bool TFormPermiss::CanSave()
{
    if (MarkedRoles().isEmpty()) {
        ShowError(QStringLiteral("Не определен пользователь"));
        return false;
    }
    return true;
}

// The table name, the limit and the database are fixed for the life of the window; only the order
// and refresh can be changed from its operations.
TGridShowTable_::TGridShowTable_(const QString& databaseName, const QString& table, int limit, QWidget* parent)
    : TGridTools(parent), table_(table), limit_(limit)
{
    setObjectName(QStringLiteral("GridShowTable"));
    SetBaseCaption(table);
    setWindowTitle(table);
    qSelect()->SetDatabaseName(databaseName);
    // The columns depend on the table being shown, so a stored layout would not fit the next one.
    StoreLayout = false;
    GrantAllRights(*this);
    SetOperations(ActionSetOf({kOpSort, kOpRefresh}));
    resize(800, 480);
}

void TGridShowTable_::PrepareQuery()
{
    TGridTools::PrepareQuery();
    qSelect()->SetSql(ShowTableSql(table_, limit_, GetWhereClause(), GetOrderByClause()));
}

// The columns are taken from the open query itself, since they are unknown beforehand. Until it is
// open the list stays empty.
void TGridShowTable_::GetColumnDefs(QStringList& lines)
{
    lines.clear();
    if (qSelect()->Active())
        DataSetToColumnDefs(lines, *qSelect());
}

// Only now does the query have its fields, so the columns are built again and the sort choices
// after them.
void TGridShowTable_::AfterFirstOpen()
{
    TGridTools::AfterFirstOpen();
    RebuildColumns();
    BuildOrderItems();
}
