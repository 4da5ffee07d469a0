/*
 * Runs SQL that the user types, loads or generates, in a modal window with pages for the script,
 * the result tables and the text. The windows share one connection, made on first use and kept
 * apart from the program's session, and one style for quoting names. Text passes from RunText
 * through the query to the batch runner, whose callbacks append messages, build grids and update
 * the list of queries; ShowResultPages then picks the page. SetAliasChoice must come before
 * SetDatabase, which connects and starts the first entry. ShowSqlConsole keeps this order and
 * closes the connection after the last window.
 */
#include "libmain/sqlexec/gui/formsqlexec.h"

#include "libmain/comp/lwformini.h"
#include "libmain/comp/modalrunner.h"
#include "libmain/db/lwdatabase.h"
#include "libmain/db/lwdatabaselist.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/runquery.h"
#include "libmain/settings/aliasfile.h"
#include "libmain/settings/lwinifile.h"
#include "libmain/settings/lwsqlinifile.h"
#include "libmain/sqlexec/gui/gridquery.h"
#include "libmain/sqlexec/gui/tablechooser.h"
#include "libmain/sqlexec/sqlexecdata.h"
#include "libmain/sqlexec/sqlfiles.h"
#include "libmain/sqlexec/tablescripts.h"
#include "libmain/sqlmon/gui/sqledit.h"
#include "libmain/sqlmon/gui/sqleditlook.h"
#include "libmain/sqlmon/gui/sqlsetform.h"
#include "libmain/sqlmon/gui/synsearch.h"
#include "libmain/util/sqlbatches.h"
#include "libmain/util/sqltext.h"
#include "platform/dialogs.h"
#include "platform/exception.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QTextBlock>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

const QString kScriptSection = QStringLiteral("FormSqlExec");
const QString kRefreshEntry = QStringLiteral("<Обновить>");
// Page numbers follow the order of the addTab calls in the constructor; a page moved there must be
// moved here too.
constexpr int kQueryPage = 0;
constexpr int kGridPage = 1;
constexpr int kTextPage = 2;

// A function-local static returned by reference: it exists from the first use, and one style
// serves all console windows. Writes go through SetSqlExecIdentStyle, which keeps it in 0 to 2.
int& IdentStyle()
{
    static int style = 0;
    return style;
}

// The console connection and the login it was last opened with.
struct TConsoleConnection {
    std::unique_ptr<TLwDatabase> database;
    // Kept beside the connection object so that ConnectAlias can put back the login and password
    // that last opened it when the alias changes.
    QString login;
    QString password;
};

TConsoleConnection& Console()
{
    static TConsoleConnection connection;
    return connection;
}

// Console windows alive: the console connection closes with the last one
// that ShowSqlConsole shows.
int& OpenConsoles()
{
    static int count = 0;
    return count;
}

// Holds the wait cursor for a scope. Qt stacks override cursors, so scopes may nest, and the
// destructor takes its own one off even when an exception leaves the scope.
struct TWaitCursor {
    TWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TWaitCursor() { QApplication::restoreOverrideCursor(); }
};

// The buttons take no focus, so a click leaves the caret and the selection in the editor;
// nExecClick depends on that selection to run a part of the script.
QToolButton* SpeedButton(const char* name, const QString& text, const QString& hint, QWidget* parent)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setText(text);
    b->setToolTip(hint);
    b->setAutoRaise(true);
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

// Callers test the result for null and then use their own defaults, so the console also works
// without a settings file.
const IniFile* Settings()
{
    return ProgramSettings();
}

} // namespace

int SqlExecIdentStyle()
{
    return IdentStyle();
}

// A style outside 0 to 2, such as 3 or -1 read from the settings, becomes 0. The value is also the
// index of the matching item in identItems_.
void SetSqlExecIdentStyle(int style)
{
    IdentStyle() = style >= 0 && style <= 2 ? style : 0;
}

// Makes the shared connection object on the first call but does not open it; ConnectToDatabase and
// ConnectAlias do that. Later calls give back the same object, so the result is never null and
// pointers to it stay valid when one window closes.
TLwDatabase* SqlExecDatabase()
{
    TConsoleConnection& c = Console();
    if (!c.database) {
        c.database = std::make_unique<TLwDatabase>();
        c.database->SetComponentName(QStringLiteral("SqlExecDatabase"));
        c.database->SetDatabaseName(QStringLiteral("SqlExecDatabase"));
        c.database->UsrExist = false;
        c.database->ErrOnNoUsr = false;
        c.database->SetWithRights(false);
        // The login, password and timeout are taken from the current database only once, when the
        // object is made. A later change of the current database reaches the console only through
        // ConnectToDatabase.
        if (TLwDatabase* current = CurDatabase()) {
            c.database->SetLoginName(current->LoginName());
            c.database->SetPassword(current->Password());
            c.database->SetConnectionTimeout(current->ConnectionTimeout());
        }
        c.login = c.database->LoginName();
        c.password = c.database->Password();
    }
    return c.database.get();
}

