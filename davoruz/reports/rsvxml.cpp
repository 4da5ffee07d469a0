/*
 * Exports the quarterly calculation as a set of XML files: one for each pack of personal records
 * and a main file that lists the packs. ExportRsvXml checks the enterprise parameters, groups the
 * stored records into packs, asks for a file name and builds the document for each pack, and then
 * does the same for the main file. The packs must come first, because the main file repeats the
 * names chosen for them. Finished documents wait in memory as bytes and are written together at
 * the end, so a cancelled dialog or a faulty record leaves no file behind.
 */
#include "davoruz/reports/rsvxml.h"

#include "davoruz/reports/rptlst.h"
#include "davoruz/xml/govxmlwriter.h"
#include "davoruz/xml/ndfl2xml.h"
#include "davoruz/xml/pfrpackxml.h"
#include "davoruz/xml/taxparams.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/runquery.h"
#include "libmain/settings/lwinifile.h"
#include "libmain/settings/lwsqlinifile.h"
#include "libmain/settings/sqltstrings.h"
#include "libmain/util/protocol.h"
#include "libmain/util/snilscheck.h"
#include "libmain/util/sqltext.h"
#include "payroll/refs/coubranches.h"
#include "platform/datetime.h"
#include "platform/dialogs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QSaveFile>

#include <memory>

