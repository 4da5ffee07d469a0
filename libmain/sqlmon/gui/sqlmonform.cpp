/*
 * Shows the recorded SQL statements in a window: a list on top, the statement and error texts of
 * the chosen entry below, and a status bar. The entries belong to the shared SqlData() store; the
 * window keeps only the pointer current_ and lets go of it when the store reports the item
 * dropped. Options are read from the program's settings on construction, changed directly by the
 * menu's check marks and written back on closing. One window exists at a time, created on demand
 * by SqlMonitorForm and shown or hidden by ToggleSqlMonitorWindow.
 */
#include "libmain/sqlmon/gui/sqlmonform.h"

#include "libmain/comp/modalrunner.h"
#include "libmain/forms/lwformlist.h"
#include "libmain/settings/gui/formsize.h"
#include "libmain/settings/lwsqlinifile.h"
#include "libmain/sqlmon/gui/monfltform.h"
#include "libmain/sqlmon/gui/sqledit.h"
#include "libmain/sqlmon/gui/sqleditlook.h"
#include "libmain/sqlmon/gui/sqlsetform.h"
#include "libmain/sqlmon/gui/synsearch.h"
#include "libmain/sqlmon/sqldata.h"
#include "libmain/sqlmon/sqlmonfile.h"
#include "libmain/sqlmon/sqlmonitor.h"
#include "platform/dialogs.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

const QString kMonitorSection = QString::fromLatin1(kSqlMonitorSection);
const QString kFileFilter = QStringLiteral("Запрос (*.sql)");

// Draws the error mark before the caption of a failed statement.
class TSqlListDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        if (index.data(TSqlList::kFailedRole).toBool()) {
            // The style ignores the icon unless this feature flag is set.
            option->features |= QStyleOptionViewItem::HasDecoration;
            option->icon = QApplication::style()->standardIcon(QStyle::SP_MessageBoxCritical);
            option->decorationSize = QSize(14, 14);
        }
    }
};

// The buttons take no focus, so a click leaves the keyboard in the list or the editor that had it.
QPushButton* FlatButton(const char* name, const QString& text, const QString& hint, QWidget* parent)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setToolTip(hint);
    b->setFlat(true);
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

// The model hands out the item's address as an integer under kItemRole. The pointer is borrowed
// and must not be used once the store has dropped the item.
const TSqlItem* ItemAt(const QModelIndex& index)
{
    return index.isValid() ? reinterpret_cast<const TSqlItem*>(index.data(TSqlList::kItemRole).value<quintptr>())
                           : nullptr;
}

// The QPointer turns null by itself when the window is destroyed, which is how SqlMonitorForm
// knows that it has to create another.
QPointer<TSqlMonForm>& Window()
{
    static QPointer<TSqlMonForm> window;
    return window;
}

} // namespace

