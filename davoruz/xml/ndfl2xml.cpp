#include "davoruz/xml/ndfl2xml.h"
#include "libmain/util/dates.h"

#include "davoruz/core/incmoney.h"
#include "davoruz/xml/govxmlwriter.h"
#include "davoruz/xml/taxparams.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/runquery.h"
#include "libmain/settings/lwsqlinifile.h"
#include "libmain/settings/programsettings.h"
#include "libmain/settings/sqltstrings.h"
#include "libmain/util/protocol.h"
#include "libmain/util/sqltext.h"
#include "platform/dialogs.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>

namespace {

const QString kNdflSeparator = QStringLiteral("-----------------------------");

struct TNdflLine {
    int Month = 0;
    QString IncShifr;
    int Kind = 0;
    Currency LstSum;
    QString DedShifr;
    Currency DedSum;
};

QString Roubles(Currency c)
{
    return QString::number(RoundToRoubles(c).Raw() / Currency::kScale);
}

QString XmlDate(const TLwField& field)
{
    const TDateTime date = field.AsDateTime();
    if (date.IsZero())
        return QString();
    // dd.MM.yyyy, put together without a format to parse: a file asks it
    // twice a certificate.
    const QDate day = date.ToQDate();
    const auto two = [](int n) { return QString::number(n).rightJustified(2, u'0'); };
    return two(day.day()) + u'.' + two(day.month()) + u'.' + QString::number(day.year()).rightJustified(4, u'0');
}

QHash<int, QList<TNdflLine>> ReadLines(TLwQuery& query, const QList<int>& keys)
{
    query.SetSql({QStringLiteral("SELECT Lst.DocCode,Lst.iMonth,Inc.Shifr IncShifr,Lst.Kind,Lst.LstSum,"
                                 "Ded.Shifr DedShifr,Lst.DedSum"),
                  QStringLiteral("FROM IncDocLst Lst"),
                  QStringLiteral("LEFT OUTER JOIN IncTypes Inc ON Inc.IncKey=Lst.IncCode"),
                  QStringLiteral("LEFT OUTER JOIN IncTypes Ded ON Ded.IncKey=Lst.DedCode"),
                  QStringLiteral("WHERE Lst.DocCode = ANY (") + SqlIntArrayText(keys)
                      + QStringLiteral(") AND Lst.Kind IN (0,2)"),
                  QStringLiteral("ORDER BY Lst.DocCode,Lst.Kind,Lst.iMonth,Inc.Shifr,Ded.Shifr,Lst.Id")});
    RunQuery(&query, true);
    QHash<int, QList<TNdflLine>> lines;
    for (; !query.Eof(); query.Next()) {
        TNdflLine line;
        line.Month = query.Field(1).AsInteger();
        line.IncShifr = query.Field(2).AsString().trimmed();
        line.Kind = query.Field(3).AsInteger();
        line.LstSum = query.Field(4).AsCurrency();
        line.DedShifr = query.Field(5).AsString().trimmed();
        line.DedSum = query.Field(6).AsCurrency();
        lines[query.Field(0).AsInteger()].append(line);
    }
    query.Close();
    return lines;
}

// The query's columns by name, each looked up once: a file of thousands of
// certificates asks every row for some sixty of them. Names are keyed by
// their address (the literals of the callers).
class TDocColumns {
public:
    explicit TDocColumns(const TLwQuery& doc) : doc_(doc) {}
    TLwField operator()(const char* name)
    {
        auto found = columns_.constFind(name);
        if (found == columns_.constEnd())
            found = columns_.insert(name, doc_.FindField(QString::fromLatin1(name)));
        return *found >= 0 ? doc_.Field(*found) : doc_.FieldByName(QString::fromLatin1(name));
    }

private:
    const TLwQuery& doc_;
    QHash<const char*, int> columns_;
};

// The missing fields of one certificate, as protocol lines under its header.
QStringList MissingFields(TDocColumns& column)
{
    struct Required {
        const char* field;
        const char* caption;
        enum { Text, Number, Date } kind;
    };
    static const Required fields[] = {
        {"SenderName", "Наименование  организации/Ф.И.О индивидуального предпринимателя", Required::Text},
        {"SenderInn", "ИНН налогового агента", Required::Text},
        {"SenderKPPU", "КПП налогового агента", Required::Text},
        {"iYear", "За год", Required::Number},
        {"NumReg", "Номер", Required::Number},
        {"DateReg", "Дата", Required::Date},
        {"iFamily", "Фамилия", Required::Text},
        {"iName", "Имя", Required::Text},
        {"iPatronymic", "Отчество", Required::Text},
        {"EmpStatus", "Статус", Required::Number},
        {"EmpDocID", "Код документа, удостоверяющего личность", Required::Text},
        {"EmpDoc", "Серия, номер документа", Required::Text},
        {"EmpBirthDay", "Дата рождения", Required::Date},
        {"CountryCode", "Гражданство (код страны)", Required::Text},
        {"Ind", "Почтовый индекс", Required::Text},
        {"RegCode", "Код региона", Required::Text},
    };
    QStringList lines;
    for (const Required& r : fields) {
        const TLwField field = column(r.field);
        bool missing = false;
        switch (r.kind) {
        case Required::Text:
            missing = field.AsString().trimmed().isEmpty();
            break;
        case Required::Number:
            missing = field.AsString().trimmed().isEmpty() || field.AsInteger() == 0;
            break;
        case Required::Date:
            missing = field.AsDateTime().IsZero();
            break;
        }
        if (!missing)
            continue;
        if (lines.isEmpty())
            lines << QString()
                  << QStringLiteral("Справка о доходах: №") + column("NumReg").AsString() + QStringLiteral(" от ")
                         + XmlDate(column("DateReg")) + QStringLiteral(" за ") + column("iYear").AsString()
                         + QStringLiteral(" год") + QStringLiteral(" пакет №") + column("Packet").AsString();
        lines << QStringLiteral("Не заполнен \"") + QString::fromUtf8(r.caption) + u'"';
    }
    return lines;
}

bool IsPropertyDeduction(const QString& code)
{
    return code == u"311" || code == u"312" || code == u"318";
}

void AddIncomes(TXmlElement& income, const QList<TNdflLine>& lines, TDocColumns& column)
{
    TXmlElement& incomes = income.Add(QStringLiteral("ДохВыч"));
    for (const TNdflLine& line : lines) {
        if (line.Kind != 0 || line.IncShifr.isEmpty() || line.LstSum == Currency())
            continue;
        TXmlElement& sum = incomes.Add(QStringLiteral("СвСумДох"));
        sum.Attr(QStringLiteral("Месяц"), QString::number(line.Month).rightJustified(2, u'0'))
            .Attr(QStringLiteral("КодДоход"), line.IncShifr)
            .Attr(QStringLiteral("СумДоход"), XmlMoney2(line.LstSum));
        if (!line.DedShifr.isEmpty() && line.DedSum != Currency())
            sum.Add(QStringLiteral("СвСумВыч"))
                .Attr(QStringLiteral("КодВычет"), line.DedShifr)
                .Attr(QStringLiteral("СумВычет"), XmlMoney2(line.DedSum));
    }
    TXmlElement* deductions = nullptr;
    bool property = false;
    for (const TNdflLine& line : lines) {
        if (line.Kind == 0 || line.DedShifr.isEmpty() || line.DedSum == Currency())
            continue;
        if (!deductions)
            deductions = &income.Add(QStringLiteral("НалВычССИ"));
        deductions->Add(QStringLiteral("ПредВычССИ"))
            .Attr(QStringLiteral("КодВычет"), line.DedShifr)
            .Attr(QStringLiteral("СумВычет"), XmlMoney2(line.DedSum));
        property = property || IsPropertyDeduction(line.DedShifr);
    }
    // The notice confirms the right to any property deduction of the
    // certificate, wherever its line stands among the others.
    if (deductions && property)
        deductions->Add(QStringLiteral("УведИмущВыч"))
            .Attr(QStringLiteral("НомерУвед"), column("InfNum").AsString().trimmed())
            .Attr(QStringLiteral("ДатаУвед"), XmlDate(column("InfDate")))
            .Attr(QStringLiteral("ИФНСУвед"), column("CNO").AsString().trimmed());
}

void AddCertificate(TXmlElement& root, const TLwQuery& doc, TDocColumns& column, const QList<TNdflLine>& lines,
                    const TSqlTStrings& pars)
{
    const auto text = [&column](const char* name) { return column(name).AsString().trimmed(); };
    const auto money = [&column](const char* name) { return column(name).AsCurrency(); };
    TXmlElement& document = root.Add(QStringLiteral("Документ"));
    document.Attr(QStringLiteral("КНД"), QStringLiteral("1151078"))
        .Attr(QStringLiteral("ДатаДок"), XmlDate(column("DateReg")))
        .Attr(QStringLiteral("ОтчетГод"), text("iYear"))
        .Attr(QStringLiteral("НомСпр"), text("NumReg"))
        .Attr(QStringLiteral("Признак"), QStringLiteral("1"))
        .Attr(QStringLiteral("КодНО"), EnterpriseValue(pars, kParGni));
    TXmlElement& agent = document.Add(QStringLiteral("СвНА"));
    agent.Attr(QStringLiteral("ОКТМО"), EnterpriseValue(pars, kParOktmo))
        .AttrIfNotEmpty(QStringLiteral("Тлф"), text("SenderPhone"));
    agent.Add(QStringLiteral("СвНАЮЛ"))
        .Attr(QStringLiteral("НаимОрг"), text("SenderName"))
        .Attr(QStringLiteral("ИННЮЛ"), text("SenderInn"))
        .Attr(QStringLiteral("КПП"), text("SenderKPPU"));
    TXmlElement& person = document.Add(QStringLiteral("ПолучДох"));
    person.AttrIfNotEmpty(QStringLiteral("ИННФЛ"), text("EmpInn"))
        .Attr(QStringLiteral("Статус"), text("EmpStatus"))
        .Attr(QStringLiteral("ДатаРожд"), XmlDate(column("EmpBirthDay")))
        .Attr(QStringLiteral("Гражд"), text("CountryCode"));
    person.Add(QStringLiteral("ФИО"))
        .Attr(QStringLiteral("Фамилия"), text("iFamily"))
        .Attr(QStringLiteral("Имя"), text("iName"))
        .Attr(QStringLiteral("Отчество"), text("iPatronymic"));
    person.Add(QStringLiteral("УдЛичнФЛ"))
        .Attr(QStringLiteral("КодУдЛичн"), text("EmpDocID"))
        .Attr(QStringLiteral("СерНомДок"), text("EmpDoc"));
    // The address in Russia stands on its index and region, which the
    // format requires of it (the free address text may be empty).
    if (!text("Ind").isEmpty() || !text("RegCode").isEmpty()) {
        TXmlElement& address = person.Add(QStringLiteral("АдрМЖРФ"));
        address.Attr(QStringLiteral("Индекс"), text("Ind")).Attr(QStringLiteral("КодРегион"), text("RegCode"));
        static const QPair<QString, const char*> parts[] = {
            {QStringLiteral("Район"), "Rajon"},         {QStringLiteral("Город"), "City"},
            {QStringLiteral("НаселПункт"), "NasPunkt"}, {QStringLiteral("Улица"), "Street"},
            {QStringLiteral("Дом"), "BldNum"},          {QStringLiteral("Корпус"), "KorpNum"},
            {QStringLiteral("Кварт"), "AprNum"}};
        for (const auto& part : parts)
            address.AttrIfNotEmpty(part.first, text(part.second));
    }
    TXmlElement& income = document.Add(QStringLiteral("СведДох"));
    income.Attr(QStringLiteral("Ставка"), QStringLiteral("13"));
    AddIncomes(income, lines, column);
    TXmlElement& totals = income.Add(QStringLiteral("СГДНалПер"));
    totals.Attr(QStringLiteral("СумДохОбщ"), XmlMoney2(money("BasicInc")))
        .Attr(QStringLiteral("НалБаза"), XmlMoney2(money("BasicTaxBase")))
        .Attr(QStringLiteral("НалИсчисл"), Roubles(money("TaxCalc")))
        .Attr(QStringLiteral("НалУдерж"), Roubles(money("Tax")));
    if (doc.FindField(QStringLiteral("TaxSend")) >= 0 && money("TaxSend") > Currency())
        totals.Attr(QStringLiteral("НалПеречисл"), Roubles(money("TaxSend")));
    totals.Attr(QStringLiteral("НалУдержЛиш"), Roubles(money("DutyOrg")))
        .Attr(QStringLiteral("НалНеУдерж"), Roubles(money("DutyMen")));
}

} // namespace

