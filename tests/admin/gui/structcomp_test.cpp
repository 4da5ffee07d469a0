/*
 * Checks the export and import of a database structure description and its comparison with the
 * live database. SetUp exports a second database to an XML file; a test imports that file from the
 * menu and runs a comparison, whose result windows list what is missing or different. Two helpers
 * have to be alive while Choose runs: a ModalDriver plays the comparison dialog, and Results
 * catches the result windows that its run button opens.
 */
#include "admin/gui/formstructcomp.h"

#include "admin/admstructdb.h"
#include "libmain/comp/lwdbgrid.h"
#include "libmain/data/dataset.h"
#include "libmain/db/lwquery.h"
#include "libmain/forms/showqueryform.h"
#include "tests/admin/gui/admstart.h"
#include "tests/libmain/forms/modaldriver.h"
#include "tests/support/listclicks.h"
#include "tests/support/modalrunnerfor.h"
#include "tests/support/shots.h"

#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QToolBar>

#include <functional>

namespace {

// A radio button takes a click on its mark or its text only.
void Pick(QRadioButton* item)
{
    ASSERT_NE(item, nullptr);
    // The point is 8 pixels from the left edge and halfway down, on the mark; the middle of a wide
    // button could lie beyond its text.
    QTest::mouseClick(item, Qt::LeftButton, Qt::NoModifier, QPoint(8, item->height() / 2));
    EXPECT_TRUE(item->isChecked()) << item->text().toStdString();
}

// The administrator's database against a reference installation on the same
// server whose description was exported to a file.
class StructCompTest : public AdmStartTest {
protected:
    void SetUp() override
    {
        AdmStartTest::SetUp();
        ASSERT_TRUE(files_.isValid());
        // Against the administrator's database, the reference has the extra table kgone, the extra
        // columns memo and sum in kladr, and a name of 40 characters instead of 20. The expected
        // rows of the tests follow from these differences.
        refDb_.Connection().Exec(QStringLiteral(
            "CREATE TABLE kladr (code int, name varchar(40) COLLATE ci, memo varchar(12) COLLATE ci, sum "
            "numeric(15,2));"
            "CREATE TABLE kgone (n int);"));
        // The table whose presence shows the menu "Структура БД".
        db_.Connection().Exec(QStringLiteral("CREATE TABLE kladr (code int, name varchar(20) COLLATE ci);"
                                             "SELECT LwStructDBInMake()"));
        refFile_ = files_.filePath(QStringLiteral("ref.xml"));
        TLwDatabase ref;
        ref.SetDatabaseName(QStringLiteral("Ref"));
        // Set before Open, as are the name and the connection parameters.
        ref.ErrOnNoUsr = false;
        ref.SetConnectParams(refDb_.Params());
        ref.Open();
        // Declared after the database it works on, so it is destroyed first.
        TLwQuery query(&ref);
        // The description has to be prepared before it can be exported to the file.
        PrepareStructDBOut(query);
        ExportStructDB(query, refFile_);
    }
    // Imports the reference's description through the menu.
    void ImportReference()
    {
        // The file answer is queued before the menu choice that asks for it. The messages are
        // cleared at the end, so a test finds its own from index 0.
        dialogs_.AnswerFile(refFile_);
        Choose("nImp");
        ASSERT_EQ(dialogs_.MessageTexts().value(0), QStringLiteral("Операция завершена успешно"));
        dialogs_.Clear();
    }
    // The rows of every result list shown while the guard lives.
    struct Results {
        explicit Results(std::function<void(TShowQueryForm&)> play = nullptr)
        {
            // The runner keeps this and a copy of play, so the guard must stay where it was built
            // until its destructor puts the previous runner back.
            previous = SetModalRunnerFor<TFormDataSet>([this, play](TFormDataSet& window) {
                auto* list = qobject_cast<TShowQueryForm*>(&window);
                EXPECT_NE(list, nullptr) << window.metaObject()->className();
                if (list) {
                    list->show();
                    captions << list->windowTitle();
                    // Appends the rows of each window to one flat list, so a test that runs
                    // several comparisons clears it in between; rowsAfter is overwritten and holds
                    // the last window's rows.
                    rows << ListRowTexts(*list);
                    if (play)
                        play(*list);
                    // Read again after play, to show what its clicks changed in the list.
                    rowsAfter = ListRowTexts(*list);
                    list->hide();
                }
                return int(QDialog::Rejected);
            });
        }
        ~Results() { SetModalRunner(previous); }
        TModalRunner previous;
        QStringList captions;
        QStringList rows;
        QStringList rowsAfter;
    };