TSqlMonForm::TSqlMonForm(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("SqlMonForm"));
    setWindowTitle(QStringLiteral("SQL Монитор"));
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(2, 2, 2, 2);

    auto* pBtn = new QWidget(central);
    pBtn->setObjectName(QStringLiteral("pBtn"));
    auto* buttons = new QHBoxLayout(pBtn);
    buttons->setContentsMargins(0, 0, 0, 0);
    btnOn_ = FlatButton("BtnOn", QStringLiteral("Стоп"), QString(), pBtn);
    QPushButton* clear = FlatButton("BtnClear", QStringLiteral("Очистить"), QString(), pBtn);
    QPushButton* save =
        FlatButton("BtnSave", QStringLiteral("Сохранить"), QStringLiteral("Сохранить текущий запрос"), pBtn);
    QPushButton* del = FlatButton("BtnDel", QStringLiteral("Удалить"), QStringLiteral("Удалить текущий запрос"), pBtn);
    for (QPushButton* b : {btnOn_, clear, save, del})
        buttons->addWidget(b);
    buttons->addStretch();
    layout->addWidget(pBtn);

    auto* splitter = new QSplitter(Qt::Vertical, central);
    splitter->setObjectName(QStringLiteral("Splitter"));
    reqList_ = new QListView(splitter);
    reqList_->setObjectName(QStringLiteral("ReqList"));
    reqList_->setModel(&SqlData().List());
    reqList_->setItemDelegate(new TSqlListDelegate(reqList_));
    reqList_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    reqList_->setUniformItemSizes(true);
    // One text line plus 8 pixels, such as 24 for a 16-pixel line, so that a row still fits at the
    // smallest height.
    reqList_->setMinimumHeight(reqList_->fontMetrics().height() + 2 + 6);
    reqList_->installEventFilter(this);
    page_ = new QTabWidget(splitter);
    page_->setObjectName(QStringLiteral("Page"));
    eSql_ = new TSqlEdit(page_);
    eSql_->setObjectName(QStringLiteral("eSql"));
    eSql_->setReadOnly(true);
    eErr_ = new TSqlEdit(page_, false);
    eErr_->setObjectName(QStringLiteral("eErr"));
    eErr_->setReadOnly(true);
    eErr_->SetGutterWidth(0);
    page_->addTab(eSql_, QStringLiteral("Текст запросов"));
    page_->widget(0)->setProperty("page", QStringLiteral("pgSql"));
    page_->addTab(eErr_, QStringLiteral("Текст ошибок"));
    // Extra height goes to the text pages rather than to the list.
    splitter->setStretchFactor(1, 1);
    layout->addWidget(splitter, 1);
    setCentralWidget(central);

    // The last panel starts empty because LoadOptions fills it through ShowFilterState. It also
    // takes the spare width of the status bar.
    const char* initial[] = {"0 : 0", "Запрос: 0", "Статус: Запущен", ""};
    for (int i = 0; i < 4; ++i) {
        panels_[i] = new QLabel(QString::fromUtf8(initial[i]), this);
        panels_[i]->setObjectName(QStringLiteral("Panel%1").arg(i));
        statusBar()->addWidget(panels_[i], i == 3 ? 1 : 0);
    }

    connect(btnOn_, &QPushButton::clicked, this, &TSqlMonForm::BtnOnClick);
    connect(clear, &QPushButton::clicked, this, &TSqlMonForm::BtnClearClick);
    connect(save, &QPushButton::clicked, this, &TSqlMonForm::BtnSaveClick);
    connect(del, &QPushButton::clicked, this, &TSqlMonForm::BtnDelClick);
    // The selection model is created by setModel, so this connection has to come after it.
    connect(reqList_->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) { CurrentRowChanged(current); });
    connect(&SqlData().List(), &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex&, int first, int) { EntryInserted(first); });
    // Without this, current_ would keep pointing to an item the store has let go, and saving would
    // read it.
    connect(&SqlData(), &TSqlData::itemDropped, this, [this](const TSqlItem* item) {
        if (item == current_)
            ShowItem(nullptr);
    });
    connect(&SqlData(), &TSqlData::countChanged, this, &TSqlMonForm::ShowCount);
    // Filling the editors moves their cursors too, so only the editor with the focus may write the
    // position panel.
    for (TSqlEdit* editor : {eSql_, eErr_})
        connect(editor, &QPlainTextEdit::cursorPositionChanged, this, [this, editor] {
            if (editor->hasFocus())
                ShowCaret(editor);
        });
    connect(page_, &QTabWidget::currentChanged, this, [this] { ShowCaret(ActiveEditor()); });

    // The menu has to exist first: LoadOptions uses nParams_ and nComm_ and looks the other check
    // marks up among the menu bar's children.
    BuildMenu();
    LoadOptions();
    // The store may already hold entries from before the window was created.
    ShowCount(SqlData().Count());
    resize(760, 560);
}

TSqlMonForm::~TSqlMonForm() = default;

// Binds a check mark to a flag: each toggle writes the flag at once, with no later apply step. The
// pointer is kept by the connection, so the flag must live as long as the action. The first state
// is set before connecting and therefore writes nothing back.
QAction* TSqlMonForm::Option(QMenu* menu, const QString& text, bool* flag)
{
    QAction* action = menu->addAction(text);
    action->setCheckable(true);
    action->setChecked(*flag);
    connect(action, &QAction::toggled, this, [flag](bool on) { *flag = on; });
    return action;
}

