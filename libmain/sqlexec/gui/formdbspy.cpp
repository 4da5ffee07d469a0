/*
 * Shows a modal window of facts about a chosen database connection: server and user details,
 * connection parameters, registered and created reference lists, and the user's rights. ShowDbSpy
 * builds the window, and SetDatabase stores the connection and runs Refresh, which fills the
 * header fields, two in-memory tables, the rights tree and the parameter text. The grids are made
 * page by page through PageFormClass and tied to those tables in SetupPageForm. The table of
 * registered lists is filled apart from Refresh, because its rows depend on two buttons that
 * belong to its own grid.
 */
#include "libmain/sqlexec/gui/formdbspy.h"

#include "libmain/comp/listoperations.h"
#include "libmain/comp/modalrunner.h"
#include "libmain/db/lwdatabase.h"
#include "libmain/db/lwdatabaselist.h"
#include "libmain/refs/customref.h"
#include "libmain/refs/reflist.h"
#include "libmain/refs/refreglist.h"
#include "libmain/rights/usrrights.h"
#include "libmain/util/typenames.h"
#include "platform/pg/pgconnection.h"

#include <QAction>
#include <QComboBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>
#include <typeinfo>

namespace {

// These are tab positions. The constructor adds the tabs in the order of its names and captions
// arrays, so a changed order there must be repeated here, or the page hooks below will serve the
// wrong tab.
constexpr int kPageLwDatabase = 0;
constexpr int kPageParams = 1;
constexpr int kPageRefReg = 2;
constexpr int kPageRef = 3;
constexpr int kPageRights = 4;

// Holds the one open window without owning it. QPointer turns null by itself when the window is
// destroyed, so DbSpyOpen needs no reset on closing. The reference lets ShowDbSpy assign to it.
QPointer<TFormDbSpy>& OpenWindow()
{
    static QPointer<TFormDbSpy> window;
    return window;
}

// Makes a framed label that serves as a read-only field. The text can be selected with the mouse
// so that a value can be copied, and the parent owns the label.
QLabel* ValueField(const char* name, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setFrameShape(QFrame::StyledPanel);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setMinimumWidth(60);
    return label;
}

// Adds the rights under parent whose parent path is exactly the path.
void AddRightsOfPath(const TUsrRightsList& level, const QString& path, QTreeWidgetItem* parent)
{
    for (int i = 0; i < level.Count(); ++i) {
        const TUsrRight* right = level.GetItem(i);
        // The comparison ignores case and takes the whole path, so a right that lies deeper than
        // the path does not match here.
        if (right->GetParentPath().compare(path, Qt::CaseInsensitive) == 0) {
            QString text = right->Name;
            if (!right->ValueText().isEmpty())
                text += QStringLiteral(" (") + right->ValueText() + u')';
            new QTreeWidgetItem(parent, {text});
        }
        // The search goes down into each right, matched or not, with the same path and the same
        // tree node. Matches from any depth therefore end up side by side directly under parent,
        // not nested as they are in the rights list.
        AddRightsOfPath(right->Rights(), path, parent);
    }
}

TGridMTable* MemoryList(QWidget* owner, const char* name)
{
    auto* list = new TGridMTable(owner);
    list->setObjectName(QString::fromLatin1(name));
    list->StoreLayout = false;
    return list;
}

} // namespace

// The grid of registered reference lists with its two filter buttons. It only reports a toggle
// through OnToggle and leaves the filling of rows to the window, which owns the table.
TGridRefReg_::TGridRefReg_(QWidget* parent) : TGridMTable(parent)
{
    setObjectName(QStringLiteral("GridRefReg"));
    StoreLayout = false;
    present_ = new QAction(QStringLiteral("Присутствуют"), this);
    present_->setObjectName(QStringLiteral("BtnPresent"));
    present_->setToolTip(QStringLiteral("Реализованы в АРМе"));
    present_->setCheckable(true);
    // Checked before the toggled signal is connected, so this first state causes no refill. The
    // list thus starts with the implemented entries only, as the other button stays unchecked.
    present_->setChecked(true);
    present_->setData(9020);
    absent_ = new QAction(QStringLiteral("Отсутствуют"), this);
    absent_->setObjectName(QStringLiteral("BtnAbsent"));
    absent_->setToolTip(QStringLiteral("Нереализованы в АРМе"));
    absent_->setCheckable(true);
    absent_->setData(9021);
    for (QAction* a : {present_, absent_}) {
        ButtonBar()->addAction(a);
        connect(a, &QAction::toggled, this, [this] {
            // OnToggle is empty until SetupPageCard sets it, and calling an empty std::function
            // would throw.
            if (OnToggle)
                OnToggle();
        });
    }
}