TformSqlExec::TformSqlExec(QWidget* parent) : QDialog(parent)
{
    ++OpenConsoles();
    setObjectName(QStringLiteral("formSqlExec"));
    setWindowTitle(QStringLiteral("Выполнение запросов"));
    setWindowFlags(Qt::Window | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    query_ = std::make_unique<TLwQuery>();
    query_->ParamCheck = false;
    runner_ = std::make_unique<TSqlExecRunner>(*query_);
    // The callbacks are only stored here. The editor and the grid stack they use are made further
    // down, so no batch may run before the constructor has finished.
    runner_->OnText = [this](const QStringList& lines) { eRes_->appendPlainText(lines.join(u'\n')); };
    runner_->OnGrid = [this](TLwDataSet& rows) { AddGrid(rows); };
    runner_->OnBatchDone = [this](const QString& firstLine) { UpdateEntryAfterBatch(firstLine); };

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);
    menu_ = new QMenuBar(this);
    menu_->setObjectName(QStringLiteral("MainMenu1"));
    layout->setMenuBar(menu_);

    auto* pBtn = new QWidget(this);
    pBtn->setObjectName(QStringLiteral("pBtn"));
    auto* buttons = new QHBoxLayout(pBtn);
    buttons->setContentsMargins(0, 0, 0, 0);
    btnExec_ = SpeedButton("BtnExec", QStringLiteral("Выполнить"), QStringLiteral("Выполнить Ctrl-E"), pBtn);
    btnNew_ = SpeedButton("BtnNew", QStringLiteral("Новый"), QStringLiteral("Новый запрос"), pBtn);
    btnOpen_ = SpeedButton("BtnOpen", QStringLiteral("Открыть"), QStringLiteral("Открыть Ctrl+O"), pBtn);
    btnSave_ = SpeedButton("BtnSave", QStringLiteral("Сохранить"), QStringLiteral("Сохранить Ctrl+S"), pBtn);
    btnDrop_ = SpeedButton("BtnDrop", QStringLiteral("Удалить"), QStringLiteral("Удалить текущий запрос"), pBtn);
    for (QToolButton* b : {btnExec_, btnNew_, btnOpen_, btnSave_, btnDrop_})
        buttons->addWidget(b);
    buttons->addSpacing(8);
    buttons->addWidget(new QLabel(QStringLiteral("Запросы"), pBtn));
    eQuerys_ = new QComboBox(pBtn);
    eQuerys_->setObjectName(QStringLiteral("eQuerys"));
    eQuerys_->setMinimumWidth(240);
    buttons->addWidget(eQuerys_);
    buttons->addWidget(new QLabel(QStringLiteral("Базы"), pBtn));
    eAliases_ = new QComboBox(pBtn);
    eAliases_->setObjectName(QStringLiteral("eAliases"));
    eAliases_->setMaxVisibleItems(16);
    eAliases_->setMinimumWidth(160);
    eAliases_->setEnabled(false);
    buttons->addWidget(eAliases_);
    eDos_ = new QCheckBox(QStringLiteral("DOS"), pBtn);
    eDos_->setObjectName(QStringLiteral("EDOS"));
    eDos_->setToolTip(QStringLiteral("Файлы в кодировке DOS (866)"));
    buttons->addWidget(eDos_);
    buttons->addStretch();
    layout->addWidget(pBtn);

    pages_ = new QTabWidget(this);
    pages_->setObjectName(QStringLiteral("Pages"));
    eSql_ = new TSqlEdit(pages_);
    eSql_->setObjectName(QStringLiteral("eSql"));
    pgSql_ = eSql_;
    pGrid_ = new QScrollArea(pages_);
    pGrid_->setObjectName(QStringLiteral("pGrid"));
    pGrid_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    pGrid_->setWidgetResizable(true);
    pGrid_->setBackgroundRole(QPalette::Base);
    gridStack_ = new QSplitter(Qt::Vertical);
    gridStack_->setObjectName(QStringLiteral("GridStack"));
    gridStack_->setHandleWidth(2);
    gridStack_->setChildrenCollapsible(false);
    // The scroll area becomes the owner of the splitter, which is made without a parent for this
    // reason.
    pGrid_->setWidget(gridStack_);
    pgGrid_ = pGrid_;
    eRes_ = new TSqlEdit(pages_, false);
    eRes_->setObjectName(QStringLiteral("eRes"));
    eRes_->SetGutterWidth(0);
    pgText_ = eRes_;
    // The tab order must agree with kQueryPage, kGridPage and kTextPage. The currentChanged signal
    // is connected later, so adding the tabs does not call PagesChange before the menu and the
    // status panels exist.
    pages_->addTab(pgSql_, QStringLiteral("Запрос"));
    pages_->addTab(pgGrid_, QStringLiteral("Таблицы"));
    pages_->addTab(pgText_, QStringLiteral("Текст"));
    layout->addWidget(pages_, 1);

    auto* status = new QStatusBar(this);
    status->setObjectName(QStringLiteral("StatusBar"));
    status->setSizeGripEnabled(false);
    // The panels in order: caret position, modified mark, insert or overwrite mode, file name.
    // Only the last one stretches, so a long file name gets the remaining width.
    const char* initial[] = {"00:00", "", "Вставка", ""};
    for (int i = 0; i < 4; ++i) {
        panels_[i] = new QLabel(QString::fromUtf8(initial[i]), status);
        panels_[i]->setObjectName(QStringLiteral("Panel%1").arg(i));
        panels_[i]->setMinimumWidth(i == 3 ? 0 : 70);
        if (i == 0)
            panels_[i]->setAlignment(Qt::AlignCenter);
        status->addWidget(panels_[i], i == 3 ? 1 : 0);
    }
    layout->addWidget(status);

    // Must come before UpdateSaveItems below and before the text signals are connected: both use
    // the save actions that are made here.
    BuildMenu();

    // Key events reach the editor itself but mouse events go to its viewport, so eventFilter is
    // installed on both.
    for (TSqlEdit* editor : {eSql_, eRes_}) {
        editor->installEventFilter(this);
        editor->viewport()->installEventFilter(this);
        connect(editor, &QPlainTextEdit::textChanged, this, [this] {
            UpdateSaveItems();
            UpdateStatus();
        });
        connect(editor, &QPlainTextEdit::cursorPositionChanged, this, &TformSqlExec::UpdateStatus);
    }
    connect(eSql_->document(), &QTextDocument::undoAvailable, this, &TformSqlExec::UpdateStatus);
    connect(pages_, &QTabWidget::currentChanged, this, &TformSqlExec::PagesChange);
    // The activated signal comes only from a choice by the user. Code that moves a combo box must
    // therefore call eQuerysChange or eAliasesChange itself, as BtnDropClick and SelectAlias do.
    connect(eQuerys_, &QComboBox::activated, this, [this] { eQuerysChange(); });
    connect(eAliases_, &QComboBox::activated, this, [this] { eAliasesChange(); });
    connect(btnExec_, &QToolButton::clicked, this, &TformSqlExec::nExecClick);
    connect(btnNew_, &QToolButton::clicked, this, [this] { BtnNewClick(true); });
    connect(btnOpen_, &QToolButton::clicked, this, &TformSqlExec::nLoadClick);
    connect(btnSave_, &QToolButton::clicked, this, &TformSqlExec::nSaveClick);
    connect(btnDrop_, &QToolButton::clicked, this, &TformSqlExec::BtnDropClick);

    formIni_ = new TLwFormIni(this);
    FillAliases();
    UpdateSaveItems();
    resize(900, 640);
}

// The count goes down here, so ReleaseSqlConsoleConnection sees the right number only after the
// window is destroyed, not merely closed. The grids are closed while the query is still there.
TformSqlExec::~TformSqlExec()
{
    --OpenConsoles();
    ClearGrids();
    SqlExecData().Clear();
    query_->Close();
}