const QStringList& Ndfl2ParameterNames()
{
    static const QStringList names{kParGni, kParFullName, kParInn, kParKpp, kParOktmo, kParSenderFio, kParSenderPost};
    return names;
}

QString TaxFileName(const QString& prefix, const TSqlTStrings& pars, const QDate& today, const QUuid& guid,
                    QStringList& protocol)
{
    const QString gni = EnterpriseValue(pars, kParGni);
    const QString inn = EnterpriseValue(pars, kParInn);
    const QString kpp = EnterpriseValue(pars, kParKpp);
    const QString innKpp = inn + kpp;
    // A tax agent that is an organisation has an INN of 10 and a KPP of 9
    // characters; any other split names another taxpayer.
    if (inn.size() != 10 || kpp.size() != 9) {
        protocol << QStringLiteral("Поля \"ИНН\" и \"КПП\" в параметрах предприятия должны в сумме давать 19 символов");
        return QString();
    }
    return prefix + u'_' + gni + u'_' + gni + u'_' + innKpp + u'_' + today.toString(QStringLiteral("yyyyMMdd")) + u'_'
           + guid.toString(QUuid::WithoutBraces).toUpper() + QStringLiteral(".xml");
}

QString Ndfl2FileName(const TSqlTStrings& pars, const QDate& today, const QUuid& guid, QStringList& protocol)
{
    return TaxFileName(QStringLiteral("NO_NDFL2"), pars, today, guid, protocol);
}

