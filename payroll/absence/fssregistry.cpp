/*
 * Builds the XML registry of benefit records for the fund, proposes its file name, and exports it
 * so that the marks in ZpReeFss agree with the file on disk. Each record is wrapped in a TFssRow,
 * WriteRowElements puts its elements in order, and BuildFrom joins the rows under one root or
 * returns a list of errors instead. BuildFssRegistry only reads and builds. ExportFssRegistry
 * works in one transaction: it locks, reads, checks, builds, marks, writes a temporary file,
 * commits, and then renames the file.
 */
#include "payroll/absence/fssregistry.h"

#include "libmain/db/lwdatabase.h"
#include "libmain/db/lwdatabaselist.h"
#include "payroll/core/zpworklocks.h"
#include "payroll/defs/zpmainlists.h"
#include "payroll/refs/cousqltstrings.h"
#include "payroll/sheets/registryfiles/beoptions.h"
#include "platform/codepage.h"
#include "platform/currency.h"
#include "platform/exception.h"
#include "platform/pg/pgconnection.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryFile>

#include <cstdio>

#include <unistd.h>

#include <algorithm>

namespace {

// Ties the name of an enterprise setting to the member that holds it. Loading and checking both
// walk the same table, so a row added to it makes that setting both loaded and required.
struct TParamRef {
    const char16_t* Name;
    QString TFssRegistryParams::*Value;
};

// The order the protocol names them in.
const TParamRef kRequiredParams[] = {
    {u"Название организации", &TFssRegistryParams::OrgName},
    {u"ОГРН", &TFssRegistryParams::Ogrn},
    {u"Регистрационный номер страхователя", &TFssRegistryParams::RegNo},
    {u"Код подчиненности", &TFssRegistryParams::ParentNo},
    {u"КПП", &TFssRegistryParams::Kpp},
    {u"ИНН", &TFssRegistryParams::Inn},
    {u"Руководитель", &TFssRegistryParams::Director},
    {u"Должность руководителя", &TFssRegistryParams::DirectorRole},
    {u"Главный бухгалтер", &TFssRegistryParams::ChiefAccountant},
    {u"E-Mail", &TFssRegistryParams::Email},
    {u"Отправитель реестра в ФСС", &TFssRegistryParams::Author},
    {u"Контактный телефон", &TFssRegistryParams::Phone},
};

// The export takes its connection from here once and uses it for the lock, the reading and the
// marks, which must share one transaction.
PgConnection& FssConnection()
{
    return CurDatabase()->Connection();
}

// Text as XML wants it between tags and in attribute values: the five
// special characters as entities, characters XML 1.0 does not allow dropped,
// and in the 1251 variant a character the page cannot hold as a character
// reference, so that nothing turns into "?".
QString XmlText(const QString& text, bool utf8)
{
    QString out;
    out.reserve(text.size());
    // Going by code points, not UTF-16 units, keeps a character beyond the basic plane whole, both
    // for the range test and for its numeric reference.
    for (const char32_t c : text.toUcs4()) {
        switch (c) {
        // Each source character is replaced once and the loop moves on, so the ampersand of an
        // entity just written is not escaped again.
        case U'&':
            out += QStringLiteral("&amp;");
            continue;
        case U'<':
            out += QStringLiteral("&lt;");
            continue;
        case U'>':
            out += QStringLiteral("&gt;");
            continue;
        case U'\'':
            out += QStringLiteral("&apos;");
            continue;
        case U'"':
            out += QStringLiteral("&quot;");
            continue;
        default:
            break;
        }
        const bool allowed = c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF)
                             || (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
        if (!allowed)
            continue;
        const QString ch = QString::fromUcs4(&c, 1);
        // The reference is decimal: U+0101, which the 1251 page lacks, is written with the number
        // 257.
        if (!utf8 && !Cp1251Losses(ch).isEmpty())
            out += QStringLiteral("&#%1;").arg(static_cast<uint>(c));
        else
            out += ch;
    }
    return out;
}

// One ROW: its elements in the order written; a name written again
// (compared without regard to case) keeps its first place and takes the new
// text.
class TFssRow {
public:
    explicit TFssRow(const PgResult& rows, int row) : rows_(rows), row_(row) {}

    // NULL and an empty string look alike to the methods built on this one. A column that is not
    // in the result throws.
    QString Raw(const char* column) const
    {
        const int c = Column(column);
        return rows_.IsNullAt(row_, c) ? QString() : rows_.TextAt(row_, c);
    }
    QString Text(const char* column) const { return Raw(column).trimmed(); }
    // NULL, blank and text that is no integer all give 0, so the tests for "greater than 0"
    // further down also mean "filled in".
    int Int(const char* column) const { return Raw(column).trimmed().toInt(); }
    // The day the server keeps (a day before Christ included); none for NULL.
    QDate Date(const char* column) const
    {
        TDateTime day;
        return rows_.DateTimeAt(row_, Column(column), day) && !day.IsZero() ? day.ToQDate() : QDate();
    }

    // The names are compared one by one, which preserves the writing order that a map would lose.
    // Replacing the text in place matters where several documents of one record write the same
    // certificate fields.
    void Put(const QString& name, const QString& text)
    {
        for (auto& element : elements_)
            if (element.first.compare(name, Qt::CaseInsensitive) == 0) {
                element.second = text;
                return;
            }
        elements_.append({name, text});
    }

