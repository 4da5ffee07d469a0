/*
 * Turns one ZpReeFss record into the named cell values of the printed benefit application.
 * BuildFssApplication writes the fund's lines first, then reads the record, then the tax card of
 * the record's calculation year, and stops early when either is not found. TRow hides NULLs and
 * column types from the form code, the text helpers shape dates, digits and amounts, and the two
 * cell functions spread each text over the boxes. Composite fields are joined into one string
 * beforehand, so the widths of their parts decide which box each part lands in.
 */
#include "payroll/absence/fssapplication.h"

#include "libmain/db/lwdatabase.h"
#include "libmain/db/lwdatabaselist.h"
#include "payroll/defs/zpmainlists.h"
#include "payroll/refs/cousqltstrings.h"
#include "platform/currency.h"
#include "platform/datetime.h"
#include "platform/pg/pgconnection.h"
#include "platform/variant.h"

#include <QDate>
#include <QHash>

namespace {

// Five lines of 27 cells show at most 135 characters of the fund's name; the rest is cut.
constexpr int kFssLineCells = 27;

// One row of a result by column name (the server's lower case).
class TRow {
public:
    TRow() = default;
    // Copies the first row's values, so the object does not depend on the result afterwards. An
    // empty result leaves found_ false and every lookup null.
    TRow(const PgResult& result)
    {
        if (result.RowCount() == 0)
            return;
        found_ = true;
        for (int c = 0; c < result.ColumnCount(); ++c)
            values_.insert(result.ColumnName(c).toLower(), result.ValueAt(0, c));
    }
    bool Found() const { return found_; }
    // A column that is not in the result reads as null, just like a stored NULL, so a misspelt
    // name shows up as an empty field and raises no error.
    QVariant Value(const char* name) const { return values_.value(QString::fromLatin1(name).toLower()); }
    QString Text(const char* name) const
    {
        const QVariant v = Value(name);
        return v.isNull() ? QString() : v.toString();
    }
    int Int(const char* name) const { return Value(name).toInt(); }
    TDateTime Date(const char* name) const
    {
        const QVariant v = Value(name);
        return v.isNull() ? TDateTime() : VarToDateTime(v);
    }
    // NULL counts as zero. A value that already is Currency is taken exactly; other numeric types
    // pass through a double and are rounded.
    Currency Money(const char* name) const
    {
        const QVariant v = Value(name);
        if (v.isNull())
            return Currency();
        if (v.userType() == qMetaTypeId<Currency>())
            return v.value<Currency>();
        return Currency::FromDoubleRounded(VarToNumber(v));
    }

private:
    bool found_ = false;
    QHash<QString, QVariant> values_;
};

PgConnection& Connection()
{
    return CurDatabase()->Connection();
}

// An empty date gives empty text: a form that says 30.12.1899 for a date
// nobody entered misleads the fund.
QString DateText(TDateTime d, bool fullYear)
{
    if (d.IsZero())
        return QString();
    return d.ToQDate().toString(fullYear ? QStringLiteral("ddMMyyyy") : QStringLiteral("ddMMyy"));
}

QString Digits(const QString& text)
{
    QString out;
    for (const QChar c : text)
        if (c.isDigit())
            out += c;
    return out;
}

QString LettersAndDigits(const QString& text)
{
    QString out;
    for (const QChar c : text)
        if (c.isLetterOrNumber())
            out += c;
    return out;
}

// Drops plain spaces anywhere in the text, not just at its ends, because each one would use up a
// cell of the form.
QString WithoutBlanks(QString text)
{
    text.remove(u' ');
    return text;
}

// A positive amount as whole kopecks, else nothing.
QString Kopecks(Currency amount)
{
    if (amount.Raw() <= 0)
        return QString();
    // Raw counts hundredths of a kopeck, and adding 50 before the division rounds to the nearest
    // one: a raw 1234567 gives 12346 kopecks.
    return QString::number((amount.Raw() + 50) / 100);
}

// The third and fourth characters of a year.
QString YearTail(int year)
{
    // 2023 gives "23".
    return QString::number(year).mid(2, 2);
}

} // namespace

// Exactly as many entries as cells are appended whatever the value's length: "AB" over 4 cells
// gives base0 "A", base1 "B" and empty base2 and base3.
void AddCellParams(TCellParams& params, const QString& base, const QString& value, int cells)
{
    for (int k = 0; k < cells; ++k)
        params.append({base + QString::number(k), k < value.size() ? QString(value.at(k)) : QString()});
}

