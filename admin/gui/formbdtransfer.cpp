/*
 * Drives a modal window that copies marked tables from a source database into a destination
 * database on PostgreSQL, or writes the same work as a script into the SQL console. SetDestination
 * has to come first: it stores the receiving server's parameters, from which ConnectSource may
 * borrow a login. Choosing a database in a combo box opens that side's connection (srcDb_ or
 * dstDb_) and lists its tables. Run then checks both sides, asks for consent and hands the two
 * connections to a TTableTransfer, one marked table after another. Errors raised as Exception end
 * in a message, and the window stays usable.
 */
#include "admin/gui/formbdtransfer.h"

#include "admin/backup.h"
#include "libmain/comp/modalrunner.h"
#include "libmain/db/lwdatabase.h"
#include "libmain/db/lwdatabaselist.h"
#include "libmain/settings/aliasfile.h"
#include "libmain/sqlexec/gui/formsqlexec.h"
#include "platform/dialogs.h"
#include "platform/exception.h"

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QVBoxLayout>

namespace {

// The parent owns the button, so nobody deletes it by hand. The object name lets it be found
// through findChild; an empty hint means no tooltip.
QPushButton* NamedButton(const char* name, const QString& caption, QWidget* parent, const QString& hint = QString())
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QLatin1String(name));
    button->setToolTip(hint);
    return button;
}

// What the program's connection is: its alias, else its server's address.
QString ProgramServerName(TLwDatabase* db)
{
    // A missing database gives an empty name. ShowTableTransfer relies on this: once it has seen a
    // name that is not empty, it may use the pointer.
    if (!db)
        return QString();
    if (!db->AliasName().isEmpty())
        return db->AliasName();
    return ServerAddress(db->Connection().Params());
}

} // namespace