// Builds the header and the tabs, then defines and opens the in-memory tables. No connection is
// set yet, so the facts stay blank until SetDatabase is called.
TFormDbSpy::TFormDbSpy(QWidget* parent) : TChildFormAvto(parent)
{
    setObjectName(QStringLiteral("FormDbSpy"));
    SetBaseCaption(QStringLiteral("Database Info"));
    setWindowTitle(QStringLiteral("Database Info"));
    FixedCaptions = true;
    DbBound = false;
    BtnCancel()->setText(QStringLiteral("Выход"));

    auto* body = new QVBoxLayout(Body());
    body->setContentsMargins(0, 0, 0, 0);
    auto* top = new QWidget(Body());
    top->setObjectName(QStringLiteral("PTop"));
    auto* grid = new QGridLayout(top);
    eDatabase_ = new QComboBox(top);
    eDatabase_->setObjectName(QStringLiteral("EDatabase"));
    // Despite its object name and caption, this field receives the text of PgClientVersion in
    // Refresh.
    eAdoVersion_ = ValueField("EADOVersion", top);
    eProviderName_ = ValueField("EProviderName", top);
    eConnected_ = ValueField("EConnected", top);
    eKeepConnection_ = ValueField("EKeepConnection", top);
    eServer_ = ValueField("EServer", top);
    eConnectionTimeout_ = ValueField("EConnectionTimeout", top);
    eCommandTimeout_ = ValueField("ECommandTimeout", top);
    const QList<QPair<QString, QWidget*>> fields{{QStringLiteral("DatabaseName"), eDatabase_},
                                                 {QStringLiteral("ADO Version"), eAdoVersion_},
                                                 {QStringLiteral("ProviderName"), eProviderName_},
                                                 {QStringLiteral("Connected"), eConnected_},
                                                 {QStringLiteral("KeepConnection"), eKeepConnection_},
                                                 {QStringLiteral("Сервер"), eServer_},
                                                 {QStringLiteral("ConnectionTimeout"), eConnectionTimeout_},
                                                 {QStringLiteral("CommandTimeout"), eCommandTimeout_}};
    for (int i = 0; i < fields.size(); ++i) {
        // Lays the pairs out two to a row, labels in columns 0 and 2 and values in columns 1 and
        // 3. The server field, for example, has i = 5, so its label goes to row 2, column 2 and
        // its value to row 2, column 3.
        grid->addWidget(new QLabel(fields[i].first, top), i / 2, (i % 2) * 2);
        grid->addWidget(fields[i].second, i / 2, (i % 2) * 2 + 1);
    }
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    body->addWidget(top);

    pages_ = new QTabWidget(Body());
    pages_->setObjectName(QStringLiteral("PageControl1"));
    const char* names[] = {"PgLwDatabase", "PgParams", "PgRefReg", "PgRef", "PgRights"};
    const QString captions[] = {QStringLiteral("LwDatabase"), QStringLiteral("Params"),
                                QStringLiteral("№ Справочников"), QStringLiteral("Созданные"), QStringLiteral("Права")};
    for (int i = 0; i < 5; ++i) {
        QWidget* sheet = nullptr;
        // The Params and Rights tabs are complete widgets made here. The other three start as
        // empty sheets, whose grids come from PageFormClass.
        if (i == kPageParams) {
            eParams_ = new QPlainTextEdit(pages_);
            eParams_->setObjectName(QStringLiteral("EParams"));
            eParams_->setReadOnly(true);
            eParams_->setLineWrapMode(QPlainTextEdit::NoWrap);
            sheet = eParams_;
        } else if (i == kPageRights) {
            treeRights_ = new QTreeWidget(pages_);
            treeRights_->setObjectName(QStringLiteral("TreeRights"));
            treeRights_->setHeaderHidden(true);
            sheet = treeRights_;
        } else {
            sheet = new QWidget(pages_);
        }
        // The page name is kept in a dynamic property because the Params and Rights sheets already
        // carry object names of their own.
        sheet->setProperty("page", QString::fromLatin1(names[i]));
        pages_->addTab(sheet, captions[i]);
    }
    body->addWidget(pages_, 1);
    SetPageControl(pages_);

    // NN numbers the rows and Label holds the internal name of each fact. Both are hidden, so the
    // user sees only the property and its value.
    mLwDatabase_.AddField(QStringLiteral("NN"), ftInteger)->SetVisible(false);
    TMTableField* label = mLwDatabase_.AddField(QStringLiteral("Label"), ftString, 10);
    label->SetDisplayLabel(QStringLiteral("Метка"));
    label->SetVisible(false);
    mLwDatabase_.AddField(QStringLiteral("Property"), ftString, 50)->SetDisplayLabel(QStringLiteral("Свойство"));
    mLwDatabase_.AddField(QStringLiteral("Value"), ftString, 80)->SetDisplayLabel(QStringLiteral("Значение"));
    // Both reference tables share these four columns. The created lists get two more below, since
    // a table name and a key column are read from an existing object.
    for (TMTable* t : {&mRefReg_, &mRef_}) {
        t->AddField(QStringLiteral("SysNo"), ftInteger);
        t->AddField(QStringLiteral("Caption"), ftString, 30);
        t->AddField(QStringLiteral("Id"), ftString, 30);
        t->AddField(QStringLiteral("Class"), ftString, 30);
    }
    mRef_.AddField(QStringLiteral("TableName"), ftString, 50)->SetDisplayLabel(QStringLiteral("Table name"));
    mRef_.AddField(QStringLiteral("PrimaryFields"), ftString, 20)->SetDisplayLabel(QStringLiteral("Primary fields"));
    // Opened only after the last AddField, when the set of columns of each table is complete.
    for (TMTable* t : {&mLwDatabase_, &mRefReg_, &mRef_})
        t->Open();

    FillDatabases();
    // QComboBox emits activated only when the user picks an item, so filling the box or setting
    // its index from code does not lead back into EDatabaseChange.
    connect(eDatabase_, &QComboBox::activated, this, [this] { EDatabaseChange(); });
    resize(640, 520);
}

