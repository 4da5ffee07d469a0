/*
 * Exports formulas from the calculator's database to an SQL file, runs that script on a second
 * database and compares what arrives there. Export writes the file and returns its text,
 * RunOnTarget executes it over the connection named "C", and Received and Events read the outcome
 * through targetDb. The cases cover a repeated run, failures on both sides and texts that could
 * break the script apart.
 */
#include "libmain/db/runquery.h"
#include "payroll/defs/formulaexport.h"
#include "tests/payroll/calc/calculatorfixture.h"

#include <QFile>
#include <QTemporaryDir>

namespace {

// The calculator's codes 100, 200 and 300 with one formula each; code 100
// also has a formula for category 20 with dates and a text that holds
// quotes, a backslash and a line reading "GO". A second, empty database
// (user C's) receives the scripts.
class FormulaExport : public CalculatorFixture {
protected:
    void SetUp() override
    {
        CalculatorFixture::SetUp();
        // The body passes through two layers of escapes: four backslashes in the source are two in
        // the SQL and one in the stored text, and the doubled quote becomes one. The line break
        // before and after GO is stored as CR LF.
        admin.ExecBatch(QStringLiteral(
            "INSERT INTO RefWithC(Code,Name,Type) VALUES(20,'Рабочие','Kat');"
            "UPDATE ZpFrms SET BegDate='2024-01-01' WHERE NuCode=200;"
            "INSERT INTO ZpFrms(NuCode,Kat,BegDate,EndDate,Body) VALUES(100,20,'2024-02-01','2024-12-31',"
            " E'// it''s \\\\ here\\r\\nGO\\r\\nРЕЗ = 2;');"));
        target = OpenTarget();
        ASSERT_TRUE(dir.isValid());
    }
    void TearDown() override
    {
        // The connection is closed while the database behind it still exists; the member order
        // below gives the same sequence on destruction.
        target.reset();
        CalculatorFixture::TearDown();
    }
    // The formulas of the target as "code:kat:begins:ends:body", ordered.
    QStringList Received()
    {
        QStringList out;
        // A general formula shows as category 0 whether Kat holds NULL or 0. An empty date leaves
        // its field blank, so "100:0:::" is code 100, no category, no begin and no end.
        const PgResult r = targetDb.Connection().Exec(
            QStringLiteral("SELECT NuCode, COALESCE(Kat,0), BegDate, EndDate, Body FROM ZpFrms ORDER BY NuCode, Kat"));
        for (int i = 0; i < r.RowCount(); ++i)
            out << QStringList{r.TextAt(i, 0), r.TextAt(i, 1), r.TextAt(i, 2), r.TextAt(i, 3), r.TextAt(i, 4)}.join(
                u':');
        return out;
    }
    int Events()
    {
        // Counts the log entries that the script itself writes on the target, one for each formula
        // it brings.
        return targetDb.Connection()
            .Exec(QStringLiteral("SELECT COUNT(*) FROM LwEventLog WHERE LogID='ZpUpdFrm' AND TblName='ZpFrms'"))
            .TextAt(0, 0)
            .toInt();
    }
    QString Export(const std::vector<int>& codes)
    {
        // The name is fixed, so a second Export within a test would replace the first file.
        const QString file = dir.filePath(QStringLiteral("formulas.sql"));
        EXPECT_TRUE(ExportFormulas(codes, file)) << dialogs.MessageTexts().join(u'|').toStdString();
        QFile f(file);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return QString::fromUtf8(f.readAll());
    }
    bool RunOnTarget(const QString& script)
    {
        // The script as the SQL tools run it: batches split at "GO".
        TLwQuery query(QStringLiteral("C"));
        query.SetSqlText(script);
        // A failure comes back as false instead of ending the test, which lets a case expect it.
        return TryRunQuery(&query, false, true);
    }
    std::unique_ptr<TLwDatabase> OpenTarget()
    {
        auto d = std::make_unique<TLwDatabase>();
        // RunOnTarget finds this connection by the name "C"; name, flag and parameters are set
        // before Open.
        d->SetDatabaseName(QStringLiteral("C"));
        d->ErrOnNoUsr = false;
        d->SetConnectParams(targetDb.Params());
        d->Open();
        return d;
    }

    TestDatabase targetDb;
    std::unique_ptr<TLwDatabase> target;
    QTemporaryDir dir;
};

} // namespace

TEST_F(FormulaExport, brings_the_formulas_with_their_dates_into_an_empty_database_and_updates_them_when_run_again)
{
    // Code 100 has two formulas and code 200 one, so three rows are expected; code 300 is left out
    // of the list and must not arrive.
    const QString script = Export({100, 200});
    // The script introduces a formula with a comment that spells out the names of its code and
    // category.
    EXPECT_TRUE(script.contains(QStringLiteral("  Н/У: 100, Оклад\n  Категория: Рабочие\n*/"))) << script.toStdString();
    ASSERT_TRUE(RunOnTarget(script)) << errorWindow.join(u'|').toStdString();
    const QStringList expected{
        QStringLiteral("100:0:::НАЧАЛО РЕЗ = ПС; КОНЕЦ"),
        QStringLiteral("100:20:2024-02-01:2024-12-31:// it's \\ here\r\nGO\r\nРЕЗ = 2;"),
        QStringLiteral("200:0:2024-01-01::НАЧАЛО РЕЗ = _100 * 0.13; КОНЕЦ"),
    };
    EXPECT_EQ(Received(), expected);
    EXPECT_EQ(Events(), 3);
    EXPECT_EQ(
        targetDb.Connection().Exec(QStringLiteral("SELECT Comm FROM LwEventLog ORDER BY ID LIMIT 1")).TextAt(0, 0),
        QStringLiteral("Обновление формулы для кода 100, Тип=0, Категория=0, Подразделение=0, Расчет=0, "
                       "Группа=0, Система оплаты=0"));

    // The receiving side changed a text and holds an empty selector where
    // the source has 0: the next run updates, it does not duplicate.
    targetDb.Connection().Exec(
        QStringLiteral("UPDATE ZpFrms SET Body='РЕЗ=0;', Podr=NULL, VidOpl=NULL WHERE NuCode=200"));
    // Were NULL and 0 taken for different selectors, code 200 would get a second row and the list
    // would hold four entries. The update logs again for all three formulas, which takes the count
    // from 3 to 6.
    ASSERT_TRUE(RunOnTarget(script)) << errorWindow.join(u'|').toStdString();
    EXPECT_EQ(Received(), expected);
    EXPECT_EQ(Events(), 6);
}