namespace {

// Both a parameter that must be filled (RsvParameterNames) and the source of the pack author's
// legal form.
const QString kParForm = QStringLiteral("Организационно-правовая форма");
const QString kSeparatorLine = QStringLiteral("-----------------------------");

// An invalid date, which FieldDate makes of a NULL, becomes an empty text.
QString RsvDateText(const QDate& date)
{
    return date.isValid() ? date.toString(QStringLiteral("dd.MM.yyyy")) : QString();
}

QString Par(const TSqlTStrings& pars, const QString& name)
{
    return EnterpriseValue(pars, name);
}

QString Upper(const QString& text)
{
    return text.trimmed().toUpper();
}

// The quarter as the files give it: the last month of the period, 0 for
// the year.
QString QuarterMonths(int quarter)
{
    // Quarters 1 to 3 give "3", "6" and "9"; anything else falls to "0", so the range has to be
    // checked elsewhere.
    return quarter >= 1 && quarter <= 3 ? QString::number(quarter * 3) : QStringLiteral("0");
}

// Counts are held as Currency; the integer division by kScale drops the fraction and does not
// round it.
QString RsvCount(Currency count)
{
    return QString::number(count.Raw() / Currency::kScale);
}

// Shared by the pack's inventory and each person's record, so that the two always name the same
// period.
void AddPeriod(TXmlElement& parent, int quarter, int year)
{
    TXmlElement& period = parent.Add(QStringLiteral("ОтчетныйПериод"));
    period.Add(QStringLiteral("Квартал"), QuarterMonths(quarter));
    period.Add(QStringLiteral("Год"), QString::number(year));
}

// One row of IncIndSved4. Id is the key by which the month lines and the service periods are found
// (their HdrCode); Num is the record's place in the pack.
struct TRsvRecord {
    int Id = 0;
    int iYear = 0;
    int Num = 0;
    QString StNom, iFamily, iName, iPatronymic;
    Currency AllSumGod, BaseSumGod, StrSum;
    QDate BegDate, EndDate;
};

// One row of IncIndSvedLst4. iMonth is the month of the calendar year, not of the quarter;
// AddRsvPerson converts it. PrevSum is written as the part above the contribution limit.
struct TRsvMonthLine {
    int iMonth = 0;
    Currency AllSum, BaseSum, PrevSum;
};

// One service period from IncISStag4, turned into a TPfrStagPeriod when the person is written.
struct TRsvPeriod {
    QDate BegDate, EndDate;
    QString CodUsl;
};

QDate FieldDate(const TLwField& field)
{
    return field.IsNull() ? QDate() : field.AsDateTime().ToQDate();
}

// The WHERE of the pack's records: the year, the quarter, the branch and
// the pack, of the pack's own type (so that a pack of additional records
// holds the records it counts).
QString PackRecordsWhere(const TRsvPack& pack, int year, int quarter, int reg)
{
    // The quarter is stored from 0, so quarter 2 is looked up as 1, and a NULL counts as the first
    // quarter. Without a chosen branch (reg of 0 or less) the pack's own branch is used, since
    // packs of different branches may bear the same number. The columns carry no alias, so the
    // text suits a query on this table alone.
    return QStringLiteral("WHERE iYear=") + SqlInt(year) + QStringLiteral(" AND COALESCE(Kvart,0)=")
           + SqlInt(quarter - 1) + QStringLiteral(" AND COALESCE(Reg,0)=") + SqlInt(reg > 0 ? reg : pack.Reg)
           + QStringLiteral(" AND PackNum=") + SqlInt(pack.PackNum) + QStringLiteral(" AND COALESCE(PackType,0)=")
           + SqlInt(pack.PackType);
}

// Collects everything wrong with a record before answering, so that the clerk sees it all in one
// go. True means that nothing was added to errors; false means that a closed block ending in a
// separator was.
bool CheckRsvRecord(const TRsvRecord& r, const TRsvPack& pack, const QDate& fillDate, QStringList& errors)
{
    QStringList messages;
    auto missing = [&](bool empty, const char* title) {
        if (!empty)
            return;
        // The heading with the record's number, date, year and pack is put in once, before the
        // first message. A wrong insurance number found alone comes without it, as its message
        // names the person.
        if (messages.isEmpty())
            messages << QString()
                     << QStringLiteral("ИС : №") + QString::number(r.Num) + QStringLiteral(" от ")
                            + RsvDateText(fillDate) + QStringLiteral(" за ") + QString::number(r.iYear)
                            + QStringLiteral(" год пачка №") + QString::number(pack.PackNum);
        messages << QStringLiteral("Не заполнен \"") + QString::fromUtf8(title) + u'"';
    };
    missing(r.iYear == 0, "За год");
    missing(r.Num == 0, "Номер");
    missing(r.iFamily.trimmed().isEmpty(), "Фамилия");
    missing(r.iName.trimmed().isEmpty(), "Имя");
    missing(r.iPatronymic.trimmed().isEmpty(), "Отчество");
    if (!CheckSnils(r.StNom, false))
        messages << QStringLiteral("У \"") + r.iFamily.trimmed() + u' ' + r.iName.trimmed()
                        + QStringLiteral("\" не верный страховой номер \"") + r.StNom + u'"';
    if (messages.isEmpty())
        return true;
    errors << messages << QString() << kSeparatorLine;
    return false;
}

// The total and the month lines share this layout. A month of 0 marks the total and leaves the
// element "Месяц" out. The category and the zero for contracts are the same on every line.
void AddPaymentLine(TXmlElement& parent, int number, const char* type, int month, int code, Currency all, Currency base,
                    Currency over)
{
    TXmlElement& line = parent.Add(QStringLiteral("СведенияОсуммеВыплатИвознагражденийВпользуЗЛ"));
    line.Add(QStringLiteral("НомерСтроки"), QString::number(number));
    line.Add(QStringLiteral("ТипСтроки"), QString::fromUtf8(type));
    if (month > 0)
        line.Add(QStringLiteral("Месяц"), QString::number(month));
    line.Add(QStringLiteral("КодСтроки"), QString::number(code));
    line.Add(QStringLiteral("КодКатегории"), QStringLiteral("НР"));
    line.Add(QStringLiteral("СуммаВыплатИныхВознаграждений"), XmlMoney2(all));
    line.Add(QStringLiteral("НеПревышающиеВсего"), XmlMoney2(base));
    line.Add(QStringLiteral("НеПревышающиеПоДоговорам"), QStringLiteral("0.00"));
    line.Add(QStringLiteral("ПревышающиеПредельную"), XmlMoney2(over));
}

void AddRsvPerson(TXmlElement& pack, const TRsvRecord& r, const QList<TRsvMonthLine>& months,
                  const QList<TRsvPeriod>& periods, int quarter, int year, const QString& regNumber,
                  const QDate& fillDate)
{
    TXmlElement& person = pack.Add(QStringLiteral("СВЕДЕНИЯ_О_СУММЕ_ВЫПЛАТ_И_СТРАХОВОМ_СТАЖЕ_ЗЛ"));
    // The inventory stands first in the pack as number 1, so the persons start at 2: the record
    // with Num 1 gets 2.
    person.Add(QStringLiteral("НомерВпачке"), QString::number(r.Num + 1));
    person.Add(QStringLiteral("ТипСведений"), QStringLiteral("ИСХОДНАЯ"));
    person.Add(QStringLiteral("РегистрационныйНомер"), regNumber);
    person.Add(QStringLiteral("СтраховойНомер"), r.StNom.trimmed());
    TXmlElement& fio = person.Add(QStringLiteral("ФИО"));
    fio.Add(QStringLiteral("Фамилия"), Upper(r.iFamily));
    fio.Add(QStringLiteral("Имя"), Upper(r.iName));
    fio.Add(QStringLiteral("Отчество"), Upper(r.iPatronymic));
    AddPeriod(person, quarter, year);
    // Added up over all the month lines handed in, before the filter of the quarter below, because
    // it stands beside the record's totals AllSumGod and BaseSumGod.
    Currency over;
    for (const TRsvMonthLine& m : months)
        over += m.PrevSum;
    AddPaymentLine(person, 1, "ИТОГ", 0, 400, r.AllSumGod, r.BaseSumGod, over);
    const int firstMonth = (quarter - 1) * 3 + 1;
    for (const TRsvMonthLine& m : months) {
        // Months outside the quarter are passed over, and so is a month stored as NULL, which is
        // read as 0. A month without a stored line gets no element.
        const int k = m.iMonth - firstMonth;
        if (k < 0 || k > 2)
            continue;
        AddPaymentLine(person, k + 2, "МЕСЦ", k + 1, 401 + k, m.AllSum, m.BaseSum, m.PrevSum);
    }
    person.Add(QStringLiteral("СуммаВзносовНаОПС"), XmlMoney2(r.StrSum));
    // The stored periods are copied into the type AddPfrPeriods takes; the record's own start and
    // end dates go along with them. A record without stored periods passes an empty list.
    QList<TPfrStagPeriod> own;
    for (const TRsvPeriod& p : periods)
        own.append({p.BegDate, p.EndDate, p.CodUsl});
    AddPfrPeriods(person, own, r.BegDate, r.EndDate);
    person.Add(QStringLiteral("ДатаЗаполнения"), RsvDateText(fillDate));
}

// Section 1: the sums of the columns 3 (pension), 4, 5 (its parts) and 8
// (medical) of a line; parts only where the line has them.
// A line of section 1 from one list (nullptr: zero) with its own code.
void AddSection1Line(TXmlElement& parent, const QString& name, int code, int listLine, const TRsvRptLst* list,
                     bool parts)
{
    TXmlElement& group = parent.Add(name);
    group.Add(QStringLiteral("КодСтроки"), QString::number(code));
    // Without a list every amount is zero, yet all the elements are still written, so the
    // structure is the same with and without data.
    auto value = [&](int type) { return list ? list->ReportLine(listLine, type) : Currency(); };
    group.Add(QStringLiteral("СтраховыеВзносыОПС"), XmlMoney2(value(3)));
    if (parts) {
        group.Add(QStringLiteral("ОПСстраховаяЧасть"), XmlMoney2(value(4)));
        group.Add(QStringLiteral("ОПСнакопительнаяЧасть"), XmlMoney2(value(5)));
    }
    // The additional tariffs are written as fixed zeros; nothing is read from the list for them.
    group.Add(QStringLiteral("ВзносыПоДопТарифу1"), QStringLiteral("0.00"));
    group.Add(QStringLiteral("ВзносыПоДопТарифу2_18"), QStringLiteral("0.00"));
    group.Add(QStringLiteral("СтраховыеВзносыОМС"), XmlMoney2(value(8)));
}

// The year to date, the three months one by one and their total.
void AddSection1Months(TXmlElement& parent, const QString& name, int code, const TRsvRptLst& year,
                       const QList<const TRsvRptLst*>& months, bool parts)
{
    TXmlElement& group = parent.Add(name);
    AddSection1Line(group, QStringLiteral("ВсегоСначалаРасчетногоПериода2014"), code, code, &year, parts);
    for (int i = 0; i < 3; ++i)
        AddSection1Line(group, QStringLiteral("ПоследниеТриМесяца%1с2014").arg(i + 1), code + 1 + i, code, months.at(i),
                        parts);
    TXmlElement& total = group.Add(QStringLiteral("ПоследниеТриМесяцаИтого2014"));
    // The total is added up from the three month lists and not taken from the cumulative one,
    // which also holds the earlier quarters.
    auto sum = [&](int type) {
        Currency s;
        for (const TRsvRptLst* m : months)
            s += m->ReportLine(code, type);
        return s;
    };
    total.Add(QStringLiteral("КодСтроки"), QString::number(code + 4));
    total.Add(QStringLiteral("СтраховыеВзносыОПС"), XmlMoney2(sum(3)));
    if (parts) {
        total.Add(QStringLiteral("ОПСстраховаяЧасть"), XmlMoney2(sum(4)));
        total.Add(QStringLiteral("ОПСнакопительнаяЧасть"), XmlMoney2(sum(5)));
    }
    total.Add(QStringLiteral("ВзносыПоДопТарифу1"), QStringLiteral("0.00"));
    total.Add(QStringLiteral("ВзносыПоДопТарифу2_18"), QStringLiteral("0.00"));
    total.Add(QStringLiteral("СтраховыеВзносыОМС"), XmlMoney2(sum(8)));
}

// One code read from four lists: the cumulative one gives the sum since January, the others the
// three months of the quarter in order.
void AddSection2Sum(TXmlElement& parent, const QString& name, int code, const TRsvRptLst& year,
                    const QList<const TRsvRptLst*>& months)
{
    TXmlElement& line = parent.Add(name);
    line.Add(QStringLiteral("КодСтроки"), QString::number(code));
    TXmlElement& sums = line.Add(QStringLiteral("РасчетСумм"));
    sums.Add(QStringLiteral("СуммаВсегоСначалаРасчетногоПериода"), XmlMoney2(year.Figure(code)));
    for (int i = 0; i < 3; ++i)
        sums.Add(QStringLiteral("СуммаПоследние%1месяц").arg(i + 1), XmlMoney2(months.at(i)->Figure(code)));
}

// The total is handed in and not read here, because its source differs by line: for 207 the caller
// passes the last month's figure, for 208 the figure of the year.
void AddSection2Count(TXmlElement& parent, const QString& name, int code, Currency total,
                      const QList<const TRsvRptLst*>& months)
{
    TXmlElement& line = parent.Add(name);
    line.Add(QStringLiteral("КодСтроки"), QString::number(code));
    line.Add(QStringLiteral("КоличествоЗЛ_Всего"), RsvCount(total));
    for (int i = 0; i < 3; ++i)
        line.Add(QStringLiteral("КоличествоЗЛ_%1месяц").arg(i + 1), RsvCount(months.at(i)->Figure(code)));
}

// The file the clerk chooses for a proposed name, in the folder chosen last.
QString ChooseRsvFile(const QString& proposed)
{
    // An empty result is taken by ExportRsvXml as a refusal and ends the whole export.
    return ChooseExportFile(proposed, kPfrFileSection, kPfrFileSaveDirKey);
}

// A finished document waiting for WriteRsvFiles: the full path the clerk chose and the encoded
// content.
struct TRsvPendingFile {
    QString path;
    QByteArray bytes;
};

// Writes every file or none: a file written before a later one fails is
// removed again, so that the fund never gets half an export.
bool WriteRsvFiles(const QList<TRsvPendingFile>& files)
{
    QStringList written;
    for (const TRsvPendingFile& f : files) {
        QSaveFile file(f.path);
        // The conditions run in order and stop at the first failure: open, write all the bytes,
        // commit. QSaveFile writes to a temporary file and puts it under the chosen name only on
        // commit, so a failure before that leaves no partial file there.
        if (!file.open(QIODevice::WriteOnly) || file.write(f.bytes) != f.bytes.size() || !file.commit()) {
            for (const QString& path : written)
                QFile::remove(path);
            ShowError(QStringLiteral("Не удалось записать файл ") + QDir::toNativeSeparators(f.path) + u'\n'
                      + file.errorString());
            return false;
        }
        // Noted only after a successful commit, so that a later failure removes just the files
        // that this call has put in place.
        written << f.path;
    }
    return true;
}

// Encodes the document and queues it for writing. Characters that windows-1251 lacks are shown to
// the clerk and stop the export, since they would not reach the file as they were entered; nothing
// is queued then.
bool TakeRsvBytes(const TGovXmlDocument& doc, const QString& path, QList<TRsvPendingFile>& files)
{
    QString losses;
    const QByteArray bytes = doc.Bytes(&losses);
    if (!losses.isEmpty()) {
        ShowProtocol({QStringLiteral("В данных есть знаки, которых нет в кодировке windows-1251: ") + losses});
        return false;
    }
    files.append({path, bytes});
    return true;
}

} // namespace

