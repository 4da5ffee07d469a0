/*
 * Reads, compares and replaces the bank columns of a group of Firm rows. ReadFirmsBank gives the
 * present bank, FindBankByBik and OfferBankValues can fill in a new one, and ChangeFirmsBank takes
 * both. It checks them with CheckBankChange, reads the rows again under lock and writes only if
 * the bank is still the same. ReadBank serves both readings, so their results can be compared
 * directly.
 */
#include "libmain/books/firmbank.h"

#include "libmain/db/lwquery.h"
#include "libmain/db/lwvirtualdatabase.h"
#include "libmain/db/runquery.h"
#include "libmain/util/sqltext.h"
#include "platform/dialogs.h"
#include "platform/exception.h"
#include "platform/pg/pgconnection.h"

namespace {

QString CodeList(const QList<int>& codes)
{
    QStringList list;
    for (int code : codes)
        list.append(SqlInt(code));
    return list.join(u',');
}

struct BankColumn {
    const char* column;
    QString TFirmBank::*value;
};
// The order must match the SELECT list in ReadBank, which fills the values by index.
constexpr BankColumn kColumns[] = {
    {"NameBank", &TFirmBank::NameBank}, {"MFO", &TFirmBank::MFO}, {"Kabank", &TFirmBank::Kabank}};

bool Differs(const QString& typed, const QString& old)
{
    // An empty typed value means "leave as it is", so it never counts as a difference.
    return !typed.trimmed().isEmpty() && typed.trimmed() != old.trimmed();
}

// The letters M and N keep a BIK and a bank name of the same text apart. A firm with BIK 111 and
// one without a BIK give two keys, so two rows and the answer false. Firms with one BIK but
// different names stay one bank, and MAX picks the name. FOR UPDATE sits in the inner query
// because PostgreSQL does not allow it together with GROUP BY.
bool ReadBank(TLwQuery& query, const QList<int>& codes, TFirmBank& bank, bool lock)
{
    // A firm's bank is its BIK; without a BIK only the name tells it.
    RunQueryLines(&query, true,
                  {QStringLiteral("SELECT MAX(TRIM(NameBank)) NameBank, MAX(TRIM(MFO)) MFO, MAX(TRIM(Kabank)) Kabank"),
                   QStringLiteral("FROM (SELECT NameBank, MFO, Kabank,"),
                   QStringLiteral("  CASE WHEN COALESCE(TRIM(MFO),'')<>'' THEN 'M' || TRIM(MFO)"),
                   QStringLiteral("       ELSE 'N' || COALESCE(TRIM(NameBank),'') END BankKey"),
                   QStringLiteral("  FROM Firm WHERE code IN (") + CodeList(codes) + u')'
                       + (lock ? QStringLiteral(" FOR UPDATE") : QString()) + QStringLiteral(") Frm"),
                   QStringLiteral("GROUP BY BankKey")});
    const int rows = query.RowCount();
    if (rows > 0)
        for (int i = 0; i < 3; ++i)
            bank.*kColumns[i].value = query.RowText(0, i).trimmed();
    query.Close();
    // No row at all also answers true, with bank left as the caller passed it.
    return rows <= 1;
}

} // namespace

bool ReadFirmsBank(const QString& databaseName, const QList<int>& codes, TFirmBank& bank)
{
    bank = TFirmBank();
    if (codes.isEmpty())
        return true;
    TLwQuery query(databaseName);
    return ReadBank(query, codes, bank, false);
}

bool FindBankByBik(const QString& databaseName, const QString& mfo, TFirmBank& bank)
{
    TLwQuery query(databaseName);
    // If the BIK occurs more than once, the row with the lowest ID is taken.
    RunQueryLines(&query, true,
                  {QStringLiteral("SELECT Name, MFO, Kabank"), QStringLiteral("FROM LwBank"),
                   QStringLiteral("WHERE MFO=") + SqlQuoteStr(mfo.trimmed()), QStringLiteral("ORDER BY ID"),
                   QStringLiteral("LIMIT 1")});
    if (query.IsEmpty())
        return false;
    bank.NameBank = query.RowText(0, 0).trimmed();
    bank.MFO = query.RowText(0, 1).trimmed();
    bank.Kabank = query.RowText(0, 2).trimmed();
    return true;
}