    // A blank value leaves the element out altogether; use this for elements the row can do
    // without.
    void TextOptional(const char* name, const QString& value)
    {
        if (!value.trimmed().isEmpty())
            Put(QString::fromLatin1(name), value.trimmed());
    }
    void TextOptional(const char* name) { TextOptional(name, Text(name)); }
    // A blank value still produces an empty element and is not reported as an error. Only dates
    // are checked for presence by their writer.
    void TextRequired(const char* name, const QString& value) { Put(QString::fromLatin1(name), value.trimmed()); }
    void TextRequired(const char* name) { TextRequired(name, Text(name)); }
    // NULL ends up as a written 0, so callers that want the element left out must test the value
    // first.
    void Integer(const char* name, int value) { Put(QString::fromLatin1(name), QString::number(value)); }
    void Integer(const char* name) { Integer(name, Int(name)); }
    void Amount(const char* name)
    {
        // An empty amount is written as a zero sum, not omitted. The decimal separator is passed
        // explicitly as a point.
        const QString raw = Raw(name).trimmed();
        Put(QString::fromLatin1(name), FormatSum2(raw.isEmpty() ? Currency() : Currency::Parse(raw), u'.'));
    }
    void DateOptional(const char* name, const QDate& value)
    {
        if (value.isValid())
            Put(QString::fromLatin1(name), value.toString(QStringLiteral("yyyy-MM-dd")));
    }
    void DateOptional(const char* name) { DateOptional(name, Date(name)); }
    // A required date without a value is a fault of the record, not a date of
    // 1899 for the fund to refuse.
    void DateRequired(const char* name, const QDate& value)
    {
        // The name is remembered and an empty element is still put. BuildFrom reads the remembered
        // names after the row is written and rejects the record, so one pass reports all its
        // missing dates together.
        if (!value.isValid())
            missing_ << QString::fromLatin1(name);
        Put(QString::fromLatin1(name), value.isValid() ? value.toString(QStringLiteral("yyyy-MM-dd")) : QString());
    }
    void DateRequired(const char* name) { DateRequired(name, Date(name)); }

    const QStringList& MissingDates() const { return missing_; }

    // Element names go out unescaped because they come from literals in the code; only the texts
    // pass through XmlText. An empty text becomes a self-closing element.
    QString Xml(bool utf8) const
    {
        QString out = QStringLiteral("  <ROW>\r\n");
        for (const auto& [name, text] : elements_) {
            if (text.isEmpty())
                out += QStringLiteral("    <") + name + QStringLiteral("/>\r\n");
            else
                out += QStringLiteral("    <") + name + u'>' + XmlText(text, utf8) + QStringLiteral("</") + name
                       + QStringLiteral(">\r\n");
        }
        return out + QStringLiteral("  </ROW>\r\n");
    }

private:
    int Column(const char* column) const
    {
        const int c = rows_.ColumnIndex(QString::fromLatin1(column));
        // Stops a wrong column name here, before a negative index could reach the result's
        // accessors.
        if (c < 0)
            throw Exception(QStringLiteral("Поле '%1' не найдено").arg(QString::fromLatin1(column)));
        return c;
    }