// Lifts small pack numbers into the range from 25100: 3 becomes 25103, while 25100 and above stay
// as they are. With no packs the callers pass 0 and get 25100.
int RsvNumberBase(int lowestPackNum)
{
    return lowestPackNum < 25100 ? lowestPackNum + 25100 : lowestPackNum;
}

// Only the year, the registration number and the file's number vary. The number is the base for
// the main file and the pack's Number for a pack.
QString RsvFileName(int year, const QString& regNumber, int number)
{
    return QStringLiteral("PFR-700-Y-%1-ORG-%2-DCK-%3-DPT-000000-DCK-00000.XML").arg(year).arg(regNumber).arg(number);
}

// Always returns three items, so the caller may use at(0) to at(2) without checking. "A B C D"
// gives "A", "B" and "C D": only the first two blanks separate, and the rest stays together.
QStringList SplitRsvManager(const QString& manager)
{
    const QString text = manager.trimmed();
    // A point is taken as a sign of initials, and the text then goes whole into the first item,
    // with the other two left empty.
    if (text.contains(u'.'))
        return {text, QString(), QString()};
    QStringList parts{QString(), QString(), QString()};
    QString rest = text;
    for (int i = 0; i < 2; ++i) {
        const int blank = rest.indexOf(u' ');
        if (blank < 0) {
            parts[i] = rest;
            return parts;
        }
        parts[i] = rest.left(blank);
        // Trimming after each cut keeps several blanks in a row from producing an empty part.
        rest = rest.mid(blank + 1).trimmed();
    }
    parts[2] = rest;
    return parts;
}