TFormBDTransfer::TFormBDTransfer(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FormBDTransfer"));
    setWindowTitle(QStringLiteral("Перенос таблиц и индексов"));
    auto* column = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Макимальное время выполнения одного запроса (сек)"), this));
    eCommandTimeout_ = new QLineEdit(QString::number(timeout_), this);
    eCommandTimeout_->setObjectName(QStringLiteral("ECommandTimeout"));
    eCommandTimeout_->setMaximumWidth(80);
    top->addWidget(eCommandTimeout_);
    top->addStretch(1);
    column->addLayout(top);

    auto* sides = new QHBoxLayout;
    column->addLayout(sides, 1);
    const auto sideBox = [&](const QString& title) {
        auto* box = new QGroupBox(title, this);
        sides->addWidget(box, 1);
        auto* grid = new QGridLayout(box);
        return grid;
    };

    QGridLayout* src = sideBox(QStringLiteral(" Источник "));
    eSrcServer_ = new QComboBox(this);
    eSrcServer_->setObjectName(QStringLiteral("ESrcServer"));
    eSrcServer_->setEditable(true);
    QStringList aliases;
    // A failure to read the aliases must not keep the window from opening, because the box is
    // editable and ConnectSource resolves whatever name is typed there.
    try {
        ReadAliasNames(aliases);
    } catch (const Exception&) {
        // No alias file: the user types the name.
    }
    eSrcServer_->addItems(aliases);
    // Adding items to an empty combo box selects the first of them, so the choice is taken back
    // and the box starts blank.
    eSrcServer_->setCurrentIndex(-1);
    btnSrcConnect_ =
        NamedButton("BtnSrcConnect", QStringLiteral("Присоединиться"), this, QStringLiteral("Присоединиться"));
    eSrcDatabase_ = new QComboBox(this);
    eSrcDatabase_->setObjectName(QStringLiteral("ESrcDatabase"));
    eSrcFilter_ = new QLineEdit(this);
    eSrcFilter_->setObjectName(QStringLiteral("ESrcFilter"));
    btnSrcFilter_ = NamedButton("BtnSrcFilter", QStringLiteral("..."), this, QStringLiteral("Перевывести таблицы"));
    eSrcTable_ = new QListWidget(this);
    eSrcTable_->setObjectName(QStringLiteral("ESrcTable"));
    src->addWidget(new QLabel(QStringLiteral("Сервер"), this), 0, 0);
    src->addWidget(eSrcServer_, 0, 1);
    src->addWidget(btnSrcConnect_, 0, 2);
    src->addWidget(new QLabel(QStringLiteral("База данных"), this), 1, 0);
    src->addWidget(eSrcDatabase_, 1, 1, 1, 2);
    src->addWidget(new QLabel(QStringLiteral("Таблицы"), this), 2, 0);
    src->addWidget(eSrcFilter_, 2, 1);
    src->addWidget(btnSrcFilter_, 2, 2);
    src->addWidget(eSrcTable_, 3, 0, 1, 3);
    auto* marks = new QHBoxLayout;
    marks->addWidget(new QLabel(QStringLiteral("Отметка"), this));
    btnAll_ = NamedButton("BtnAll", QStringLiteral("Все"), this);
    btnNone_ = NamedButton("BtnNone", QStringLiteral("Убрать"), this);
    btnInvert_ = NamedButton("BtnInvert", QStringLiteral("Инвертировать"), this);
    btnNew_ = NamedButton("BtnNew", QStringLiteral("Новые"), this);
    for (QPushButton* b : {btnAll_, btnNone_, btnInvert_, btnNew_})
        marks->addWidget(b);
    src->addLayout(marks, 4, 0, 1, 3);

    QGridLayout* dst = sideBox(QStringLiteral(" Приемник "));
    eDstServer_ = new QComboBox(this);
    eDstServer_->setObjectName(QStringLiteral("EDstServer"));
    eDstDatabase_ = new QComboBox(this);
    eDstDatabase_->setObjectName(QStringLiteral("EDstDatabase"));
    eDstFilter_ = new QLineEdit(this);
    eDstFilter_->setObjectName(QStringLiteral("EDstFilter"));
    btnDstFilter_ = NamedButton("BtnDstFilter", QStringLiteral("..."), this, QStringLiteral("Перевывести таблицы"));
    eDstTable_ = new QListWidget(this);
    eDstTable_->setObjectName(QStringLiteral("EDstTable"));
    dst->addWidget(new QLabel(QStringLiteral("Сервер"), this), 0, 0);
    dst->addWidget(eDstServer_, 0, 1, 1, 2);
    dst->addWidget(new QLabel(QStringLiteral("База данных"), this), 1, 0);
    dst->addWidget(eDstDatabase_, 1, 1, 1, 2);
    dst->addWidget(new QLabel(QStringLiteral("Таблицы"), this), 2, 0);
    dst->addWidget(eDstFilter_, 2, 1);
    dst->addWidget(btnDstFilter_, 2, 2);
    dst->addWidget(eDstTable_, 3, 0, 1, 3);
    auto* operations = new QGroupBox(QStringLiteral(" Tables operation "), this);
    operations->setObjectName(QStringLiteral("eTables"));
    auto* opRow = new QHBoxLayout(operations);
    eTables_ = new QButtonGroup(this);
    // The ids run 0, 1, 2 in the order of the captions, and Run casts the checked id straight to
    // TTransferOp. The captions must therefore stay in the order of that enum's values;
    // "Truncate", for example, is sent as value 1.
    int id = 0;
    for (const char* caption : {"Recreate", "Truncate", "Delete"}) {
        auto* radio = new QRadioButton(QLatin1String(caption), operations);
        radio->setObjectName(QLatin1String(caption));
        eTables_->addButton(radio, id++);
        opRow->addWidget(radio);
    }
    // One operation is checked from the start, so checkedId never returns -1 when Run reads it.
    eTables_->button(0)->setChecked(true);
    dst->addWidget(operations, 4, 0, 1, 3);

    auto* bottom = new QHBoxLayout;
    btnOk_ = NamedButton("BtnOk", QStringLiteral("Перенести"), this);
    btnView_ = NamedButton("BtnView", QStringLiteral("Скрипт"), this);
    btnExit_ = NamedButton("BtnExit", QStringLiteral("Выход"), this);
    bottom->addStretch(1);
    bottom->addWidget(btnOk_);
    bottom->addWidget(btnView_);
    bottom->addWidget(btnExit_);
    column->addLayout(bottom);
    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("StatusBar"));
    status_->setFrameShape(QFrame::StyledPanel);
    column->addWidget(status_);

    // textEdited fires on the user's typing only, and on every change: typing 120 applies 1, then
    // 12, then 120 seconds. Text that is empty, not a number or negative is skipped, and the last
    // valid value stays in force.
    connect(eCommandTimeout_, &QLineEdit::textEdited, this, [this](const QString& text) {
        bool ok = false;
        const int seconds = text.trimmed().toInt(&ok);
        if (!ok || seconds < 0)
            return;
        timeout_ = seconds;
        ApplyTimeout();
    });
    connect(btnSrcConnect_, &QPushButton::clicked, this, &TFormBDTransfer::ToggleSource);
    // Enter in the server's box connects (and presses no button of the window).
    eSrcServer_->setInsertPolicy(QComboBox::NoInsert);
    eSrcServer_->lineEdit()->installEventFilter(this);
    // A change of database lists its tables at once. Code that fills this box must block its
    // signals, or the listing would open a connection to whatever entry happens to become current.
    connect(eSrcDatabase_, &QComboBox::currentTextChanged, this, &TFormBDTransfer::ListSource);
    connect(btnSrcFilter_, &QPushButton::clicked, this, &TFormBDTransfer::ListSource);
    connect(eSrcFilter_, &QLineEdit::returnPressed, this, &TFormBDTransfer::ListSource);
    connect(eDstDatabase_, &QComboBox::currentTextChanged, this, &TFormBDTransfer::ListDestination);
    connect(btnDstFilter_, &QPushButton::clicked, this, &TFormBDTransfer::ListDestination);
    connect(eDstFilter_, &QLineEdit::returnPressed, this, &TFormBDTransfer::ListDestination);
    // Applies one rule to each row of the source list. The rule is asked before the row's state is
    // set, which is what lets the inversion read the old state. The slots below capture this
    // helper by value, since it is a local that is gone when the constructor returns.
    const auto markEach = [this](const std::function<bool(QListWidgetItem*)>& checked) {
        for (int i = 0; i < eSrcTable_->count(); ++i)
            eSrcTable_->item(i)->setCheckState(checked(eSrcTable_->item(i)) ? Qt::Checked : Qt::Unchecked);
    };
    connect(btnAll_, &QPushButton::clicked, this, [markEach] { markEach([](QListWidgetItem*) { return true; }); });
    connect(btnNone_, &QPushButton::clicked, this, [markEach] { markEach([](QListWidgetItem*) { return false; }); });
    connect(btnInvert_, &QPushButton::clicked, this,
            [markEach] { markEach([](QListWidgetItem* item) { return item->checkState() != Qt::Checked; }); });
    // Checks the tables whose names are not in the destination list, ignoring case, and unchecks
    // the others. The comparison is with the rows now listed, so the destination's filter counts:
    // with "orders" filtered out over there, the source's "Orders" is taken as new.
    connect(btnNew_, &QPushButton::clicked, this, [this, markEach] {
        QStringList present;
        for (int i = 0; i < eDstTable_->count(); ++i)
            present.append(eDstTable_->item(i)->text());
        markEach([&present](QListWidgetItem* item) { return !present.contains(item->text(), Qt::CaseInsensitive); });
    });
    connect(btnOk_, &QPushButton::clicked, this, [this] { Run(false); });
    connect(btnView_, &QPushButton::clicked, this, [this] { Run(true); });
    connect(btnExit_, &QPushButton::clicked, this, &QDialog::reject);
    resize(860, 560);
}

