/*
 * Checks the set of named values built for one person's card of the 2011 unified-social-tax form.
 * SetUp creates the tax kinds, two cards and a few monthly lines, and each test then calls
 * BuildEsnCard2011Form and reads its result. The result has two parts: name and value pairs with
 * the figures, the enterprise and the certificate, and a header row whose field names and values
 * stand in parallel lists. Params() turns the pairs into a map so that a test can ask for a value
 * by name. The certificate tests run one body over a table of cases.
 */
#include "davoruz/cards/esncard2011.h"

#include "tests/davoruz/incdatabase.h"

#include <QMap>

namespace {

// A card of 2025 (Петров, № 7) with the unified-social-tax kinds in the
// catalogue and lines of two branches: January's payments of 1 000,555
// imported (900 of them the base), February's 2 000 entered by hand in
// another branch with 50 of benefits.
class EsnCard2011Test : public IncDatabaseTest {
protected:
    void SetUp() override
    {
        // The order matters: the kinds must exist before Line() can look up their keys, and the
        // catalogue is loaded once the kinds are in the database.
        IncDatabaseTest::SetUp();
        for (const char* shifr : {"01", "02", "04", "06", "08", "09", "11", "12", "13", "14", "15", "17", "18", "19"})
            keys_.insert(QString::fromLatin1(shifr), AddType(10, QString::fromLatin1(shifr)));
        Exec(QStringLiteral(
            "INSERT INTO IncCards (CardKey, iYear, Place, MainSpr, MainCode, CardNum, TabNum, iFamily, iName,"
            " iPatronymic, Inn, BirthDay, Sex) VALUES (901, 2025, 1, 3, 10, 7, '17', 'Петров', 'Петр', 'Ильич',"
            " '771234567890', '1970-04-05', 1), (902, 2025, 1, 3, 11, 8, '18', 'Сидоров', 'Олег', NULL, NULL, NULL, "
            "1)"));
        // Three decimals are used on purpose, so that rounding to kopecks can be observed. The
        // lines differ in source and branch as well, since the form has to add up both.
        Line(901, "01", 1, QStringLiteral("1000.555"), 0, 1);
        Line(901, "08", 1, QStringLiteral("900"), 0, 1);
        Line(901, "01", 2, QStringLiteral("2000"), 1, 2);
        Line(901, "14", 2, QStringLiteral("50"), 1, 2);
        ASSERT_TRUE(LoadIncCatalogue());
        pars_.SetValue(QStringLiteral("Название полное"), QStringLiteral("МБОУ «Школа № 5»"));
        pars_.SetValue(QStringLiteral("Инн"), QStringLiteral("7701000000"));
        pars_.SetValue(QStringLiteral("Код причины постановки на учет"), QStringLiteral("770101001"));
        pars_.SetValue(QStringLiteral("Главный бухгалтер"), QStringLiteral("Орлова Н.В."));
    }
    void Line(int card, const char* shifr, int month, const QString& sum, int src, int reg)
    {
        // The shifr must be one of those inserted in SetUp; for an unknown one the map would give
        // key 0.
        Exec(QStringLiteral("INSERT INTO IncLst (IncCode, CardCode, iMonth, LstSum, SrcId, Reg) VALUES"
                            " (%1, %2, %3, %4, %5, %6)")
                 .arg(keys_.value(QString::fromLatin1(shifr)))
                 .arg(card)
                 .arg(month)
                 .arg(sum)
                 .arg(src)
                 .arg(reg));
    }
    static QMap<QString, QVariant> Params(const davoruz::TEsnCard2011Form& form)
    {
        // A name that came twice would fill one map entry, so the size checked in the first test
        // is a count of distinct names.
        QMap<QString, QVariant> params;
        for (const auto& [name, value] : form.Params)
            params.insert(name, value);
        return params;
    }
    static QString Money(const QVariant& value)
    {
        // The exact type is tested as well as the conversion, so a text value is passed on
        // unchanged and is not reformatted as money. An empty text therefore stays empty.
        return value.canConvert<Currency>() && value.userType() == qMetaTypeId<Currency>()
                   ? value.value<Currency>().ToShortString()
                   : value.toString();
    }

