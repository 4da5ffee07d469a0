/*
 * Checks how a money certificate is filled from the employee's data and from payroll results, and
 * what its printed forms receive. The tests add a certificate header, then either fill a record
 * read from it or build the certificate's lines in the database and read those back as text. The
 * rank table and the code lists are stored settings, so a test writes them before the fill that is
 * to follow them. The last test builds the report twice from one header, with and without the
 * detailed parts, and compares parameters and row sources.
 */
#include "payroll/reports/moneycert.h"

#include "libmain/arm/virtualarm.h"
#include "libmain/books/commonbooks.h"
#include "libmain/settings/sqltstrings.h"
#include "libmain/util/numwords.h"
#include "payroll/refs/nuref.h"
#include "payroll/refs/payrollrefs.h"
#include "payroll/refs/simplebooks.h"
#include "tests/payroll/refs/registryguard.h"
#include "tests/payroll/reports/moneycertdata.h"

#include <gtest/gtest.h>

namespace {

// Finds the column by name without regard to case. An unknown name fails the test but lets it go
// on; a row out of range gives an invalid value instead of a crash.
QVariant Cell(const TDenAttSource& source, int row, const char* field)
{
    for (int i = 0; i < source.Fields.size(); ++i)
        if (source.Fields[i].compare(QLatin1String(field), Qt::CaseInsensitive) == 0)
            return source.Rows.value(row).value(i);
    ADD_FAILURE() << field;
    return QVariant();
}

class MoneyCert : public MoneyCertData {
protected:
    // The books the program and its workstation register, for this test's
    // time: the process installs no program.
    void SetUp() override
    {
        // The books are registered before the base sets itself up, so they are already there for
        // whatever it does.
        RegisterCommonBooks();
        RegisterPayrollRefs();
        RegisterSimpleBooks();
        RegisterNuRef();
        MoneyCertData::SetUp();
    }
    // Hands the base this fixture's workstation. The member is constructed before SetUp runs, so
    // the reference is valid there too.
    TVirtualArm& Workstation() override { return arm; }
    QString Text(TTableRec& rec, const char* field)
    {
        return rec.FieldByName(QString::fromLatin1(field))->GetAsString();
    }
    double Number(TTableRec& rec, const char* field)
    {
        return rec.FieldByName(QString::fromLatin1(field))->GetAsFloat();
    }
    // A zero date becomes an empty string, so a date that was not filled can be compared with
    // QString().
    QString Date(TTableRec& rec, const char* field)
    {
        const TDateTime d = rec.FieldByName(QString::fromLatin1(field))->GetAsDateTime();
        return d.IsZero() ? QString() : d.ToQDate().toString(Qt::ISODate);
    }
    void SetRankTable(const QString& shifr)
    {
        // The list is taken by reference from the section, so the new value is set in the shared
        // settings and then saved.
        TSqlTStrings& list = GetZpRepSection()->GetRankTableSettings();
        list.SetValue(QStringLiteral("ДоплЗаЗван"), shifr);
        list.Save();
    }
    void SetSettings(const QString& nachDel, const QString& udAdd, const QString& edPosob)
    {
        // The values go in by position: accrual codes to leave out, deduction codes to take in,
        // codes of the one-time allowance. Fill reads them back from storage.
        TDenAttSettings{nachDel, udAdd, edPosob}.Write();
    }
    // Fills the lines from March's results; the one-time allowance, or "-"
    // when the settings name no codes for it.
    QString Fill(int id, int emp, bool keep)
    {
        TLwQuery query(QStringLiteral("PayDb"));
        // Has a meaning only when the call returns true. That keeps "0", codes named but nothing
        // paid, apart from "-", no codes named.
        Currency ed;
        const bool set = FillDenAttLinesFromResults(query, id, emp, TDateTime::FromDate(2024, 3, 1), keep,
                                                    TDenAttSettings::Read(), ed);
        return set ? ed.ToShortString() : QStringLiteral("-");
    }

    // Being a member, it exists before SetUp registers the books and is destroyed only after
    // TearDown.
    RegistryGuard registry;
    TVirtualArm arm{QStringList{QStringLiteral("wagebook")}};
};

} // namespace

