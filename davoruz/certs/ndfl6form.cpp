/*
 * Turns the enterprise parameters and the return's monthly records into the texts the form's boxes
 * show. BuildNdfl6Form fills one parameter list, sending amounts through FormatNdfl6Amount and the
 * phone through AddPhoneParams, then adds a row for each payment. Totals and payments come from
 * two separate reads, which must get the same period, year and branch.
 */
#include "davoruz/certs/ndfl6form.h"

#include "davoruz/core/incmoney.h"
#include "davoruz/xml/ndfl6data.h"
#include "davoruz/xml/taxparams.h"

namespace {

QString Ndfl6FormDate(const TDateTime& date)
{
    // A payment line may carry no date; its zero date becomes an empty text.
    return date.IsZero() ? QString() : date.ToQDate().toString(QStringLiteral("dd.MM.yyyy"));
}

} // namespace

QString FormatNdfl6Amount(Currency amount, bool withKopecks)
{
    const std::int64_t raw = amount.Raw();
    // The division cuts toward zero, so 1234.56 gives 1234 when the kopecks follow; without them
    // it is rounded first and gives 1235.
    const std::int64_t roubles = withKopecks ? raw / Currency::kScale : RoundToRoubles(amount).Raw() / Currency::kScale;
    QString text = roubles == 0 && raw >= 0 ? QStringLiteral("-") : QString::number(roubles);
    // A whole part of 0 has no sign of its own, so -0.40 would lose its minus here.
    if (raw < 0 && roubles == 0)
        text = QStringLiteral("-0");
    text = text.leftJustified(15, u'-');
    if (!withKopecks)
        return text;
    if (raw < 0)
        return text + QStringLiteral(".00");
    // 1234.56 ends as "1234", eleven dashes and ".56": 18 characters, the width BuildNdfl6Form
    // gives Dox and Ded. A single digit gets a leading zero, 5 kopecks being "05".
    const int kopecks = int((raw % Currency::kScale) / 100);
    return text + u'.' + QStringLiteral("%1").arg(kopecks, 2, 10, QLatin1Char('0'));
}

void AddPhoneParams(TNdfl6Params& params, const QString& phone)
{
    const int length = int(phone.size());
    for (int i = 0; i < 21; ++i) {
        // With 11 characters box 14 takes position 10 and box 4 position 0; boxes 0 to 3 fall
        // below 0 and get "0". Of a phone longer than 15 characters only the last 15 are shown,
        // and an empty one leaves all 21 boxes empty.
        const int position = i + length - 15; // from 0
        QString value;
        if (length > 0 && position < length)
            value = position >= 0 ? QString(phone.at(position)) : QStringLiteral("0");
        params.append({QStringLiteral("Phone") + QString::number(i), value});
    }
}

TNdfl6Form BuildNdfl6Form(int period, int year, int reg, const TSqlTStrings& pars)
{
    TNdfl6Form form;
    TNdfl6Params& p = form.Params;
    const auto value = [&pars](const QString& name) { return EnterpriseValue(pars, name); };
    AddCharParams(p, QStringLiteral("OtPer"), Ndfl6PeriodCode(period), 2, true);
    AddCharParams(p, QStringLiteral("YearChar"), QString::number(year), 4, true);
    AddCharParams(p, QStringLiteral("InnChar"), value(kParInn), 12, true);
    AddCharParams(p, QStringLiteral("KppChar"), value(kParKpp), 9, true);
    AddCharParams(p, QStringLiteral("GNI"), value(kParGni), 4, true);
    AddCharParams(p, QStringLiteral("212"), value(kParRegion), 3, true);
    AddCharParams(p, QStringLiteral("Name"), value(kParFullName), 160, false);
    const TNdfl6Fio fio = SplitFio(value(kParSenderFio));
    AddCharParams(p, QStringLiteral("Fam"), fio.Family, 20, false);
    AddCharParams(p, QStringLiteral("Nam"), fio.Name, 20, false);
    AddCharParams(p, QStringLiteral("Otc"), fio.Patronymic, 20, false);
    AddPhoneParams(p, value(kParPhone));
    AddCharParams(p, QStringLiteral("OKTMO"), value(kParOktmo), 11, true);
    const TNdfl6Totals totals = ReadNdfl6Totals(period, year, reg);
    AddCharParams(p, QStringLiteral("TaxU"), FormatNdfl6Amount(totals.TaxWithheld, false), 15, true);
    AddCharParams(p, QStringLiteral("Cnt"), QString::number(totals.Cnt), 7, true);
    AddCharParams(p, QStringLiteral("Kor"), QString::number(totals.Korr), 3, true);
    AddCharParams(p, QStringLiteral("Dox"), FormatNdfl6Amount(totals.SumDox, true), 18, true);
    AddCharParams(p, QStringLiteral("Ded"), FormatNdfl6Amount(totals.SumDed, true), 18, true);
    AddCharParams(p, QStringLiteral("Tax"), FormatNdfl6Amount(totals.SumTax, false), 15, true);
    for (const char* empty : {"FixAv", "Dne", "DVz"})
        AddCharParams(p, QString::fromLatin1(empty), QString(), 15, false);
    // The two names go in whole, as one parameter each, not split into boxes.
    p.append({QStringLiteral("BossFIO"), value(QStringLiteral("Руководитель"))});
    p.append({QStringLiteral("BuhFIO"), value(QStringLiteral("Главный бухгалтер"))});

    // The rows below list their values in this order, so a change here needs the same change
    // there.
    form.Fields = {QStringLiteral("DateDox"), QStringLiteral("DateUd"), QStringLiteral("DatePer"),
                   QStringLiteral("SumDox"), QStringLiteral("SumTax")};
    for (const TNdfl6Payment& payment : ReadNdfl6Payments(period, year, reg))
        form.Rows.append({Ndfl6FormDate(payment.DateDox), Ndfl6FormDate(payment.DateUd), Ndfl6FormDate(payment.DatePer),
                          FormatNdfl6Amount(payment.SumDox, true), FormatNdfl6Amount(payment.SumTax, false)});
    return form;
}
