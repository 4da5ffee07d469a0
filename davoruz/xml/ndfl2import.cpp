/*
 * Imports an XML file of 2-НДФЛ income certificates into the tables IncDocs and IncDocLst. The
 * name and the root element are checked first; then, within one transaction, every certificate is
 * read into a plain value, compared with the stored ones, written as a record and followed by its
 * income and deduction lines. Problems are gathered as protocol lines: a fatal one keeps the
 * certificate out of the database, a lesser one lets it be stored but counts it as failed. The
 * entry point for the user adds the file dialog, the packet lock, the question about duplicates
 * and the protocol at the end.
 */
#include "davoruz/xml/ndfl2import.h"

#include "davoruz/core/incarm.h"
#include "davoruz/core/increcords.h"
#include "davoruz/xml/govxmlreader.h"
#include "davoruz/xml/packetlock.h"
#include "davoruz/xml/taxparams.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/lwvirtualdatabase.h"
#include "libmain/db/runquery.h"
#include "libmain/records/fldrec.h"
#include "libmain/settings/lwsqlinifile.h"
#include "libmain/settings/programsettings.h"
#include "libmain/util/msgbox.h"
#include "libmain/util/protocol.h"
#include "libmain/util/sqltext.h"
#include "platform/dialogs.h"
#include "platform/exception.h"
#include "platform/pg/pgconnection.h"

#include <QFileInfo>

namespace {

const QString kImportPrefix = QStringLiteral("ДОХОД_2НДФЛ");
const QString kImportDirKey = QStringLiteral("ImportDir");
const QString kImportSeparator = QStringLiteral("-----------------------------");
// The answer when one of the three parts before the GUID lacks its closing "_".
const QString kNameTemplate = QStringLiteral("Наименование файла не соответствует шаблону");

// A failure to tell apart from a database error: Cancel at a question.
class EImportCancelled : public Exception {
public:
    EImportCancelled() : Exception(QStringLiteral("Завершение импорта")) {}
};

// The mapping of one certificate: every value goes through here, so a
// problem always lands under the certificate's header.
class TCertReader {
public:
    // The certificate's Position must be set before the first problem is reported, since the
    // header takes its number from there.
    TCertReader(TNdfl2ImportCert& cert, const QString& element, const QHash<QString, int>& widths)
        : cert_(cert), element_(element), widths_(widths)
    {}

    // The first problem writes an empty line and the header; later ones find the protocol filled
    // and add their text alone. An empty protocol is therefore the sign of a certificate without
    // remarks, which ImportNdfl2File tests.
    void Problem(const QString& text, bool fatal = false)
    {
        // The number is the index among all children of the root, counted from 0: with one other
        // element ahead of the certificates, the first certificate is №1.
        if (cert_.Protocol.isEmpty())
            cert_.Protocol << QString() << QStringLiteral("Раздел \"%1\" №%2").arg(element_).arg(cert_.Position);
        cert_.Protocol << text;
        // Once set, the mark stays: a lesser problem reported later does not clear it.
        cert_.Fatal = cert_.Fatal || fatal;
    }

