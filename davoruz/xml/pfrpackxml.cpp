/*
 * Turns one pack of individual records into a pension fund file in format 07.00, for the
 * quarterly, yearly and current forms. Each public save function fills a job for SavePfrPack,
 * which checks the enterprise parameters, asks for the target path, builds the document and writes
 * it. BuildPfrPackXml reads the pack's rows first, because the inventory that opens the pack
 * states how many there are, then adds one element per record. Problems collect in a protocol
 * list; a record that fails a check makes the build answer false, and then the protocol is shown
 * and nothing is written. The differences between the forms lie in the table names, in the columns
 * selected and in the switches on job.Form.
 */
#include "davoruz/xml/pfrpackxml.h"

#include "davoruz/xml/govxmlwriter.h"
#include "davoruz/xml/ndfl2xml.h"
#include "davoruz/xml/taxparams.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/runquery.h"
#include "libmain/settings/sqltstrings.h"
#include "libmain/util/protocol.h"
#include "libmain/util/sqltext.h"

#include <QFileInfo>
#include <QHash>

namespace {

const QString kPackSeparator = QStringLiteral("-----------------------------");

struct TPackMonth {
    int Month = 0;
    Currency AllSum;
    Currency Base; // the base of contributions (StrSum of the yearly statement, BaseSum of the current form)
};

// One row of the form's record table with its child rows. Kvart counts from 0, while Num is the
// stored number in the pack, one less than the number written to the file. Periods and Months stay
// empty when the form has no such table or the record has no such rows, and the writers choose
// their output by that.
struct TPackRecord {
    int Id = 0;
    int Year = 0;
    int Kvart = 0;
    int PackNum = 0;
    int Num = 0;
    QString StNom, Family, Name, Patronymic, Address;
    Currency StrSum, NakSum, AllSum, BaseSum;
    QDate Beg, End;
    QList<TPfrStagPeriod> Periods;
    QList<TPackMonth> Months;
};

// An invalid date gives an empty string, so an element built from it is still written, with no
// text.
QString PackDate(const QDate& date)
{
    return date.isValid() ? date.toString(QStringLiteral("dd.MM.yyyy")) : QString();
}

QString PackUpper(const QString& text)
{
    return text.trimmed().toUpper();
}

QString PackRecordHeader(int num, int year, int pack, const QDate& fillDate)
{
    return QStringLiteral("ИС : №") + QString::number(num) + QStringLiteral(" от ") + PackDate(fillDate)
           + QStringLiteral(" за ") + QString::number(year) + QStringLiteral(" год пачка №") + QString::number(pack);
}

// A null column becomes an invalid QDate, which PackDate later prints as empty text.
QDate PackFieldDate(const TLwField& field)
{
    return field.IsNull() ? QDate() : field.AsDateTime().ToQDate();
}

// Loads the pack in up to three queries: the records, then the periods and the month lines of all
// of them at once, matched back by record ID. This avoids a query per record. An unmatched pack
// gives an empty list.
QList<TPackRecord> ReadPackRecords(const TPfrPackJob& job)
{
    const TPfrPackTables tables = PfrPackTables(job.Form);
    const bool yearly = job.Form == TPfrPackForm::Yearly;
    // A sum that the form's query doesn't take is selected as NULL under the same alias, so the
    // field positions 0 to 15 read below hold for all three forms. A column added to the SELECT
    // must go in for every form at once, and the indexes must follow.
    const QString nakSum = yearly ? QStringLiteral("NULL") : QStringLiteral("NakSum");
    const QString allSum = job.Form == TPfrPackForm::Quarterly ? QStringLiteral("NULL") : QStringLiteral("AllSum");
    const QString baseSum = job.Form == TPfrPackForm::Current ? QStringLiteral("BaseSum") : QStringLiteral("NULL");
    // Old rows without a stored quarter or branch are the first quarter and
    // no branch, as the pack list shows and counts them.
    QString where = QStringLiteral("WHERE iYear=") + SqlInt(job.Year);
    // The yearly form is not split by quarter, so it has no such condition; its SELECT puts a
    // constant 0 in the quarter's place.
    if (!yearly)
        where += QStringLiteral(" AND COALESCE(Kvart,0)=") + SqlInt(job.Quarter);
    where += QStringLiteral(" AND COALESCE(Reg,0)=") + SqlInt(job.Reg > 0 ? job.Reg : job.Row.Reg)
             + QStringLiteral(" AND PackNum=") + SqlInt(job.Row.PackNum)
             + QStringLiteral(" AND COALESCE(PackType,0)=0");
    // Sorting by Num puts the records in the file in the order of their pack numbers; ID settles
    // the order of rows that share a number.
    TLwQuery query;
    query.SetSql({QStringLiteral("SELECT ID, iYear, ") + (yearly ? QStringLiteral("0") : QStringLiteral("Kvart"))
                      + QStringLiteral(", PackNum, Num, StNom, iFamily, iName, iPatronymic, Address, StrSum, ") + nakSum
                      + QStringLiteral(" AS NakSum, ") + allSum + QStringLiteral(" AS AllSum, ") + baseSum
                      + QStringLiteral(" AS BaseSum, BegDate, EndDate"),
                  QStringLiteral("FROM ") + tables.Records, where, QStringLiteral("ORDER BY Num, ID")});
    RunQuery(&query, true);
    QList<TPackRecord> records;
    // Maps a record's ID to its index in the list. An index stays right while the list grows,
    // where a pointer to an element could be left dangling by a reallocation.
    QHash<int, qsizetype> byId;
    QList<int> ids;
    for (; !query.Eof(); query.Next()) {
        TPackRecord r;
        r.Id = query.Field(0).AsInteger();
        r.Year = query.Field(1).AsInteger();
        r.Kvart = query.Field(2).AsInteger();
        r.PackNum = query.Field(3).AsInteger();
        r.Num = query.Field(4).AsInteger();
        r.StNom = query.Field(5).AsString().trimmed();
        r.Family = query.Field(6).AsString();
        r.Name = query.Field(7).AsString();
        r.Patronymic = query.Field(8).AsString();
        r.Address = query.Field(9).AsString();
        r.StrSum = query.Field(10).AsCurrency();
        r.NakSum = query.Field(11).AsCurrency();
        r.AllSum = query.Field(12).AsCurrency();
        r.BaseSum = query.Field(13).AsCurrency();
        r.Beg = PackFieldDate(query.Field(14));
        r.End = PackFieldDate(query.Field(15));
        byId.insert(r.Id, records.size());
        ids << r.Id;
        records.append(r);
    }
    query.Close();
    // With no records there are no IDs to look up, so the child queries are skipped.
    if (ids.isEmpty())
        return records;
    // An empty table name means that the form keeps no periods; the month lines below follow the
    // same convention. Both queries ask only for IDs collected above, so each row returned finds
    // its record in byId. ORDER BY ID fixes the order in which AddPfrPeriods numbers the lines.
    if (!tables.Periods.isEmpty()) {
        query.SetSql({QStringLiteral("SELECT HdrCode, BegDate, EndDate, CodUsl FROM ") + tables.Periods,
                      QStringLiteral("WHERE HdrCode = ANY(") + SqlIntArrayText(ids) + u')',
                      QStringLiteral("ORDER BY HdrCode, ID")});
        RunQuery(&query, true);
        for (; !query.Eof(); query.Next())
            records[byId.value(query.Field(0).AsInteger())].Periods.append(
                {PackFieldDate(query.Field(1)), PackFieldDate(query.Field(2)), query.Field(3).AsString().trimmed()});
        query.Close();
    }
    // The second sum goes to Base whichever column it comes from: StrSum in the yearly month
    // table, BaseSum in the current one. A null month is read as 0.
    if (!tables.Months.isEmpty()) {
        query.SetSql({QStringLiteral("SELECT HdrCode, COALESCE(iMonth,0), AllSum, ")
                          + (yearly ? QStringLiteral("StrSum") : QStringLiteral("BaseSum")) + QStringLiteral(" FROM ")
                          + tables.Months,
                      QStringLiteral("WHERE HdrCode = ANY(") + SqlIntArrayText(ids) + u')',
                      QStringLiteral("ORDER BY HdrCode, iMonth, ID")});
        RunQuery(&query, true);
        for (; !query.Eof(); query.Next())
            records[byId.value(query.Field(0).AsInteger())].Months.append(
                {query.Field(1).AsInteger(), query.Field(2).AsCurrency(), query.Field(3).AsCurrency()});
        query.Close();
    }
    return records;
}

void AddTaxNumber(TXmlElement& parent, const TSqlTStrings& pars)
{
    TXmlElement& taxNumber = parent.Add(QStringLiteral("НалоговыйНомер"));
    taxNumber.Add(QStringLiteral("ИНН"), EnterpriseValue(pars, kParInn));
    taxNumber.Add(QStringLiteral("КПП"), EnterpriseValue(pars, kParKpp));
}

// The same sum is written as both accrued and paid; the caller has only one figure per kind of
// contribution.
void AddTwoSums(TXmlElement& parent, const QString& name, Currency sum)
{
    TXmlElement& element = parent.Add(name);
    element.Add(QStringLiteral("Начислено"), XmlMoney2(sum));
    element.Add(QStringLiteral("Уплачено"), XmlMoney2(sum));
}

void AddContributions(TXmlElement& parent, Currency strSum, Currency nakSum)
{
    AddTwoSums(parent, QStringLiteral("СуммаВзносовНаСтраховую"), strSum);
    AddTwoSums(parent, QStringLiteral("СуммаВзносовНаНакопительную"), nakSum);
}

// The quarter is held from 0 and written from 1: kvart 0 becomes "1" and kvart 3 becomes "4".
// Callers must pass the stored value without adding one themselves.
void AddQuarter(TXmlElement& parent, int kvart, int year)
{
    TXmlElement& period = parent.Add(QStringLiteral("ОтчетныйПериод"));
    period.Add(QStringLiteral("Квартал"), QString::number(kvart + 1));
    period.Add(QStringLiteral("Год"), QString::number(year));
}

void AddFio(TXmlElement& parent, const TPackRecord& r)
{
    TXmlElement& fio = parent.Add(QStringLiteral("ФИО"));
    fio.Add(QStringLiteral("Фамилия"), PackUpper(r.Family));
    fio.Add(QStringLiteral("Имя"), PackUpper(r.Name));
    fio.Add(QStringLiteral("Отчество"), PackUpper(r.Patronymic));
}

void AddCommonHead(TXmlElement& record, const TPackRecord& r)
{
    // The inventory is the pack's first document: the records follow it.
    record.Add(QStringLiteral("НомерВпачке"), QString::number(r.Num + 1));
}

// The head of a quarterly record, up to the name; kind is the quarterly
// form's ВидФормы (none in the current form).
void AddQuarterHead(TXmlElement& record, const TPackRecord& r, const QString& kind, const TSqlTStrings& pars)
{
    AddCommonHead(record, r);
    if (!kind.isEmpty())
        record.Add(QStringLiteral("ВидФормы"), kind);
    record.Add(QStringLiteral("ТипСведений"), QStringLiteral("ИСХОДНАЯ"));
    record.Add(QStringLiteral("РегистрационныйНомер"), EnterpriseValue(pars, kParPfrRegNumber));
    record.Add(QStringLiteral("НаименованиеКраткое"), PackUpper(EnterpriseValue(pars, kParShortName)));
    AddTaxNumber(record, pars);
    record.Add(QStringLiteral("КодКатегории"), QStringLiteral("НР"));
    AddQuarter(record, r.Kvart, r.Year);
    record.Add(QStringLiteral("СтраховойНомер"), r.StNom);
    AddFio(record, r);
}

// The registration number is optional here because the yearly inventory is written without it,
// while the quarterly and current ones carry it.
void AddAuthor(TXmlElement& inventory, const TSqlTStrings& pars, bool withRegNumber)
{
    TXmlElement& author = inventory.Add(QStringLiteral("СоставительПачки"));
    AddTaxNumber(author, pars);
    author.Add(QStringLiteral("НаименованиеОрганизации"), PackUpper(EnterpriseValue(pars, kParFullName)));
    author.Add(QStringLiteral("НаименованиеКраткое"), PackUpper(EnterpriseValue(pars, kParShortName)));
    if (withRegNumber)
        author.Add(QStringLiteral("РегистрационныйНомер"), EnterpriseValue(pars, kParPfrRegNumber));
}

// Writes the part that the three inventories share; AddInventory then appends the totals of its
// form. The inventory takes number 1 in the pack, which is why the records start at Num + 1.
// amount is the number of records read, not a figure from the pack row.
void AddInventoryHead(TXmlElement& inventory, const TPfrPackJob& job, const TSqlTStrings& pars, bool withRegNumber,
                      const QString& documentType, int amount)
{
    inventory.Add(QStringLiteral("НомерВпачке"), QStringLiteral("1"));
    inventory.Add(QStringLiteral("ТипВходящейОписи"), QStringLiteral("ОПИСЬ ПАЧКИ"));
    AddAuthor(inventory, pars, withRegNumber);
    inventory.Add(QStringLiteral("НомерПачки")).Add(QStringLiteral("Основной"), QString::number(job.Row.PackNum));
    TXmlElement& contents = inventory.Add(QStringLiteral("СоставДокументов"));
    contents.Add(QStringLiteral("Количество"), QStringLiteral("1"));
    TXmlElement& present = contents.Add(QStringLiteral("НаличиеДокументов"));
    present.Add(QStringLiteral("ТипДокумента"), documentType);
    present.Add(QStringLiteral("Количество"), QString::number(amount));
    inventory.Add(QStringLiteral("ДатаСоставления"), PackDate(job.FillDate));
    inventory.Add(QStringLiteral("ТипСведений"), QStringLiteral("ИСХОДНАЯ"));
    inventory.Add(QStringLiteral("КодКатегории"), QStringLiteral("НР"));
}

// Each of these names is used twice: as the element name of a record and as the document type
// declared in the inventory. Sharing the constant keeps the two equal.
const QString kQuarterlyRecord = QStringLiteral("СВЕДЕНИЯ_О_СТРАХОВЫХ_ВЗНОСАХ_И_СТРАХОВОМ_СТАЖЕ_ЗЛ");
const QString kYearlyRecord = QStringLiteral("СВЕДЕНИЯ_О_СУММЕ_ВЫПЛАТ_И_ВОЗНАГРАЖДЕНИЙ");
const QString kCurrentRecord = QStringLiteral("СВЕДЕНИЯ_О_СУММЕ_ВЫПЛАТ_О_СТРАХОВЫХ_ВЗНОСАХ_И_СТРАХОВОМ_СТАЖЕ_ЗЛ");

// The totals come from job.Row, the pack row handed in by the caller, and are not added up from
// the records read. If the records change after that row was loaded, the totals here and the
// records below can differ, so the caller should pass a fresh row.
void AddInventory(TXmlElement& pack, const TPfrPackJob& job, const TSqlTStrings& pars, int amount)
{
    switch (job.Form) {
    case TPfrPackForm::Quarterly: {
        TXmlElement& inv = pack.Add(QStringLiteral("ВХОДЯЩАЯ_ОПИСЬ_ПО_СТРАХОВЫМ_ВЗНОСАМ"));
        AddInventoryHead(inv, job, pars, true, kQuarterlyRecord, amount);
        AddQuarter(inv, job.Quarter, job.Year);
        AddContributions(inv, job.Row.StrSum, job.Row.NakSum);
        break;
    }
    case TPfrPackForm::Yearly: {
        TXmlElement& inv = pack.Add(QStringLiteral("ВХОДЯЩАЯ_ОПИСЬ_ПО_СУММАМ_ВЫПЛАТ"));
        AddInventoryHead(inv, job, pars, false, kYearlyRecord, amount);
        inv.Add(QStringLiteral("ОтчетныйГод"), QString::number(job.Year));
        TXmlElement& sums = inv.Add(QStringLiteral("СуммаВыплатИвознаграждений"));
        sums.Add(QStringLiteral("СуммаВыплатВсего"), XmlMoney2(job.Row.AllSum));
        sums.Add(QStringLiteral("СуммаВыплатНачисленыСтраховыеВзносы"), XmlMoney2(job.Row.StrSum));
        sums.Add(QStringLiteral("ТипСтроки"), QStringLiteral("ИТОГО ПО ПАЧКЕ"));
        break;
    }
    case TPfrPackForm::Current: {
        TXmlElement& inv = pack.Add(QStringLiteral("ВХОДЯЩАЯ_ОПИСЬ_ПО_СУММАМ_ВЫПЛАТ_И_ПО_СТРАХОВЫМ_ВЗНОСАМ"));
        AddInventoryHead(inv, job, pars, true, kCurrentRecord, amount);
        AddQuarter(inv, job.Quarter, job.Year);
        inv.Add(QStringLiteral("ТипДоговора"), QStringLiteral("ТРУДОВОЙ"));
        TXmlElement& sums = inv.Add(QStringLiteral("СуммаВыплатИвознагражденийВпользуЗЛ"));
        sums.Add(QStringLiteral("ТипСтроки"), QStringLiteral("ИТОГ"));
        sums.Add(QStringLiteral("СуммаВыплатВсего"), XmlMoney2(job.Row.AllSum));
        sums.Add(QStringLiteral("СуммаВыплатНачисленыСтраховыеВзносыНеПревышающие"), XmlMoney2(job.Row.BaseSum));
        sums.Add(QStringLiteral("СуммаВыплатНачисленыСтраховыеВзносыПревышающие"), QStringLiteral("0.00"));
        AddContributions(inv, job.Row.StrSum, job.Row.NakSum);
        break;
    }
    }
}

// month 0 stands for the total line, which is written without a month element; AddPackRecord
// passes it together with the type "ИТОГ".
void AddCurrentSums(TXmlElement& record, const QString& type, int month, Currency all, Currency base)
{
    TXmlElement& line = record.Add(QStringLiteral("СуммаВыплатИвознагражденийВпользуЗЛ"));
    line.Add(QStringLiteral("ТипСтроки"), type);
    if (month > 0)
        line.Add(QStringLiteral("Месяц"), QString::number(month));
    line.Add(QStringLiteral("СуммаВыплатВсего"), XmlMoney2(all));
    line.Add(QStringLiteral("СуммаВыплатНачисленыСтраховыеВзносыНеПревышающие"), XmlMoney2(base));
    line.Add(QStringLiteral("СуммаВыплатНачисленыСтраховыеВзносыПревышающие"), QStringLiteral("0.00"));
}

// One record's element; false when it must stop the file (its lines are in
// the protocol).
bool AddPackRecord(TXmlElement& pack, const TPfrPackJob& job, const TPackRecord& r, const TSqlTStrings& pars,
                   QStringList& protocol)
{
    // The gaps are checked before an element is created, so a record without its number, year or
    // full name adds only protocol lines and nothing to the pack.
    QStringList gaps = PfrRecordGaps(r.Num, r.Year, r.PackNum, job.FillDate, r.Family, r.Name, r.Patronymic);
    if (!gaps.isEmpty()) {
        protocol << gaps;
        return false;
    }
    switch (job.Form) {
    case TPfrPackForm::Quarterly: {
        TXmlElement& record = pack.Add(kQuarterlyRecord);
        // The kind follows from the data: a record with period rows is СЗВ-6-1, one without is
        // СЗВ-6-2. The latter still gets one period, which AddPfrPeriods makes from the record's
        // own dates.
        AddQuarterHead(record, r, r.Periods.isEmpty() ? QStringLiteral("СЗВ-6-2") : QStringLiteral("СЗВ-6-1"), pars);
        // The address lines come first, then the record's header.
        const bool complete = AddPfrAddress(record.Add(QStringLiteral("АдресЗЛ")), r.Address, protocol);
        AddContributions(record, r.StrSum, r.NakSum);
        record.Add(QStringLiteral("ДатаЗаполнения"), PackDate(job.FillDate));
        AddPfrPeriods(record, r.Periods, r.Beg, r.End);
        // The check waits until the element is finished, so the document may already hold this
        // record. That does no harm, since the false answer makes SavePfrPack drop the whole
        // document.
        if (!complete) {
            protocol << QString() << PackRecordHeader(r.Num, r.Year, r.PackNum, job.FillDate)
                     << QStringLiteral("Не заполнен \"Адрес\"");
            return false;
        }
        return true;
    }
    case TPfrPackForm::Yearly: {
        TXmlElement& record = pack.Add(kYearlyRecord);
        record.Add(QStringLiteral("ДатаЗаполнения"), PackDate(job.FillDate));
        record.Add(QStringLiteral("КодКатегории"), QStringLiteral("НР"));
        record.Add(QStringLiteral("НаименованиеКраткое"), PackUpper(EnterpriseValue(pars, kParShortName)));
        AddTaxNumber(record, pars);
        AddCommonHead(record, r);
        record.Add(QStringLiteral("ОтчетныйГод"), QString::number(r.Year));
        record.Add(QStringLiteral("РегистрационныйНомер"), EnterpriseValue(pars, kParPfrRegNumber));
        record.Add(QStringLiteral("СтраховойНомер"), r.StNom);
        record.Add(QStringLiteral("ТипДоговора"), QStringLiteral("ТРУДОВОЙ"));
        record.Add(QStringLiteral("ТипСведений"), QStringLiteral("ИСХОДНАЯ"));
        AddFio(record, r);
        // Month lines are written as stored, in month order. The yearly record has no total line
        // of its own; the pack's total stands in the inventory.
        for (const TPackMonth& m : r.Months) {
            TXmlElement& line = record.Add(QStringLiteral("СуммаВыплатИвознаграждений"));
            line.Add(QStringLiteral("Месяц"), QString::number(m.Month));
            line.Add(QStringLiteral("СуммаВыплатВсего"), XmlMoney2(m.AllSum));
            line.Add(QStringLiteral("СуммаВыплатНачисленыСтраховыеВзносы"), XmlMoney2(m.Base));
            line.Add(QStringLiteral("ТипСтроки"), QStringLiteral("МЕСЯЦ"));
        }
        return true;
    }
    case TPfrPackForm::Current: {
        TXmlElement& record = pack.Add(kCurrentRecord);
        AddQuarterHead(record, r, QString(), pars);
        record.Add(QStringLiteral("ТипДоговора"), QStringLiteral("ТРУДОВОЙ"));
        // The total line uses the record's stored AllSum and BaseSum, not a sum over the months. A
        // record without month lines gets neither months nor a total.
        if (!r.Months.isEmpty()) {
            for (const TPackMonth& m : r.Months)
                AddCurrentSums(record, QStringLiteral("МЕСЦ"), m.Month, m.AllSum, m.Base);
            AddCurrentSums(record, QStringLiteral("ИТОГ"), 0, r.AllSum, r.BaseSum);
        }
        AddContributions(record, r.StrSum, r.NakSum);
        AddPfrPeriods(record, r.Periods, r.Beg, r.End);
        record.Add(QStringLiteral("ДатаЗаполнения"), PackDate(job.FillDate));
        return true;
    }
    }
    // Reached only if job.Form holds a value outside the enumeration; each case above returns by
    // itself.
    return true;
}

// "Д.5", "КОРП.2", "КВ.15" carry their marker; "ДОМ 5", as the import
// rebuilds an address, carries its abbreviation; a bare "5" takes the one of
// its place.
void SplitNumberField(const QString& field, const QString& own, QString& abbr, QString& number)
{
    static const char* const markers[][2] = {{"Д.", "ДОМ"}, {"КОРП.", "КОРП"}, {"КВ.", "КВ"}};
    // The dotted markers are looked for anywhere in the field and with their case as written. The
    // number is whatever follows the first dot, so "КОРП.2" gives "КОРП" and "2".
    for (const auto& marker : markers)
        if (field.contains(QString::fromUtf8(marker[0]))) {
            abbr = QString::fromUtf8(marker[1]);
            number = PackUpper(field.mid(field.indexOf(u'.') + 1));
            return;
        }
    // The word forms are compared in upper case and need a blank after them: "дом 5" gives "ДОМ"
    // and "5". Without the blank in the comparison, a longer word that merely begins with "ДОМ"
    // would be cut.
    const QString upper = PackUpper(field);
    for (const auto& marker : markers) {
        const QString word = QString::fromUtf8(marker[1]) + u' ';
        if (upper.startsWith(word)) {
            abbr = QString::fromUtf8(marker[1]);
            number = upper.mid(word.size()).trimmed();
            return;
        }
    }
    abbr = own;
    number = upper;
}

} // namespace

