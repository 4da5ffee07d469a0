#include "davoruz/xml/ndfl2xml.h"
#include "libmain/util/dates.h"

#include "davoruz/core/incmoney.h"
#include "davoruz/xml/govxmlwriter.h"
#include "davoruz/xml/taxparams.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/lwvirtualdatabase.h"
#include "libmain/db/runquery.h"
#include "libmain/settings/lwsqlinifile.h"
#include "libmain/settings/programsettings.h"
#include "libmain/settings/sqltstrings.h"
#include "libmain/util/protocol.h"
#include "libmain/util/sqltext.h"
#include "platform/dialogs.h"
#include "platform/pg/pgconnection.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>

#include <iterator>
#include <optional>
#include <vector>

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
    if (day.isValid() && day.year() >= 1 && day.year() <= 9999) {
        char16_t text[10];
        const auto two = [&text](int at, int n) {
            text[at] = char16_t(u'0' + n / 10);
            text[at + 1] = char16_t(u'0' + n % 10);
        };
        two(0, day.day());
        text[2] = u'.';
        two(3, day.month());
        text[5] = u'.';
        two(6, day.year() / 100);
        two(8, day.year() % 100);
        return QString(reinterpret_cast<const QChar*>(text), qsizetype(std::size(text)));
    }
    const auto two = [](int n) { return QString::number(n).rightJustified(2, u'0'); };
    return two(day.day()) + u'.' + two(day.month()) + u'.' + QString::number(day.year()).rightJustified(4, u'0');
}

// A line's month in two digits; the months of a year are taken from a table
// (a file writes one a line).
QString MonthText(int month)
{
    static const QString months[] = {
        QStringLiteral("00"), QStringLiteral("01"), QStringLiteral("02"), QStringLiteral("03"), QStringLiteral("04"),
        QStringLiteral("05"), QStringLiteral("06"), QStringLiteral("07"), QStringLiteral("08"), QStringLiteral("09"),
        QStringLiteral("10"), QStringLiteral("11"), QStringLiteral("12")};
    if (month >= 0 && month < int(std::size(months)))
        return months[month];
    return QString::number(month).rightJustified(2, u'0');
}

// The income and deduction lines of the certificates, read at once and
// taken a certificate at a time straight from the result: a file of
// thousands of certificates has some ten lines each, and only the lines of
// the certificate being written are made.
class TNdflLineReader {
public:
    explicit TNdflLineReader(const QList<int>& keys)
    {
        query_.SetSql({QStringLiteral("SELECT Lst.DocCode,Lst.iMonth,Lst.IncCode,Inc.Shifr IncShifr,Lst.Kind,"
                                      "Lst.LstSum,Lst.DedCode,Ded.Shifr DedShifr,Lst.DedSum"),
                       QStringLiteral("FROM IncDocLst Lst"),
                       QStringLiteral("LEFT OUTER JOIN IncTypes Inc ON Inc.IncKey=Lst.IncCode"),
                       QStringLiteral("LEFT OUTER JOIN IncTypes Ded ON Ded.IncKey=Lst.DedCode"),
                       QStringLiteral("WHERE Lst.DocCode = ANY (") + SqlIntArrayText(keys)
                           + QStringLiteral(") AND Lst.Kind IN (0,2)"),
                       QStringLiteral("ORDER BY Lst.DocCode,Lst.Kind,Lst.iMonth,Inc.Shifr,Ded.Shifr,Lst.Id")});
        RunQuery(&query_, true);
        // The lines of a certificate stand together: where they begin.
        const PgResult& r = query_.Result();
        for (int row = 0; row < r.RowCount(); ++row) {
            const int doc = Integer(r, row, 0);
            if (row == 0 || doc != Integer(r, row - 1, 0))
                firstRow_.insert(doc, row);
        }
    }