// The menu owns the action. One with a key is also added to the form, which binds the shortcut to
// the whole window; one with an empty key stays in the menu only.
QAction* TformSqlExec::AddItem(QMenu* menu, const char* name, const QString& caption, const QKeySequence& key)
{
    QAction* action = menu->addAction(caption);
    action->setObjectName(QString::fromLatin1(name));
    if (!key.isEmpty()) {
        action->setShortcut(key);
        action->setShortcutContext(Qt::WindowShortcut);
        addAction(action);
    }
    return action;
}

// Only the actions whose enabled or checked state changes later are kept in fields. The rest are
// connected to their handler and left to the menu.
void TformSqlExec::BuildMenu()
{
    QMenu* file = menu_->addMenu(QStringLiteral("Файл"));
    file->setObjectName(QStringLiteral("nFile"));
    connect(AddItem(file, "nLoad", QStringLiteral("Открыть"), QKeySequence(Qt::CTRL | Qt::Key_O)), &QAction::triggered,
            this, &TformSqlExec::nLoadClick);
    nSave_ = AddItem(file, "nSave", QStringLiteral("Сохранить"), QKeySequence(Qt::CTRL | Qt::Key_S));
    connect(nSave_, &QAction::triggered, this, &TformSqlExec::nSaveClick);
    nSaveAs_ = AddItem(file, "nSaveAs", QStringLiteral("Сохранить как ..."), {});
    connect(nSaveAs_, &QAction::triggered, this, &TformSqlExec::nSaveAsClick);
    file->addSeparator();
    connect(AddItem(file, "nExit", QStringLiteral("Выход"), {}), &QAction::triggered, this, &QDialog::reject);

    QMenu* query = menu_->addMenu(QStringLiteral("Запрос"));
    query->setObjectName(QStringLiteral("nQuery"));
    connect(AddItem(query, "nExec", QStringLiteral("Выполнить"), QKeySequence(Qt::CTRL | Qt::Key_E)),
            &QAction::triggered, this, &TformSqlExec::nExecClick);
    connect(AddItem(query, "nChangePage", QStringLiteral("Смена страницы"), QKeySequence(Qt::CTRL | Qt::Key_Tab)),
            &QAction::triggered, this, &TformSqlExec::nChangePageClick);
    connect(AddItem(query, "nFind", QStringLiteral("Найти текст ..."), QKeySequence(Qt::CTRL | Qt::Key_F)),
            &QAction::triggered, this, &TformSqlExec::nFindClick);
    connect(AddItem(query, "nFindAgain", QStringLiteral("Найти далее"), QKeySequence(Qt::Key_F3)), &QAction::triggered,
            this, &TformSqlExec::nFindAgainClick);
    connect(AddItem(query, "nReplace", QStringLiteral("Заменить текст ..."), QKeySequence(Qt::CTRL | Qt::Key_R)),
            &QAction::triggered, this, &TformSqlExec::nReplaceClick);
    nResultAsGrid_ = AddItem(query, "nResultAsGrid", QStringLiteral("Результат как таблица"), {});
    nResultAsGrid_->setCheckable(true);
    connect(nResultAsGrid_, &QAction::triggered, this, &TformSqlExec::nResultAsGridClick);

    QMenu* utils = menu_->addMenu(QStringLiteral("Утилиты"));
    utils->setObjectName(QStringLiteral("nUtils"));
    connect(
        AddItem(utils, "nView", QStringLiteral("Просмотр таблицы ..."), QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_T)),
        &QAction::triggered, this, &TformSqlExec::nViewClick);
    connect(AddItem(utils, "nGenSql", QStringLiteral("Скрипт создания таблицы..."),
                    QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_C)),
            &QAction::triggered, this, &TformSqlExec::nGenSqlClick);

    QMenu* setup = menu_->addMenu(QStringLiteral("Настройки"));
    setup->setObjectName(QStringLiteral("nSetup"));
    connect(AddItem(setup, "nSetEdit", QStringLiteral("Настройка редактора ..."), {}), &QAction::triggered, this,
            &TformSqlExec::nSetEditClick);
    QMenu* ident = setup->addMenu(QStringLiteral("Ограничители имен при генерации"));
    ident->setObjectName(QStringLiteral("nIdent"));
    const QString captions[3] = {QStringLiteral("Отсутствуют"), QStringLiteral("\" \" - Поддержка SQL 6.5"),
                                 QStringLiteral("[ ] - Поддержка SQL 2000")};
    // The loop index is the quoting style itself: 0 for none, 1 for double quotes, 2 for brackets.
    // The items are not in an exclusive group, so nIdentAutoClick sets all three marks after each
    // click.
    for (int i = 0; i < 3; ++i) {
        identItems_[i] = ident->addAction(captions[i]);
        identItems_[i]->setObjectName(QStringLiteral("nIdent%1").arg(i));
        identItems_[i]->setCheckable(true);
        identItems_[i]->setData(i);
        connect(identItems_[i], &QAction::triggered, this, [this, i] { nIdentAutoClick(i); });
    }
    nResultOnlySucces_ = AddItem(setup, "nResultOnlySucces", QStringLiteral("Не показывать пустые результаты"), {});
    nResultOnlySucces_->setCheckable(true);
    connect(nResultOnlySucces_, &QAction::triggered, this, &TformSqlExec::nResultOnlySuccesClick);
}

// The section is the class name without its leading T: "TformSqlExec" gives "formSqlExec".
// Renaming the class would move the stored settings to another section.
QString TformSqlExec::SettingsSection() const
{
    QString name = QString::fromLatin1(metaObject()->className());
    return name.startsWith(u'T') ? name.mid(1) : name;
}

// A window gets this event again each time it is shown after being hidden. The flag keeps a second
// show from resetting the page and the options, and it is cleared before FormShow so that a nested
// show cannot start it twice.
void TformSqlExec::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (firstShow_) {
        firstShow_ = false;
        FormShow();
    }
}