TEST_F(MoneyCert, a_dismissed_employee_is_read_at_the_day_before_dismissal)
{
    const int id = AddCert(1, QStringLiteral("2024-03-05"));
    auto rec = Read(id);
    // An assertion, since the comparisons below mean nothing when the fill stopped early.
    ASSERT_EQ(FillDenAttFromEmployee(*rec), TDenAttFill::Filled);
    // The salary begun on the day of dismissal is not his yet.
    EXPECT_EQ(Number(*rec, "PostSum"), 20000);
    EXPECT_EQ(rec->FieldByName(QStringLiteral("RankCode"))->GetAsInteger(), 501);
    EXPECT_EQ(Text(*rec, "RankNum"), QStringLiteral("12-к"));
    EXPECT_EQ(Date(*rec, "RankDate"), QStringLiteral("2023-06-01"));
    EXPECT_EQ(Number(*rec, "NadbZaSlozhPrc"), 10);
    EXPECT_EQ(Number(*rec, "DoplZaClassPrc"), 0);
    EXPECT_EQ(Date(*rec, "OkDate"), QStringLiteral("2023-12-15"));
    // The rank salary of the table version in force at dismissal.
    EXPECT_EQ(Number(*rec, "RankSum"), 1000);
    EXPECT_EQ(Number(*rec, "AgePrc"), 25);
    // Dismissed before the certificate's year: service up to 1 January of
    // the dismissal year.
    EXPECT_EQ(Date(*rec, "AgeOnDate"), QStringLiteral("2023-01-01"));
    EXPECT_EQ(Text(*rec, "AgeNum"), QStringLiteral("7-л"));
    EXPECT_EQ(Date(*rec, "AgeDate"), QStringLiteral("2023-01-05"));
    // Years, months and days are compared as one text, so a failure shows the three together.
    EXPECT_EQ(QStringLiteral("%1/%2/%3")
                  .arg(rec->FieldByName(QStringLiteral("AgeYear"))->GetAsInteger())
                  .arg(rec->FieldByName(QStringLiteral("AgeMonth"))->GetAsInteger())
                  .arg(rec->FieldByName(QStringLiteral("AgeDay"))->GetAsInteger()),
              QStringLiteral("12/9/22"));
    EXPECT_EQ(Text(*rec, "PersNum"), QStringLiteral("А-123"));
    EXPECT_EQ(Date(*rec, "BirthDay"), QStringLiteral("1980-02-03"));
}

TEST_F(MoneyCert, a_working_employee_is_read_at_the_certificate_date_and_the_newest_table)
{
    const int id = AddCert(2, QStringLiteral("2024-03-05"));
    auto rec = Read(id);
    ASSERT_EQ(FillDenAttFromEmployee(*rec), TDenAttFill::Filled);
    EXPECT_EQ(Number(*rec, "PostSum"), 30000);
    EXPECT_EQ(rec->FieldByName(QStringLiteral("RankCode"))->GetAsInteger(), 502);
    EXPECT_EQ(Number(*rec, "DoplZaClassPrc"), 5);
    // The last day of the month of the certificate, which is dated 5 March 2024.
    EXPECT_EQ(Date(*rec, "OkDate"), QStringLiteral("2024-03-31"));
    EXPECT_EQ(Number(*rec, "RankSum"), 1600);
    // This employee has no length of service on record: the date stays empty and the percentage is
    // 0.
    EXPECT_EQ(Date(*rec, "AgeOnDate"), QString());
    EXPECT_EQ(Number(*rec, "AgePrc"), 0);
}

TEST_F(MoneyCert, the_rank_salary_follows_the_matched_grade_table)
{
    // The same rank gets 1600 or 9999 depending on the table named in the settings. No table, an
    // unknown table or no rank gives 0.
    const struct {
        const char* table;
        int rank;
        double sum;
    } cases[] = {{"ТЗВАНИЕ", 502, 1600}, {"ДРУГАЯ", 502, 9999}, {"", 502, 0}, {"ТЗВАНИЕ", 0, 0}, {"НЕТ", 502, 0}};
    const int id = AddCert(2, QStringLiteral("2024-03-05"));
    for (const auto& c : cases) {
        SetRankTable(QString::fromUtf8(c.table));
        // Read anew in each round, so a sum left by the previous case cannot pass for this one's
        // result.
        auto rec = Read(id);
        rec->FieldByName(QStringLiteral("RankCode"))->SetAsInteger(c.rank);
        FillDenAttRankSum(*rec);
        EXPECT_EQ(Number(*rec, "RankSum"), c.sum) << c.table << " " << c.rank;
    }
}