// Writes the periods numbered from 1 in the order given. With an empty list it writes one period
// from beg to end without a code, so a record always has at least one.
void AddPfrPeriods(TXmlElement& record, const QList<TPfrStagPeriod>& periods, const QDate& beg, const QDate& end)
{
    QList<TPfrStagPeriod> own = periods;
    if (own.isEmpty())
        own.append({beg, end, QString()});
    int line = 0;
    for (const TPfrStagPeriod& p : own) {
        TXmlElement& period = record.Add(QStringLiteral("СтажевыйПериод"));
        period.Add(QStringLiteral("НомерСтроки"), QString::number(++line));
        period.Add(QStringLiteral("ДатаНачалаПериода"), PackDate(p.Beg));
        period.Add(QStringLiteral("ДатаКонцаПериода"), PackDate(p.End));
        const QString code = p.CodUsl.trimmed();
        if (code.isEmpty())
            continue;
        period.Add(QStringLiteral("КоличествоЛьготныхСоставляющих"), QStringLiteral("1"));
        TXmlElement& special = period.Add(QStringLiteral("ЛьготныйСтаж"));
        special.Add(QStringLiteral("НомерСтроки"), QStringLiteral("1"));
        special.Add(QStringLiteral("ОсобенностиУчета")).Add(QStringLiteral("ДекретДети"), code);
    }
}