    // The lines of the certificate, in their order.
    const std::vector<TNdflLine>& LinesOf(int docKey)
    {
        lines_.clear();
        const auto first = firstRow_.constFind(docKey);
        if (first == firstRow_.constEnd())
            return lines_;
        const PgResult& r = query_.Result();
        for (int row = *first; row < r.RowCount() && Integer(r, row, 0) == docKey; ++row) {
            TNdflLine& line = lines_.emplace_back();
            line.Month = Integer(r, row, 1);
            line.IncShifr = Shifr(r, row, 2, 3);
            line.Kind = Integer(r, row, 4);
            line.LstSum = Money(r, row, 5);
            line.DedShifr = Shifr(r, row, 6, 7);
            line.DedSum = Money(r, row, 8);
        }
        return lines_;
    }

private:
    // A whole number or an amount of the row (0 for NULL).
    static int Integer(const PgResult& r, int row, int column)
    {
        qint64 value = 0;
        r.IntegerAt(row, column, value);
        return int(value);
    }
    static Currency Money(const PgResult& r, int row, int column)
    {
        Currency value;
        r.CurrencyAt(row, column, value);
        return value;
    }

    // The code of a line's income or deduction (key: its column of the
    // type's key, by which the code is joined): the few codes of a file are
    // read once each, and their lines share the text.
    QString Shifr(const PgResult& r, int row, int key, int shifr)
    {
        if (r.IsNullAt(row, key))
            return QString();
        const int code = Integer(r, row, key);
        auto found = codes_.constFind(code);
        if (found == codes_.constEnd())
            found = codes_.insert(code, r.TextAt(row, shifr).trimmed());
        return *found;
    }

    TLwQuery query_;
    QHash<int, int> firstRow_;
    QHash<int, QString> codes_;
    std::vector<TNdflLine> lines_;
};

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

// Whether the field's text is empty once trimmed. A text with a character
// that is plainly no blank is told so from the server's bytes, without the
// text being made: a file asks it of every certificate's required fields.
bool IsBlank(const TLwField& field)
{
    const QByteArrayView raw = field.DataSet().Result().RawAt(field.DataSet().RecNo() - 1, field.Index());
    for (const char c : raw) {
        const auto byte = static_cast<unsigned char>(c);
        // Bytes past ASCII may be a blank of Unicode's: those are told by
        // the text itself.
        if (byte >= 0x80)
            break;
        if (byte > u' ')
            return false;
    }
    return field.AsString().trimmed().isEmpty();
}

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
            missing = IsBlank(field);
            break;
        case Required::Number:
            missing = IsBlank(field) || field.AsInteger() == 0;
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

