/*
 * Gathers everything a spreadsheet template needs for one tax card into a single structure. The
 * card's own row is read first, so a key without a card ends in an exception before any other
 * work; the disability certificate, the enterprise's parameters and the monthly figures from
 * TEsnIncLst follow. One query object serves both statements and is closed after each. Values
 * leave as name and value pairs in Params and as the parallel lists HdrFields and Hdr, which match
 * by position alone.
 */
#include "davoruz/cards/esncard2011.h"

#include "davoruz/core/inclst.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/runquery.h"
#include "libmain/settings/sqltstrings.h"
#include "platform/datetime.h"
#include "platform/exception.h"

namespace davoruz {

namespace {

// The form shows kopecks; a zero stays blank rather than "0,00".
QVariant EsnFormMoney(Currency sum)
{
    if (sum == Currency())
        return QString();
    const std::int64_t raw = sum.Raw();
    // Integer division cuts toward zero, so half a kopeck takes the sign of the sum and halves go
    // away from zero: raw 12350 gives 12400 / 100 * 100 = 12400, and raw -12350 gives -12400.
    const std::int64_t half = raw < 0 ? -50 : 50;
    return QVariant::fromValue(Currency::FromRaw((raw + half) / 100 * 100));
}

// A null date becomes an empty text, which is what a certificate without an end date shows in
// "iSrok".
QString EsnFormDate(const TLwField& field)
{
    return field.IsNull() ? QString() : field.AsDateTime().ToQDate().toString(QStringLiteral("dd.MM.yyyy"));
}

// The statement must contain the parameter :Key. The query is left open on its first row, if there
// is one, and closing it is the caller's task.
void OpenEsnCardQuery(TLwQuery& query, int cardKey, const QStringList& sql)
{
    query.SetSql(sql);
    query.SetParam(QStringLiteral("Key"), cardKey);
    RunQuery(&query, true);
}

} // namespace

// The position in this list, counted from 1, is the line number passed to EsnRowB. Changing the
// order would put right figures under wrong names.
const QStringList& EsnCard2011Prefixes()
{
    static const QStringList prefixes{QStringLiteral("Sum"),   QStringLiteral("NoTax"), QStringLiteral("MSum"),
                                      QStringLiteral("Base"),  QStringLiteral("BaseM"), QStringLiteral("BaseF"),
                                      QStringLiteral("Strah"), QStringLiteral("Nakop"), QStringLiteral("FOMS"),
                                      QStringLiteral("TFOMS"), QStringLiteral("FSS"),   QStringLiteral("Posob")};
    return prefixes;
}

TEsnCard2011Form BuildEsnCard2011Form(int cardKey, const TSqlTStrings& pars)
{
    TEsnCard2011Form form;
    // The card's columns under the names the template's tags use.
    static const char* const hdrColumns[] = {"CardNum", "iYear",       "Inn",      "StNom",       "iFamily",
                                             "iName",   "iPatronymic", "DocNum",   "BirthDay",    "Rajon",
                                             "City",    "NasPunkt",    "Street",   "BldNum",      "KorpNum",
                                             "AprNum",  "Post",        "PostDate", "PostAddress", "Sex"};
    QStringList select;
    for (const char* column : hdrColumns) {
        const QString name = QString::fromLatin1(column);
        form.HdrFields << name;
        // The post is shown by its name from the joined reference book r1; the other columns come
        // from the card itself. The outer join keeps a card whose post code is empty or unknown.
        select << (name == QStringLiteral("Post") ? QStringLiteral("r1.Name") : QStringLiteral("c.") + name);
    }
    TLwQuery query;
    OpenEsnCardQuery(query, cardKey,
                     {QStringLiteral("SELECT ") + select.join(u','), QStringLiteral("FROM IncCards c"),
                      QStringLiteral("LEFT OUTER JOIN RefWithC r1 ON r1.Code=c.PostCode"),
                      QStringLiteral("WHERE c.CardKey=:Key")});
    if (query.Eof())
        throw Exception(QStringLiteral("Налоговая карточка не найдена"));
    // Field positions equal positions in HdrFields because one loop filled both the name list and
    // the select list.
    for (int column = 0; column < form.HdrFields.size(); ++column)
        form.Hdr << query.Field(column).Value();
    query.Close();

    QString country = pars.GetValue(QStringLiteral("Гражданство (код страны) по умолчанию")).trimmed();
    if (country.isEmpty())
        country = QStringLiteral("643");

    // The earliest certificate in force in the card's year; one without an
    // end date is in force until it is replaced, as the contribution
    // calculations count it.
    OpenEsnCardQuery(query, cardKey,
                     {QStringLiteral("SELECT inv.Num, inv.Dat, inv.Srok"), QStringLiteral("FROM IncInvSprav inv"),
                      QStringLiteral("JOIN IncCards c ON c.CardKey=inv.CardCode"),
                      QStringLiteral("WHERE inv.CardCode=:Key AND EXTRACT(YEAR FROM inv.Dat)<=c.iYear"),
                      QStringLiteral("  AND COALESCE(EXTRACT(YEAR FROM inv.Srok), c.iYear)>=c.iYear"),
                      QStringLiteral("ORDER BY inv.Dat, inv.ID LIMIT 1")});
    // For a card of 2011, a certificate of 2010 without an end date counts (COALESCE gives 2011),
    // while one that ended in 2010 does not. Of several, the lowest date wins, then the lowest ID.
    const bool certificate = !query.Eof();
    form.Params << qMakePair(QStringLiteral("inum"),
                             QVariant(certificate ? query.FieldByName(QStringLiteral("Num")).AsString() : QString()))
                << qMakePair(QStringLiteral("iDat"),
                             QVariant(certificate ? EsnFormDate(query.FieldByName(QStringLiteral("Dat"))) : QString()))
                << qMakePair(
                       QStringLiteral("iSrok"),
                       QVariant(certificate ? EsnFormDate(query.FieldByName(QStringLiteral("Srok"))) : QString()));
    query.Close();

    form.Params << qMakePair(QStringLiteral("Firm"), QVariant(pars.GetValue(QStringLiteral("Название полное"))))
                << qMakePair(QStringLiteral("INN"), QVariant(pars.GetValue(QStringLiteral("Инн"))))
                << qMakePair(QStringLiteral("KPP"),
                             QVariant(pars.GetValue(QStringLiteral("Код причины постановки на учет"))))
                << qMakePair(QStringLiteral("Country"), QVariant(country))
                << qMakePair(QStringLiteral("GlBuh"), QVariant(pars.GetValue(QStringLiteral("Главный бухгалтер"))));

    TEsnIncLst list;
    // The source and the branch filter are set before SetCard, so that the card is read with them.
    list.SourceMode = kSourceBoth;
    list.RegFilter = 0;
    if (!list.SetCard(cardKey))
        throw Exception(QStringLiteral("Строки налоговой карточки не прочитаны"));
    const QStringList& prefixes = EsnCard2011Prefixes();
    for (int month = 1; month <= 12; ++month)
        for (int line = 1; line <= prefixes.size(); ++line) {
            const QString name = prefixes.at(line - 1) + QString::number(month);
            form.Params << qMakePair(name, EsnFormMoney(list.EsnRowB(line, month)))
                        << qMakePair(u'Y' + name, EsnFormMoney(list.EsnRowB(line, month, true)));
        }
    return form;
}

} // namespace davoruz