// An empty string in the result means that the form has no table of that kind, and ReadPackRecords
// skips the query. The quarterly form has no month lines and the yearly one no periods.
TPfrPackTables PfrPackTables(TPfrPackForm form)
{
    switch (form) {
    case TPfrPackForm::Quarterly:
        return {QStringLiteral("IncIndSved"), QStringLiteral("IncISStag"), QString()};
    case TPfrPackForm::Yearly:
        return {QStringLiteral("IncIndSved3"), QString(), QStringLiteral("IncIndSvedLst3")};
    case TPfrPackForm::Current:
        return {QStringLiteral("IncIndSved4"), QStringLiteral("IncISStag4"), QStringLiteral("IncIndSvedLst4")};
    }
    return {};
}

// The pack number is padded with zeros to five places: year 2012 and pack 12 give
// "PFR-700-Y-2012-ORG-", the registration number, then "-DCK-00012-DPT-000000-DCK-00000.XML". The
// width is a minimum, so a longer number is not cut.
QString PfrPackFileName(int year, const QString& regNumber, int pack)
{
    return QStringLiteral("PFR-700-Y-%1-ORG-%2-DCK-%3-DPT-000000-DCK-00000.XML")
        .arg(year)
        .arg(regNumber)
        .arg(pack, 5, 10, QLatin1Char('0'));
}

