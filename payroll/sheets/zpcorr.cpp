/*
 * Describes the payment recipients reference (its forms, record and columns) and fills a
 * recipient's record from an entry of another table. MainSpr chooses that table: 1 reads Firm, 2
 * reads Flat. ReadCorrEntry returns the row as texts under lower-case column names, and
 * CopyCorrFromEntry moves them into the record, emptying the fields that belong to the other
 * source.
 */
#include "payroll/sheets/zpcorr.h"

#include "libmain/records/doublekey.h"
#include "libmain/records/fldrec.h"
#include "libmain/refs/reflist.h"
#include "libmain/refs/refreglist.h"
#include "libmain/util/sqltext.h"
#include "platform/pg/pgconnection.h"
#include "platform/pg/pgresult.h"

namespace {

// Each name serves both as a field of the recipient's record and as a column of the entry, so it
// must exist under the same name on both sides to be copied.
const char* const kBankFields[] = {"Name", "Shifr",  "Country", "City",  "Account", "NameBank",
                                   "Mfo",  "KaBank", "Inn",     "KaRkc", "Okonh",   "Okpo"};
const char* const kPersonFields[] = {"Phone", "Passport"};

// A field the record does not have is passed over silently, here and in Put.
void Empty(TTableRec& rec, const char* name)
{
    if (TFldRec* f = rec.FindField(QString::fromLatin1(name)))
        f->SetNull();
}

QString EntryText(const QHash<QString, QString>& entry, const QString& name)
{
    return entry.value(name.toLower());
}

void Put(TTableRec& rec, const char* name, const QString& text)
{
    if (TFldRec* f = rec.FindField(QString::fromLatin1(name)))
        f->SetAsString(text);
}

} // namespace

TZpCorrRefClass::TZpCorrRefClass(TRefListClass* list) : TGrpRefClass(list)
{
    TreeFormClass = QStringLiteral("TGridTreePath");
    CardFormClass = QStringLiteral("TCorrForm");
    ListFormClass = QStringLiteral("TCorrGrid");
}

TTableRec* TZpCorrRefClass::CreateRec()
{
    return new TDblKeyRec(GetDatabaseName(), QStringLiteral("ZpCorr"), QStringLiteral("KeyCorr"),
                          QStringLiteral("KeyCorr"));
}

void TZpCorrRefClass::SetupColumns()
{
    TGrpRefClass::SetupColumns();
    MapColumn(QStringLiteral("shifr"), QStringLiteral("Shifr"));
    MapColumn(QStringLiteral("name"), QStringLiteral("Name"));
    MapColumn(QStringLiteral("del"), QStringLiteral("Del"));
    MapColumn(QStringLiteral("flggrp"), QStringLiteral("FlgGrp"));
    MapColumn(QStringLiteral("path"), QStringLiteral("Path"));
}

// Null when the reference registered under the number is of another class.
TZpCorrRefClass* GetZpCorrRef()
{
    return dynamic_cast<TZpCorrRefClass*>(RefByNumber(kZpCorrRefNumber));
}

void RegisterZpCorrRef()
{
    TRefRegList& registry = RefRegList();
    // A repeated call adds no second entry, but the class is set each time, also for an entry
    // registered elsewhere.
    if (!registry.FindByNumber(kZpCorrRefNumber))
        registry.Register(kZpCorrRefNumber, QStringLiteral("zpCorr"), QStringLiteral("Получатели платежей"));
    registry.SetRefClass(RefClassOf<TZpCorrRefClass>(), kZpCorrRefNumber);
}

// The same codes decide which transfer list a recipient falls into: 2 goes by post, 1 and 3
// through the bank, 4 to the cash list.
QString CorrDocTypeName(int cType)
{
    switch (cType) {
    case 1:
        return QStringLiteral("Перечислено в банк");
    case 2:
        return QStringLiteral("Почтовый перевод");
    case 3:
        return QStringLiteral("Перечисл.физ.лицу");
    case 4:
        return QStringLiteral("Получ.в кассе");
    default:
        return QString();
    }
}

void ResetCorrForSource(TTableRec& rec)
{
    for (const char* name : kBankFields)
        Empty(rec, name);
    for (const char* name : kPersonFields)
        Empty(rec, name);
    // The new source's number doubles as the initial payment type: MainSpr 1 gives type 1, the
    // bank, and 2 gives the postal transfer.
    if (TFldRec* type = rec.FindField(QStringLiteral("cType")))
        type->SetAsInteger(rec.FieldByName(QStringLiteral("MainSpr"))->GetAsInteger());
}

void CopyCorrFromEntry(TTableRec& rec, int mainSpr, const QHash<QString, QString>& entry)
{
    if (mainSpr == 1) {
        for (const char* name : kPersonFields)
            Empty(rec, name);
        for (const char* name : kBankFields)
            Put(rec, name, EntryText(entry, QString::fromLatin1(name)));
        return;
    }
    // Emptying comes first because Shifr and Name are among the bank fields; done last, it would
    // erase the two values written below from NumCnt and FIO. An empty entry leaves the copied
    // fields blank.
    for (const char* name : kBankFields)
        Empty(rec, name);
    for (const char* name : kPersonFields)
        Put(rec, name, EntryText(entry, QString::fromLatin1(name)));
    Put(rec, "Shifr", EntryText(entry, QStringLiteral("NumCnt")));
    Put(rec, "Name", EntryText(entry, QStringLiteral("FIO")));
}

QHash<QString, QString> ReadCorrEntry(PgConnection& connection, int mainSpr, int code)
{
    QHash<QString, QString> entry;
    if (code == 0 || (mainSpr != 1 && mainSpr != 2))
        return entry;
    // NULLIF turns blank name parts into NULL and concat_ws skips those, so "A", "" and "C" give
    // "A C" without a double space.
    const PgResult r = connection.Exec(
        mainSpr == 1 ? QStringLiteral("SELECT * FROM Firm WHERE code=") + SqlInt(code)
                     : QStringLiteral("SELECT *, concat_ws(' ', NULLIF(btrim(Family),''), NULLIF(btrim(Name),''),"
                                      " NULLIF(btrim(Patronymic),'')) AS fio FROM Flat WHERE KeyCnt=")
                           + SqlInt(code));
    if (r.RowCount() == 0)
        return entry;
    // Lower-case keys are what EntryText looks up, so "NumCnt" finds "numcnt".
    for (int i = 0; i < r.ColumnCount(); ++i)
        entry.insert(r.ColumnName(i).toLower(), r.IsNullAt(0, i) ? QString() : r.TextAt(0, i));
    return entry;
}
