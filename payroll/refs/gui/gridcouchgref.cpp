/*
 * Shows the records staged by one branch beside the head records they are tied to, and lets the
 * user tie them. ShowCouChgRef sets the branch, hands the book over with SetBook and runs the
 * window; PrepareQuery builds the SELECT from the book's table, key and name columns. Operation
 * sends a command to Tie, AddRow or AddMarked, which write the link NewCouId through SetLink, and
 * reopens the list on success. The branch code in CurCou is shared state that filters the rows, so
 * it has to be set before the query is built.
 */
#include "payroll/refs/gui/gridcouchgref.h"

#include "libmain/books/empref.h"
#include "libmain/comp/listoperations.h"
#include "libmain/comp/lwdbgrid.h"
#include "libmain/data/dataset.h"
#include "libmain/db/lwdatabase.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/querycloser.h"
#include "libmain/db/runquery.h"
#include "libmain/records/fldrec.h"
#include "libmain/records/tablerec.h"
#include "libmain/refs/customref.h"
#include "libmain/refs/gui/refwindows.h"
#include "libmain/refs/refclass.h"
#include "libmain/refs/refroles.h"
#include "libmain/util/sqltext.h"
#include "payroll/refs/coubranches.h"
#include "platform/dialogs.h"
#include "platform/exception.h"
#include "platform/pg/pgconnection.h"

#include <QScopeGuard>

namespace {

// Keeps a flag set for a scope and puts the previous value back.
class TAllCouVisibleScope {
public:
    explicit TAllCouVisibleScope(bool on) : saved_(AllCouVisible()) { SetAllCouVisible(on); }
    ~TAllCouVisibleScope() { SetAllCouVisible(saved_); }

private:
    bool saved_;
};

} // namespace

TGridCouChgRef::TGridCouChgRef(QWidget* parent) : TGridTools(parent)
{
    setObjectName(QStringLiteral("GridCouChgRef_"));
    SetAutoWidth(true);
    SetRights(ActionSetOf({kOpAdd, kOpChange, kOpCopy, kOpView, kOpSort}));
    SetOperations(ActionSetOf({kOpSort}));
    DefaultOrderBy = QStringLiteral("OldName");
}

void TGridCouChgRef::SetBook(TCustomRef* book)
{
    book_ = book;
    if (book_)
        qSelect()->SetDatabaseName(book_->GetDatabaseName());
}

bool TGridCouChgRef::IsTable(const QString& name) const
{
    return book_ && book_->GetTableName().compare(name, Qt::CaseInsensitive) == 0;
}

bool TGridCouChgRef::IsEmployeeBook() const
{
    return dynamic_cast<const TEmpRefClass*>(book_) != nullptr;
}

QString TGridCouChgRef::StagingTable() const
{
    return QStringLiteral("Cou") + (book_ ? book_->GetTableName() : QString());
}

// Takes the identity field, else the first primary field, else the record's own key column.
// Primary fields are separated by semicolons, so "Code;Type" gives "Code". The result is empty
// without a book or record. The same name is used for the staging table and the book's table, so
// both must have that column.
QString TGridCouChgRef::KeyColumn() const
{
    TTableRec* rec = book_ ? book_->Rec.get() : nullptr;
    if (!rec)
        return QString();
    if (rec->IdentityField())
        return rec->IdentityField()->FieldName();
    if (!rec->PrimaryFields().isEmpty())
        return rec->PrimaryFields().section(u';', 0, 0);
    return rec->KeyColumn();
}

QString TGridCouChgRef::NameColumn() const
{
    return book_ ? book_->ColumnName(kRoleName) : QString();
}

int TGridCouChgRef::Execute()
{
    if (book_) {
        setWindowTitle(book_->GetCaption() + QStringLiteral(" (Сведение)"));
        SetKeyFieldName(KeyColumn());
    }
    return TGridTools::Execute();
}

