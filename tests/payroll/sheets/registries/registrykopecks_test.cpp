#include "payroll/sheets/registries/bankregistry.h"
#include "payroll/sheets/registryfiles/textregistry.h"
#include "payroll/sheets/registryfiles/vtbregistry.h"
#include "payroll/sheets/sheetgeneration.h"
#include "platform/codepage.h"
#include "tests/payroll/sheets/registries/registrydata.h"

#include <QFile>
#include <QTemporaryDir>

namespace {

// A month paid from results kept to four decimals: three employees of one
// subdivision of place 1 in two budgets, their "to pay" results (code 50) with fractions
// of a kopeck, and a code 60 paid by registry straight from the results.
class RegistryKopecks : public RegistryDataTest {
protected:
    void SetUp() override
    {
        RegistryDataTest::SetUp();
        Exec(QStringLiteral("INSERT INTO ZpNu (Code, NuType, Name) VALUES (50, 4, 'К выдаче'), (60, 4, 'Перечислить');"
                            "UPDATE ZpEmp SET Account='408178100000000' || KeyEmp, Podr=10 WHERE KeyEmp<=3;"
                            "INSERT INTO ZpRez (EmpCode, NuCode, CalcMY, RepMY, Rez, ClcID, Place, Bud, Podr)"
                            " SELECT e.KeyEmp, v.Code, '2024-03-01', '2024-03-01', v.Rez, 1, 1, v.Bud, e.Podr"
                            " FROM (VALUES (1, 50, 1, 1000.1250), (2, 50, 1, 333.3349), (3, 50, 1, 250.0050),"
                            " (1, 50, 2, 100.0049), (2, 50, 2, 0.0051), (3, 50, 2, 99.9950),"
                            " (1, 60, 1, 10.0050), (2, 60, 1, 20.0049), (3, 60, 1, 0.0050)) v (Emp, Code, Bud, Rez)"
                            " JOIN ZpEmp e ON e.KeyEmp=v.Emp;"
                            // Code 60 is a month no sheet pays.
                            "UPDATE ZpRez SET CalcMY='2024-04-01', RepMY='2024-04-01' WHERE NuCode=60"));
        params_.VedDate = TDateTime::FromDate(2024, 4, 5);
        params_.VedPer = TDateTime::FromDate(2024, 3, 1);
        params_.CalcMonth = TDateTime::FromDate(2024, 3, 1);
        params_.Place = 1;
        params_.Ruz = 1;
        params_.ClcID = 1;
        params_.NuCode = 50;
    }
    QString Path(const QString& name) const { return dir_.filePath(name); }
    static QString Bytes(const QString& path, bool oem866)
    {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            return QString();
        return oem866 ? FromOem866(f.readAll()) : FromCp1251(f.readAll());
    }

    TSheetGenParams params_;
    QTemporaryDir dir_;
};

} // namespace