// Reads the stored options on the first show, not in the constructor, so SetDatabase and
// SetFileName have already run by then in ShowSqlConsole. Without settings, results go to tables,
// empty results are shown and names get style 0.
void TformSqlExec::FormShow()
{
    LoadSqlEditorLook(*eSql_);
    eRes_->SetEditorFont(eSql_->EditorFont());
    pages_->setCurrentIndex(kQueryPage);
    const IniFile* ini = Settings();
    const QString section = SettingsSection();
    resultAsGrid_ = ini ? ini->ReadBool(section, QStringLiteral("SqlExecAsTabl"), true) : true;
    onlyNonEmpty_ = ini ? ini->ReadBool(section, QStringLiteral("SqlExecResultOnlySucces"), false) : false;
    nResultAsGrid_->setChecked(resultAsGrid_);
    nResultOnlySucces_->setChecked(onlyNonEmpty_);
    pages_->setTabVisible(kGridPage, resultAsGrid_);
    pages_->setTabText(kTextPage, resultAsGrid_ ? QStringLiteral("Сообщения") : QStringLiteral("Текст"));
    SetSqlExecIdentStyle(ini ? ini->ReadInteger(kScriptSection, QStringLiteral("ScriptQuoted"), 0) : 0);
    // The marks are taken from the stored style after the setter has checked it, so a bad value in
    // the settings still marks exactly one item.
    for (int i = 0; i < 3; ++i)
        identItems_[i]->setChecked(i == SqlExecIdentStyle());
    eSql_->setFocus();
    UpdateStatus();
}

// Call it before SetDatabase. When off, SetDatabase copies the connection of the given database
// and ConnectAlias does nothing; when on, the alias selected in the combo box decides what is
// opened.
void TformSqlExec::SetAliasChoice(bool on)
{
    aliasChoice_ = on;
    eAliases_->setEnabled(on);
}

TLwVirtualDatabase* TformSqlExec::WorkDatabase() const
{
    // Never the program's own session: a transaction, an error or a SET
    // typed here must not stay in force for the rest of the program.
    return SqlExecDatabase();
}

// Points the shared connection at the same place as the given database and opens it. Null is
// ignored, and so is the console's own object, which would otherwise be closed and copied from
// itself. A failure is only reported on the text page; UpdateReadOnly, called afterwards by
// SetDatabase, then finds no open connection.
void TformSqlExec::ConnectToDatabase(TLwVirtualDatabase* database)
{
    TLwDatabase* console = SqlExecDatabase();
    if (!database || database == console)
        return;
    TConsoleConnection& c = Console();
    try {
        console->Close();
        console->ConnectLike(*database);
        // Declared inside the try block, so the normal cursor is back before the catch block
        // reports an error.
        TWaitCursor wait;
        console->Open();
        c.login = console->LoginName();
        c.password = console->Password();
        query_->CommandTimeout = database->CommandTimeout();
    } catch (const std::exception& e) {
        QString message;
        GetExceptionError(e, message);
        eRes_->appendPlainText(message);
    }
}

// Derives the mode from the connection as it is now: only an open connection with IsAdmin set
// allows changes, and a failed one counts as read-only. Call it after each attempt to connect,
// since the runner keeps its own copy of the flag.
void TformSqlExec::UpdateReadOnly()
{
    TLwDatabase* console = SqlExecDatabase();
    readOnly_ = !(console->Connected() && console->IsAdmin);
    runner_->ReadOnly = readOnly_;
    setWindowTitle(readOnly_ ? QStringLiteral("Выполнение запросов (только чтение)")
                             : QStringLiteral("Выполнение запросов"));
}

// An empty name means the current database. The given database only tells where to connect: the
// query is always bound to the console's own connection, and databaseName_ keeps the name that was
// found, or nothing.
void TformSqlExec::SetDatabase(const QString& databaseName)
{
    TLwVirtualDatabase* database = databaseName.isEmpty() ? static_cast<TLwVirtualDatabase*>(CurDatabase())
                                                          : DatabaseList().FindByName(databaseName);
    databaseName_ = database ? database->DatabaseName() : QString();
    // A closed or unknown database has no alias to show, so the current alias name is used
    // instead.
    const QString alias = database && database->Connected() ? database->AliasName() : GetCurAliasName();
    query_->Close();
    if (!aliasChoice_)
        ConnectToDatabase(database);
    if (TLwVirtualDatabase* work = WorkDatabase()) {
        query_->SetDatabaseName(work->DatabaseName());
        query_->CommandTimeout = work->CommandTimeout();
    }
    // With the alias choice on, this is the step that opens the connection. With it off, only the
    // combo box and the current entry's alias are affected, and UpdateReadOnly must be called
    // separately below.
    SelectAlias(alias);
    UpdateReadOnly();
    BtnNewClick(false);
}

QString TformSqlExec::GetFileName() const
{
    return OnQueryPage() ? sqlFileName_ : txtFileName_;
}

// The name belongs to the page shown at the moment of the call: the script has its own, while the
// table and text pages share the other. Switch to the right page before calling.
void TformSqlExec::SetFileName(const QString& fileName)
{
    (OnQueryPage() ? sqlFileName_ : txtFileName_) = fileName;
    panels_[3]->setText(fileName);
}

// Raises the signal by hand, so the slot connected in the constructor refreshes the save items and
// the status line after the text was replaced by code.
void TformSqlExec::DoEditorChange()
{
    emit eSql_->textChanged();
}

bool TformSqlExec::OnQueryPage() const
{
    return pages_->currentIndex() == kQueryPage;
}

// On the table page this is the message editor, so saving and searching there work on the text of
// the results and not on the grids.
TSqlEdit* TformSqlExec::ActiveEditor() const
{
    return OnQueryPage() ? eSql_ : eRes_;
}

// Aliases ------------------------------------------------------------------

void TformSqlExec::FillAliases()
{
    // When the aliases cannot be read the list keeps only its refresh entry, and the window can
    // still be used.
    QStringList names;
    try {
        ReadAliasNames(names);
    } catch (const std::exception&) {
        names.clear();
    }
    names.sort(Qt::CaseInsensitive);
    // An alias spelled like the refresh entry would make a search by text stop at index 0. A dot
    // is therefore put before the bracket until the caption is unique: "<Обновить>", then
    // "<Обновить.>", then "<Обновить..>".
    QString refresh = kRefreshEntry;
    while (names.contains(refresh, Qt::CaseInsensitive)) {
        refresh.chop(1);
        refresh += QStringLiteral(".>");
    }
    const QSignalBlocker block(eAliases_);
    eAliases_->clear();
    eAliases_->addItem(refresh);
    eAliases_->addItems(names);
    eAliases_->setCurrentIndex(0);
}