// ExportRsvXml has these checked before it reads any data, and a missing one ends the export with
// a protocol. The list is static, so the reference stays valid.
const QStringList& RsvParameterNames()
{
    static const QStringList names{QStringLiteral("Код региона для экспорта в ПФ"),
                                   QStringLiteral("Код района для экспорта в ПФ"),
                                   kParInn,
                                   kParKpp,
                                   QStringLiteral("Код предприятия для экспорта в ПФ"),
                                   kParFullName,
                                   kParForm};
    return names;
}

// Clears packs first, then fills it with one entry for each combination of pack number, stored
// quarter, type and branch. FileName is not set here; ExportRsvXml fills it once the clerk has
// chosen a name.
bool LoadRsvPacks(int year, int quarter, int reg, QList<TRsvPack>& packs)
{
    packs.clear();
    // The columns are read by position below, so a column added or moved here must be followed
    // there. The stored quarter counts from 0 and is returned from 1.
    QStringList sql{
        QStringLiteral("SELECT s.PackNum, COALESCE(s.Kvart,0)+1 AS Kvart, COALESCE(s.PackType,0) AS PackType,"),
        QStringLiteral(" COUNT(*) AS Amount, SUM(s.StrSum), SUM(s.NakSum), SUM(s.DopSum), SUM(s.AllSum),"),
        QStringLiteral(" SUM(s.BaseSum), SUM(s.AllSumGod), SUM(s.BaseSumGod), COALESCE(s.Reg,0) AS Reg"),
        QStringLiteral("FROM IncIndSved4 s WHERE s.iYear=") + SqlInt(year)
            + MakeCouWhere(QStringLiteral("AND"), reg, nullptr, QStringLiteral("s.Reg")).prepend(u' ')};
    // The quarter narrows the selection only from 2010 on; for earlier years the packs of the
    // whole year are returned.
    if (year >= 2010)
        sql << QStringLiteral("AND COALESCE(s.Kvart,0)=") + SqlInt(quarter - 1);
    sql << QStringLiteral("GROUP BY s.PackNum, COALESCE(s.Kvart,0), COALESCE(s.PackType,0), COALESCE(s.Reg,0)")
        << QStringLiteral("ORDER BY s.PackNum, PackType, Reg");
    TLwQuery query;
    query.SetSql(sql);
    if (!TryRunQuery(&query, true))
        return false;
    for (query.First(); !query.Eof(); query.Next()) {
        TRsvPack p;
        // Id numbers the packs from 1 in the order of the query; it feeds both the file number
        // below and the item number in the main file.
        p.Id = int(packs.size()) + 1;
        p.PackNum = query.Field(0).AsInteger();
        p.Kvart = query.Field(1).AsInteger();
        p.PackType = query.Field(2).AsInteger();
        p.Amount = query.Field(3).AsInteger();
        p.StrSum = query.Field(4).AsCurrency();
        p.NakSum = query.Field(5).AsCurrency();
        p.DopSum = query.Field(6).AsCurrency();
        p.AllSum = query.Field(7).AsCurrency();
        p.BaseSum = query.Field(8).AsCurrency();
        p.AllSumGod = query.Field(9).AsCurrency();
        p.BaseSumGod = query.Field(10).AsCurrency();
        p.Reg = query.Field(11).AsInteger();
        packs.append(p);
    }
    query.Close();
    // The first pack has the lowest number thanks to the ORDER BY. Packs 3 and 7 give a base of
    // 25103 and the numbers 25104 and 25105: they follow the order, not the gaps. The base itself
    // stays free for the main file.
    const int base = RsvNumberBase(packs.isEmpty() ? 0 : packs.first().PackNum);
    for (TRsvPack& p : packs)
        p.Number = base + p.Id;
    return true;
}