void TSqlMonForm::BuildMenu()
{
    QMenu* file = menuBar()->addMenu(QStringLiteral("Файл"));
    file->addAction(QStringLiteral("Сохранить ..."), QKeySequence(Qt::CTRL | Qt::Key_S), this,
                    &TSqlMonForm::BtnSaveClick);
    file->addAction(QStringLiteral("Сохранить все ..."), QKeySequence(Qt::CTRL | Qt::Key_A), this,
                    &TSqlMonForm::nSaveAllClick);
    QMenu* edit = menuBar()->addMenu(QStringLiteral("Правка"));
    edit->addAction(QStringLiteral("Очистить все"), QKeySequence(Qt::ALT | Qt::Key_Space), this,
                    &TSqlMonForm::BtnClearClick);
    edit->addAction(QStringLiteral("Удалить текущего"), this, &TSqlMonForm::BtnDelClick);
    edit->addAction(QStringLiteral("Найти ..."), QKeySequence(Qt::CTRL | Qt::Key_F), this, &TSqlMonForm::nFindClick);
    edit->addAction(QStringLiteral("Найти повторно"), QKeySequence(Qt::Key_F3), this, &TSqlMonForm::nFindAgainClick);
    QMenu* options = menuBar()->addMenu(QStringLiteral("Настройка"));
    options->setObjectName(QStringLiteral("nOptions"));
    // LoadOptions finds these actions by object name, so a name changed here has to be changed
    // there as well.
    Option(options, QStringLiteral("Стартовать при загрузке программ"), &runAtStart_)->setObjectName("nRun");
    Option(options, QStringLiteral("Останавливать при выходе"), &stopOnExit_)->setObjectName("nStop");
    nParams_ = Option(options, QStringLiteral("Разбирать параметры"), &SqlData().ParseParams);
    nParams_->setObjectName("nParams");
    Option(options, QStringLiteral("При сохранении вставлять в текст 'GO'"), &insertGO_)->setObjectName("nGO");
    nComm_ = Option(options, QStringLiteral("Вставлять в текст запроса комментарии"), &SqlData().InsertComm);
    nComm_->setObjectName("nComm");
    Option(options, QStringLiteral("Сохранять в DOS кодировке"), &saveAsDos_)->setObjectName("nDosFormat");
    options->addSeparator();
    options->addAction(QStringLiteral("Фильтр запросов ..."), this, &TSqlMonForm::nFilterOptClick);
    options->addAction(QStringLiteral("Настройка редактора ..."), this, &TSqlMonForm::nEditSetClick);
    QAction* exit = menuBar()->addAction(QStringLiteral("Выход"));
    connect(exit, &QAction::triggered, this, &QWidget::close);
}

// Without program settings the flags keep the values they have, and the menu, the window flag and
// the filter panel are still brought into line with them.
void TSqlMonForm::LoadOptions()
{
    TLwSqlIniFile* ini = ProgramSettings();
    if (ini) {
        dir_ = ini->ReadString(kMonitorSection, QStringLiteral("Dir"), QString());
        stopOnExit_ = ini->ReadBool(kMonitorSection, QStringLiteral("StopOnExit"), true);
        stayOnTop_ = ini->ReadInteger(kMonitorSection, QStringLiteral("StayOnTop"), 0) != 0;
        insertGO_ = ini->ReadBool(kMonitorSection, QStringLiteral("InsertGO"), false);
        saveAsDos_ = ini->ReadBool(kMonitorSection, QStringLiteral("SaveAsDos"), false);
        // This flag is kept in the section "boot" and not with the monitor's other options;
        // SaveOptions writes it to the same place.
        runAtStart_ = ini->ReadBool(QStringLiteral("boot"), QStringLiteral("Monitor"), false);
        SqlData().LoadOptions(*ini);
    }
    for (QAction* action : menuBar()->findChildren<QAction*>()) {
        const QString name = action->objectName();
        // The flag already holds the value, so only the check mark has to follow and the toggled
        // handler stays quiet.
        const QSignalBlocker quiet(action);
        if (name == QLatin1String("nRun"))
            action->setChecked(runAtStart_);
        else if (name == QLatin1String("nStop"))
            action->setChecked(stopOnExit_);
        else if (name == QLatin1String("nGO"))
            action->setChecked(insertGO_);
        else if (name == QLatin1String("nDosFormat"))
            action->setChecked(saveAsDos_);
    }
    // Here the toggled handler may run, but it only writes back the value the flag already has.
    nParams_->setChecked(SqlData().ParseParams);
    nComm_->setChecked(SqlData().InsertComm);
    // Changing a window flag hides a window that is on the screen, so this is done during
    // construction, before the first show.
    setWindowFlag(Qt::WindowStaysOnTopHint, stayOnTop_);
    ShowFilterState();
}