// The staging table is Old and the book's table New. The left join keeps rows not yet tied, whose
// New columns come back NULL. The columns picked here for accounts and employees have to match
// those GetColumnDefs shows under the same conditions.
void TGridCouChgRef::PrepareQuery()
{
    TGridTools::PrepareQuery();
    if (!book_)
        return;
    const QString key = KeyColumn();
    const QString name = NameColumn();
    const bool accounts = IsTable(QStringLiteral("buhplan"));
    QStringList lines{QStringLiteral("SELECT"), QStringLiteral("Old.Cou,"), QStringLiteral("Old.") + key + u',',
                      QStringLiteral("Old.NewCouId,")};
    if (accounts)
        lines << QStringLiteral("Old.Path OldPath,");
    lines << QStringLiteral("Old.") + name + QStringLiteral(" OldName,");
    if (accounts)
        lines << QStringLiteral("New.Path NewPath,");
    // NULL and an empty name count as equal: both empty gives a space, while "A" against an untied
    // row's NULL gives "*".
    lines << QStringLiteral("New.") + name + QStringLiteral(" NewName,")
          << QStringLiteral("CASE WHEN COALESCE(Old.") + name + QStringLiteral(",'')<>COALESCE(New.") + name
                 + QStringLiteral(",'') THEN '*' ELSE ' ' END NotEqual");
    // The previous line ends without a comma, so this optional column brings its own.
    if (IsEmployeeBook())
        lines << QStringLiteral(",New.Reg");
    lines << QStringLiteral("FROM ") + StagingTable() + QStringLiteral(" Old")
          << QStringLiteral("LEFT OUTER JOIN ") + book_->GetTableName() + QStringLiteral(" New ON Old.NewCouId=New.")
                 + key;
    QStringList conditions;
    // The staged rows of several books share these tables, and Type tells which book a row belongs
    // to.
    if (IsTable(QStringLiteral("Reference")) || IsTable(QStringLiteral("RefWithC")))
        conditions << QStringLiteral("Old.Type=") + SqlStr(book_->Name);
    conditions << QStringLiteral("Old.Cou=") + SqlInt(CurCou());
    lines << QStringLiteral("WHERE ") + conditions.join(QStringLiteral(" AND "));
    const QString order = GetOrderByClause();
    if (!order.isEmpty())
        lines << order;
    qSelect()->SetSql(lines);
}

void TGridCouChgRef::GetColumnDefs(QStringList& lines)
{
    lines = {QStringLiteral("RUZ;Cou;10")};
    if (IsTable(QStringLiteral("ZpNu")))
        lines << QStringLiteral("Код;") + KeyColumn() + QStringLiteral(";6");
    if (IsTable(QStringLiteral("buhplan")))
        lines << QStringLiteral("Нов.Счет;OldPath;12");
    lines << QStringLiteral("Нов.Наименование;OldName;15");
    if (IsTable(QStringLiteral("buhplan")))
        lines << QStringLiteral("Счет;NewPath;12");
    lines << QStringLiteral("Наименование;NewName;15") << QStringLiteral("Разные;NotEqual;7");
    if (IsEmployeeBook())
        lines << QStringLiteral("Нов.RUZ;Reg;10");
}

QVariant TGridCouChgRef::RowKey() const
{
    TLwDataSet* data = GetDataSet();
    if (!data || data->CurrentRow() < 0)
        return QVariant();
    return data->RowValue(data->CurrentRow(), data->FieldIndex(KeyColumn()));
}

int TGridCouChgRef::RowCou() const
{
    TLwDataSet* data = GetDataSet();
    if (!data || data->CurrentRow() < 0)
        return 0;
    return data->RowValue(data->CurrentRow(), data->FieldIndex(QStringLiteral("Cou"))).toInt();
}

// newKey goes into the statement as it is, so it must already be an SQL literal, as GetSqlValue
// returns; branchKey is turned into one here. Cou is part of the condition because the key alone
// does not name the branch.
void TGridCouChgRef::SetLink(const QVariant& branchKey, int cou, const QString& newKey)
{
    TLwQuery query(book_->GetDatabaseName());
    RunQueryLines(&query, false,
                  {QStringLiteral("UPDATE ") + StagingTable() + QStringLiteral(" SET"),
                   QStringLiteral("NewCouId=") + newKey,
                   QStringLiteral("WHERE ") + KeyColumn() + u'=' + SqlValue(branchKey),
                   QStringLiteral("AND Cou=") + SqlInt(cou)});
}