TEST_F(MoneyCert, a_certificate_without_a_date_keeps_what_was_typed)
{
    const int id = AddCert(2, QStringLiteral("NULL"));
    auto rec = Read(id);
    // 777 is none of the employee's salaries, so a fill that overwrote the field would be noticed.
    rec->FieldByName(QStringLiteral("PostSum"))->SetAsFloat(777);
    rec->FieldByName(QStringLiteral("RankCode"))->SetAsInteger(502);
    // The result reports the missing date, yet the fill is not abandoned: the checks below show
    // which fields it still sets.
    EXPECT_EQ(FillDenAttFromEmployee(*rec), TDenAttFill::NoValuesDate);
    EXPECT_EQ(Number(*rec, "PostSum"), 777);
    EXPECT_EQ(rec->FieldByName(QStringLiteral("RankCode"))->GetAsInteger(), 502);
    // What does not depend on characteristics is filled all the same.
    EXPECT_EQ(Date(*rec, "OkDate"), QStringLiteral("2024-03-31"));
    // Follows the rank typed above: 502 is worth 1600 in the newest table.
    EXPECT_EQ(Number(*rec, "RankSum"), 1600);
    EXPECT_EQ(Text(*rec, "PersNum"), QStringLiteral("Б-7"));
}

TEST_F(MoneyCert, lines_from_results_follow_the_settings)
{
    // March holds 25000 for code 101 and 7000 for 103. With keep the two stored lines of 101 join
    // the result, 300 + 200 + 25000 = 25500, and the line of 301 stays. Without keep the stored
    // lines disappear. The allowance for "101,103" is 25000 + 7000 = 32000.
    const struct {
        const char* nachDel;
        const char* udAdd;
        const char* edPosob;
        bool keep;
        const char* lines;
        const char* ed;
    } cases[] = {
        // Zero sums (102) leave no line; no deduction without "Отч_УдДа".
        {"", "", "", false, "101=25000.00;103=7000.00", "-"},
        {"103", "201, 202", "", false, "101=25000.00;201=3250.00;202=300.00", "-"},
        // A kept code and a result code make one line with both sums.
        {"", "", "", true, "101=25500.00;103=7000.00;301=10.00", "-"},
        {"", "", "101,103", false, "101=25000.00;103=7000.00", "32000"},
        {"", "", "999", false, "101=25000.00;103=7000.00", "0"},
        // Words in a list reach no statement.
        {"103); DELETE FROM ZpRez; --", "'201'", "", false, "101=25000.00;103=7000.00", "-"},
    };
    const int id = AddCert(1, QStringLiteral("2024-03-05"));
    // Counted before the cases, so the comparison after the loop shows that the text with DELETE
    // in a code list removed no results.
    const QString rez = Scalar(QStringLiteral("SELECT count(*) FROM ZpRez"));
    for (const auto& c : cases) {
        // Every case starts from the same three lines, two of them with one code. The single arg
        // call replaces each %1.
        Exec(QStringLiteral("DELETE FROM ZpDenAttLst;"
                            "INSERT INTO ZpDenAttLst (HdrCode, NuCode, AllSum) VALUES (%1, 101, 300), (%1, 101, 200),"
                            " (%1, 301, 10)")
                 .arg(id));
        SetSettings(QString::fromUtf8(c.nachDel), QString::fromUtf8(c.udAdd), QString::fromUtf8(c.edPosob));
        EXPECT_EQ(Fill(id, 1, c.keep), QString::fromUtf8(c.ed)) << c.nachDel << c.udAdd << c.edPosob;
        // For the list with words the expected lines still contain 103: such a list leaves nothing
        // out, not even the code it begins with.
        EXPECT_EQ(Lines(id), QString::fromUtf8(c.lines)) << c.nachDel << c.udAdd << c.edPosob << c.keep;
    }
    EXPECT_EQ(Scalar(QStringLiteral("SELECT count(*) FROM ZpRez")), rez);
    // The total accrued counts accrual lines only.
    TLwQuery query(QStringLiteral("PayDb"));
    // Relies on the lines of the last case, 25000 + 7000.
    EXPECT_EQ(DenAttFeeSum(query, id), Currency::Parse(QStringLiteral("32000")));
}

