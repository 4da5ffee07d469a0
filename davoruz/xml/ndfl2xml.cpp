#include "davoruz/xml/ndfl2xml.h"
#include "libmain/util/dates.h"

#include "davoruz/core/incmoney.h"
#include "davoruz/xml/govxmlwriter.h"
#include "davoruz/xml/taxparams.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/lwvirtualdatabase.h"
#include "libmain/db/querycopyout.h"
#include "libmain/db/resultfield.h"
#include "libmain/db/runquery.h"
#include "libmain/settings/lwsqlinifile.h"
#include "libmain/settings/programsettings.h"
#include "libmain/settings/sqltstrings.h"
#include "libmain/util/protocol.h"
#include "libmain/util/sqltext.h"
#include "platform/dialogs.h"
#include "platform/pg/pgconnection.h"
#include "platform/pg/pgcopyoutrow.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>

#include <algorithm>
#include <iterator>
#include <limits>
#include <optional>
#include <tuple>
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

QString XmlDate(const TResultField& field)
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

// The codes of incomes and deductions by their keys, by which a
// certificate's lines name them, and the place of each code in the order
// of codes (the server's, in the column's collation; equal codes share
// it): read once a file.
class TNdflCodes {
public:
    static constexpr int kLast = std::numeric_limits<int>::max();
    // A row of the copy: the type's key, its code, its place among the codes.
    void Add(const PgCopyOutRow& row)
    {
        qint64 key = 0, place = 0;
        if (!row.IntegerAt(0, PgResult::Kind::Integer, key))
            return;
        // A type without a code sorts with a key of no type: last.
        const bool placed = !row.IsNullAt(1) && row.IntegerAt(2, PgResult::Kind::Integer, place);
        codes_.insert(key, {QString::fromUtf8(row.RawAt(1)).trimmed(), placed ? int(place) : kLast});
    }
    struct TCode {
        QString Code;
        int Place = kLast;
    };
    // The key's type's code and its place in the order of codes; an empty
    // code, past every code, for a key of no type.
    const TCode& Of(qint64 key) const
    {
        static const TCode none;
        const auto found = codes_.constFind(key);
        return found == codes_.constEnd() ? none : *found;
    }

private:
    QHash<qint64, TCode> codes_;
};

// The income and deduction lines of the certificates, read before them as
// they lie (a copy, the least the server can send) and put in the file's
// order here: by kind, month, the income's code, the deduction's code
// (each in the order of codes; no month or no code last) and the line's
// key. Ordering and joining them on the server took it four times as long
// as reading the certificates themselves.
class TNdflLines {
public:
    static QString CopySql(const QString& keys)
    {
        return QStringLiteral("COPY (SELECT DocCode,Id,Kind,iMonth,IncCode,LstSum,DedCode,DedSum FROM IncDocLst"
                              " WHERE DocCode = ANY (")
               + keys + QStringLiteral(") AND Kind IN (0,2)) TO STDOUT");
    }
    void Add(const PgCopyOutRow& row, const TNdflCodes& codes)
    {
        TRow& out = rows_.emplace_back();
        const auto integer = [&row](int column) {
            qint64 value = 0;
            row.IntegerAt(column, PgResult::Kind::Integer, value);
            return value;
        };
        const auto money = [&row](int column) {
            Currency sum;
            if (!row.IsNullAt(column) && !row.CurrencyAt(column, PgResult::Kind::Numeric, sum)) {
                sum = Currency();
                Currency::TryParse(QString::fromLatin1(row.RawAt(column)), sum);
            }
            return sum;
        };
        const auto code = [&](int column, QString& text, int& place) {
            place = TNdflCodes::kLast;
            if (row.IsNullAt(column))
                return;
            const TNdflCodes::TCode& found = codes.Of(integer(column));
            text = found.Code;
            place = found.Place;
        };
        out.Doc = integer(0);
        out.Id = integer(1);
        out.Line.Kind = int(integer(2));
        out.Line.Month = int(integer(3));
        out.MonthPlace = row.IsNullAt(3) ? TNdflCodes::kLast : out.Line.Month;
        code(4, out.Line.IncShifr, out.IncPlace);
        out.Line.LstSum = money(5);
        code(6, out.Line.DedShifr, out.DedPlace);
        out.Line.DedSum = money(7);
    }
    // Once every line is read.
    void Order()
    {
        std::sort(rows_.begin(), rows_.end(), [](const TRow& a, const TRow& b) {
            return std::tie(a.Doc, a.Line.Kind, a.MonthPlace, a.IncPlace, a.DedPlace, a.Id)
                   < std::tie(b.Doc, b.Line.Kind, b.MonthPlace, b.IncPlace, b.DedPlace, b.Id);
        });
    }
    // The certificate's lines in the file's order.
    void Of(qint64 doc, std::vector<TNdflLine>& lines) const
    {
        lines.clear();
        auto at = std::lower_bound(rows_.begin(), rows_.end(), doc,
                                   [](const TRow& row, qint64 key) { return row.Doc < key; });
        for (; at != rows_.end() && at->Doc == doc; ++at)
            lines.push_back(at->Line);
    }

private:
    struct TRow {
        qint64 Doc = 0;
        qint64 Id = 0;
        int MonthPlace = 0;
        int IncPlace = 0;
        int DedPlace = 0;
        TNdflLine Line;
    };
    std::vector<TRow> rows_;
};