    // The attribute's text, refused (fatally) when longer than the column
    // it goes to: a cut name or document number would be stored unseen.
    QString Text(const TXmlNode& node, const QString& attr, const QString& column = QString())
    {
        // Blanks at the ends go before the length is measured, so they cannot make a value too
        // long. Without a column, or with one missing from the widths, the width is 0 and no limit
        // applies. With a width of 12, a text of 12 characters passes and one of 13 is fatal; the
        // text is still returned uncut.
        const QString text = node.Attr(attr).trimmed();
        const int width = column.isEmpty() ? 0 : widths_.value(column.toLower(), 0);
        if (width > 0 && text.size() > width)
            Problem(QStringLiteral("Значение \"%1\" длиннее %2 знаков: \"%3\"").arg(attr).arg(width).arg(text), true);
        return text;
    }
    // Reads the text and puts it among the values for IncDocs under the column's name. An empty
    // text is put there too, so that updating a stored certificate overwrites the old value with
    // the empty one.
    QString Store(const TXmlNode& node, const QString& attr, const QString& column)
    {
        const QString text = Text(node, attr, column);
        cert_.Texts.insert(column, text);
        return text;
    }
    // An unreadable amount counts as 0 and is named: a sum typed wrongly
    // is never taken for a missing one unseen.
    Currency Money(const TXmlNode& node, const QString& attr, const QString& prefix = QString())
    {
        const QString text = node.Attr(attr).trimmed();
        Currency value;
        // An amount with a comma is not given to TryParse as it stands: an empty string goes in
        // its place, so the comma cannot be read as a separator of any kind. An empty attribute
        // skips the check and leaves the amount at its default, with no remark from here; whether
        // the amount is required is for the caller to say.
        if (!text.isEmpty() && !Currency::TryParse(text.contains(u',') ? QString() : text, value)) {
            Problem(prefix + QStringLiteral("Неверное число \"%1\": \"%2\"").arg(attr, text), true);
            return Currency();
        }
        return value;
    }
    // The amount is stored even when it is missing or zero; callers that require one test the
    // returned value with IsZeroSum.
    Currency StoreMoney(const TXmlNode& node, const QString& attr, const QString& column)
    {
        const Currency value = Money(node, attr);
        cert_.Money.insert(column, value);
        return value;
    }
    // A text that does not fit the format gives an invalid QDate and no remark: the caller tests
    // isValid and decides how serious that is.
    static QDate Date(const TXmlNode& node, const QString& attr)
    {
        return QDate::fromString(node.Attr(attr).trimmed(), QStringLiteral("dd.MM.yyyy"));
    }
    // An unreadable number gives 0, so one test such as "<= 0" at the caller covers both a bad
    // value and a zero. Leading zeros are dropped: "040" gives 40.
    static int Int(const TXmlNode& node, const QString& attr)
    {
        bool ok = false;
        const int value = node.Attr(attr).trimmed().toInt(&ok);
        return ok ? value : 0;
    }

private:
    // The certificate and the widths are held by reference: both must outlive the reader, which
    // ReadNdfl2Certificate makes as a local of its own.
    TNdfl2ImportCert& cert_;
    QString element_;
    const QHash<QString, int>& widths_;
};

// True for a missing amount, an unreadable one (Money returns the default for it) and a written
// zero alike. An unreadable required amount thus gets two lines in the protocol: the fatal one
// from Money and the caller's remark.
bool IsZeroSum(Currency c)
{
    return c == Currency();
}

// Adds a line of kind 2 for every "ПравоВыч" of a deduction section; the prefix names that section
// in the remarks. A missing sum or code is remarked but the line is kept, and other children are
// passed over.
void ReadDeductionRights(TCertReader& r, TNdfl2ImportCert& cert, const TXmlNode& section, const QString& prefix)
{
    for (const auto& child : section.Children) {
        if (child->Name != QStringLiteral("ПравоВыч"))
            continue;
        TNdfl2ImportLine line;
        line.Kind = 2;
        line.DedSum = r.Money(*child, QStringLiteral("СумВычет"), prefix);
        if (IsZeroSum(line.DedSum))
            r.Problem(prefix + QStringLiteral("Отсутствует или неверный \"СумВычет\""));
        // No column is named, hence no length check: the code is not stored as text, InsertLines
        // looks it up in IncTypes.
        line.DedShifr = r.Text(*child, QStringLiteral("КодВычет"));
        if (line.DedShifr.isEmpty())
            r.Problem(prefix + QStringLiteral("Отсутствует или неверный \"КодВычет\""));
        cert.Lines << line;
    }
}

// Turns every "ДохВыч" into one line holding the month, the income with its code and the deduction
// given against it. Month, income and income code are expected and remarked when absent or wrong;
// the line is added all the same.
void ReadIncomes(TCertReader& r, TNdfl2ImportCert& cert, const TXmlNode& income)
{
    const QString prefix = QStringLiteral("Раздел \"СвДохСтав\". ");
    for (const auto& child : income.Children) {
        if (child->Name != QStringLiteral("ДохВыч"))
            continue;
        TNdfl2ImportLine line;
        line.Month = TCertReader::Int(*child, QStringLiteral("НомМес"));
        if (line.Month < 1 || line.Month > 12)
            r.Problem(prefix + QStringLiteral("Отсутствует или неверный \"НомМес\""));
        line.LstSum = r.Money(*child, QStringLiteral("СумДоход"), prefix);
        if (IsZeroSum(line.LstSum))
            r.Problem(prefix + QStringLiteral("Отсутствует или неверный \"СумДоход\""));
        line.IncShifr = r.Text(*child, QStringLiteral("КодДоход"));
        if (line.IncShifr.isEmpty())
            r.Problem(prefix + QStringLiteral("Отсутствует или неверный \"КодДоход\""));
        // The deduction of an income is optional: an empty sum or code passes without a remark,
        // and InsertLines writes an empty code as NULL.
        line.DedSum = r.Money(*child, QStringLiteral("СумВычет"), prefix);
        line.DedShifr = r.Text(*child, QStringLiteral("КодВычет"));
        cert.Lines << line;
    }
}

// Fills the lines and the sums of the certificate from "СвДохСтав". Leaving early here is not
// fatal by itself: the certificate can still be stored with what was read before, and counts as
// failed because of the remark.
void ReadIncomeSection(TCertReader& r, TNdfl2ImportCert& cert, const TXmlNode& root)
{
    const TXmlNode* income = root.First(QStringLiteral("СвДохСтав"));
    if (!income) {
        r.Problem(QStringLiteral("Отсутствует раздел \"СвДохСтав\""));
        return;
    }
    // Incomes at another rate have no place in these certificates: the
    // section is left out whole rather than stored as if taxed at 13 %.
    if (income->Attr(QStringLiteral("Ставка")).trimmed() != QStringLiteral("13")) {
        r.Problem(QStringLiteral("Отсутствуют доходы по ставке 13%"));
        return;
    }
    ReadIncomes(r, cert, *income);
    // Both deduction sections may be absent without a remark; once present, their total and their
    // details are expected. Their lines are added after those of the incomes.
    if (const TXmlNode* standard = income->First(QStringLiteral("СтандВыч"))) {
        if (IsZeroSum(r.StoreMoney(*standard, QStringLiteral("СумСтНалВыч"), QStringLiteral("AllSumDedStd"))))
            r.Problem(QStringLiteral("Отсутствует или неверный \"СумСтНалВыч\""));
        ReadDeductionRights(r, cert, *standard, QStringLiteral("Раздел \"СтандВычет\". "));
    }
    if (const TXmlNode* property = income->First(QStringLiteral("ИмущВыч"))) {
        if (r.Store(*property, QStringLiteral("НомерУвед"), QStringLiteral("InfNum")).isEmpty())
            r.Problem(QStringLiteral("Отсутствует или неверный \"НомерУвед\""));
        // An invalid date is not put into Dates, so ApplyValues never receives one for InfDate.
        const QDate notice = TCertReader::Date(*property, QStringLiteral("ДатаУвед"));
        if (notice.isValid())
            cert.Dates.insert(QStringLiteral("InfDate"), notice);
        else
            r.Problem(QStringLiteral("Отсутствует или неверный \"ДатаУвед\""));
        if (r.Store(*property, QStringLiteral("ИФНС"), QStringLiteral("CNO")).isEmpty())
            r.Problem(QStringLiteral("Отсутствует или неверный \"ИФНС\""));
        if (IsZeroSum(r.StoreMoney(*property, QStringLiteral("СумИмуВыч"), QStringLiteral("AllSumDedProp"))))
            r.Problem(QStringLiteral("Отсутствует или неверный \"СумИмуВыч\""));
        ReadDeductionRights(r, cert, *property, QStringLiteral("Раздел \"ИмущВычет\". "));
    }
    const TXmlNode* totals = income->First(QStringLiteral("СГДНалПер"));
    if (!totals) {
        r.Problem(QStringLiteral("Отсутствует \"СГДНалПер\""));
        return;
    }
    // These four totals are remarked when zero, the six below are stored as they come. The
    // attribute names are Cyrillic and need fromUtf8; the column names are plain ASCII, for which
    // fromLatin1 is enough.
    const char* const checked[][2] = {
        {"СГДСумм", "BasicInc"}, {"ОблСумм", "BasicTaxBase"}, {"НИОблСумм", "TaxCalc"}, {"НУОблСумм", "Tax"}};
    for (const auto& [attr, column] : checked)
        if (IsZeroSum(r.StoreMoney(*totals, QString::fromUtf8(attr), QString::fromLatin1(column))))
            r.Problem(QStringLiteral("Отсутствует или неверный \"%1\"").arg(QString::fromUtf8(attr)));
    const char* const plain[][2] = {{"ВозврСуммПЛ", "TaxRet"}, {"ЗачСуммПЛ", "TaxExpend"}, {"УдСуммПЛ", "TaxDeduct"},
                                    {"ДолгНП", "DutyMen"},     {"ДолгНА", "DutyOrg"},      {"ВзыскИФНС", "Exact"}};
    for (const auto& [attr, column] : plain)
        r.StoreMoney(*totals, QString::fromUtf8(attr), QString::fromLatin1(column));
}

// The tax agent: an organisation or an individual, with its territory code
// (on the agent's element, else on its ФИО, else on ИстДох).
bool ReadAgent(TCertReader& r, TNdfl2ImportCert& cert, const TXmlNode& source)
{
    QString oktmo;
    // Turns false when neither kind of agent is present; it then holds back the second remark,
    // about the missing ОКТМО.
    bool found = true;
    if (const TXmlNode* org = source.First(QStringLiteral("СвНАЮЛ"))) {
        if (r.Store(*org, QStringLiteral("ИННЮЛ"), QStringLiteral("SenderInn")).isEmpty())
            r.Problem(QStringLiteral("Отсутствует раздел \"ИННЮЛ\" отправителя"));
        if (r.Store(*org, QStringLiteral("КПП"), QStringLiteral("SenderKPPU")).isEmpty())
            r.Problem(QStringLiteral("Отсутствует раздел \"КПП\" отправителя"));
        if (r.Store(*org, QStringLiteral("НаимОрг"), QStringLiteral("SenderName")).isEmpty())
            r.Problem(QStringLiteral("Отсутствует раздел \"НаимОрг\" отправителя"));
        oktmo = r.Text(*org, QStringLiteral("ОКТМО"), QStringLiteral("OKATO"));
    } else if (const TXmlNode* person = source.First(QStringLiteral("СвНАФЛ"))) {
        if (r.Store(*person, QStringLiteral("ИННФЛ"), QStringLiteral("SenderInn")).isEmpty())
            r.Problem(QStringLiteral("Отсутствует раздел \"ИННФЛ\" отправителя"));
        oktmo = r.Text(*person, QStringLiteral("ОКТМО"), QStringLiteral("OKATO"));
        if (const TXmlNode* fio = person->First(QStringLiteral("ФИО"))) {
            const QString family = r.Text(*fio, QStringLiteral("Фамилия"));
            const QString name = r.Text(*fio, QStringLiteral("Имя"));
            // One of the two names is enough. With neither, the agent cannot be named: this is the
            // one case where the function returns false and the reading of the certificate stops.
            if (family.isEmpty() && name.isEmpty()) {
                r.Problem(QStringLiteral("Не заданы \"Имя\", \"Фамилия\" отправителя"), true);
                return false;
            }
            const QString full = QStringList{family, name, r.Text(*fio, QStringLiteral("Отчество"))}.join(u' ');
            cert.Texts.insert(QStringLiteral("SenderName"), full);
            if (oktmo.isEmpty())
                oktmo = r.Text(*fio, QStringLiteral("ОКТМО"), QStringLiteral("OKATO"));
        } else {
            r.Problem(QStringLiteral("Отсутствует раздел \"ФИО\" отправителя"));
        }
    } else {
        r.Problem(QStringLiteral("Отсутствует раздел \"СвНАЮЛ\" или \"СвНАФЛ\" отправителя"));
        found = false;
    }
    // ИстДох is asked last, and also when no agent was found. Whatever results, even an empty
    // code, is stored once below, so the three places cannot overwrite one another.
    if (oktmo.isEmpty())
        oktmo = r.Text(source, QStringLiteral("ОКТМО"), QStringLiteral("OKATO"));
    if (found && oktmo.isEmpty())
        r.Problem(QStringLiteral("Отсутствует раздел \"ОКТМО\" отправителя"));
    cert.Texts.insert(QStringLiteral("OKATO"), oktmo);
    // True here means that the reading may go on, not that the agent was complete: the remarks
    // made above are already in the protocol.
    return true;
}

// Reads status, citizenship, identity document and addresses. What is missing here is only
// remarked; a text longer than its column is still fatal, through TCertReader::Text.
void ReadPersonDetails(TCertReader& r, TNdfl2ImportCert& cert, const TXmlNode& person,
                       const QHash<QString, int>& docKinds)
{
    // Int gives 0 for an unreadable status, which falls outside 1 and 2 and so gets the remark;
    // EmpStatus is then left out of the values.
    const int status = TCertReader::Int(person, QStringLiteral("Статус"));
    if (status == 1 || status == 2)
        cert.Ints.insert(QStringLiteral("EmpStatus"), status);
    else
        r.Problem(QStringLiteral("Отсутствует или неверный \"Статус\""));
    if (r.Store(person, QStringLiteral("Гражданство"), QStringLiteral("CountryCode")).isEmpty())
        r.Problem(QStringLiteral("Отсутствует или неверный \"Гражданство\""));
    if (const TXmlNode* doc = person.First(QStringLiteral("УдЛичн"))) {
        if (r.Store(*doc, QStringLiteral("СерНомДок"), QStringLiteral("EmpDoc")).isEmpty())
            r.Problem(QStringLiteral("Отсутствует или неверный \"СерНомДок\""));
        // The record holds the catalogue key, not the code of the file: docKinds, read by
        // DocumentKinds, translates one into the other. An unknown code is remarked and leaves
        // EmpDocCode out of the values.
        const QString kind = r.Text(*doc, QStringLiteral("КодУдЛичн"));
        if (docKinds.contains(kind))
            cert.Ints.insert(QStringLiteral("EmpDocCode"), docKinds.value(kind));
        else
            r.Problem(QStringLiteral("Отсутствует или неверный \"КодУдЛичн\""));
    } else {
        r.Problem(QStringLiteral("Отсутствует \"УдЛичн\""));
    }
    if (const TXmlNode* address = person.First(QStringLiteral("АдрМЖРФ"))) {
        if (r.Store(*address, QStringLiteral("Индекс"), QStringLiteral("Ind")).isEmpty())
            r.Problem(QStringLiteral("Отсутствует или неверный \"Индекс\""));
        if (r.Store(*address, QStringLiteral("КодРегион"), QStringLiteral("RegCode")).isEmpty())
            r.Problem(QStringLiteral("Отсутствует или неверный \"КодРегион\""));
        // Parts an address may lack: they are stored even when empty, without a remark.
        const char* const parts[][2] = {{"Район", "Rajon"},  {"Город", "City"}, {"НасПункт", "NasPunkt"},
                                        {"Улица", "Street"}, {"Дом", "BldNum"}, {"Корпус", "KorpNum"},
                                        {"Кварт", "AprNum"}};
        for (const auto& [attr, column] : parts)
            r.Store(*address, QString::fromUtf8(attr), QString::fromLatin1(column));
    } else {
        r.Problem(QStringLiteral("Отсутствует \"АдрМЖРФ\""));
    }
    // An address abroad is optional, so its absence is not remarked, unlike that of "АдрМЖРФ". Its
    // country is stored as a number, "040" as 40, while the citizenship above is kept as text.
    if (const TXmlNode* abroad = person.First(QStringLiteral("АдрИно"))) {
        const int country = TCertReader::Int(*abroad, QStringLiteral("КодСтр"));
        if (country > 0)
            cert.Ints.insert(QStringLiteral("CntrCode"), country);
        else
            r.Problem(QStringLiteral("Отсутствует или неверный \"КодСтр\""));
        if (r.Store(*abroad, QStringLiteral("АдрТекст"), QStringLiteral("Address")).isEmpty())
            r.Problem(QStringLiteral("Отсутствует или неверный \"АдрТекст\""));
    }
}

QString QuestionText(const TNdfl2ImportCert& cert)
{
    return QStringList{cert.Family, cert.Name, cert.Patronymic}.join(u' ') + QStringLiteral("\r\n")
           + QStringLiteral("Справка за %1 год уже есть").arg(cert.Year) + QStringLiteral("\r\n")
           + QStringLiteral("Обновить справку?");
}

// The stored certificate the file's one replaces; 0 when none. Of several
// of the same name the one with the person's INN wins, then one without an
// INN born the same day.
int FindDuplicate(TLwQuery& query, const TNdfl2ImportCert& cert, int packet, int place)
{
    // The search stays within the year, packet and place of the import and FlgDir=0, the values
    // the import itself writes. A certificate repeated in one file is therefore found too: its
    // first copy was inserted earlier in the same transaction.
    QStringList sql{QStringLiteral("SELECT DocKey, EmpInn, EmpBirthDay FROM IncDocs"),
                    QStringLiteral("WHERE iYear=") + SqlInt(cert.Year) + QStringLiteral(" AND FlgDir=0 AND Packet=")
                        + SqlInt(packet) + QStringLiteral(" AND Place=") + SqlInt(place),
                    QStringLiteral("  AND iFamily=") + SqlQuoteStr(cert.Family) + QStringLiteral(" AND iName=")
                        + SqlQuoteStr(cert.Name)};
    // Without a patronymic in the file the condition is left out, and people of that name with any
    // patronymic are candidates.
    if (!cert.Patronymic.isEmpty())
        sql << QStringLiteral("  AND iPatronymic=") + SqlQuoteStr(cert.Patronymic);
    // Rows with an INN come before those without one, so the loop meets a match by INN before a
    // match by birth date. FOR UPDATE holds the found rows until the transaction ends, so that
    // nobody changes them while the user answers the question.
    sql << QStringLiteral("ORDER BY EmpInn DESC NULLS LAST, EmpBirthDay, DocKey FOR UPDATE");
    query.SetSql(sql);
    RunQuery(&query, true);
    QList<int> keys;
    int match = 0;
    for (; !query.Eof(); query.Next()) {
        keys << query.Field(0).AsInteger();
        const QString inn = query.Field(1).AsString().trimmed();
        // An empty stored INN does not count as equal, even when the file has none either: such a
        // row is judged by the birth date.
        const bool sameInn = !inn.isEmpty() && inn.compare(cert.Inn, Qt::CaseInsensitive) == 0;
        const bool sameBirth = inn.isEmpty() && query.Field(2).AsDateTime().ToQDate() == cert.BirthDay;
        // The first match stays. Given row 5 with a foreign INN, row 8 with the person's INN and
        // row 9 with no INN but the same birth date, the answer is 8.
        if (match == 0 && (sameInn || sameBirth))
            match = keys.last();
    }
    query.Close();
    // A single row is the answer whatever its INN or birth date, and the user is asked about it.
    // Several rows with no match give 0, and the certificate is inserted as new.
    return keys.size() == 1 ? keys.first() : match;
}

// Copies the values of the certificate into the record, which the caller has loaded or cleared
// before. Columns without a value in the certificate are not touched here.
void ApplyValues(TIncDocRec& doc, const TNdfl2ImportCert& cert, bool keepDate)
{
    // Text keys without a field in the record are passed over; the other maps use FieldByName and
    // count on the field being there.
    for (auto it = cert.Texts.cbegin(); it != cert.Texts.cend(); ++it)
        if (TFldRec* field = doc.FindField(it.key()))
            field->SetAsString(it.value());
    for (auto it = cert.Money.cbegin(); it != cert.Money.cend(); ++it)
        doc.FieldByName(it.key())->SetAsCurrency(it.value());
    for (auto it = cert.Ints.cbegin(); it != cert.Ints.cend(); ++it)
        doc.FieldByName(it.key())->SetAsInteger(it.value());
    // With keepDate the record keeps its own DateReg: an updated certificate stays registered
    // under the date it had.
    for (auto it = cert.Dates.cbegin(); it != cert.Dates.cend(); ++it)
        if (!(keepDate && it.key() == QStringLiteral("DateReg")))
            doc.FieldByName(it.key())->SetAsDateTime(TDateTime::FromQDate(it.value()));
    // These values have members of their own because FindDuplicate needs them too; they are not in
    // the maps, which is why they are set one by one.
    doc.FieldByName(QStringLiteral("iYear"))->SetAsInteger(cert.Year);
    doc.FieldByName(QStringLiteral("FlgDir"))->SetAsInteger(0);
    doc.FieldByName(QStringLiteral("iFamily"))->SetAsString(cert.Family);
    doc.FieldByName(QStringLiteral("iName"))->SetAsString(cert.Name);
    doc.FieldByName(QStringLiteral("iPatronymic"))->SetAsString(cert.Patronymic);
    doc.FieldByName(QStringLiteral("EmpInn"))->SetAsString(cert.Inn);
    doc.FieldByName(QStringLiteral("EmpBirthDay"))->SetAsDateTime(TDateTime::FromQDate(cert.BirthDay));
}

// The cast gives the VALUES column its type even when every row of it holds NULL.
QString SqlTextOrNull(const QString& text)
{
    return text.isEmpty() ? QStringLiteral("NULL::text") : SqlQuoteStr(text) + QStringLiteral("::text");
}

// The lines of one certificate, their codes turned into catalogue keys (a
// code the catalogue lacks gives a line without its kind).
void InsertLines(TLwQuery& query, int docKey, const QList<TNdfl2ImportLine>& lines)
{
    // VALUES without a row is no valid SQL, so a certificate without lines ends here.
    if (lines.isEmpty())
        return;
    QStringList rows;
    // All lines go in one statement. A line of kind 0 is an income and fills every column; for
    // another kind the month, income code and income sum become NULL. An income whose month is 0
    // is stored with a NULL month.
    for (const TNdfl2ImportLine& line : lines)
        rows << QStringLiteral("(%1::smallint,%2::smallint,%3,%4::numeric,%5,%6::numeric)")
                    .arg(line.Kind)
                    .arg(line.Kind == 0 && line.Month > 0 ? QString::number(line.Month) : QStringLiteral("NULL"))
                    .arg(line.Kind == 0 ? SqlTextOrNull(line.IncShifr) : QStringLiteral("NULL::text"))
                    .arg(line.Kind == 0 ? SqlCurr(line.LstSum) : QStringLiteral("NULL"))
                    .arg(SqlTextOrNull(line.DedShifr))
                    .arg(SqlCurr(line.DedSum));
    // MIN makes each lookup give exactly one value: the lowest key when a code stands in the
    // catalogue twice, NULL when it is not there. Income codes are sought in kind 0 and deduction
    // codes in kind 2.
    query.SetSql({QStringLiteral("INSERT INTO IncDocLst (DocCode, Kind, iMonth, IncCode, LstSum, DedCode, DedSum)"),
                  QStringLiteral("SELECT ") + SqlInt(docKey) + QStringLiteral(", v.Kind, v.iMonth,"),
                  QStringLiteral("  (SELECT MIN(IncKey) FROM IncTypes WHERE Kind=0 AND Shifr=v.IncShifr), v.LstSum,"),
                  QStringLiteral("  (SELECT MIN(IncKey) FROM IncTypes WHERE Kind=2 AND Shifr=v.DedShifr), v.DedSum"),
                  QStringLiteral("FROM (VALUES ") + rows.join(u',')
                      + QStringLiteral(") v(Kind, iMonth, IncShifr, LstSum, DedShifr, DedSum)")});
    RunQuery(&query, false);
}

// Maps the codes of identity documents (kind 20 of IncTypes) to their keys, the lowest key where a
// code occurs more than once. The codes are trimmed to compare equal to the trimmed attribute.
QHash<QString, int> DocumentKinds(TLwQuery& query)
{
    query.SetSql({QStringLiteral("SELECT Shifr, MIN(IncKey) FROM IncTypes WHERE Kind=20 GROUP BY Shifr")});
    RunQuery(&query, true);
    QHash<QString, int> kinds;
    for (; !query.Eof(); query.Next())
        kinds.insert(query.Field(0).AsString().trimmed(), query.Field(1).AsInteger());
    query.Close();
    return kinds;
}

// Collects the sizes of the string fields under lower-case names, the form in which
// TCertReader::Text asks for them. Other fields are left out and so have no length limit.
QHash<QString, int> TextWidths(const TIncDocRec& doc)
{
    QHash<QString, int> widths;
    for (TFldRec* field : doc.Fields())
        if (const auto* text = dynamic_cast<const TFldString*>(field))
            widths.insert(field->FieldName().toLower(), text->Size());
    return widths;
}

} // namespace