bool CheckPfrPackParameters(const TSqlTStrings& pars, QStringList& protocol)
{
    const QStringList names{kParPfrRegion, kParPfrDistrict, kParInn, kParKpp, kParPfrEnterprise, kParFullName};
    if (CheckEnterpriseParameters(pars, names, protocol) > 0)
        return false;
    // An organisation's ИНН has 10 characters and its КПП has 9, which makes 19. Only a shorter
    // total is refused. The lengths are compared as a sum, so this doesn't test either value
    // alone.
    if (EnterpriseValue(pars, kParInn).size() + EnterpriseValue(pars, kParKpp).size() < 19) {
        protocol << QStringLiteral("Поля \"ИНН\" и \"КПП\" в параметрах предприятия должны в сумме давать 19 символов");
        return false;
    }
    return true;
}

void AddPfrFileHeader(TXmlElement& root, const QString& fileName, const QString& programCaption)
{
    root.Add(QStringLiteral("ИмяФайла"), fileName);
    TXmlElement& header = root.Add(QStringLiteral("ЗаголовокФайла"));
    header.Add(QStringLiteral("ВерсияФормата"), QStringLiteral("07.00"));
    header.Add(QStringLiteral("ТипФайла"), QStringLiteral("ВНЕШНИЙ"));
    TXmlElement& program = header.Add(QStringLiteral("ПрограммаПодготовкиДанных"));
    program.Add(QStringLiteral("НазваниеПрограммы"), PackUpper(programCaption));
    program.Add(QStringLiteral("Версия"), QStringLiteral("3.0"));
    header.Add(QStringLiteral("ИсточникДанных"), QStringLiteral("СТРАХОВАТЕЛЬ"));
}