QString Ndfl2FileId(const QString& fileName)
{
    // Only the extension goes: the tax office matches ИдФайл against the
    // name of the file it received, dots inside the name included.
    return QFileInfo(fileName).completeBaseName();
}

bool BuildNdfl2Xml(const QList<int>& keys, int year, const QString& fileId, const QString& programCaption,
                   const TSqlTStrings& pars, TGovXmlDocument& doc, QStringList& protocol)
{
    TXmlElement& root = doc.Root();
    root.Attr(QStringLiteral("ИдФайл"), fileId)
        .Attr(QStringLiteral("ВерсПрог"), programCaption)
        .Attr(QStringLiteral("ВерсФорм"), QStringLiteral("5.01"));
    root.Add(QStringLiteral("СвРекв"))
        .Attr(QStringLiteral("ОКТМО"), EnterpriseValue(pars, kParOktmo))
        .Attr(QStringLiteral("ОтчетГод"), QString::number(year))
        .Add(QStringLiteral("СвЮЛ"))
        .Attr(QStringLiteral("ИННЮЛ"), EnterpriseValue(pars, kParInn))
        .Attr(QStringLiteral("КПП"), EnterpriseValue(pars, kParKpp));
    if (keys.isEmpty())
        return true;
    TLwQuery query;
    const QHash<int, QList<TNdflLine>> lines = ReadLines(query, keys);
    query.SetSql({QStringLiteral("SELECT d.*, t.Shifr EmpDocID FROM IncDocs d"),
                  QStringLiteral("LEFT OUTER JOIN IncTypes t ON (t.IncKey=d.EmpDocCode AND t.Kind=20)"),
                  QStringLiteral("WHERE d.DocKey = ANY (") + SqlIntArrayText(keys) + u')',
                  QStringLiteral("ORDER BY d.NumReg, d.DocKey")});
    RunQuery(&query, true);
    bool ok = true;
    TDocColumns column(query);
    for (; !query.Eof(); query.Next()) {
        const QStringList missing = MissingFields(column);
        if (!missing.isEmpty()) {
            protocol << missing << QString() << kNdflSeparator;
            ok = false;
            continue;
        }
        AddCertificate(root, query, column, lines.value(column("DocKey").AsInteger()), pars);
    }
    return ok;
}