// Lets the user pick a head record for the current row and writes the link. The book's record is
// cleared first, so an untied row opens the choice without a leftover shifr; a tied one starts
// from the record it points to. After the choice LocateCode runs again, because the link is taken
// from the book's loaded record.
bool TGridCouChgRef::Tie()
{
    const QVariant branchKey = RowKey();
    if (!book_ || !book_->Rec || !branchKey.isValid())
        return false;
    book_->Rec->Clear();
    TLwDataSet* data = GetDataSet();
    const QVariant tied = data->RowValue(data->CurrentRow(), data->FieldIndex(QStringLiteral("NewCouId")));
    QVariant code;
    if (tied.toInt() != 0 && book_->LocateCode(tied))
        code = book_->Rec->FieldByName(KeyColumn())->GetValue();
    QString shifr = book_->HasColumn(kRoleShifr) ? book_->FieldByRole(kRoleShifr)->GetAsString() : QString();
    QString name;
    bool chosen = false;
    {
        // The employee list's branch choice must let any branch be picked.
        TAllCouVisibleScope visible(IsEmployeeBook() || AllCouVisible());
        chosen = book_->Select(code, shifr, nullptr, 0, false, true, name);
    }
    if (!chosen || !book_->LocateCode(code))
        return false;
    SetLink(branchKey, RowCou(), book_->Rec->FieldByName(KeyColumn())->GetSqlValue());
    SetKeyValue(branchKey);
    return true;
}

// Loads the staged row into a fresh record, strips the branch's values, then inserts it and links
// the row in one transaction. An early false leaves error empty, so Operation shows nothing; the
// later ones set a text. Each exit between the start of the transaction and Commit leaves it
// uncommitted.
bool TGridCouChgRef::AddRow(bool withCard, QString& error)
{
    const QVariant branchKey = RowKey();
    const int cou = RowCou();
    if (!branchKey.isValid())
        return false;
    std::unique_ptr<TTableRec> rec(book_->CreateRec());
    if (!rec)
        return false;
    {
        TLwQuery query(book_->GetDatabaseName());
        RunQueryLines(&query, true,
                      {QStringLiteral("SELECT"), QStringLiteral("*"), QStringLiteral("FROM ") + StagingTable(),
                       QStringLiteral("WHERE ") + KeyColumn() + u'=' + SqlValue(branchKey),
                       QStringLiteral("AND Cou=") + SqlInt(cou)});
        TQueryCloser closer(query);
        if (query.Eof())
            return false;
        rec->LoadFrom(query);
    }
    // What points into the branch's own data is dropped.
    const auto reset = [&rec](const char* column, const QVariant& value) {
        // Books differ in their columns, so one the record lacks is skipped.
        if (TFldRec* field = rec->FindField(QString::fromLatin1(column)))
            field->SetAsVariant(value);
    };
    reset("keysbd", 0);
    reset("Reg", cou);
    reset("Path", QStringLiteral("\\"));
    reset("Del", 0);
    reset("SbdCode", 0);
    reset("subdiv", QString());
    // The branch's own number is dropped, since it could belong to another record in the head
    // table.
    if (TFldRec* identity = rec->IdentityField())
        identity->SetNull();
    // The head record and the tie are one change: a failure leaves neither.
    PgTransaction transaction(rec->GetDatabase()->Connection());
    try {
        // Two clerks copying one staged row would make two head records:
        // the row is locked, and one another clerk tied meanwhile is left.
        TLwQuery staged(book_->GetDatabaseName());
        RunQueryLines(&staged, true,
                      {QStringLiteral("SELECT COALESCE(NewCouId,0)"), QStringLiteral("FROM ") + StagingTable(),
                       QStringLiteral("WHERE ") + KeyColumn() + u'=' + SqlValue(branchKey),
                       QStringLiteral("AND Cou=") + SqlInt(cou), QStringLiteral("FOR UPDATE")});
        TQueryCloser closer(staged);
        if (staged.Eof()) {
            error = QStringLiteral("запись удалена другим пользователем");
            return false;
        }
        if (staged.ValueAt(0).toInt() != 0) {
            error = QStringLiteral("запись уже сведена другим пользователем");
            return false;
        }
        const bool made = withCard ? EditRefCard(*book_, kOpAdd, rec.get()) : rec->Insert();
        if (!made) {
            error = QStringLiteral("запись не добавлена");
            return false;
        }
        // The new key is read from rec, so it is known only after the insert or the card has
        // filled it in.
        SetLink(branchKey, cou, rec->FieldByName(KeyColumn())->GetSqlValue());
        transaction.Commit();
    } catch (const std::exception& e) {
        error = QString::fromUtf8(e.what());
        return false;
    }
    SetKeyValue(branchKey);
    return true;
}

