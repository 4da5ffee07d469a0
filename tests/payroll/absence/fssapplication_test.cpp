#include "payroll/absence/fssapplication.h"

#include "tests/payroll/paydatabase.h"

#include <QHash>

#include <gtest/gtest.h>

namespace {

// The cells of a base joined, an empty cell shown as "·".
QString Cells(const TCellParams& params, const QString& base, int count)
{
    QHash<QString, QString> byName;
    for (const auto& [name, value] : params)
        byName.insert(name, value);
    QString out;
    for (int k = 0; k < count; ++k) {
        const QString name = base + QString::number(k);
        if (!byName.contains(name))
            return QStringLiteral("<no %1>").arg(name);
        out += byName.value(name).isEmpty() ? QStringLiteral("·") : byName.value(name);
    }
    return out;
}

QString Param(const TCellParams& params, const QString& name)
{
    for (const auto& [n, value] : params)
        if (n == name)
            return value;
    return QStringLiteral("<absent>");
}

int CountOf(const TCellParams& params, const QString& base)
{
    int count = 0;
    for (const auto& [name, value] : params) {
        Q_UNUSED(value);
        bool digits = false;
        name.mid(base.size()).toInt(&digits);
        count += name.startsWith(base) && digits ? 1 : 0;
    }
    return count;
}

struct CellCase {
    const char* value;
    int cells;
    const char* left;
    const char* right;
};

} // namespace

// One character a cell: a short value leaves the rest empty (after it, or
// before it when aligned right); a long one keeps its first cells (left) or
// its last (right).
TEST(FssApplicationCells, values_are_spread_one_character_a_cell_and_cut_at_the_form)
{
    const CellCase cases[] = {
        {"abc", 5, "abc··", "··abc"},
        {"abcdef", 4, "abcd", "cdef"},
        {"", 3, "···", "···"},
        {"Щук", 3, "Щук", "Щук"},
        // An account of 22 characters keeps its first 20 in the form.
        {"4081781000000000000199", 20, "40817810000000000001", "81781000000000000199"},
    };
    for (const CellCase& c : cases) {
        TCellParams left, right;
        AddCellParams(left, QStringLiteral("L"), QString::fromUtf8(c.value), c.cells);
        AddRightCellParams(right, QStringLiteral("R"), QString::fromUtf8(c.value), c.cells);
        EXPECT_EQ(Cells(left, QStringLiteral("L"), c.cells), QString::fromUtf8(c.left)) << c.value;
        EXPECT_EQ(Cells(right, QStringLiteral("R"), c.cells), QString::fromUtf8(c.right)) << c.value;
        EXPECT_EQ(left.size(), c.cells);
        EXPECT_EQ(right.size(), c.cells);
    }
}