    TestDatabase refDb_;
    QTemporaryDir files_;
    QString refFile_;
};

} // namespace

TEST_F(StructCompTest, the_description_is_prepared_exported_and_imported_from_the_menu)
{
    Open();
    Choose("nPrOut");
    const QString path = files_.filePath(QStringLiteral("own"));
    dialogs_.AnswerFile(path);
    Choose("nExp");
    // The file choice is the second recorded call, after the one that nPrOut made.
    EXPECT_EQ(dialogs_.Calls().value(1).caption, QStringLiteral("Выбор таблицы для описания структуры БД"));
    EXPECT_EQ(dialogs_.MessageTexts(), (QStringList{QStringLiteral("Операция завершена успешно"),
                                                    QStringLiteral("Операция завершена успешно")}));
    // The name was given without an extension, and the export adds .xml.
    ASSERT_TRUE(QFile::exists(path + QStringLiteral(".xml")));
    QProcess lint;
    // With --noout xmllint prints no document and exits with 0 if the file is well formed. The
    // test needs the program installed.
    lint.start(QStringLiteral("xmllint"), {QStringLiteral("--noout"), path + QStringLiteral(".xml")});
    ASSERT_TRUE(lint.waitForFinished(-1));
    EXPECT_EQ(lint.exitCode(), 0);

    // The binary format of another platform is refused by name.
    dialogs_.Clear();
    dialogs_.AnswerFile(files_.filePath(QStringLiteral("own.ADTG")));
    Choose("nExp");
    EXPECT_TRUE(dialogs_.MessageTexts().value(0).contains(QStringLiteral("own.ADTG")));
    EXPECT_FALSE(QFile::exists(files_.filePath(QStringLiteral("own.ADTG"))));

    // Imported twice, one copy; a cancelled choice changes nothing.
    dialogs_.Clear();
    ImportReference();
    ImportReference();
    // No file answer is queued, so the choice counts as cancelled and no message follows.
    Choose("nImp");
    EXPECT_TRUE(dialogs_.MessageTexts().isEmpty());
    // Four rows for the columns code, name, memo and sum; an import that added to the earlier one
    // would leave eight.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT count(*) FROM StructDBIn WHERE TblName='kladr'")), 4);
}

TEST_F(StructCompTest, a_missing_table_shows_under_tables_and_not_among_missing_columns)
{
    Open();
    ImportReference();
    // Installed before the menu choice, since the result window opens while the comparison dialog
    // is still up.
    Results results;
    ModalDriver driver([](QDialog& dialog) {
        auto* window = qobject_cast<TFObjComp*>(&dialog);
        ASSERT_NE(window, nullptr) << dialog.metaObject()->className();
        EXPECT_TRUE(window->BtnRun()->isEnabled());
        // Object(0) stands for tables and Check(0) for what is missing, as the caption expected
        // below spells out.
        Pick(window->Object(0));
        Pick(window->Check(0));
        Shot(dialog, "gatehouse-objcomp");
        QTest::mouseClick(window->BtnRun(), Qt::LeftButton);
        QTest::mouseClick(window->BtnClose(), Qt::LeftButton);
    });
    Choose("nSvr");
    EXPECT_EQ(results.captions, QStringList{QStringLiteral("Объекты :Таблицы;  Проверка :На недостаток")});
    EXPECT_TRUE(results.rows.contains(QStringLiteral("kgone")));

    // The rows of the first comparison include kgone and would spoil the check that follows.
    results.rows.clear();
    driver.SetDrive([](QDialog& dialog) {
        auto* window = static_cast<TFTblComp*>(&dialog);
        // With the table left empty the comparison is not tied to one table, and kladr's missing
        // memo still turns up.
        window->CBItem()->setEditText(QString());
        Pick(window->Check(0));
        QTest::mouseClick(window->BtnRun(), Qt::LeftButton);
        QTest::mouseClick(window->BtnClose(), Qt::LeftButton);
    });
    Choose("nCmpTable");
    // filter matches part of a row, so a row for the column n of kgone would be caught too.
    EXPECT_TRUE(results.rows.filter(QStringLiteral("kgone")).isEmpty()) << results.rows.join(u'\n').toStdString();
    EXPECT_TRUE(results.rows.contains(QStringLiteral("kladr|memo|varchar|12")))
        << results.rows.join(u'\n').toStdString();
}