// The columns of the certificate being read by name, each looked up once:
// a file of thousands of certificates asks every row for some sixty of
// them. Names are keyed by their address (the literals of the callers).
class TDocColumns {
public:
    explicit TDocColumns(const PgResult& rows) : rows_(rows) {}
    // The row read from now on.
    void SetRow(int row) { row_ = row; }
    TResultField operator()(const char* name)
    {
        auto found = columns_.constFind(name);
        if (found == columns_.constEnd())
            found = columns_.insert(name, rows_.ColumnIndex(QString::fromLatin1(name)));
        if (*found < 0)
            throw Exception(QStringLiteral("Поле '%1' не найдено").arg(QString::fromLatin1(name)));
        return TResultField(rows_, row_, *found);
    }
    bool Has(const char* name) const { return rows_.ColumnIndex(QString::fromLatin1(name)) >= 0; }

private:
    const PgResult& rows_;
    int row_ = 0;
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
        const TResultField field = column(r.field);
        bool missing = false;
        switch (r.kind) {
        case Required::Text:
            missing = field.IsBlank();
            break;
        case Required::Number:
            missing = field.IsBlank() || field.AsInteger() == 0;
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
        // Thousands of certificates are sorted by number in memory, not on
        // disk.
        if (own)
            connection.Exec(QStringLiteral("SET TRANSACTION ISOLATION LEVEL REPEATABLE READ READ ONLY;"
                                           "SET LOCAL work_mem = '64MB'"));
    }
    const QString array = SqlIntArrayText(keys);
    TNdflCodes codes;
    TNdflLines certificateLines;
    query.SetSqlText(QStringLiteral("COPY (SELECT IncKey,Shifr,dense_rank() OVER (ORDER BY Shifr) FROM IncTypes)"
                                    " TO STDOUT;\n")
                     + TNdflLines::CopySql(array));
    PgCopyOutRow split;
    ReadCopyOutLines(query, [&](int copy, char* line, int size) {
        split.Split(line, size);
        if (copy == 0)
            codes.Add(split);
        else
            certificateLines.Add(split, codes);
    });
    certificateLines.Order();
    query.SetSql({QStringLiteral("SELECT d.*, t.Shifr EmpDocID FROM IncDocs d"),
                  QStringLiteral("LEFT OUTER JOIN IncTypes t ON (t.IncKey=d.EmpDocCode AND t.Kind=20)"),
                  QStringLiteral("WHERE d.DocKey = ANY (") + array + u')',
                  QStringLiteral("ORDER BY d.NumReg, d.DocKey")});
    bool ok = true;
    TFileValues file{EnterpriseValue(pars, kParGni), EnterpriseValue(pars, kParOktmo)};
    PgResult row;
    std::optional<TDocColumns> column;
    std::vector<TNdflLine> lines;
    TXmlPart certificate;
    const auto add = [&](int at) {
        if (!column) {
            column.emplace(row);
            file.HasTaxSend = column->Has("TaxSend");
        }
        column->SetRow(at);
        const QStringList missing = MissingFields(*column);
        if (!missing.isEmpty()) {
            protocol << missing << QString() << kNdflSeparator;
            ok = false;
            return;
        }
        certificateLines.Of((*column)("DocKey").AsLargeInt(), lines);
        AddCertificate(certificate, *column, lines, file);
        root.AddPart(certificate);
    };
    query.ReadRowByRow([&](int, const PgResult& sent) {
        row = sent;
        add(0);
    });
    if (snapshot)
        snapshot->Commit();
    return ok;
}

bool SaveNdfl2Xml(const QList<int>& keys, int year, const TSqlTStrings& pars, const QString& programCaption)
{
    const QString fileName = ChooseTaxFile(QStringLiteral("NO_NDFL2"), pars);
    if (fileName.isEmpty())
        return false;
    QStringList protocol;
    // Thousands of certificates go to the file as they are built, none of
    // them kept; a file that fails is dropped whole.
    QSaveFile file(fileName);
    const bool opened = file.open(QIODevice::WriteOnly);
    TGovXmlDocument doc(QStringLiteral("Файл"));
    if (opened)
        doc.WritePartsTo(file);
    if (!BuildNdfl2Xml(keys, year, Ndfl2FileId(fileName), programCaption, pars, doc, protocol)) {
        file.cancelWriting();
        ShowProtocol(protocol);
        return false;
    }
    return FinishTaxFile(file, opened, doc);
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
    QSaveFile file(fileName);
    const bool opened = file.open(QIODevice::WriteOnly);
    return FinishTaxFile(file, opened, doc);
}

bool FinishTaxFile(QSaveFile& file, bool opened, const TGovXmlDocument& doc)
{
    // Written whole or not at all: a file the tax office gets is never cut
    // short, nor written with a character it cannot hold (the file is
    // written as it is made, and dropped where it lost one).
    QString losses;
    const bool written = opened && doc.Write(file, &losses);
    if (!losses.isEmpty()) {
        file.cancelWriting();
        ShowProtocol({QStringLiteral("В данных есть знаки, которых нет в кодировке windows-1251: ") + losses});
        return false;
    }
    if (!written || !file.commit()) {
        ShowError(QStringLiteral("Не удалось записать файл ") + QDir::toNativeSeparators(file.fileName()) + u'\n'
                  + file.errorString());
        return false;
    }
    return true;
}