bool SaveNdfl2Xml(const QList<int>& keys, int year, const TSqlTStrings& pars, const QString& programCaption)
{
    const QString fileName = ChooseTaxFile(QStringLiteral("NO_NDFL2"), pars);
    if (fileName.isEmpty())
        return false;
    QStringList protocol;
    TGovXmlDocument doc(QStringLiteral("Файл"));
    if (!BuildNdfl2Xml(keys, year, Ndfl2FileId(fileName), programCaption, pars, doc, protocol)) {
        ShowProtocol(protocol);
        return false;
    }
    return WriteTaxFile(fileName, doc);
}

QString ChooseTaxFile(const QString& prefix, const TSqlTStrings& pars)
{
    QStringList protocol;
    if (CheckEnterpriseParameters(pars, Ndfl2ParameterNames(), protocol) > 0) {
        ShowProtocol(protocol);
        return QString();
    }
    const QString proposed = TaxFileName(prefix, pars, Today().ToQDate(), QUuid::createUuid(), protocol);
    if (proposed.isEmpty()) {
        ShowProtocol(protocol);
        return QString();
    }
    return ChooseExportFile(proposed, kTaxFileSection, kTaxFileSaveDirKey);
}

QString ChooseExportFile(const QString& proposed, const QString& section, const QString& key)
{
    TLwSqlIniFile* settings = ProgramSettings();
    const QString folder = settings ? settings->ReadString(section, key, QString()) : QString();
    QString fileName = Dialogs().SaveFileName(QStringLiteral("Сохранить файл"),
                                              folder.isEmpty() ? proposed : QDir(folder).filePath(proposed),
                                              QStringLiteral("Файлы экспорта (*.xml)"));
    if (fileName.isEmpty())
        return fileName;
    // A name typed with a dot of its own ("справки.2026") still gets the
    // extension: what follows its last dot is part of the name.
    if (QFileInfo(fileName).suffix().compare(QLatin1String("xml"), Qt::CaseInsensitive) != 0)
        fileName += QStringLiteral(".xml");
    if (settings)
        settings->WriteString(section, key, QFileInfo(fileName).absolutePath());
    return fileName;
}

bool WriteTaxFile(const QString& fileName, const TGovXmlDocument& doc)
{
    QString losses;
    const QByteArray bytes = doc.Bytes(&losses);
    if (!losses.isEmpty()) {
        ShowProtocol({QStringLiteral("В данных есть знаки, которых нет в кодировке windows-1251: ") + losses});
        return false;
    }
    // Written whole or not at all: a file the tax office gets is never cut short.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        ShowError(QStringLiteral("Не удалось записать файл ") + QDir::toNativeSeparators(fileName) + u'\n'
                  + file.errorString());
        return false;
    }
    return true;
}