// Index 0 is the refresh entry and connects nothing: it reads the names again and leaves itself
// selected. An empty selection, index -1, is treated the same way.
void TformSqlExec::eAliasesChange()
{
    if (eAliases_->currentIndex() <= 0) {
        FillAliases();
        return;
    }
    // Copied first, because ConnectAlias moves the combo box to another alias when the connection
    // fails.
    const QString alias = eAliases_->currentText();
    ConnectAlias(alias);
    if (TSqlExecItem* item = SqlExecData().FindById(SqlExecData().CurrentId))
        item->Alias = alias;
}

// The search ignores case. An unknown or empty alias gives -1 and selects index 0, which makes
// eAliasesChange reload the list instead of connecting.
void TformSqlExec::SelectAlias(const QString& alias)
{
    const int index = eAliases_->findText(alias, Qt::MatchFixedString);
    {
        const QSignalBlocker block(eAliases_);
        eAliases_->setCurrentIndex(index > 0 ? index : 0);
    }
    eAliasesChange();
}

// Does nothing when the choice is off, when the alias is empty or when the console is already open
// on it, so selecting an entry with the same alias keeps the session with its open transaction and
// settings.
void TformSqlExec::ConnectAlias(const QString& alias, bool secondAttempt)
{
    if (alias.isEmpty() || !aliasChoice_)
        return;
    TLwDatabase* console = SqlExecDatabase();
    if (console->Connected() && console->AliasName().compare(alias, Qt::CaseInsensitive) == 0)
        return;
    // This is the alias of the program, not the one the console had before. It is the place to go
    // back to if the new alias cannot be opened.
    const QString previous = GetCurAliasName();
    TConsoleConnection& c = Console();
    try {
        query_->Close();
        console->Close();
        console->SetAliasName(alias);
        // Puts back the login that last opened the console if setting the alias has left another
        // one; the password below is treated the same way.
        if (console->LoginName() != c.login)
            console->SetLoginName(c.login);
        if (console->Password() != c.password)
            console->SetPassword(c.password);
        TWaitCursor wait;
        console->Open();
        c.login = console->LoginName();
        c.password = console->Password();
        if (TLwDatabase* current = CurDatabase())
            query_->CommandTimeout = current->CommandTimeout();
    } catch (const std::exception& e) {
        pages_->setTabVisible(kGridPage, false);
        pages_->setCurrentIndex(kTextPage);
        QString message;
        GetExceptionError(e, message);
        eRes_->appendPlainText(message);
        // One step back only. If "B" fails while the program's alias is "A", the call is repeated
        // for "A" with secondAttempt set; if "A" fails as well, that inner call only reports it.
        // No retry is made when both names are the same apart from case.
        if (!secondAttempt && previous.compare(alias, Qt::CaseInsensitive) != 0) {
            ConnectAlias(previous, true);
            const QSignalBlocker block(eAliases_);
            const int index = eAliases_->findText(previous, Qt::MatchFixedString);
            eAliases_->setCurrentIndex(index > 0 ? index : 0);
        }
    }
    UpdateReadOnly();
}

// The query list -----------------------------------------------------------

void TformSqlExec::StoreCurrentEntry()
{
    // Copies both editors into the entry that CurrentId names, so it must run before CurrentId
    // changes. Without such an entry nothing is stored.
    if (TSqlExecItem* item = SqlExecData().FindById(SqlExecData().CurrentId)) {
        item->SqlText = eSql_->toPlainText();
        item->ResultText = eRes_->toPlainText();
        // Index 0 is the refresh entry and not an alias, so the entry then keeps the alias it had.
        item->Alias = eAliases_->currentIndex() > 0 ? eAliases_->currentText() : item->Alias;
    }
}

// A click by the user first stores the current entry and is ignored when there is none. With
// byUser false nothing is stored: SetDatabase and BtnDropClick use this to start with an empty
// script.
void TformSqlExec::BtnNewClick(bool byUser)
{
    TSqlExecData& data = SqlExecData();
    if (byUser) {
        if (!data.FindById(data.CurrentId))
            return;
        StoreCurrentEntry();
    }
    TSqlExecItem& item = data.Add();
    item.Alias = eAliases_->currentIndex() > 0 ? eAliases_->currentText() : QString();
    data.CurrentId = item.Id;
    {
        const QSignalBlocker block(eQuerys_);
        // The id is kept as the data of the line. eQuerysChange and BtnDropClick find entries by
        // it, since the caption changes after each batch.
        eQuerys_->addItem(QStringLiteral("№ %1 Новый запрос").arg(item.Number), item.Id);
        eQuerys_->setCurrentIndex(eQuerys_->count() - 1);
    }
    pages_->setCurrentIndex(kQueryPage);
    eSql_->clear();
    eRes_->clear();
    DoEditorChange();
}

void TformSqlExec::LoadEntry(int id)
{
    TSqlExecItem* item = SqlExecData().FindById(id);
    if (!item)
        return;
    // Set before SelectAlias, because eAliasesChange writes the alias into the entry that
    // CurrentId names; with the old id it would change the entry being left.
    SqlExecData().CurrentId = id;
    eSql_->setPlainText(item->SqlText);
    eRes_->setPlainText(item->ResultText);
    SelectAlias(item->Alias);
}

void TformSqlExec::eQuerysChange()
{
    const int id = eQuerys_->currentData().toInt();
    if (id == SqlExecData().CurrentId)
        return;
    // The editors still hold the old entry, and CurrentId still names it, until LoadEntry runs.
    StoreCurrentEntry();
    LoadEntry(id);
}

// The list is never left empty: dropping the only entry clears everything and starts a new one.
// Otherwise the entry above the dropped one is opened.
void TformSqlExec::BtnDropClick()
{
    TSqlExecData& data = SqlExecData();
    if (data.Count() < 2) {
        {
            const QSignalBlocker block(eQuerys_);
            eQuerys_->clear();
        }
        data.Clear();
        BtnNewClick(false);
        return;
    }
    const int dropped = data.CurrentId;
    const int line = std::max(0, eQuerys_->findData(dropped));
    {
        const QSignalBlocker block(eQuerys_);
        eQuerys_->removeItem(line);
        eQuerys_->setCurrentIndex(std::max(0, line - 1));
    }
    // Loads the neighbour while the dropped entry is still in the list, because eQuerysChange
    // first stores the editors into it. Only then can the entry be removed.
    eQuerysChange();
    data.Remove(dropped);
}

