/*
 * Maintains the table of users and turns a user code into text for display. TUslRec adds the key
 * allocation and the clean-up of dependent rows to the plain record, and TUslRef presents such
 * records as a book. The display functions all go through the book's one shared record: UserFound
 * loads a row into it, UserDisplayName reads the names from there, and DateUserText builds on
 * that. Asking for a name therefore changes the row the book's record holds.
 */
#include "libmain/books/usrref.h"

#include "libmain/db/lwquery.h"
#include "libmain/db/lwvirtualdatabase.h"
#include "libmain/db/runquery.h"
#include "libmain/records/fldrec.h"
#include "libmain/records/nextkey.h"
#include "libmain/refs/reflist.h"
#include "libmain/refs/refreglist.h"
#include "libmain/util/periods.h"
#include "libmain/util/sqltext.h"
#include "platform/pg/pgconnection.h"

namespace {

const QString kUsrTable = QStringLiteral("UsrList");

} // namespace

TUslRec::TUslRec(const QString& databaseName)
    : TTableRec(databaseName, kUsrTable, QStringLiteral("UsrCode"), QStringLiteral("UslKey"))
{}

bool TUslRec::DoInsert()
{
    try {
        // Opened before the key is read, so that reading the key and inserting the row belong to
        // one transaction. A failed insert or an exception leaves before Commit.
        PgTransaction tx(GetDatabase()->Connection());
        FieldByName(QStringLiteral("UsrCode"))
            ->SetAsLargeInt(ReadNextKey(Query(), kUsrTable, QStringLiteral("UsrCode"), QString(), 1, 1));
        // The key query is finished before the base insert starts; the handler below closes it as
        // well, so it is not left open after an exception.
        Query().Close();
        if (!TTableRec::DoInsert())
            return false;
        tx.Commit();
        return true;
    } catch (const std::exception& e) {
        Query().Close();
        // The exception ends here: the caller learns of the failure only through the false result.
        ReportFailure(e, {});
        return false;
    }
}

bool TUslRec::DoDelete()
{
    const TFldRec* code = FldsSav().FindField(QStringLiteral("UsrCode"));
    // Without a code no rights rows can be picked out, so only the user's own row is deleted.
    if (!code || code->IsNull())
        return TTableRec::DoDelete();
    const QStringList lines{QStringLiteral("DELETE FROM UsrRights"),
                            QStringLiteral("WHERE Usr=") + SqlInt(code->GetAsInteger())};
    return DeleteAfter(lines);
}

TUslRef::TUslRef(TRefListClass* list) : TRefClass(list)
{
    SetAllowDuplicates(false);
    CardFormClass = QStringLiteral("TFormUsl");
    ListFormClass = QStringLiteral("TGridUsl");
}

TTableRec* TUslRef::CreateRec()
{
    return new TUslRec(GetDatabaseName());
}

void TUslRef::SetupColumns()
{
    TRefClass::SetupColumns();
    MapColumn(QStringLiteral("shifr"), QStringLiteral("ShrName"));
    MapColumn(QStringLiteral("name"), QStringLiteral("Comm"));
    MapColumn(QStringLiteral("del"), QStringLiteral("Del"));
    MapColumn(QStringLiteral("UsrCode"), QStringLiteral("UsrCode"));
    SetColumnCaption(QStringLiteral("shifr"), QStringLiteral("Кор.имя"));
    SetColumnCaption(QStringLiteral("name"), QStringLiteral("Пользователь"));
    Alias = QStringLiteral("Usl");
}

TCustomRef* UsrRef()
{
    return CurRefOf(kUsrRefNumber);
}

bool UserFound(int code)
{
    TCustomRef* book = UsrRef();
    // The order of the tests matters: the record is touched only when both the book and its record
    // exist.
    return book && book->Rec && book->Rec->ReadByKey(code);
}

QString UserDisplayName(int code)
{
    if (!UserFound(code))
        return QString();
    // Dereferencing is possible here because UserFound has just checked the book and its record.
    const TTableRec& rec = *UsrRef()->Rec;
    const QString shortName = rec.FieldByName(QStringLiteral("ShrName"))->GetAsString().trimmed();
    const QString name = rec.FieldByName(QStringLiteral("Comm"))->GetAsString().trimmed();
    // Compared after trimming, so names that differ only in outer blanks count as equal. Two empty
    // names also end here and give an empty text. Otherwise "adm" and "Administrator" become
    // "(adm) Administrator".
    if (shortName == name)
        return shortName;
    if (shortName.isEmpty())
        return name;
    return u'(' + shortName + QStringLiteral(") ") + name;
}

QString DateUserText(int code, TDateTime date)
{
    QString text = DateToStrDMY(date);
    const QString user = UserDisplayName(code);
    // The blank is added only between two parts, so a user without a date does not start with one.
    if (!user.isEmpty())
        text += (text.isEmpty() ? QString() : QStringLiteral(" ")) + user;
    return text;
}

void RegisterUsrRef()
{
    TRefRegList& registry = RefRegList();
    // An earlier registration keeps its class too, since SetRefClass is skipped along with
    // Register.
    if (registry.FindByNumber(kUsrRefNumber))
        return;
    registry.Register(kUsrRefNumber, kUsrTable, QStringLiteral("Пользователи"));
    registry.SetRefClass(RefClassOf<TUslRef>(), kUsrRefNumber);
}