namespace {

// Three registry records of March 2024: a child-care benefit of Иванова
// (kind 4, her own, paid to a bank account), a maternity
// benefit taken over from a pregnancy certificate paid to a recipient of
// Петров's card in cash (kind 2, his card without a passport), and a record
// of a person without a tax card of 2024.
class FssApplicationTest : public PayrollDatabaseTest {
protected:
    void SetUp() override
    {
        PayrollDatabaseTest::SetUp();
        Exec(QStringLiteral(
            "INSERT INTO LwKlAdr (Id, Type, GNINMB, Name, Code) VALUES"
            " ('00000000-0000-0000-0000-000000000001', 1, '41', 'Камчатский край', '4100000000000');"
            "INSERT INTO IncCards (iYear, MainSpr, MainCode, iFamily, iName, iPatronymic, Inn, StNom, BirthDay,"
            " DocNum, DocDate, DocDistr, Ind, RegCode, Rajon, City, NasPunkt, Street, BldNum, KorpNum, AprNum,"
            " Phone) VALUES"
            " (2024, 1, 100, 'О''Брайен \\ ; --', 'Анна', 'Сергеевна', '771234567890', '123-456-789 01',"
            "  DATE '1990-05-15', ' 30 01 123456 ', DATE '2010-06-01', 'ОВД \"Центр\"', '683000', '41', '',"
            "  'Петропавловск', '-Камчатский', 'Ленина', '5', 'А', '12', '(4152) 21-33-44'),"
            " (2024, 1, 200, 'Петров', 'Иван', NULL, '772000000001', '987-654-321 00', DATE '1985-01-31',"
            "  NULL, DATE '2005-02-01', NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, '21-33-44'),"
            " (2023, 1, 300, 'Сидоров', 'Пётр', NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL,"
            "  NULL, NULL, NULL, NULL, NULL, NULL);"
            "INSERT INTO ZpReeFss (Id, MainSpr, MainCode, CalcMY, Status, Doc_Type, Doc_Dt1, Ln_Code, Ln_Date,"
            " Owner_Flag, Payment_Type, Account_Name, Account, Account_Bic, Base_Avg_Sal, Role_Wage,"
            " Base_Calc_Days, REF_TYPE, REF_24_NO, REF_24_DT, CERT_BR, CERT_NO, O_CERT_DT, O_CERT_NO,"
            " Year_Change_Flag, Year1_Old, Year1, Year2_Old, Year2, Calc_Method, Calc_Mh_Period_Start,"
            " Calc_Mh_Period_Finish, HOLID_ORD_DT, HOLID_ORD_NO, HOLID_DT_ST, HOLID_DT_FN, Ref_NPay_Mother_Dt,"
            " Ref_NPay_Mother_No, OTHER_CHILD_FLAG_BR, Pregn12W_Flag, REF_12WEEK_NO, REF_12WEEK_DT) VALUES"
            " (1, 1, 100, DATE '2024-03-01', 0, 4, DATE '2024-03-20', '900000000001', DATE '2024-03-01', 1, 1,"
            "  'ПАО \"Банк\"', '40817810000000000001', '044525225', 1234.56, 0, 730, 25, 'Р-24',"
            "  DATE '2024-02-05', DATE '2024-02-01', 'I-МЮ № 123 456', DATE '2020-07-07', ' II-МЮ 7 ', 1, 2019,"
            "  2022, 2020, 2023, 0, DATE '2024-02-10', DATE '2024-03-31', DATE '2024-02-09', '15-к',"
            "  DATE '2024-02-10', DATE '2025-08-01', DATE '2024-02-20', 'М-1', 1, 0, NULL, NULL),"
            " (2, 1, 200, DATE '2024-03-01', 1, 2, NULL, '900000000002', DATE '2024-03-02', 0, 0, NULL, NULL,"
            "  NULL, 0, 123.4567, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, 0, NULL, NULL, NULL, NULL, 1,"
            "  NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, 0, 1, '12Н', DATE '2023-10-01'),"
            " (3, 1, 300, DATE '2024-03-01', 0, 1, DATE '2024-03-20', '900000000003', NULL, 1, 1, NULL, NULL,"
            "  NULL, 0, 0, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, 0, NULL, NULL, NULL, NULL, 1, NULL,"
            "  NULL, NULL, NULL, NULL, NULL, NULL, NULL, 0, 0, NULL, NULL);"
            "UPDATE ZpReeFss SET SurName2='Петрова', Name2='Мария', Patronimic2='Ивановна' WHERE Id=2"));
    }
    TFssApplicationOrg org{QStringLiteral("Государственное учреждение - региональное отделение Фонда социального"
                                          " страхования"),
                           QStringLiteral("ГБУЗ \"Больница\" О'Нил")};
};

} // namespace