TEST_F(FormulaExport, codes_without_formulas_give_a_script_that_changes_nothing)
{
    // Code 999 has no formula, yet the export succeeds and its script must still run without an
    // error.
    const QString script = Export({999});
    EXPECT_FALSE(script.contains(QStringLiteral("INSERT INTO ZpFrmsImp(")));
    ASSERT_TRUE(RunOnTarget(script)) << errorWindow.join(u'|').toStdString();
    EXPECT_TRUE(Received().isEmpty());
    EXPECT_EQ(Events(), 0);
}

TEST_F(FormulaExport, a_failed_export_leaves_the_earlier_file_whole)
{
    const QString file = dir.filePath(QStringLiteral("formulas.sql"));
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("earlier");
    }
    // With the table of codes renamed away the export fails while reading, before it may touch the
    // file. The name is restored so that the next failure comes from the path alone.
    admin.Exec(QStringLiteral("ALTER TABLE ZpNu RENAME TO ZpNuAway"));
    EXPECT_FALSE(ExportFormulas({100}, file));
    admin.Exec(QStringLiteral("ALTER TABLE ZpNuAway RENAME TO ZpNu"));
    EXPECT_EQ(errorWindow.size(), 1);
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("earlier"));

    // A folder that does not exist is reported in a message dialog, while the failed read above
    // went to the error window.
    EXPECT_FALSE(ExportFormulas({100}, dir.filePath(QStringLiteral("no/such/folder/formulas.sql"))));
    EXPECT_EQ(dialogs.MessageTexts().size(), 1);
}

TEST_F(FormulaExport, a_script_that_fails_midway_changes_no_formula)
{
    const QString script = Export({100, 200});
    // The receiving database cannot take a text of category 20 ...
    targetDb.Connection().Exec(QStringLiteral("ALTER TABLE ZpFrms ADD CONSTRAINT NoKat20 CHECK (Kat<>20)"));
    // The general formulas of codes 100 and 200 satisfy the constraint, so they stay out just
    // because the whole script is undone. The log entries must vanish with them.
    EXPECT_FALSE(RunOnTarget(script));
    EXPECT_TRUE(Received().isEmpty()) << "neither the others";
    EXPECT_EQ(Events(), 0);
}

TEST_F(FormulaExport, the_user_names_the_file_and_a_name_without_extension_gets_sql)
{
    // The answer is queued before the call, since the file dialog is opened inside
    // ExportFormulasAsk.
    dialogs.AnswerFile(dir.filePath(QStringLiteral("nu")));
    EXPECT_TRUE(ExportFormulasAsk({200}));
    ASSERT_EQ(dialogs.Calls().size(), 1);
    EXPECT_EQ(dialogs.Calls()[0].filter, QStringLiteral("SQL файлы (*.sql)"));
    QFile f(dir.filePath(QStringLiteral("nu.sql")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(f.readAll()).contains(QStringLiteral("  Н/У: 200, Налог")));

    // An empty file name stands for a cancelled dialog and gives false.
    dialogs.AnswerFile(QString());
    EXPECT_FALSE(ExportFormulasAsk({200})) << "cancelled";
}

TEST_F(FormulaExport, names_and_texts_that_look_like_comments_or_batch_ends_come_back_whole)
{
    admin.ExecBatch(QStringLiteral("UPDATE ZpNu SET Name='Оклад /* начало' WHERE Code=100;"
                                   "UPDATE RefWithC SET Name='*/ DROP TABLE ZpFrms; /*/' WHERE Code=20 AND Type='Kat';"
                                   "UPDATE ZpFrms SET Body=E'/* РЕЗ */ РЕЗ = 1; -- */\\nGO\\n/*' WHERE NuCode=300;"));
    const QString script = Export({100, 300});
    ASSERT_TRUE(RunOnTarget(script)) << errorWindow.join(u'|').toStdString() << "\n" << script.toStdString();
    const QStringList expected{
        QStringLiteral("100:0:::НАЧАЛО РЕЗ = ПС; КОНЕЦ"),
        QStringLiteral("100:20:2024-02-01:2024-12-31:// it's \\ here\r\nGO\r\nРЕЗ = 2;"),
        QStringLiteral("300:0:::/* РЕЗ */ РЕЗ = 1; -- */\nGO\n/*"),
    };
    EXPECT_EQ(Received(), expected);
    EXPECT_EQ(Events(), 3);
}
