/*
 * Tests sections of named settings whose fields are divided between the program settings file and
 * a database table. A subclass names the table and its columns in its constructor, creates the
 * fields in DefineFields, and tells through IsStored which of them belong in the file. Name and
 * database are set first and Init follows; after that the fields are changed and saved, and a
 * second section loads them back. The fixture provides the open database and registers the
 * settings file as the program's own through SetProgramSettings.
 */
#include "libmain/settings/recarmsection.h"

#include "libmain/db/lwdatabase.h"
#include "libmain/db/lwdatabaselist.h"
#include "libmain/records/fldrec.h"
#include "libmain/records/tablerec.h"
#include "libmain/settings/lwinifile.h"
#include "libmain/settings/lwsqlinifile.h"
#include "tests/support/recordingdialogs.h"
#include "tests/support/testdatabase.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Two settings in the program settings file, two in the table.
class PaySection : public TRecArmSection {
public:
    PaySection()
    {
        Rec().SetTableName(QStringLiteral("ZpSettings"));
        // A field has one row, found by the section's name in the Section column and the field's
        // name in the Ident column.
        SectionColumn = QStringLiteral("Section");
        KeyColumn = QStringLiteral("Ident");
        ValueColumns = QStringLiteral("Value,Extra");
    }
    QStringList changed;

protected:
    void DefineFields() override
    {
        // These are starting texts. Setting them here is not reported to FieldChanged, as the list
        // of changes in the first test shows.
        CreateFldRec(&Rec(), ftString, QStringLiteral("Printer"))->SetAsText(QStringLiteral("Canon"));
        CreateFldRec(&Rec(), ftInteger, QStringLiteral("Copies"))->SetAsText(QStringLiteral("1"));
        CreateFldRec(&Rec(), ftString, QStringLiteral("Chief"));
        CreateFldRec(&Rec(), ftString, QStringLiteral("Accountant"));
    }
    bool IsStored(const TFldRec* f) const override
    {
        // True sends a field to the settings file. Chief and Accountant give false and go to the
        // table.
        return f->FieldName() == QLatin1String("Printer") || f->FieldName() == QLatin1String("Copies");
    }
    QString GetFieldDefault(const TFldRec* f) const override
    {
        // Save leaves out a file field whose text equals this default. Copies starts at 1 and has
        // the default 1, so no key is written for it.
        return f->FieldName() == QLatin1String("Copies") ? QStringLiteral("1") : QString();
    }
    void FieldChanged(TFldRec* f) override { changed << f->FieldName(); }
};

class RecArmSectionTest : public ::testing::Test {
protected:
    TestDatabase db;
    QTemporaryDir dir;
    std::unique_ptr<TLwDatabase> lw;
    std::unique_ptr<TLwSqlIniFile> ini;
    RecordingDialogs dialogs;
    ScopedDialogs scope{dialogs};

    void SetUp() override
    {
        // The login gets its row in UsrList before lw opens, because UsrExist is on. The check on
        // Extra lets a test make a table write fail on purpose, and the ci collation makes names
        // match in either case.
        db.Connection().Exec(
            QStringLiteral("INSERT INTO UsrList (UsrCode, UsrName) VALUES (1, user_name());"
                           "CREATE TABLE ZpSettings (Section varchar(30) COLLATE ci, Ident varchar(30) COLLATE ci,"
                           " Value varchar(100) COLLATE ci, Extra varchar(30) COLLATE ci CHECK (Extra <> 'bad'))"));
        lw = std::make_unique<TLwDatabase>();
        lw->SetDatabaseName(QStringLiteral("SectionDb"));
        lw->UsrExist = true;
        lw->SetConnectParams(db.Params());
        lw->Open();
        ini = std::make_unique<TLwSqlIniFile>(dir.filePath(QStringLiteral("wagebook.ini")));
        // The settings object is never activated, so in these tests it is a plain local file. Only
        // the section itself uses the database.
        SetProgramSettings(ini.get());
    }
    // Runs before the members are destroyed, so the global pointer is cleared while ini still
    // exists.
    void TearDown() override { SetProgramSettings(nullptr); }

    std::unique_ptr<PaySection> Make()
    {
        auto s = std::make_unique<PaySection>();
        s->SetName(QStringLiteral("Pay"));
        s->SetDatabase(lw.get());
        // Init comes last because the section needs its name and its database by then.
        s->Init();
        return s;
    }
};

