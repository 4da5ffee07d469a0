/*
 * Checks what is handed to the printed 2-НДФЛ form: amounts as text, the header values, the rows
 * of incomes and deductions, and the report definition behind an edition. The form tests share one
 * certificate, doc_, stored afresh by SetUp; a test adds lines to it or changes it in the database
 * and then calls BuildNdfl2Form, which has to read the stored state again. Results are compared as
 * text through Title, Param and Row. The last test leaves the certificate aside and works on the
 * XLReportHdr table alone.
 */
#include "davoruz/certs/ndfl2form.h"
#include "davoruz/xml/taxparams.h"
#include "tests/davoruz/certs/certfixture.h"

#include <gtest/gtest.h>

namespace {

struct MoneyCase {
    const char* amount;
    // Leaves out a fraction that is zero: 1300 prints as "1 300", while 1300.5 still prints as "1
    // 300.5".
    bool whole;
    const char* text;
};

class Ndfl2FormMoneyText : public ::testing::TestWithParam<MoneyCase> {};

TEST_P(Ndfl2FormMoneyText, prints_blanks_between_thousands_and_nothing_for_zero)
{
    const MoneyCase& c = GetParam();
    EXPECT_EQ(Ndfl2FormMoney(Currency::Parse(QString::fromLatin1(c.amount)), c.whole), QString::fromUtf8(c.text));
}

// Without the whole flag two decimals are printed, so -250.4 becomes -250.40 and 0.005 rounds up
// to 0.01. Zero gives an empty text under both settings.
INSTANTIATE_TEST_SUITE_P(Amounts, Ndfl2FormMoneyText,
                         ::testing::Values(MoneyCase{"1234567.89", false, "1 234 567.89"},
                                           MoneyCase{"1300", false, "1 300.00"}, MoneyCase{"1300", true, "1 300"},
                                           MoneyCase{"1300.5", true, "1 300.5"}, MoneyCase{"0.005", false, "0.01"},
                                           MoneyCase{"-250.4", false, "-250.40"}, MoneyCase{"0", false, ""},
                                           MoneyCase{"0", true, ""}));

// An outgoing certificate of a man with a long name.
class Ndfl2FormTest : public CertDatabaseTest {
protected:
    void SetUp() override
    {
        CertDatabaseTest::SetUp();
        // The base SetUp has to come first, as the insert needs the open database and passport_.
        // The amounts are picked to show each way of printing: TaxCalc is whole, Tax has half a
        // rouble and TaxSend is zero.
        doc_ =
            Int(QStringLiteral(
                    "INSERT INTO IncDocs (FlgDir, iYear, NumReg, DateReg, iFamily, iName, iPatronymic, Sex, EmpDocCode,"
                    " BasicInc, TaxCalc, Tax, TaxSend, SenderFio, SenderPost) VALUES (0, 2026, 7, DATE '2027-02-03',"
                    " 'Константинопольский-Задунайский', 'Александр', 'Вениаминович', 1, %1, 1234567.89, 160494,"
                    " 160494.5, 0, 'Сидорова Мария Ивановна', 'Главный бухгалтер') RETURNING DocKey")
                    .arg(passport_));
    }
    // Stores an income line, which is Kind 0; repeated calls with the same month and code store
    // separate lines.
    void Income(int month, int code, const char* sum)
    {
        Exec(QStringLiteral("INSERT INTO IncDocLst (DocCode, Kind, iMonth, IncCode, LstSum) VALUES (%1, 0, %2, %3, %4)")
                 .arg(doc_)
                 .arg(month)
                 .arg(code)
                 .arg(QString::fromLatin1(sum)));
    }
    // Stores a line of Kind 2, which the form prints among the standard deductions.
    void Deduction(int code, const char* sum)
    {
        Exec(QStringLiteral("INSERT INTO IncDocLst (DocCode, Kind, DedCode, DedSum) VALUES (%1, 2, %2, %3)")
                 .arg(doc_)
                 .arg(code)
                 .arg(QString::fromLatin1(sum)));
    }
    // TitleFields and Title run in parallel, so the index of a name finds its value. The search is
    // in lower case, and a missing field gives "<нет>" to tell it from a field that is present but
    // empty.
    QVariant Title(const TNdfl2Form& form, const char* field)
    {
        const qsizetype at = form.TitleFields.indexOf(QString::fromLatin1(field).toLower());
        return at < 0 ? QVariant(QStringLiteral("<нет>")) : form.Title.value(at);
    }
    // Empty cells stay visible as neighbouring bars, so the comparison also fixes the number of
    // columns.
    static QString Row(const QVariantList& row)
    {
        QStringList cells;
        for (const QVariant& v : row)
            cells << v.toString();
        return cells.join(u'|');
    }
    static QString Param(const TNdfl2Form& form, const char* name)
    {
        // Params is an ordered list of pairs and not a map, hence the walk; the first match wins.
        for (const auto& [key, value] : form.Params)
            if (key == QString::fromLatin1(name))
                return value.toString();
        return QStringLiteral("<нет>");
    }

