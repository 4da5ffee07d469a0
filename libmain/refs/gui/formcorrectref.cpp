/*
 * Finds similar rows of a reference book and folds the marked ones into a single receiver row.
 * SetRef has to run before the window is shown: it creates the session's temporary table and then
 * the two lists, which FormShow opens. Search puts matching codes into that table and reopens the
 * right-hand list. BtnDoClick takes the marks from there, locks the rows, collects the merge
 * choices and hands everything to ConsolidateRefs. The receiver lives in selRec_, which the
 * lookup, the list handlers and the fold share. The free functions at the end gather marked codes
 * and build SQL conditions.
 */
#include "libmain/refs/gui/formcorrectref.h"

#include "libmain/comp/listoperations.h"
#include "libmain/comp/lwdbgrid.h"
#include "libmain/comp/lwfldreflookup.h"
#include "libmain/comp/modalrunner.h"
#include "libmain/data/dataset.h"
#include "libmain/db/doclocks.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/lwvirtualdatabase.h"
#include "libmain/db/queryutils.h"
#include "libmain/db/runquery.h"
#include "libmain/forms/formdataset.h"
#include "libmain/forms/lwapplication.h"
#include "libmain/records/fldrec.h"
#include "libmain/records/tablerec.h"
#include "libmain/refs/customref.h"
#include "libmain/refs/gui/formmergeref.h"
#include "libmain/refs/gui/gridrefdst.h"
#include "libmain/refs/gui/gridspr.h"
#include "libmain/refs/refusage.h"
#include "libmain/settings/lwinifile.h"
#include "libmain/util/progress.h"
#include "libmain/util/sqltext.h"
#include "platform/dialogs.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSet>
#include <QSplitter>
#include <QStyle>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

const QString kSelCode = QStringLiteral("SelCode");

// The books with a consolidation window open, by session and table.
QSet<QString>& OpenWindows()
{
    static QSet<QString> open;
    return open;
}

// Both names are lower-cased, so spellings that differ only in case give one key: database Main
// and table Units become "main/units".
QString OpenKey(const TCustomRef& book)
{
    return book.GetDatabaseName().toLower() + u'/' + book.GetTableName().toLower();
}

// The layout stays reachable through layout(), which is how the constructor and SetRef add their
// widgets to the pane later.
QWidget* Pane(QWidget* parent, const char* name)
{
    auto* pane = new QWidget(parent);
    pane->setObjectName(QLatin1String(name));
    auto* layout = new QVBoxLayout(pane);
    layout->setContentsMargins(0, 0, 0, 0);
    return pane;
}

} // namespace

TFormCorrectRef::TFormCorrectRef(QWidget* parent) : TChildFormAvto(parent)
{
    setObjectName(QStringLiteral("FormCorrectRef"));
    SetBaseCaption(QStringLiteral("Сведение справочника"));
    FixedCaptions = true;
    // Everything is written by the consolidation itself.
    DbBound = false;
    // A one-field record that holds the receiver's code. The lookup finds the field by name once
    // SetRef has bound the record with SetRec.
    selRec_ = std::make_unique<TTableRec>();
    selRec_->AddFields({kSelCode + QStringLiteral(" INT")});
    searchRec_ = std::make_unique<TTableRec>();
    auto* layout = new QVBoxLayout(Body());
    layout->setContentsMargins(0, 0, 0, 0);
    split_ = new QSplitter(Qt::Horizontal, Body());
    split_->setObjectName(QStringLiteral("pSplit"));
    pSrc_ = Pane(split_, "pSrc");
    pDst_ = Pane(split_, "pDst");
    auto* sel = new QWidget(pDst_);
    sel->setObjectName(QStringLiteral("pSel"));
    auto* row = new QHBoxLayout(sel);
    row->setContentsMargins(4, 4, 4, 4);
    auto* label = new QLabel(QStringLiteral("Приемник"), sel);
    eSelCode_ = new TLwFldRefLookup(sel);
    eSelCode_->setObjectName(QStringLiteral("eSelCode"));
    eSelCode_->SetFieldName(kSelCode);
    eSelCode_->SetLabelControl(label);
    label->setBuddy(eSelCode_);
    auto* name = new QLabel(sel);
    name->setObjectName(QStringLiteral("eSelCodeName"));
    name->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    eSelCode_->SetDisplayControl(name);
    btnDo_ = new QPushButton(style()->standardIcon(QStyle::SP_DialogApplyButton), QString(), sel);
    btnDo_->setObjectName(QStringLiteral("BtnDo"));
    btnDo_->setToolTip(QStringLiteral("Объединить записи"));
    // Without this, Enter pressed elsewhere in the dialog could trigger the button and start a
    // fold.
    btnDo_->setAutoDefault(false);
    row->addWidget(label);
    row->addWidget(eSelCode_);
    row->addWidget(name, 1);
    row->addWidget(btnDo_);
    // Added before SetRef docks the candidates' list into the same layout, so the receiver's row
    // stays above the list.
    pDst_->layout()->addWidget(sel);
    split_->setStretchFactor(1, 1);
    layout->addWidget(split_);
    BtnCancel()->setText(QStringLiteral("Выход"));
    connect(btnDo_, &QPushButton::clicked, this, [this] { BtnDoClick(); });
    resize(900, 520);
    // After a consolidation the exit closes with OK, so that the opener
    // reads its list again.
    connect(BtnCancel(), &QPushButton::clicked, this, [this] {
        // setResult changes only the code the dialog returns and does not close it. Qt calls slots
        // in the order they were connected, so a handler connected by the base constructor has
        // already run and this value replaces its result.
        if (consolidated_)
            setResult(QDialog::Accepted);
    });
}

