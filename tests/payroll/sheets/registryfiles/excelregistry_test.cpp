/*
 * Checks the data gathered for two Excel forms of a registry, without opening a workbook.
 * RegistryExcelData and AlfaBankData both return a TRegistryWorkbookData: named parameters for the
 * heading, and rows whose cells are found by the position of their name in Fields. The fixture
 * ties the same lines to sheets in two ways, by the line's own VedCode and through a link table,
 * and the bool argument of RegistryExcelData chooses which is read. The name of the additional
 * file is built from plain values and tested without a database.
 */
#include "payroll/sheets/registryfiles/excelregistry.h"

#include "platform/exception.h"
#include "platform/variant.h"
#include "tests/payroll/sheets/registryfiles/registryfixture.h"

namespace {

class ExcelRegistryData : public RegistryFixture {
protected:
    void SetUp() override
    {
        RegistryFixture::SetUp();
        // Иванов's line was paid from sheet "5а", Сидоров's from "6" and,
        // through the link table, from "5а" as well.
        Exec(QStringLiteral("INSERT INTO LSHPVed (VedKey, VedNum) VALUES (5, '5а'), (6, '6');"
                            "UPDATE ZpBankExportLst SET VedCode = 5 WHERE EmpCode = 1;"
                            "UPDATE ZpBankExportLst SET VedCode = 6 WHERE EmpCode = 3;"
                            "INSERT INTO SvBExpLstVed (LstCode, VedCode, BankSum)"
                            " SELECT Id, 5, 1500 FROM ZpBankExportLst WHERE EmpCode = 1 UNION ALL"
                            " SELECT Id, 6, 200 FROM ZpBankExportLst WHERE EmpCode = 3 UNION ALL"
                            " SELECT Id, 5, 50.5 FROM ZpBankExportLst WHERE EmpCode = 3"));
    }
    PgConnection& Connection() { return database_.Connection(); }

    // The column of the rows by field name, as texts (numbers as numbers).
    static QStringList Column(const TRegistryWorkbookData& data, const QString& field)
    {
        const int c = int(data.Fields.indexOf(field));
        // An expectation does not end the function. With c at -1, value() below returns an empty
        // variant for each row, so a missing field is reported and does not crash the test.
        EXPECT_GE(c, 0) << field.toStdString() << " in " << data.Fields.join(u',').toStdString();
        QStringList values;
        for (const QVariantList& row : data.Rows) {
            const QVariant v = row.value(c);
            // A null becomes "-" so that it can be told from an empty text, a difference the link
            // mode test depends on. Currency goes through a number to lose its trailing zeros:
            // 250.5000 reads "250.5".
            values << (VarIsEmptyOrNull(v)     ? QStringLiteral("-")
                       : VarHolds<Currency>(v) ? QString::number(VarToNumber(v))
                                               : v.toString());
        }
        return values;
    }

    // The month to print, then post and name of the first signature and of the second. The order
    // has to follow the fields of TRegistryExcelChoice, since the values are given by position.
    TRegistryExcelChoice Choice() const
    {
        return {TDateTime::FromDate(2012, 2, 1), QStringLiteral("Директор"), kNasty,
                QStringLiteral("Главный бухгалтер"), QStringLiteral("Сидорова А.А.")};
    }