void TFormDbSpy::FillDatabases()
{
    const QSignalBlocker block(eDatabase_);
    eDatabase_->clear();
    for (int i = 0; i < DatabaseList().Count(); ++i)
        if (TLwVirtualDatabase* d = DatabaseList().Items(i))
            eDatabase_->addItem(d->DatabaseName(), QVariant::fromValue(static_cast<void*>(d)));
}

void TFormDbSpy::SetDatabase(TLwVirtualDatabase* database)
{
    database_ = database;
    FillDatabases();
    const QSignalBlocker block(eDatabase_);
    // The entry is found by address, not by name. When the connection is not in the list, findData
    // gives -1 and the box shows no selection, yet Refresh still displays the connection.
    eDatabase_->setCurrentIndex(eDatabase_->findData(QVariant::fromValue(static_cast<void*>(database))));
    Refresh();
}

void TFormDbSpy::EDatabaseChange()
{
    // The stored address is only compared until it is found in the current list, and never
    // dereferenced before that. If it is not found, the window keeps the connection it already
    // shows.
    auto* chosen = static_cast<TLwVirtualDatabase*>(eDatabase_->currentData().value<void*>());
    // The list may hold a connection that went meanwhile.
    for (int i = 0; i < DatabaseList().Count(); ++i)
        if (DatabaseList().Items(i) == chosen) {
            database_ = chosen;
            Refresh();
            return;
        }
}

void TFormDbSpy::Refresh()
{
    if (!database_)
        return;
    eAdoVersion_->setText(PgClientVersion());
    eProviderName_->setText(QStringLiteral("PostgreSQL (libpq)"));
    eConnected_->setText(YesNoText(database_->Connected()));
    // A fixed answer, not a state read from the connection.
    eKeepConnection_->setText(YesNoText(true));
    // What the server is, in its own words ("PostgreSQL 15.10"), without
    // the build details that follow.
    eServer_->setText(database_->ServerVersionText.section(u' ', 0, 1));
    eCommandTimeout_->setText(QString::number(database_->CommandTimeout()));
    eConnectionTimeout_->setText(QString::number(database_->ConnectionTimeout()));
    pages_->setTabVisible(kPageLwDatabase, true);
    pages_->setTabVisible(kPageRef, true);
    FillLwDatabase();
    FillRef();
    FillRights();
    FillParams();
    // Must follow FillRights, which may have hidden the Rights tab. If the current tab is no
    // longer visible, the first visible one is chosen.
    if (!pages_->isTabVisible(pages_->currentIndex()))
        for (int i = 0; i < pages_->count(); ++i)
            if (pages_->isTabVisible(i)) {
                pages_->setCurrentIndex(i);
                break;
            }
    pages_->setVisible(pages_->currentIndex() >= 0);
}