TFormBDTransfer::~TFormBDTransfer() = default;

// Catches Enter in the server box before the dialog sees it. Passed on, the key could press the
// dialog's default button; returning true ends its handling here. Both the main and the keypad
// Enter are covered, and other events go to the base class.
bool TFormBDTransfer::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == eSrcServer_->lineEdit() && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            ConnectSource();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Relies on the ids given in the constructor being the numeric values of TTransferOp.
QRadioButton* TFormBDTransfer::Operation(TTransferOp op) const
{
    return qobject_cast<QRadioButton*>(eTables_->button(static_cast<int>(op)));
}

// setText alone only schedules a repaint, and a run keeps the event loop busy. The direct repaint
// makes each step visible while the work goes on.
void TFormBDTransfer::Say(const QString& text)
{
    status_->setText(text);
    status_->repaint();
}

// Carries a new limit to the connections that are already open; those opened later get it in
// OpenSide. A side inside a transaction is left alone, as PostgreSQL undoes a SET when its
// transaction rolls back. The server takes milliseconds, so 600 seconds is sent as 600000,
// multiplied in 64 bits to keep a large number of seconds from overflowing int. Zero switches the
// limit off.
void TFormBDTransfer::ApplyTimeout()
{
    for (TLwDatabase* side : {srcDb_.get(), dstDb_.get()})
        if (side && side->Connection().IsOpen() && !side->Connection().InTransaction())
            side->Connection().Exec(QStringLiteral("SET statement_timeout = %1").arg(qint64(timeout_) * 1000));
}