// A row already tied counts as done without a new record. Of three marked rows, one tied before,
// one added and one failed, the report says "2 из 3" and names the failed one. The result is true
// as soon as one row counts as done, so the list is reopened even after a partial failure.
bool TGridCouChgRef::AddMarked()
{
    TLwDataSet* data = GetDataSet();
    const QList<int> marks = Grid()->Marks();
    int done = 0;
    QStringList failed;
    const int tiedColumn = data->FieldIndex(QStringLiteral("NewCouId"));
    const int nameColumn = data->FieldIndex(QStringLiteral("OldName"));
    // The marks are turned into keys before anything is written, and each row is then found again
    // by its key.
    QList<QVariant> keys;
    for (int mark : marks) {
        data->GotoBookmark(mark);
        keys << RowKey();
    }
    for (const QVariant& key : keys) {
        if (!data->Locate(KeyColumn(), key, 0))
            continue;
        const int row = data->CurrentRow();
        if (data->RowValue(row, tiedColumn).toInt() != 0) {
            ++done;
            continue;
        }
        QString error;
        if (AddRow(false, error))
            ++done;
        else
            failed << data->RowValue(row, nameColumn).toString().trimmed() + QStringLiteral(": ") + error;
    }
    Grid()->ClearMarks();
    // Every marked row is tried: the user learns which ones did not go.
    QString report = QStringLiteral("Сведено записей: %1 из %2").arg(done).arg(keys.size());
    if (!failed.isEmpty())
        report += QStringLiteral("\nНе сведены:\n") + failed.join(u'\n');
    ShowMessage(report);
    return done > 0;
}

bool TGridCouChgRef::Operation(int code)
{
    if (!book_ || (code != kOpAdd && code != kOpChange && code != kOpCopy))
        return TGridTools::Operation(code);
    if (!CheckNoOpenCard() || !HasRows())
        return false;
    bool result = false;
    try {
        if (code == kOpChange) {
            result = Tie();
        } else if (!dynamic_cast<TRefClass*>(book_)) {
            // Only a TRefClass book can be given new records here; for others add and copy end
            // without a message.
            return false;
        } else if (code == kOpCopy && !Grid()->Marks().isEmpty()) {
            result = AddMarked();
        } else {
            QString error;
            result = AddRow(code == kOpAdd, error);
            if (!result && !error.isEmpty())
                ShowMessage(error);
        }
    } catch (const std::exception& e) {
        ShowMessage(QString::fromUtf8(e.what()));
        result = false;
    }
    if (result)
        Reopen();
    return result;
}

// The guard is set before the branch is changed and declared before the window, so the window is
// destroyed first and the branch is put back last, also when Execute throws.
void ShowCouChgRef(TCustomRef* book, const TActionSet& operations, int cou)
{
    const int saved = CurCou();
    const auto restore = qScopeGuard([saved] { SetCurCou(saved); });
    if (cou != 0)
        SetCurCou(cou);
    TGridCouChgRef window;
    window.SetBook(book);
    window.SetOperations(window.GetOperations() | operations);
    window.Execute();
}