// Takes the name without its extension apart from left to right and returns the text of the first
// refusal, or an empty string when the name fits: prefix, code, taxpayer, date, GUID, with "_"
// between them.
QString CheckNdfl2ImportName(const QString& baseName)
{
    if (baseName.left(kImportPrefix.size()).compare(kImportPrefix, Qt::CaseInsensitive) != 0)
        return QStringLiteral("В названии файла отсутствует обязательная часть \"ДОХОД_2НДФЛ\"");
    // The one character more is the separator after the prefix. For a name that ends with the
    // prefix the rest is empty, and the loop answers with the template message.
    QString rest = baseName.mid(kImportPrefix.size() + 1);
    // The parts up to the GUID, each ended by "_": the code, the taxpayer
    // and the date.
    QStringList parts;
    for (int i = 0; i < 3; ++i) {
        const qsizetype end = rest.indexOf(u'_');
        if (end < 0)
            return kNameTemplate;
        parts << rest.left(end);
        rest = rest.mid(end + 1);
        // Tested inside the loop so that a wrong taxpayer is named before a missing date. An INN
        // of 10 and a KPP of 9 digits make 19; a person's INN alone has 12.
        if (i == 1 && parts.at(1).size() != 19 && parts.at(1).size() != 12)
            return QStringLiteral("Для Юр.лица поля \"ИНН\" и \"КПП\" в названии файла должны в сумме давать 19 "
                                  "символов\r\nДля Физ.лица поле \"ИНН\" в названии файла должны в быть 12 символьным");
    }
    const QString date = parts.at(2);
    // The length alone would let "20241301" through; fromString refuses it, as there is no month
    // 13.
    if (date.size() != 8 || !QDate::fromString(date, QStringLiteral("yyyyMMdd")).isValid())
        return QStringLiteral("В названии файла отсутствует или неправильная дата документа");
    // What is left after three separators is taken as the GUID; its length is checked, not its
    // form.
    if (rest.size() != 36)
        return QStringLiteral(
            "В названии файла отсутствует или неправильный 36 символьный глобальный уникальный идентификатор");
    return QString();
}