TFormCorrectRef::~TFormCorrectRef()
{
    // An empty section_ means SetRef never ran, so there is no width worth keeping.
    if (UserSettings() && !section_.isEmpty())
        UserSettings()->WriteIntegerDef(section_, QStringLiteral("SrcWidth"), 300, split_->sizes().value(0, 300));
    // The lists read the temporary table; they go first.
    delete dest_;
    // Both lists are children of this window. Deleting them here also detaches them, so Qt does
    // not delete them a second time, and delete on a null pointer does nothing if SetRef never
    // ran.
    delete source_;
    DropTmpTable();
    // Released last, so IsOpenFor keeps answering true for the book until the drop of its table
    // has been tried.
    if (!openKey_.isEmpty())
        OpenWindows().remove(openKey_);
}

bool TFormCorrectRef::IsOpenFor(const TCustomRef& book)
{
    return OpenWindows().contains(OpenKey(book));
}

void TFormCorrectRef::DropTmpTable()
{
    if (!tmpMade_ || !book_)
        return;
    // The destructor calls this method, and an exception that left a destructor would end the
    // program.
    try {
        TLwQuery query(book_->GetDatabaseName());
        // MakeTmpTable registered the statements that make the table again after a reconnect. They
        // are withdrawn before the drop, otherwise a later reconnect could bring the table back.
        if (TLwVirtualDatabase* database = query.Database())
            database->ForgetSessionTable(tmpTable_);
        RunQueryLines(&query, false, {QStringLiteral("DROP TABLE IF EXISTS ") + tmpTable_});
    } catch (const std::exception&) {
        // The table goes with the session anyway.
    }
    tmpMade_ = false;
}

// The order matters: SetCodes comes after SetRef so that an override finds the source list already
// made, and before the window is shown because FormShow does the first read.
bool TFormCorrectRef::Run(TCustomRef* book, const QList<int>& codes)
{
    SetMode(kOpChange);
    SetRef(book);
    SetCodes(codes);
    return RunModal(*this) == QDialog::Accepted;
}

bool TFormCorrectRef::ReadSourceRow()
{
    TLwDataSet* data = source_ ? source_->GetDataSet() : nullptr;
    const int index = data ? data->FieldIndex(book_->ColumnName(QStringLiteral("code"))) : -1;
    // The index is -1 without a list, a data set or a code column, so testing it first also
    // protects the uses of data after it.
    return index >= 0 && data->CurrentRow() >= 0 && book_->LocateCode(data->RowValue(data->CurrentRow(), index));
}

QString TFormCorrectRef::SourceText(const QString& column) const
{
    // Reads whatever row the book's record holds at the moment. Call ReadSourceRow first, because
    // GuidOf moves the same record to other rows.
    const TFldRec* field = book_ && book_->Rec ? book_->Rec->FindField(column) : nullptr;
    return field ? field->GetAsString().trimmed() : QString();
}

// The three makers are called outside the constructor, where a virtual call would not yet reach a
// descendant's override.
TGridSpr* TFormCorrectRef::CreateSourceList()
{
    return new TGridSpr(this);
}

TGridRefDst* TFormCorrectRef::CreateDestList()
{
    return new TGridRefDst(this);
}

