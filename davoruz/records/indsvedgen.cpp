#include "davoruz/records/indsvedgen.h"

#include "davoruz/cards/cardsql.h"
#include "davoruz/core/incsettings.h"
#include "davoruz/records/indsvedcalc.h"
#include "davoruz/records/indsvedpacks.h"
#include "davoruz/records/pfrsettings.h"
#include "libmain/db/lwdatabase.h"
#include "libmain/db/lwdatabaselist.h"
#include "libmain/db/queryutils.h"
#include "libmain/util/numbers.h"
#include "libmain/util/sqltext.h"
#include "platform/datetime.h"
#include "platform/exception.h"
#include "platform/pg/pgconnection.h"

#include <QHash>

#include <algorithm>
#include <limits>
#include <optional>

namespace {

// Rows of one insert statement: a pass of thousands of cards goes to the
// server in a few statements instead of one per card.
constexpr int kRowsPerInsert = 500;

struct TGenCard {
    int Key = 0;
    QString CardNum;
    QString Family;
    QString Name;
    QString Patronymic;
    QString StNom;
    QString Inn;
    QDate Beg;
    QDate End;
    QString Address;
};

struct TGenSums {
    Currency Str;   // 18 over the period
    Currency Nak;   // 19 over the period
    Currency All;   // 01 over the period
    Currency Base;  // 08 over the period
    Currency Att;   // 15 over the period
    Currency AllG;  // 01 from the start of the year
    Currency BaseG; // 08 from the start of the year
    Currency AttG;  // 15 from the start of the year
};

// A month's sums by code; a code without lines in the month has no sum
// (empty, not 0).
struct TGenMonth {
    std::optional<Currency> Base; // 08
    std::optional<Currency> Prev; // 16
    std::optional<Currency> All;  // 01
    std::optional<Currency> Att;  // 15
};

// What one card's record comes to.
struct TGenRecord {
    const TGenCard* Card = nullptr;
    int PackNum = 0;
    int Num = 0;
    int PackType = 0;
    QDate Beg;
    QDate End;
    TGenSums Sums;
    TRecordDays Days;
};

QString RecIntArray(const QList<int>& values)
{
    QStringList texts;
    texts.reserve(values.size());
    for (int value : values)
        texts.append(QString::number(value));
    return SqlQuoteStr(u'{' + texts.join(u',') + u'}') + QStringLiteral("::int[]");
}

QDate RecFieldDate(const TLwField& field)
{
    return field.IsNull() ? QDate() : field.AsDateTime().ToQDate();
}

QString RecSqlDate(const QDate& date)
{
    return date.isValid() ? SqlDate(TDateTime::FromQDate(date)) : QStringLiteral("NULL");
}

QString RecMoney(const Currency& value)
{
    return FormatDisplayNumber(QStringLiteral("#,##0.00"), value.ToDouble());
}

QString MonthRange(const TIndSvedParams& params)
{
    return QString::number(params.FirstDay.month()) + QStringLiteral(" AND ") + QString::number(params.LastDay.month());
}

// The cards with their addresses; the region of a card without a region code
// is the enterprise's.
QHash<int, TGenCard> ReadCards(TLwQuery& query, const QString& keys)
{
    const TIncSqlTStrings* enterprise = CurrentEnterprisePars();
    const QString ownRegion = enterprise ? enterprise->GetValue(QStringLiteral("Наименование региона")) : QString();
    query.SetSql({QStringLiteral("SELECT c.CardKey, c.CardNum, c.iFamily, c.iName, c.iPatronymic, c.StNom,"),
                  QStringLiteral("  c.BegDate, c.EndDate, c.CntrCode, c.Ind, COALESCE(c.RegCode,''),"),
                  QStringLiteral("  (SELECT k.Name FROM LwKlAdr k WHERE k.Type=1 AND k.GNINMB=c.RegCode"),
                  QStringLiteral("   ORDER BY k.Name LIMIT 1),"),
                  QStringLiteral("  c.Rajon, c.City, c.NasPunkt, c.Street, c.BldNum, c.KorpNum, c.AprNum, c.Inn"),
                  QStringLiteral("FROM IncCards c WHERE c.CardKey = ANY(") + keys + u')'});
    RunQuery(&query, true);
    QHash<int, TGenCard> cards;
    for (; !query.Eof(); query.Next()) {
        TGenCard card;
        card.Key = query.Field(0).AsInteger();
        card.CardNum = query.Field(1).AsString();
        card.Family = query.Field(2).AsString();
        card.Name = query.Field(3).AsString();
        card.Patronymic = query.Field(4).AsString();
        card.StNom = query.Field(5).AsString();
        card.Beg = RecFieldDate(query.Field(6));
        card.End = RecFieldDate(query.Field(7));
        TCardAddress address;
        address.Country = query.Field(8).AsString();
        address.Ind = query.Field(9).AsString();
        address.Region = query.Field(10).AsString().trimmed().isEmpty() ? ownRegion : query.Field(11).AsString();
        address.Rajon = query.Field(12).AsString();
        address.City = query.Field(13).AsString();
        address.NasPunkt = query.Field(14).AsString();
        address.Street = query.Field(15).AsString();
        address.BldNum = query.Field(16).AsString();
        address.KorpNum = query.Field(17).AsString();
        address.AprNum = query.Field(18).AsString();
        card.Address = CardAddressText(address);
        card.Inn = query.Field(19).AsString();
        cards.insert(card.Key, card);
    }
    query.Close();
    return cards;
}

// The sum of the code's lines in the months; NULL when there are none.
QString SumOrNullOf(const QString& shifr, const QString& months)
{
    return QStringLiteral("SUM(Lst.LstSum) FILTER (WHERE Typ.Shifr=") + SqlStr(shifr)
           + QStringLiteral(" AND Lst.iMonth ") + months + u')';
}

QString SumOf(const QString& shifr, const QString& months)
{
    return QStringLiteral("  COALESCE(") + SumOrNullOf(shifr, months) + QStringLiteral(",0)");
}

QHash<int, TGenSums> ReadSums(TLwQuery& query, const QString& keys, const TIndSvedParams& params)
{
    const QString period = QStringLiteral("BETWEEN ") + MonthRange(params);
    const QString toLast = QStringLiteral("<= ") + QString::number(params.LastDay.month());
    query.SetSql({QStringLiteral("SELECT Lst.CardCode,"), SumOf(QStringLiteral("18"), period) + u',',
                  SumOf(QStringLiteral("19"), period) + u',', SumOf(QStringLiteral("01"), period) + u',',
                  SumOf(QStringLiteral("08"), period) + u',', SumOf(QStringLiteral("15"), period) + u',',
                  SumOf(QStringLiteral("01"), toLast) + u',', SumOf(QStringLiteral("08"), toLast) + u',',
                  SumOf(QStringLiteral("15"), toLast),
                  QStringLiteral("FROM IncLst Lst JOIN IncTypes Typ ON Typ.IncKey=Lst.IncCode"),
                  QStringLiteral("WHERE Lst.CardCode = ANY(") + keys + QStringLiteral(") AND Typ.Kind=10"),
                  QStringLiteral("GROUP BY Lst.CardCode")});
    RunQuery(&query, true);
    QHash<int, TGenSums> sums;
    for (; !query.Eof(); query.Next()) {
        TGenSums& s = sums[query.Field(0).AsInteger()];
        s.Str = query.Field(1).AsCurrency();
        s.Nak = query.Field(2).AsCurrency();
        s.All = query.Field(3).AsCurrency();
        s.Base = query.Field(4).AsCurrency();
        s.Att = query.Field(5).AsCurrency();
        s.AllG = query.Field(6).AsCurrency();
        s.BaseG = query.Field(7).AsCurrency();
        s.AttG = query.Field(8).AsCurrency();
    }
    query.Close();
    return sums;
}

QHash<QPair<int, int>, TGenMonth> ReadMonths(TLwQuery& query, const QString& keys, const TIndSvedParams& params)
{
    const QString all = QStringLiteral(">= 0");
    query.SetSql({QStringLiteral("SELECT Lst.CardCode, Lst.iMonth,"), SumOrNullOf(QStringLiteral("08"), all) + u',',
                  SumOrNullOf(QStringLiteral("16"), all) + u',', SumOrNullOf(QStringLiteral("01"), all) + u',',
                  SumOrNullOf(QStringLiteral("15"), all),
                  QStringLiteral("FROM IncLst Lst JOIN IncTypes Typ ON Typ.IncKey=Lst.IncCode"),
                  QStringLiteral("WHERE Lst.CardCode = ANY(") + keys + QStringLiteral(") AND Typ.Kind=10"),
                  QStringLiteral("  AND Lst.iMonth BETWEEN ") + MonthRange(params),
                  QStringLiteral("GROUP BY Lst.CardCode, Lst.iMonth")});
    RunQuery(&query, true);
    QHash<QPair<int, int>, TGenMonth> months;
    for (; !query.Eof(); query.Next()) {
        TGenMonth& m = months[{query.Field(0).AsInteger(), query.Field(1).AsInteger()}];
        const auto sum = [&query](int field) {
            return query.Field(field).IsNull() ? std::nullopt
                                               : std::optional<Currency>(query.Field(field).AsCurrency());
        };
        m.Base = sum(2);
        m.Prev = sum(3);
        m.All = sum(4);
        m.Att = sum(5);
    }
    query.Close();
    return months;
}

// The tasks of the kinds' payroll codes whose reference month lies in the
// period and whose calculation went into a payment sheet.
QHash<int, QList<TSpecialTask>> ReadTasks(TLwQuery& query, const QString& keys, const TIndSvedParams& params)
{
    QList<int> codes;
    QList<int> kinds;
    for (int kind = 1; kind <= 4; ++kind)
        for (int code : PfrKindCodes(kind)) {
            codes.append(code);
            kinds.append(kind);
        }
    QHash<int, QList<TSpecialTask>> tasks;
    if (codes.isEmpty())
        return tasks;
    query.SetSql(
        {QStringLiteral("SELECT DISTINCT Card.CardKey, K.Kind, Zdn.BegDate, Zdn.EndDate"),
         QStringLiteral("FROM ZpZdn Zdn"),
         QStringLiteral("JOIN unnest(") + RecIntArray(codes) + QStringLiteral(", ") + RecIntArray(kinds)
             + QStringLiteral(") K(Code, Kind) ON K.Code=Zdn.NuCode"),
         QStringLiteral("JOIN ZpEmp Emp ON Emp.KeyEmp=Zdn.EmpCode"),
         QStringLiteral("JOIN IncCards Card ON Card.MainCode=Emp.MainCode AND Card.MainSpr=Emp.MainSpr"),
         QStringLiteral("WHERE Card.CardKey = ANY(") + keys + u')',
         QStringLiteral("  AND Zdn.RepMY BETWEEN ") + RecSqlDate(params.FirstDay) + QStringLiteral(" AND ")
             + RecSqlDate(params.LastDay),
         QStringLiteral("  AND EXISTS (SELECT 1 FROM ZpClcEmp Clc WHERE Clc.EmpCode=Zdn.EmpCode"),
         QStringLiteral("    AND Clc.CalcMY=Zdn.CalcMY AND Clc.ClcId=Zdn.ClcId AND COALESCE(Clc.VedCode,0)<>0)")});
    RunQuery(&query, true);
    for (; !query.Eof(); query.Next())
        tasks[query.Field(0).AsInteger()].append({static_cast<TSpecialKind>(query.Field(1).AsInteger()),
                                                  RecFieldDate(query.Field(2)), RecFieldDate(query.Field(3))});
    query.Close();
    return tasks;
}

// Whether the card has a record of the form, and its figures.
bool MakeRecord(const TIndSvedParams& params, const TGenCard& card, const TGenSums& sums,
                const QList<TSpecialTask>& tasks, TGenRecord& record)
{
    record.Card = &card;
    record.Sums = sums;
    record.Beg = card.Beg;
    record.End = card.End;
    switch (params.Form) {
    case TIndSvedForm::Sved:
        ClipRecordDates(record.Beg, record.End, params.FirstDay, params.LastDay);
        record.Days = CalcRecordDays(record.Beg, record.End, tasks);
        record.PackType = PackTypeOf(sums.Str, sums.Nak);
        return sums.Str != Currency() || sums.Nak != Currency() || record.Days.HasSpecial;
    case TIndSvedForm::Sved3:
        if (sums.Str == Currency() && !params.IncludeCertified)
            return false;
        // The yearly statement reports the base for contributions.
        record.Sums.Str = sums.Base;
        if (!params.IncludeCertified)
            record.Sums.All -= sums.Att;
        record.PackType = PackTypeOf(record.Sums.Str, record.Sums.All);
        ClipRecordDates(record.Beg, record.End, params.FirstDay, params.LastDay);
        return true;
    case TIndSvedForm::SvedM:
        record.Sums.Str = sums.Str + sums.Nak;
        return true;
    case TIndSvedForm::Sved4:
        break;
    }
    ClipRecordDatesLate(record.Beg, record.End, params.FirstDay, params.LastDay);
    record.Days = CalcRecordDays(record.Beg, record.End, tasks);
    if (!params.IncludeCertified) {
        record.Sums.All -= sums.Att;
        record.Sums.AllG -= sums.AttG;
    }
    record.PackType = PackTypeOf(record.Sums.Str, record.Sums.All);
    if (record.Sums.All == Currency() && record.Days.BolDays == 0 && record.Days.BezDays == 0)
        return false;
    // A person who left before the year is reported only with a base, and
    // then as a correction.
    if (!record.End.isValid() || record.End < QDate(params.FirstDay.year(), 1, 1)) {
        if (record.Sums.Base == Currency())
            return false;
        record.PackType = 1;
    }
    return true;
}

// The columns a form's record is written with, and a record's values in
// their order.
QStringList RecordColumns(TIndSvedForm form)
{
    switch (form) {
    case TIndSvedForm::Sved3:
        return QStringList{QStringLiteral("CardCode,iYear,Reg,PackNum,Num,PackType,iFamily,iName,iPatronymic,StNom,"
                                          "Address,BegDate,EndDate,StrSum,AllSum")};
    case TIndSvedForm::SvedM:
        return QStringList{QStringLiteral("CardCode,iYear,iMonth,Reg,PackNum,Num,PackType,iFamily,iName,iPatronymic,"
                                          "INN,StNom,BegDate,EndDate,LstSum")};
    case TIndSvedForm::Sved:
    case TIndSvedForm::Sved4:
        break;
    }
    QStringList columns{QStringLiteral("CardCode,iYear,Kvart,Reg,PackNum,Num,PackType,iFamily,iName,iPatronymic,"
                                       "StNom,Address,BegDate,EndDate,StrSum,NakSum,BolMonths,BolDays,BezMonths,"
                                       "BezDays")};
    if (form == TIndSvedForm::Sved4)
        columns << QStringLiteral("BaseSum,AllSum,BaseSumGod,AllSumGod");
    return columns;
}

QString RecordValues(const TIndSvedParams& params, const TGenRecord& r)
{
    const TGenCard& c = *r.Card;
    QStringList v{SqlInt(c.Key), SqlInt(params.Year)};
    if (params.Form == TIndSvedForm::SvedM)
        v << SqlInt(params.LastDay.month());
    else if (params.Form != TIndSvedForm::Sved3)
        v << SqlInt(params.Kvart);
    v << SqlInt(params.Reg) << SqlInt(r.PackNum) << SqlInt(r.Num) << SqlInt(r.PackType) << SqlStr(c.Family)
      << SqlStr(c.Name) << SqlStr(c.Patronymic);
    if (params.Form == TIndSvedForm::SvedM)
        v << SqlStr(c.Inn);
    v << SqlStr(c.StNom);
    if (params.Form != TIndSvedForm::SvedM)
        v << SqlStr(c.Address);
    v << RecSqlDate(r.Beg) << RecSqlDate(r.End) << SqlMoney(r.Sums.Str);
    if (params.Form == TIndSvedForm::Sved3)
        v << SqlMoney(r.Sums.All);
    if (params.Form == TIndSvedForm::Sved || params.Form == TIndSvedForm::Sved4)
        v << SqlMoney(r.Sums.Nak) << SqlInt(r.Days.BolMonthsPart()) << SqlInt(r.Days.BolDaysPart())
          << SqlInt(r.Days.BezMonthsPart()) << SqlInt(r.Days.BezDaysPart());
    if (params.Form == TIndSvedForm::Sved4)
        v << SqlMoney(r.Sums.Base) << SqlMoney(r.Sums.All) << SqlMoney(r.Sums.BaseG) << SqlMoney(r.Sums.AllG);
    return u'(' + v.join(u',') + u')';
}

QString SqlMoneyOrNull(const std::optional<Currency>& value)
{
    return value ? SqlMoney(*value) : QStringLiteral("NULL");
}

void InsertRows(TLwQuery& query, const QString& head, const QStringList& rows)
{
    for (qsizetype i = 0; i < rows.size(); i += kRowsPerInsert)
        CardsExec(query, {head, QStringLiteral("VALUES ") + rows.mid(i, kRowsPerInsert).join(QStringLiteral(",\n"))});
}

// The records, then the rows tied to them by the keys their inserts returned
// (one record per card in a pass).
QHash<int, int> WriteRecords(TLwQuery& query, const TIndSvedParams& params, const QList<TGenRecord>& records)
{
    const bool late = params.Form == TIndSvedForm::Sved4;
    const QString head = QStringLiteral("INSERT INTO ") + IndSvedTable(params.Form) + QStringLiteral(" (")
                         + RecordColumns(params.Form).join(u',') + u')';
    QHash<int, int> ids;
    for (qsizetype i = 0; i < records.size(); i += kRowsPerInsert) {
        QStringList rows;
        for (qsizetype j = i; j < std::min(records.size(), i + kRowsPerInsert); ++j)
            rows.append(RecordValues(params, records[j]));
        query.SetSql({head, QStringLiteral("VALUES ") + rows.join(QStringLiteral(",\n")),
                      QStringLiteral("RETURNING ID, CardCode")});
        RunQuery(&query, true);
        for (; !query.Eof(); query.Next())
            ids.insert(query.Field(1).AsInteger(), query.Field(0).AsInteger());
        query.Close();
    }
    QStringList periods;
    for (const TGenRecord& r : records) {
        const QString id = SqlInt(ids.value(r.Card->Key));
        for (const TInsurancePeriod& p : r.Days.Periods)
            periods.append(u'(' + id + u',' + RecSqlDate(p.Beg) + u',' + RecSqlDate(p.End) + u','
                           + (p.CodUsl.isEmpty() ? QStringLiteral("NULL") : SqlStr(p.CodUsl)) + u')');
    }
    if (!periods.isEmpty())
        InsertRows(query,
                   QStringLiteral("INSERT INTO ") + (late ? QStringLiteral("IncISStag4") : QStringLiteral("IncISStag"))
                       + QStringLiteral(" (HdrCode,BegDate,EndDate,CodUsl)"),
                   periods);
    return ids;
}

// The month lines of the yearly statement (base, payments, certified
// workplaces) and of the later form (base, above the limit, payments,
// certified workplaces), one row per month of the period. Without certified
// workplaces the payments leave theirs out, as the record's totals do, and a
// month with neither payments nor base (after that) has no line; with them
// every month of the period has its line, zero or not. A sum of a code that
// has no lines in the month stays empty.
void WriteMonths(TLwQuery& query, const TIndSvedParams& params, const QList<TGenRecord>& records,
                 const QHash<int, int>& ids, const QHash<QPair<int, int>, TGenMonth>& sums)
{
    const bool yearly = params.Form == TIndSvedForm::Sved3;
    const bool net = !params.IncludeCertified;
    QStringList rows;
    for (const TGenRecord& r : records)
        for (int m = params.FirstDay.month(); m <= params.LastDay.month(); ++m) {
            TGenMonth month = sums.value({r.Card->Key, m});
            if (net) {
                // The payments less those of certified workplaces are a
                // figure even when both are missing.
                month.All = month.All.value_or(Currency()) - month.Att.value_or(Currency());
                if (*month.All == Currency() && month.Base.value_or(Currency()) == Currency())
                    continue;
            }
            QStringList v{SqlInt(ids.value(r.Card->Key)), SqlInt(m), SqlMoneyOrNull(month.Base)};
            if (!yearly)
                v << SqlMoneyOrNull(month.Prev);
            v << SqlMoneyOrNull(month.All) << SqlMoneyOrNull(month.Att);
            rows.append(u'(' + v.join(u',') + u')');
        }
    if (rows.isEmpty())
        return;
    InsertRows(query,
               yearly ? QStringLiteral("INSERT INTO IncIndSvedLst3 (HdrCode,iMonth,StrSum,AllSum,AttSum)")
                      : QStringLiteral("INSERT INTO IncIndSvedLst4 (HdrCode,iMonth,BaseSum,PrevSum,AllSum,AttSum)"),
               rows);
}

QString SkippedLine(const TGenCard& card, const TGenSums& sums)
{
    return QStringLiteral("Карточка № ") + card.CardNum + QStringLiteral(" (") + card.Family + u' ' + card.Name + u' '
           + card.Patronymic + QStringLiteral("): сведения не сформированы, хотя есть взносы: страховая часть ")
           + RecMoney(sums.Str) + QStringLiteral(", накопительная часть ") + RecMoney(sums.Nak) + u'.';
}

// A record of the later form states the person's contributions, which only
// the card's lines 18 and 19 give: a base without them would be filed as
// contributions of 0,00 beside a calculation that charges them.
QString BaseWithoutContributionsLine(const TGenCard& card, const TGenSums& sums)
{
    return card.Family + u' ' + card.Name + u' ' + card.Patronymic + QStringLiteral(" (карточка № ") + card.CardNum
           + QStringLiteral("): база ") + RecMoney(sums.Base);
}

QString BaseWithoutContributionsMessage(const QStringList& lines)
{
    // The window shows a score of people; the rest are counted.
    constexpr qsizetype kShown = 20;
    QStringList shown = lines.mid(0, kShown);
    if (lines.size() > kShown)
        shown << QStringLiteral("и еще ") + QString::number(lines.size() - kShown);
    return QStringLiteral("Сведения не сформированы: у людей есть база для начисления взносов, но нет начисленных"
                          " взносов на пенсионное страхование (строки 18 и 19 карточки):\n")
           + shown.join(u'\n')
           + QStringLiteral("\nСтроку 18 заполняет импорт из \"Вагебука\" по коду Н/У, указанному для нее в"
                            " \"Настройка\" > \"Конфигурация АРМа\", на странице \"Единый соц.налог\": укажите там"
                            " код начисленных взносов и повторите импорт.");
}

QString UnpaidLine(const TGenCard& card)
{
    return card.Family + u' ' + card.Name + u' ' + card.Patronymic + QStringLiteral(", страховой номер ") + card.StNom
           + QStringLiteral(", ИНН ") + card.Inn + QStringLiteral(", дата устройства ")
           + (card.Beg.isValid() ? card.Beg.toString(QStringLiteral("dd.MM.yyyy")) : QString());
}

} // namespace