// Returns the refusal or an empty string, like CheckNdfl2ImportName. The identifier inside must
// equal the file's name, so a renamed file is refused even when its new name fits the template.
QString CheckNdfl2ImportRoot(const TXmlNode& root, const QString& baseName)
{
    if (root.Name.compare(QStringLiteral("НДФЛ2"), Qt::CaseInsensitive) != 0)
        return QStringLiteral("Данный файл не является файлом справки");
    if (root.Attr(QStringLiteral("ВерсФорм")).trimmed() != QStringLiteral("4.00001"))
        return QStringLiteral("Обрабатываются файлы только с типом версии \"4.00001\"");
    if (root.Attr(QStringLiteral("ИдФайл")).trimmed().compare(baseName, Qt::CaseInsensitive) != 0)
        return QStringLiteral("Имя файла не совпадает с заданным в разделе ИдФайл");
    return QString();
}

// Reads one certificate without touching the database. What identifies it (year, person, birth
// date) comes first, and a gap there is fatal and ends the reading at once, as the duplicate
// search could not work without it. The details follow, where a gap is mostly a remark. A returned
// certificate marked Fatal may be half filled.
TNdfl2ImportCert ReadNdfl2Certificate(const TXmlNode& node, int position, const QHash<QString, int>& docKinds,
                                      const QHash<QString, int>& widths)
{
    TNdfl2ImportCert cert;
    cert.Position = position;
    TCertReader r(cert, node.Name, widths);
    const TXmlNode* general = node.First(QStringLiteral("ОбщСвИЧ"));
    if (!general) {
        r.Problem(QStringLiteral("Отсутствует раздел \"ОбщСвИЧ\""), true);
        return cert;
    }
    // The number is required to be there but is not kept: a new record gets its NumReg later, an
    // updated one keeps its own.
    if (TCertReader::Int(*general, QStringLiteral("НомСпр")) <= 0) {
        r.Problem(QStringLiteral("Не задан \"НомСпр\""), true);
        return cert;
    }
    const QDate dateReg = TCertReader::Date(*general, QStringLiteral("ДатаСпр"));
    if (!dateReg.isValid()) {
        r.Problem(QStringLiteral("Не задан \"ДатаСпр\""), true);
        return cert;
    }
    cert.Dates.insert(QStringLiteral("DateReg"), dateReg);
    // Checked for presence only; the value is not stored.
    if (TCertReader::Int(*general, QStringLiteral("ИФНСНА")) <= 0) {
        r.Problem(QStringLiteral("Не задан \"ИФНСНА\""), true);
        return cert;
    }
    cert.Year = TCertReader::Int(*general, QStringLiteral("ГодДох"));
    if (cert.Year <= 0) {
        r.Problem(QStringLiteral("Не задан \"ГодДох\""), true);
        return cert;
    }
    const TXmlNode* person = node.First(QStringLiteral("ПолучДох"));
    if (!person) {
        r.Problem(QStringLiteral("Отсутствует раздел \"ПолучДох\""), true);
        return cert;
    }
    // The INN may be empty without a remark: FindDuplicate can then still go by the name and birth
    // date.
    cert.Inn = r.Text(*person, QStringLiteral("ИННФЛ"), QStringLiteral("EmpInn"));
    cert.BirthDay = TCertReader::Date(*person, QStringLiteral("ДатаРожд"));
    if (!cert.BirthDay.isValid()) {
        r.Problem(QStringLiteral("Отсутствует или неверная \"ДатаРожд\""), true);
        return cert;
    }
    const TXmlNode* fio = person->First(QStringLiteral("ФИО"));
    if (!fio) {
        r.Problem(QStringLiteral("Отсутствует раздел \"ФИО\""), true);
        return cert;
    }
    cert.Family = r.Text(*fio, QStringLiteral("Фамилия"), QStringLiteral("iFamily"));
    cert.Name = r.Text(*fio, QStringLiteral("Имя"), QStringLiteral("iName"));
    cert.Patronymic = r.Text(*fio, QStringLiteral("Отчество"), QStringLiteral("iPatronymic"));
    if (cert.Family.isEmpty() && cert.Name.isEmpty()) {
        r.Problem(QStringLiteral("Не заданы \"Имя\", \"Фамилия\""), true);
        return cert;
    }
    const TXmlNode* source = node.First(QStringLiteral("ИстДох"));
    if (!source) {
        r.Problem(QStringLiteral("Отсутствует раздел \"ИстДох\""), true);
        return cert;
    }
    if (!ReadAgent(r, cert, *source))
        return cert;
    ReadPersonDetails(r, cert, *person, docKinds);
    ReadIncomeSection(r, cert, node);
    return cert;
}