// Called by the runner after each batch. It puts the start of the script into the caption and
// stores the text and results so far, so the entry is up to date even if a later batch fails.
void TformSqlExec::UpdateEntryAfterBatch(const QString& firstLine)
{
    TSqlExecData& data = SqlExecData();
    TSqlExecItem* item = data.FindById(data.CurrentId);
    if (!item)
        return;
    const int line = eQuerys_->findData(item->Id);
    // The number is the entry's place in the list plus one, and at most 30 characters of the line
    // are used: the second entry with "  SELECT 1" becomes "№ 2 SELECT 1". The text is inserted
    // last, so a percent sign in it is not taken for a placeholder.
    if (line >= 0)
        eQuerys_->setItemText(
            line, QStringLiteral("№ %1 %2").arg(data.IndexOfId(item->Id) + 1).arg(firstLine.trimmed().left(30)));
    StoreCurrentEntry();
}

// Files --------------------------------------------------------------------

void TformSqlExec::nLoadClick()
{
    const IniFile* ini = Settings();
    // The dialog offers the script name of this window first, then the one remembered in the
    // settings.
    QString proposed = sqlFileName_;
    if (proposed.isEmpty() && ini)
        proposed = ini->ReadString(SettingsSection(), QStringLiteral("SqlFileName"), QString());
    const QString name = Dialogs().OpenFileName(QStringLiteral("Чтение запроса с файла"), proposed,
                                                QStringLiteral("*.SQL (*.SQL *.sql);;*.* (*)"));
    if (name.isEmpty())
        return;
    sqlFileName_ = name;
    IniWriteStringDef(SettingsSection(), QStringLiteral("SqlFileName"), name, QString());
    QString text;
    // The encoding filled in here is handed back to WriteSqlFile when the script is saved.
    if (!ReadSqlFile(name, eDos_->isChecked(), text, &sqlEncoding_)) {
        ShowError(QStringLiteral("Не могу считать с файла!"));
        return;
    }
    pages_->setCurrentIndex(kQueryPage);
    eSql_->setPlainText(text);
    panels_[3]->setText(name);
    DoEditorChange();
}

void TformSqlExec::nSaveClick()
{
    if (GetFileName().isEmpty())
        nSaveAsClick();
    else
        WriteFile();
}

// Each page remembers its last name under its own settings key. The page is noted once at the
// start and decides the title, the filter and the extension. Cancelling gives an empty name and
// changes nothing.
void TformSqlExec::nSaveAsClick()
{
    const bool query = OnQueryPage();
    const QString key = query ? QStringLiteral("SqlFileName") : QStringLiteral("TxtFileName");
    QString proposed = GetFileName();
    if (proposed.isEmpty() && Settings())
        proposed = Settings()->ReadString(SettingsSection(), key, QString());
    QString name = query ? Dialogs().SaveFileName(QStringLiteral("Сохранение запроса в файл"), proposed,
                                                  QStringLiteral("Запросы (*.SQL *.sql);;Все (*)"))
                         : Dialogs().SaveFileName(QStringLiteral("Сохранение результатов в файл"), proposed,
                                                  QStringLiteral("Тексты (*.TXT *.txt);;Все (*)"));
    if (name.isEmpty())
        return;
    // A name typed without an extension gets one: "report" becomes "report.SQL" on the query page
    // and "report.TXT" on the others. Any extension already given is kept.
    if (QFileInfo(name).suffix().isEmpty())
        name += query ? QStringLiteral(".SQL") : QStringLiteral(".TXT");
    SetFileName(name);
    IniWriteStringDef(SettingsSection(), key, name, QString());
    WriteFile();
}

bool TformSqlExec::WriteFile()
{
    const bool query = OnQueryPage();
    const QString text = (query ? eSql_ : eRes_)->toPlainText();
    if (!WriteSqlFile(GetFileName(), text, eDos_->isChecked(), query ? sqlEncoding_ : TextEncoding::Utf8)) {
        ShowError(QStringLiteral("Не могу сохранить в файл!"));
        return false;
    }
    // The possibility to undo serves as the mark of unsaved changes, both for UpdateStatus and for
    // Esc. Clearing the history marks the script as saved, at the price that edits made before the
    // save can no longer be undone.
    if (query)
        eSql_->document()->clearUndoRedoStacks();
    UpdateStatus();
    return true;
}

// Editing aids -------------------------------------------------------------

void TformSqlExec::UpdateSaveItems()
{
    // Text of blanks and line breaks alone counts as empty, so it cannot be saved from the menu or
    // the button.
    const bool text = !ActiveEditor()->toPlainText().trimmed().isEmpty();
    nSave_->setEnabled(text);
    nSaveAs_->setEnabled(text);
    btnSave_->setEnabled(text);
}

void TformSqlExec::UpdateStatus()
{
    const TSqlEdit* editor = ActiveEditor();
    panels_[0]->setText(QStringLiteral("%1:%2")
                            .arg(editor->CaretColumn(), 2, 10, QLatin1Char('0'))
                            .arg(editor->CaretLine(), 2, 10, QLatin1Char('0')));
    panels_[1]->setText(!eSql_->isReadOnly() && eSql_->document()->isUndoAvailable() ? QStringLiteral("Изменено")
                                                                                     : QString());
    panels_[2]->setText(editor->overwriteMode() ? QStringLiteral("Замена") : QStringLiteral("Вставка"));
}

void TformSqlExec::PagesChange()
{
    UpdateSaveItems();
    UpdateStatus();
    panels_[3]->setText(GetFileName());
}

void TformSqlExec::keyPressEvent(QKeyEvent* event)
{
    // Esc closes the console as it closes the other windows, but never over
    // a script typed since the console opened: that would be lost unasked,
    // and the console then closes by its own command only.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        // Accepted even when the window stays open. Passed on to QDialog, Esc would close the
        // window regardless of the script.
        event->accept();
        if (eSql_->isReadOnly() || !eSql_->document()->isUndoAvailable())
            reject();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool TformSqlExec::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && (watched == eSql_ || watched == eRes_)) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Only the plain key switches the mode, and for the editor it was pressed in. Ctrl+Insert
        // and Shift+Insert go on to the editor as copy and paste.
        if (key->key() == Qt::Key_Insert && key->modifiers() == Qt::NoModifier) {
            auto* editor = static_cast<TSqlEdit*>(watched);
            editor->setOverwriteMode(!editor->overwriteMode());
            UpdateStatus();
            return true;
        }
    }
    if (event->type() == QEvent::KeyRelease || event->type() == QEvent::MouseButtonRelease)
        UpdateStatus();
    return QDialog::eventFilter(watched, event);
}

