#include "payroll/absence/reefss.h"

#include "libmain/records/fldrec.h"
#include "payroll/refs/zptablerecs.h"
#include "tests/payroll/absence/sumfoboldata.h"

#include <gtest/gtest.h>

#include <memory>
#include <tuple>

TEST(ReeFssNames, name_each_known_code_and_nothing_else)
{
    struct Case {
        int code;
        const char16_t* kind;
        const char16_t* status;
    };
    for (const Case& c : {Case{0, u"НЕ ВЫБРАНО", u"Черновик"}, Case{1, u"Нетрудоспособность", u"Экспортирован"},
                          Case{2, u"Беременность и роды", u"Возврат"}, Case{3, u"Ранние сроки беременности", u""},
                          Case{7, u"Погребение", u""}, Case{11, u"", u""}, Case{13, u"Доп. Расходы Страхователя", u""},
                          Case{76, u"Возмещение Страхователю Погребения", u""}, Case{-1, u"", u""}}) {
        EXPECT_EQ(BenefitKindName(c.code), QString::fromUtf16(c.kind)) << c.code;
        EXPECT_EQ(ReeStatusName(c.code), QString::fromUtf16(c.status)) << c.code;
    }
}

// Each list is "<text>;<code>", text codes with their leading zeros, the
// code being the number before the point.
TEST(ReeFssNames, the_drop_down_lists_carry_their_codes)
{
    struct Case {
        TReeFssList list;
        int size;
        const char16_t* first;
        const char16_t* sample;
    };
    const Case cases[] = {
        {TReeFssList::BenefitKind, 13, u"НЕ ВЫБРАНО;0", u"Возмещение Страхователю Погребения;76"},
        {TReeFssList::Status, 3, u"Черновик;0", u"Возврат;2"},
        {TReeFssList::CalcCondition, 10, u"НЕ ВЫБРАНО;0", u"51.неполное рабочее время;51"},
        {TReeFssList::RecalcReason, 8, u"НЕ ВЫБРАНО;0", u"7.Иное (указать на обороте справки);7"},
        {TReeFssList::Reason, 16, u"НЕ ВЫБРАНО;0", u"09.уход за больным членом семьи;09"},
        {TReeFssList::Treatment, 6, u"НЕ ВЫБРАНО;0", u"020.дополнительный отпуск по беременности и родам;020"},
        {TReeFssList::Relation, 6, u"НЕ ВЫБРАНО;0", u"40.опекун;40"},
        {TReeFssList::MseResult, 8, u"НЕ ВЫБРАНО;0", u"37.долечивание;37"},
        {TReeFssList::RefType, 3, u"24. Справка о рождении ребенка, выданная органами ЗАГСа форма 24 ;24",
         u"26. Справка о рождении ребенка, выданная органами ЗАГСа форма 26 ;26"},
        {TReeFssList::Owner, 2, u"представитедь;0", u"заявитель;1"},
        {TReeFssList::CalcMethod, 2, u"до 2011 г.;0", u"2011 г.;1"},
        {TReeFssList::PaymentType, 2, u"почтовый перевод;0", u"банк;1"},
    };
    for (const Case& c : cases) {
        const QStringList list = ReeFssChoiceList(c.list);
        ASSERT_EQ(list.size(), c.size) << list.join(u'\n').toStdString();
        EXPECT_EQ(list.first(), QString::fromUtf16(c.first));
        EXPECT_TRUE(list.contains(QString::fromUtf16(c.sample))) << list.join(u'\n').toStdString();
    }
}