// Иванова's own application: her card's name and passport, the region of the
// classifier, the phone's digits, the account of 20 digits filling its cells, the average
// in kopecks at the right, the child-care documents and the fund's office
// over the lines of 27 cells.
TEST_F(FssApplicationTest, the_own_benefit_fills_the_form_from_the_record_and_the_tax_card)
{
    const TFssApplication app = BuildFssApplication(1, org);
    ASSERT_TRUE(app.Found);
    ASSERT_TRUE(app.HasCard);
    const TCellParams& p = app.Params;
    const auto cells = [&p](const char* base, int count) { return Cells(p, QString::fromLatin1(base), count); };
    const auto pad = [](const QString& text, int count) { return text + QString(count - text.size(), QChar(0xB7)); };
    EXPECT_EQ(cells("Fss1", 27), QStringLiteral("Государственное учреждение "));
    EXPECT_EQ(cells("Fss2", 27), QStringLiteral("- региональное отделение Фо"));
    EXPECT_EQ(cells("Fss3", 27), QStringLiteral("нда социального страхования"));
    EXPECT_EQ(cells("Fss4", 27), QString(27, QChar(0xB7)));
    EXPECT_EQ(cells("Family", 27), pad(QStringLiteral("О'Брайен \\ ; --"), 27));
    EXPECT_EQ(cells("iFamily", 36), pad(QStringLiteral("О'Брайен \\ ; --"), 36));
    EXPECT_EQ(Param(p, QStringLiteral("Doc_Type")), QStringLiteral("4"));
    EXPECT_EQ(Param(p, QStringLiteral("IsBank")), QStringLiteral("X"));
    EXPECT_EQ(Param(p, QStringLiteral("IsKass")), QString());
    EXPECT_EQ(cells("Bank", 10), QStringLiteral("ПАО \"Банк\""));
    EXPECT_EQ(cells("Acc", 20), QStringLiteral("40817810000000000001"));
    EXPECT_EQ(cells("Bic", 9), QStringLiteral("044525225"));
    EXPECT_EQ(cells("BirthDay", 8), QStringLiteral("15051990"));
    EXPECT_EQ(cells("Pasp", 11), QStringLiteral("X3001123456"));
    EXPECT_EQ(cells("DatePasp", 8), QStringLiteral("01062010"));
    EXPECT_EQ(cells("Region", 17), pad(QStringLiteral("Камчатский край"), 17));
    EXPECT_EQ(cells("City", 34), pad(QStringLiteral("Петропавловск-Камчатский"), 34));
    EXPECT_EQ(cells("Phone", 10), QStringLiteral("4152213344"));
    EXPECT_EQ(cells("Avg", 10), QStringLiteral("····123456"));
    EXPECT_EQ(cells("Role_Wage", 9), QString(9, QChar(0xB7)));
    EXPECT_EQ(cells("md", 3), QStringLiteral("730"));
    EXPECT_EQ(cells("Ln", 12), QStringLiteral("900000000001"));
    EXPECT_EQ(cells("LnDate", 6), QStringLiteral("010324"));
    EXPECT_EQ(cells("LnBerem", 12), QString(12, QChar(0xB7)));
    EXPECT_EQ(cells("REF_24_", 19), pad(QStringLiteral(" X 050224Р-24"), 19));
    EXPECT_EQ(cells("BR", 21), pad(QStringLiteral("01022024IМЮ123456"), 21));
    EXPECT_EQ(cells("OBR", 20), pad(QStringLiteral("07072020II-МЮ 7"), 20));
    EXPECT_EQ(cells("BRU", 21), QString(21, QChar(0xB7)));
    EXPECT_EQ(CountOf(p, QStringLiteral("OBRU")), 19);
    EXPECT_EQ(cells("OTHER_CHILD_FLAG_BR", 1), QStringLiteral("X"));
    EXPECT_EQ(cells("OTHER_CHILD_FLAG_DT", 1), QStringLiteral("·"));
    EXPECT_EQ(cells("Snils", 11), QStringLiteral("12345678901"));
    EXPECT_EQ(cells("God", 9), QStringLiteral("X19222023"));
    EXPECT_EQ(cells("Calc_Method", 1), QStringLiteral("X"));
    EXPECT_EQ(cells("Mh", 12), QStringLiteral("100224310324"));
    EXPECT_EQ(cells("HOLID_ORD", 16), pad(QStringLiteral("09022415-к"), 16));
    EXPECT_EQ(cells("HOLID_DT", 12), QStringLiteral("100224010825"));
    EXPECT_EQ(cells("Firm", 82), pad(QStringLiteral("XГБУЗ \"Больница\" О'Нил"), 82));
    EXPECT_EQ(cells("Doc_Dt1", 6), QStringLiteral("200324"));
    // Only the mother's certificate: it stands in the father's cells, marked second.
    EXPECT_EQ(cells("NPay_Father", 20), pad(QStringLiteral(" X 200224М-1"), 20));
    EXPECT_EQ(cells("NPay_Mother", 17), QString(17, QChar(0xB7)));
}