// Answers the protocol lines for the required fields that a record lacks; an empty list means that
// none is missing. Texts of blanks only count as missing, and so do a zero year and a zero number.
QStringList PfrRecordGaps(int num, int year, int pack, const QDate& fillDate, const QString& family,
                          const QString& name, const QString& patronymic)
{
    QStringList lines;
    const auto missing = [&](bool empty, const char* title) {
        if (!empty)
            return;
        // The blank line and the record's header are added at the first gap only, so a record
        // lacking both its number and its name gets one header followed by two lines.
        if (lines.isEmpty())
            lines << QString() << PackRecordHeader(num, year, pack, fillDate);
        lines << QStringLiteral("Не заполнен \"") + QString::fromUtf8(title) + u'"';
    };
    missing(year == 0, "За год");
    missing(num == 0, "Номер");
    missing(family.trimmed().isEmpty(), "Фамилия");
    missing(name.trimmed().isEmpty(), "Имя");
    missing(patronymic.trimmed().isEmpty(), "Отчество");
    return lines;
}

// Splits the stored address by commas into ten fields: 0 the country, 1 the index, 2 to 6 the
// region, district, town, settlement and street, 7 to 9 the house, building and flat. Places and
// numbers come back in upper case.
TPfrAddress ParsePfrAddress(const QString& text)
{
    TPfrAddress a;
    QStringList fields = text.split(u',');
    // Everything after the ninth comma is the flat.
    if (fields.size() > 10)
        fields = fields.mid(0, 9) << fields.mid(9).join(u',');
    // Short addresses are padded with empty fields, because the code below reads positions up to 9
    // without checking the size.
    while (fields.size() < 10)
        fields << QString();
    const QString country = fields.at(0).trimmed();
    // Blank counts as a domestic address, just as "643" does; any other value marks the address as
    // foreign.
    a.Foreign = !country.isEmpty() && country != u"643";
    a.Index = fields.at(1).trimmed();
    for (int i = 0; i < 5; ++i) {
        const QString& field = fields.at(2 + i);
        // The abbreviation is the word after the last blank, so a name may have several words:
        // "Большая Садовая ул" gives "БОЛЬШАЯ САДОВАЯ" and "УЛ". With no blank, or with one only
        // at the very end, the whole field is the name and the abbreviation stays empty.
        const qsizetype blank = field.lastIndexOf(u' ');
        if (blank < 0 || blank == field.size() - 1) {
            a.Names[i] = PackUpper(field);
        } else {
            a.Names[i] = PackUpper(field.left(blank));
            a.Abbrs[i] = PackUpper(field.mid(blank + 1));
        }
    }
    static const char* const own[] = {"ДОМ", "КОРП", "КВ"};
    // Empty fields must be skipped: SplitNumberField would give them the abbreviation of their
    // place, and AddPfrAddress would then write a number element for a house or flat that isn't
    // there.
    for (int i = 0; i < 3; ++i)
        if (!fields.at(7 + i).trimmed().isEmpty())
            SplitNumberField(fields.at(7 + i), QString::fromUtf8(own[i]), a.NumberAbbrs[i], a.Numbers[i]);
    return a;
}