namespace {

// Registry records of person 100 (cards 1 and 2) and person 400 (card 6)
// over the certificates:
//   11 of person 100, made 01.02.2012, years 2009/2010, caps 415000 each,
//      previous employer 1000 in year 1, averages 500 and 510, lines
//      450000/100000 and 10 unworked days in year 1;
//   12 of person 100, made 01.12.2011 (before the record's year);
//   13 of person 200, made 15.01.2013, years 2011/2012, no lines;
//   14 of person 200, made 10.01.2013, years 2010/2011 (older than 13);
//   15 of person 400, made 01.03.2014, years 2012/2013, cap 0 in year 1.
// Card 1 banks with bank 1 and has an account.
class ReeFssTest : public SumFoBolDataTest {
protected:
    void SetUp() override
    {
        SumFoBolDataTest::SetUp();
        Exec(QStringLiteral(
            "INSERT INTO ZpBank (ID, Shifr, Name, BIK) VALUES (1, 'СБ', 'Сбербанк ''Центр''', '044525225');"
            "UPDATE ZpEmp SET BankId=1, Account='40817810000000000001' WHERE KeyEmp=1;"
            "INSERT INTO ZpSumFoBol (ID, MainSpr, MainCode, RegDate, cYear1, cYear2, cMSum1, cMSum2, cOtherSum1,"
            " cOtherSum2, MidSum, MidSumDeti) VALUES"
            " (11, 3, 100, DATE '2012-02-01', 2009, 2010, 415000, 415000, 1000, NULL, 500, 510),"
            " (12, 3, 100, DATE '2011-12-01', 2010, 2011, 415000, 463000, 0, 0, 1, 1),"
            " (13, 3, 200, DATE '2013-01-15', 2011, 2012, 463000, 512000, 0, 0, 600, 610),"
            " (14, 3, 200, DATE '2013-01-10', 2010, 2011, 415000, 463000, 0, 0, 2, 2),"
            " (15, 3, 400, DATE '2014-03-01', 2012, 2013, 0, 568000, 0, 0, 3, 3);"
            "INSERT INTO ZpSumFoBolLst (HdrCode, TypeCode, EmpCode, NuCode, cSum1, cSum2, NeRab1, NeRab2) VALUES"
            " (11, 0, 1, 101, 450000, 100000, NULL, NULL), (11, 2, 1, 400, NULL, NULL, 10, NULL),"
            " (15, 0, 6, 101, 100, 200, NULL, NULL)"));
    }
    // A record of the employee card in the month, as the registry adds it.
    std::unique_ptr<TZpReeFssRec> Record(int empCode, int mainCode, int year)
    {
        auto rec = std::make_unique<TZpReeFssRec>(QStringLiteral("PayDb"));
        TReeFssNewRow row;
        row.MainSpr = 3;
        row.MainCode = mainCode;
        row.EmpCode = empCode;
        row.CalcMY = TDateTime::FromDate(year, 3, 1);
        row.Today = TDateTime::FromDate(year, 3, 14) + 0.5;
        SetReeFssDefaults(*rec, 1, row);
        return rec;
    }
    static QString Text(TTableRec& rec, const char* names)
    {
        QStringList parts;
        for (const QString& name : QString::fromLatin1(names).split(u',')) {
            const TFldRec* field = rec.FieldByName(name);
            parts << (field->IsNull()        ? QString()
                      : field->IsFloatKind() ? field->GetAsCurrency().ToShortString()
                                             : field->GetAsText());
        }
        return parts.join(u'|');
    }
    // Every field's text, to see that nothing changed.
    static QStringList All(TTableRec& rec)
    {
        QStringList texts;
        for (int i = 0; i < rec.Count(); ++i)
            texts << rec.Field(i)->FieldName() + u'='
                         + (rec.Field(i)->IsNull() ? QStringLiteral("null") : rec.Field(i)->GetAsText());
        return texts;
    }
    TReeFssFillContext Context(bool severalBanks = false) const
    {
        TReeFssFillContext context;
        context.HasEmpAccount = true;
        context.HasSeveralBanks = severalBanks;
        context.SavedBic = QStringLiteral("040000001");
        context.SavedBankName = QStringLiteral("Банк 'Ъ' \\ ; -- «Север»");
        return context;
    }
};

} // namespace