void AddIncomes(TXmlElement& income, const std::vector<TNdflLine>& lines, TDocColumns& column)
{
    TXmlElement& incomes = income.Add(QStringLiteral("ДохВыч"));
    for (const TNdflLine& line : lines) {
        if (line.Kind != 0 || line.IncShifr.isEmpty() || line.LstSum == Currency())
            continue;
        TXmlElement& sum = incomes.Add(QStringLiteral("СвСумДох"));
        sum.Attr(QStringLiteral("Месяц"), MonthText(line.Month))
            .Attr(QStringLiteral("КодДоход"), line.IncShifr)
            .Attr(QStringLiteral("СумДоход"), TXmlAmount(line.LstSum));
        if (!line.DedShifr.isEmpty() && line.DedSum != Currency())
            sum.Add(QStringLiteral("СвСумВыч"))
                .Attr(QStringLiteral("КодВычет"), line.DedShifr)
                .Attr(QStringLiteral("СумВычет"), TXmlAmount(line.DedSum));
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
            .Attr(QStringLiteral("СумВычет"), TXmlAmount(line.DedSum));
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

// What every certificate of a file takes from the enterprise's parameters
// and from the columns the certificates have, looked up once a file.
struct TFileValues {
    QString Gni;
    QString Oktmo;
    bool HasTaxSend = false;
};

void AddCertificate(TXmlPart& part, TDocColumns& column, const std::vector<TNdflLine>& lines, const TFileValues& file)
{
    const auto text = [&column](const char* name) { return column(name).AsString().trimmed(); };
    const auto money = [&column](const char* name) { return column(name).AsCurrency(); };
    TXmlElement& document = part.Start(QStringLiteral("Документ"));
    document.Attr(QStringLiteral("КНД"), QStringLiteral("1151078"))
        .Attr(QStringLiteral("ДатаДок"), XmlDate(column("DateReg")))
        .Attr(QStringLiteral("ОтчетГод"), text("iYear"))
        .Attr(QStringLiteral("НомСпр"), text("NumReg"))
        .Attr(QStringLiteral("Признак"), QStringLiteral("1"))
        .Attr(QStringLiteral("КодНО"), file.Gni);
    TXmlElement& agent = document.Add(QStringLiteral("СвНА"));
    agent.Attr(QStringLiteral("ОКТМО"), file.Oktmo).AttrIfNotEmpty(QStringLiteral("Тлф"), text("SenderPhone"));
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
    totals.Attr(QStringLiteral("СумДохОбщ"), TXmlAmount(money("BasicInc")))
        .Attr(QStringLiteral("НалБаза"), TXmlAmount(money("BasicTaxBase")))
        .Attr(QStringLiteral("НалИсчисл"), Roubles(money("TaxCalc")))
        .Attr(QStringLiteral("НалУдерж"), Roubles(money("Tax")));
    if (file.HasTaxSend && money("TaxSend") > Currency())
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
    // The certificates and their lines are read at one moment: a
    // certificate another clerk changes meanwhile is written whole as it
    // was, its lines with it.
    std::optional<PgTransaction> snapshot;
    if (TLwVirtualDatabase* db = query.Database()) {
        PgConnection& connection = db->Connection();
        const bool own = connection.TransactionDepth() == 0;
        snapshot.emplace(connection);
        // The lines of thousands of certificates are sorted in memory, not
        // on disk.
        if (own)
            connection.Exec(QStringLiteral("SET TRANSACTION ISOLATION LEVEL REPEATABLE READ READ ONLY;"
                                           "SET LOCAL work_mem = '64MB'"));
    }
    TNdflLineReader lines(keys);
    query.SetSql({QStringLiteral("SELECT d.*, t.Shifr EmpDocID FROM IncDocs d"),
                  QStringLiteral("LEFT OUTER JOIN IncTypes t ON (t.IncKey=d.EmpDocCode AND t.Kind=20)"),
                  QStringLiteral("WHERE d.DocKey = ANY (") + SqlIntArrayText(keys) + u')',
                  QStringLiteral("ORDER BY d.NumReg, d.DocKey")});
    RunQuery(&query, true);
    if (snapshot)
        snapshot->Commit();
    bool ok = true;
    TDocColumns column(query);
    const TFileValues file{EnterpriseValue(pars, kParGni), EnterpriseValue(pars, kParOktmo),
                           query.FindField(QStringLiteral("TaxSend")) >= 0};
    TXmlPart certificate;
    for (; !query.Eof(); query.Next()) {
        const QStringList missing = MissingFields(column);
        if (!missing.isEmpty()) {
            protocol << missing << QString() << kNdflSeparator;
            ok = false;
            continue;
        }
        AddCertificate(certificate, column, lines.LinesOf(column("DocKey").AsInteger()), file);
        root.AddPart(certificate);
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
    // Written whole or not at all: a file the tax office gets is never cut
    // short, nor written with a character it cannot hold (the file is
    // written as it is made, and dropped where it lost one).
    QSaveFile file(fileName);
    QString losses;
    const bool written = file.open(QIODevice::WriteOnly) && doc.Write(file, &losses);
    if (!losses.isEmpty()) {
        file.cancelWriting();
        ShowProtocol({QStringLiteral("В данных есть знаки, которых нет в кодировке windows-1251: ") + losses});
        return false;
    }
    if (!written || !file.commit()) {
        ShowError(QStringLiteral("Не удалось записать файл ") + QDir::toNativeSeparators(fileName) + u'\n'
                  + file.errorString());
        return false;
    }
    return true;
}