bool BuildRsvPackFile(const TRsvPack& pack, int year, int quarter, int reg, const QDate& fillDate,
                      const TSqlTStrings& pars, const QString& programCaption, TGovXmlDocument& doc,
                      QStringList& errors)
{
    // One condition serves the search for duplicates and the reading of the records, so both see
    // the same rows.
    const QString where = PackRecordsWhere(pack, year, quarter, reg);
    // The caller's list may already hold messages, so success is judged by whether this call has
    // added some.
    const int errorsBefore = int(errors.size());
    TLwQuery query;
    query.SetSql({QStringLiteral("SELECT StNom, COUNT(ID) FROM IncIndSved4 ") + where,
                  QStringLiteral("GROUP BY StNom HAVING COUNT(ID)>1 ORDER BY StNom")});
    if (!TryRunQuery(&query, true))
        return false;
    // A repeated insurance number is noted, but the work goes on, so that the protocol also shows
    // the faults of the single records. The result is false all the same.
    for (query.First(); !query.Eof(); query.Next())
        errors << kSeparatorLine
               << QStringLiteral("Страховой номер ") + query.Field(0).AsString() + QStringLiteral(" дублируется ");
    query.Close();

    QList<TRsvRecord> records;
    query.SetSql({QStringLiteral("SELECT ID, COALESCE(iYear,0), COALESCE(Num,0), StNom, iFamily, iName, iPatronymic,"),
                  QStringLiteral(" AllSumGod, BaseSumGod, StrSum, BegDate, EndDate FROM IncIndSved4 ") + where,
                  QStringLiteral("ORDER BY Num, ID")});
    if (!TryRunQuery(&query, true))
        return false;
    for (query.First(); !query.Eof(); query.Next()) {
        TRsvRecord r;
        r.Id = query.Field(0).AsInteger();
        r.iYear = query.Field(1).AsInteger();
        r.Num = query.Field(2).AsInteger();
        r.StNom = query.Field(3).AsString();
        r.iFamily = query.Field(4).AsString();
        r.iName = query.Field(5).AsString();
        r.iPatronymic = query.Field(6).AsString();
        r.AllSumGod = query.Field(7).AsCurrency();
        r.BaseSumGod = query.Field(8).AsCurrency();
        r.StrSum = query.Field(9).AsCurrency();
        r.BegDate = FieldDate(query.Field(10));
        r.EndDate = FieldDate(query.Field(11));
        records.append(r);
    }
    query.Close();
    QList<int> ids;
    for (const TRsvRecord& r : records)
        ids << r.Id;
    // Both maps are keyed by the record's ID. A record without month lines or periods has no
    // entry, and value() then gives an empty list when the persons are written.
    QMap<int, QList<TRsvMonthLine>> months;
    QMap<int, QList<TRsvPeriod>> periods;
    // The lines and periods of all the records are fetched with one query each instead of two for
    // every record. Without records there is nothing to ask for, and both are skipped.
    if (!ids.isEmpty()) {
        query.SetSql(
            {QStringLiteral("SELECT HdrCode, COALESCE(iMonth,0), AllSum, BaseSum, PrevSum FROM IncIndSvedLst4"),
             QStringLiteral("WHERE HdrCode = ANY(") + SqlIntArrayText(ids) + QStringLiteral(")"),
             QStringLiteral("ORDER BY HdrCode, iMonth, ID")});
        if (!TryRunQuery(&query, true))
            return false;
        for (query.First(); !query.Eof(); query.Next())
            months[query.Field(0).AsInteger()].append({query.Field(1).AsInteger(), query.Field(2).AsCurrency(),
                                                       query.Field(3).AsCurrency(), query.Field(4).AsCurrency()});
        query.Close();
        query.SetSql({QStringLiteral("SELECT HdrCode, BegDate, EndDate, CodUsl FROM IncISStag4"),
                      QStringLiteral("WHERE HdrCode = ANY(") + SqlIntArrayText(ids) + QStringLiteral(")"),
                      QStringLiteral("ORDER BY HdrCode, ID")});
        if (!TryRunQuery(&query, true))
            return false;
        for (query.First(); !query.Eof(); query.Next())
            periods[query.Field(0).AsInteger()].append(
                {FieldDate(query.Field(1)), FieldDate(query.Field(2)), query.Field(3).AsString()});
        query.Close();
    }

    const QString regNumber = Par(pars, kParPfrRegNumber);
    TXmlElement& root = doc.Root();
    // The file's own name is written into its header, so pack.FileName must be set before this
    // function is called.
    AddPfrFileHeader(root, pack.FileName, programCaption);
    TXmlElement& packElement = root.Add(QStringLiteral("ПачкаВходящихДокументов"));
    packElement.Attr(QStringLiteral("Окружение"), QStringLiteral("В составе файла"));
    packElement.Attr(QStringLiteral("Стадия"), QStringLiteral("До обработки"));
    // The inventory describes the pack and must come before the persons: it takes number 1, and
    // AddRsvPerson counts on from there.
    TXmlElement& inventory = packElement.Add(QStringLiteral("СВЕДЕНИЯ_ПО_ПАЧКЕ_ДОКУМЕНТОВ_РАЗДЕЛА_6"));
    inventory.Add(QStringLiteral("НомерВпачке"), QStringLiteral("1"));
    inventory.Add(QStringLiteral("ТипВходящейОписи"), QStringLiteral("ОПИСЬ ПАЧКИ"));
    TXmlElement& author = inventory.Add(QStringLiteral("СоставительПачки"));
    TXmlElement& taxNumber = author.Add(QStringLiteral("НалоговыйНомер"));
    taxNumber.Add(QStringLiteral("ИНН"), Par(pars, kParInn));
    taxNumber.Add(QStringLiteral("КПП"), Par(pars, kParKpp));
    author.Add(QStringLiteral("Форма"), Upper(Par(pars, kParForm)));
    author.Add(QStringLiteral("НаименованиеОрганизации"), Upper(Par(pars, kParFullName)));
    author.Add(QStringLiteral("НаименованиеКраткое"), Upper(Par(pars, kParShortName)));
    author.Add(QStringLiteral("РегистрационныйНомер"), regNumber);
    // This is the number given out by LoadRsvPacks, the same as in the proposed file name, and not
    // the stored PackNum.
    inventory.Add(QStringLiteral("НомерПачки")).Add(QStringLiteral("Основной"), QString::number(pack.Number));
    TXmlElement& contents = inventory.Add(QStringLiteral("СоставДокументов"));
    contents.Add(QStringLiteral("Количество"), QStringLiteral("1"));
    TXmlElement& present = contents.Add(QStringLiteral("НаличиеДокументов"));
    present.Add(QStringLiteral("ТипДокумента"), QStringLiteral("СВЕДЕНИЯ_О_СУММЕ_ВЫПЛАТ_И_СТРАХОВОМ_СТАЖЕ_ЗЛ"));
    // Counts every record read, including those the check below rejects. The two agree in any file
    // that is exported, because one rejected record makes the result false.
    present.Add(QStringLiteral("Количество"), QString::number(records.size()));
    inventory.Add(QStringLiteral("ДатаСоставления"), RsvDateText(fillDate));
    inventory.Add(QStringLiteral("ТипСведений"), QStringLiteral("ИСХОДНАЯ"));
    AddPeriod(inventory, quarter, year);
    // The sums come from the grouped query of LoadRsvPacks and are not added up again here. They
    // match the persons only while PackRecordsWhere selects the rows that were grouped.
    inventory.Add(QStringLiteral("БазаДляНачисленияСтраховыхВзносовНеПревышающаяПредельную"),
                  XmlMoney2(pack.BaseSumGod));
    inventory.Add(QStringLiteral("СтраховыхВзносовОПС"), XmlMoney2(pack.StrSum));

    // A record that fails the check is left out, and the loop continues to gather the messages of
    // the others.
    for (const TRsvRecord& r : records)
        if (CheckRsvRecord(r, pack, fillDate, errors))
            AddRsvPerson(packElement, r, months.value(r.Id), periods.value(r.Id), quarter, year, regNumber, fillDate);
    return int(errors.size()) == errorsBefore;
}

