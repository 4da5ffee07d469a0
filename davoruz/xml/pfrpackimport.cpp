/*
 * Imports a pension fund XML file into the stored packs in two passes. The first reads each record
 * element into a TPfrImportRecord with its own protocol of problems and asks the clerk about
 * persons already stored. The second, in one transaction, locks the years concerned, searches for
 * the duplicate again and writes the record with its periods and months. An answer from the first
 * pass counts only if the second search agrees with it. Unreadable values spoil one record, while
 * a refused file, a busy year or a failed write throws and ends the import.
 */
#include "davoruz/xml/pfrpackimport.h"

#include "davoruz/core/increcords.h"
#include "davoruz/xml/govxmlreader.h"
#include "libmain/db/lwdatabaselist.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/lwvirtualdatabase.h"
#include "libmain/db/queryutils.h"
#include "libmain/db/runquery.h"
#include "libmain/records/fldrec.h"
#include "libmain/util/protocol.h"
#include "libmain/util/sqltext.h"
#include "platform/dialogs.h"
#include "platform/exception.h"
#include "platform/pg/pgconnection.h"

#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <memory>

namespace {

const QString kPfrImportSeparator = QStringLiteral("-----------------------------");

// Serves both for element names and for the names of persons, so persons differing only in letter
// case are the same person here.
bool SameName(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// The first direct child of the name (letter case ignored).
const TXmlNode* PfrChild(const TXmlNode& node, const QString& name)
{
    for (const auto& child : node.Children)
        if (SameName(child->Name, name))
            return child.get();
    return nullptr;
}

// The first element of the name below the node, depth first.
const TXmlNode* PfrBelow(const TXmlNode& node, const QString& name)
{
    for (const auto& child : node.Children) {
        if (SameName(child->Name, name))
            return child.get();
        // The search goes down into a child before looking at the next one, so a match nested in
        // an earlier child wins over a direct child that comes later.
        if (const TXmlNode* deeper = PfrBelow(*child, name))
            return deeper;
    }
    return nullptr;
}

// Matches are gathered in document order, which ReadPeriods relies on when it takes the first and
// the last period. A matching element is searched inside as well.
void PfrAllBelow(const TXmlNode& node, const QString& name, QList<const TXmlNode*>& found)
{
    for (const auto& child : node.Children) {
        if (SameName(child->Name, name))
            found.append(child.get());
        PfrAllBelow(*child, name, found);
    }
}

// A null node, a missing child and an empty child all give an empty string. Callers can thus pass
// the result of a failed search, but cannot tell these cases apart.
QString ChildText(const TXmlNode* node, const QString& name)
{
    const TXmlNode* child = node ? PfrChild(*node, name) : nullptr;
    return child ? child->Text.trimmed() : QString();
}

// Every value of a record element goes through here, so a problem always
// lands under the record's header.
class TPfrRecordReader {
public:
    // The reader keeps references to the record and the widths, so both have to outlive it.
    // Position must be set in the record before the first problem, as the header line quotes it.
    TPfrRecordReader(TPfrImportRecord& record, const QString& element, const QHash<QString, int>& widths)
        : record_(record), element_(element), widths_(widths)
    {}

    void Problem(const QString& text, bool fatal = false)
    {
        // The header goes in once, with the first problem, so an empty protocol means a record
        // without remarks. The import counts its successes by that.
        if (record_.Protocol.isEmpty())
            record_.Protocol << QString() << QStringLiteral("Раздел \"%1\" №%2").arg(element_).arg(record_.Position);
        record_.Protocol << text;
        // Once set, the flag stays: a later remark that is not fatal does not clear it. Only fatal
        // records are kept from being written.
        record_.Fatal = record_.Fatal || fatal;
    }
    // A text longer than its column is refused: a cut name or number would
    // be stored unseen.
    QString Text(const TXmlNode* node, const QString& name, const QString& column)
    {
        const QString text = ChildText(node, name);
        // The keys of widths are lower case, hence the conversion. A column that is not in the
        // table gives 0, which means no limit is checked.
        const int width = widths_.value(column.toLower(), 0);
        if (width > 0 && text.size() > width)
            Problem(QStringLiteral("Значение \"%1\" длиннее %2 знаков: \"%3\"").arg(name).arg(width).arg(text), true);
        return text;
    }
    // A whole number; empty is 0, anything else unreadable is named.
    int Int(const TXmlNode* node, const QString& name)
    {
        const QString text = ChildText(node, name);
        if (text.isEmpty())
            return 0;
        bool ok = false;
        const int value = text.toInt(&ok);
        // The caller gets 0 both for an empty and for an unreadable value, so where the difference
        // matters it has to look at Fatal.
        if (!ok)
            Problem(QStringLiteral("Неверное целое число \"%1\": \"%2\"").arg(name, text), true);
        return ok ? value : 0;
    }
    Currency Money(const TXmlNode* node, const QString& name)
    {
        const QString text = ChildText(node, name);
        Currency value;
        // A decimal comma is refused before parsing: "12,50" is reported as a wrong number, while
        // "12.50" goes on to TryParse. An empty text is not a problem and gives a zero sum.
        if (!text.isEmpty() && (text.contains(u',') || !Currency::TryParse(text, value))) {
            Problem(QStringLiteral("Неверное число \"%1\": \"%2\"").arg(name, text), true);
            return Currency();
        }
        return value;
    }
    // dd.mm.yyyy; empty is no date, anything else unreadable is named.
    QDate Date(const TXmlNode* node, const QString& name, bool* given = nullptr)
    {
        const QString text = ChildText(node, name);
        const QDate date = QDate::fromString(text, QStringLiteral("dd.MM.yyyy"));
        // An invalid date is returned both for an empty and for an unreadable text; given tells
        // the two apart, and only the unreadable one has been reported already.
        if (given)
            *given = !text.isEmpty();
        if (!text.isEmpty() && !date.isValid())
            Problem(QStringLiteral("Неверная дата \"%1\": \"%2\"").arg(name, text), true);
        return date;
    }

private:
    TPfrImportRecord& record_;
    QString element_;
    const QHash<QString, int>& widths_;
};

// The address text as the records keep it: country (empty: Russia),
// postcode, region, district, city, locality, street, house, building, flat.
QString RebuildAddress(TPfrRecordReader& r, const TXmlNode& address)
{
    // The text has ten places parted by nine commas, and an empty place keeps its comma so that
    // the later ones do not shift. The country is left empty. Postcode 123456 and a city "X" with
    // the abbreviation "г" give ",123456,,,X г,,,,,".
    QString text = QStringLiteral(",");
    const QString index = ChildText(&address, QStringLiteral("Индекс"));
    // A missing postcode is only a remark, so the address is still built and the record can still
    // be stored.
    if (index.isEmpty())
        r.Problem(QStringLiteral("Отсутствует или неверный \"Индекс\""));
    text += index + u',';
    const TXmlNode* russian = PfrBelow(address, QStringLiteral("РоссийскийАдрес"));
    // Without the Russian address the text ends after the postcode, with two places instead of
    // ten.
    if (!russian)
        return text;
    // The order of the two names matters: places are written name first, then abbreviation, but
    // house, building and flat are written abbreviation first, then number.
    const auto part = [&](const TXmlNode* node, const char* first, const char* second) {
        if (!node)
            return QString();
        QString value = ChildText(node, QString::fromUtf8(first));
        const QString tail = ChildText(node, QString::fromUtf8(second));
        if (!tail.isEmpty())
            value += u' ' + tail;
        return value;
    };
    for (const char* name : {"Регион", "Район", "Город", "НаселенныйПункт", "Улица"})
        text += part(PfrBelow(*russian, QString::fromUtf8(name)), "ГеографическоеНазвание", "Сокращение") + u',';
    text += part(PfrBelow(*russian, QStringLiteral("Дом")), "Сокращение", "Номер") + u',';
    text += part(PfrBelow(*russian, QStringLiteral("Корпус")), "Сокращение", "Номер") + u',';
    text += part(PfrBelow(*russian, QStringLiteral("Квартира")), "Сокращение", "Номер");
    return text;
}

QString RecordElementName(TPfrPackForm form)
{
    return form == TPfrPackForm::Current
               ? QStringLiteral("СВЕДЕНИЯ_О_СУММЕ_ВЫПЛАТ_О_СТРАХОВЫХ_ВЗНОСАХ_И_СТРАХОВОМ_СТАЖЕ_ЗЛ")
               : QStringLiteral("СВЕДЕНИЯ_О_СТРАХОВЫХ_ВЗНОСАХ_И_СТРАХОВОМ_СТАЖЕ_ЗЛ");
}

// The widths come from the record's own string fields, so the checks follow the table definition.
// Fields of other types are left out and so have no limit.
QHash<QString, int> RecordTextWidths(const TTableRec& rec)
{
    QHash<QString, int> widths;
    for (TFldRec* field : rec.Fields())
        if (const auto* text = dynamic_cast<const TFldString*>(field))
            widths.insert(field->FieldName().toLower(), text->Size());
    return widths;
}

std::unique_ptr<TTableRec> MakeRecordRec(TPfrPackForm form)
{
    if (form == TPfrPackForm::Current)
        return std::make_unique<TIndSvedRec4>(GetCurDatabaseName());
    return std::make_unique<TIndSvedRec>(GetCurDatabaseName());
}

QString PersonText(const TPfrImportRecord& r)
{
    return r.StNom + u' ' + r.Family + u' ' + r.Name + u' ' + r.Patronymic;
}

// The stored record of the same person, year and quarter; 0 without one.
int FindPfrDuplicate(TLwQuery& query, const QString& table, const TPfrImportRecord& r)
{
    query.SetSql({QStringLiteral("SELECT ID, iFamily, iName, iPatronymic FROM ") + table,
                  QStringLiteral("WHERE iYear=") + SqlInt(r.Year) + QStringLiteral(" AND COALESCE(Kvart,0)=")
                      + SqlInt(r.Kvart) + QStringLiteral(" AND StNom=") + SqlStr(r.StNom),
                  QStringLiteral("ORDER BY iFamily DESC, iName DESC, ID")});
    // The query narrows by year, quarter and insurance number, with an empty stored quarter taken
    // as 0. The names are compared here, since stored ones may differ in case or outer blanks. The
    // ID at the end of the sort makes the choice among equal names the same at each search.
    RunQuery(&query, true);
    int found = 0;
    for (; !query.Eof() && found == 0; query.Next())
        if (SameName(query.Field(1).AsString().trimmed(), r.Family)
            && SameName(query.Field(2).AsString().trimmed(), r.Name)
            && SameName(query.Field(3).AsString().trimmed(), r.Patronymic))
            found = query.Field(0).AsInteger();
    query.Close();
    return found;
}

// The same person's record of the same quarter, as FindPfrDuplicate matches
// a stored one.
bool SamePfrPerson(const TPfrImportRecord& a, const TPfrImportRecord& b)
{
    return a.Year == b.Year && a.Kvart == b.Kvart && SameName(a.StNom.trimmed(), b.StNom.trimmed())
           && SameName(a.Family, b.Family) && SameName(a.Name, b.Name) && SameName(a.Patronymic, b.Patronymic);
}

// A missing date is written as NULL and not skipped, so that an updated record does not keep its
// former date.
void SetDate(TTableRec& rec, const char* name, const QDate& date)
{
    TFldRec* field = rec.FieldByName(QString::fromLatin1(name));
    if (date.isValid())
        field->SetAsDateTime(TDateTime::FromQDate(date));
    else
        field->SetNull();
}

QString SqlDateOrNull(const QDate& date)
{
    return date.isValid() ? SqlDate(TDateTime::FromQDate(date)) : QStringLiteral("NULL");
}

// The record's periods and month lines, in place of those it had.
void WriteDetails(TLwQuery& query, const TPfrPackTables& tables, int id, const TPfrImportRecord& r)
{
    // The deletes stand before the inserts in one batch, so an updated record ends up with the
    // file's lines alone. An empty table name means that the form has no such table.
    QStringList sql;
    if (!tables.Periods.isEmpty())
        sql << QStringLiteral("DELETE FROM ") + tables.Periods + QStringLiteral(" WHERE HdrCode=") + SqlInt(id) + u';';
    if (!tables.Months.isEmpty())
        sql << QStringLiteral("DELETE FROM ") + tables.Months + QStringLiteral(" WHERE HdrCode=") + SqlInt(id) + u';';
    // When PeriodRows is false, the old period rows are still deleted and none are added: the
    // record's own BegDate and EndDate carry the dates.
    if (r.PeriodRows && !r.Periods.isEmpty()) {
        QStringList rows;
        for (const TPfrImportPeriod& p : r.Periods)
            rows << u'(' + SqlInt(id) + u',' + SqlDateOrNull(p.Beg) + u',' + SqlDateOrNull(p.End) + u','
                        + (p.Code.isEmpty() ? QStringLiteral("NULL") : SqlStr(p.Code)) + u')';
        sql << QStringLiteral("INSERT INTO ") + tables.Periods
                   + QStringLiteral(" (HdrCode,BegDate,EndDate,CodUsl) VALUES ") + rows.join(u',') + u';';
    }
    if (!tables.Months.isEmpty() && !r.Months.isEmpty()) {
        QStringList rows;
        for (const TPfrImportMonth& m : r.Months)
            rows << u'(' + SqlInt(id) + u',' + SqlInt(m.Month) + u',' + SqlCurr(m.AllSum) + u',' + SqlCurr(m.BaseSum)
                        + u')';
        sql << QStringLiteral("INSERT INTO ") + tables.Months
                   + QStringLiteral(" (HdrCode,iMonth,AllSum,BaseSum) VALUES ") + rows.join(u',') + u';';
    }
    query.SetSql(sql);
    RunQuery(&query, false);
}

void FillRecord(TTableRec& rec, TPfrPackForm form, const TPfrImportRecord& r, int pack, bool isNew)
{
    const auto set = [&rec](const char* name) { return rec.FieldByName(QString::fromLatin1(name)); };
    // These two are set for a new record only; an update keeps what is stored. The fields below
    // are overwritten in both cases, so a replaced record also moves to the pack being imported
    // and takes its number from the file.
    if (isNew) {
        set("PackType")->SetAsInteger(0);
        set("Reg")->SetAsInteger(0);
    }
    set("iYear")->SetAsInteger(r.Year);
    set("Kvart")->SetAsInteger(r.Kvart);
    set("PackNum")->SetAsInteger(pack);
    set("Num")->SetAsInteger(r.Num);
    set("CardCode")->SetAsInteger(0);
    set("StNom")->SetAsString(r.StNom);
    set("iFamily")->SetAsString(r.Family);
    set("iName")->SetAsString(r.Name);
    set("iPatronymic")->SetAsString(r.Patronymic);
    // A quarterly element without an address leaves the field alone, so an update keeps the
    // address stored earlier.
    if (form == TPfrPackForm::Quarterly && r.HasAddress)
        set("Address")->SetAsString(r.Address);
    set("StrSum")->SetAsCurrency(r.StrSum);
    set("NakSum")->SetAsCurrency(r.NakSum);
    if (form == TPfrPackForm::Current) {
        set("AllSum")->SetAsCurrency(r.AllSum);
        set("BaseSum")->SetAsCurrency(r.BaseSum);
    }
    SetDate(rec, "BegDate", r.Beg);
    SetDate(rec, "EndDate", r.End);
}

void ReadPeriods(TPfrRecordReader& reader, TPfrImportRecord& r, const TXmlNode& element, int width)
{
    QList<const TXmlNode*> periods;
    PfrAllBelow(element, QStringLiteral("СтажевыйПериод"), periods);
    for (const TXmlNode* node : periods) {
        // The line number is read for its check alone: a text that is no number makes the record
        // fatal, and the value itself is dropped.
        reader.Int(node, QStringLiteral("НомерСтроки"));
        TPfrImportPeriod p;
        p.Beg = reader.Date(node, QStringLiteral("ДатаНачалаПериода"));
        p.End = reader.Date(node, QStringLiteral("ДатаКонцаПериода"));
        // Unlike the names, a code longer than its column is cut and not refused. Without a known
        // width the cut is at 10 characters.
        if (const TXmlNode* special = PfrBelow(*node, QStringLiteral("ЛьготныйСтаж")))
            if (const TXmlNode* features = PfrBelow(*special, QStringLiteral("ОсобенностиУчета")))
                p.Code = ChildText(features, QStringLiteral("ДекретДети")).left(width > 0 ? width : 10);
        r.Periods.append(p);
    }
    // The first and last periods are taken by their place in the file, without sorting. Periods
    // 01.01 to 15.02 and 16.02 to 31.03 give the record 01.01 to 31.03.
    if (!r.Periods.isEmpty()) {
        r.Beg = r.Periods.first().Beg;
        r.End = r.Periods.last().End;
    }
    const QString kind = ChildText(&element, QStringLiteral("ВидФормы")).toUpper();
    bool coded = false;
    // The code and the number of periods matter only when ВидФормы is neither of the two named
    // below. Then a single period without a code is kept just as the record's dates, while two
    // periods, or one with a code, get rows.
    for (const TPfrImportPeriod& p : r.Periods)
        coded = coded || !p.Code.isEmpty();
    // A record of SZV-6-2 has no periods of its own: its one period is its
    // dates. Any other keeps every period, a single coded one included.
    if (kind == u"СЗВ-6-2")
        r.PeriodRows = false;
    else if (kind == u"СЗВ-6-1")
        r.PeriodRows = true;
    else
        r.PeriodRows = r.Periods.size() >= 2 || coded;
}

void ReadMonths(TPfrRecordReader& reader, TPfrImportRecord& r, const TXmlNode& element)
{
    QList<const TXmlNode*> lines;
    PfrAllBelow(element, QStringLiteral("СуммаВыплатИвознагражденийВпользуЗЛ"), lines);
    for (const TXmlNode* line : lines) {
        const QString type = ChildText(line, QStringLiteral("ТипСтроки")).toUpper();
        if (type == u"МЕСЦ") {
            TPfrImportMonth m;
            m.Month = reader.Int(line, QStringLiteral("Месяц"));
            // An unreadable month has come back as 0 and is caught here too, so it leaves two
            // lines in the protocol. The line is still appended, but the fatal flag keeps the
            // record from being written.
            if (m.Month < 1 || m.Month > 12)
                reader.Problem(
                    QStringLiteral("Неверный \"Месяц\": \"%1\"").arg(ChildText(line, QStringLiteral("Месяц"))), true);
            m.AllSum = reader.Money(line, QStringLiteral("СуммаВыплатВсего"));
            m.BaseSum = reader.Money(line, QStringLiteral("СуммаВыплатНачисленыСтраховыеВзносыНеПревышающие"));
            r.Months.append(m);
        } else if (type == u"ИТОГ") {
            // The totals are taken from the file's own line and are not added up from the months.
            // Should there be several such lines, the last one stands. Line types other than these
            // two are passed over.
            r.AllSum = reader.Money(line, QStringLiteral("СуммаВыплатВсего"));
            r.BaseSum = reader.Money(line, QStringLiteral("СуммаВыплатНачисленыСтраховыеВзносыНеПревышающие"));
        }
    }
}

} // namespace

// An empty result means the name is accepted. Letter case does not matter, so "pfr-1.xml" passes.
QString CheckPfrImportName(const QString& fileName)
{
    const QString base = QFileInfo(fileName).completeBaseName();
    if (!base.startsWith(QStringLiteral("PFR"), Qt::CaseInsensitive))
        return QStringLiteral("В названии файла отсутствует обязательная часть \"PFR\"");
    return QString();
}

QString CheckPfrImportRoot(const TXmlNode& root, const QString& fileName)
{
    if (!SameName(root.Name, QStringLiteral("ФайлПФР")))
        return QStringLiteral("Данный файл не является файлом для пенсионного фонда");
    // The file carries its own name inside, extension included, and must bear it on disk too,
    // apart from letter case. A renamed copy is therefore refused.
    if (!SameName(ChildText(&root, QStringLiteral("ИмяФайла")), QFileInfo(fileName).fileName()))
        return QStringLiteral("Имя файла не совпадает с заданным в разделе ИмяФайла");
    return QString();
}

// Problems that leave the record without a number, period or name end the reading at once. Others,
// such as a text that is too long or a wrong sum, let it go on, so that the clerk sees as many of
// them as possible in one run. The caller must look at Fatal before using the record.
TPfrImportRecord ReadPfrPackRecord(TPfrPackForm form, const TXmlNode& element, int position,
                                   const QHash<QString, int>& widths)
{
    TPfrImportRecord r;
    r.Position = position;
    TPfrRecordReader reader(r, element.Name, widths);
    const int number = reader.Int(&element, QStringLiteral("НомерВпачке"));
    // An unreadable number has been reported by Int; returning here avoids adding that it is not
    // given.
    if (r.Fatal)
        return r;
    if (number <= 0) {
        reader.Problem(QStringLiteral("Не задан \"НомерВпачке\""), true);
        return r;
    }
    // Number 1 is the inventory's.
    if (number == 1) {
        reader.Problem(QStringLiteral("Неверный \"НомерВпачке\": 1 (номер описи пачки)"), true);
        return r;
    }
    // With the inventory as number 1, the records count from 1 again: number 2 in the file is
    // stored as 1.
    r.Num = number - 1;
    const TXmlNode* period = PfrBelow(element, QStringLiteral("ОтчетныйПериод"));
    if (!period) {
        reader.Problem(QStringLiteral("Отсутствует раздел \"ОтчетныйПериод\""), true);
        return r;
    }
    const int quarter = reader.Int(period, QStringLiteral("Квартал"));
    if (quarter <= 0) {
        reader.Problem(QStringLiteral("Не задан \"Квартал\""), true);
        return r;
    }
    if (quarter > 4) {
        reader.Problem(QStringLiteral("Неверный \"Квартал\": %1").arg(quarter), true);
        return r;
    }
    // Quarters are stored from 0: 1 to 4 in the file become 0 to 3. The duplicate search compares
    // with the stored value, so the shift has to be made before it.
    r.Kvart = quarter - 1;
    r.Year = reader.Int(period, QStringLiteral("Год"));
    if (r.Year <= 0) {
        reader.Problem(QStringLiteral("Не задан \"Год\""), true);
        return r;
    }
    r.StNom = reader.Text(&element, QStringLiteral("СтраховойНомер"), QStringLiteral("StNom"));
    const TXmlNode* fio = PfrBelow(element, QStringLiteral("ФИО"));
    if (!fio) {
        reader.Problem(QStringLiteral("Отсутствует раздел \"ФИО\""), true);
        return r;
    }
    r.Family = reader.Text(fio, QStringLiteral("Фамилия"), QStringLiteral("iFamily"));
    r.Name = reader.Text(fio, QStringLiteral("Имя"), QStringLiteral("iName"));
    r.Patronymic = reader.Text(fio, QStringLiteral("Отчество"), QStringLiteral("iPatronymic"));
    // Either the surname or the first name is enough; the patronymic may be missing without a
    // remark.
    if (r.Family.isEmpty() && r.Name.isEmpty()) {
        reader.Problem(QStringLiteral("Не заданы \"Имя\", \"Фамилия\""), true);
        return r;
    }
    if (form == TPfrPackForm::Quarterly) {
        if (const TXmlNode* address = PfrBelow(element, QStringLiteral("АдресЗЛ"))) {
            r.HasAddress = true;
            r.Address = RebuildAddress(reader, *address);
            const int width = widths.value(QStringLiteral("address"), 0);
            if (width > 0 && r.Address.size() > width)
                reader.Problem(QStringLiteral("Адрес длиннее %1 знаков: \"%2\"").arg(width).arg(r.Address), true);
        } else {
            // This is a remark and not a fatal problem: the record is written without touching the
            // address, yet the import counts it among the failed ones.
            reader.Problem(QStringLiteral("Отсутствует \"АдресЗЛ\""));
        }
    }
    // A missing section of sums leaves the amount at its initial value and is not reported.
    if (const TXmlNode* sums = PfrBelow(element, QStringLiteral("СуммаВзносовНаСтраховую")))
        r.StrSum = reader.Money(sums, QStringLiteral("Начислено"));
    if (const TXmlNode* sums = PfrBelow(element, QStringLiteral("СуммаВзносовНаНакопительную")))
        r.NakSum = reader.Money(sums, QStringLiteral("Начислено"));
    bool given = false;
    const QDate filled = reader.Date(&element, QStringLiteral("ДатаЗаполнения"), &given);
    // The date of filling is only checked and not stored. A wrong one was reported by Date, so
    // this branch deals with the empty one alone.
    if (!filled.isValid() && !given) {
        reader.Problem(QStringLiteral("Не задан \"ДатаЗаполнения\""), true);
        return r;
    }
    ReadPeriods(reader, r, element, widths.value(QStringLiteral("codusl"), 10));
    if (form == TPfrPackForm::Current)
        ReadMonths(reader, r, element);
    return r;
}

QString PfrPacksBusy(int year, const QString& holder)
{
    return QStringLiteral("Пачки за ") + QString::number(year) + QStringLiteral(" год сейчас меняет пользователь ")
           + holder + QStringLiteral(". Повторите позже.");
}

// The name is checked before the file is read and the root before the database is asked, so a file
// that does not belong here is refused without a query. Throws on a refusal or a failed write;
// problems of single records come back in the result.
TPfrImportResult ImportPfrPackFile(TPfrPackForm form, const QString& path, int pack, const TDuplicateQuestion& ask)
{
    QString refusal = CheckPfrImportName(path);
    if (!refusal.isEmpty())
        throw Exception(refusal);
    const std::shared_ptr<TXmlNode> root = ReadGovXml(path);
    refusal = CheckPfrImportRoot(*root, path);
    if (!refusal.isEmpty())
        throw Exception(refusal);

    const TPfrPackTables tables = PfrPackTables(form);
    std::unique_ptr<TTableRec> rec = MakeRecordRec(form);
    const QHash<QString, int> widths = RecordTextWidths(*rec);
    QHash<QString, int> periodWidths;
    if (!tables.Periods.isEmpty()) {
        TISStagRec stag{GetCurDatabaseName()};
        periodWidths = RecordTextWidths(stag);
    }
    QHash<QString, int> allWidths = widths;
    // Only the width of the period code is added from the period table, so its other columns
    // cannot replace widths of the main record. A form without that table gets 10.
    allWidths.insert(QStringLiteral("codusl"), periodWidths.value(QStringLiteral("codusl"), 10));
    const QString elementName = RecordElementName(form);

    TLwQuery query(rec->DatabaseName());
    TLwVirtualDatabase* database = query.Database();
    if (!database)
        throw Exception(QStringLiteral("Нет соединения с базой данных"));
    TPfrImportResult result;
    // Every question is asked before the year's packs are locked: a clerk
    // who leaves a question open keeps nobody else from the packs.
    struct TReadRecord {
        TPfrImportRecord Record;
        bool Duplicate = false; // asked about: the record is in the year's packs
        bool Replace = false;
    };
    QList<TReadRecord> read;
    for (const auto& packNode : root->Children) {
        if (!SameName(packNode->Name, QStringLiteral("ПачкаВходящихДокументов")))
            continue;
        for (int i = 0; i < packNode->Children.size(); ++i) {
            // The index i counts every child of the pack, not just records, and becomes the
            // position in the protocol. With the inventory at 0, the first record is №1.
            const TXmlNode& element = *packNode->Children.at(i);
            if (!SameName(element.Name, elementName))
                continue;
            TReadRecord item;
            item.Record = ReadPfrPackRecord(form, element, i, allWidths);
            const TPfrImportRecord& r = item.Record;
            if (!r.Fatal) {
                // An earlier record of the file is in the packs by the time
                // this one is written.
                item.Duplicate = FindPfrDuplicate(query, tables.Records, r) > 0
                                 || std::any_of(read.cbegin(), read.cend(), [&r](const TReadRecord& earlier) {
                                        return !earlier.Record.Fatal && SamePfrPerson(earlier.Record, r);
                                    });
                if (item.Duplicate) {
                    const TDuplicateAnswer answer =
                        ask(PersonText(r) + QStringLiteral("\r\nЗапись в пачке за ") + QString::number(r.Year)
                            + QStringLiteral(" год уже есть\r\nОбновить запись?"));
                    // The transaction has not begun yet, so cancelling at any question leaves the
                    // database unchanged, even for records already answered.
                    if (answer == TDuplicateAnswer::Cancel) {
                        result.Cancelled = true;
                        return result;
                    }
                    // Any answer other than Update leaves Replace false, and the record is then
                    // added beside the stored one.
                    item.Replace = answer == TDuplicateAnswer::Update;
                }
            }
            // Fatal records are kept as well, so that the second pass reports them in the order of
            // the file.
            read.append(item);
        }
    }

    PgTransaction transaction(database->Connection());
    QSet<int> lockedYears;
    for (const TReadRecord& item : std::as_const(read)) {
        const TPfrImportRecord& r = item.Record;
        // The protocol is copied for each record before its fate is decided; a record without
        // remarks adds nothing. The separator comes from fail, which therefore has to run after
        // this line.
        result.Errors << r.Protocol;
        const auto fail = [&result] {
            result.Errors << QString() << kPfrImportSeparator;
            ++result.Failed;
        };
        // A fatal record leaves before the lock, as its year may not have been read at all.
        if (r.Fatal) {
            fail();
            continue;
        }
        // The year's packs are not renumbered or generated under the
        // import's feet, nor filled by two imports at once.
        if (!lockedYears.contains(r.Year)) {
            const QString holder = TryWorkLock(query, tables.Records + QStringLiteral("Packs"), r.Year);
            if (!holder.isEmpty())
                throw Exception(PfrPacksBusy(r.Year, holder));
            lockedYears.insert(r.Year);
        }
        // Time has passed since the questions, so the search is repeated now that the year is
        // locked. It also finds records this transaction has just written: if the file holds a new
        // person twice, the first is inserted, and the second finds it, just as its question
        // assumed.
        const int duplicate = FindPfrDuplicate(query, tables.Records, r);
        // What the clerk answered holds only for the packs he was asked about.
        if ((duplicate > 0) != item.Duplicate)
            throw Exception(QStringLiteral("Пачки за ") + QString::number(r.Year)
                            + QStringLiteral(" год изменились, пока шел импорт. Повторите импорт."));
        const bool replace = item.Replace;
        if (replace) {
            // A record that cannot be read back is counted as failed, and the import goes on with
            // the next one.
            if (!rec->ReadByKey(duplicate)) {
                fail();
                continue;
            }
        } else {
            // One record object serves the whole loop. Without clearing, a person whose element
            // has no address would be stored with that of the person before.
            rec->Clear();
        }
        FillRecord(*rec, form, r, pack, !replace);
        // A failed write throws, so the Commit is not reached for the records written before it
        // either.
        if (replace ? !rec->Update() : !rec->Insert())
            throw Exception(
                replace ? QStringLiteral("Невозможно обновить запись %1 : %2").arg(tables.Records).arg(duplicate)
                        : QStringLiteral("Невозможно добавить запись ") + tables.Records);
        // For a new record the key is read from the field after Insert; the periods and months
        // need it as their HdrCode.
        const int id = replace ? duplicate : rec->FieldByName(QStringLiteral("ID"))->GetAsInteger();
        WriteDetails(query, tables, id, r);
        // Only records the clerk was asked about are listed, since a plain insert needs no notice.
        // The empty first line parts the list from the file heading.
        if (duplicate > 0) {
            if (result.Info.isEmpty())
                result.Info << QString();
            result.Info << (replace ? QStringLiteral("Заменили ") : QStringLiteral("Добавили ")) + PersonText(r);
        }
        // A record with remarks has been written by now but still counts as failed. Of ten
        // quarterly records with one lacking its address, ten are stored, Imported is 9 and Failed
        // is 1.
        if (r.Protocol.isEmpty())
            ++result.Imported;
        else
            fail();
    }
    // All records are committed together, once the last one has been dealt with.
    transaction.Commit();
    return result;
}

namespace {

// True means that every record went in without a remark. False covers a cancelled choice or import
// and a shown error, but also a finished import with failed records, so a caller cannot take it to
// mean that nothing was stored.
bool ImportPfrPackXml(TPfrPackForm form, int pack)
{
    const QString path = ChooseImportFile(kPfrFileSection, kPfrFileImportDirKey);
    if (path.isEmpty())
        return false;
    TPfrImportResult result;
    if (!RunImportShowingError([&] {
            result = ImportPfrPackFile(form, path, pack, [](const QString& text) {
                return AskDuplicate(text, QStringLiteral("Дублирование записей"));
            });
        }))
        return false;
    if (result.Cancelled) {
        ShowError(QStringLiteral("Завершение импорта"));
        return false;
    }
    const QString heading = QStringLiteral("Файл ") + QFileInfo(path).fileName();
    // Problems and the handled duplicates are shown as two protocols, each under the file name,
    // and only after the import has been committed.
    if (!result.Errors.isEmpty())
        ShowProtocol(QStringList{heading} + result.Errors);
    if (!result.Info.isEmpty())
        ShowProtocol(QStringList{heading} + result.Info);
    return result.Failed == 0;
}

} // namespace

bool ImportPackXml(int pack)
{
    return ImportPfrPackXml(TPfrPackForm::Quarterly, pack);
}

bool ImportPackXml4(int pack)
{
    return ImportPfrPackXml(TPfrPackForm::Current, pack);
}
