/*
 * Builds the СЗВ-М XML file of one pack and saves it. SaveSzvmXml drives the rest: it checks the
 * enterprise parameters, makes the GUID, asks for a file name, then fills a TSzvmDocument from the
 * parameters, the IncSvedM records and the clock. BuildSzvmXml turns that structure into elements
 * without touching the database, and WriteTaxFile takes the finished document. The same GUID and
 * fill date go into the proposed name and the content, so the GUID must exist before the name is
 * proposed.
 */
#include "davoruz/xml/szvmxml.h"

#include "davoruz/xml/govxmlwriter.h"
#include "davoruz/xml/ndfl2xml.h"
#include "davoruz/xml/taxparams.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/runquery.h"
#include "libmain/util/dates.h"
#include "libmain/util/protocol.h"
#include "libmain/util/sqltext.h"

#include <QTimeZone>

namespace {

// These names are the lookup keys of the enterprise parameters, and those that are checked are
// also quoted to the user, so a change of spelling alters the lookup as well as the message.
const QString kSzvmParRegNumber = QStringLiteral("Номер плательщика страховых взносов в ПР РФ(Рег номер ПФР)");
const QString kSzvmParRegion = QStringLiteral("Код региона для экспорта в ПФ");
const QString kSzvmParRajon = QStringLiteral("Код района для экспорта в ПФ");
const QString kSzvmParFirm = QStringLiteral("Код предприятия для экспорта в ПФ");
const QString kSzvmParShortName = QStringLiteral("Название краткое");

QString SzvmUpper(const QString& text)
{
    return text.trimmed().toUpper();
}

} // namespace

QString SzvmGuidText(const QUuid& guid)
{
    // QUuid gives lower-case digits, hence the conversion.
    return guid.toString(QUuid::WithoutBraces).toUpper();
}

QString SzvmFileName(int packNum, const QDate& fillDate, const QUuid& guid)
{
    // Pack 12 filled on 10 May 2016 gives "ПФР-000012_СЗВ-М_20160510_", then the GUID and the
    // extension.
    return QStringLiteral("ПФР-") + QStringLiteral("%1").arg(packNum, 6, 10, QLatin1Char('0'))
           + QStringLiteral("_СЗВ-М_") + fillDate.toString(QStringLiteral("yyyyMMdd")) + u'_' + SzvmGuidText(guid)
           + QStringLiteral(".XML");
}