QString IndSvedTable(TIndSvedForm form)
{
    switch (form) {
    case TIndSvedForm::Sved3:
        return QStringLiteral("IncIndSved3");
    case TIndSvedForm::Sved4:
        return QStringLiteral("IncIndSved4");
    case TIndSvedForm::SvedM:
        return QStringLiteral("IncSvedM");
    case TIndSvedForm::Sved:
        break;
    }
    return QStringLiteral("IncIndSved");
}

int NextPackNum(TLwQuery& query, int year, const QString& table)
{
    return CardsScalarInt(query, {QStringLiteral("SELECT COALESCE(MAX(PackNum),0)+1"), QStringLiteral("FROM ") + table,
                                  QStringLiteral("WHERE iYear=") + SqlInt(year)});
}

TIndSvedOutcome RunIndSvedGeneration(TLwQuery& query, const TIndSvedParams& params)
{
    TIndSvedOutcome outcome;
    const QString table = IndSvedTable(params.Form);
    const QString keys = RecIntArray(params.CardKeys);
    const QHash<int, TGenCard> cards = ReadCards(query, keys);
    const QHash<int, TGenSums> sums = ReadSums(query, keys, params);
    // Only the quarterly forms report periods.
    const QHash<int, QList<TSpecialTask>> tasks =
        params.Form == TIndSvedForm::Sved || params.Form == TIndSvedForm::Sved4 ? ReadTasks(query, keys, params)
                                                                                : QHash<int, QList<TSpecialTask>>();

    // The year's packs are numbered by one pass at a time, to its end. A
    // clerk whose packs are being changed by another (a pass, a
    // renumbering, an import) is told who, not kept waiting.
    const QString holder = TryWorkLock(query, table + QStringLiteral("Packs"), params.Year);
    if (!holder.isEmpty())
        throw Exception(IndSvedPacksBusy(params.Year, holder));
    const bool monthly = params.Form == TIndSvedForm::SvedM;
    int pack = NextPackNum(query, params.Year, table);
    // Pack 1 of a year is the name of the payments statement's file; the
    // monthly form has no such file and puts a pass into one pack.
    if (pack == 1 && !monthly)
        pack = 2;
    outcome.FirstPack = pack;
    QList<TGenRecord> records;
    QStringList withoutContributions;
    for (int key : params.CardKeys) {
        const auto card = cards.constFind(key);
        if (card == cards.constEnd())
            continue;
        const TGenSums cardSums = sums.value(key);
        TGenRecord record;
        if (!MakeRecord(params, *card, cardSums, tasks.value(key), record)) {
            if (cardSums.Str != Currency() || cardSums.Nak != Currency())
                outcome.Protocol.append(SkippedLine(*card, cardSums));
            continue;
        }
        if (params.Form == TIndSvedForm::Sved4 && record.Sums.Base != Currency() && record.Sums.Str == Currency()
            && record.Sums.Nak == Currency())
            withoutContributions.append(BaseWithoutContributionsLine(*card, record.Sums));
        if (monthly && record.Sums.Str == Currency() && !record.End.isValid())
            outcome.Unpaid.append(UnpaidLine(*card));
        records.append(record);
    }
    if (!withoutContributions.isEmpty())
        throw Exception(BaseWithoutContributionsMessage(withoutContributions));
    // A pack holds records of one type: the pack list shows a row per
    // number and type, and a file describes one row. As the renumbering
    // does, the initial records come first and a change of type opens the
    // next pack; each type keeps the cards' order.
    std::stable_sort(records.begin(), records.end(),
                     [](const TGenRecord& a, const TGenRecord& b) { return a.PackType < b.PackType; });
    QList<TPackRow> rows;
    rows.reserve(records.size());
    for (const TGenRecord& record : records)
        rows.append({record.Card->Key, params.Reg, record.PackType, false});
    const QList<TPackPlace> places =
        PlacePacks(rows, pack, 1, monthly ? std::numeric_limits<int>::max() : MaxPackSize());
    for (int i = 0; i < places.size(); ++i) {
        records[i].PackNum = places.at(i).Pack;
        records[i].Num = places.at(i).Num;
    }
    outcome.Records = static_cast<int>(records.size());
    outcome.LastPack = records.isEmpty() ? pack : records.last().PackNum;
    if (records.isEmpty())
        return outcome;
    const QHash<int, int> ids = WriteRecords(query, params, records);
    if (params.Form == TIndSvedForm::Sved3 || params.Form == TIndSvedForm::Sved4)
        WriteMonths(query, params, records, ids, ReadMonths(query, keys, params));
    return outcome;
}

TIndSvedOutcome GenerateIndSved(const TIndSvedParams& params)
{
    TLwQuery query;
    TLwVirtualDatabase* database = query.Database();
    if (!database)
        throw Exception(QStringLiteral("Нет соединения с базой данных"));
    PgTransaction transaction(database->Connection());
    TIndSvedOutcome outcome = RunIndSvedGeneration(query, params);
    transaction.Commit();
    return outcome;
}