TFormMergeRef* TFormCorrectRef::CreateMergeForm()
{
    return new TFormMergeRef(this);
}

void TFormCorrectRef::SetRef(TCustomRef* book)
{
    // The book must not be null, since its table name is read below. The window does not delete it
    // and still uses it in the destructor, so the book has to outlive the window.
    book_ = book;
    // The width of the left pane is kept per window class.
    section_ = QString::fromLatin1(metaObject()->className()).mid(1);
    // The section is the class name without its first letter: TFormCorrectRef gives
    // FormCorrectRef. metaObject() is virtual, so a descendant with its own Q_OBJECT gets a
    // section of its own.
    const int width = UserSettings() ? UserSettings()->ReadInteger(section_, QStringLiteral("SrcWidth"), 300) : 300;
    split_->setSizes({width, 500});
    hasGuid_ = book && book->Rec && book->Rec->FindField(QStringLiteral("GuidID"));
    // The table Units gives TmpIDUnits. The name depends on the book alone, so windows of one book
    // on one session would share the table.
    tmpTable_ = QStringLiteral("TmpID") + book->GetTableName();
    openKey_ = OpenKey(*book);
    // Entered before the lists are made, so IsOpenFor is already true while they set themselves
    // up.
    OpenWindows().insert(openKey_);
    // The candidates' table is there before either list can read it.
    MakeTmpTable();
    eSelCode_->SetRef(book);
    SetRec(selRec_.get());

    source_ = CreateSourceList();
    source_->Dock(pSrc_);
    pSrc_->layout()->addWidget(source_);
    source_->SetRef(book);
    // The left list is there to pick a sample row, so its operations are limited to viewing,
    // filtering and sorting.
    TActionSet sourceOps;
    for (int op : {kOpView, kOpFilter, kOpSort})
        sourceOps.set(op);
    source_->SetOperations(sourceOps);
    source_->SetSubType(QStringLiteral("Src") + book->GetTableName());
    btnSearch_ =
        new QAction(style()->standardIcon(QStyle::SP_FileDialogContentsView), QStringLiteral("Поиск"), source_);
    btnSearch_->setObjectName(QStringLiteral("BtnSearch"));
    btnSearch_->setToolTip(QStringLiteral("Поиск похожих записей"));
    source_->ButtonBar()->addAction(btnSearch_);
    // The search fills a working table on the server: a lost connection ends
    // it with an exception, which stops here rather than crossing Qt.
    connect(btnSearch_, &QAction::triggered, this, [this] { TLwApplication::RunCommand([this] { Search(); }); });

    dest_ = CreateDestList();
    dest_->Dock(pDst_);
    pDst_->layout()->addWidget(dest_);
    dest_->SetRef(book);
    // The select action names the receiver, also on a docked list.
    dest_->EnableAction(dest_->FindActionByOperation(kOpSelect), true);
    dest_->OnSelected = [this](TFormDataSet*) { TakeReceiverFromList(); };
    // Both handlers are in place before FormShow opens the list, so the first opening already
    // passes through ForgetStaleReceiver.
    dest_->OnAfterOpen = [this](TFormDataSet*) { ForgetStaleReceiver(); };
    AfterCreateLists();
}

void TFormCorrectRef::MakeTmpTable()
{
    TLwQuery query(book_->GetDatabaseName());
    // A window of this book left the table behind on this session when its
    // drop failed; it starts empty all the same.
    const QStringList make{
        QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS ") + tmpTable_ + QStringLiteral("(ID INT NULL);"),
        QStringLiteral("TRUNCATE TABLE ") + tmpTable_ + u';',
        QStringLiteral("CREATE INDEX IF NOT EXISTS TmpRefTableByID ON ") + tmpTable_ + QStringLiteral("(ID)")};
    RunQueryLines(&query, false, make);
    // Every search fills it anew: after a reconnect it is made again empty.
    if (TLwVirtualDatabase* database = query.Database())
        database->KeepSessionTable(tmpTable_, make);
    // Set only after the statements have succeeded. If one throws, DropTmpTable finds the flag
    // false and does nothing.
    tmpMade_ = true;
}

void TFormCorrectRef::FormShow()
{
    TChildFormAvto::FormShow();
    // The lists are opened once. Another show event must not run them again, because an extra
    // opening of the right list would also make ForgetStaleReceiver drop the receiver.
    if (!book_ || opened_)
        return;
    opened_ = true;
    source_->Execute();
    dest_->Execute();
}