    // A reference, not a copy: the result must outlive the row object.
    const PgResult& rows_;
    int row_;
    QList<std::pair<QString, QString>> elements_;
    // Names of required dates found empty, in the order they were written; a name can repeat if it
    // is written twice.
    QStringList missing_;
};

bool DocTypeIn(int docType, std::initializer_list<int> kinds)
{
    return std::find(kinds.begin(), kinds.end(), docType) != kinds.end();
}

void WriteTreatment(TFssRow& r, const char* dt1, const char* dt2, const char* role, const char* doctor,
                    const char* docId, const char* role2, const char* chairman, const char* doc2Id)
{
    // The start date decides whether the treatment period exists at all. Once it does, an empty
    // end date counts as missing and rejects the record.
    if (!r.Date(dt1).isValid())
        return;
    r.DateRequired(dt1);
    r.DateRequired(dt2);
    r.TextRequired(role);
    r.TextRequired(doctor);
    r.TextOptional(docId);
    r.TextOptional(role2);
    r.TextOptional(chairman);
    r.TextOptional(doc2Id);
}

void WriteRefNoPay(TFssRow& r, const char* no, const char* dt)
{
    // A reference is written only as a complete pair, so half a pair is dropped silently and the
    // required date below cannot be reported as missing.
    if (r.Text(no).isEmpty() || !r.Date(dt).isValid())
        return;
    r.TextRequired(no);
    r.DateRequired(dt);
}

void WriteServ(TFssRow& r, const char* age, const char* mm, const char* relation, const char* fio, const char* days)
{
    // A positive relation code marks the relative's entry as used; the age, months and days may
    // then be 0 and are still written.
    if (r.Int(relation) <= 0)
        return;
    r.Integer(age);
    r.Integer(mm);
    r.Integer(relation);
    r.TextRequired(fio);
    r.Integer(days);
}

// The elements of one record in the fund's order.
void WriteRowElements(TFssRow& r, const QString& batchNo, const QString& kladr, const TFssRegistryParams& params)
{
    // Columns with the prefix "c_" come from the person's tax card, the LPU ones from the medical
    // institution, and the rest mostly from the record itself. The sequence of calls below is the
    // sequence of elements in the file, so a new element must be inserted at its place and not
    // appended.
    const int docType = r.Int("Doc_Type");
    const int calcMethod = r.Int("CALC_METHOD");
    r.TextRequired("BATCH_NO", batchNo);
    r.Integer("TYPE_INFO");
    if (r.Int("RECALC_REASON_CODE") > 0)
        r.Integer("RECALC_REASON_CODE");
    r.Integer("DOC_TYPE");
    r.DateRequired("DOC_DT1");
    // Everything except the digits 0 to 9 is removed, so "000-000-001 23" becomes 00000000123.
    r.TextRequired("SNILS", r.Text("c_StNom").remove(QRegularExpression(QStringLiteral("[^0-9]"))));
    r.TextRequired("INN_PERSON", r.Text("c_Inn"));
    r.TextRequired("SURNAME", r.Text("c_iFamily"));
    r.TextRequired("NAME", r.Text("c_iName"));
    r.TextRequired("PATRONIMIC", r.Text("c_iPatronymic"));
    r.Integer("RESIDENT_FLAG", r.Int("RezidStatus"));
    r.TextRequired("ID_TYPE", r.Text("DocId"));
    r.TextRequired("ID_NO", r.Text("c_DocNum"));
    r.DateRequired("ID_DT", r.Date("c_DocDate"));
    r.TextRequired("ID_DEPT", r.Text("c_DocDistr"));
    // The first pass writes the address under the insured person's names, the second writes the
    // recipient's data and then the same card address under the "2" names. The lambda picks the
    // element name for the pass, which keeps the two address blocks alike when one is changed.
    for (const bool second : {false, true}) {
        const auto n = [second](const char* first, const char* other) { return second ? other : first; };
        // The recipient's own fields stand between the two addresses, hence their place at the
        // start of the second pass.
        if (second) {
            r.TextRequired("OWNER_FLAG");
            r.TextRequired("PAYMENT_TYPE");
            r.TextOptional("ACCOUNT_BIC");
            r.TextOptional("ACCOUNT_NAME");
            r.TextOptional("ACCOUNT");
            r.TextOptional("SURNAME2");
            r.TextOptional("NAME2");
            r.TextOptional("PATRONIMIC2");
            r.TextOptional("ID2_TYPE");
            r.TextOptional("ID2_NO");
            r.DateOptional("ID2_DT");
            r.TextOptional("ID2_DEPT");
        }
        r.TextRequired(n("ADDR_KLADR", "ADDR2_KLADR"), kladr);
        r.TextRequired(n("ADDR_A1", "ADDR2_A1"), r.Text("c_RegCode"));
        r.TextOptional(n("ADDR_A2", "ADDR2_A2"), r.Text("c_Rajon"));
        r.TextOptional(n("ADDR_A3", "ADDR2_A3"), r.Text("c_City"));
        r.TextOptional(n("ADDR_A4", "ADDR2_A4"), r.Text("c_NasPunkt"));
        r.TextOptional(n("ADDR_A5", "ADDR2_A5"), r.Text("c_Street"));
        r.TextOptional(n("ADDR_HOUSE", "ADDR2_HOUSE"), r.Text("c_BldNum"));
        r.TextOptional(n("ADDR_BUILDING", "ADDR2_BUILDING"), r.Text("c_KorpNum"));
        r.TextOptional(n("ADDR_FLAT", "ADDR2_FLAT"), r.Text("c_AprNum"));
        r.TextOptional(n("POST_INDEX", "POST_INDEX2"), r.Text("c_Ind"));
    }
    r.TextRequired("EMPLOYER", params.OrgName.trimmed().toUpper());
    r.Integer("EMPL_FLAG", 1);
    r.TextRequired("EMPL_OGRN", params.Ogrn);
    r.TextRequired("EMPL_REG_NO", params.RegNo);
    r.TextRequired("EMPL_PARENT_NO", params.ParentNo);
    r.TextRequired("EMPL_KPP", params.Kpp);
    r.TextRequired("EMPL_INN", params.Inn);
    r.TextRequired("APPROVE1", params.Director);
    r.TextRequired("APPROVE1_ROLE", params.DirectorRole);
    r.TextRequired("APPROVE2", params.ChiefAccountant);
    r.DateOptional("WORK_CONTRACT_START_DT");
    r.DateOptional("WORK_CONTRACT_FINISH_DT");
    if (DocTypeIn(docType, {2, 5}))
        r.Amount("ROLE_WAGE");
    // Zero days count as not filled in and leave the element out, while the amounts around it are
    // written even when zero.
    if (r.Int("BASE_CALC_DAYS") > 0)
        r.Integer("BASE_CALC_DAYS");
    r.Amount("BASE_AVG_SAL");
    if (docType == 5)
        r.Amount("AVG_SAL");
    r.Integer("MULTPATR");
    r.Amount("BASE_AVG_DAILY_SAL");
    // Method 0 writes no years at all. With another method the replaced years appear only if a
    // change is flagged, and the years used only for kinds 1, 2, 5 and 6.
    if (calcMethod > 0) {
        r.Integer("YEAR_CHANGE_FLAG");
        if (r.Int("YEAR_CHANGE_FLAG") > 0) {
            r.Integer("YEAR1_Old");
            r.Integer("YEAR2_Old");
        }
        if (DocTypeIn(docType, {1, 2, 5, 6})) {
            r.Integer("YEAR1");
            r.Integer("YEAR2");
        }
    }
    r.Amount("BASE_SUM1");
    r.Amount("BASE_SUM2");
    r.TextRequired("KF_REG");
    if (DocTypeIn(docType, {1, 2, 5, 6}))
        r.Amount("KF_SHORT_DAY");
    r.DateOptional("CALC_MH_PERIOD_START");
    r.DateOptional("CALC_MH_PERIOD_FINISH");
    if (DocTypeIn(docType, {1, 2})) {
        r.Integer("INSUR_YY");
        r.Integer("INSUR_MM");
    }
    // Either part being positive writes both, so 2 years and 0 months still give a months element
    // of 0.
    if (r.Int("NOT_INSUR_YY") + r.Int("NOT_INSUR_MM") > 0) {
        r.Integer("NOT_INSUR_YY");
        r.Integer("NOT_INSUR_MM");
    }
    r.TextRequired("LN_CODE");
    // A certificate that is not primary names the one it continues. The element is written even
    // when that number is empty, and a NULL flag counts as not primary.
    if (r.Int("PRIMARY_FLAG") == 0)
        r.TextRequired("PREV_LN_CODE");
    if (DocTypeIn(docType, {1, 2, 6})) {
        r.Integer("PRIMARY_FLAG");
        r.Integer("DUPLICATE_FLAG");
    }
    r.DateOptional("LN_DATE");
    r.TextOptional("LPU_NAME");
    // The mark is put before the code even if the code is empty, so the element then holds just
    // "#".
    r.TextRequired("LPU_ADDRESS_KLADR", u'#' + r.Text("LPU_ADDRESS_KLADR"));
    for (const char* name : {"LPU_ADDR_A1", "LPU_ADDR_A2", "LPU_ADDR_A3", "LPU_ADDR_A4", "LPU_ADDR_A5",
                             "LPU_ADDR_HOUSE", "LPU_ADDR_BUILDING", "LPU_ADDR_FLAT", "LPU_ADDR_POST_INDEX", "LPU_OGRN"})
        r.TextOptional(name);
    r.DateRequired("BIRTHDAY", r.Date("c_BirthDay"));
    // The tax card keeps the sex as 2 for a woman; a letter is read as well.
    const QString sex = r.Text("c_Sex");
    // The comparison turns into 1 for a woman and 0 for anything else.
    r.Integer("GENDER", sex == QStringLiteral("2") || sex.compare(QStringLiteral("Ж"), Qt::CaseInsensitive) == 0);
    // A stored "0" means no reason was chosen and is treated like an empty one.
    for (const char* reason : {"REASON1", "REASON2", "REASON3"})
        if (!r.Text(reason).isEmpty() && r.Text(reason) != QStringLiteral("0"))
            r.TextOptional(reason);
    r.DateOptional("DATE1");
    r.DateOptional("DATE2");
    r.TextOptional("VOUCHER_NO");
    r.TextOptional("VOUCHER_OGRN");
    WriteServ(r, "SERV1_AGE", "SERV1_MM", "SERV1_RELATION_CODE", "SERV1_FIO", "SERV1_DAYS");
    WriteServ(r, "SERV2_AGE", "SERV2_MM", "SERV2_RELATION_CODE", "SERV2_FIO", "SERV2_DAYS");
    if (r.Int("PREGN12W_Flag") > 0) {
        r.Integer("PREGN12W_Flag");
        r.TextOptional("REF_12WEEK_NO");
        r.DateOptional("REF_12WEEK_DT");
    }
    r.DateOptional("HOSPITAL_DT1");
    r.DateOptional("HOSPITAL_DT2");
    r.TextOptional("MSE_RESULT");
    WriteTreatment(r, "TREAT1_DT1", "TREAT1_DT2", "TREAT1_DOCTOR_ROLE", "TREAT1_DOCTOR", "TREAT1_DOC_ID",
                   "TREAT1_DOCTOR2_ROLE", "TREAT1_CHAIRMAN_VK", "TREAT1_DOC2_ID");
    WriteTreatment(r, "TREAT2_DT1", "TREAT2_DT2", "TREAT2_DOCTOR_ROLE", "TREAT2_DOCTOR", "TREAT2_DOC_ID",
                   "TREAT2_DOCTOR2_ROLE", "TREAT2_CHAIRMAN_VK", "TREAT2_DOC2_ID");
    WriteTreatment(r, "TREAT3_DT1", "TREAT3_DT2", "TREAT3_DOCTOR_ROLE", "TREAT3_DOCTOR", "TREAT3_DOC_ID",
                   "TREAT3_DOCTOR2_ROLE", "TREAT3_CHAIRMAN_VK", "TREAT3_DOC2_ID");
    r.DateOptional("OTHER_STATE_DT");
    r.DateOptional("RETURN_DATE_LPU");
    r.Integer("CALC_METHOD");
    // As with the reasons above, "0" stands for no condition.
    if (!r.Text("CALC_CONDITION1").isEmpty() && r.Text("CALC_CONDITION1") != QStringLiteral("0"))
        r.TextOptional("CALC_CONDITION1");
    r.DateOptional("RETURN_DATE_EMPL");
    r.Integer("FSS_PAYMENT_FLAG");
    r.DateOptional("DT1");
    r.DateOptional("DT2");
    if (r.Int("CALC_DAYS") > 0)
        r.Integer("CALC_DAYS");
    r.Amount("EMPL_PAYMENT");
    r.Amount("FSS_PAYMENT");
    r.Amount("PAYMENT");
    // Three kinds of child documents end with the same certificate fields. Since Put keeps the
    // first place of a name, a record with both CERT_NO and REF_24_NO has CERT_BR once, after
    // CERT_DT and before REF_TYPE.
    const auto certTail = [&r](bool withDtDate) {
        r.DateOptional("CERT_BR");
        if (withDtDate)
            r.DateOptional("CERT_DT_DATE");
        r.TextOptional("CERT_SURNAME");
        r.TextOptional("CERT_NAME");
        r.TextOptional("CERT_PATRONIMIC");
    };
    if (!r.Text("CERT_NO").isEmpty()) {
        r.TextRequired("CERT_NO");
        r.DateRequired("CERT_DT");
        certTail(true);
    }
    if (!r.Text("O_CERT_NO").isEmpty()) {
        r.TextRequired("O_CERT_NO");
        r.DateRequired("O_CERT_DT");
        certTail(false);
    }
    if (!r.Text("REF_24_NO").isEmpty()) {
        r.Integer("REF_TYPE");
        r.TextRequired("REF_24_NO");
        r.DateRequired("REF_24_DT");
        certTail(false);
    }
    WriteRefNoPay(r, "REF_NPAY_OTHER_NO", "REF_NPAY_OTHER_DT");
    WriteRefNoPay(r, "REF_NPAY_FATHER_NO", "REF_NPAY_FATHER_DT");
    WriteRefNoPay(r, "REF_NPAY_MOTHER_NO", "REF_NPAY_MOTHER_DT");
    WriteRefNoPay(r, "REF_FAMILY_NO", "REF_FAMILY_DT");
    if (r.Int("CHILD_SER") > 0)
        r.Integer("CHILD_SER");
    // The flags about other children are written from the second child on: a CHILD_SER of 1 gives
    // the number alone.
    if (r.Int("CHILD_SER") > 1) {
        r.Integer("OTHER_CHILD_FLAG_BR");
        r.Integer("OTHER_CHILD_FLAG_DT");
    }
    // An order number makes all three of its dates required, so an order without its start or end
    // rejects the record.
    if (!r.Text("HOLID_ORD_NO").isEmpty()) {
        r.TextRequired("HOLID_ORD_NO");
        r.DateRequired("HOLID_ORD_DT");
        r.DateRequired("HOLID_DT_ST");
        r.DateRequired("HOLID_DT_FN");
    }
    if (!r.Text("HOLID_CH_ORD_NO").isEmpty()) {
        r.TextRequired("HOLID_CH_ORD_NO");
        r.DateRequired("HOLID_CH_ORD_DT");
    }
    r.TextOptional("NEXT_LN_CODE");
}

// Builds a PostgreSQL array literal, so a list of any length travels as one parameter: 4, 7 and 9
// give {4,7,9}. An empty list gives {} and matches no record.
QString IdArray(const QList<int>& ids)
{
    QStringList parts;
    for (const int id : ids)
        parts << QString::number(id);
    return u'{' + parts.join(u',') + u'}';
}

// The records with the person's tax card of the record's year (its columns
// prefixed "c_", so that the record's own columns keep their names), the
// code of the card's document kind and the medical institution.
PgResult ReadRecords(PgConnection& connection, const QList<int>& ids, bool forUpdate)
{
    // The outer joins keep a record without a card or institution in the result, so that BuildFrom
    // can name it as an error instead of losing it. Sorting by Id makes the numbering of rows
    // independent of the order in which the ids were passed. The row locks last until the
    // transaction ends, so forUpdate needs an open one. The lock names d alone because PostgreSQL
    // refuses to lock the nullable side of an outer join.
    return connection.ExecParams(
        QStringLiteral(
            "SELECT d.*, e.iFamily c_iFamily, e.iName c_iName, e.iPatronymic c_iPatronymic, e.StNom c_StNom,"
            " e.Inn c_Inn, e.DocNum c_DocNum, e.DocDate c_DocDate, e.DocDistr c_DocDistr, e.RegCode c_RegCode,"
            " e.Rajon c_Rajon, e.City c_City, e.NasPunkt c_NasPunkt, e.Street c_Street, e.BldNum c_BldNum,"
            " e.KorpNum c_KorpNum, e.AprNum c_AprNum, e.Ind c_Ind, e.BirthDay c_BirthDay, e.Sex c_Sex,"
            " Inc.Shifr DocId, e.Status RezidStatus,"
            " Lpu.LPU_NAME, Lpu.LPU_ADDRESS_KLADR, Lpu.LPU_ADDR_A1, Lpu.LPU_ADDR_A2, Lpu.LPU_ADDR_A3,"
            " Lpu.LPU_ADDR_A4, Lpu.LPU_ADDR_A5, Lpu.LPU_ADDR_HOUSE, Lpu.LPU_ADDR_BUILDING, Lpu.LPU_ADDR_FLAT,"
            " Lpu.LPU_ADDR_POST_INDEX, Lpu.LPU_OGRN"
            " FROM ZpReeFss d"
            " LEFT OUTER JOIN IncCards e ON e.MainSpr=d.MainSpr AND e.MainCode=d.MainCode"
            " AND e.iYear=EXTRACT(YEAR FROM d.CalcMY)"
            " LEFT OUTER JOIN IncTypes Inc ON Inc.IncKey=e.RefCode"
            " LEFT OUTER JOIN ZpLpu Lpu ON Lpu.Id=d.Lpu_Id"
            " WHERE d.Id = ANY($1::int[]) ORDER BY d.Id")
            + (forUpdate ? QStringLiteral(" FOR UPDATE OF d") : QString()),
        {IdArray(ids)});
}

// Works on rows already read and writes nothing to the database, which lets the export pass in the
// rows it has locked. The result holds either the whole file in Bytes or the messages in Errors,
// never both.
TFssRegistryFile BuildFrom(const PgResult& rows, const QString& registryNo, bool utf8, const TFssRegistryParams& params)
{
    TFssRegistryFile file;
    QString text = utf8 ? QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n")
                        : QStringLiteral("<?xml version=\"1.0\" encoding=\"windows-1251\"?>\r\n");
    // A list and not a map, because the attributes are written in the order they are appended. The
    // two encodings differ in more than the character set: the author appears only in UTF-8, the
    // schema attributes only in 1251.
    QList<std::pair<const char*, QString>> attributes{{"version", QStringLiteral("1.7.2")},
                                                      {"version_software", QStringLiteral("5.01")}};
    // The employer's codes are trimmed for the 1251 variant and written as entered in UTF-8.
    const auto stored = [utf8](const QString& value) { return utf8 ? value : value.trimmed(); };
    if (utf8)
        attributes.append({"author", params.Author});
    attributes.append({"email", params.Email});
    attributes.append({"phone", params.Phone});
    attributes.append({"software", params.Software});
    if (!utf8) {
        attributes.append({"xsi:noNamespaceSchemaLocation", QStringLiteral("XSD.xsd")});
        attributes.append({"xmlns:xsi", QStringLiteral("http://www.w3.org/2001/XMLSchema-instance")});
    }
    attributes.append({"EMPL_KPP", stored(params.Kpp)});
    attributes.append({"EMPL_INN", stored(params.Inn)});
    attributes.append({"EMPL_OGRN", stored(params.Ogrn)});
    attributes.append({"EMPL_REG_NO", stored(params.RegNo)});
    text += QStringLiteral("<ROWSET");
    for (const auto& [name, value] : attributes)
        text += u' ' + QString::fromLatin1(name) + QStringLiteral("=\"") + XmlText(value, utf8) + u'"';
    text += QStringLiteral(">\r\n");
    QStringList errors;
    for (int i = 0; i < rows.RowCount(); ++i) {
        TFssRow r(rows, i);
        const QString heading = QStringLiteral("Реестр больничных для ") + r.Text("c_iFamily") + QStringLiteral(" ЛН №")
                                + r.Text("LN_CODE");
        QStringList missing;
        // The surname comes from the tax card, so an empty one also reveals that the person has no
        // card for the record's year.
        if (r.Text("c_iFamily").isEmpty())
            missing << QStringLiteral("Не заполнен \"Фамилия (нет карточки)\"");
        if (r.Text("c_StNom").isEmpty())
            missing << QStringLiteral("Не заполнен \"СНИЛС\"");
        // The address lookup, a query for each record, and the writing are skipped when the
        // surname or the insurance number is already missing. Missing dates are therefore reported
        // only for records that pass the first two tests.
        if (missing.isEmpty()) {
            const QString kladr = u'#'
                                  + FindStreetKladrCode(r.Text("c_RegCode"), r.Text("c_Rajon"), r.Text("c_City"),
                                                        r.Text("c_NasPunkt"), r.Text("c_Street"));
            // The batch number is the registry number with the position in the result, counted
            // from 1: the third record of E_1_2024_03_05_01 gets E_1_2024_03_05_01:3.
            WriteRowElements(r, registryNo + u':' + QString::number(i + 1), kladr, params);
            for (const QString& name : r.MissingDates())
                missing << QStringLiteral("Не заполнен \"") + name + u'"';
        }
        if (!missing.isEmpty()) {
            // One block of the protocol: a blank line, the heading, the messages, a blank line and
            // a rule. The loop goes on so that one run lists every faulty record.
            errors << QString() << heading << missing << QString() << QStringLiteral("-----------------------------");
            continue;
        }
        text += r.Xml(utf8);
        ++file.Rows;
    }
    // One faulty record refuses the whole registry. Rows is reset because good records were
    // counted before the fault was known.
    if (!errors.isEmpty()) {
        file.Errors = errors;
        file.Rows = 0;
        return file;
    }
    text += QStringLiteral("</ROWSET>\r\n");
    // The conversion must match the encoding declared in the first line. For 1251 XmlText has
    // already replaced the characters of the texts that the page cannot hold.
    file.Bytes = utf8 ? text.toUtf8() : ToCp1251(text);
    return file;
}

} // namespace