    // A quote, a backslash, a semicolon and SQL comment dashes, which have to reach the form
    // unchanged, along with a letter outside ASCII.
    const QString kNasty = QStringLiteral("О'Брайен \\ ; -- Ё");
};

TEST_F(ExcelRegistryData, the_registry_for_crediting_carries_its_total_month_signatures_and_lines)
{
    // false reads one sheet per line, from its own VedCode; the last argument is the sort order of
    // the lines.
    const TRegistryWorkbookData data =
        RegistryExcelData(Connection(), kRegistry, Choice(), false, QStringLiteral("emp.FIO DESC"));
    EXPECT_EQ(data.Param(QStringLiteral("regnum")).toString(), QStringLiteral("7"));
    EXPECT_EQ(data.Param(QStringLiteral("RegDate")).toString(), QStringLiteral("05 марта 2012г."));
    // 1500 + 300 + 250.5; the line without an account counts towards the total.
    EXPECT_DOUBLE_EQ(VarToNumber(data.Param(QStringLiteral("ItogSum"))), 2050.5);
    // The month comes from the choice passed in, not from the date of the registry, which is in
    // March.
    EXPECT_EQ(data.Param(QStringLiteral("Period")).toString(), QStringLiteral("Февраль 2012"));
    EXPECT_EQ(data.Param(QStringLiteral("Dol1")).toString(), QStringLiteral("Директор"));
    EXPECT_EQ(data.Param(QStringLiteral("Signat1")).toString(), kNasty);
    EXPECT_EQ(data.Param(QStringLiteral("Dol2")).toString(), QStringLiteral("Главный бухгалтер"));
    EXPECT_EQ(data.Param(QStringLiteral("Signat2")).toString(), QStringLiteral("Сидорова А.А."));
    // In the order of the lines list (here by name, backwards); a line of
    // no sheet has none; the employee without an account is there too.
    EXPECT_EQ(Column(data, QStringLiteral("FIO")),
              (QStringList{QStringLiteral("Сидоров Сидор Сидорович"), QStringLiteral("Петров Петр Петрович"),
                           QStringLiteral("Иванов Иван Иванович")}));
    EXPECT_EQ(Column(data, QStringLiteral("TabNum")),
              (QStringList{QStringLiteral("31"), QStringLiteral("3"), QStringLiteral("12")}));
    EXPECT_EQ(
        Column(data, QStringLiteral("Account")),
        (QStringList{QStringLiteral("4081781000000002"), QStringLiteral("-"), QStringLiteral("4081781000000001")}));
    EXPECT_EQ(Column(data, QStringLiteral("BankSum")),
              (QStringList{QStringLiteral("250.5"), QStringLiteral("300"), QStringLiteral("1500")}));
    // The first line is linked to two sheets, but only "6" shows, because in this mode the link
    // table is not consulted.
    EXPECT_EQ(Column(data, QStringLiteral("VedNum")),
              (QStringList{QStringLiteral("6"), QStringLiteral("-"), QStringLiteral("5а")}));
    EXPECT_EQ(Column(data, QStringLiteral("VedKey")),
              (QStringList{QStringLiteral("6"), QStringLiteral("-"), QStringLiteral("5")}));
    EXPECT_EQ(Column(data, QStringLiteral("VedCode")),
              (QStringList{QStringLiteral("6"), QStringLiteral("-"), QStringLiteral("5")}));
    EXPECT_EQ(Column(data, QStringLiteral("EmpCode")),
              (QStringList{QStringLiteral("3"), QStringLiteral("2"), QStringLiteral("1")}));
    EXPECT_TRUE(data.Fields.contains(QStringLiteral("id")));
}

TEST_F(ExcelRegistryData, in_link_mode_a_line_names_and_counts_all_its_sheets)
{
    // true reads the sheets from the link table; no sort order is given.
    const TRegistryWorkbookData data = RegistryExcelData(Connection(), kRegistry, Choice(), true, QString());
    EXPECT_EQ(Column(data, QStringLiteral("FIO")).first(), QStringLiteral("Иванов Иван Иванович"));
    // A line without sheets gives an empty text here, not the null ("-") of the other mode, while
    // the line paid from two sheets lists both.
    EXPECT_EQ(Column(data, QStringLiteral("VedNum")),
              (QStringList{QStringLiteral("5а"), QString(), QStringLiteral("5а, 6")}));
    // The same field name carries something else in this mode: the number of sheets of the line,
    // not the key of one.
    EXPECT_EQ(Column(data, QStringLiteral("VedKey")),
              (QStringList{QStringLiteral("1"), QStringLiteral("0"), QStringLiteral("2")}));
    // A line may have several sheets, so there is no single code to give and the field is absent;
    // whoever reads these rows cannot count on it.
    EXPECT_FALSE(data.Fields.contains(QStringLiteral("VedCode")));
}

TEST_F(ExcelRegistryData, an_unknown_registry_is_said_so)
{
    // A registry that does not exist raises an exception, so an empty form is not mistaken for a
    // registry without lines.
    EXPECT_THROW(RegistryExcelData(Connection(), 99, Choice(), false, QString()), Exception);
    EXPECT_THROW(AlfaBankData(Connection(), 99, TOrgRequisites(), TDateTime()), Exception);
}

TEST_F(ExcelRegistryData, the_bank_form_numbers_every_line_and_sums_them_in_words)
{
    TOrgRequisites org;
    org.Name = QStringLiteral("МБОУ \"Школа № 5\" ' ; --");
    org.Inn = QStringLiteral("7701234567");
    org.Account = QStringLiteral("40702810000000000001");
    const TRegistryWorkbookData data = AlfaBankData(Connection(), kRegistry, org, TDateTime::FromDate(2012, 3, 7));
    // Each date appears both in digits and with the month in words. LstCount is 3 because the line
    // without an account is counted as well.
    const QList<QPair<const char*, QString>> texts{
        {"RegNum", QStringLiteral("7")},
        {"RegDate", QStringLiteral("05.03.2012")},
        {"RegDateStr", QStringLiteral("05 марта 2012г.")},
        {"CliName", org.Name},
        {"CliINN", org.Inn},
        {"CliAccount", org.Account},
        {"PPNum", QStringLiteral("118")},
        {"PPDate", QStringLiteral("06.03.2012")},
        {"PPDateStr", QStringLiteral("06 марта 2012г.")},
        {"BnkRegNum", QStringLiteral("Д-15")},
        {"BnkRegDate", QStringLiteral("20.01.2011")},
        {"BnkRegDateStr", QStringLiteral("20 января 2011г.")},
        {"SumAllStr", QStringLiteral("Две тысячи пятьдесят рублей 50 копеек")},
        {"LstCount", QStringLiteral("3")},
    };
    for (const auto& [name, text] : texts)
        EXPECT_EQ(data.Param(QString::fromLatin1(name)).toString(), text) << name;
    // Unlike the parameters compared as text above, the current date stays a date value.
    EXPECT_TRUE(VarIsDate(data.Param(QStringLiteral("CurDate"))));
    EXPECT_EQ(VarToDateTime(data.Param(QStringLiteral("CurDate"))).ToQDate(), QDate(2012, 3, 7));
    // The name SumAll is used twice: as a parameter it is the total of the registry, as a field
    // the amount of one line.
    EXPECT_DOUBLE_EQ(VarToNumber(data.Param(QStringLiteral("SumAll"))), 2050.5);
    // By personnel number as text, then name: "12", "3", "31".
    EXPECT_EQ(data.Fields, (QStringList{QStringLiteral("Num"), QStringLiteral("SumAll"), QStringLiteral("FIO"),
                                        QStringLiteral("Account")}));
    // Numbers follow the final order of the rows, starting from 1, and have nothing to do with
    // line or personnel numbers.
    EXPECT_EQ(Column(data, QStringLiteral("Num")),
              (QStringList{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")}));
    EXPECT_EQ(Column(data, QStringLiteral("FIO")),
              (QStringList{QStringLiteral("Иванов Иван Иванович"), QStringLiteral("Петров Петр Петрович"),
                           QStringLiteral("Сидоров Сидор Сидорович")}));
    EXPECT_EQ(Column(data, QStringLiteral("SumAll")),
              (QStringList{QStringLiteral("1500"), QStringLiteral("300"), QStringLiteral("250.5")}));
}

TEST_F(ExcelRegistryData, the_bank_form_of_a_registry_without_payment_order_leaves_its_dates_empty)
{
    Exec(QStringLiteral("UPDATE ZpBankExportHdr SET PPNum = NULL, PPDate = NULL WHERE Id = 7"));
    const TRegistryWorkbookData data = AlfaBankData(Connection(), kRegistry, TOrgRequisites(), TDateTime());
    EXPECT_EQ(data.Param(QStringLiteral("PPNum")).toString(), QString());
    // A null date must give an empty text and not a formatted zero date.
    EXPECT_EQ(data.Param(QStringLiteral("PPDate")).toString(), QString());
    EXPECT_EQ(data.Param(QStringLiteral("PPDateStr")).toString(), QString());
    // A default TDateTime stands for no date and comes out as an empty value.
    EXPECT_TRUE(VarIsEmptyOrNull(data.Param(QStringLiteral("CurDate"))));
}

TEST(ExcelRegistryFiles, the_additional_file_is_named_by_the_short_name_date_and_number)
{
    // The date is written as day, month and year with two digits each: 5 March 2012 is 050312. A
    // missing part takes its separator along, so an empty name leaves no leading "_". Blanks and
    // slashes each become "_", which turns "7 / 2" into "7___2", but outer blanks are trimmed
    // first, so " 7 " gives plain "7".
    const struct {
        const char* shortName;
        TDateTime date;
        const char* number;
        const char* file;
    } cases[] = {
        {"Школа искусств", TDateTime::FromDate(2012, 3, 5), "15", "Школа_искусств_050312-15.xlsx"},
        {"МБОУ\\СОШ/5", TDateTime::FromDate(2012, 3, 5), " 7 ", "МБОУ_СОШ_5_050312-7.xlsx"},
        {"", TDateTime::FromDate(2012, 3, 5), "15", "050312-15.xlsx"},
        {"Школа", TDateTime(), "15", "Школа-15.xlsx"},
        {"Школа", TDateTime::FromDate(2012, 3, 5), "", "Школа_050312.xlsx"},
        {"Школа", TDateTime::FromDate(2012, 3, 5), "7 / 2", "Школа_050312-7___2.xlsx"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AlfaAdditionalFileName(QString::fromUtf8(c.shortName), c.date, QString::fromUtf8(c.number),
                                         QStringLiteral("xlsx")),
                  QString::fromUtf8(c.file))
            << c.shortName;
}

} // namespace