QString SzvmTimeStamp(const QDateTime& moment)
{
    const int offset = moment.offsetFromUtc();
    // The sign is dropped here and written separately below: an offset of -12600 seconds gives 210
    // minutes and "-03:30".
    const int minutes = std::abs(offset) / 60;
    return moment.toString(QStringLiteral("yyyy-MM-ddThh:mm:ss")) + (offset < 0 ? u'-' : u'+')
           + QStringLiteral("%1:%2")
                 .arg(minutes / 60, 2, 10, QLatin1Char('0'))
                 .arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

QDateTime SzvmNow()
{
    const QDateTime wall = Now().ToQDateTime();
    // The clock's date and time are taken as local time, so the offset is the one in force on that
    // date, summer time included. The fixed offset then travels with the value until SzvmTimeStamp
    // prints it.
    const QDateTime local(wall.date(), wall.time(), Qt::LocalTime);
    return local.toOffsetFromUtc(local.offsetFromUtc());
}

QString SzvmRegNumber(const TSqlTStrings& pars)
{
    const QString number = EnterpriseValue(pars, kSzvmParRegNumber);
    if (!number.isEmpty())
        return number;
    return EnterpriseValue(pars, kSzvmParRegion) + u'-' + EnterpriseValue(pars, kSzvmParRajon) + u'-'
           + EnterpriseValue(pars, kSzvmParFirm);
}

void BuildSzvmXml(const TSzvmDocument& data, TGovXmlDocument& doc)
{
    TXmlElement& root = doc.Root();
    root.Attr(QStringLiteral("xmlns"), kSzvmHost + QStringLiteral("/ВС/СЗВ-М/2016-01-01"))
        .Attr(QStringLiteral("xmlns:УТ"), kSzvmHost + QStringLiteral("/унифицированныеТипы/2014-01-01"))
        .Attr(QStringLiteral("xmlns:АФ"), kSzvmHost + QStringLiteral("/АФ"));
    TXmlElement& form = root.Add(QStringLiteral("СЗВ-М"));
    // Pack types 0, 1 and 2 go out as 1, 2 and 3.
    form.Add(QStringLiteral("ТипФормы"), QString::number(data.PackType + 1));
    TXmlElement& insurer = form.Add(QStringLiteral("Страхователь"));
    insurer.Add(QStringLiteral("РегНомер"), data.RegNumber.trimmed());
    insurer.Add(QStringLiteral("НаименованиеКраткое"), SzvmUpper(data.ShortName));
    insurer.Add(QStringLiteral("ИНН"), data.Inn.trimmed());
    TXmlElement& period = form.Add(QStringLiteral("ОтчетныйПериод"));
    period.Add(QStringLiteral("Месяц"), QString::number(data.Month));
    period.Add(QStringLiteral("КалендарныйГод"), QString::number(data.Year));
    TXmlElement& people = form.Add(QStringLiteral("СписокЗЛ"));
    for (const TSzvmPerson& person : data.People) {
        TXmlElement& one = people.Add(QStringLiteral("ЗЛ"));
        // The number comes from the record, not from a counter, so gaps or repeats in Num reach
        // the file unchanged.
        one.Attr(QStringLiteral("НомерПП"), QString::number(person.Num));
        TXmlElement& fio = one.Add(QStringLiteral("ФИО"));
        fio.Add(QStringLiteral("УТ:Фамилия"), SzvmUpper(person.Family));
        fio.Add(QStringLiteral("УТ:Имя"), SzvmUpper(person.Name));
        fio.Add(QStringLiteral("УТ:Отчество"), SzvmUpper(person.Patronymic));
        one.Add(QStringLiteral("СНИЛС"), person.StNom.trimmed());
        one.Add(QStringLiteral("ИНН"), person.Inn.trimmed());
    }
    form.Add(QStringLiteral("ДатаЗаполнения"), data.FillDate.toString(QStringLiteral("yyyy-MM-dd")));
    TXmlElement& service = root.Add(QStringLiteral("СлужебнаяИнформация"));
    service.Add(QStringLiteral("АФ:GUID"), SzvmGuidText(data.Guid));
    service.Add(QStringLiteral("АФ:ДатаВремя"), SzvmTimeStamp(data.Moment));
}

QList<TSzvmPerson> ReadSzvmPeople(int year, int month, int reg, int packNum, int packType)
{
    TLwQuery query;
    // Rows are read by position below, in the field order of TSzvmPerson, so the columns, the
    // reads and the structure must change together. ID settles the order of records with equal
    // Num.
    query.SetSql({QStringLiteral("SELECT Num, iFamily, iName, iPatronymic, StNom, INN"),
                  QStringLiteral("FROM IncSvedM Ind"),
                  QStringLiteral("WHERE iYear=") + SqlInt(year) + QStringLiteral(" AND iMonth=") + SqlInt(month),
                  QStringLiteral("  AND COALESCE(Reg,0)=") + SqlInt(reg) + QStringLiteral(" AND PackNum=")
                      + SqlInt(packNum) + QStringLiteral(" AND COALESCE(PackType,0)=") + SqlInt(packType),
                  QStringLiteral("ORDER BY Num, ID")});
    RunQuery(&query, true);
    QList<TSzvmPerson> people;
    for (; !query.Eof(); query.Next())
        people.append({query.Field(0).AsInteger(), query.Field(1).AsString(), query.Field(2).AsString(),
                       query.Field(3).AsString(), query.Field(4).AsString(), query.Field(5).AsString()});
    query.Close();
    return people;
}

bool SaveSzvmXml(int year, int month, int packType, int packNum, int packReg, int reg, const QDate& fillDate,
                 const TSqlTStrings& pars)
{
    QStringList protocol;
    // The region, district and enterprise codes must be filled in even when the registration
    // number is, although SzvmRegNumber then does not use them.
    if (CheckEnterpriseParameters(pars, {kSzvmParRegion, kSzvmParRajon, kParInn, kParKpp, kSzvmParFirm, kParFullName},
                                  protocol)
        > 0) {
        ShowProtocol(protocol);
        return false;
    }
    TSzvmDocument data;
    data.Guid = QUuid::createUuid();
    const QString proposed = SzvmFileName(packNum, fillDate, data.Guid);
    // Only the sum is tested: 10 + 9 = 19 characters pass, 10 + 8 = 18 are refused, and a longer
    // total passes too.
    if ((EnterpriseValue(pars, kParInn) + EnterpriseValue(pars, kParKpp)).size() < 19) {
        ShowProtocol({QStringLiteral("Поля \"ИНН\" и \"КПП\" в параметрах предприятия должны в сумме давать 19"
                                     " символов")});
        return false;
    }
    const QString fileName = ChooseExportFile(proposed, QStringLiteral("PFRFile_SaveDir"), QStringLiteral("SaveDir"));
    if (fileName.isEmpty())
        return false;
    data.PackType = packType;
    data.RegNumber = SzvmRegNumber(pars);
    data.ShortName = EnterpriseValue(pars, kSzvmParShortName);
    data.Inn = EnterpriseValue(pars, kParInn);
    data.Year = year;
    data.Month = month;
    // The records are read, and the moment taken, after the dialog, so that time spent choosing a
    // folder does not make them stale.
    data.People = ReadSzvmPeople(year, month, reg > 0 ? reg : packReg, packNum, packType);
    data.FillDate = fillDate;
    data.Moment = SzvmNow();
    TGovXmlDocument doc(QStringLiteral("ЭДПФР"), QStringLiteral("UTF-8"));
    BuildSzvmXml(data, doc);
    return WriteTaxFile(fileName, doc);
}
