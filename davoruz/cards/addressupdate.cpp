/*
 * Reads recipients from a tax office XML file and copies their addresses into the matching income
 * cards. The reader stores each address as a list of values placed by attribute, and the updater
 * walks the same positions to find the card column for each value. Cards are selected and locked
 * in one transaction, compared part by part, and written only where something differs. A second
 * query object does the lookups and writes while the first is still stepping through the cards.
 */
#include "davoruz/cards/addressupdate.h"

#include "davoruz/cards/cardlistchecks.h"
#include "davoruz/cards/cardsql.h"
#include "davoruz/core/cardaddress.h"
#include "davoruz/xml/govxmlreader.h"
#include "libmain/db/lwdatabase.h"
#include "libmain/db/lwdatabaselist.h"
#include "libmain/util/sqltext.h"
#include "platform/pg/pgconnection.h"

namespace {

// These four columns hold names and go through ClassifierSpelling; the index, region code, house,
// building and flat numbers are copied as given.
bool IsAddressName(const QString& column)
{
    return column == u"Rajon" || column == u"City" || column == u"NasPunkt" || column == u"Street";
}

} // namespace

// Paired by position with TaxOfficeAddressColumns: entry 4, "НаселПункт", goes to NasPunkt. An
// entry added or moved in one list must be added or moved in the other.
const QStringList& TaxOfficeAddressAttributes()
{
    static const QStringList names{QStringLiteral("Индекс"), QStringLiteral("КодРегион"),  QStringLiteral("Район"),
                                   QStringLiteral("Город"),  QStringLiteral("НаселПункт"), QStringLiteral("Улица"),
                                   QStringLiteral("Дом"),    QStringLiteral("Корпус"),     QStringLiteral("Кварт")};
    return names;
}

const QStringList& TaxOfficeAddressColumns()
{
    static const QStringList columns{QStringLiteral("Ind"),    QStringLiteral("RegCode"),  QStringLiteral("Rajon"),
                                     QStringLiteral("City"),   QStringLiteral("NasPunkt"), QStringLiteral("Street"),
                                     QStringLiteral("BldNum"), QStringLiteral("KorpNum"),  QStringLiteral("AprNum")};
    return columns;
}

QList<TTaxOfficeRecipient> ReadTaxOfficeRecipients(const QString& path)
{
    // The nodes below are raw pointers into this tree, so root must outlive the loop.
    const std::shared_ptr<TXmlNode> root = ReadGovXml(path);
    QList<TTaxOfficeRecipient> recipients;
    for (const TXmlNode* person : root->Descendants(QStringLiteral("ПолучДох"))) {
        const TXmlNode* names = person->First(QStringLiteral("ФИО"));
        const TXmlNode* document = person->First(QStringLiteral("УдЛичнФЛ"));
        if (!names || !document)
            continue;
        TTaxOfficeRecipient r;
        r.Family = names->Attr(QStringLiteral("Фамилия"));
        r.Name = names->Attr(QStringLiteral("Имя"));
        r.Patronymic = names->Attr(QStringLiteral("Отчество"));
        r.DocNum = document->Attr(QStringLiteral("СерНомДок"));
        // Without this element Address stays an empty list, so HasAddress must be tested before
        // indexing into it.
        if (const TXmlNode* address = person->First(QStringLiteral("АдрМЖРФ"))) {
            r.HasAddress = true;
            // A value is appended even for a missing attribute, which keeps the positions aligned
            // with the columns.
            for (const QString& attribute : TaxOfficeAddressAttributes())
                r.Address << (address->Has(attribute) ? address->Attr(attribute) : QString());
        }
        recipients.append(r);
    }
    return recipients;
}

QStringList UpdateAddressesFromTaxOffice(const QList<int>& cardKeys, const QList<TTaxOfficeRecipient>& recipients)
{
    QStringList changed;
    TLwDatabase* database = CurDatabase();
    if (cardKeys.isEmpty() || !database)
        return changed;
    const QStringList& columns = TaxOfficeAddressColumns();
    PgTransaction transaction(database->Connection());
    TLwQuery cards;
    TLwQuery work;
    // COALESCE turns NULL names and document numbers into empty strings, so they can equal an
    // empty value from the file. FOR UPDATE holds the rows until the transaction ends, so no one
    // else changes a card between the comparison and the write. A key repeated in cardKeys still
    // yields its card once.
    cards.SetSql({QStringLiteral("SELECT CardKey,COALESCE(iFamily,''),COALESCE(iName,''),COALESCE(iPatronymic,''),"
                                 "COALESCE(DocNum,''),")
                      + columns.join(u','),
                  QStringLiteral("FROM IncCards WHERE CardKey = ANY(") + SqlIntArrayText(cardKeys)
                      + QStringLiteral(") ORDER BY CardNum,CardKey FOR UPDATE")});
    RunQuery(&cards, true);
    for (; !cards.Eof(); cards.Next()) {
        const QString family = cards.Field(1).AsString();
        const QString name = cards.Field(2).AsString();
        const QString patronymic = cards.Field(3).AsString();
        const QString docNum = cards.Field(4).AsString();
        // The first recipient of the person counts, with or without an address.
        const TTaxOfficeRecipient* person = nullptr;
        for (const TTaxOfficeRecipient& r : recipients)
            if (r.Family == family && r.Name == name && r.Patronymic == patronymic && r.DocNum == docNum) {
                person = &r;
                break;
            }
        // This also guards the indexing below, since a recipient without an address has no
        // entries.
        if (!person || !person->HasAddress)
            continue;
        QStringList sets;
        for (int i = 0; i < columns.size(); ++i) {
            const QString& given = person->Address.at(i);
            // A part the file does not hold is not the tax office's word on it.
            if (given.isNull())
                continue;
            const QString value = IsAddressName(columns.at(i)) ? ClassifierSpelling(work, given) : given;
            // Five columns precede the address in the SELECT, so City, at i = 3, is field 8. The
            // comparison uses the classifier's spelling, so a name that differs only before that
            // conversion causes no update.
            if (value != cards.Field(5 + i).AsString())
                sets << columns.at(i) + u'=' + SqlStr(value);
        }
        if (sets.isEmpty())
            continue;
        const QString key = SqlInt(cards.Field(0).AsInteger());
        CardsExec(work,
                  {QStringLiteral("UPDATE IncCards SET ") + sets.join(u',') + QStringLiteral(" WHERE CardKey=") + key});
        // Runs after the UPDATE because the postal address is rebuilt from the parts just stored.
        RecomposeCardPostAddresses(work, {cards.Field(0).AsInteger()});
        changed << QStringList{family, name, patronymic}.join(u' ').trimmed();
    }
    cards.Close();
    transaction.Commit();
    return changed;
}
