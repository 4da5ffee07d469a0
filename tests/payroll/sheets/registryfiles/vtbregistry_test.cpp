/*
 * Saves the fixture's registry in the semicolon format that opens with START and closes with END,
 * and checks the bytes, the offered file name and the function that adds the sums up again. The
 * organisation's requisites are passed in by the caller, so Org supplies fixed ones, while the
 * registry comes from the database.
 */
#include "payroll/sheets/registryfiles/vtbregistry.h"
#include "tests/payroll/sheets/registryfiles/registryfixture.h"

#include "platform/codepage.h"

namespace {

class Vtb24File : public RegistryFixture {
protected:
    TOrgRequisites Org() const
    {
        // The tax number and the two codes 12 and 345 return in the file name; the quotes in the
        // name must appear in the START line unchanged.
        TOrgRequisites org;
        org.Name = QStringLiteral("ООО \"Ромашка\"");
        org.Inn = QStringLiteral("7701234567");
        org.FinInstitute = QStringLiteral("12");
        org.ClientUnk = QStringLiteral("345");
        return org;
    }
};

TEST_F(Vtb24File, writes_start_the_account_lines_and_end_and_counts_the_save)
{
    // Open registries are saved too.
    Exec(QStringLiteral("UPDATE ZpBankExportHdr SET IsClosed=0"));
    const QString path = FilePath(QStringLiteral("vtb.txt"));
    ASSERT_TRUE(SaveVtb24File(database_.Connection(), kRegistry, path, Org()));
    EXPECT_EQ(ReadBytes(path), Golden(QStringLiteral("vtb24.txt")));
    EXPECT_EQ(SavesCount(), 1);
    EXPECT_EQ(LogRows(), 1);
    EXPECT_EQ(dialogs_.MessageTexts().last(), QStringLiteral("Сохранение завершено."));
}

TEST_F(Vtb24File, without_account_lines_has_start_and_a_zero_end)
{
    // An empty text counts as no account, just as NULL does.
    Exec(QStringLiteral("UPDATE ZpEmp SET Account=''"));
    const QString path = FilePath(QStringLiteral("vtb.txt"));
    ASSERT_TRUE(SaveVtb24File(database_.Connection(), kRegistry, path, Org()));
    EXPECT_EQ(ReadBytes(path),
              ToCp1251(QStringLiteral("START;05032012;7;CREDIT;ООО \"Ромашка\"\r\nEND;0;0,00;RUR\r\n")));
}

TEST_F(Vtb24File, offers_the_name_of_the_organisation_codes_date_and_number)
{
    const TRegistryFileHeader header = LoadRegistryHeader(database_.Connection(), kRegistry);
    // The date is written as 05032012 and the number 7 is padded to three digits, 007.
    EXPECT_EQ(Vtb24FileName(header, Org()), QStringLiteral("7701234567_12_345_05032012_007.txt"));
}

TEST(Vtb24Check, reads_the_sums_between_start_and_end)
{
    const QStringList lines{QStringLiteral("START;05032012;7;CREDIT;X"), QStringLiteral("111;1500,00"),
                            QStringLiteral("222;250,50"), QStringLiteral("END;2;1750,50;RUR")};
    EXPECT_TRUE(CheckVtb24FileSum(lines, Currency::Parse(QStringLiteral("1750.5"))));
    // 1500,00 + 250,50 is 1750,50, so a difference of a single kopeck is enough to fail.
    EXPECT_FALSE(CheckVtb24FileSum(lines, Currency::Parse(QStringLiteral("1750.49"))));
    // The sum has a letter in it and the END line is missing; the check throws here instead of
    // returning false.
    EXPECT_ANY_THROW(CheckVtb24FileSum({lines[0], QStringLiteral("111;15x0,00")}, Currency()));
}

} // namespace
