/*
 * Finds the bank export commands by the names of their menu items and buttons and runs two of them
 * as the window would, with a request that carries the registry id. File questions are answered
 * through dialogs_, and the outcome is read from the disk, from the save count in the database and
 * from the ini file installed as the program settings. Answers must be queued before the command
 * is called, since the command asks while it runs.
 */
#include "libmain/settings/lwsqlinifile.h"
#include "payroll/sheets/gui/registryfiles/registryexports.h"
#include "payroll/sheets/registries/bankexportactions.h"
#include "tests/payroll/sheets/registryfiles/registryfixture.h"

#include <QDir>
#include <QFileInfo>

namespace {

class RegistryExportCommands : public RegistryFixture {
protected:
    void SetUp() override
    {
        RegistryFixture::SetUp();
        ini_ = std::make_unique<TLwSqlIniFile>(dir_.filePath(QStringLiteral("wagebook.ini")));
        SetProgramSettings(ini_.get());
    }
    void TearDown() override
    {
        // The settings hold a bare pointer to ini_, so it is withdrawn before the fixture object
        // and ini_ go away.
        SetProgramSettings(nullptr);
        RegistryFixture::TearDown();
    }
    std::unique_ptr<TLwSqlIniFile> ini_;
};

TEST_F(RegistryExportCommands, the_list_finds_every_file_under_its_item_name)
{
    // The result is only converted to bool, which tells a found command from an empty one; none of
    // them is run here.
    for (const char* name : {"btnSave", "TBItem3", "nExpVTB24", "btnForBank", "nExpSB", "nExpXML", "NExportOptionsMI",
                             "nPrintReestr", "nPrReeKosel", "nPrintReestrExcel", "nPrintReestrAlfa"})
        EXPECT_TRUE(bool(FindBankExportAction(QString::fromLatin1(name)))) << name;
}

TEST_F(RegistryExportCommands, save_offers_the_registry_name_fixes_the_extension_and_remembers_the_folder)
{
    const QString typed = FilePath(QStringLiteral("реестр.TXT"));
    dialogs_.AnswerFile(typed);
    TBankExportRequest request;
    request.RegistryId = kRegistry;
    EXPECT_TRUE(FindBankExportAction(QStringLiteral("btnSave"))(request));
    const DialogCall& ask = dialogs_.Calls().first();
    EXPECT_EQ(ask.kind, DialogCall::Kind::SaveFile);
    // The name is built from registry number 7 and its date 05.03.2012 written as 050312. It has
    // no folder in front, as none has been remembered yet.
    EXPECT_EQ(ask.value, QStringLiteral("r7_050312.txt"));
    EXPECT_TRUE(QFileInfo::exists(FilePath(QStringLiteral("реестр.txt"))));
    EXPECT_EQ(SavesCount(), 1);
    EXPECT_EQ(ini_->ReadString(QStringLiteral("GridBankExportHdr"), QStringLiteral("ReestrPath"), QString()),
              QDir(dir_.path()).absolutePath());

    // The next save starts in that folder.
    dialogs_.Clear();
    // An empty name stands for a cancelled question: the command returns false and the count stays
    // at the 1 of the first save.
    dialogs_.AnswerFile(QString());
    EXPECT_FALSE(FindBankExportAction(QStringLiteral("btnSave"))(request));
    EXPECT_EQ(dialogs_.Calls().first().value, QDir(dir_.path()).filePath(QStringLiteral("r7_050312.txt")));
    EXPECT_EQ(SavesCount(), 1);
}

TEST_F(RegistryExportCommands, for_the_bank_remembers_the_file_and_says_it_is_done)
{
    const QString file = FilePath(QStringLiteral("IMPORT.DBF"));
    dialogs_.AnswerFile(file);
    TBankExportRequest request;
    request.RegistryId = kRegistry;
    FindBankExportAction(QStringLiteral("btnForBank"))(request);
    EXPECT_TRUE(QFileInfo::exists(file));
    EXPECT_EQ(dialogs_.MessageTexts().last(), QStringLiteral("Экспорт завершен"));
    // This command keeps the whole file path in a section of its own, while btnSave keeps just the
    // folder.
    EXPECT_EQ(ini_->ReadString(QStringLiteral("ExportPlant"), QStringLiteral("File"), QString()), file);
}

} // namespace