// A new record is an applicant's primary certificate paid through a bank, of
// the current month; a copy starts again as a draft of the current month.
TEST_F(ReeFssTest, new_records_and_copies_start_with_their_defaults)
{
    auto rec = Record(1, 100, 2024);
    EXPECT_EQ(Text(*rec,
                   "MainSpr,MainCode,EmpCode,Primary_Flag,KF_SHORT_DAY,Owner_Flag,Payment_Type,Calc_Method,KF_Reg,"
                   "FSS_Payment_Flag"),
              QStringLiteral("3|100|1|1|1|1|1|1|120|1"));
    EXPECT_EQ(rec->FieldByName(QStringLiteral("CalcMY"))->GetAsDateTime(), TDateTime::FromDate(2024, 3, 1));
    EXPECT_EQ(rec->FieldByName(QStringLiteral("Doc_Dt1"))->GetAsDateTime(), TDateTime::FromDate(2024, 3, 14));

    Exec(QStringLiteral("INSERT INTO ZpReeFss (Id, MainSpr, MainCode, EmpCode, CalcMY, Status, ReeXml_No, CauBad,"
                        " Doc_Type, Ln_Code, FSS_Payment_Flag, KF_Reg) VALUES (5, 3, 100, 1, DATE '2024-02-01', 2,"
                        " '7707-2024-1', 'ошибка 12', 1, '900000000001', 0, '115')"));
    TZpReeFssRec copy(QStringLiteral("PayDb"));
    ASSERT_TRUE(copy.ReadByKey(5));
    TReeFssNewRow row;
    row.CalcMY = TDateTime::FromDate(2024, 3, 1);
    row.Today = TDateTime::FromDate(2024, 3, 20);
    SetReeFssDefaults(copy, 8, row);
    EXPECT_EQ(Text(copy, "Status,ReeXml_No,CauBad,FSS_Payment_Flag,Doc_Type,Ln_Code,KF_Reg,EmpCode"),
              QStringLiteral("0|||1|1|900000000001|115|1"));
    EXPECT_TRUE(copy.FieldByName(QStringLiteral("ReeXml_No"))->IsNull());
    EXPECT_EQ(copy.FieldByName(QStringLiteral("CalcMY"))->GetAsDateTime(), TDateTime::FromDate(2024, 3, 1));
    EXPECT_EQ(copy.FieldByName(QStringLiteral("Doc_Dt1"))->GetAsDateTime(), TDateTime::FromDate(2024, 3, 20));
}

// The earnings basis from the newest certificate of the record's year: the
// years and the replaced ones, each year's earnings with the previous
// employer's, the average (maternity kinds: the maternity average and the
// days), the average earnings with each year capped.
TEST_F(ReeFssTest, the_benefit_kind_fills_the_earnings_basis_from_the_newest_certificate)
{
    struct Case {
        int emp, mainCode, year, kind;
        const char* expected; // Year1..Old years|sums|daily|days|average
    };
    const char* columns = "Year1,Year2,Year_Change_Flag,Year1_Old,Year2_Old,Base_Sum1,Base_Sum2,BASE_AVG_DAILY_SAL,"
                          "Base_Calc_Days,Base_Avg_Sal";
    const Case cases[] = {
        // 2009 is more than two years before 2012: the years were replaced.
        {1, 100, 2012, 1, "2009|2010|1|2010|2011|451000|100000|500|0|515000"},
        // The maternity kinds take the maternity average and count the days.
        {1, 100, 2012, 2, "2009|2010|1|2010|2011|451000|100000|510|720|515000"},
        // 2011/2012 in 2013: not replaced; 365 + 366 days; no lines, nothing
        // earned. The other kinds leave the days as they were.
        {3, 200, 2013, 4, "2011|2012||||0|0|610|731|0"},
        {3, 200, 2013, 3, "2011|2012||||0|0|600|0|0"},
        // A cap of 0 counts 0 for its year.
        {6, 400, 2014, 5, "2012|2013||||100|200|3|731|200"},
    };
    for (const Case& c : cases) {
        auto rec = Record(c.emp, c.mainCode, c.year);
        EXPECT_EQ(ChooseReeFssBenefitKind(*rec, c.kind, Context()), QString()) << c.year << " " << c.kind;
        EXPECT_EQ(Text(*rec, columns), QString::fromLatin1(c.expected)) << c.year << " " << c.kind;
        EXPECT_EQ(rec->FieldByName(QStringLiteral("Doc_Type"))->GetAsInteger(), c.kind);
    }
}