    QMap<QString, int> keys_;
    TIncSqlTStrings pars_;
};

TEST_F(EsnCard2011Test, every_month_gets_each_line_of_its_own_and_from_the_start_of_the_year_in_kopecks)
{
    const davoruz::TEsnCard2011Form form = davoruz::BuildEsnCard2011Form(901, pars_);
    const QMap<QString, QVariant> params = Params(form);
    // 12 lines of the form times 12 months, each with a month figure and one from the start of the
    // year, make 288. With the 3 values of the certificate and 5 of the enterprise that is 296.
    EXPECT_EQ(params.size(), 3 + 5 + 12 * 12 * 2) << "the certificate, the enterprise and 288 figures";
    EXPECT_EQ(Money(params.value(QStringLiteral("Sum1"))), QStringLiteral("1000.56")) << "halves away from zero";
    EXPECT_EQ(Money(params.value(QStringLiteral("YSum1"))), QStringLiteral("1000.56"));
    EXPECT_EQ(Money(params.value(QStringLiteral("Sum2"))), QStringLiteral("2000"))
        << "hand corrections of another branch count too";
    // 1000.56 of January and 2000 of February.
    EXPECT_EQ(Money(params.value(QStringLiteral("YSum2"))), QStringLiteral("3000.56"));
    EXPECT_EQ(Money(params.value(QStringLiteral("Base1"))), QStringLiteral("900"));
    // 1000.555 less the base of 900 is 100.555, which rounds to 100.56.
    EXPECT_EQ(Money(params.value(QStringLiteral("MSum1"))), QStringLiteral("100.56"))
        << "payments less the exempt and the base";
    EXPECT_EQ(Money(params.value(QStringLiteral("Posob2"))), QStringLiteral("50"));
    // February's benefits stay in the running figure up to December, although no later month has a
    // line.
    EXPECT_EQ(Money(params.value(QStringLiteral("YPosob12"))), QStringLiteral("50"));
    // A zero is an empty text: the form shows it blank.
    EXPECT_EQ(params.value(QStringLiteral("Sum3")).userType(), QMetaType::QString);
    EXPECT_EQ(params.value(QStringLiteral("Sum3")).toString(), QString());
    EXPECT_EQ(params.value(QStringLiteral("Firm")).toString(), QStringLiteral("МБОУ «Школа № 5»"));
    EXPECT_EQ(params.value(QStringLiteral("INN")).toString(), QStringLiteral("7701000000"));
    EXPECT_EQ(params.value(QStringLiteral("KPP")).toString(), QStringLiteral("770101001"));
    EXPECT_EQ(params.value(QStringLiteral("GlBuh")).toString(), QStringLiteral("Орлова Н.В."));
    EXPECT_EQ(params.value(QStringLiteral("Country")).toString(), QStringLiteral("643")) << "no default given";
    // The form was built with the earlier parameters, so it has to be built again to pick up the
    // new default. The blanks around the code are trimmed.
    pars_.SetValue(QStringLiteral("Гражданство (код страны) по умолчанию"), QStringLiteral(" 112 "));
    EXPECT_EQ(Params(davoruz::BuildEsnCard2011Form(901, pars_)).value(QStringLiteral("Country")).toString(),
              QStringLiteral("112"));

    // The position of a name in HdrFields is the position of its value in Hdr. indexOf gives -1
    // for an unknown name, so the assertion must come before the value is read.
    const int family = int(form.HdrFields.indexOf(QStringLiteral("iFamily")));
    ASSERT_GE(family, 0) << form.HdrFields.join(u',').toStdString();
    EXPECT_EQ(form.Hdr.value(family).toString(), QStringLiteral("Петров"));
    EXPECT_EQ(form.HdrFields.size(), 20);
}

// The certificate printed is the earliest in force in the card's year; one
// without an end date is in force until it is replaced.
struct TInvCase {
    const char* name;
    const char* certificates; // VALUES rows (Num, Dat, Srok)
    const char* expected;     // inum|iDat|iSrok
};

// Takes the cards, lines and parameters from the fixture above and adds just the test parameter,
// so SetUp runs afresh for each certificate case.
class EsnCard2011Certificates : public EsnCard2011Test, public ::testing::WithParamInterface<TInvCase> {};

TEST_P(EsnCard2011Certificates, the_form_names_the_earliest_certificate_in_force_in_the_cards_year)
{
    const TInvCase& c = GetParam();
    // VALUES needs at least one row, so the case without certificates skips the insert. The dates
    // arrive as text and are cast, which also gives a lone NULL its date type.
    if (qstrlen(c.certificates) > 0)
        Exec(QStringLiteral(
                 "INSERT INTO IncInvSprav (CardCode, Num, Dat, Srok, GrInv) SELECT 901, n, d::date, s::date, 1"
                 " FROM (VALUES %1) v (n, d, s)")
                 .arg(QString::fromUtf8(c.certificates)));
    // Another person's certificate, in force from the first day of 2025. If the selection ignored
    // the card, this one would appear in the cases that expect nothing.
    Exec(
        QStringLiteral("INSERT INTO IncInvSprav (CardCode, Num, Dat, Srok) VALUES (902, 'Чужая', '2025-01-01', NULL)"));
    const QMap<QString, QVariant> params = Params(davoruz::BuildEsnCard2011Form(901, pars_));
    // The three values are compared as one text, so "||" means that all are empty and a missing
    // end date leaves the last part blank.
    const QString shown = params.value(QStringLiteral("inum")).toString() + u'|'
                          + params.value(QStringLiteral("iDat")).toString() + u'|'
                          + params.value(QStringLiteral("iSrok")).toString();
    EXPECT_EQ(shown, QString::fromUtf8(c.expected)) << c.name;
}

// The card's year is 2025. A certificate that ended on 31.12.2024 or starts in 2026 is outside it.
// Of the two in force the later one is inserted first, so taking the first row stored would fail.
// The tests are named by index, because googletest does not accept the spaces of the readable
// names.
INSTANTIATE_TEST_SUITE_P(
    Cases, EsnCard2011Certificates,
    ::testing::Values(TInvCase{"none", "", "||"},
                      TInvCase{"ended the year before", "('МСЭ-1', '2023-02-01', '2024-12-31')", "||"},
                      TInvCase{"issued the year after", "('МСЭ-2', '2026-01-10', '2027-01-31')", "||"},
                      TInvCase{"the earliest of two in force",
                               "('МСЭ-4', '2025-06-01', '2026-05-31'), ('МСЭ-3', '2024-03-01', '2025-05-31')",
                               "МСЭ-3|01.03.2024|31.05.2025"},
                      TInvCase{"without an end date", "('МСЭ-5', '2020-09-15', NULL)", "МСЭ-5|15.09.2020|"}),
    [](const ::testing::TestParamInfo<TInvCase>& info) { return std::string("case") + std::to_string(info.index); });

TEST_F(EsnCard2011Test, a_key_without_a_card_is_refused_with_its_reason)
{
    try {
        // No card has key 999. The line after the call is reached when nothing was thrown, and so
        // reports the failure.
        davoruz::BuildEsnCard2011Form(999, pars_);
        ADD_FAILURE() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Налоговая карточка не найдена"));
    }
}

} // namespace