// Fills the address element and answers whether the address is complete, which means that it has
// an index and a region; the other places are optional. Each missing one adds its own protocol
// line, so both can be reported together. A foreign address is accepted without these checks, and
// nothing is added for it.
bool AddPfrAddress(TXmlElement& address, const QString& text, QStringList& protocol)
{
    const TPfrAddress a = ParsePfrAddress(text);
    if (a.Foreign)
        return true;
    address.Add(QStringLiteral("ТипАдреса"), QStringLiteral("РОССИЙСКИЙ"));
    address.Add(QStringLiteral("Индекс"), a.Index);
    if (a.Index.isEmpty())
        protocol << QStringLiteral("Не заполнен индекс");
    TXmlElement& russian = address.Add(QStringLiteral("РоссийскийАдрес"));
    static const char* const places[] = {"Регион", "Район", "Город", "НаселенныйПункт", "Улица"};
    for (int i = 0; i < 5; ++i) {
        if (a.Names[i].isEmpty() && a.Abbrs[i].isEmpty())
            continue;
        TXmlElement& place = russian.Add(QString::fromUtf8(places[i]));
        place.Add(QStringLiteral("ГеографическоеНазвание"), a.Names[i]);
        place.Add(QStringLiteral("Сокращение"), a.Abbrs[i]);
    }
    // A region counts as missing only when both its name and its abbreviation are empty, the same
    // test by which the loop above leaves a place out.
    const bool noRegion = a.Names[0].isEmpty() && a.Abbrs[0].isEmpty();
    if (noRegion)
        protocol << QStringLiteral("Не заполнен регион");
    // House, building and flat are written only when there is a street; without one their values
    // are left out and don't affect the answer.
    if (!a.Names[4].isEmpty() || !a.Abbrs[4].isEmpty()) {
        static const char* const numbers[] = {"Дом", "Корпус", "Квартира"};
        for (int i = 0; i < 3; ++i) {
            if (a.Numbers[i].isEmpty() && a.NumberAbbrs[i].isEmpty())
                continue;
            TXmlElement& number = russian.Add(QString::fromUtf8(numbers[i]));
            number.Add(QStringLiteral("Сокращение"), a.NumberAbbrs[i]);
            number.Add(QStringLiteral("Номер"), a.Numbers[i]);
        }
    }
    return !a.Index.isEmpty() && !noRegion;
}