TEST_F(MoneyCert, a_failing_write_of_the_lines_leaves_the_lines_as_they_were)
{
    const int id = AddCert(1, QStringLiteral("2024-03-05"));
    // The trigger fires once per statement and before any row is written, so the new lines are
    // refused as a whole.
    Exec(QStringLiteral("INSERT INTO ZpDenAttLst (HdrCode, NuCode, AllSum) VALUES (%1, 101, 300);"
                        "CREATE FUNCTION refuse_lines() RETURNS trigger LANGUAGE plpgsql AS"
                        " $$BEGIN RAISE EXCEPTION 'отказ'; END$$;"
                        "CREATE TRIGGER refuse BEFORE INSERT ON ZpDenAttLst FOR EACH STATEMENT"
                        " EXECUTE FUNCTION refuse_lines();")
             .arg(id));
    EXPECT_ANY_THROW(Fill(id, 1, false));
    // The old line must survive although keep is false: a fill that removed it and then failed on
    // the insert would leave the certificate empty.
    EXPECT_EQ(Lines(id), QStringLiteral("101=300.00"));
    Exec(QStringLiteral("DROP TRIGGER refuse ON ZpDenAttLst"));
    // Nothing of the failed run is left in the session.
    EXPECT_EQ(Fill(id, 1, false), QStringLiteral("-"));
    EXPECT_EQ(Lines(id), QStringLiteral("101=25000.00;103=7000.00"));
}

TEST_F(MoneyCert, the_signature_name_is_the_surname_and_initials)
{
    // A missing first name or patronymic just gives fewer initials, and spaces around the name are
    // dropped.
    const struct {
        const char* full;
        const char* shortName;
    } cases[] = {{"Иванов Иван Иванович", "Иванов И.И."},
                 {"Иванов Иван", "Иванов И."},
                 {"Иванов", "Иванов"},
                 {"  Петрова Анна Сергеевна ", "Петрова А.С."}};
    for (const auto& c : cases)
        EXPECT_EQ(DenAttShortName(QString::fromUtf8(c.full)), QString::fromUtf8(c.shortName)) << c.full;
    EXPECT_EQ(DenAttPrivUsedText(2023, false),
              QStringLiteral("Льготу на проезд на членов семьи в 2023 году не использовал"));
    EXPECT_EQ(DenAttPrivUsedText(2023, true),
              QStringLiteral("Льготу на проезд на членов семьи в 2023 году использовал"));
    // Without a year there is no sentence to print.
    EXPECT_EQ(DenAttPrivUsedText(0, false), QString());
}