void TFormCorrectRef::UpdateButtons()
{
    // The base goes first, so the settings below override its choice. OK stays hidden because the
    // fold has its own button.
    TChildFormAvto::UpdateButtons();
    BtnOk()->setVisible(false);
    BtnCancel()->setVisible(true);
    BtnCancel()->setEnabled(true);
}

// All or nothing: a refusal at any key releases the locks that earlier passes took. With keys 15,
// 12 and 17, a refusal at 17 gives back 15 and 12.
bool TFormCorrectRef::LockRows(const QList<QVariant>& keys)
{
    TTableRec* rec = book_->Rec.get();
    const QString table = rec->TableName();
    const QString description = QStringLiteral("Сведение справочника");
    QString user;
    QString workstation;
    TLwQuery query(book_->GetDatabaseName());
    for (const QVariant& key : keys) {
        const QString text = DocKeyText(key);
        // This program's own card on the row: the server would grant the
        // lock to our session again.
        const TLwLockItem* own = FindLockItem(query.Database(), table, text);
        // The same table and key in another database is a different row and does not count as a
        // clash.
        if (own && own->DatabaseName.compare(book_->GetDatabaseName(), Qt::CaseInsensitive) == 0) {
            UnlockRows();
            ShowMessage(QStringLiteral("С этим документом вы уже работаете (Код: ") + text + u')');
            return false;
        }
        // The same variables are read again for the refusal message below, so every pass fills
        // them anew.
        CurrentLockIdentity(rec, user, workstation);
        TDateTime date;
        const TLockDocResult result = LockDoc(&query, table, text, description, true, user, workstation, date);
        // This is the answer for success: the lock is now ours, and the key is remembered so that
        // UnlockRows can release it.
        if (result == ldNotLocked) {
            lockedKeys_.append(text);
            continue;
        }
        UnlockRows();
        // A failed statement has been shown already.
        if (result == ldLockedByOther)
            ShowMessage(QStringLiteral("(Код: ") + text + QStringLiteral(")\r\n")
                        + LockedByText(QString(), date, user, workstation));
        return false;
    }
    return true;
}

void TFormCorrectRef::UnlockRows()
{
    // With nothing held this returns at once, so a repeated call does no harm.
    if (lockedKeys_.isEmpty())
        return;
    TLwQuery query(book_->GetDatabaseName());
    for (const QString& key : std::as_const(lockedKeys_))
        UnlockDoc(&query, book_->Rec->TableName(), key);
    lockedKeys_.clear();
}

QVariant TFormCorrectRef::Receiver() const
{
    const TFldRec* field = selRec_->FieldByName(kSelCode);
    // Zero counts as unset, just like null: a code of 0 gives an invalid QVariant, while 17 gives
    // 17.
    if (field->IsNull() || field->GetAsInteger() == 0)
        return QVariant();
    return field->GetAsInteger();
}

void TFormCorrectRef::SetReceiver(const QVariant& key)
{
    TFldRec* field = selRec_->FieldByName(kSelCode);
    if (key.isValid() && !key.isNull())
        field->SetAsInteger(key.toInt());
    else
        field->SetNull();
    // The field was changed directly in the record, so the linked controls have to be told to show
    // the new value.
    DataSrc().NotifyLinks();
}

// Loads the key's row into the book's shared record, replacing the row that was there. The result
// is invalid when the book has no GuidID column, the row is not found or its value is null.
QVariant TFormCorrectRef::GuidOf(const QVariant& key)
{
    if (!hasGuid_ || !book_->LocateCode(key))
        return QVariant();
    const TFldRec* guid = book_->Rec->FindField(QStringLiteral("GuidID"));
    return guid && !guid->IsNull() ? guid->GetValue() : QVariant();
}

void TFormCorrectRef::TakeReceiverFromList()
{
    TLwDataSet* data = dest_->GetDataSet();
    const QVariant key = dest_->RowKey(data ? data->CurrentRow() : -1);
    if (!key.isValid())
        return;
    SetReceiver(key);
    dest_->SetKeyValue(key);
    // Gives the new choice one reopen: the next opening keeps the receiver and sets the flag, the
    // one after that clears it.
    receiverFromList_ = false;
}

void TFormCorrectRef::ForgetStaleReceiver()
{
    // A receiver survives the first reopen after it was set and is
    // forgotten by the next: the candidates may have changed by then.
    if (receiverFromList_)
        SetReceiver(QVariant());
    // Only TakeReceiverFromList and BtnDoClick reset this flag. Typing a code into the lookup does
    // not, so a typed receiver normally lasts until the next reopen.
    receiverFromList_ = true;
}

