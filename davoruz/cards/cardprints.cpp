/*
 * Turns one tax card of the database into the ready texts of its printed pages, for the income tax
 * card and for the ESN card. Each reader opens the card's row, takes the header texts from it,
 * closes the query and then loads the card's lines into a list object, whose figures become rows
 * of cells. The list gets its source mode first and must accept the card before a figure is read.
 * Month rows hold twelve cells from January on, with a thirteenth for the year where asked. A card
 * that is not found or whose lines are not read ends in an exception, not in half a page.
 */
#include "davoruz/cards/cardprints.h"

#include "davoruz/cards/cardchecks.h"
#include "davoruz/cards/retax.h"
#include "davoruz/core/inccatalogue.h"
#include "davoruz/core/inclst.h"
#include "davoruz/core/incmoney.h"
#include "davoruz/xml/taxparams.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/runquery.h"
#include "libmain/util/numbers.h"
#include "libmain/util/periods.h"
#include "platform/exception.h"

#include <QDate>
#include <QRegularExpression>

#include <algorithm>
#include <map>
#include <memory>
#include <set>

namespace davoruz {

namespace {

// A null field gives an empty text, so a date that was not entered leaves its place on the form
// blank.
QString CardDate(const TLwField& field, const QString& format = QStringLiteral("dd.MM.yyyy"))
{
    return field.IsNull() ? QString() : field.AsDateTime().ToQDate().toString(format);
}

// Sums are added up as Currency before they come here, so the change to double touches the printed
// text and not the arithmetic.
QString MoneyCell(Currency value)
{
    return CardPrintMoney(value.ToDouble());
}

// The month's last day as page 2 dates its sums ("dd/mm/yy").
QString MonthEndText(int year, int month)
{
    const QDate first(year, month, 1);
    // Counting from the first day takes care of leap years: for February 2024 it is 1 February
    // plus 28 days, "29/02/24". The capital MM matters, as lower-case mm is not the month in a Qt
    // format.
    return first.addDays(first.daysInMonth() - 1).toString(QStringLiteral("dd/MM/yy"));
}

// Asks the function once for each month and gives 12 cells, or 13 with the year's total last. The
// total is added from the amounts themselves, not from the printed cells.
QStringList MonthCells(const std::function<Currency(int month)>& value, bool withYear = false)
{
    QStringList cells;
    Currency year;
    for (int month = 1; month <= 12; ++month) {
        const Currency v = value(month);
        year += v;
        cells << MoneyCell(v);
    }
    if (withYear)
        cells << MoneyCell(year);
    return cells;
}

// The dates of the months whose value is not 0.
QStringList DateCells(int year, const std::function<Currency(int month)>& value)
{
    QStringList cells;
    // A month without a sum still gets an empty cell, so a date stands under the amount of its own
    // month. The function passed here has to be the one that filled the amounts' row.
    for (int month = 1; month <= 12; ++month)
        cells << ((value(month) == Currency()) ? QString() : MonthEndText(year, month));
    return cells;
}

// The rows of a catalogue list that belong to one of the groups, in the
// list's order (the groups' order first), and, with onlyUsed, have a sum in
// some month.
QList<TIncTypeItem> TypesOf(const TIncCatalogue& catalogue, const TIncLst& list, int kind, const QStringList& groups,
                            bool onlyUsed)
{
    QList<TIncTypeItem> found;
    const TIncType* types = catalogue.List(kind);
    if (!types)
        return found;
    // Going group by group puts the first group's rows before the second's, whatever their places
    // in the catalogue. A code that stood in two of the groups would be listed twice.
    for (const QString& group : groups) {
        const QList<int>* codes = catalogue.Config.CodesOf(group);
        // A group the configuration does not know adds no rows and is not an error.
        if (!codes)
            continue;
        for (int i = 0; i < types->Count(); ++i) {
            const TIncTypeItem& item = types->Item(i);
            if (!codes->contains(item.IncKey))
                continue;
            // Without onlyUsed the row counts as used from the start, and the month loop below is
            // not entered.
            bool used = !onlyUsed;
            // The months are tested one by one and not as a year's sum: 100 in March and -100 in
            // April cancel out over the year, but the row must still be printed. The search stops
            // at the first month with a sum.
            for (int month = 1; month <= 12 && !used; ++month)
                used = !(list.MonthSum(item.IncKey, month) == Currency());
            if (used)
                found << item;
        }
    }
    return found;
}

// Cuts the rows into sheets in their order: 7 rows at 3 a sheet give 3, 3 and 1. The sheet size
// must be above zero, or the loop would not move on.
template <class T>
QList<QList<T>> SheetsOf(const QList<T>& items, int perSheet)
{
    QList<QList<T>> sheets;
    for (int i = 0; i < items.size(); i += perSheet)
        sheets << items.mid(i, perSheet);
    // No rows still make one empty sheet, so callers can count on at least one and the form's
    // section is not lost.
    if (sheets.isEmpty())
        sheets << QList<T>();
    return sheets;
}

// The payment orders of the payment sheets that paid the card's person in
// the card's year, by the sheet's month: numbers and the latest date.
std::map<int, std::pair<QStringList, QDate>> PaymentOrders(int cardKey, int year)
{
    TLwQuery query;
    // The way from an order to the card goes over the payment sheet, its lines and the employee
    // records that share the card's MainCode and MainSpr, so several such records of one person
    // all count. DISTINCT folds the repeats this join makes. The month is that of the sheet's
    // period, not of the order's date, and the sorting puts a month's numbers in order of date.
    query.SetSql({QStringLiteral("SELECT DISTINCT pl.Plp, pl.DatePlp, EXTRACT(MONTH FROM Ved.VedPer)::int AS Mes"),
                  QStringLiteral("FROM LSLPlp pl"), QStringLiteral("JOIN LSHPVed Ved ON Ved.VedKey=pl.VedCode"),
                  QStringLiteral("JOIN LSLPVed Lst ON Lst.VedCode=pl.VedCode"),
                  QStringLiteral("JOIN ZpEmp Emp ON Emp.KeyEmp=Lst.EmpCode"),
                  QStringLiteral("JOIN IncCards Crd ON Crd.MainCode=Emp.MainCode AND Crd.MainSpr=Emp.MainSpr"),
                  QStringLiteral("WHERE Crd.CardKey=:Key AND EXTRACT(YEAR FROM Ved.VedPer)=:Year"),
                  QStringLiteral("ORDER BY Mes, pl.DatePlp, pl.Plp")});
    query.SetParam(QStringLiteral("Key"), cardKey);
    query.SetParam(QStringLiteral("Year"), year);
    RunQuery(&query, true);
    std::map<int, std::pair<QStringList, QDate>> orders;
    for (; !query.Eof(); query.Next()) {
        // The first row of a month creates its entry with no numbers and an invalid date; months
        // without orders have no entry, which the caller has to allow for.
        auto& [numbers, latest] = orders[query.FieldByName(QStringLiteral("Mes")).AsInteger()];
        const QString number = query.FieldByName(QStringLiteral("Plp")).AsString().trimmed();
        // DISTINCT works on number and date together, so one number with two dates arrives twice
        // and is held back here.
        if (!number.isEmpty() && !numbers.contains(number))
            numbers << number;
        const TLwField date = query.FieldByName(QStringLiteral("DatePlp"));
        // An invalid QDate compares below a valid one, so the first real date replaces the
        // starting value. If no order of the month has a date, the value stays invalid and the
        // caller prints a blank.
        if (!date.IsNull())
            latest = std::max(latest, date.AsDateTime().ToQDate());
    }
    query.Close();
    return orders;
}

Currency OtherWorkIncome(int cardKey)
{
    TLwQuery query;
    // A SUM without GROUP BY answers exactly one row even when no document matches, so the field
    // is read without an Eof test.
    query.SetSql({QStringLiteral("SELECT SUM(BasicInc) AS Inc FROM IncDocs WHERE CardCode=:Key AND FlgDir=1")});
    query.SetParam(QStringLiteral("Key"), cardKey);
    RunQuery(&query, true);
    const Currency sum = query.FieldByName(QStringLiteral("Inc")).AsCurrency();
    query.Close();
    return sum;
}

// The card's row by its key (parameter :Key of the statement).
void OpenCardRow(TLwQuery& card, int cardKey, const QStringList& sql)
{
    // Leaves the query open on the card's row for the caller to read and close. Because a missing
    // row throws here, callers read the fields without a test of their own.
    card.SetSql(sql);
    card.SetParam(QStringLiteral("Key"), cardKey);
    RunQuery(&card, true);
    if (card.Eof())
        throw Exception(QStringLiteral("Налоговая карточка не найдена"));
}

QString PrintedText(const TLwQuery& row, const char* name)
{
    // Trimming makes a value of blanks count as empty, which the address and document texts rely
    // on when they leave parts out.
    return row.FieldByName(QString::fromLatin1(name)).AsString().trimmed();
}

// The recalculations of one year, both lines of each, every one kept.
QList<TCardPrintRow> RecalcRows(int cardKey, int year)
{
    QList<TCardPrintRow> rows;
    for (const TReTaxLine& line : ReadReTaxLines(cardKey)) {
        if (line.Year != year)
            continue;
        // Dir 0 marks the line as it stood in the card; another value is printed as the result of
        // the recalculation. The cells follow the order of the line's figures.
        TCardPrintRow row{line.Dir == 0 ? QStringLiteral("Отражено в налоговой карточке")
                                        : QStringLiteral("Результаты перерасчета налога"),
                          {}};
        for (const Currency& figure : line.Figures)
            row.Cells << MoneyCell(figure);
        rows << row;
    }
    return rows;
}

// The tax rows every rate's section of the form ends with.
QStringList TaxPrintCaptions()
{
    // Both caption lists end with these six, which makes 8 rows for dividends and 13 for prizes.
    // ReadIncCardPages loops over those counts as fixed numbers and pairs captions with figures by
    // position, so a caption added or moved here needs the same change there.
    return {QStringLiteral("Налог исчисленный"),
            QStringLiteral("Налог удержанный"),
            QStringLiteral("Долг по налогу за налогоплательщиком"),
            QStringLiteral("Долг по налогу за налоговым агентом"),
            QStringLiteral("Сумма налога, переданная на взыскание в налоговый орган"),
            QStringLiteral("Возвращена налоговым агентом излишне удержанная сумма налога")};
}

// Thirteen captions, seven of the section's own and the six tax rows. The second, the lottery row,
// has no counterpart in the list's prize rows, and ReadIncCardPages shifts its row numbers because
// of it.
const QStringList& PrizeCaptions()
{
    static const QStringList captions =
        QStringList{QStringLiteral("Сумма выигрышей и призов"),
                    QStringLiteral("Сумма выигрышей, выплачиваемых организаторами лотерей"),
                    QStringLiteral("Страховые выплаты"),
                    QStringLiteral("Процентные доходы по вкладам"),
                    QStringLiteral("Материальная выгода"),
                    QStringLiteral("Сумма вычетов"),
                    QStringLiteral("Налоговая база")}
        + TaxPrintCaptions();
    return captions;
}

} // namespace

// The list is built on the first call and kept, so the returned reference stays valid. Its eight
// places match the eight entries of dividendRowOf.
const QStringList& DividendPrintCaptions()
{
    static const QStringList captions =
        QStringList{QStringLiteral("Сумма дивидендов"), QStringLiteral("Сумма дивидендов, облагаемая налогом")}
        + TaxPrintCaptions();
    return captions;
}

QString CardPrintMoney(double value)
{
    // The format's third part, used for zero, is a single blank that trimming removes: a zero
    // amount prints as an empty cell and not as 0.00. Rows without figures rely on this to look
    // blank.
    return FormatDisplayNumber(QStringLiteral("#,##0.00;-#,##0.00; "), value).trimmed();
}

QPair<QString, QString> SplitDocNum(const QString& docNum)
{
    const QString text = docNum.trimmed();
    // Only the first blank divides: "AB 123456" gives "AB" and "123456", and "12 34 567" gives
    // "12" and "34 567". Without a blank the whole text is the number and the series is empty.
    const int blank = text.indexOf(u' ');
    if (blank < 0)
        return {QString(), text};
    return {text.left(blank).trimmed(), text.mid(blank + 1).trimmed()};
}

QString EsnCardAddress(const QString& postAddress, const QString& rajon, const QString& city, const QString& nasPunkt,
                       const QString& street, const QString& bldNum, const QString& korpNum, const QString& aprNum)
{
    // A postal address stored with the card is printed as it is; the parts are put together only
    // when it is blank.
    if (!postAddress.trimmed().isEmpty())
        return postAddress.trimmed();
    QStringList parts;
    const auto add = [&parts](const QString& prefix, const QString& value, const QString& suffix = QString()) {
        // An empty part drops its prefix and suffix too, so a card without a flat does not end in
        // a lone "кв.".
        if (value.trimmed().isEmpty())
            return;
        QStringList words;
        if (!prefix.isEmpty())
            words << prefix;
        words << value.trimmed();
        if (!suffix.isEmpty())
            words << suffix;
        parts << words.join(u' ');
    };
    add(QString(), rajon, QStringLiteral("р-н"));
    // The blank before "г" is required, so "Волгоград г" loses its ending and prints as "г.
    // Волгоград", while "Оренбург" keeps its last letter. Without the removal the mark would
    // appear twice.
    static const QRegularExpression cityEnd(QStringLiteral("\\s+г$"), QRegularExpression::CaseInsensitiveOption);
    add(QStringLiteral("г."), QString(city.trimmed()).remove(cityEnd));
    add(QString(), nasPunkt);
    if (!street.trimmed().isEmpty()) {
        QString name = street.trimmed();
        QString kind = QStringLiteral("ул.");
        // The kind moves from the end of the name to its front: "Ленина ул" becomes "ул. Ленина"
        // and "Мира пр-кт" becomes "пр-кт Мира". The leading blank in each ending keeps it from
        // matching inside a word. A name with none of these endings gets "ул.".
        static const QList<QPair<QString, QString>> kinds{{QStringLiteral(" ул"), QStringLiteral("ул.")},
                                                          {QStringLiteral(" пр-кт"), QStringLiteral("пр-кт")},
                                                          {QStringLiteral(" пер"), QStringLiteral("пер.")}};
        for (const auto& [ending, word] : kinds)
            if (name.endsWith(ending, Qt::CaseInsensitive)) {
                name.chop(ending.size());
                kind = word;
                // Only one ending is taken off; going on would test the shortened name against the
                // remaining ones.
                break;
            }
        add(kind, name.trimmed());
    }
    add(QStringLiteral("д."), bldNum);
    add(QStringLiteral("кор."), korpNum);
    add(QStringLiteral("кв."), aprNum);
    return parts.join(u' ');
}

// The card's own code comes first, then the default passed in, then the fixed code, so the answer
// is not empty. A text of blanks counts as not given.
QString CardCitizenship(const QString& countryCode, const QString& defaultCountry)
{
    if (!countryCode.trimmed().isEmpty())
        return countryCode.trimmed();
    if (!defaultCountry.trimmed().isEmpty())
        return defaultCountry.trimmed();
    return QStringLiteral("643");
}

TIncCardPages ReadIncCardPages(int cardKey, const TSqlTStrings& pars)
{
    TLwQuery card;
    // The outer joins keep a card that has no post, responsible person or document. For the same
    // reason Kind=20 stands in the join and not in WHERE, where it would drop cards without a
    // document.
    OpenCardRow(card, cardKey,
                {QStringLiteral("SELECT c.CardNum, c.iYear, r.Name AS PostOtv, e.Fio AS OtvFIO, c.Inn, c.StNom,"),
                 QStringLiteral(" c.CntrCode, c.GniCode, concat_ws(' ', c.iFamily, c.iName, c.iPatronymic) AS EmpFio,"),
                 QStringLiteral(" t.Name AS EmpDoc, t.Shifr AS EmpDocCode, c.DocNum, c.BirthDay, c.CountryCode,"),
                 QStringLiteral(" c.Ind, c.RegCode, c.Rajon, c.City, c.NasPunkt, c.Street, c.BldNum, c.KorpNum,"),
                 QStringLiteral(" c.AprNum, c.Status, c.StatusDoc, c.StanDdc, r1.Name AS Post, c.PostDate,"),
                 QStringLiteral(" c.DdcRights, c.DdcdOsn, c.ChildExp, c.ChildCnt, c.ChildPeriod, c.ChildOsn,"),
                 QStringLiteral(" c.WidowOsn, c.DdcOther, c.DdcOtherOsn"), QStringLiteral("FROM IncCards c"),
                 QStringLiteral("LEFT OUTER JOIN RefWithC r ON r.Code=c.PostOtvCode"),
                 QStringLiteral("LEFT OUTER JOIN RefWithC r1 ON r1.Code=c.PostCode"),
                 QStringLiteral("LEFT OUTER JOIN ZpEmp e ON e.KeyEmp=c.OtvCode"),
                 QStringLiteral("LEFT OUTER JOIN IncTypes t ON t.IncKey=c.RefCode AND t.Kind=20"),
                 QStringLiteral("WHERE c.CardKey=:Key")});
    // This and the next function read the open query through a reference, so they may be used only
    // until card.Close() below.
    const auto text = [&card](const char* name) { return PrintedText(card, name); };
    const auto number = [&card](const char* name) { return card.FieldByName(QString::fromLatin1(name)).AsInteger(); };
    const int year = number("iYear");

    TIncCardPages pages;
    pages.Title = QStringLiteral("Налоговая карточка по учету доходов и налога на доходы физических лиц за %1 год № %2")
                      .arg(year)
                      .arg(number("CardNum"));
    pages.Agent = {
        {QStringLiteral("1.1. ИНН/КПП"), EnterpriseValue(pars, kParInn) + u'/' + EnterpriseValue(pars, kParKpp)},
        {QStringLiteral("1.2. Код налогового органа"), EnterpriseValue(pars, kParGni)},
        {QStringLiteral("1.3. Наименование организации"), EnterpriseValue(pars, kParFullName)},
        {QStringLiteral("1.4. Код ОКТМО"), EnterpriseValue(pars, kParOktmo)}};
    const QString document = QStringList{text("EmpDocCode"), text("EmpDoc")}.join(u' ').trimmed();
    const QStringList address{text("CntrCode"), text("Ind"),    text("RegCode"), text("Rajon"),   text("City"),
                              text("NasPunkt"), text("Street"), text("BldNum"),  text("KorpNum"), text("AprNum")};
    // Empty parts are left out before joining, so the printed address has no doubled commas.
    QStringList addressParts;
    for (const QString& part : address)
        if (!part.isEmpty())
            addressParts << part;
    // In the status line the pattern takes off the comma left over when the status or its document
    // is empty; with both empty the remaining ", " goes as a whole. The blank between two joined
    // texts is trimmed away in the same way where one is missing.
    pages.Person = {
        {QStringLiteral("2.1. ИНН"), text("Inn")},
        {QStringLiteral("2.2. Номер страхового свидетельства"), text("StNom")},
        {QStringLiteral("2.3. Фамилия, имя, отчество"), text("EmpFio")},
        {QStringLiteral("2.4. Вид документа, удостоверяющего личность"), document},
        {QStringLiteral("2.5. Серия, номер документа"), text("DocNum")},
        {QStringLiteral("2.6. Дата рождения"), CardDate(card.FieldByName(QStringLiteral("BirthDay")))},
        {QStringLiteral("2.7. Гражданство (код страны)"),
         CardCitizenship(text("CountryCode"), EnterpriseValue(pars, kParCountry))},
        {QStringLiteral("2.8. Адрес постоянного места жительства"), addressParts.join(QStringLiteral(", "))},
        {QStringLiteral("2.9. Статус"), QStringList{text("Status"), text("StatusDoc")}
                                            .join(QStringLiteral(", "))
                                            .remove(QRegularExpression(QStringLiteral("^, |, $")))},
        {QStringLiteral("2.10. Стандартные вычеты заявлены"),
         StanDdcIndex(number("StanDdc")) == 0 ? QStringLiteral("Да") : QStringLiteral("Нет")},
        {QStringLiteral("2.11. Должность, дата приема"),
         QStringList{text("Post"), CardDate(card.FieldByName(QStringLiteral("PostDate")))}.join(u' ').trimmed()}};

    // A caption's place in its list is the number of the bit asked for in the stored value, so
    // reordering the captions would change what existing cards print. The child deductions below
    // follow the same rule with ChildExp.
    const int rights = number("DdcRights");
    for (int bit = 0; bit < DeductionRightCaptions().size(); ++bit)
        pages.Rights << qMakePair(DeductionRightCaptions().at(bit), BitChecked(rights, bit));
    const int children = number("ChildExp");
    for (int bit = 0; bit < ChildDeductionCaptions().size(); ++bit)
        pages.Rights << qMakePair(QStringLiteral("на ребенка ") + ChildDeductionCaptions().at(bit),
                                  BitChecked(children, bit));
    // A DdcOther of 0 prints as a blank and not as "0".
    pages.RightTexts = {
        {QStringLiteral("Основание"), text("DdcdOsn")},
        {QStringLiteral("Количество детей"), text("ChildCnt")},
        {QStringLiteral("Период"), text("ChildPeriod")},
        {QStringLiteral("Основание (дети)"), text("ChildOsn")},
        {QStringLiteral("Основание (вдовы, одинокие родители)"), text("WidowOsn")},
        {QStringLiteral("Иные вычеты"), number("DdcOther") ? QString::number(number("DdcOther")) : QString()},
        {QStringLiteral("Основание (иные)"), text("DdcOtherOsn")}};
    card.Close();

    TIncLst list;
    list.SourceMode = kSourceBoth;
    if (!list.SetCard(cardKey))
        throw Exception(QStringLiteral("Строки налоговой карточки не прочитаны"));
    // Tested before TypesOf, which takes the catalogue by reference and could not notice that it
    // is absent.
    const TIncCatalogue* catalogue = IncCatalogue();
    if (!catalogue)
        throw Exception(QStringLiteral("Справочник доходов не загружен"));

    const Currency begDuty = list.Duty(0);
    // The sign chooses the field and the other one stays empty: 150 goes to BegDutyMen as a debt
    // of the person, -150 to BegDutyOrg as 150. Zero takes the first way and prints blank.
    if (begDuty >= Currency())
        pages.BegDutyMen = MoneyCell(begDuty);
    else
        pages.BegDutyOrg = MoneyCell(-begDuty);
    pages.OtherWork = MoneyCell(OtherWorkIncome(cardKey));

    // Section 3: the incomes and the deductions, sheet by sheet.
    const QList<TIncTypeItem> incomes = TypesOf(*catalogue, list, kIncKindIncome, {kGroupBasicIncome}, true);
    // The order of the groups puts the basic deductions before the standard ones on the sheets.
    const QList<TIncTypeItem> deductions =
        TypesOf(*catalogue, list, kIncKindDeduction, {kGroupBasicDeductions, kGroupStdDeductions}, true);
    const auto incomeSheets = SheetsOf(incomes, kFormIncomeRows);
    const auto deductionSheets = SheetsOf(deductions, kFormDeductionRows);
    // Each type takes two rows, its sums and under them the month-end dates, both drawn from the
    // same function so that they agree.
    const auto typeRows = [&list, year](const QString& word, const QList<TIncTypeItem>& types) {
        QList<TCardPrintRow> rows;
        for (const TIncTypeItem& item : types) {
            const auto sum = [&list, &item](int month) { return list.MonthSum(item.IncKey, month); };
            rows << TCardPrintRow{word + item.Shifr, MonthCells(sum)}
                 << TCardPrintRow{QStringLiteral("Дата"), DateCells(year, sum)};
        }
        return rows;
    };
    // The longer of the two lists sets the number of sheets, and value() gives an empty list past
    // the end of the shorter. With 3 income sheets and 1 deduction sheet, the second and third
    // carry incomes only.
    for (int sheet = 0; sheet < std::max(incomeSheets.size(), deductionSheets.size()); ++sheet)
        pages.IncomeSheets << typeRows(QStringLiteral("Доход, код "), incomeSheets.value(sheet))
                                  + typeRows(QStringLiteral("Вычет, код "), deductionSheets.value(sheet));

    // The inner function is called after this one has returned, so it holds its own copy of shifr;
    // a reference to the parameter could be dead by then.
    const auto key = [&list](const QString& shifr) {
        return [&list, shifr](int month) { return list.SumByShifr(shifr, month); };
    };
    const auto monthTax = [&list](int month) { return list.Tax13(month, false); };
    // Tax calculated from the start of the year less tax withheld up to the month. Above zero the
    // person owes, below zero the agent does: 1300 against 1000 puts 300 in the person's row, 1300
    // against 1500 puts 200 in the agent's. The two rows take the value with opposite signs, so at
    // most one is filled in a month.
    const auto debt = [&list](int month) { return list.Tax13(month, true) - list.SumMonths(kKeyBasicTax, month); };
    const std::map<int, std::pair<QStringList, QDate>> orders = PaymentOrders(cardKey, year);
    QStringList orderNumbers, orderDates;
    // Each pass adds one cell to both lists, found or not, so the order numbers and dates stay
    // under their months.
    for (int month = 1; month <= 12; ++month) {
        const auto found = orders.find(month);
        orderNumbers << (found == orders.end() ? QString() : found->second.first.join(u','));
        orderDates << (found == orders.end() || !found->second.second.isValid()
                           ? QString()
                           : found->second.second.toString(QStringLiteral("dd.MM.yy")));
    }
    // The rows for 30% and 35% hold twelve empty cells to keep the form's grid. The sum paid to
    // the budget repeats the withheld tax, since PaymentOrders brings numbers and dates but no
    // amounts.
    pages.Section3 = {
        {QStringLiteral("Налоговая база по ставке 13 % за месяц"),
         MonthCells([&list](int m) { return list.TaxBase(m, false); })},
        {QStringLiteral("Налоговая база по ставке 13 % с начала года"),
         MonthCells([&list](int m) { return list.TaxBase(m, true); })},
        {QStringLiteral("Налоговая база по ставке 30%"), QStringList(12, QString())},
        {QStringLiteral("Налоговая база по ставке 35%"), QStringList(12, QString())},
        {QStringLiteral("Налог исчисленный"), MonthCells(monthTax)},
        {QStringLiteral("Дата"), DateCells(year, monthTax)},
        {QStringLiteral("Налог удержанный"), MonthCells(key(kKeyBasicTax))},
        {QStringLiteral("Дата"), DateCells(year, key(kKeyBasicTax))},
        {QStringLiteral("Налог перечислен в бюджет: № п/п"), orderNumbers},
        {QStringLiteral("Дата"), orderDates},
        {QStringLiteral("Сумма"), MonthCells(key(kKeyBasicTax))},
        {QStringLiteral("Долг по налогу за налогоплательщиком"),
         MonthCells([&debt](int m) { return NotBelowZero(debt(m)); })},
        {QStringLiteral("Долг по налогу за налоговым агентом"),
         MonthCells([&debt](int m) { return NotBelowZero(-debt(m)); })},
        {QStringLiteral("Сумма налога, переданная на взыск. в налоговый орган"), MonthCells(key(kKeyBasicExact))},
        {QStringLiteral("Возвращена нал.агентом излишне удерж.сумма налога"), MonthCells(key(kKeyBasicReturn))}};

    // Section 4: the month list's seven dividend figures under the form's
    // eight captions; the taxable dividends are the dividends themselves
    // (no deduction applies to them).
    static const int dividendRowOf[8] = {1, 1, 2, 3, 4, 5, 6, 7};
    // The first two captions both read list row 1, and from the third on the list row equals the
    // index: index 2, the calculated tax, reads row 2, index 7 reads row 7. The last argument adds
    // the year's cell.
    for (int row = 0; row < 8; ++row)
        pages.Dividends << TCardPrintRow{
            DividendPrintCaptions().at(row),
            MonthCells([&list, row](int m) { return list.DividendRow(m, dividendRowOf[row]); }, true)};

    // Section 5: the month list's prize rows, with the lottery row the form
    // has and the list does not.
    for (int row = 1; row <= 13; ++row)
        pages.Prizes << TCardPrintRow{PrizeCaptions().at(row - 1), MonthCells(
                                                                       [&list, row](int m) {
                                                                           if (row == 2)
                                                                               return Currency();
                                                                           // Past the lottery row the list lags one behind the
                                                                           // form: row 1 reads 1, row 3 reads 2 and row 13
                                                                           // reads 12.
                                                                           return list.PrizeRow(m,
                                                                                                row == 1 ? 1 : row - 1);
                                                                       },
                                                                       true)};

    // Section 6: calculated, withheld, owed by the person, owed by the
    // agent, for collection, returned, set off.
    QList<QList<Currency>> totals(5, QList<Currency>(7));
    // The first index is the rate in the order of the rates list below (6%, 13%, 30%, 35%, total),
    // the second the column in the order named above. Cells not assigned stay at zero and print
    // blank.
    for (int column = 0; column < 6; ++column) {
        totals[0][column] = list.TaxFigure(1, column);
        totals[1][column] = list.TaxFigure(2, column);
    }
    // The 35 % tax of section 5 belongs in its row of the year's totals.
    static const int summaryRowOf[6] = {1, 2, 6, 7, 3, 4};
    // The summary keeps its rows in another order than the form's columns, hence the map: column
    // 2, the person's debt, reads row 6, and column 4, the sum for collection, reads row 3.
    for (int column = 0; column < 6; ++column)
        totals[3][column] = list.TaxSummary(summaryRowOf[column], 4);
    // Runs only after the rates' rows are filled. The loop stops before row 4, so the total is not
    // added to itself.
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 7; ++column)
            totals[4][column] += totals[row][column];
    static const QStringList rates{QStringLiteral("По ставке 6%"), QStringLiteral("По ставке 13%"),
                                   QStringLiteral("По ставке 30%"), QStringLiteral("По ставке 35%"),
                                   QStringLiteral("Итого")};
    for (int row = 0; row < 5; ++row) {
        TCardPrintRow line{rates.at(row), {}};
        for (const Currency& value : totals.at(row))
            line.Cells << MoneyCell(value);
        pages.Totals << line;
    }