// A maternity benefit to another recipient in cash: the recipient's names,
// the taken-over certificate in its own cells, a card without a passport
// still marked "X", a short phone at the right, an empty submission date left
// empty, kopecks rounded, and the form's 19 cells of the other child's
// certificate.
TEST_F(FssApplicationTest, the_recipients_maternity_benefit_and_missing_values)
{
    const TFssApplication app = BuildFssApplication(2, org);
    ASSERT_TRUE(app.HasCard);
    const TCellParams& p = app.Params;
    const auto cells = [&p](const char* base, int count) { return Cells(p, QString::fromLatin1(base), count); };
    const auto pad = [](const QString& text, int count) { return text + QString(count - text.size(), QChar(0xB7)); };
    EXPECT_EQ(cells("Family", 27), pad(QStringLiteral("Петрова"), 27));
    EXPECT_EQ(cells("Otc", 27), pad(QStringLiteral("Ивановна"), 27));
    EXPECT_EQ(cells("iFamily", 36), pad(QStringLiteral("Петров"), 36));
    EXPECT_EQ(Param(p, QStringLiteral("IsBank")), QString());
    EXPECT_EQ(Param(p, QStringLiteral("IsKass")), QStringLiteral("X"));
    EXPECT_EQ(cells("Pasp", 11), pad(QStringLiteral("X"), 11));
    EXPECT_EQ(cells("DatePasp", 8), QString(8, QChar(0xB7)));
    EXPECT_EQ(cells("Phone", 10), QStringLiteral("····213344"));
    EXPECT_EQ(cells("LnBerem", 12), QStringLiteral("900000000002"));
    EXPECT_EQ(cells("LnDateBerem", 6), QStringLiteral("020324"));
    EXPECT_EQ(cells("Ln", 12), QString(12, QChar(0xB7)));
    EXPECT_EQ(cells("Spr12", 11), pad(QStringLiteral("12Н"), 11));
    EXPECT_EQ(cells("SprDate12", 6), QStringLiteral("011023"));
    EXPECT_EQ(cells("Avg", 10), QString(10, QChar(0xB7)));
    EXPECT_EQ(cells("Role_Wage", 9), QStringLiteral("····12346"));
    EXPECT_EQ(cells("md", 3), QStringLiteral("···"));
    EXPECT_EQ(cells("Calc_Method", 1), QStringLiteral("·"));
    EXPECT_EQ(cells("God", 9), QString(9, QChar(0xB7)));
    EXPECT_EQ(cells("Doc_Dt1", 6), QStringLiteral("······"));
    EXPECT_EQ(cells("REF_24_", 19), QString(19, QChar(0xB7)));
    EXPECT_EQ(CountOf(p, QStringLiteral("OBRU")), 19);
    EXPECT_EQ(cells("Firm", 2), QStringLiteral("XГ"));
}

// A person without a tax card of the record's year gets no form; the clerk
// is told why.
TEST_F(FssApplicationTest, without_a_tax_card_nothing_is_filled_and_the_clerk_is_told)
{
    const TFssApplication app = BuildFssApplication(3, org);
    EXPECT_TRUE(app.Found);
    EXPECT_FALSE(app.HasCard);
    EXPECT_EQ(app.Year, 2024);
    EXPECT_EQ(CountOf(app.Params, QStringLiteral("Family")), 0);
    EXPECT_EQ(FssApplicationNoCardMessage(app.Year), QStringLiteral("Нет налоговой карточки работника за 2024 год"));
    EXPECT_FALSE(BuildFssApplication(99, org).Found);
}