// Throws when the file is refused or a record cannot be written, and returns a result otherwise.
// The whole file is one transaction: an exception or a Cancel leaves before Commit, so the
// certificates already handled are not committed either.
TNdfl2ImportResult ImportNdfl2File(const QString& path, int packet, int place, const TDuplicateQuestion& ask)
{
    const QString baseName = QFileInfo(path).completeBaseName();
    QString refusal = CheckNdfl2ImportName(baseName);
    if (!refusal.isEmpty())
        throw Exception(refusal);
    const std::shared_ptr<TXmlNode> root = ReadGovXml(path);
    refusal = CheckNdfl2ImportRoot(*root, baseName);
    if (!refusal.isEmpty())
        throw Exception(refusal);

    // One record and one query serve the whole file, so each certificate must load or clear the
    // record before its values are applied.
    TIncDocRec doc;
    TLwQuery query(doc.DatabaseName());
    const QHash<QString, int> docKinds = DocumentKinds(query);
    const QHash<QString, int> widths = TextWidths(doc);
    TNdfl2ImportResult result;
    PgTransaction transaction(query.Database()->Connection());
    try {
        for (int i = 0; i < root->Children.size(); ++i) {
            const TXmlNode& node = *root->Children.at(i);
            if (node.Name.compare(QStringLiteral("Справка"), Qt::CaseInsensitive) != 0)
                continue;
            const TNdfl2ImportCert cert = ReadNdfl2Certificate(node, i, docKinds, widths);
            result.Protocol << cert.Protocol;
            // Closes the certificate's block in the protocol with a separator and counts it. It
            // must run after the certificate's own lines were added, or the separator would stand
            // above them.
            const auto fail = [&result] {
                result.Protocol << QString() << kImportSeparator;
                ++result.Failed;
            };
            // Left before the duplicate search: the user is not asked about a certificate that
            // will not be stored.
            if (cert.Fatal) {
                fail();
                continue;
            }
            const int duplicate = FindDuplicate(query, cert, packet, place);
            if (duplicate > 0) {
                // Asked while the transaction is open: the rows locked by FindDuplicate stay
                // locked until the user answers.
                const TDuplicateAnswer answer = ask(QuestionText(cert));
                if (answer == TDuplicateAnswer::Cancel)
                    throw EImportCancelled();
                if (answer == TDuplicateAnswer::Skip) {
                    // A certificate the user chose to leave as it is counts as imported, not as
                    // failed.
                    ++result.Imported;
                    continue;
                }
                if (!doc.ReadByKey(duplicate)) {
                    fail();
                    continue;
                }
                // The stored lines go before the file's are inserted; otherwise an updated
                // certificate would hold both sets.
                query.SetSql({QStringLiteral("DELETE FROM IncDocLst WHERE DocCode = ") + SqlInt(duplicate)});
                RunQuery(&query, false);
            } else {
                // A new certificate has no number until the list renumbers it.
                doc.Clear();
                doc.FieldByName(QStringLiteral("NumReg"))->SetNull();
            }
            ApplyValues(doc, cert, duplicate > 0);
            doc.FieldByName(QStringLiteral("Place"))->SetAsInteger(place);
            doc.FieldByName(QStringLiteral("Packet"))->SetAsInteger(packet);
            // A failed write throws and ends the import of the whole file, unlike a certificate
            // that merely could not be read, which is counted and passed over.
            if (duplicate > 0 ? !doc.Update() : !doc.Insert())
                throw Exception(duplicate > 0 ? QStringLiteral("Невозможно обновить запись IncDocs : %1").arg(duplicate)
                                              : QStringLiteral("Невозможно добавить запись IncDocs"));
            // The key is taken after the record was written, so that the lines are tied to the
            // stored certificate, new or updated.
            InsertLines(query, doc.FieldByName(QStringLiteral("DocKey"))->GetAsInteger(), cert.Lines);
            // The certificate is stored by now in either case: with remarks it counts as failed so
            // that the clerk looks at it, not because it is absent.
            if (cert.Protocol.isEmpty())
                ++result.Imported;
            else
                fail();
        }
    } catch (const EImportCancelled&) {
        // The counts and the protocol gathered so far stay in the result, though nothing was
        // committed: a caller must look at Cancelled first.
        result.Cancelled = true;
        return result;
    }
    transaction.Commit();
    return result;
}