// Needs packs whose FileName is already set, as each name is repeated in the list of packs. False
// comes only from loading the lists, which happens before the first element is added, so doc is
// still untouched then.
bool BuildRsvMainFile(const QList<TRsvPack>& packs, const QString& fileName, int year, int quarter, int reg,
                      const QDate& fillDate, const TSqlTStrings& pars, const QString& programCaption,
                      TGovXmlDocument& doc)
{
    const int lastMonth = quarter * 3;
    TRsvRptLst yearList;
    yearList.Cumulative = true;
    yearList.Reg = reg;
    if (!yearList.SetPeriod(QDate(year, lastMonth, 1)))
        return false;
    // monthLists owns the lists and months only points to them, in the form the section functions
    // take. The pointers hold until this function returns.
    std::unique_ptr<TRsvRptLst> monthLists[3];
    QList<const TRsvRptLst*> months;
    for (int i = 0; i < 3; ++i) {
        monthLists[i] = std::make_unique<TRsvRptLst>();
        monthLists[i]->Reg = reg;
        // For quarter 3 lastMonth is 9 and the lists are set to July, August and September.
        if (!monthLists[i]->SetPeriod(QDate(year, lastMonth - 2 + i, 1)))
            return false;
        months << monthLists[i].get();
    }

    TXmlElement& root = doc.Root();
    AddPfrFileHeader(root, fileName, programCaption);
    TXmlElement& packElement = root.Add(QStringLiteral("ПачкаВходящихДокументов"));
    packElement.Attr(QStringLiteral("Окружение"), QStringLiteral("Единичный запрос"));
    TXmlElement& calc = packElement.Add(
        QStringLiteral("РАСЧЕТ_ПО_СТРАХОВЫМ_ВЗНОСАМ_НА_ОПС_И_ОМС_ПЛАТЕЛЬЩИКАМИ_ПРОИЗВОДЯЩИМИ_ВЫПЛАТЫ_ФЛ_2014"));
    calc.Add(QStringLiteral("НомерВпачке"), QStringLiteral("1"));
    calc.Add(QStringLiteral("РегистрационныйНомер"), Par(pars, kParPfrRegNumber));
    calc.Add(QStringLiteral("НомерКорректировки"), QStringLiteral("000"));
    // Two digits are wanted here, so the period reads "03", "06", "09" or, for the year, "00".
    calc.Add(QStringLiteral("КодОтчетногоПериода"), QuarterMonths(quarter).rightJustified(2, u'0'));
    calc.Add(QStringLiteral("КалендарныйГод"), QString::number(year));
    calc.Add(QStringLiteral("НаименованиеОрганизации"), Upper(Par(pars, kParFullName)));
    calc.Add(QStringLiteral("ИННсимвольный"), Par(pars, kParInn));
    calc.Add(QStringLiteral("КПП"), Par(pars, kParKpp));
    calc.Add(QStringLiteral("КодПоОКВЭД"), Par(pars, QStringLiteral("ОКВЭД")));
    calc.Add(QStringLiteral("Телефон"), Par(pars, kParPhone));
    calc.Add(QStringLiteral("КоличествоЗЛ"), RsvCount(months.at(2)->Figure(207)));
    calc.Add(QStringLiteral("СреднесписочнаяЧисленность"), QStringLiteral("0"));
    calc.Add(QStringLiteral("КоличествоСтраниц"), QStringLiteral("4"));

    TXmlElement& s1 = calc.Add(QStringLiteral("Раздел1РасчетПоНачисленнымУплаченным2014"));
    AddSection1Line(s1, QStringLiteral("ОстатокЗадолженностиНаНачалоРасчетногоПериода2014"), 100, 100, &yearList, true);
    AddSection1Months(s1, QStringLiteral("НачисленоСначалаРасчетногоПериода2014"), 110, yearList, months, false);
    AddSection1Line(s1, QStringLiteral("ДоначисленоСначалаРасчетногоПериода2014всего"), 120, 120, &yearList, true);
    AddSection1Line(s1, QStringLiteral("ДоначисленоСначалаРасчетногоПериода2014превышающие"), 121, 121, nullptr, true);
    AddSection1Line(s1, QStringLiteral("ВсегоКуплате2014"), 130, 130, &yearList, true);
    AddSection1Months(s1, QStringLiteral("УплаченоСначалаРасчетногоПериода2014"), 140, yearList, months, true);
    AddSection1Line(s1, QStringLiteral("ОстатокЗадолженностиНаКонецРасчетногоПериода2014"), 150, 150, &yearList, true);

    TXmlElement& s2 = calc.Add(QStringLiteral("Раздел2РасчетПоТарифуИдопТарифу"));
    TXmlElement& s21 = s2.Add(QStringLiteral("Раздел_2_1"));
    s21.Add(QStringLiteral("КодТарифа"), QStringLiteral("01"));
    TXmlElement& pension = s21.Add(QStringLiteral("НаОбязательноеПенсионноеСтрахование2014"));
    const char* const pensionLines[] = {
        "СуммаВыплатИвознагражденийОПС",          "НеПодлежащиеОбложениюОПС",
        "СуммаРасходовПринимаемыхКвычетуОПС",     "ПревышающиеПредельнуюВеличинуБазыОПС",
        "БазаДляНачисленияСтраховыхВзносовНаОПС", "НачисленоНаОПСсСуммНеПревышающих",
        "НачисленоНаОПСсСуммПревышающих"};
    for (int i = 0; i < 7; ++i)
        AddSection2Sum(pension, QString::fromUtf8(pensionLines[i]), 200 + i, yearList, months);
    // Persons must not be added up over months, so the total of 207 is the last month's figure,
    // while 208 takes the one of the cumulative list.
    AddSection2Count(pension, QStringLiteral("КоличествоФЛвсего"), 207, months.at(2)->Figure(207), months);
    AddSection2Count(pension, QStringLiteral("КоличествоФЛпоКоторымБазаПревысилаПредел"), 208, yearList.Figure(208),
                     months);
    TXmlElement& medical = s21.Add(QStringLiteral("НаОбязательноеМедицинскоеСтрахование"));
    // Numbered by place like the pension lines, from 210 to 215.
    const char* const medicalLines[] = {"СуммаВыплатИвознаграждений",
                                        "НеПодлежащиеОбложению",
                                        "СуммаРасходовПринимаемыхКвычету",
                                        "ПревышающиеПредельнуюВеличинуБазы",
                                        "БазаДляНачисленияСтраховыхВзносовНаОМС",
                                        "НачисленоНаОМС"};
    for (int i = 0; i < 6; ++i)
        AddSection2Sum(medical, QString::fromUtf8(medicalLines[i]), 210 + i, yearList, months);

    // Lists the pack files that go with this one. The totals are added up from the same entries,
    // so they always agree with the items; without packs the count and the totals are zero.
    TXmlElement& list = s2.Add(QStringLiteral("Раздел_2_5")).Add(QStringLiteral("ПереченьПачекИсходныхСведенийПУ"));
    list.Add(QStringLiteral("КоличествоПачек"), QString::number(packs.size()));
    Currency base, contributions;
    int persons = 0;
    for (const TRsvPack& p : packs) {
        TXmlElement& item = list.Add(QStringLiteral("СведенияОпачкеИсходных"));
        item.Add(QStringLiteral("НомерПП"), QString::number(p.Id));
        item.Add(QStringLiteral("БазаДляНачисленияСтраховыхВзносовНеПревышающаяПредельную"), XmlMoney2(p.BaseSumGod));
        item.Add(QStringLiteral("СтраховыхВзносовОПС"), XmlMoney2(p.StrSum));
        item.Add(QStringLiteral("КоличествоЗЛвПачке"), QString::number(p.Amount));
        item.Add(QStringLiteral("ИмяФайла"), p.FileName);
        base += p.BaseSumGod;
        contributions += p.StrSum;
        persons += p.Amount;
    }
    TXmlElement& total = list.Add(QStringLiteral("ИтогоСведенияПоПачкам"));
    total.Add(QStringLiteral("БазаДляНачисленияСтраховыхВзносовНеПревышающаяПредельную"), XmlMoney2(base));
    total.Add(QStringLiteral("СтраховыхВзносовОПС"), XmlMoney2(contributions));
    total.Add(QStringLiteral("КоличествоЗЛвПачке"), QString::number(persons));

    calc.Add(QStringLiteral("ЛицоПодтверждающееСведения"), QStringLiteral("1"));
    // SplitRsvManager gives three items in any case; parts it could not find are written as empty
    // elements.
    const QStringList manager = SplitRsvManager(Par(pars, QStringLiteral("Руководитель")));
    TXmlElement& fio = calc.Add(QStringLiteral("ФИОлицаПодтверждающегоСведения"));
    fio.Add(QStringLiteral("Фамилия"), Upper(manager.at(0)));
    fio.Add(QStringLiteral("Имя"), Upper(manager.at(1)));
    fio.Add(QStringLiteral("Отчество"), Upper(manager.at(2)));
    calc.Add(QStringLiteral("ДатаЗаполнения"), RsvDateText(fillDate));
    return true;
}