    // Section 7.
    QList<TCardPrintRow> property;
    // Unlike the incomes of section 3, the types of this group are listed even without a sum in
    // the year, so their rows print with blank cells.
    for (const TIncTypeItem& item : TypesOf(*catalogue, list, kIncKindIncome, {kGroupSales}, false))
        property << TCardPrintRow{item.Shifr,
                                  MonthCells([&list, &item](int m) { return list.MonthSum(item.IncKey, m); }, true)};
    pages.PropertySheets = SheetsOf(property, kFormPropertyRows);

    // The recalculation section is about the year before the card's: a card for 2010 shows the
    // recalculations of 2009.
    pages.RecalcYear = QStringLiteral("за %1 год").arg(year - 1);
    pages.Recalc = RecalcRows(cardKey, year - 1);
    return pages;
}

TEsnCardPage ReadEsnCardPage(int cardKey)
{
    TLwQuery card;
    // The post is joined by an outer join, so a card without one is still found and its post
    // prints blank.
    OpenCardRow(card, cardKey,
                {QStringLiteral("SELECT c.CardNum, c.iYear, c.Inn, c.StNom,"),
                 QStringLiteral(" concat_ws(' ', c.iFamily, c.iName, c.iPatronymic) AS EmpFio, c.DocNum, c.BirthDay,"),
                 QStringLiteral(" c.Rajon, c.City, c.NasPunkt, c.Street, c.BldNum, c.KorpNum, c.AprNum,"),
                 QStringLiteral(" r1.Name AS Post, c.PostDate, c.PostAddress, c.Sex"),
                 QStringLiteral("FROM IncCards c"), QStringLiteral("LEFT OUTER JOIN RefWithC r1 ON r1.Code=c.PostCode"),
                 QStringLiteral("WHERE c.CardKey=:Key")});
    const auto text = [&card](const char* name) { return PrintedText(card, name); };
    TEsnCardPage page;
    page.Year = text("iYear");
    // 1 and 2 are the values with a letter on the form; another value leaves the place blank
    // instead of guessing.
    const int sex = card.FieldByName(QStringLiteral("Sex")).AsInteger();
    page.Header = {{QStringLiteral("Фамилия, имя, отчество"), text("EmpFio")},
                   {QStringLiteral("ИНН"), text("Inn")},
                   {QStringLiteral("Страховой номер"), text("StNom")},
                   {QStringLiteral("Пол"), sex == 1   ? QStringLiteral("М")
                                           : sex == 2 ? QStringLiteral("Ж")
                                                      : QString()},
                   {QStringLiteral("Должность"), text("Post")},
                   {QStringLiteral("Дата приема"), CardDate(card.FieldByName(QStringLiteral("PostDate")))}};
    // The form has separate places for series and number, while the card stores them in one field.
    const auto [series, docNumber] = SplitDocNum(text("DocNum"));
    page.DocSeries = series;
    page.DocNumber = docNumber;
    const TLwField birth = card.FieldByName(QStringLiteral("BirthDay"));
    // The null test comes before the conversion, so a card without a birth date prints a blank and
    // not some default day.
    page.BirthDay = birth.IsNull() ? QString() : DateToLongStr(birth.AsDateTime());
    page.Address = EsnCardAddress(text("PostAddress"), text("Rajon"), text("City"), text("NasPunkt"), text("Street"),
                                  text("BldNum"), text("KorpNum"), text("AprNum"));
    card.Close();

    TEsnIncLst list;
    list.SourceMode = kSourceBoth;
    if (!list.SetCard(cardKey))
        throw Exception(QStringLiteral("Строки налоговой карточки не прочитаны"));
    // Gives 24 rows, two for each month: the month alone, then the sum from the start of the year.
    // Row (month - 1) * 2 is the month's own and the next one its running sum, so March stands at
    // indexes 4 and 5.
    for (int month = 1; month <= 12; ++month)
        for (const bool cumulative : {false, true}) {
            TCardPrintRow row{
                MonthName(month) + (cumulative ? QStringLiteral(": с начала года") : QStringLiteral(": за месяц")), {}};
            // The list numbers its columns from 1, so column 1 lands in cell 0 and column 17 in
            // cell 16.
            for (int column = 1; column <= 17; ++column)
                row.Cells << MoneyCell(list.EsnRowA(column, month, cumulative));
            page.Rows << row;
        }
    return page;
}

} // namespace davoruz