// Opens a separate connection to one database of a server. The parameters are copied and only
// "dbname" is replaced, so the stored set can be used again for the next database. If Open or the
// SET throws, the unique_ptr frees the half-made object and the caller's pointer stays empty.
std::unique_ptr<TLwDatabase> TFormBDTransfer::OpenSide(const PgParams& server, const QString& database,
                                                       const QString& name)
{
    auto side = std::make_unique<TLwDatabase>();
    side->SetDatabaseName(name);
    side->ErrOnNoUsr = false;
    PgParams params = server;
    params[QStringLiteral("dbname")] = database;
    side->SetConnectParams(params);
    side->Open();
    // With zero nothing is sent, and the session keeps the limit the server gives it by default.
    if (timeout_ > 0)
        side->Connection().Exec(QStringLiteral("SET statement_timeout = %1").arg(qint64(timeout_) * 1000));
    return side;
}

// Fixes the receiving server for the life of the window: its box gets a single entry and is
// disabled. The database names are read over a short-lived maintenance connection that closes on
// return. A connection error is not caught here but goes to the caller, and dstConnected_ then
// stays false.
void TFormBDTransfer::SetDestination(const QString& server, const PgParams& params)
{
    eDstServer_->clear();
    eDstServer_->addItem(server);
    eDstServer_->setCurrentIndex(0);
    dstParams_ = params;
    PgConnection admin;
    OpenMaintenance(admin, params);
    // Filling the box would make its first entry current and so start ListDestination. With the
    // signals blocked and the index put back to -1, nothing opens until the user chooses.
    const QSignalBlocker quiet(eDstDatabase_);
    eDstDatabase_->clear();
    eDstDatabase_->addItems(ServerDatabaseNames(admin));
    eDstDatabase_->setCurrentIndex(-1);
    dstConnected_ = true;
    eDstServer_->setEnabled(false);
}

void TFormBDTransfer::ToggleSource()
{
    if (srcConnected_)
        DisconnectSource();
    else
        ConnectSource();
}