void TFormCorrectRef::Search()
{
    if (!source_->HasRows())
        return;
    // Cleared before the criteria are asked, so the receiver is gone even if the user cancels the
    // dialog.
    SetReceiver(QVariant());
    if (std::unique_ptr<TChildFormAvto> criteria{CreateSearchForm()}) {
        criteria->SetMode(kOpChange);
        criteria->SetRec(searchRec_.get());
        criteria->PrepareRec();
        if (RunModal(*criteria) != QDialog::Accepted)
            return;
    }
    QString where = dest_->LiveWhere();
    const QString own = GetSearchWhere();
    // The leading "WHERE " is six characters long and is cut off. "WHERE a = 1 OR b = 2" becomes
    // "(a = 1 OR b = 2)", and the brackets keep the OR from escaping the condition it is joined
    // to.
    if (!own.isEmpty())
        AppendAnd(where, u'(' + own.mid(own.startsWith(QStringLiteral("WHERE ")) ? 6 : 0) + u')');
    TLwQuery query(book_->GetDatabaseName());
    // Emptying first keeps earlier candidates out of the new result. The remaining lines form one
    // INSERT ... SELECT, which takes every row of the book when the condition is empty.
    RunQueryLines(&query, false,
                  {QStringLiteral("TRUNCATE TABLE ") + tmpTable_ + u';',
                   QStringLiteral("INSERT INTO ") + tmpTable_ + QStringLiteral("(ID)"),
                   QStringLiteral("SELECT ") + book_->AliasPrefix() + book_->ColumnName(QStringLiteral("code")),
                   QStringLiteral("FROM ") + book_->GetTableName() + u' ' + book_->Alias,
                   where.isEmpty() ? QString() : QStringLiteral("WHERE ") + where});
    dest_->Reopen();
}

void TFormCorrectRef::BtnDoClick()
{
    if (!dest_->HasRows())
        return;
    const QVariant receiver = Receiver();
    if (!receiver.isValid()) {
        ShowMessage(QStringLiteral("Установите приемника"));
        eSelCode_->setFocus();
        return;
    }
    TLwDBGrid* grid = dest_->Grid();
    TLwDataSet* data = dest_->GetDataSet();
    const QList<int> marks = grid->Marks();
    // Unmarks the receiver so that it is never folded into itself: marks 12, 15 and 17 with
    // receiver 15 leave 12 and 17. The loop walks a copy because toggling changes the grid's own
    // marks. Keys are compared as SQL literals, so a different variant type does not matter.
    for (auto it = marks.crbegin(); it != marks.crend(); ++it) {
        const int row = data->BookmarkRow(*it);
        if (row >= 0 && RefKeyLiteral(*book_->Rec, dest_->RowKey(row)) == RefKeyLiteral(*book_->Rec, receiver))
            grid->ToggleRowMark(row);
    }
    QList<TRefDuplicate> duplicates;
    QList<QVariant> keys;
    for (int mark : grid->Marks()) {
        const int row = data->BookmarkRow(mark);
        // A negative row means the mark has no row in the current data, so it is passed over.
        if (row < 0)
            continue;
        const QVariant key = dest_->RowKey(row);
        keys.append(key);
        duplicates.append({key, dest_->RowName(row), QVariant()});
    }
    if (duplicates.isEmpty()) {
        ShowMessage(QStringLiteral("Необходимо отметить хотя бы одну запись для объединения"));
        grid->setFocus();
        return;
    }
    // Nobody edits the rows while the fold is prepared and written.
    if (!LockRows(QList<QVariant>{receiver} + keys)) {
        grid->setFocus();
        return;
    }
    // Releases the locks on every way out from here: a cancelled dialog, a failed fold, an
    // exception or the normal end, after the lists have been reopened.
    struct Unlock {
        TFormCorrectRef* window;
        ~Unlock() { window->UnlockRows(); }
    } unlock{this};
    QList<TMergeChoice> choices;
    {
        std::unique_ptr<TFormMergeRef> merge{CreateMergeForm()};
        merge->SetMode(kOpChange);
        merge->SetRef(book_);
        // The chosen values go in with the fold: a fold that fails leaves
        // the receiver as it was.
        merge->WriteOnSave = false;
        merge->Execute(receiver, keys);
        if (RunModal(*merge) != QDialog::Accepted)
            return;
        choices = merge->MergeChoices();
    }
    // Read after the dialog has closed and while the rows are still locked. Each call moves the
    // book's record, so nothing below may count on the row it held before.
    for (TRefDuplicate& duplicate : duplicates)
        duplicate.Guid = GuidOf(duplicate.Key);
    const QVariant receiverGuid = GuidOf(receiver);
    OpenProgressWindow(QStringLiteral("Объединение справочника"));
    bool done = false;
    try {
        done = ConsolidateRefs(
            *book_, receiver, receiverGuid, duplicates,
            [](const QString& line) {
                // The exception is turned into a false answer here, so it does not pass through
                // ConsolidateRefs.
                try {
                    ShowProgressMessage(line);
                    return true;
                } catch (const std::exception&) {
                    return false; // the user closed the progress window
                }
            },
            choices);
    } catch (const std::exception& e) {
        // The progress window goes before the error is shown. done is still false, so the success
        // branch below is skipped.
        FreeProgressWindow();
        ShowQueryError(e);
    }
    if (done) {
        consolidated_ = true;
        // The count leaves out the receiver: three marks that include it are reported as 2.
        ShowProgressMessage(QStringLiteral("%1 записей успешно объединено").arg(duplicates.size()));
        CloseProgressWindow();
    } else {
        FreeProgressWindow();
    }
    // Lets the receiver survive the reopen at the end of this method, ready for another fold.
    receiverFromList_ = false;
    grid->ClearMarks();
    // Taken before either list is reopened, so that both can be placed on the same row.
    const QVariant key = dest_->ReadKeyFromDataSet();
    source_->SetKeyValue(key);
    source_->Reopen();
    dest_->SetKeyValue(key);
    dest_->Reopen();
}