// Any answer but Yes and No counts as Cancel, which gives up the whole import rather than one
// certificate.
TDuplicateAnswer AskDuplicate(const QString& text, const QString& caption)
{
    const int answer = MsgBox(text, caption, MB_YESNOCANCEL | MB_ICONQUESTION);
    return answer == IDYES  ? TDuplicateAnswer::Update
           : answer == IDNO ? TDuplicateAnswer::Skip
                            : TDuplicateAnswer::Cancel;
}

// Opens the dialog in the folder remembered under the given key and remembers the folder of the
// chosen file. A closed dialog returns an empty path and leaves the remembered folder alone;
// without settings the dialog still works.
QString ChooseImportFile(const QString& section, const QString& key)
{
    TLwSqlIniFile* settings = ProgramSettings();
    const QString folder = settings ? settings->ReadString(section, key, QString()) : QString();
    const QString path =
        Dialogs().OpenFileName(QStringLiteral("Открыть файл"), folder, QStringLiteral("Файлы импорта (*.xml)"));
    if (!path.isEmpty() && settings)
        settings->WriteString(section, key, QFileInfo(path).absolutePath());
    return path;
}

// Runs the import and shows what it throws; false means that it threw. Other results, such as a
// cancelled import, are for the caller to examine.
bool RunImportShowingError(const std::function<void()>& import)
{
    try {
        import();
    } catch (const std::exception& e) {
        // The program's own exceptions carry their text as a QString; for the others what() is
        // decoded as UTF-8.
        const auto* own = dynamic_cast<const Exception*>(&e);
        ShowError(own ? own->Message() : QString::fromUtf8(e.what()));
        return false;
    }
    return true;
}