// Without a settings list only Software is filled, and CheckFssRegistryParams then reports each
// required setting as empty.
TFssRegistryParams TFssRegistryParams::Current(const QString& software)
{
    TFssRegistryParams p;
    p.Software = software;
    const TCouSqlTStrings* list = ZpMainParsList();
    if (!list)
        return p;
    for (const TParamRef& ref : kRequiredParams)
        p.*ref.Value = list->GetValue(QString::fromUtf16(ref.Name));
    return p;
}

// An empty list means that the registry may be built. A value of blanks alone counts as empty, and
// Software is not examined.
QStringList CheckFssRegistryParams(const TFssRegistryParams& params)
{
    QStringList lines;
    for (const TParamRef& ref : kRequiredParams)
        if ((params.*ref.Value).trimmed().isEmpty())
            lines << QStringLiteral("Для формирования реестров для ФСС \r\nнеобходимо заполнить поле \"")
                         + QString::fromUtf16(ref.Name) + QStringLiteral("\" в параметрах предприятия");
    return lines;
}

QString ProposedFssFileName(const QString& folder, const QString& prevRegistryNo, const QString& regNo,
                            TDateTime submitDate)
{
    const QDir dir(folder);
    // A registry exported before keeps its number, so its records go out again under the same file
    // name.
    if (!prevRegistryNo.trimmed().isEmpty())
        return dir.filePath(prevRegistryNo.trimmed() + QStringLiteral(".xml"));
    const QString stem = QStringLiteral("E_") + regNo.trimmed() + u'_'
                         + submitDate.ToQDate().toString(QStringLiteral("yyyy_MM_dd")) + u'_';
    // The prefix is compared with left() because "_" in the stem would match any character in a
    // LIKE pattern. The numbers come back in lower case to be compared without regard to case.
    const PgResult used = FssConnection().ExecParams(
        QStringLiteral("SELECT DISTINCT lower(ReeXml_No) FROM ZpReeFss WHERE left(ReeXml_No, $2) = $1"),
        {stem, static_cast<int>(stem.size())});
    QStringList numbers;
    for (int i = 0; i < used.RowCount(); ++i)
        numbers << used.TextAt(i, 0);
    // Takes the first number that is free both in the table and in the folder: with _01 recorded
    // in ZpReeFss and _02 lying on disk the proposal ends in _03. Past 99 the number simply grows
    // to three digits. Nothing is reserved here, so the export has to check the number again under
    // its lock.
    for (int n = 1;; ++n) {
        const QString name = stem + QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
        if (!numbers.contains(name.toLower()) && !QFileInfo::exists(dir.filePath(name + QStringLiteral(".xml"))))
            return dir.filePath(name + QStringLiteral(".xml"));
    }
}