TEST_F(RegistryKopecks, a_month_of_four_decimal_results_is_paid_to_the_kopeck_through_every_file)
{
    ASSERT_EQ(GenerateSheets(database_.Connection(), params_).Count, 2);
    // Each line rounded once; each header the sum of its lines.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT string_agg(h.Bud || ':' || h.SalSum::text || '=' || (SELECT string_agg("
                                    "l.SalSum::text, '+' ORDER BY l.EmpCode) FROM LSLPVed l WHERE l.VedCode=h.VedKey),"
                                    " ' ' ORDER BY h.Bud) FROM LSHPVed h")),
              QStringLiteral("1:1583.4700=1000.1300+333.3300+250.0100 2:200.0100=100.0000+0.0100+100.0000"));

    // Both sheets into registries of their budgets, closed by them.
    const int first = Registry(1, QStringLiteral("7"));
    const int second = Registry(2, QStringLiteral("8"));
    const int sheet1 = Scalar(QStringLiteral("SELECT VedKey FROM LSHPVed WHERE Bud=1")).toInt();
    const int sheet2 = Scalar(QStringLiteral("SELECT VedKey FROM LSHPVed WHERE Bud=2")).toInt();
    ASSERT_EQ(ImportSheets(database_.Connection(), first, {sheet1}, context_).Accepted, 1);
    ASSERT_EQ(ImportSheets(database_.Connection(), second, {sheet2}, context_).Accepted, 1);
    // A third registry straight from the results of code 60.
    const int third = Registry(3, QStringLiteral("9"));
    ASSERT_EQ(AddFromResults(database_.Connection(), third, 1, TDateTime::FromDate(2024, 4, 1), 60, context_).Added, 3);
    EXPECT_EQ(Lines(third), QStringLiteral("1:10.01:0 2:20.00:0 3:0.01:0"));
    EXPECT_EQ(RegistrySum(database_.Connection(), first).ToString(), QStringLiteral("1583.4700"));
    EXPECT_EQ(RegistrySum(database_.Connection(), second).ToString(), QStringLiteral("200.0100"));
    for (int registry : {first, second, third})
        ASSERT_TRUE(SetRegistryClosed(database_.Connection(), registry, true, context_).Done);

    // Every file kind of every registry is written and agrees with its total.
    const struct {
        int registry;
        const char* total;
    } registries[] = {{first, "1583,47"}, {second, "200,01"}, {third, "30,02"}};
    TOrgRequisites org;
    org.Name = QStringLiteral("Учреждение");
    org.Inn = QStringLiteral("7701234567");
    for (const auto& r : registries) {
        SCOPED_TRACE(r.registry);
        dialogs_.Clear();
        const QString n = QString::number(r.registry);
        ASSERT_TRUE(SaveTextRegistry(database_.Connection(), r.registry, Path(n + QStringLiteral("r.txt"))));
        ASSERT_TRUE(SaveMoscowTextRegistry(database_.Connection(), r.registry, Path(n + QStringLiteral("m.txt"))));
        ASSERT_TRUE(SaveVtb24File(database_.Connection(), r.registry, Path(n + QStringLiteral("v.txt")), org));
        EXPECT_FALSE(dialogs_.MessageTexts().join(u'|').contains(QStringLiteral("не совпадает")));
        EXPECT_TRUE(Bytes(Path(n + QStringLiteral("v.txt")), false)
                        .contains(QStringLiteral("END;3;") + QString::fromLatin1(r.total) + QStringLiteral(";RUR")))
            << Bytes(Path(n + QStringLiteral("v.txt")), false).toStdString();
    }
    EXPECT_EQ(Scalar(QStringLiteral("SELECT SUM(SavesCount) FROM ZpBankExportHdr")), QStringLiteral("9"));
}

// A line typed or changed by hand is kept in kopecks too; an old line is
// not changed by a write that leaves its amount alone.
TEST_F(RegistryKopecks, amounts_written_into_lines_are_rounded_once_to_the_kopeck)
{
    const int registry = Registry(1);
    HandLine(registry, 1, QStringLiteral("10.0050"));
    HandLine(registry, 2, QStringLiteral("-0.0049"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT string_agg(BankSum::text, ' ' ORDER BY Id) FROM ZpBankExportLst")),
              QStringLiteral("10.0100 0.0000"));
    Sheet(20, QStringLiteral("20"), QStringLiteral("2024-03-01"), {{1, QStringLiteral("5.5550")}});
    Exec(QStringLiteral("UPDATE LSLPVed SET DepSum=1.1149, PaySum=4.4449 WHERE VedCode=20"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT SalSum || ' ' || PaySum || ' ' || DepSum FROM LSLPVed WHERE VedCode=20")),
              QStringLiteral("5.5600 4.4400 1.1100"));
    // A row from before, with a fraction, is left alone by a write of
    // another column.
    Exec(QStringLiteral("ALTER TABLE LSLPVed DISABLE TRIGGER LSLPVed_Kopecks;"
                        "UPDATE LSLPVed SET SalSum=7.1234 WHERE VedCode=20;"
                        "ALTER TABLE LSLPVed ENABLE TRIGGER LSLPVed_Kopecks;"
                        "UPDATE LSLPVed SET DepSum=0 WHERE VedCode=20"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT SalSum FROM LSLPVed WHERE VedCode=20")), QStringLiteral("7.1234"));
}