// The file is chosen before the packet is locked, so others do not wait while the dialog is open.
// The lock is a local and is held until the function returns, the protocol window included. False
// does not mean that nothing was stored: certificates with remarks are in the database and still
// give false.
bool ImportNdfl2Xml(int packet)
{
    const QString path = ChooseImportFile(kTaxFileSection, kImportDirKey);
    if (path.isEmpty())
        return false;
    // Two clerks filling one packet would each miss the other's certificates
    // in the duplicate search: the second waits for the first.
    const TPacketLock lock(packet);
    if (!lock.Held()) {
        // A refusal without a text ends the import silently.
        if (!lock.Refusal().isEmpty())
            ShowMessage(lock.Refusal());
        return false;
    }
    // Declared outside the lambda, which fills it by reference: it has meaning only when
    // RunImportShowingError returns true.
    TNdfl2ImportResult result;
    if (!RunImportShowingError([&] {
            result = ImportNdfl2File(path, packet, IncMainParams().Place, [](const QString& text) {
                return AskDuplicate(text, QStringLiteral("Дублирование справок"));
            });
        }))
        return false;
    if (result.Cancelled) {
        ShowError(QStringLiteral("Завершение импорта"));
        return false;
    }
    // The file's name heads the protocol, and a file without remarks shows none.
    if (!result.Protocol.isEmpty())
        ShowProtocol(QStringList{QStringLiteral("Файл ") + QFileInfo(path).fileName()} + result.Protocol);
    return result.Failed == 0;
}