// Goes to the first visible page that is not the current one, rather than round all pages. With
// three visible, the query page leads to the tables, and both other pages lead back to the query;
// with the tables hidden it switches between query and text.
void TformSqlExec::nChangePageClick()
{
    for (int i = 0; i < pages_->count(); ++i)
        if (i != pages_->currentIndex() && pages_->isTabVisible(i)) {
            pages_->setCurrentIndex(i);
            return;
        }
}

void TformSqlExec::nFindClick()
{
    SynSearchOptions().TakeFromEditor = OnQueryPage();
    SynShowSearchDialog(ActiveEditor(), false);
}

void TformSqlExec::nFindAgainClick()
{
    SynSearchNext(ActiveEditor(), false, SynSearchOptions().Backward);
}

void TformSqlExec::nReplaceClick()
{
    SynSearchOptions().TakeFromEditor = OnQueryPage();
    SynShowSearchDialog(ActiveEditor(), true);
}

void TformSqlExec::nSetEditClick()
{
    EditSqlEditorSettings(eSql_);
    eRes_->SetEditorFont(eSql_->EditorFont());
}

// The field decides, not the mark that Qt has already switched on the click. Grids on show are not
// rebuilt; RunText passes the new choice to the runner at the next run.
void TformSqlExec::nResultAsGridClick()
{
    resultAsGrid_ = !resultAsGrid_;
    nResultAsGrid_->setChecked(resultAsGrid_);
    // Leaves the table page before its tab may be hidden.
    pages_->setCurrentIndex(kQueryPage);
    pages_->setTabVisible(kGridPage, resultAsGrid_);
    pages_->setTabText(kTextPage, resultAsGrid_ ? QStringLiteral("Сообщения") : QStringLiteral("Текст"));
    IniWriteBoolDef(SettingsSection(), QStringLiteral("SqlExecAsTabl"), resultAsGrid_, true);
}

// Takes effect in ShowResultPages: when on, a run without a result set and without an error leaves
// the user on the page shown.
void TformSqlExec::nResultOnlySuccesClick()
{
    onlyNonEmpty_ = !onlyNonEmpty_;
    nResultOnlySucces_->setChecked(onlyNonEmpty_);
    IniWriteBoolDef(SettingsSection(), QStringLiteral("SqlExecResultOnlySucces"), onlyNonEmpty_, false);
}

// Stores the style after the setter has checked it and marks the items anew. Clicking the marked
// item would otherwise leave none of them marked.
void TformSqlExec::nIdentAutoClick(int style)
{
    SetSqlExecIdentStyle(style);
    IniWriteIntegerDef(kScriptSection, QStringLiteral("ScriptQuoted"), SqlExecIdentStyle(), 0);
    for (int i = 0; i < 3; ++i)
        identItems_[i]->setChecked(i == SqlExecIdentStyle());
}

// Running ------------------------------------------------------------------

void TformSqlExec::nExecClick()
{
    QTextCursor cursor = eSql_->textCursor();
    QString text = cursor.hasSelection() ? cursor.selectedText() : eSql_->toPlainText();
    // Qt separates the lines of a selection with U+2029 and not with a line feed. Without this
    // step a selected script of several lines would not contain the line breaks that toPlainText
    // gives.
    text.replace(QChar::ParagraphSeparator, u'\n');
    RunText(text);
}

// Runs any text, also one that is not in the editor, as nViewClick does. Old grids and messages go
// first, since the callbacks fill both anew while RunBatches is working.
void TformSqlExec::RunText(const QString& text)
{
    ClearGrids();
    TWaitCursor wait;
    eRes_->clear();
    if (TLwVirtualDatabase* work = WorkDatabase())
        query_->SetDatabaseName(work->DatabaseName());
    query_->SetSql(SplitSqlLines(text));
    runner_->ResultAsGrid = resultAsGrid_;
    runner_->StopOnError = StopOnError;
    // Only EAbort is caught. Another exception leaves this method, skipping the choice of page and
    // EndRun, while the wait cursor is still restored.
    try {
        runner_->RunBatches();
    } catch (const EAbort&) {
        // StopOnError: the run ends quietly after the presentation below.
    }
    // Reads HasResultSet and HadError from the runner, and so comes before EndRun.
    ShowResultPages();
    runner_->EndRun();
}

void TformSqlExec::ShowResultPages()
{
    const bool grids = resultAsGrid_ && runner_->HasResultSet;
    pages_->setTabVisible(kGridPage, grids);
    if (!grids && pages_->currentIndex() == kGridPage)
        pages_->setCurrentIndex(kQueryPage);
    if (grids)
        SizeGrids();
    // An error wins over everything and shows the messages, even if some batches gave tables.
    // Otherwise a result set opens the tables, or the text when tables are off. An UPDATE alone
    // opens the text page, unless empty results are not to be shown: then the page stays.
    if (runner_->HadError)
        pages_->setCurrentIndex(kTextPage);
    else if (runner_->HasResultSet || !onlyNonEmpty_)
        pages_->setCurrentIndex(grids ? kGridPage : kTextPage);
    // Sized once more, because the height of the viewport can change when the page comes into
    // view.
    if (grids)
        SizeGrids();
}

// A grid destroyed in the meantime has left a null QPointer and is passed over, so the list can be
// shorter than grids_.
QList<TGridQuery*> TformSqlExec::Grids() const
{
    QList<TGridQuery*> list;
    for (const QPointer<TGridQuery>& g : grids_)
        if (g)
            list.append(g);
    return list;
}

// Called by the runner for each result set. The splitter takes over the panel and the panel's
// layout takes over the grid, so ClearGrids needs to delete the panels only. The connection,
// quoting style and table name are set before the rows are loaded.
void TformSqlExec::AddGrid(TLwDataSet& rows)
{
    auto* panel = new QWidget;
    panel->setObjectName(QStringLiteral("GridPanel%1").arg(grids_.size() + 1));
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    gridStack_->addWidget(panel);
    auto* grid = new TGridQuery;
    grid->Dock(panel);
    layout->addWidget(grid);
    if (TLwVirtualDatabase* work = WorkDatabase())
        grid->DatabaseName = work->DatabaseName();
    grid->IdentStyle = SqlExecIdentStyle();
    grid->TableName = LastTable;
    grid->LoadRows(rows);
    grids_.append(grid);
    grid->Execute();
    // Sized once the rows are there: sized by the titles alone, the
    // columns would cut every longer value.
    grid->AutoWidthColumns();
}