void TSqlMonForm::SaveOptions()
{
    TLwSqlIniFile* ini = ProgramSettings();
    if (!ini)
        return;
    // A failed write skips the remaining options and is reported here, so that closeEvent can go
    // on to save the window size and close.
    try {
        ini->WriteStringDef(kMonitorSection, QStringLiteral("Dir"), QString(), dir_);
        ini->WriteIntegerDef(kMonitorSection, QStringLiteral("StayOnTop"), 0, stayOnTop_ ? 1 : 0);
        ini->WriteBoolDef(kMonitorSection, QStringLiteral("InsertGO"), false, insertGO_);
        ini->WriteBoolDef(kMonitorSection, QStringLiteral("SaveAsDos"), false, saveAsDos_);
        ini->WriteBoolDef(kMonitorSection, QStringLiteral("StopOnExit"), true, stopOnExit_);
        SqlData().SaveOptions(*ini);
        ini->WriteBoolDef(QStringLiteral("boot"), QStringLiteral("Monitor"), false, runAtStart_);
    } catch (const std::exception& e) {
        ShowError(QString::fromUtf8(e.what()));
    }
}

void TSqlMonForm::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // Spontaneous events come from the window system, for instance when a minimized window is
    // restored. They must not restart recording or move the selection.
    if (event->spontaneous())
        return;
    // The stored size is applied once per window, so hiding and showing it again keeps the size
    // the user gave it.
    if (!shownOnce_) {
        shownOnce_ = true;
        LoadFormSize(this, QString());
    }
    // Showing the window turns recording on even if it was stopped before the window was hidden,
    // and the button's caption has to follow.
    SqlMonState().Active = true;
    SqlMonState().Recording = true;
    btnOn_->setText(QStringLiteral("Стоп"));
    LoadSqlEditorLook(*eSql_);
    // Only the font is taken over, so the error text keeps its hidden gutter.
    eErr_->SetEditorFont(eSql_->EditorFont());
    // Selects the last entry. An empty list gives row -1, for which SelectRow clears the editors.
    SelectRow(SqlData().List().rowCount() - 1);
}

// With the stop option on, closing ends the monitoring; with it off, statements are still
// monitored behind the closed window. Hiding through ToggleSqlMonitorWindow does not come through
// here, so it neither saves the options nor changes Active.
void TSqlMonForm::closeEvent(QCloseEvent* event)
{
    SqlMonState().Active = !stopOnExit_;
    SaveOptions();
    SaveFormSize(this, QString());
    QMainWindow::closeEvent(event);
}