    int doc_ = 0;
};

TEST_F(Ndfl2FormTest, seven_income_lines_stand_four_left_and_three_right)
{
    for (int month = 1; month <= 7; ++month)
        Income(month, salary_, "1000");
    // A second line for month 1 and the same code must be added to the first, 1000 + 500.5 = 1
    // 500.50. Seven printed lines remain out of eight stored ones.
    Income(1, salary_, "500.5");
    const TNdfl2Form form = BuildNdfl2Form(TNdfl2Edition::Y2015, doc_, pars_);
    EXPECT_EQ(form.IncFields.first(), QStringLiteral("LiMonth"));
    ASSERT_EQ(form.IncRows.size(), 4);
    // Each row has five cells on the left and five on the right. The left side is filled first
    // with months 1 to 4, so month 5 stands beside month 1 and month 4 has nothing beside it.
    EXPECT_EQ(Row(form.IncRows.at(0)), QStringLiteral("1|2000|1 500.50|||5|2000|1 000.00||"));
    EXPECT_EQ(Row(form.IncRows.at(3)), QStringLiteral("4|2000|1 000.00|||||||"));
}

TEST_F(Ndfl2FormTest, five_deductions_take_two_rows_and_no_lines_give_one_empty_row_each)
{
    const TNdfl2Form empty = BuildNdfl2Form(TNdfl2Edition::Y2015, doc_, pars_);
    ASSERT_EQ(empty.IncRows.size(), 1);
    // A certificate without lines still gives one row of ten empty cells, and below one of eight
    // for the deductions.
    EXPECT_EQ(Row(empty.IncRows.first()), QStringLiteral("|||||||||"));
    ASSERT_EQ(empty.StdRows.size(), 1);
    EXPECT_EQ(Row(empty.StdRows.first()), QStringLiteral("|||||||"));
    const int more = AddType(2, QStringLiteral("127"));
    const int last = AddType(2, QStringLiteral("128"));
    // Codes 127 and 128 are stored last but print straight after 126, so the order follows the
    // code and not the insertion. Four pairs of code and sum fill a row, and the fifth, 312, opens
    // the next.
    for (int code : {child_, flat_, flat2_, more, last})
        Deduction(code, "1400");
    const TNdfl2Form form = BuildNdfl2Form(TNdfl2Edition::Y2015, doc_, pars_);
    EXPECT_EQ(form.StdFields.mid(0, 2), (QStringList{QStringLiteral("DedShifr0"), QStringLiteral("DedSum0")}));
    ASSERT_EQ(form.StdRows.size(), 2);
    EXPECT_EQ(Row(form.StdRows.at(0)), QStringLiteral("126|1 400.00|127|1 400.00|128|1 400.00|311|1 400.00"));
    EXPECT_EQ(Row(form.StdRows.at(1)), QStringLiteral("312|1 400.00||||||"));
}

TEST_F(Ndfl2FormTest, the_header_cuts_the_name_splits_it_and_prints_a_man_as_one)
{
    const TNdfl2Form form = BuildNdfl2Form(TNdfl2Edition::Y2015, doc_, pars_);
    const QString fio = Title(form, "empfio").toString();
    // Joined by single blanks the full name has 31 + 1 + 9 + 1 + 12 = 54 characters. The cut at 48
    // takes six from the end, which leaves "Вениам" of the patronymic.
    EXPECT_EQ(fio.size(), 48);
    EXPECT_EQ(Param(form, "Family"), QStringLiteral("Константинопольский-Задунайский"));
    EXPECT_EQ(Param(form, "Name"), QStringLiteral("Александр"));
    EXPECT_EQ(Param(form, "Ot"), fio.section(u' ', 2)) << "the patronymic of the cut name";
    EXPECT_EQ(Title(form, "sex").toInt(), 1);
    EXPECT_EQ(Title(form, "shifr").toString(), QStringLiteral("21"));
    EXPECT_EQ(Title(form, "countrycode").toString(), QStringLiteral("643"));
    EXPECT_EQ(Title(form, "basicinc").toString(), QStringLiteral("1 234 567.89"));
    EXPECT_EQ(Title(form, "taxcalc").toString(), QStringLiteral("160 494"));
    EXPECT_EQ(Title(form, "tax").toString(), QStringLiteral("160 494.5"));
    EXPECT_EQ(Title(form, "taxsend").toString(), QString());
    EXPECT_EQ(Title(form, "datereg").toString(), QStringLiteral("03.02.2027"));
    EXPECT_EQ(Title(form, "dateregmonth").toInt(), 2);
    EXPECT_EQ(Param(form, "SenderFIO"), QStringLiteral("/ Сидорова Мария Ивановна /"));
    EXPECT_EQ(Param(form, "OKATO"), QStringLiteral("45382000"));
    // The form is built again after the update, since the earlier one keeps the values it was
    // built with.
    Exec(QStringLiteral("UPDATE IncDocs SET Sex=2 WHERE DocKey=%1").arg(doc_));
    EXPECT_EQ(Title(BuildNdfl2Form(TNdfl2Edition::Y2015, doc_, pars_), "sex").toInt(), 2);
    // The country comes from the parameters passed in, not from the certificate: the same doc_ now
    // prints 112 instead of 643.
    TIncSqlTStrings other;
    other.SetValue(kParCountry, QStringLiteral("112"));
    EXPECT_EQ(Title(BuildNdfl2Form(TNdfl2Edition::Y2015, doc_, other), "countrycode").toString(),
              QStringLiteral("112"));
}

TEST_F(Ndfl2FormTest, the_older_editions_leave_out_their_parameters_and_columns)
{
    struct Case {
        TNdfl2Edition edition;
        QStringList params;
        bool taxSend;
    };
    for (const Case& c : {Case{TNdfl2Edition::Ndfl2, {"GniCode", "SenderFIO", "SenderPost"}, false},
                          Case{TNdfl2Edition::Y2006, {"GniCode", "OKATO", "SenderFIO"}, false},
                          Case{TNdfl2Edition::Y2010, {"GniCode", "OKATO", "SenderFIO"}, true},
                          Case{TNdfl2Edition::Y2013, {"GniCode", "OKATO", "SenderFIO"}, true},
                          Case{TNdfl2Edition::Y2015,
                               {"GniCode", "OKATO", "SenderPost", "SenderFIO", "Family", "Name", "Ot", "ESV"},
                               true}}) {
        const TNdfl2Form form = BuildNdfl2Form(c.edition, doc_, pars_);
        QStringList names;
        for (const auto& [name, value] : form.Params)
            names << name;
        // Whole lists are compared, so a parameter that is extra, missing or out of order fails
        // the test, and the edition number tells which case it was.
        EXPECT_EQ(names, c.params) << int(c.edition);
        EXPECT_EQ(form.TitleFields.contains(QStringLiteral("taxsend")), c.taxSend) << int(c.edition);
    }
}

TEST_F(Ndfl2FormTest, the_first_use_of_an_edition_copies_the_newest_definition_before_it)
{
    EXPECT_FALSE(EnsureNdfl2Definition(TNdfl2Edition::Y2015, 5)) << "nothing to copy from";
    // Three candidates for the copy: two of the same Arm, where the later one must win, and one of
    // another Arm that must be passed over although it was added last.
    Exec(QStringLiteral("INSERT INTO XLReportHdr (Name, Arm, Template, Comm) VALUES"
                        " ('2-НДФЛ 2013', 'Davoruz', '\\x01', 'старый'), ('2-НДФЛ 2013', 'Davoruz', '\\x02', 'новый'),"
                        " ('2-НДФЛ 2013', 'Wgbk', '\\x03', 'чужой')"));
    EXPECT_TRUE(EnsureNdfl2Definition(TNdfl2Edition::Y2015, 5));
    EXPECT_FALSE(EnsureNdfl2Definition(TNdfl2Edition::Y2015, 5)) << "made once";
    EXPECT_FALSE(EnsureNdfl2Definition(TNdfl2Edition::Y2010, 5)) << "the 2010 edition makes none";
    // The aggregate joins all the rows of the new name, so a second copy would show up in the text
    // as well.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT string_agg(Arm || ':' || Comm || ':' || encode(Template, 'hex'), ',')"
                                    " FROM XLReportHdr WHERE Name='2-НДФЛ 2015'")),
              QStringLiteral("Davoruz:новый:02"));
}

} // namespace