// Appends one row per line of the value, and only the first row carries the property and its
// label. An empty value still splits into one empty line, which is how the section headings get
// their row.
void TFormDbSpy::AddFact(const QString& property, const QString& label, const QString& value)
{
    const QStringList lines = value.split(u'\n');
    for (int i = 0; i < lines.size(); ++i) {
        mLwDatabase_.Append();
        mLwDatabase_.FieldByName(QStringLiteral("NN")).SetValue(factNo_++);
        if (i == 0) {
            mLwDatabase_.FieldByName(QStringLiteral("Label")).SetValue(label);
            mLwDatabase_.FieldByName(QStringLiteral("Property")).SetValue(property);
            mLwDatabase_.FieldByName(QStringLiteral("Value")).SetValue(lines[i]);
        } else {
            // Continuation lines of a long text come with a leading tab.
            mLwDatabase_.FieldByName(QStringLiteral("Value")).SetValue(lines[i].mid(1));
        }
        mLwDatabase_.Post();
    }
}

// Rebuilds the table from nothing, restarting the row numbers at 0. Properties that begin with two
// spaces belong to the heading row above them, so the order of the calls makes the layout.
void TFormDbSpy::FillLwDatabase()
{
    mLwDatabase_.DeleteAll();
    factNo_ = 0;
    auto* db = dynamic_cast<TLwDatabase*>(database_);
    // Some facts exist only in TLwDatabase. For another kind of connection the cast gives null and
    // the getter is not called, so the row appears with a blank value.
    auto fact = [&](auto get) { return db ? get(*db) : QString(); };
    AddFact(QStringLiteral("Алиас"), QStringLiteral("AliasName"), database_->AliasName());
    AddFact(QStringLiteral("Сервер"), {}, {});
    AddFact(QStringLiteral("  Название"), QStringLiteral("ServerName"), database_->ServerName);
    AddFact(QStringLiteral("  Версия"), QStringLiteral("Version"), database_->ServerVersionText);
    AddFact(QStringLiteral("  Тек.база"), QStringLiteral("DbName"), database_->DbName);
    AddFact(QStringLiteral("Пользователь"), {}, {});
    AddFact(QStringLiteral("  Вх.идентификатор"), QStringLiteral("LoginName"), database_->LoginName());
    AddFact(QStringLiteral("  Администратор"), QStringLiteral("IsAdmin"),
            fact([](TLwDatabase& d) { return YesNoText(d.IsAdmin); }));
    AddFact(QStringLiteral("  Код"), QStringLiteral("UsrCode"),
            fact([](TLwDatabase& d) { return QString::number(d.UserCode()); }));
    AddFact(QStringLiteral("  Короткое имя"), QStringLiteral("UsrName"),
            fact([](TLwDatabase& d) { return d.GetShortUserName(); }));
    AddFact(QStringLiteral("  Имя"), QStringLiteral("UserName"),
            fact([](TLwDatabase& d) { return d.GetSqlUserName(); }));
    AddFact(QStringLiteral("  Комментарий"), QStringLiteral("UsrComm"),
            fact([](TLwDatabase& d) { return d.GetUserComm(); }));
    AddFact(QStringLiteral("  Системный код"), QStringLiteral("UserId"),
            fact([](TLwDatabase& d) { return QString::number(d.SqlUserId); }));
    AddFact(QStringLiteral("Группа пользователя"), {}, {});
    AddFact(QStringLiteral("  Код"), QStringLiteral("GrpCode"),
            fact([](TLwDatabase& d) { return QString::number(d.GrpCode); }));
    AddFact(QStringLiteral("  Название"), QStringLiteral("GrpName"), fact([](TLwDatabase& d) { return d.GrpName; }));
    AddFact(QStringLiteral("  Системный код"), QStringLiteral("GId"),
            fact([](TLwDatabase& d) { return QString::number(d.GId); }));
    AddFact(QStringLiteral("Прочее"), {}, {});
    AddFact(QStringLiteral("  Расширенная регистрация пользователей"), QStringLiteral("UsrExist"),
            fact([](TLwDatabase& d) { return YesNoText(d.UsrExist); }));
    AddFact(QStringLiteral("  Пользователь-группа"), QStringLiteral("IsGrp"),
            fact([](TLwDatabase& d) { return YesNoText(d.IsGrp); }));
    mLwDatabase_.First();
}