// Fills doc and answers whether every record passed. A pack without records still gets its header
// and an inventory with the count 0, and the answer is true. After false the document is
// incomplete and must not be written; the reasons are in protocol.
bool BuildPfrPackXml(const TPfrPackJob& job, const TSqlTStrings& pars, TGovXmlDocument& doc, QStringList& protocol)
{
    const QList<TPackRecord> records = ReadPackRecords(job);
    TXmlElement& root = doc.Root();
    AddPfrFileHeader(root, job.FileName, job.ProgramCaption);
    TXmlElement& pack = root.Add(QStringLiteral("ПачкаВходящихДокументов"));
    pack.Attr(QStringLiteral("Окружение"), QStringLiteral("В составе файла"));
    pack.Attr(QStringLiteral("Стадия"), QStringLiteral("До обработки"));
    // The inventory counts the records the file holds.
    AddInventory(pack, job, pars, static_cast<int>(records.size()));
    bool ok = true;
    // The loop goes on after a failed record, so one run reports the problems of the whole pack. A
    // separator line closes each failed record's block.
    for (const TPackRecord& r : records)
        if (!AddPackRecord(pack, job, r, pars, protocol)) {
            protocol << QString() << kPackSeparator;
            ok = false;
        }
    return ok;
}

namespace {

// Takes the job by value because it fills in FileName once the clerk has chosen the file. False
// covers a failed check, a cancelled dialog and an unsuccessful write alike, and only the checks
// show a protocol here.
bool SavePfrPack(TPfrPackJob job, const TSqlTStrings& pars)
{
    QStringList protocol;
    if (!CheckPfrPackParameters(pars, protocol)) {
        ShowProtocol(protocol);
        return false;
    }
    const QString proposed = PfrPackFileName(job.Year, EnterpriseValue(pars, kParPfrRegNumber), job.Row.PackNum);
    const QString path = ChooseExportFile(proposed, kPfrFileSection, kPfrFileSaveDirKey);
    if (path.isEmpty())
        return false;
    // The name written inside the file must be the one it is saved under, which the clerk may have
    // changed from the proposal, so it is taken from the chosen path and set before the document
    // is built.
    job.FileName = QFileInfo(path).fileName();
    TGovXmlDocument doc(QStringLiteral("ФайлПФР"));
    if (!BuildPfrPackXml(job, pars, doc, protocol)) {
        ShowProtocol(protocol);
        return false;
    }
    return WriteTaxFile(path, doc);
}

} // namespace

// Quarter counts from 0. A reg above 0 selects the records of that branch; otherwise the branch of
// row is used. The empty string in the job is the file name, which SavePfrPack sets later.
bool SavePackXml(int year, int quarter, int reg, const TPfrPackRow& row, const QDate& fillDate,
                 const TSqlTStrings& pars, const QString& programCaption)
{
    return SavePfrPack({TPfrPackForm::Quarterly, year, quarter, reg, row, fillDate, QString(), programCaption}, pars);
}

// The yearly form has no quarter; the 0 only fills its place in the job, and neither the query nor
// the yearly elements use it.
bool SavePackXml3(int year, int reg, const TPfrPackRow& row, const QDate& fillDate, const TSqlTStrings& pars,
                  const QString& programCaption)
{
    return SavePfrPack({TPfrPackForm::Yearly, year, 0, reg, row, fillDate, QString(), programCaption}, pars);
}

bool SavePackXml4(int year, int quarter, int reg, const TPfrPackRow& row, const QDate& fillDate,
                  const TSqlTStrings& pars, const QString& programCaption)
{
    return SavePfrPack({TPfrPackForm::Current, year, quarter, reg, row, fillDate, QString(), programCaption}, pars);
}