TEST_F(MoneyCert, the_printed_forms_get_their_parameters_and_sources)
{
    const int id = AddCert(1, QStringLiteral("2024-03-05"));
    // Dollar quoting lets quotes, backslashes and comment marks stand unescaped in the statement;
    // the checks below expect them in the report unchanged. RankNum is empty on purpose, while
    // RankDate is set.
    Exec(QStringLiteral("UPDATE ZpDenAttHdr SET RankCode=501, RankNum='', RankDate='2023-06-01', OtpYear=2023,"
                        " PrivUsed=false, DoplZaClassPrc=5, AgeOnDate='2023-01-01', AgeNum='7-л', AgeYear=12,"
                        " AgeMonth=9, AgeDay=22, OkDate='2023-12-15', RankOrg=$$Штаб 'Юг' \\ ; --$$,"
                        " RegNum=$$№1'\\;--$$ WHERE Id=%1;"
                        "INSERT INTO ZpDenAttLst (HdrCode, NuCode, AllSum) VALUES (%1, 101, 25000), (%1, 201, 3250);"
                        "INSERT INTO ZpDenAttDolg (HdrCode, Kind, Name, DocSum, Comm) VALUES"
                        " (%1, 1, 'Подотчет', 1500.5, 'г. Новосибирск')")
             .arg(id));
    TLwQuery query(QStringLiteral("PayDb"));
    TDenAttReport report;
    ASSERT_TRUE(BuildDenAttReport(query, id, true, report));
    EXPECT_EQ(report.Param(QStringLiteral("EmpPodp")).toString(), QStringLiteral("Иванов И.И."));
    // The name of rank 501 is appended to the full name; the signature above has only the surname
    // and initials.
    EXPECT_EQ(report.Param(QStringLiteral("EmpName")).toString(), QStringLiteral("Иванов Иван Иванович, Капитан"));
    EXPECT_EQ(report.Param(QStringLiteral("PrivUsed")).toString(),
              QStringLiteral("Льготу на проезд на членов семьи в 2023 году не использовал"));
    // An empty order number gives the date alone.
    EXPECT_EQ(report.Param(QStringLiteral("RankNum")).toString(), QStringLiteral("01.06.2023"));
    EXPECT_EQ(report.Param(QStringLiteral("RankOrg")).toString(), QStringLiteral("Штаб 'Юг' \\ ; --"));
    EXPECT_EQ(report.Param(QStringLiteral("OkDate")).toString(), QStringLiteral("по « 15 » декабря 2023 г."));
    EXPECT_EQ(report.Param(QStringLiteral("Prikaz")).toString(), QStringLiteral("7-л"));
    // The detailed form does not get the service sentence; the plain form below does.
    EXPECT_FALSE(report.Param(QStringLiteral("Age")).isValid());
    const TDenAttSource* title = report.Source(QStringLiteral("QTitle"));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(Cell(*title, 0, "RegNum").toString(), QStringLiteral("№1'\\;--"));
    QStringList aliases;
    for (const TDenAttSource& s : report.Sources)
        aliases << s.Alias;
    // The order is checked too, not only the presence of the sources.
    EXPECT_EQ(aliases, (QStringList{QStringLiteral("QTitle"), QStringLiteral("QNach"), QStringLiteral("QUd"),
                                    QStringLiteral("QAlim"), QStringLiteral("QDolg"), QStringLiteral("QDop")}));
    EXPECT_EQ(report.Source(QStringLiteral("QNach"))->Rows.size(), 1);
    EXPECT_EQ(report.Source(QStringLiteral("QUd"))->Rows.size(), 1);
    // Only the class allowance: one row numbered after the three fixed ones.
    const TDenAttSource* dop = report.Source(QStringLiteral("QDop"));
    ASSERT_EQ(dop->Rows.size(), 1);
    EXPECT_EQ(dop->Rows[0].value(0).toString(), QStringLiteral("4."));
    EXPECT_EQ(dop->Rows[0].value(1).toString(), QStringLiteral("Доплата за классность"));
    EXPECT_EQ(dop->Rows[0].value(2).toDouble(), 5);
    // No alimony: one blank row whose sum reads as zero in words.
    const TDenAttSource* alim = report.Source(QStringLiteral("QAlim"));
    // The debts in QDolg have a stored row, whereas this one is supplied by the report itself.
    ASSERT_EQ(alim->Rows.size(), 1);
    EXPECT_EQ(Cell(*alim, 0, "DocSum").toString(), SumInWords(Currency()));
    EXPECT_EQ(report.Source(QStringLiteral("QDolg"))->Rows.size(), 1);

    // The plain form: the length of service as one text; no percentages,
    // no further allowances.
    Exec(QStringLiteral("UPDATE ZpDenAttHdr SET DoplZaClassPrc=0 WHERE Id=%1").arg(id));
    // The same report object is filled again. QAlim being gone below shows that nothing of the
    // first build remains, so pointers taken from it are not used past this point.
    ASSERT_TRUE(BuildDenAttReport(query, id, false, report));
    EXPECT_EQ(report.Param(QStringLiteral("Age")).toString(),
              QStringLiteral("Выслуга лет по состоянию на « 01 » января 2023 г. приказом 7-л"));
    EXPECT_EQ(report.Param(QStringLiteral("Days")).toString(),
              QStringLiteral("определена 12 лет, 9 месяцев, 22 дней."));
    // QDop is still a source but has no rows, while QAlim is not in the plain form at all.
    EXPECT_TRUE(report.Source(QStringLiteral("QDop"))->Rows.isEmpty());
    EXPECT_EQ(report.Source(QStringLiteral("QAlim")), nullptr);

    // Without the column the form prints a blank.
    Exec(QStringLiteral("ALTER TABLE ZpDenAttHdr DROP COLUMN RankOrg"));
    ASSERT_TRUE(BuildDenAttReport(query, id, false, report));
    // A header table lacking the column must not make the build fail: the parameter becomes a
    // single space.
    EXPECT_EQ(report.Param(QStringLiteral("RankOrg")).toString(), QStringLiteral(" "));
    // No header has this number, and the build answers false instead of giving an empty report.
    EXPECT_FALSE(BuildDenAttReport(query, id + 100, false, report));
}