// Resolves the typed alias, reads the server's database names and only then marks the source as
// connected. Until the names have arrived neither srcParams_ nor the widgets change, so after a
// failure the user can correct the name and try again. A second call while connected does nothing,
// which matters because Enter calls this method directly and not through ToggleSource.
void TFormBDTransfer::ConnectSource()
{
    if (srcConnected_)
        return;
    const QString name = eSrcServer_->currentText().trimmed();
    if (name.isEmpty()) {
        ShowMessage(QStringLiteral("Нет имени сервера источника"));
        return;
    }
    QStringList names;
    try {
        int commandTimeout = 0;
        int connectionTimeout = 0;
        PgParams params = ResolveAlias(name, commandTimeout, connectionTimeout);
        // An alias without a login of its own is reached with the program's.
        if (params.value(QStringLiteral("user")).isEmpty()) {
            params[QStringLiteral("user")] = dstParams_.value(QStringLiteral("user"));
            // The password is borrowed only together with the user, and an empty one does not
            // overwrite what the alias gave.
            if (!dstParams_.value(QStringLiteral("password")).isEmpty())
                params[QStringLiteral("password")] = dstParams_.value(QStringLiteral("password"));
        }
        PgConnection admin;
        OpenMaintenance(admin, params);
        names = ServerDatabaseNames(admin);
        srcParams_ = params;
    } catch (const Exception& e) {
        ShowError(e.Message());
        return;
    }
    // As in SetDestination, blocked signals keep the first database from being opened unasked.
    const QSignalBlocker quiet(eSrcDatabase_);
    eSrcDatabase_->clear();
    eSrcDatabase_->addItems(names);
    eSrcDatabase_->setCurrentIndex(-1);
    srcConnected_ = true;
    // The name is locked while connected, because Side and the titles in Run read it from the box
    // and it has to match srcParams_.
    eSrcServer_->setEnabled(false);
    btnSrcConnect_->setText(QStringLiteral("Отсоединиться"));
    btnSrcConnect_->setToolTip(QStringLiteral("Отсоединиться"));
}

void TFormBDTransfer::DisconnectSource()
{
    // The connection goes first. The database box is then cleared with its signals blocked, so
    // ListSource does not run, and the table list has to be emptied by hand.
    srcDb_.reset();
    srcConnected_ = false;
    {
        const QSignalBlocker quiet(eSrcDatabase_);
        eSrcDatabase_->clear();
    }
    eSrcTable_->clear();
    eSrcServer_->setEnabled(true);
    btnSrcConnect_->setText(QStringLiteral("Присоединиться"));
    btnSrcConnect_->setToolTip(QStringLiteral("Присоединиться"));
}

// Replaces the rows of a list with the table names that ServerTableNames returns for the mask. A
// null side just leaves the list empty. The old rows go together with their check marks, so a new
// filter on the source starts with nothing marked.
void TFormBDTransfer::FillTables(TLwDatabase* side, QListWidget* list, const QString& mask, bool checkable)
{
    list->clear();
    if (!side)
        return;
    for (const QString& name : ServerTableNames(side->Connection(), mask)) {
        auto* item = new QListWidgetItem(name, list);
        if (checkable) {
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            // Qt draws a check box only for an item that has a check state, so the user-checkable
            // flag alone would show none.
            item->setCheckState(Qt::Unchecked);
        }
    }
}

// Opens the source anew at each call, a change of filter included. The old connection is dropped
// first, so after a failed opening srcDb_ is null and Run stops instead of working on the previous
// database.
void TFormBDTransfer::ListSource()
{
    try {
        srcDb_.reset();
        if (srcConnected_ && !eSrcDatabase_->currentText().isEmpty())
            srcDb_ = OpenSide(srcParams_, eSrcDatabase_->currentText(), QStringLiteral("BDTransferSource"));
        FillTables(srcDb_.get(), eSrcTable_, eSrcFilter_->text(), true);
    } catch (const Exception& e) {
        eSrcTable_->clear();
        ShowError(e.Message());
    }
}

void TFormBDTransfer::ListDestination()
{
    try {
        // Unlike the source, a connection to the chosen database is kept, so a new filter or the
        // listing after a run does not log in again. After a failed opening dstDb_ is null, and
        // the next call tries once more.
        if (!dstDb_ || dstDb_->Connection().Database() != eDstDatabase_->currentText()) {
            dstDb_.reset();
            if (dstConnected_ && !eDstDatabase_->currentText().isEmpty())
                dstDb_ = OpenSide(dstParams_, eDstDatabase_->currentText(), QStringLiteral("BDTransferDestination"));
        }
        FillTables(dstDb_.get(), eDstTable_, eDstFilter_->text(), false);
    } catch (const Exception& e) {
        eDstTable_->clear();
        ShowError(e.Message());
    }
}