// Lists the reference objects held by the connection's RefList. Without such a list the table is
// left empty.
void TFormDbSpy::FillRef()
{
    mRef_.DeleteAll();
    if (TRefListClass* list = database_->RefList) {
        for (int i = 0; i < list->GetCount(); ++i) {
            TCustomRef* ref = list->GetItem(i);
            mRef_.Append();
            mRef_.FieldByName(QStringLiteral("SysNo")).SetValue(ref->Number);
            mRef_.FieldByName(QStringLiteral("Caption")).SetValue(ref->GetCaption());
            mRef_.FieldByName(QStringLiteral("Id")).SetValue(ref->Name);
            mRef_.FieldByName(QStringLiteral("Class")).SetValue(DemangledTypeName(typeid(*ref)));
            mRef_.FieldByName(QStringLiteral("TableName")).SetValue(ref->GetTableName());
            mRef_.FieldByName(QStringLiteral("PrimaryFields")).SetValue(ref->ColumnName(QStringLiteral("code")));
            mRef_.Post();
        }
    }
    mRef_.First();
}

// Shows registry entries that have a class when present is set, and those without one when absent
// is set. With both set all entries appear, with neither the table is empty.
void TFormDbSpy::FillRefReg(bool present, bool absent)
{
    mRefReg_.DeleteAll();
    QList<TRefRegItem*> items;
    for (int i = 0; i < RefRegList().Count(); ++i) {
        TRefRegItem* item = RefRegList().GetItem(i);
        if ((item->RefClass && present) || (!item->RefClass && absent))
            items.append(item);
    }
    // Sorted by number for display. Entries with equal numbers may come in any order, as std::sort
    // does not keep their sequence.
    std::sort(items.begin(), items.end(), [](TRefRegItem* a, TRefRegItem* b) { return a->Number < b->Number; });
    for (TRefRegItem* item : items) {
        mRefReg_.Append();
        mRefReg_.FieldByName(QStringLiteral("SysNo")).SetValue(item->Number);
        mRefReg_.FieldByName(QStringLiteral("Caption")).SetValue(item->Caption);
        mRefReg_.FieldByName(QStringLiteral("Id")).SetValue(item->Name);
        // The class column has three outcomes: "nil" for an entry without a class, blank for one
        // whose object is not found in this connection's list, and otherwise the class name of the
        // object found.
        QString className = QStringLiteral("nil");
        if (item->RefClass) {
            TCustomRef* made =
                database_ && database_->RefList ? database_->RefList->FindByNumber(item->Number) : nullptr;
            className = made ? DemangledTypeName(typeid(*made)) : QString();
        }
        mRefReg_.FieldByName(QStringLiteral("Class")).SetValue(className);
        mRefReg_.Post();
    }
    mRefReg_.First();
}

// Builds one expanded top node per rights group. The whole tab is hidden when the connection has
// no rights object or no groups.
void TFormDbSpy::FillRights()
{
    treeRights_->clear();
    const TUsrRights* rights = database_->Rights.get();
    const bool shown = rights && !rights->Groups.isEmpty();
    pages_->setTabVisible(kPageRights, shown);
    if (!shown)
        return;
    for (const QString& group : rights->Groups) {
        auto* node = new QTreeWidgetItem(treeRights_, {group});
        // The group of reference lists is matched through the lists themselves: each right is
        // looked up by the caption of a list that belongs to this database. Lists without a right
        // are left out.
        if (group.compare(QStringLiteral("Справочники"), Qt::CaseInsensitive) == 0) {
            if (TRefListClass* list = database_->RefList)
                for (int i = 0; i < list->GetCount(); ++i) {
                    TCustomRef* ref = list->GetItem(i);
                    if (ref->GetDatabaseName().compare(database_->DatabaseName(), Qt::CaseInsensitive) != 0)
                        continue;
                    if (TUsrRight* right = rights->FindRight(group, ref->GetCaption())) {
                        QString text = right->Name;
                        if (!right->ValueText().isEmpty())
                            text += QStringLiteral(" (") + right->ValueText() + u')';
                        new QTreeWidgetItem(node, {text});
                    }
                }
        } else if (const TUsrRight* top = rights->FindByName(group)) {
            AddRightsOfPath(top->Rights(), group, node);
        }
        node->setExpanded(true);
    }
}