QList<int> MarkedRefCodes(const TGridSpr& list)
{
    QList<int> codes;
    TLwDataSet* data = list.GetDataSet();
    const int index = data && list.Book() ? data->FieldIndex(list.Book()->ColumnName(QStringLiteral("code"))) : -1;
    if (index < 0)
        return codes;
    for (int mark : list.Grid()->Marks()) {
        const int row = data->BookmarkRow(mark);
        if (row >= 0)
            codes.append(data->RowValue(row, index).toInt());
    }
    // Also applies when there are marks but none of them has a row in the current data.
    if (codes.isEmpty() && data->CurrentRow() >= 0)
        codes.append(data->RowValue(data->CurrentRow(), index).toInt());
    return codes;
}

QString RefCodesCondition(const TCustomRef& book, const QList<int>& codes)
{
    // "IN ()" is not valid SQL, so no codes give no condition and the caller must read that as no
    // restriction. Codes 3 and 8 end in "IN (3,8)".
    if (codes.isEmpty())
        return QString();
    QStringList list;
    for (int code : codes)
        list.append(SqlInt(code));
    return book.AliasPrefix() + book.ColumnName(QStringLiteral("code")) + QStringLiteral(" IN (") + list.join(u',')
           + u')';
}

bool ConsolidationTablesExist(const QString& databaseName)
{
    // The answers come back by position, in the order of the names passed below, so the size must
    // match their number.
    QList<bool> exist(2);
    try {
        TablesExist({QStringLiteral("LwDepend"), QStringLiteral("LwTablesLink")}, exist, databaseName);
    } catch (const std::exception&) {
        return false;
    }
    return exist[0] && exist[1];
}

QString TextMatchCondition(const QString& column, const QString& value, int option)
{
    // The value is escaped before the wildcards are added, so only the added ones act as
    // wildcards. For "ab", option 0 gives "ab%", 1 gives "%ab", 2 gives "%ab%", and any other
    // option gives plain "ab".
    const QString escaped = SqlEscapeLike(value);
    QString pattern;
    switch (option) {
    case 0:
        pattern = escaped + u'%';
        break;
    case 1:
        pattern = u'%' + escaped;
        break;
    case 2:
        pattern = u'%' + escaped + u'%';
        break;
    default:
        pattern = escaped;
        break;
    }
    // LIKE on NULL yields NULL and would drop the row. With COALESCE a NULL column is matched as
    // empty text.
    return QStringLiteral("COALESCE(") + column + QStringLiteral(",'')") + SqlLikeTail(pattern);
}

// Compares the quoted value directly, without a pattern. An empty value matches both NULL and
// empty columns.
QString TextEqualCondition(const QString& column, const QString& value)
{
    return QStringLiteral("COALESCE(") + column + QStringLiteral(",'') = ") + SqlQuoteStr(value);
}