TEST_F(RecArmSectionTest, keeps_file_fields_in_the_settings_file_and_the_others_in_the_table)
{
    auto s = Make();
    s->FieldByName(QStringLiteral("Printer"))->SetAsText(QStringLiteral("HP"));
    s->FieldByName(QStringLiteral("Chief"))->SetAsText(QStringLiteral("Иванов И.И."));
    s->FieldByName(QStringLiteral("Accountant"))->SetAsText(QStringLiteral("Петрова"));
    EXPECT_TRUE(s->Modified());
    // Changes are reported once per field and in the order they were made. Copies is not among
    // them because nobody touched it.
    EXPECT_EQ(s->changed, (QStringList{"Printer", "Chief", "Accountant"}));
    s->SaveIfModified();
    EXPECT_FALSE(s->Modified());

    EXPECT_EQ(ini->ReadString(QStringLiteral("Pay"), QStringLiteral("Printer"), QString()), QStringLiteral("HP"));
    // A value equal to its default is not kept.
    EXPECT_FALSE(ini->ValueExists(QStringLiteral("Pay"), QStringLiteral("Copies")));
    EXPECT_TRUE(dialogs.Calls().isEmpty());
    PgResult rows = db.Connection().Exec(QStringLiteral("SELECT Ident, Value FROM ZpSettings ORDER BY Ident"));
    ASSERT_EQ(rows.RowCount(), 2);
    // Sorted by Ident, Accountant is row 0 and Chief is row 1.
    EXPECT_EQ(rows.TextAt(1, 1), QStringLiteral("Иванов И.И."));

    auto again = Make();
    ASSERT_TRUE(again->LoadUnmodified());
    EXPECT_EQ(again->FieldByName(QStringLiteral("Printer"))->GetAsText(), QStringLiteral("HP"));
    // Neither the file nor the table has Copies, so this 1 is the default.
    EXPECT_EQ(again->FieldByName(QStringLiteral("Copies"))->GetAsText(), QStringLiteral("1"));
    EXPECT_EQ(again->FieldByName(QStringLiteral("Accountant"))->GetAsText(), QStringLiteral("Петрова"));
    EXPECT_FALSE(again->Modified());
}

TEST_F(RecArmSectionTest, a_failed_table_write_keeps_the_old_rows)
{
    auto s = Make();
    s->FieldByName(QStringLiteral("Chief"))->SetAsText(QStringLiteral("Первый"));
    // Puts a good row into the table first, so that there is something to lose when the next save
    // fails.
    s->Save();
    // Every value column gets the field's text; "bad" breaks the Extra check.
    s->FieldByName(QStringLiteral("Chief"))->SetAsText(QStringLiteral("bad"));
    // Save does not throw when the server refuses the row. The error appears as one dialog and the
    // row of the first save is still there.
    s->Save();
    EXPECT_EQ(dialogs.Calls().size(), 1u);
    PgResult rows = db.Connection().Exec(QStringLiteral("SELECT Value FROM ZpSettings WHERE Ident = 'chief'"));
    ASSERT_EQ(rows.RowCount(), 1);
    EXPECT_EQ(rows.TextAt(0, 0), QStringLiteral("Первый"));
}

TEST(RecArmSectionKeys, one_name_is_an_equality_several_an_in_list)
{
    // The quote inside the name is doubled, so a'b becomes 'a''b' and stays one literal. The
    // result is the part of a condition that follows a column name, which is why the IN form
    // begins with a blank.
    EXPECT_EQ(TRecArmSection::KeyCondition({QStringLiteral("a'b")}), QStringLiteral("='a''b'"));
    EXPECT_EQ(TRecArmSection::KeyCondition({QStringLiteral("a"), QStringLiteral("b")}),
              QStringLiteral(" IN ('a','b')"));
}

TEST(RecArmSectionKeys, a_section_of_file_fields_never_touches_its_table)
{
    class FileOnly : public TRecArmSection {
    public:
        FileOnly()
        {
            // Neither name exists, so an attempt to reach the table would fail and be noticed.
            Rec().SetDatabaseName(QStringLiteral("NoSuchDatabase"));
            Rec().SetTableName(QStringLiteral("NoSuchTable"));
            SectionColumn = KeyColumn = ValueColumns = QStringLiteral("x");
        }

    protected:
        void DefineFields() override { CreateFldRec(&Rec(), ftString, QStringLiteral("A")); }
    };
    FileOnly s;
    s.Init();
    // All table and column names are filled in, so the section counts as having a table. Loading
    // still succeeds at once, because its only field is kept in the file.
    EXPECT_TRUE(s.HasTable());
    EXPECT_TRUE(s.LoadFromTable());
}

} // namespace