// Gives the reason for a file name already found unusable. A slash in the registration number gets
// its own text because it would act as a folder separator in the proposed name.
QString FssFileNameRefusal(const QString& regNo)
{
    return regNo.contains(u'/') ? QStringLiteral("В регистрационном номере страхователя не может быть знак \"/\"")
                                : QStringLiteral("Неверное имя файла выгрузки");
}

QString FssRegistryNo(const QString& fileName)
{
    const QString name = QFileInfo(fileName).fileName();
    // Cuts at the first dot, not the last, so "E_1.copy.xml" gives "E_1". A name without a dot is
    // taken whole.
    return name.left(name.indexOf(u'.') < 0 ? name.size() : name.indexOf(u'.'));
}

// Finds the code of a street by the names of the places above it, or gives an empty text when
// nothing matches. Each level is reached through an outer join, since a street may have no
// district or settlement.
QString FindStreetKladrCode(const QString& regCode, const QString& district, const QString& city,
                            const QString& settlement, const QString& street)
{
    QString sql = QStringLiteral(
        "SELECT Str.Id, Str.Code KladrCode FROM LwKlAdr Str"
        " LEFT OUTER JOIN LwKlAdr Reg ON Reg.Id=Str.Region LEFT OUTER JOIN LwKlAdr Rai ON Rai.Id=Str.Raion"
        " LEFT OUTER JOIN LwKlAdr Cit ON Cit.Id=Str.City LEFT OUTER JOIN LwKlAdr Poi ON Poi.Id=Str.Point"
        " WHERE Str.Type=5");
    QVariantList values;
    const std::pair<const char*, QString> conditions[] = {{"Reg.GNINMB", regCode},
                                                          {"Rai.Name", district},
                                                          {"Cit.Name", city},
                                                          {"Poi.Name", settlement},
                                                          {"Str.Name", street}};
    for (const auto& [column, value] : conditions) {
        // A blank part adds no condition, so it neither restricts the search nor demands that the
        // street lacks that level.
        if (value.trimmed().isEmpty())
            continue;
        // The value is added before its placeholder is numbered, so the count is already right:
        // with just a region and a street they become $1 and $2.
        values << value.trimmed();
        sql += QStringLiteral(" AND ") + QString::fromLatin1(column) + QStringLiteral("=$")
               + QString::number(values.size());
    }
    // The fixed order makes the same address give the same code each time when several streets
    // match.
    sql += QStringLiteral(" ORDER BY Str.Name, Str.Code LIMIT 1");
    const PgResult r = FssConnection().ExecParams(sql, values);
    return r.RowCount() > 0 ? r.TextAt(0, 1) : QString();
}