void TformSqlExec::SizeGrids()
{
    const int count = static_cast<int>(grids_.size());
    if (count == 0)
        return;
    // With a viewport of 600, two grids get 600 / 2 - 4 = 296 each, and the stack needs 2 * 296 +
    // 2 = 594, which fits. Four would get 146, are raised to 200 and need 4 * 200 + 3 * 2 = 806,
    // so the area scrolls. The check for no grids above also prevents a division by zero.
    const int height = std::max(200, pGrid_->viewport()->height() / count - 4);
    QList<int> sizes;
    for (int i = 0; i < count; ++i)
        sizes.append(height);
    for (int i = 0; i < gridStack_->count(); ++i)
        gridStack_->widget(i)->setMinimumHeight(std::min(height, 200));
    gridStack_->setMinimumHeight(count * height + (count - 1) * gridStack_->handleWidth());
    gridStack_->setSizes(sizes);
    pGrid_->verticalScrollBar()->setValue(0);
}

// Closes the grids first, so that each can finish its work while its panel exists. The loop goes
// through QPointers because closing may destroy a grid.
void TformSqlExec::ClearGrids()
{
    for (const QPointer<TGridQuery>& g : grids_)
        if (g)
            g->close();
    grids_.clear();
    // Deleting a panel takes it out of the splitter, so the next one becomes number 0 and the loop
    // ends.
    while (gridStack_->count() > 0)
        delete gridStack_->widget(0);
    // Otherwise the empty stack would keep the height that SizeGrids gave it for the last run.
    gridStack_->setMinimumHeight(0);
}

// Utilities ----------------------------------------------------------------

QStringList TformSqlExec::TableNames(bool sorted)
{
    // A query of its own is used, so the form's query keeps its text. When the catalog cannot be
    // read the list is simply empty.
    QStringList names;
    TLwVirtualDatabase* work = WorkDatabase();
    if (!work)
        return names;
    TLwQuery q(work);
    // Takes ordinary tables, partitioned tables and views outside the system schemas. Only those
    // visible through the search path are listed, since the names are later used without a schema.
    // The order is by oid unless the caller asks for sorting.
    q.SetSql({QStringLiteral("SELECT c.relname::text AS name FROM pg_class c"),
              QStringLiteral("JOIN pg_namespace n ON n.oid = c.relnamespace"),
              QStringLiteral("WHERE c.relkind IN ('r', 'p', 'v') AND pg_table_is_visible(c.oid)"),
              QStringLiteral("  AND n.nspname NOT IN ('pg_catalog', 'information_schema')"),
              QStringLiteral("ORDER BY c.oid")});
    if (!TryRunQuery(&q, true))
        return names;
    for (q.First(); !q.Eof(); q.Next())
        names.append(q.FieldByName(QStringLiteral("name")).AsString());
    if (sorted)
        names.sort(Qt::CaseInsensitive);
    return names;
}

void TformSqlExec::nViewClick()
{
    QStringList chosen;
    if (!ChooseTables(this, TableNames(true), false, LastTable, chosen))
        return;
    // Remembered as the next proposal of the chooser, and AddGrid passes it to the grid as its
    // table name.
    LastTable = chosen.first();
    if (LastTable.trimmed().isEmpty())
        return;
    // Runs the statement without writing it into the editor, so the user's script stays as it is.
    RunText(QStringLiteral("SELECT * FROM ") + SqlQuoteIdent(LastTable, SqlExecIdentStyle()));
}

void TformSqlExec::nGenSqlClick()
{
    QStringList chosen;
    if (!ChooseTables(this, TableNames(false), true, LastTable, chosen))
        return;
    for (const QString& table : chosen) {
        LastTable = table;
        if (table.trimmed().isEmpty())
            continue;
        if (TLwVirtualDatabase* work = WorkDatabase())
            query_->SetDatabaseName(work->DatabaseName());
        // The condition is never true, so the query brings the columns of the table without
        // reading any rows. The script is built from the open query, which therefore is closed
        // only afterwards.
        query_->SetSql({QStringLiteral("SELECT * FROM ") + SqlQuoteIdent(table, SqlExecIdentStyle()),
                        QStringLiteral("WHERE 1=0")});
        if (!TryRunQuery(query_.get(), true))
            break;
        QStringList lines;
        const bool built = AppendCreateTableScript(lines, *query_, SqlExecIdentStyle(), table);
        query_->Close();
        if (!built)
            break;
        pages_->setCurrentIndex(kQueryPage);
        // Appended, so a script already in the editor is kept and so are those of the tables
        // before. Unlike setPlainText this keeps the undo history, so the script then counts as
        // modified.
        eSql_->appendPlainText(lines.join(u'\n'));
        DoEditorChange();
    }
    // Also reached by the breaks above: the first table that fails ends the loop, and the query is
    // left closed and without text.
    query_->Close();
    query_->ClearSql();
}

// The modal road -------------------------------------------------------------

void ShowSqlConsole(const QString& databaseName, const QString& fileName, bool aliasChoice, const QStringList& lines)
{
    // The order matters. The alias choice decides how SetDatabase connects; SetDatabase ends on
    // the query page, so the file name goes to the script; and its new entry clears the editor, so
    // the given lines come after it. They leave no undo step, so Esc still closes the window until
    // the user edits them.
    auto console = std::make_unique<TformSqlExec>();
    console->SetAliasChoice(aliasChoice);
    console->SetDatabase(databaseName);
    console->SetFileName(fileName);
    if (!lines.isEmpty())
        console->eSql()->setPlainText(lines.join(u'\n'));
    console->setWindowState(Qt::WindowMaximized);
    RunModal(*console);
    // Destroyed before the release, because the destructor lowers the count that
    // ReleaseSqlConsoleConnection tests.
    console.reset();
    ReleaseSqlConsoleConnection();
}

// Closes the connection but keeps the object with its login, so the next console can open it
// again. Before the first console there is no object, which the check allows for.
void ReleaseSqlConsoleConnection()
{
    // A console opened from another one shares the connection: it closes
    // with the last console only.
    if (OpenConsoles() == 0 && Console().database && Console().database->Connected())
        Console().database->Close();
}