// Returns true only when all the files are written. Until the last line nothing reaches the disk,
// so each early return simply drops what was built.
bool ExportRsvXml(int year, int quarter, int reg, const QDate& fillDate, const TSqlTStrings& pars,
                  const QString& programCaption)
{
    QStringList protocol;
    if (CheckEnterpriseParameters(pars, RsvParameterNames(), protocol) > 0) {
        ShowProtocol(protocol);
        return false;
    }
    // Ten characters of ИНН and nine of КПП make 19; 18 or fewer means that one is incomplete. A
    // longer sum is accepted, such as 12 and 9.
    if (Par(pars, kParInn).size() + Par(pars, kParKpp).size() <= 18) {
        ShowProtocol(
            {QStringLiteral("Поля \"ИНН\" и \"КПП\" в параметрах предприятия должны в сумме давать 19 символов")});
        return false;
    }
    QList<TRsvPack> packs;
    if (!LoadRsvPacks(year, quarter, reg, packs))
        return false;
    // The same calculation as in LoadRsvPacks on the same first pack, so the main file gets the
    // number just below that of the first pack.
    const int base = RsvNumberBase(packs.isEmpty() ? 0 : packs.first().PackNum);
    const QString regNumber = Par(pars, kParPfrRegNumber);
    QList<TRsvPendingFile> files;
    // The loop takes each pack by reference, because the name chosen for it must remain in packs
    // for the main file.
    for (TRsvPack& pack : packs) {
        const QString path = ChooseRsvFile(RsvFileName(year, regNumber, pack.Number));
        if (path.isEmpty())
            return false;
        // Set before BuildRsvPackFile, which writes it into the header. Only the name is kept,
        // without the folder; the clerk may have changed the one proposed.
        pack.FileName = QFileInfo(path).fileName();
        TGovXmlDocument doc(QStringLiteral("ФайлПФР"));
        QStringList errors;
        if (!BuildRsvPackFile(pack, year, quarter, reg, fillDate, pars, programCaption, doc, errors)) {
            ShowProtocol(errors);
            return false;
        }
        if (!TakeRsvBytes(doc, path, files))
            return false;
    }
    // Asked for after the packs, when all their names are known. Refusing here gives up the packs
    // as well.
    const QString path = ChooseRsvFile(RsvFileName(year, regNumber, base));
    if (path.isEmpty())
        return false;
    TGovXmlDocument doc(QStringLiteral("ФайлПФР"));
    if (!BuildRsvMainFile(packs, QFileInfo(path).fileName(), year, quarter, reg, fillDate, pars, programCaption, doc))
        return false;
    if (!TakeRsvBytes(doc, path, files))
        return false;
    // The first and only writing to disk, once every document has been built and encoded.
    return WriteRsvFiles(files);
}