TFssRegistryFile BuildFssRegistry(const QList<int>& ids, const QString& registryNo, bool utf8,
                                  const TFssRegistryParams& params)
{
    // Reads without row locks, so the records may change between this build and a later export.
    return BuildFrom(ReadRecords(FssConnection(), ids, false), registryNo, utf8, params);
}

bool ExportFssRegistry(const QList<int>& ids, const QString& fileName, bool utf8, const TFssRegistryParams& params,
                       QStringList& protocol, const std::optional<QString>& expectedNo)
{
    // Any refusal returns false with its reasons in the protocol, and each of these returns comes
    // before the records are marked. Trouble with the file throws instead.
    protocol = CheckFssRegistryParams(params);
    if (!protocol.isEmpty())
        return false;
    const QString registryNo = FssRegistryNo(fileName);
    PgConnection& connection = FssConnection();
    // Opened before the lock and the reading, because both must hold until the marks are
    // committed.
    PgTransaction transaction(connection);
    // One registry number is exported by one clerk at a time.
    if (expectedNo)
        TakeWorkLockOfText(connection, QStringLiteral("ZpReeFss.ReeXml_No"), registryNo.toLower());
    // The records stay locked from their reading to their marks: what the
    // file holds is what is marked.
    const PgResult rows = ReadRecords(connection, ids, true);
    // When expectedNo is given, it is the registry number the caller saw on the records. Comparing
    // it with the locked rows shows whether someone exported them in the meantime; when it is
    // absent, these checks are skipped.
    if (expectedNo) {
        const int no = rows.ColumnIndex(QStringLiteral("reexml_no"));
        for (int i = 0; i < rows.RowCount(); ++i) {
            const QString now = rows.TextAt(i, no).trimmed();
            if (now.compare(expectedNo->trimmed(), Qt::CaseInsensitive) != 0)
                protocol << QStringLiteral("Запись ЛН %1 уже экспортирована в реестр %2 другим пользователем")
                                .arg(rows.TextAt(i, rows.ColumnIndex(QStringLiteral("ln_code"))).trimmed(), now);
        }
        // Relevant only to a first export: with an empty expected number no other record may carry
        // the new registry number yet. The lock on that number makes the count reliable, since
        // otherwise two clerks could both count 0 and go on.
        if (protocol.isEmpty() && expectedNo->trimmed().isEmpty()) {
            const PgResult taken =
                connection.ExecParams(QStringLiteral("SELECT count(*) FROM ZpReeFss WHERE lower(ReeXml_No)=lower($1)"
                                                     " AND NOT (Id = ANY($2::int[]))"),
                                      {registryNo, IdArray(ids)});
            if (taken.TextAt(0, 0).toInt() > 0)
                protocol << QStringLiteral("Реестр %1 уже выгружен другим пользователем").arg(registryNo);
        }
        if (!protocol.isEmpty())
            return false;
    }
    const TFssRegistryFile file = BuildFrom(rows, registryNo, utf8, params);
    if (!file.Errors.isEmpty()) {
        protocol = file.Errors;
        return false;
    }
    // Records already at Status 1 are left alone, so exporting them again does not change the
    // number they carry.
    connection.ExecParams(
        QStringLiteral("UPDATE ZpReeFss SET Status=1, ReeXml_No=$2 WHERE Id = ANY($1::int[]) AND Status<>1"),
        {IdArray(ids), registryNo});
    // The file is written whole under a temporary name of its folder first
    // (a full disk refuses the export before anything is marked) and takes
    // its name only once the marks are committed: a program killed, or a
    // connection lost, before that leaves no registry file whose records
    // are unmarked.
    const QFileInfo target(fileName);
    // The temporary file lies in the target's own folder because a rename is a single step only
    // within one file system.
    QTemporaryFile out(target.absolutePath() + QStringLiteral("/.") + target.fileName() + QStringLiteral(".XXXXXX"));
    // The byte count catches a short write, flush empties Qt's buffer, and fsync makes the system
    // put the data on the disk. All of this precedes the commit, so a failure throws while the
    // marks are still uncommitted.
    if (!out.open() || out.write(file.Bytes) != file.Bytes.size() || !out.flush() || ::fsync(out.handle()) != 0)
        throw Exception(QStringLiteral("Невозможно записать файл ") + fileName + QStringLiteral(": ")
                        + out.errorString());
    // A temporary file is created for its owner alone; the registry must also be readable by the
    // group and others.
    out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                       | QFileDevice::ReadOther);
    out.close();
    transaction.Commit();
    // On POSIX systems this replaces an existing file of the same name in one step, so a reader
    // sees either the old registry or the complete new one. The marks are already committed at
    // this point, which is why the message says that the registry is saved.
    if (std::rename(QFile::encodeName(out.fileName()).constData(), QFile::encodeName(fileName).constData()) != 0)
        throw Exception(QStringLiteral("Реестр сохранен, но файл не удалось переименовать: ") + out.fileName()
                        + QStringLiteral(" → ") + fileName);
    out.setAutoRemove(false);
    return true;
}