// The dismissal date, the account and the bank: the employee's own bank where
// the database has several, else the last bank typed on a record.
TEST_F(ReeFssTest, the_employee_gives_the_dismissal_date_account_and_bank)
{
    Exec(QStringLiteral("UPDATE ZpEmp SET EndDate=DATE '2012-06-30' WHERE KeyEmp=1"));
    auto rec = Record(1, 100, 2012);
    EXPECT_TRUE(FillReeFssFromEmployee(*rec, Context(true)));
    EXPECT_EQ(rec->FieldByName(QStringLiteral("Work_Contract_Finish_Dt"))->GetAsDateTime(),
              TDateTime::FromDate(2012, 6, 30));
    EXPECT_EQ(Text(*rec, "Account,BankId,Account_Bic,Account_Name"),
              QStringLiteral("40817810000000000001|1|044525225|Сбербанк 'Центр'"));

    auto one = Record(1, 100, 2012);
    EXPECT_TRUE(FillReeFssFromEmployee(*one, Context(false)));
    EXPECT_EQ(Text(*one, "Account_Bic,Account_Name"), QStringLiteral("040000001|Банк 'Ъ' \\ ; -- «Север»"));
    // The texts reach the row as typed.
    ASSERT_TRUE(one->Insert());
    EXPECT_EQ(Scalar(QStringLiteral("SELECT Account_Name || '|' || Account FROM ZpReeFss")),
              QStringLiteral("Банк 'Ъ' \\ ; -- «Север»|40817810000000000001"));
}

// No employee: nothing changes; no certificate of the record's year: only the
// employee's part is filled. The clerk is told either way.
TEST_F(ReeFssTest, without_employee_or_certificate_the_clerk_is_told)
{
    auto none = Record(0, 100, 2012);
    none->FieldByName(QStringLiteral("Doc_Type"))->SetAsInteger(1);
    const QStringList before = All(*none);
    EXPECT_EQ(ChooseReeFssBenefitKind(*none, 1, Context(true)),
              QStringLiteral("Нет справки для начисления больничных"));
    EXPECT_EQ(All(*none), before);

    // Person 500 has no certificate at all; person 100 none made in 2015.
    for (auto [emp, mainCode, year] : {std::tuple{8, 500, 2012}, std::tuple{1, 100, 2015}}) {
        auto rec = Record(emp, mainCode, year);
        EXPECT_EQ(ChooseReeFssBenefitKind(*rec, 1, Context()), QStringLiteral("Нет справки для начисления больничных"));
        EXPECT_EQ(rec->FieldByName(QStringLiteral("Account_Bic"))->GetAsText(), QStringLiteral("040000001"));
        EXPECT_EQ(rec->FieldByName(QStringLiteral("Year1"))->GetAsInteger(), 0);
        EXPECT_EQ(rec->FieldByName(QStringLiteral("Base_Avg_Sal"))->GetAsCurrency(), Currency());
    }
}

// Two clerks fill one record: the second, who read the row before the first
// saved, is refused and reads the first one's row; nothing of his is written.
TEST_F(ReeFssTest, a_second_clerk_does_not_overwrite_the_first_ones_filling)
{
    auto rec = Record(1, 100, 2012);
    ASSERT_TRUE(rec->Insert());
    const int id = rec->FieldByName(QStringLiteral("Id"))->GetAsInteger();
    TZpReeFssRec first(QStringLiteral("PayDb")), second(QStringLiteral("PayDb"));
    first.GuardRowVersion = second.GuardRowVersion = true;
    ASSERT_TRUE(first.ReadByKey(id));
    ASSERT_TRUE(second.ReadByKey(id));
    EXPECT_EQ(ChooseReeFssBenefitKind(first, 1, Context()), QString());
    ASSERT_TRUE(first.Update());
    EXPECT_EQ(ChooseReeFssBenefitKind(second, 2, Context()), QString());
    EXPECT_FALSE(second.Update());
    EXPECT_FALSE(dialogs_.MessageTexts().isEmpty());
    EXPECT_EQ(Scalar(QStringLiteral("SELECT concat_ws('|', Doc_Type, BASE_AVG_DAILY_SAL, Base_Calc_Days) FROM ZpReeFss"
                                    " WHERE Id=%1")
                         .arg(id)),
              QStringLiteral("1|500.0000|0"));
    EXPECT_EQ(second.FieldByName(QStringLiteral("Doc_Type"))->GetAsInteger(), 1);
}