bool TSqlMonForm::eventFilter(QObject* watched, QEvent* event)
{
    // Delete removes the entry only while the list has the focus. Returning true keeps the list
    // view from handling the key as well.
    if (watched == reqList_ && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
        BtnDelClick();
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

QString TSqlMonForm::PanelText(int panel) const
{
    return panel >= 0 && panel < 4 ? panels_[panel]->text() : QString();
}

void TSqlMonForm::ShowCount(int count)
{
    if (count == shownCount_)
        return;
    shownCount_ = count;
    panels_[1]->setText(QStringLiteral("Запрос: %1").arg(count));
}

void TSqlMonForm::ShowCaret(const TSqlEdit* editor)
{
    if (editor)
        panels_[0]->setText(QString::asprintf("%.2d:%.2d", editor->CaretColumn(), editor->CaretLine()));
}

void TSqlMonForm::ShowFilterState()
{
    panels_[3]->setText(SqlData().Filter.IsOn() ? QStringLiteral("Фильтр: Включен")
                                                : QStringLiteral("Фильтр: Выключен"));
}

TSqlEdit* TSqlMonForm::ActiveEditor() const
{
    return page_->currentIndex() == 0 ? eSql_ : eErr_;
}

// Makes the item the current one, which is what BtnSaveClick writes and nFilterOptClick tries to
// find again. Null empties both editors. The position panel is set directly, since the cursor
// handlers ignore an editor without the focus.
void TSqlMonForm::ShowItem(const TSqlItem* item)
{
    current_ = item;
    eSql_->setPlainText(item ? item->Text : QString());
    eErr_->setPlainText(item ? item->ErrorText : QString());
    eSql_->moveCursor(QTextCursor::Start);
    eErr_->moveCursor(QTextCursor::Start);
    panels_[0]->setText(QStringLiteral("1 : 1"));
}

void TSqlMonForm::SelectRow(int row)
{
    const QModelIndex index = SqlData().List().index(row);
    if (!index.isValid()) {
        ShowItem(nullptr);
        return;
    }
    // Nothing is signalled when this index is already the current one, so the item is shown
    // explicitly below. When the signal does come, the same texts are just set twice.
    reqList_->setCurrentIndex(index);
    ShowItem(ItemAt(index));
}

void TSqlMonForm::CurrentRowChanged(const QModelIndex& current)
{
    // An invalid index leaves the texts alone; clearing them is left to SelectRow and the
    // itemDropped handler.
    if (current.isValid())
        ShowItem(ItemAt(current));
}

// While visible, the window jumps to a new entry, away from the one being read. A hidden window
// can skip this because showEvent selects the last row anyway.
void TSqlMonForm::EntryInserted(int row)
{
    if (isVisible())
        SelectRow(row);
}

void TSqlMonForm::BtnOnClick()
{
    bool& recording = SqlMonState().Recording;
    // The caption names what the next click will do, so it is chosen from the state before the
    // flip: while recording, a click sets "Пуск" and recording becomes false. Active stays as it
    // is.
    btnOn_->setText(recording ? QStringLiteral("Пуск") : QStringLiteral("Стоп"));
    recording = !recording;
    panels_[2]->setText(recording ? QStringLiteral("Статус: Включен") : QStringLiteral("Статус: Выключен"));
}

void TSqlMonForm::BtnClearClick()
{
    // Lets go of the current item before the store is emptied, so that current_ never points to a
    // removed entry.
    ShowItem(nullptr);
    SqlData().Clear();
    ShowCount(0);
}

void TSqlMonForm::BtnDelClick()
{
    // The row is taken before the removal, which can move the current index; it is -1 when nothing
    // is selected.
    const int row = reqList_->currentIndex().row();
    if (row < 0)
        return;
    // Only the entry goes: the record stays in the store, hidden records
    // with it, and comes back when the filter is applied again.
    SqlData().Unlist(row);
    // Moves to the entry above: removing row 3 selects row 2, and removing row 0 selects the new
    // row 0. If that was the last entry, row 0 is invalid and the editors are cleared.
    SelectRow(row > 0 ? row - 1 : 0);
}

QString TSqlMonForm::AskFileName(const QString& caption)
{
    // Proposes the last used file name in the last directory, or just the directory before the
    // first save.
    const QString start = fileName_.isEmpty() ? dir_ : QDir(dir_).filePath(QFileInfo(fileName_).fileName());
    QString name = Dialogs().SaveFileName(caption, start, kFileFilter);
    // Cancelling leaves the remembered name and directory unchanged.
    if (name.isEmpty())
        return QString();
    // "report" becomes "report.sql", while "report.txt" stays as typed.
    if (QFileInfo(name).suffix().isEmpty())
        name += QStringLiteral(".sql");
    fileName_ = name;
    // SaveOptions stores this directory, so the next window starts from it.
    dir_ = QFileInfo(name).absolutePath();
    return name;
}

// The callers build the bytes before the file dialog opens, so changes to the list while it is
// open do not alter what is written.
void TSqlMonForm::Save(const QString& caption, const QByteArray& bytes)
{
    const QString name = AskFileName(caption);
    if (name.isEmpty())
        return;
    QString error;
    if (!WriteSqlFile(name, bytes, error))
        ShowError(QStringLiteral("Не удалось записать файл %1: %2").arg(name, error));
}

void TSqlMonForm::BtnSaveClick()
{
    if (current_)
        Save(QStringLiteral("Сохранение запроса"), SqlItemFile(*current_, saveAsDos_));
}

void TSqlMonForm::nSaveAllClick()
{
    // Only listed entries are saved; records hidden by the filter are left out.
    const QList<TSqlItem*>& listed = SqlData().List().Items();
    if (listed.isEmpty())
        return;
    // A list of pointers does not convert to a list of pointers to const, so the pointers are
    // copied; the items are not.
    QList<const TSqlItem*> items(listed.begin(), listed.end());
    Save(QStringLiteral("Сохранение запросов"), SqlItemsFile(items, insertGO_, saveAsDos_));
}

void TSqlMonForm::nFindClick()
{
    TSqlEdit* editor = ActiveEditor();
    // The search options are shared, so the flag is set on each call: true on the page with the
    // statement, false on the page with the error text.
    SynSearchOptions().TakeFromEditor = editor == eSql_;
    SynShowSearchDialog(editor, false);
}

void TSqlMonForm::nFindAgainClick()
{
    SynSearchNext(ActiveEditor(), false, false);
}

void TSqlMonForm::nFilterOptClick()
{
    TMonFltForm form(SqlData().Filter, ProgramSettings(), this);
    RunModal(form);
    // Confirmed or not, the list is built again from the records.
    const TSqlItem* remembered = current_;
    // Rebuilding can insert rows, and EntryInserted then changes current_, so the old item had to
    // be remembered first.
    SqlData().Refilter();
    const int row = SqlData().List().IndexOf(remembered);
    // If the filter now hides the remembered item, the first row is selected; with an empty list
    // the editors are cleared.
    SelectRow(row >= 0 ? row : 0);
    ShowFilterState();
}

void TSqlMonForm::nEditSetClick()
{
    EditSqlEditorSettings(eSql_);
    // The settings are edited on the SQL editor alone, so the error text has to be given the new
    // font here.
    eErr_->SetEditorFont(eSql_->EditorFont());
}

TSqlMonForm* SqlMonitorForm()
{
    QPointer<TSqlMonForm>& window = Window();
    if (!window) {
        // Each window created adds another quit handler. The first one to run deletes the window
        // that is left; the others find the QPointer null, and deleting null does nothing.
        window = new TSqlMonForm;
        // The application owns the window: it goes when the program ends.
        // (No event loop runs after the quit to serve a deferred delete.)
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, qApp, [] { delete Window().data(); });
    }
    return window;
}

void ToggleSqlMonitorWindow()
{
    try {
        TSqlMonForm* window = SqlMonitorForm();
        SqlMonState().Active = true;
        // Three cases: a window in front is hidden, a visible one behind others is replaced by a
        // new one, and a hidden one is shown again as it is.
        if (window->isVisible() && window->isActiveWindow()) {
            window->hide();
            return;
        }
        if (window->isVisible()) {
            // Shown behind other windows: a fresh one reads the options again.
            delete window;
            // The deletion has cleared the shared QPointer, so this call creates a new window.
            window = SqlMonitorForm();
        }
        ShowFormInFront(window);
    } catch (const std::exception&) {
        // No exception gets out to the caller; a window that cannot be opened leaves the
        // monitoring switched off.
        SqlMonState().Active = false;
    }
}

void InstallSqlMonitorWindow()
{
    // The main form is looked up at each call, so it need not exist yet when the hooks are
    // installed.
    SqlMonWindows().MainWindowExists = [] { return ApplicationMainForm() != nullptr; };
    SqlMonWindows().Toggle = ToggleSqlMonitorWindow;
}