TTransferSide TFormBDTransfer::Side(bool source) const
{
    TTransferSide side;
    side.Connected = source ? srcConnected_ : dstConnected_;
    side.Server = (source ? eSrcServer_ : eDstServer_)->currentText().trimmed();
    side.Database = (source ? eSrcDatabase_ : eDstDatabase_)->currentText();
    // The address is filled for a connected side only: srcParams_ keeps its old values after a
    // disconnection and would name a server no longer in use.
    if (side.Connected)
        side.Address = ServerAddress(source ? srcParams_ : dstParams_);
    return side;
}

// Checks the sides, asks for consent unless only a script is wanted, and carries the checked
// tables in list order. The first failure ends the run.
void TFormBDTransfer::Run(bool script)
{
    const TTransferRefusal refusal = CheckTransfer(Side(true), Side(false));
    if (!refusal.Text.isEmpty()) {
        switch (refusal.Field) {
        case TTransferField::SrcServer:
            eSrcServer_->setFocus();
            break;
        case TTransferField::SrcDatabase:
            eSrcDatabase_->setFocus();
            break;
        case TTransferField::DstServer:
            eDstServer_->setFocus();
            break;
        case TTransferField::DstDatabase:
            eDstDatabase_->setFocus();
            break;
        case TTransferField::None:
            break;
        }
        ShowMessage(refusal.Text);
        return;
    }
    if (!script
        && Dialogs().MessageDlg(QStringLiteral("Таблицы на базе %1.%2 заменятся! Продолжаем?")
                                    .arg(eDstServer_->currentText(), eDstDatabase_->currentText()),
                                TMsgDlgType::Confirmation, mbYes | mbNo, windowTitle())
               != mrYes)
        return;
    // A database can be chosen in a box and still have no connection, when ListSource or
    // ListDestination failed to open it.
    if (!srcDb_ || !dstDb_)
        return;
    QStringList lines;
    TTableTransfer transfer;
    transfer.Source = srcDb_.get();
    transfer.Destination = dstDb_.get();
    transfer.Op = static_cast<TTransferOp>(eTables_->checkedId());
    // A pointer to lines selects the script; null makes the transfer work on the destination
    // itself.
    transfer.Script = script ? &lines : nullptr;
    transfer.SourceTitle = eSrcServer_->currentText() + u'.' + eSrcDatabase_->currentText();
    transfer.Status = [this](const QString& text) { Say(text); };
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Covers the ways out that do not restore the cursor themselves, such as the return when
    // Transfer gives false.
    auto cursor = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
    try {
        for (int i = 0; i < eSrcTable_->count(); ++i) {
            QListWidgetItem* item = eSrcTable_->item(i);
            if (item->checkState() != Qt::Checked)
                continue;
            eSrcTable_->setCurrentItem(item);
            if (!transfer.Transfer(item->text()))
                return;
            // Unchecked as soon as carried: after a failure the checked
            // tables are what remains.
            item->setCheckState(Qt::Unchecked);
        }
    } catch (const Exception& e) {
        // The cursor is restored before the error box opens. Override cursors form a stack, so the
        // guard is dismissed first to keep it from popping a second time.
        cursor.dismiss();
        QApplication::restoreOverrideCursor();
        ShowError(e.Message());
        // Tables carried before the failure may already have changed the destination, so its list
        // is read again.
        ListDestination();
        return;
    }
    cursor.dismiss();
    QApplication::restoreOverrideCursor();
    if (script)
        ShowSqlConsole(QString(), QString(), false, lines);
    Say(QStringLiteral("Перезачитываем таблицы приемника"));
    ListDestination();
    Say(QStringLiteral("Процесс прошел успешно"));
}

void ShowTableTransfer()
{
    TLwDatabase* db = CurDatabase();
    const QString server = ProgramServerName(db);
    if (server.isEmpty()) {
        ShowMessage(QStringLiteral("Не определен сервер-приемник(перенастройте алиас)"));
        return;
    }
    // The window is shown only once the destination's databases have been read. If SetDestination
    // throws, the form is destroyed without having appeared.
    TFormBDTransfer form;
    try {
        form.SetDestination(server, db->Connection().Params());
    } catch (const Exception& e) {
        ShowError(e.Message());
        return;
    }
    RunModal(form);
}