void AddRightCellParams(TCellParams& params, const QString& base, const QString& value, int cells)
{
    // "123" in 5 cells starts at cell 2. A value longer than the row makes the start negative:
    // with 11 characters in 10 cells it is -1, so cell 0 takes the second character and the first
    // is lost.
    const int start = cells - int(value.size()); // the cell of the value's first character
    for (int k = 0; k < cells; ++k) {
        const int i = k - start;
        params.append({base + QString::number(k), i >= 0 && i < value.size() ? QString(value.at(i)) : QString()});
    }
}

TFssApplicationOrg TFssApplicationOrg::Current()
{
    TFssApplicationOrg org;
    if (const TCouSqlTStrings* list = ZpMainParsList()) {
        org.FssOrgan = list->GetValue(QStringLiteral("Наименование территориального органа страховщика"));
        org.FirmName = list->GetValue(QStringLiteral("Название организации"));
    }
    return org;
}

QString FssApplicationNoCardMessage(int year)
{
    return QStringLiteral("Нет налоговой карточки работника за %1 год").arg(year);
}

// Callers must look at Found and HasCard before printing, since an early return still carries the
// fund's lines in Params.
TFssApplication BuildFssApplication(int recordId, const TFssApplicationOrg& org)
{
    TFssApplication app;
    TCellParams& p = app.Params;
    const auto cells = [&p](const char* base, const QString& value, int count) {
        AddCellParams(p, QString::fromLatin1(base), value, count);
    };
    const auto right = [&p](const char* base, const QString& value, int count) {
        AddRightCellParams(p, QString::fromLatin1(base), value, count);
    };
    const auto one = [&p](const char* name, const QString& value) { p.append({QString::fromLatin1(name), value}); };

    // The fund's office over five lines of the form.
    for (int n = 1; n <= 5; ++n)
        AddCellParams(p, QStringLiteral("Fss%1").arg(n), org.FssOrgan.mid((n - 1) * kFssLineCells, kFssLineCells),
                      kFssLineCells);

    const TRow rec(Connection().ExecParams(QStringLiteral("SELECT * FROM ZpReeFss WHERE Id=$1"), {recordId}));
    if (!rec.Found())
        return app;
    app.Found = true;
    app.Year = rec.Date("CalcMY").ToQDate().year();
    // The record names the person by MainSpr and MainCode. If several cards exist for the year,
    // the one with the lowest CardKey is used.
    const TRow card(Connection().ExecParams(
        QStringLiteral("SELECT * FROM IncCards WHERE MainSpr=$1 AND MainCode=$2 AND iYear=$3 ORDER BY CardKey LIMIT 1"),
        {rec.Int("MainSpr"), rec.Int("MainCode"), app.Year}));
    if (!card.Found())
        return app;
    app.HasCard = true;

    const int kind = rec.Int("Doc_Type");
    const bool owner = rec.Int("Owner_Flag") != 0;
    // The recipient is the insured person when Owner_Flag is set, with the names from the tax
    // card; otherwise the record's second set of names is used.
    cells("Family", owner ? card.Text("iFamily") : rec.Text("SurName2"), 27);
    cells("Name", owner ? card.Text("iName") : rec.Text("Name2"), 27);
    cells("Otc", owner ? card.Text("iPatronymic") : rec.Text("Patronimic2"), 27);
    one("Doc_Type", QString::number(kind));
    // Exactly one of the two payment marks gets its X.
    const bool bank = rec.Int("Payment_Type") != 0;
    one("IsBank", bank ? QStringLiteral("X") : QString());
    one("IsKass", bank ? QString() : QStringLiteral("X"));
    cells("Bank", rec.Text("Account_Name"), 78);
    cells("Acc", rec.Text("Account"), 20);
    cells("Bic", rec.Text("Account_Bic"), 9);
    cells("iFamily", card.Text("iFamily"), 36);
    cells("iName", card.Text("iName"), 36);
    cells("iOtc", card.Text("iPatronymic"), 36);
    cells("BirthDay", DateText(card.Date("BirthDay"), true), 8);
    const QString docNum = WithoutBlanks(card.Text("DocNum").trimmed());
    // The mark takes the first of the 11 cells, which leaves ten for the document number.
    cells("Pasp", QStringLiteral("X") + docNum, 11);
    // Without a document number its date is left out too.
    cells("DatePasp", docNum.isEmpty() ? QString() : DateText(card.Date("DocDate"), true), 8);
    cells("DocDistr", card.Text("DocDistr"), 75);
    cells("Ind", card.Text("Ind"), 6);
    QString region;
    // The card holds a region code while the form shows a name, so the name is looked up in the
    // address directory; an unknown code leaves the cells empty.
    if (!card.Text("RegCode").isEmpty()) {
        const PgResult r = Connection().ExecParams(
            QStringLiteral(
                "SELECT Reg.Name FROM LwKlAdr Reg WHERE Reg.Type=1 AND Reg.GNINMB=$1 ORDER BY Reg.Name LIMIT 1"),
            {card.Text("RegCode")});
        if (r.RowCount() > 0)
            region = r.TextAt(0, 0);
    }
    cells("Region", region, 17);
    cells("Rajon", card.Text("Rajon"), 17);
    cells("City", card.Text("City") + card.Text("NasPunkt"), 34);
    cells("Street", card.Text("Street"), 37);
    cells("BldNum", card.Text("BldNum"), 8);
    cells("KorpNum", card.Text("KorpNum"), 3);
    cells("AprNum", card.Text("AprNum"), 6);
    // Right alignment drops a leading country digit: "+7 (900) 123-45-67" becomes 79001234567, and
    // the ten cells show 9001234567.
    right("Phone", Digits(card.Text("Phone")), 10);

    const TDateTime lnDate = rec.Date("Ln_Date");
    // The certificate goes to one of two places on the form, never to both, and to neither when it
    // has no date.
    const bool taken = kind == 2 && !lnDate.IsZero(); // the certificate taken over from pregnancy leave
    cells("LnBerem", taken ? rec.Text("Ln_Code") : QString(), 12);
    cells("LnDateBerem", taken ? DateText(lnDate, false) : QString(), 6);
    const bool own = !taken && !lnDate.IsZero();
    cells("Ln", own ? rec.Text("Ln_Code") : QString(), 12);
    cells("LnDate", own ? DateText(lnDate, false) : QString(), 6);
    // Both the flag and the reference number are needed; the flag alone prints nothing.
    const bool week12 = rec.Int("Pregn12W_Flag") >= 1 && !rec.Text("REF_12WEEK_NO").isEmpty();
    cells("Spr12", week12 ? rec.Text("REF_12WEEK_NO") : QString(), 11);
    cells("SprDate12", week12 ? DateText(rec.Date("REF_12WEEK_DT"), false) : QString(), 6);

    QString ref24;
    if (kind == 4) {
        // The first three cells are tick boxes, one for each reference type, so the blanks around
        // the X matter. Six date digits and up to ten characters of the number fill the rest of
        // the 19 cells: type 25 of 05.03.2024 with number 123 gives " X 050324123".
        switch (rec.Int("REF_TYPE")) {
        case 24:
            ref24 = QStringLiteral("X  ");
            break;
        case 25:
            ref24 = QStringLiteral(" X ");
            break;
        case 26:
            ref24 = QStringLiteral("  X");
            break;
        default:
            break;
        }
        if (!ref24.isEmpty())
            ref24 += DateText(rec.Date("REF_24_DT"), false) + rec.Text("REF_24_NO");
    }
    cells("REF_24_", ref24, 19);
    // Eight date digits leave 13 of the 21 cells for the certificate number, whose punctuation is
    // dropped: "I-AB 123" becomes "IAB123".
    const QString birth =
        rec.Date("CERT_BR").IsZero()
            ? QString()
            : WithoutBlanks(DateText(rec.Date("CERT_BR"), true) + LettersAndDigits(rec.Text("CERT_NO")));
    const QString otherBirth = rec.Date("O_CERT_DT").IsZero()
                                   ? QString()
                                   : DateText(rec.Date("O_CERT_DT"), true) + rec.Text("O_CERT_NO").trimmed();
    // The same two texts serve both kinds: kind 4 prints them in BR and OBR, kind 5 in BRU and
    // OBRU, and other kinds leave all four empty.
    cells("BR", kind == 4 ? birth : QString(), 21);
    cells("OBR", kind == 4 ? otherBirth : QString(), 20);
    const TDateTime otherDt = rec.Date("Ref_NPay_Other_Dt");
    cells("NPay_Other",
          kind == 4 && !otherDt.IsZero() ? DateText(otherDt, false) + rec.Text("Ref_NPay_Other_No").trimmed()
                                         : QString(),
          18);
    cells("BRU", kind == 5 ? birth : QString(), 21);
    // The form has 19 cells for it whatever the kind.
    cells("OBRU", kind == 5 ? otherBirth : QString(), 19);
    cells("OTHER_CHILD_FLAG_BR", rec.Int("OTHER_CHILD_FLAG_BR") >= 1 ? QStringLiteral("X") : QString(), 1);
    cells("OTHER_CHILD_FLAG_DT", rec.Int("OTHER_CHILD_FLAG_DT") >= 1 ? QStringLiteral("X") : QString(), 1);
    cells("Snils", Digits(card.Text("StNom")), 11);
    cells("INN", card.Text("Inn"), 12);
    // The mark and four two-digit years make nine characters, each old year followed by its
    // replacement. Replacing 2020 by 2018 and 2021 by 2019 gives "X20182119".
    cells("God",
          rec.Int("Year_Change_Flag") != 0
              ? QStringLiteral("X") + YearTail(rec.Int("Year1_Old")) + YearTail(rec.Int("Year1"))
                    + YearTail(rec.Int("Year2_Old")) + YearTail(rec.Int("Year2"))
              : QString(),
          9);
    cells("Calc_Method", rec.Int("Calc_Method") == 0 ? QStringLiteral("X") : QString(), 1);
    const TDateTime mhStart = rec.Date("Calc_Mh_Period_Start");
    const TDateTime mhEnd = rec.Date("Calc_Mh_Period_Finish");
    // Both ends must be present, since the two six-digit dates share one run of 12 cells and a
    // single one could not be told apart.
    cells("Mh", !mhStart.IsZero() && !mhEnd.IsZero() ? DateText(mhStart, false) + DateText(mhEnd, false) : QString(),
          12);
    // NULL prints nothing, while a stored 0 prints "0".
    right("md", rec.Value("Base_Calc_Days").isNull() ? QString() : QString::number(rec.Int("Base_Calc_Days")), 3);
    right("Avg", Kopecks(rec.Money("Base_Avg_Sal")), 10);
    right("Role_Wage", Kopecks(rec.Money("Role_Wage")), 9);
    const TDateTime ordDt = rec.Date("HOLID_ORD_DT");
    cells("HOLID_ORD", ordDt.IsZero() ? QString() : DateText(ordDt, false) + rec.Text("HOLID_ORD_NO"), 16);
    const TDateTime holSt = rec.Date("HOLID_DT_ST");
    cells("HOLID_DT", holSt.IsZero() ? QString() : DateText(holSt, false) + DateText(rec.Date("HOLID_DT_FN"), false),
          12);
    // Kinds 7 and above leave the employer's cells empty. For the others the mark takes the first
    // cell and leaves 81 for the name.
    cells("Firm", kind < 7 ? QStringLiteral("X") + org.FirmName : QString(), 82);
    cells("Doc_Dt1", DateText(rec.Date("Doc_Dt1"), false), 6);

    const TDateTime fatherDt = rec.Date("Ref_NPay_Father_Dt");
    const TDateTime motherDt = rec.Date("Ref_NPay_Mother_Dt");
    const QString father = DateText(fatherDt, false) + rec.Text("Ref_NPay_Father_No");
    const QString mother = DateText(motherDt, false) + rec.Text("Ref_NPay_Mother_No");
    QString npayFather, npayMother;
    // The first three cells are tick boxes: father only, mother only, both parents. The first row
    // of cells holds whichever single reference exists; the second is used only when both do, for
    // the mother's. The widths follow from this: 3 + 6 + 11 = 20 and 6 + 11 = 17.
    if (!fatherDt.IsZero() && !motherDt.IsZero()) {
        npayFather = QStringLiteral("  X") + father;
        npayMother = mother;
    } else if (!fatherDt.IsZero()) {
        npayFather = QStringLiteral("X  ") + father;
    } else if (!motherDt.IsZero()) {
        npayFather = QStringLiteral(" X ") + mother;
    }
    cells("NPay_Father", npayFather, 20);
    cells("NPay_Mother", npayMother, 17);
    return app;
}