bool OfferBankValues(const TFirmBank& found, TFirmBank& own)
{
    struct Offer {
        QString TFirmBank::*value;
        const char* question;
        const char* caption;
    };
    bool taken = false;
    for (const Offer& o : {Offer{&TFirmBank::NameBank, "Наименование банка уже установлено! Заменить?", "Наименование"},
                           Offer{&TFirmBank::Kabank, "Кор. счет банка уже установлен! Заменить?", "Кор. счет"}}) {
        QString& mine = own.*o.value;
        const QString& theirs = found.*o.value;
        if (mine.trimmed().compare(theirs.trimmed(), Qt::CaseInsensitive) == 0)
            continue;
        // An empty own value is filled without asking. A found value that is empty also differs
        // from a filled one, so after Yes it clears it.
        if (!mine.trimmed().isEmpty()
            && Dialogs().MessageDlg(QString::fromUtf8(o.question), TMsgDlgType::Confirmation, mbYes | mbNo,
                                    QString::fromUtf8(o.caption))
                   != mrYes)
            continue;
        mine = theirs.trimmed();
        taken = true;
    }
    return taken;
}

TBankChangeCheck CheckBankChange(const TFirmBank& old, const TFirmBank& typed)
{
    bool any = false;
    bool differs = false;
    // With old "A", "1", "2" and typed "", "1", "" something is typed but nothing differs: Same.
    // Typing only the name "B" gives Ok.
    for (const BankColumn& c : kColumns) {
        any = any || !(typed.*c.value).trimmed().isEmpty();
        differs = differs || Differs(typed.*c.value, old.*c.value);
    }
    if (!any)
        return TBankChangeCheck::Empty;
    return differs ? TBankChangeCheck::Ok : TBankChangeCheck::Same;
}

QString BankChangeMessage(TBankChangeCheck check)
{
    switch (check) {
    case TBankChangeCheck::Empty:
        return QStringLiteral("Хотя бы одно поле должно быть заполнено");
    case TBankChangeCheck::Same:
        return QStringLiteral("Хотя бы одно поле должно отличаться от старого");
    default:
        return QString();
    }
}

void ChangeFirmsBank(const QString& databaseName, const QList<int>& codes, const TFirmBank& old, const TFirmBank& typed)
{
    const TBankChangeCheck check = CheckBankChange(old, typed);
    if (check != TBankChangeCheck::Ok)
        throw Exception(BankChangeMessage(check));
    if (codes.isEmpty())
        return;
    QStringList sets;
    // Since the check gave Ok, at least one column differs and the SET list is not empty.
    for (const BankColumn& c : kColumns)
        if (Differs(typed.*c.value, old.*c.value))
            sets.append(QLatin1String(c.column) + u'=' + SqlQuoteStr((typed.*c.value).trimmed()));
    TLwQuery query(databaseName);
    PgTransaction transaction(query.Database()->Connection());
    TFirmBank now;
    // The rows stay locked until the transaction ends, so nobody can change them between this
    // comparison and the UPDATE. The comparison is exact and the values just read are trimmed, so
    // old must come trimmed, as ReadFirmsBank gives it.
    if (!ReadBank(query, codes, now, true) || now != old)
        throw Exception(
            QStringLiteral("Банк выбранных фирм изменил другой пользователь. Откройте замену банка снова."));
    RunQueryLines(&query, false,
                  {QStringLiteral("UPDATE Firm SET ") + sets.join(u','),
                   QStringLiteral("WHERE code IN (") + CodeList(codes) + u')'});
    transaction.Commit();
}