// Writes the parameters as key=value lines. Keys are compared without case, and the user and
// password lines are added last, apart from the rest.
void TFormDbSpy::FillParams()
{
    QStringList lines;
    const PgParams& params = database_->Params();
    bool password = !database_->Password().isEmpty();
    for (auto it = params.begin(); it != params.end(); ++it) {
        if (it.key().compare(QStringLiteral("password"), Qt::CaseInsensitive) == 0) {
            password = true;
            continue;
        }
        // The login name replaces a "user" parameter, so the user is not listed twice. With
        // host=a, user=b and the login c, the text is host=a and user=c.
        if (it.key().compare(QStringLiteral("user"), Qt::CaseInsensitive) == 0 && !database_->LoginName().isEmpty())
            continue;
        lines.append(it.key() + u'=' + it.value());
    }
    if (!database_->LoginName().isEmpty())
        lines.append(QStringLiteral("user=") + database_->LoginName());
    // The password never shows, whoever reads the screen.
    if (password)
        lines.append(QStringLiteral("password="));
    eParams_->setPlainText(lines.join(u'\n'));
}

// Gives the factory that makes the grid for a tab. Params and Rights are left to the base class,
// as their tabs already hold finished widgets.
TPageFormClass TFormDbSpy::PageFormClass(int index) const
{
    switch (index) {
    case kPageLwDatabase:
        return [](QWidget* owner) -> QWidget* { return MemoryList(owner, "GridLwDatabase"); };
    case kPageRefReg:
        return [](QWidget* owner) -> QWidget* { return new TGridRefReg_(owner); };
    case kPageRef:
        return [](QWidget* owner) -> QWidget* { return MemoryList(owner, "GridRef"); };
    default:
        return TChildFormAvto::PageFormClass(index);
    }
}

void TFormDbSpy::SetupPageCard(QWidget* form, int index)
{
    if (index != kPageRefReg)
        return;
    // The callback is stored in the grid it captures, so it does not outlive that grid. Each
    // toggle refills the table from the state of both buttons.
    if (auto* reg = qobject_cast<TGridRefReg_*>(form))
        reg->OnToggle = [this, reg] { FillRefReg(reg->BtnPresent()->isChecked(), reg->BtnAbsent()->isChecked()); };
}

void TFormDbSpy::SetupPageForm(QWidget* form, int index, TTableRec* rec, int mode)
{
    auto* list = qobject_cast<TFormDataSet*>(form);
    if (list && index == kPageLwDatabase)
        list->SetDataSet(&mLwDatabase_);
    if (list && index == kPageRef)
        list->SetDataSet(&mRef_);
    if (auto* reg = qobject_cast<TGridRefReg_*>(form)) {
        // The rows are chosen by the buttons' present state before the table is attached to the
        // grid.
        FillRefReg(reg->BtnPresent()->isChecked(), reg->BtnAbsent()->isChecked());
        reg->SetDataSet(&mRefReg_);
    }
    TChildFormAvto::SetupPageForm(form, index, rec, mode);
}

bool TFormDbSpy::GetPageActions(QWidget* form, int index, TActionSet& ops, TTableRec* rec, int mode)
{
    // The pages over in-memory tables replace whatever set of actions was passed in with sorting
    // alone, plus two more for the registry page. Other pages follow the base class.
    if (index == kPageLwDatabase || index == kPageRef || index == kPageRefReg) {
        ops = TActionSet();
        ops.set(kOpSort);
        if (index == kPageRefReg) {
            ops.set(20);
            ops.set(21);
        }
        return false;
    }
    return TChildFormAvto::GetPageActions(form, index, ops, rec, mode);
}

void TFormDbSpy::keyPressEvent(QKeyEvent* event)
{
    // The base class handles the key first. Visibility is checked afterwards, so a window it has
    // already hidden is not closed again.
    TChildFormAvto::keyPressEvent(event);
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier && isVisible())
        close();
}

bool DbSpyOpen()
{
    return !OpenWindow().isNull();
}

void ShowDbSpy(TLwVirtualDatabase* database)
{
    // Does nothing without a connection or while a window is open, so there is at most one at a
    // time.
    if (DbSpyOpen() || !database)
        return;
    auto window = std::make_unique<TFormDbSpy>();
    OpenWindow() = window.get();
    // The connection is set before the window is opened, so database_ is in place when the pages
    // need it. The unique_ptr destroys the window once RunModal returns, which also clears
    // OpenWindow.
    window->SetDatabase(database);
    window->OpenWith(kOpView, nullptr);
    RunModal(*window);
}