TEST_F(StructCompTest, a_length_difference_shows_both_types_and_a_named_table_must_be_described)
{
    // This table exists in the administrator's database but not in the reference, so the imported
    // description does not know it.
    db_.Connection().Exec(QStringLiteral("CREATE TABLE kown (n int)"));
    Open();
    ImportReference();
    Results results;
    QString table = QStringLiteral("kown");
    // The steps capture table by reference, so changing the variable is enough to run them for
    // another table.
    ModalDriver driver([&](QDialog& dialog) {
        auto* window = qobject_cast<TFTblComp*>(&dialog);
        ASSERT_NE(window, nullptr) << dialog.metaObject()->className();
        EXPECT_GE(window->CBItem()->findText(QStringLiteral("kladr")), 0);
        window->CBItem()->setEditText(table);
        Pick(window->Check(1));
        Shot(dialog, "gatehouse-tblcomp");
        QTest::mouseClick(window->BtnRun(), Qt::LeftButton);
        QTest::mouseClick(window->BtnClose(), Qt::LeftButton);
    });
    Choose("nCmpTable");
    EXPECT_EQ(dialogs_.MessageTexts(),
              QStringList{QStringLiteral("Указанная таблица отсутствует в импортированном описании!")});
    EXPECT_TRUE(results.rows.isEmpty());

    dialogs_.Clear();
    // The name is matched without regard to case, while the caption repeats it as typed.
    table = QStringLiteral("KLADR");
    Choose("nCmpTable");
    EXPECT_EQ(results.captions,
              QStringList{QStringLiteral("Сверка структуры таблиц  Проверка на  :Отличие типа; Таблица:KLADR")});
    // The row gives the database's own type and length first and the imported ones after: 20 here,
    // 40 in the reference.
    EXPECT_EQ(results.rows, QStringList{QStringLiteral("kladr|name|varchar|20|varchar|40")});

    // After the column is widened there is nothing left to show.
    db_.Connection().Exec(QStringLiteral("ALTER TABLE kladr ALTER COLUMN name TYPE varchar(40) COLLATE ci"));
    Choose("nCmpTable");
    // This is the sole message since the last Clear, so the run that found a difference gave none.
    EXPECT_EQ(dialogs_.MessageTexts(), QStringList{QStringLiteral("Различий не обнаружено.")});
}

TEST_F(StructCompTest, a_missing_column_is_added_from_the_result_and_numeric_is_refused)
{
    Open();
    ImportReference();
    int clicks = 0;
    Results results([&](TShowQueryForm& list) {
        QAction* add = list.Button(QStringLiteral("BtnFilter"));
        ASSERT_NE(add, nullptr);
        EXPECT_EQ(add->text(), QStringLiteral("Добавить недостающую колонку"));
        Shot(list, "gatehouse-tblcomp-missing");
        // memo first, then sum.
        ClickListRow(list, 0);
        PressListButton(list, "BtnFilter");
        ClickListRow(list, 0);
        PressListButton(list, "BtnFilter");
        // Reached when the assertion on the button has passed, which would otherwise leave the
        // lambda early; the test checks the count before the rows.
        ++clicks;
    });
    ModalDriver driver([](QDialog& dialog) {
        auto* window = static_cast<TFTblComp*>(&dialog);
        window->CBItem()->setEditText(QStringLiteral("kladr"));
        Pick(window->Check(0));
        QTest::mouseClick(window->BtnRun(), Qt::LeftButton);
        QTest::mouseClick(window->BtnClose(), Qt::LeftButton);
    });
    Choose("nCmpTable");
    ASSERT_EQ(clicks, 1);
    // The numeric(15,2) column is listed with its precision 15 alone.
    EXPECT_EQ(results.rows,
              (QStringList{QStringLiteral("kladr|memo|varchar|12"), QStringLiteral("kladr|sum|numeric|15")}));
    EXPECT_EQ(results.rowsAfter, QStringList{QStringLiteral("kladr|sum|numeric|15")});
    EXPECT_EQ(dialogs_.MessageTexts(), QStringList{QStringLiteral("Извините Тип:numeric мы не обрабатываем!")});
    // A stored 16 less 4 gives 12, the length in the reference.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT atttypmod - 4 FROM pg_attribute WHERE attrelid = 'kladr'::regclass AND "
                                    "attname = 'memo'")),
              12);
    // The refusal of numeric must leave the table without the column, just as it leaves sum in the
    // list.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT count(*) FROM pg_attribute WHERE attrelid = 'kladr'::regclass AND "
                                    "attname = 'sum'")),
              0);
}
