#include "payroll/absence/gui/gridreefss.h"

#include "libmain/comp/fldcombobox.h"
#include "libmain/comp/fldmemoedit.h"
#include "libmain/comp/listoperations.h"
#include "libmain/comp/lwdbgrid.h"
#include "libmain/comp/lwdbgridmodel.h"
#include "libmain/comp/monthyearedit.h"
#include "libmain/data/dataset.h"
#include "libmain/print/gui/officefiles.h"
#include "libmain/print/xlreports/gui/repcfg.h"
#include "libmain/records/fldrec.h"
#include "libmain/records/tablerec.h"
#include "libmain/settings/lwinifile.h"
#include "payroll/absence/gui/formdovvbad.h"
#include "payroll/absence/gui/formreefss.h"
#include "payroll/core/zprights.h"
#include "payroll/defs/zpmainlists.h"
#include "tests/libmain/forms/modaldriver.h"
#include "tests/payroll/work/taskdata.h"
#include "tests/support/docholder.h"
#include "tests/support/listclicks.h"
#include "tests/support/shots.h"
#include "tests/support/testpaths.h"
#include "tests/support/typetext.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>

#include <gtest/gtest.h>

namespace {

const QString kNastyError = QStringLiteral("Ошибка 'ЛН' \\ ; -- DROP TABLE ZpReeFss; «кавычки»");

// The values a workbook shows in the cells where its template names a
// parameter or a field ("{Name}" → the output's value of that cell), read by
// openpyxl from both files.
QJsonObject FilledTags(const QString& templatePath, const QString& outputPath)
{
    static const char* const script = R"(
import sys, json, re, openpyxl
t = openpyxl.load_workbook(sys.argv[1]).active
o = openpyxl.load_workbook(sys.argv[2]).active
out = {}
for row in t.iter_rows():
    for c in row:
        if isinstance(c.value, str):
            m = re.fullmatch(r'\{([^}]+)\}', c.value)
            if m:
                v = o[c.coordinate].value
                out[m.group(1)] = '' if v is None else str(v)
print(json.dumps(out, ensure_ascii=False))
)";
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-c"), QString::fromUtf8(script), templatePath, outputPath});
    python.waitForFinished(60000);
    EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    return QJsonDocument::fromJson(python.readAllStandardOutput()).object();
}

QByteArray FileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The registry of March 2024 as a clerk of place 1 sees it: Иванов's new
// record (submitted 10.03), Петрова's new record (11.03), Кузнецова's record
// exported before (10.03) and Орлов's returned one; Иванов also has a
// January record, outside the main list's February-March.
class GridReeFssTest : public TaskDataTest {
protected:
    void SetUp() override
    {
        TaskDataTest::SetUp();
        ASSERT_TRUE(dir.isValid());
        settings = std::make_unique<TLwIniFile>(dir.filePath(QStringLiteral("user.usr")));
        SetUserSettings(settings.get());
        Exec(QStringLiteral(
            "UPDATE ZpEmp SET FlgMain=CASE WHEN KeyEmp IN (1, 3, 6, 8) THEN 1 ELSE 0 END;"
            "DELETE FROM IncTypes; INSERT INTO IncTypes (IncKey, Shifr, Name) VALUES (21, '21', 'Паспорт гражданина "
            "РФ');"
            "INSERT INTO IncCards (iYear, MainSpr, MainCode, iFamily, iName, iPatronymic, StNom, BirthDay, RefCode,"
            " DocNum, DocDate, Phone) VALUES"
            " (2024, 3, 100, 'Иванов', 'Иван', 'Иванович', '123-456-789 01', DATE '1980-01-02', 21, '4501 123456',"
            "  DATE '2005-02-03', '(4152) 21-33-44'),"
            " (2024, 3, 200, 'Петрова', 'Анна', 'Сергеевна', '223-456-789 01', DATE '1981-01-02', 21, '4502 1',"
            "  DATE '2006-02-03', NULL),"
            " (2024, 3, 400, 'Кузнецова', 'Мария', 'Ильинична', '323-456-789 01', DATE '1982-01-02', 21, '4503 1',"
            "  DATE '2007-02-03', NULL);"
            "INSERT INTO ZpReeFss (Id, MainSpr, MainCode, EmpCode, CalcMY, Status, ReeXml_No, CauBad, Doc_Type,"
            " Doc_Dt1, Ln_Code, DT1, DT2, Owner_Flag, Payment_Type, Account, Base_Avg_Sal) VALUES"
            " (1, 3, 100, 1, DATE '2024-03-01', 0, NULL, NULL, 1, DATE '2024-03-10', '900000000001',"
            "  DATE '2024-03-01', DATE '2024-03-05', 1, 1, '40817810000000000001', 1234.56),"
            " (2, 3, 200, 3, DATE '2024-03-01', 0, NULL, NULL, 1, DATE '2024-03-11', '900000000002',"
            "  DATE '2024-03-02', DATE '2024-03-06', 1, 0, NULL, 0),"
            " (3, 3, 400, 6, DATE '2024-03-01', 1, 'E_123_2012_03_10_01', NULL, 1, DATE '2024-03-10',"
            "  '900000000003', DATE '2024-03-03', DATE '2024-03-07', 1, 0, NULL, 0),"
            " (4, 3, 500, 8, DATE '2024-02-01', 2, 'E_123_2024_02_10_01', 'старая ошибка', 2, DATE '2024-02-10',"
            "  '900000000004', DATE '2024-02-01', DATE '2024-02-05', 1, 0, NULL, 0),"
            " (5, 3, 100, 1, DATE '2024-01-01', 0, NULL, NULL, 1, DATE '2024-01-10', '900000000005',"
            "  DATE '2024-01-01', DATE '2024-01-05', 1, 0, NULL, 0);"
            "SELECT setval(pg_get_serial_sequence('zpreefss', 'id'), 100);"));
        const QStringList names{QStringLiteral("Название организации"),
                                QStringLiteral("ОГРН"),
                                QStringLiteral("Регистрационный номер страхователя"),
                                QStringLiteral("Код подчиненности"),
                                QStringLiteral("КПП"),
                                QStringLiteral("ИНН"),
                                QStringLiteral("Руководитель"),
                                QStringLiteral("Должность руководителя"),
                                QStringLiteral("Главный бухгалтер"),
                                QStringLiteral("E-Mail"),
                                QStringLiteral("Отправитель реестра в ФСС"),
                                QStringLiteral("Контактный телефон"),
                                QStringLiteral("Наименование территориального органа страховщика")};
        for (const QString& name : names)
            db_.Connection().ExecParams(
                QStringLiteral("INSERT INTO ZpIniFile (Section, Name, Value) VALUES ('ZpMainPars', $1, $2)"),
                {name, name == QStringLiteral("Регистрационный номер страхователя")
                           ? QStringLiteral("7701234567")
                           : QStringLiteral("ГУ-РО ФСС ") + name});
        ReloadZpMainSettings();
        savedRights = ZpRights();
        ZpRights().SetValue(TZpRights::TaskChange, true);
        driver = std::make_unique<ModalDriver>([this](QDialog& dialog) {
            opened << dialog.objectName();
            if (step)
                step(dialog);
            else
                dialog.reject();
        });
        previousOpener = SetDocumentOpener([this](const QString& path) {
            shown << path;
            return true;
        });
    }
    void TearDown() override
    {
        list.reset();
        SetDocumentOpener(previousOpener);
        driver.reset();
        ZpRights() = savedRights;
        FreeZpMainSettings();
        SetUserSettings(nullptr);
        settings.reset();
        TaskDataTest::TearDown();
    }
    TGridReeFSS& Open(int mode = 0)
    {
        list = std::make_unique<TGridReeFSS>();
        list->IsChild = true;
        list->SetMode(mode);
        if (mode == 1) {
            master =
                std::make_unique<TTableRec>(QStringLiteral("PayDb"), QStringLiteral("ZpEmp"), QStringLiteral("KeyEmp"));
            EXPECT_TRUE(master->ReadByKey(1));
            list->SetMasterRecord(master.get());
        }
        list->Execute();
        list->show();
        QApplication::processEvents();
        return *list;
    }
    QList<int> Shown() { return ListKeys(*list, QStringLiteral("Id")); }
    void ClickRow(int key)
    {
        ASSERT_TRUE(Shown().contains(key))
            << QStringList(QStringList() << QString::number(key)).join(u',').toStdString() << " not in "
            << list->qSelect()->SqlText().toStdString();
        ClickListRow(*list, Shown().indexOf(key));
    }
    // Ctrl+click: the clerk marks the row.
    void MarkRow(int key)
    {
        TLwDBGrid* grid = list->Grid();
        const QModelIndex index = grid->model()->index(Shown().indexOf(key), 1);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::ControlModifier, grid->visualRect(index).center());
        QApplication::processEvents();
    }
    void Trigger(QAction* action)
    {
        ASSERT_TRUE(action);
        if (QWidget* tool = list->ButtonBar()->widgetForAction(action); tool && tool->isVisible())
            QTest::mouseClick(tool, Qt::LeftButton);
        else
            action->trigger();
        QApplication::processEvents();
    }
    // The texts of a row's cells of the fields, as the grid shows them.
    QString CellTexts(int key, const QStringList& fields)
    {
        QStringList texts;
        TLwDBGridModel* model = list->Grid()->GridModel();
        const int row = Shown().indexOf(key);
        for (const QString& field : fields) {
            const int index = list->GetDataSet()->FieldIndex(field);
            int found = -1;
            for (int c = 0; c < model->columnCount(); ++c)
                if (model->Column(c)->field == index)
                    found = c;
            texts << (found < 0 ? QStringLiteral("?") : model->index(row, found).data().toString());
        }
        return texts.join(u'|');
    }
    QFont RowFont(int key)
    {
        QFont font = list->Grid()->font();
        list->Grid()->OnRowFont(Shown().indexOf(key), font);
        return font;
    }
    QString StatusOf(int id)
    {
        return Scalar(QStringLiteral("SELECT Status || '|' || COALESCE(ReeXml_No, '') || '|' || COALESCE(CauBad, '')"
                                     " FROM ZpReeFss WHERE Id=")
                      + QString::number(id));
    }
    QStringList Messages() const { return dialogs_.MessageTexts(); }
    void LoadTemplate(const QString& name, const QString& file)
    {
        db_.Connection().ExecParams(
            QStringLiteral("INSERT INTO XLReportHdr (Name, Arm, Template) VALUES ($1, 'Wgbk', $2)"),
            {name, FileBytes(TemplatePath(file))});
    }
    static QString TemplatePath(const QString& file) { return TestSourceDir() + QStringLiteral("/reports/") + file; }

    QTemporaryDir dir;
    std::unique_ptr<TLwIniFile> settings;
    std::unique_ptr<TGridReeFSS> list;
    std::unique_ptr<TTableRec> master;
    std::unique_ptr<ModalDriver> driver;
    std::function<void(QDialog&)> step;
    QStringList opened;
    TZpRights savedRights;
    TDocumentOpener previousOpener;
    QStringList shown;
};

} // namespace

// The main list: February-March of every person with the kinds and statuses
// by name, exported rows in bold and returned ones struck out; an inverted
// period is refused; the employee card's page shows the person's records
// from January; the print list names its period.
TEST_F(GridReeFssTest, the_lists_show_the_records_of_their_period_and_person)
{
    Open(0);
    EXPECT_EQ(list->windowTitle(), QStringLiteral("Реестры больничных для ФСС"));
    EXPECT_EQ(Shown(), (QList<int>{1, 2, 3, 4}));
    EXPECT_EQ(CellTexts(3, {QStringLiteral("TabNum"), QStringLiteral("FIO"), QStringLiteral("Doc_Type"),
                            QStringLiteral("Status"), QStringLiteral("ReeXml_No")}),
              QStringLiteral("41|Кузнецова Мария Ильинична|Нетрудоспособность|Экспортирован|E_123_2012_03_10_01"));
    EXPECT_EQ(CellTexts(4, {QStringLiteral("Status")}), QStringLiteral("Возврат"));
    EXPECT_FALSE(RowFont(1).bold());
    EXPECT_TRUE(RowFont(3).bold());
    EXPECT_TRUE(RowFont(4).strikeOut());
    EXPECT_FALSE(RowFont(3).strikeOut());
    Shot(*list, "gridreefss");

    // An inverted period: said, and the list stays.
    list->EFrom()->SetDate(TDateTime::FromDate(2024, 5, 1));
    list->EFrom()->OnChange(list->EFrom());
    EXPECT_EQ(Messages(), QStringList{QStringLiteral("Измените расчетный период")});
    EXPECT_EQ(list->From(), TDateTime::FromDate(2024, 2, 1));
    EXPECT_EQ(Shown().size(), 4);
    list->EFrom()->SetDate(TDateTime::FromDate(2024, 1, 1));
    list->EFrom()->OnChange(list->EFrom());
    EXPECT_EQ(Shown(), (QList<int>{1, 5, 2, 3, 4}));

    // The employee card's page: Иванов's records from January, no name columns.
    Open(1);
    EXPECT_EQ(Shown(), (QList<int>{5, 1}));
    EXPECT_EQ(CellTexts(1, {QStringLiteral("FIO")}), QStringLiteral("?"));
    EXPECT_FALSE(list->PReestr()->isVisible());

    Open(2);
    EXPECT_TRUE(list->windowTitle().startsWith(QStringLiteral("Реестр больничных листов ")))
        << list->windowTitle().toStdString();
    EXPECT_FALSE(list->NSaveToFile()->isVisible());
}

// The main menu's "Реестры ФСС" keeps one list; its "Печать реестра" opens
// the registry print list of the same period's default.
TEST_F(GridReeFssTest, the_main_list_is_kept_and_prints_its_registry)
{
    QWidget main;
    TGridReeFSS* first = ShowFssRegistryList(&main);
    ASSERT_TRUE(first);
    EXPECT_EQ(ShowFssRegistryList(&main), first);
    EXPECT_EQ(first->ListMode(), 0);
    ASSERT_TRUE(first->PReestr()->isVisible() || first->PReestr()->isEnabled());
    first->PReestr()->trigger();
    QApplication::processEvents();
    TGridReeFSS* print = main.findChild<TGridReeFSS*>(QStringLiteral("GridReeFSSPrint"));
    ASSERT_TRUE(print);
    EXPECT_EQ(print->ListMode(), 2);
    EXPECT_EQ(ListKeys(*print, QStringLiteral("Id")).size(), 4);
    delete print;
    delete first;
}

// The export's guards: rows of two submission dates, or an exported row with
// a new one, refuse without a file and without a change.
TEST_F(GridReeFssTest, marked_rows_of_other_dates_or_registries_are_not_exported)
{
    Open(0);
    ClickRow(1);
    MarkRow(1);
    MarkRow(2);
    Trigger(list->NSaveToFile());
    EXPECT_EQ(Messages(), QStringList{QStringLiteral("Разные даты предоставления документов")});
    EXPECT_TRUE(dialogs_.Calls().size() == 1);
    list->Grid()->ClearMarks();

    dialogs_.Clear();
    // A head-branch clerk may send the exported row again, but not with a new one.
    SetCurCou(kCityHeadCou);
    // The head branch sees its own places by default.
    Exec(QStringLiteral("UPDATE ZpPlace SET Reg=20"));
    Open(0);
    MarkRow(3);
    MarkRow(1);
    ASSERT_TRUE(list->NSaveToFile()->isEnabled());
    Trigger(list->NSaveToFile());
    EXPECT_EQ(Messages(), QStringList{QStringLiteral("Разные предыдущие реестры")});
    EXPECT_EQ(StatusOf(1), QStringLiteral("0||"));
    EXPECT_EQ(StatusOf(3), QStringLiteral("1|E_123_2012_03_10_01|"));
}

// Nothing marked: the current row alone goes to the file the clerk names;
// the file is the fund's (xmllint reads it), the row is exported under the
// file's name and shows so; the folder is remembered.
TEST_F(GridReeFssTest, the_current_row_is_exported_when_nothing_is_marked)
{
    Open(0);
    ClickRow(1);
    ASSERT_TRUE(list->NSaveToFile()->isEnabled());
    ASSERT_TRUE(list->NUtf8()->isEnabled());
    ASSERT_FALSE(list->NSetBad()->isEnabled());
    const QString path = dir.filePath(QStringLiteral("E_7701234567_2024_03_10_01.xml"));
    dialogs_.AnswerFile(path);
    Trigger(list->NUtf8());
    EXPECT_EQ(Messages(), QStringList{QStringLiteral("Экспорт произведен")});
    ASSERT_GE(dialogs_.Calls().size(), 1);
    EXPECT_EQ(dialogs_.Calls().first().caption, QStringLiteral("Сохранить файл"));
    QProcess lint;
    lint.start(QStringLiteral("xmllint"), {QStringLiteral("--noout"), path});
    lint.waitForFinished(30000);
    EXPECT_EQ(lint.exitCode(), 0) << lint.readAllStandardError().toStdString();
    EXPECT_TRUE(FileBytes(path).contains("<LN_CODE>900000000001</LN_CODE>"));
    EXPECT_FALSE(FileBytes(path).contains("900000000002"));
    EXPECT_EQ(StatusOf(1), QStringLiteral("1|E_7701234567_2024_03_10_01|"));
    EXPECT_EQ(StatusOf(2), QStringLiteral("0||"));
    // The list shows the change on the same row.
    EXPECT_EQ(list->GetDataSet()->FieldValue(QStringLiteral("Id")).toInt(), 1);
    EXPECT_TRUE(RowFont(1).bold());
    EXPECT_FALSE(list->NSaveToFile()->isEnabled());

    // A cancelled file choice exports nothing.
    dialogs_.Clear();
    ClickRow(2);
    Trigger(list->NSaveToFile());
    EXPECT_EQ(Messages(),
              (QStringList{QStringLiteral("Неверное имя файла выгрузки"), QStringLiteral("Ошибка экспорта")}));
    EXPECT_EQ(StatusOf(2), QStringLiteral("0||"));
}

// "Возврат": offered on an exported row to a head-branch clerk only; the
// dialog shows status 2, the clerk types the fund's errors and saves: status
// and text reach the row, the list strikes it out.
TEST_F(GridReeFssTest, a_returned_record_gets_its_status_and_the_funds_errors)
{
    Open(0);
    ClickRow(3);
    EXPECT_FALSE(list->NSetBad()->isEnabled());
    EXPECT_FALSE(list->NSaveToFile()->isEnabled());

    SetCurCou(kCityHeadCou);
    // The head branch sees its own places by default.
    Exec(QStringLiteral("UPDATE ZpPlace SET Reg=20"));
    Open(0);
    ClickRow(3);
    ASSERT_TRUE(list->NSetBad()->isEnabled());
    step = [](QDialog& dialog) {
        auto& form = static_cast<TFormDovvBad&>(dialog);
        EXPECT_EQ(form.windowTitle().left(19), QStringLiteral("Ввод ошибок реестра"));
        EXPECT_EQ(form.CbStatus()->currentText(), QStringLiteral("Возврат"));
        form.MemoBad()->setFocus();
        TypeText(form.MemoBad(), kNastyError);
        EXPECT_EQ(form.MemoBad()->toPlainText(), kNastyError);
        Shot(form, "formdovvbad");
        QTest::mouseClick(form.BtnOk(), Qt::LeftButton);
    };
    Trigger(list->NSetBad());
    EXPECT_EQ(opened, QStringList{QStringLiteral("FormDovvBad")});
    EXPECT_EQ(StatusOf(3), QStringLiteral("2|E_123_2012_03_10_01|") + kNastyError);
    EXPECT_TRUE(RowFont(3).strikeOut());
    EXPECT_EQ(list->GetDataSet()->FieldValue(QStringLiteral("Id")).toInt(), 3);

    // Cancelled: nothing changes, the status neither.
    step = nullptr;
    ClickRow(4);
    Trigger(list->NSetBad());
    EXPECT_EQ(StatusOf(4), QStringLiteral("2|E_123_2024_02_10_01|старая ошибка"));
}

// Two clerks: a record another clerk holds is not opened for the return
// (the holder is named); a row another user changed while the dialog was
// open is not overwritten.
TEST_F(GridReeFssTest, two_clerks_never_overwrite_a_returned_record)
{
    SetCurCou(kCityHeadCou);
    // The head branch sees its own places by default.
    Exec(QStringLiteral("UPDATE ZpPlace SET Reg=20"));
    DocHolder holder(db_.Connection(), db_.Params(), QStringLiteral("petrov"));
    holder.Lock(QStringLiteral("ZpReeFss"), QStringLiteral("3"), QStringLiteral("БУХ-2"));
    Open(0);
    ClickRow(3);
    dialogs_.AnswerMessage(mrNo);
    Trigger(list->NSetBad());
    ASSERT_FALSE(Messages().isEmpty());
    EXPECT_TRUE(Messages().join(u';').contains(QStringLiteral("petrov"))) << Messages().join(u';').toStdString();
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_EQ(StatusOf(3), QStringLiteral("1|E_123_2012_03_10_01|"));
    holder.Connection().Exec(QStringLiteral("SELECT LwUnlockDoc('ZpReeFss', '3')"));

    dialogs_.Clear();
    bool stayed = false;
    step = [this, &stayed](QDialog& dialog) {
        auto& form = static_cast<TFormDovvBad&>(dialog);
        form.MemoBad()->setFocus();
        TypeText(form.MemoBad(), QStringLiteral("моя ошибка"));
        // Meanwhile the other clerk writes the row.
        Exec(QStringLiteral("UPDATE ZpReeFss SET CauBad='ошибка Петрова' WHERE Id=3"));
        QTest::mouseClick(form.BtnOk(), Qt::LeftButton);
        QApplication::processEvents();
        stayed = form.isVisible();
        form.reject();
    };
    Trigger(list->NSetBad());
    EXPECT_TRUE(stayed);
    EXPECT_FALSE(Messages().isEmpty());
    EXPECT_EQ(StatusOf(3), QStringLiteral("1|E_123_2012_03_10_01|ошибка Петрова"));
}

// "Заявление на выдачу пособия" → "Просмотр": the shipped template filled
// with the current record, read back by openpyxl; without a tax card the
// clerk is told and nothing is shown; without a template "Нет шаблона".
TEST_F(GridReeFssTest, the_benefit_application_fills_the_shipped_template)
{
    Open(0);
    ASSERT_TRUE(list->NApplication());
    const auto preview = [this] {
        for (TRepMenuItem* item : list->NApplication()->KindItems())
            if (item->Kind == 2)
                item->trigger();
        QApplication::processEvents();
    };
    ClickRow(1);
    preview();
    EXPECT_EQ(Messages(), QStringList{QStringLiteral("Нет шаблона")});
    EXPECT_TRUE(shown.isEmpty());

    LoadTemplate(QStringLiteral("Заявление на выдачу пособия"), QStringLiteral("benefit-application.xlsx"));
    dialogs_.Clear();
    preview();
    ASSERT_EQ(shown.size(), 1) << Messages().join(u';').toStdString();
    const QJsonObject cells = FilledTags(TemplatePath(QStringLiteral("benefit-application.xlsx")), shown[0]);
    const auto joined = [&cells](const char* base, int count) {
        QString out;
        for (int k = 0; k < count; ++k) {
            const QString v = cells.value(QString::fromLatin1(base) + QString::number(k)).toString();
            out += v.isEmpty() ? QStringLiteral("·") : v;
        }
        return out;
    };
    EXPECT_EQ(joined("iFamily", 6), QStringLiteral("Иванов"));
    EXPECT_EQ(joined("Acc", 20), QStringLiteral("40817810000000000001"));
    EXPECT_EQ(joined("Phone", 10), QStringLiteral("4152213344"));
    EXPECT_EQ(joined("Avg", 10), QStringLiteral("····123456"));
    EXPECT_EQ(joined("Snils", 11), QStringLiteral("12345678901"));
    EXPECT_EQ(joined("Fss1", 10), QStringLiteral("ГУ-РО ФСС "));
    EXPECT_EQ(cells.value(QStringLiteral("Doc_Type")).toString(), QStringLiteral("1"));
    EXPECT_EQ(cells.value(QStringLiteral("IsBank")).toString(), QStringLiteral("X"));
    // Every cell of the form is filled: no tag is left in the workbook.
    EXPECT_EQ(joined("OBRU", 19), QString(19, QChar(0xB7)));

    // Орлов has no tax card of 2024.
    dialogs_.Clear();
    shown.clear();
    ClickRow(4);
    preview();
    EXPECT_TRUE(shown.isEmpty());
    EXPECT_EQ(Messages(), QStringList{QStringLiteral("Нет налоговой карточки работника за 2024 год")});
}

namespace {

// Types into the card's editor of the column and leaves it with Tab, as a
// clerk does.
void TypeInto(TFormReeFss& card, const char* column, const QString& text)
{
    auto* edit = qobject_cast<QLineEdit*>(card.Editor(QString::fromLatin1(column)));
    ASSERT_TRUE(edit) << column;
    if (QWidget* page = edit->parentWidget())
        for (int i = 0; i < card.Pages()->count(); ++i)
            if (card.Pages()->widget(i)->isAncestorOf(page))
                card.Pages()->setCurrentIndex(i);
    QApplication::processEvents();
    ModalDriver::Retype(edit, text);
    QTest::keyClick(edit, Qt::Key_Tab);
    QApplication::processEvents();
}

QString TextOf(TFormReeFss& card, const char* column)
{
    auto* edit = qobject_cast<QLineEdit*>(card.Editor(QString::fromLatin1(column)));
    return edit ? edit->text() : QStringLiteral("<none>");
}

// Chooses the entry of the code in a drop-down with the keyboard.
void ChooseCode(TFormReeFss& card, const char* column, const QString& code)
{
    auto* box = qobject_cast<TFldComboBox*>(card.Editor(QString::fromLatin1(column)));
    ASSERT_TRUE(box) << column;
    int target = -1;
    const QStringList lines = box->ChoiceList();
    for (int i = 0; i < lines.size(); ++i) {
        const TFldComboBox::TChoice choice = TFldComboBox::ParseChoice(lines[i], box->IsNumeric());
        if ((box->IsNumeric() ? QString::number(choice.code) : choice.value) == code)
            target = box->findText(choice.item);
    }
    ASSERT_GE(target, 0) << code.toStdString();
    // The clerk opens the list and clicks the entry.
    box->setFocus();
    box->showPopup();
    QApplication::processEvents();
    QAbstractItemView* view = box->view();
    const QModelIndex index = view->model()->index(target, box->modelColumn());
    view->scrollTo(index);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, view->visualRect(index).center());
    QApplication::processEvents();
    EXPECT_EQ(box->currentIndex(), target);
}

} // namespace

// The record card of a sick leave: the days follow the period and the first
// release's end follows its end; values over their limits, repeated years and
// a benefit start after the submission are said; saving needs the fund's
// payment mark and writes the fund's errors with the record.
TEST_F(GridReeFssTest, the_record_card_checks_what_the_clerk_types_and_saves_the_record)
{
    Open(0);
    ClickRow(1);
    ASSERT_TRUE(ListButtonEnabled(*list, "BtnChange"));
    QStringList seen;
    step = [this, &seen](QDialog& dialog) {
        auto& card = static_cast<TFormReeFss&>(dialog);
        EXPECT_EQ(card.Mode(), kOpChange);
        EXPECT_FALSE(card.Editor(QStringLiteral("Doc_Type"))->isEnabled());
        TypeInto(card, "INSUR_MM", QStringLiteral("12"));
        seen << Messages();
        dialogs_.Clear();
        TypeInto(card, "INSUR_MM", QStringLiteral("11"));
        TypeInto(card, "Doc_Dt1", QStringLiteral("20.03.2024"));
        TypeInto(card, "DT2", QStringLiteral("19.03.2024"));
        TypeInto(card, "DT1", QStringLiteral("10.03.2024"));
        EXPECT_EQ(TextOf(card, "Calc_Days"), QStringLiteral("10"));
        EXPECT_EQ(card.GetRec()->FieldByName(QStringLiteral("Treat1_Dt2"))->GetAsDateTime(),
                  TDateTime::FromDate(2024, 3, 19));
        TypeInto(card, "DT1", QStringLiteral("19.03.2024"));
        EXPECT_EQ(TextOf(card, "Calc_Days"), QStringLiteral("10"));
        EXPECT_TRUE(Messages().isEmpty()) << Messages().join(u';').toStdString();
        TypeInto(card, "DT1", QStringLiteral("21.03.2024"));
        seen << Messages();
        dialogs_.Clear();
        TypeInto(card, "DT1", QStringLiteral("15.03.2024"));
        EXPECT_EQ(TextOf(card, "Calc_Days"), QStringLiteral("5"));
        TypeInto(card, "Year1", QStringLiteral("2022"));
        TypeInto(card, "Year2", QStringLiteral("2022"));
        seen << Messages();
        dialogs_.Clear();
        TypeInto(card, "Year2", QStringLiteral("2023"));
        Shot(card, "formreefss");
        QTest::mouseClick(card.BtnOk(), Qt::LeftButton);
        QApplication::processEvents();
        seen << Messages();
        dialogs_.Clear();
        ASSERT_TRUE(card.isVisible());
        auto* flag = qobject_cast<QCheckBox*>(card.Editor(QStringLiteral("FSS_Payment_Flag")));
        ASSERT_TRUE(flag);
        card.Pages()->setCurrentIndex(TFormReeFss::PageEmployer);
        QApplication::processEvents();
        QTest::mouseClick(flag, Qt::LeftButton, Qt::NoModifier, QPoint(4, flag->height() / 2));
        card.Pages()->setCurrentIndex(TFormReeFss::PageErrors);
        QApplication::processEvents();
        TypeText(card.findChild<TFldMemoEdit*>(QStringLiteral("MemoBad")), kNastyError);
        QTest::mouseClick(card.BtnOk(), Qt::LeftButton);
        QApplication::processEvents();
        seen << Messages();
    };
    PressListButton(*list, "BtnChange");
    EXPECT_EQ(opened, QStringList{QStringLiteral("FormReeFss")});
    EXPECT_EQ(seen, (QStringList{QStringLiteral("Страховой стаж месяцев не должно быть больше 11"),
                                 QStringLiteral("Причитается пособие за период С  не должна быть больше, чем ПО"),
                                 QStringLiteral("Дата начала пособия не должна быть больше, чем Дата представления "
                                                "документов"),
                                 QStringLiteral("Выберите разные годы"),
                                 QStringLiteral("Для нетрудоспособности поле обязательное")}));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT concat_ws('|', INSUR_MM, DT1, DT2, Calc_Days, Treat1_Dt2, Year1, Year2,"
                                    " FSS_Payment_Flag, CauBad) FROM ZpReeFss WHERE Id=1")),
              QStringLiteral("11|2024-03-15|2024-03-19|5|2024-03-19|2022|2023|1|") + kNastyError);
}

// The pages and fields follow the record: the care page for a care reason,
// the maternity days for the maternity kinds only (emptied otherwise); an
// exported record is only viewed.
TEST_F(GridReeFssTest, the_record_cards_pages_follow_the_kind_and_the_reason)
{
    Exec(QStringLiteral("UPDATE ZpReeFss SET Base_Calc_Days=700 WHERE Id=1"));
    Open(0);
    ClickRow(1);
    step = [](QDialog& dialog) {
        auto& card = static_cast<TFormReeFss&>(dialog);
        EXPECT_FALSE(card.PageShown(TFormReeFss::PageCare));
        EXPECT_FALSE(card.PageShown(TFormReeFss::PageChild));
        EXPECT_FALSE(card.Editor(QStringLiteral("Base_Calc_Days"))->isVisibleTo(&card));
        // A kind outside the maternity ones keeps no maternity days.
        EXPECT_TRUE(card.GetRec()->FieldByName(QStringLiteral("Base_Calc_Days"))->IsNull());
        card.Pages()->setCurrentIndex(TFormReeFss::PageLpu);
        QApplication::processEvents();
        ChooseCode(card, "Reason1", QStringLiteral("09"));
        EXPECT_TRUE(card.PageShown(TFormReeFss::PageCare));
        ChooseCode(card, "Reason1", QStringLiteral("01"));
        EXPECT_FALSE(card.PageShown(TFormReeFss::PageCare));
        dialog.reject();
    };
    PressListButton(*list, "BtnChange");
    // Cancelled: the row keeps what it had.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COALESCE(Base_Calc_Days::text, 'пусто') FROM ZpReeFss WHERE Id=1")),
              QStringLiteral("700"));

    // A new record: the kind chosen fills and switches.
    opened.clear();
    step = [this](QDialog& dialog) {
        auto& card = static_cast<TFormReeFss&>(dialog);
        EXPECT_TRUE(card.Editor(QStringLiteral("Doc_Type"))->isEnabled());
        ChooseCode(card, "Doc_Type", QStringLiteral("2"));
        EXPECT_TRUE(card.PageShown(TFormReeFss::PageChild));
        EXPECT_TRUE(card.Editor(QStringLiteral("Base_Calc_Days"))->isVisibleTo(&card));
        EXPECT_FALSE(card.Editor(QStringLiteral("Doc_Type"))->isEnabled());
        EXPECT_EQ(Messages(), QStringList{QStringLiteral("Нет справки для начисления больничных")});
        dialog.reject();
    };
    PressListButton(*list, "BtnAdd");
    EXPECT_EQ(opened, QStringList{QStringLiteral("FormReeFss")}) << Messages().join(u';').toStdString();
    EXPECT_EQ(Scalar(QStringLiteral("SELECT count(*) FROM ZpReeFss")), QStringLiteral("5"));

    // The exported record opens for viewing only.
    ClickRow(3);
    EXPECT_FALSE(ListButtonEnabled(*list, "BtnChange"));
    EXPECT_FALSE(ListButtonEnabled(*list, "BtnDelete"));
}

namespace {

// A date typed into the card (empty: the field only entered and left) with
// the record's other dates as the case sets them, and what the clerk is told
// and where the cursor stands then.
struct TDateCase {
    const char* name;
    int kind;
    const char* dates; // the SET list of the record's other values
    const char* column;
    const char* typed;
    QStringList said;
    const char* focus; // nullptr: nothing said, the cursor moves on
};

void PrintTo(const TDateCase& c, std::ostream* os)
{
    *os << c.name;
}

class ReeFssDateOrder : public GridReeFssTest, public ::testing::WithParamInterface<TDateCase> {};

} // namespace

// The card compares the dates when the clerk leaves a field: the later first
// date is named with the one it may not pass, the cursor goes to the field
// the rule names; the submission date is compared, for sick leave, with every
// date the documents carry and only the first one after it is said.
TEST_P(ReeFssDateOrder, leaving_a_date_says_what_comes_out_of_order)
{
    const TDateCase& c = GetParam();
    Exec(QStringLiteral("UPDATE ZpReeFss SET Doc_Type=%1, %2 WHERE Id=1").arg(c.kind).arg(QString::fromUtf8(c.dates)));
    Open(0);
    ClickRow(1);
    QStringList said;
    QString focused;
    step = [&](QDialog& dialog) {
        auto& card = static_cast<TFormReeFss&>(dialog);
        if (*c.typed) {
            TypeInto(card, c.column, QString::fromUtf8(c.typed));
        } else {
            auto* edit = qobject_cast<QLineEdit*>(card.Editor(QString::fromLatin1(c.column)));
            ASSERT_TRUE(edit) << c.column;
            for (int i = 0; i < card.Pages()->count(); ++i)
                if (card.Pages()->widget(i)->isAncestorOf(edit))
                    card.Pages()->setCurrentIndex(i);
            edit->setFocus();
            QTest::keyClick(edit, Qt::Key_Tab);
            QApplication::processEvents();
        }
        said = Messages();
        QWidget* focus = QApplication::focusWidget();
        focused = focus ? focus->objectName() : QString();
        dialog.reject();
    };
    PressListButton(*list, "BtnChange");
    EXPECT_EQ(said, c.said);
    if (c.focus)
        EXPECT_EQ(focused, QStringLiteral("Ec") + QString::fromLatin1(c.focus));
    else
        EXPECT_NE(focused, QStringLiteral("Ec") + QString::fromLatin1(c.column));
}

INSTANTIATE_TEST_SUITE_P(
    Card, ReeFssDateOrder,
    ::testing::Values(
        TDateCase{"release_after_submission",
                  1,
                  "Lpu_Id=1",
                  "Treat1_Dt1",
                  "12.03.2024",
                  {QStringLiteral("1 Дата начала осв.от работы не должна быть больше, чем Дата представления "
                                  "документов")},
                  "Treat1_Dt1"},
        TDateCase{"maternity_release_after_submission_allowed", 2, "Lpu_Id=1", "Treat1_Dt1", "12.03.2024", {}, nullptr},
        TDateCase{"second_release_before_first_ends",
                  1,
                  "Lpu_Id=1, Treat1_Dt1=DATE '2024-03-01', Treat1_Dt2=DATE '2024-03-05'",
                  "Treat2_Dt1",
                  "04.03.2024",
                  {QStringLiteral("Конец 1 записи освобождение от работы не должна быть больше, чем Начало 2 записи "
                                  "освобождение от работы")},
                  "Treat2_Dt1"},
        TDateCase{"first_release_ends_after_second_starts",
                  1,
                  "Lpu_Id=1, Treat1_Dt1=DATE '2024-03-01', Treat2_Dt1=DATE '2024-03-06'",
                  "Treat1_Dt2",
                  "07.03.2024",
                  {QStringLiteral("Конец 1 записи освобождение от работы не должна быть больше, чем Начало 2 записи "
                                  "освобождение от работы")},
                  "Treat1_Dt2"},
        TDateCase{"maternity_period_ends_before_it_starts",
                  2,
                  "Calc_Method=0, Calc_Mh_Period_Start=DATE '2024-01-01'",
                  "Calc_Mh_Period_Finish",
                  "01.12.2023",
                  {QStringLiteral("Расчетный период для пособий по материнству С  не должна быть больше, чем ПО")},
                  "Calc_Mh_Period_Finish"},
        TDateCase{"other_birth_document_checks_the_registry_offices_date",
                  2,
                  "REF_24_DT=DATE '2024-03-15'",
                  "O_CERT_DT",
                  "01.03.2024",
                  {QStringLiteral("Дата справки не должна быть больше, чем Дата представления документов")},
                  "REF_24_DT"},
        TDateCase{"leave_ends_before_it_starts",
                  5,
                  "HOLID_DT_ST=DATE '2024-03-01'",
                  "HOLID_DT_FN",
                  "28.02.2024",
                  {QStringLiteral("Дата начала отпуска не должна быть больше, чем Дата конца отпуска")},
                  "HOLID_DT_FN"},
        TDateCase{"order_after_submission",
                  5,
                  "CHILD_SER=1",
                  "HOLID_ORD_DT",
                  "11.03.2024",
                  {QStringLiteral("Дата приказа не должна быть больше, чем Дата представления документов")},
                  "HOLID_ORD_DT"},
        TDateCase{"voucher_ends_before_the_cause_changed",
                  1,
                  "Date1=DATE '2024-03-05'",
                  "Date2",
                  "04.03.2024",
                  {QStringLiteral("Дата изменения причины(путевки, родов) не должна быть больше, чем Дата окончания "
                                  "путевки")},
                  "Date2"},
        TDateCase{"submission_says_the_first_later_date_only",
                  1,
                  "Ln_Date=DATE '2024-03-09', Date1=DATE '2024-03-08'",
                  "Doc_Dt1",
                  "07.03.2024",
                  {QStringLiteral("Дата выдачи ЛН не должна быть больше, чем Дата представления документов")},
                  "Doc_Dt1"},
        TDateCase{"a_field_left_unchanged_is_checked_again",
                  1,
                  "Hospital_Dt1=DATE '2024-03-08', Hospital_Dt2=DATE '2024-03-04'",
                  "Hospital_Dt2",
                  "",
                  {QStringLiteral("Находился в стационаре С  не должна быть больше, чем ПО")},
                  "Hospital_Dt2"}),
    [](const ::testing::TestParamInfo<TDateCase>& info) { return std::string(info.param.name); });

// Two clerks export at once from lists opened before either export: a record
// the other clerk put into his file is not written into a second file, and a
// file name the other's export took is not written over; both are said, and
// the other's file and marks stay as they were.
TEST_F(GridReeFssTest, two_clerks_exporting_at_once_never_duplicate_nor_overwrite)
{
    Open(0);
    TGridReeFSS& first = *list;
    auto second = std::make_unique<TGridReeFSS>();
    second->IsChild = true;
    second->Execute();
    second->show();
    QApplication::processEvents();

    // The first clerk exports Иванов's record.
    const QString path = dir.filePath(QStringLiteral("E_7701234567_2024_03_10_01.xml"));
    ClickRow(1);
    dialogs_.AnswerFile(path);
    Trigger(first.NSaveToFile());
    ASSERT_EQ(Messages(), QStringList{QStringLiteral("Экспорт произведен")});
    const QByteArray written = FileBytes(path);
    ASSERT_FALSE(written.isEmpty());

    // The second clerk's list still shows it new; his export of it is refused.
    dialogs_.Clear();
    std::swap(list, second);
    ClickRow(1);
    EXPECT_EQ(StatusOf(1), QStringLiteral("1|E_7701234567_2024_03_10_01|"));
    const QString other = dir.filePath(QStringLiteral("E_7701234567_2024_03_10_02.xml"));
    dialogs_.AnswerFile(other);
    Trigger(list->NSaveToFile());
    EXPECT_EQ(Messages(), (QStringList{QStringLiteral("Запись ЛН 900000000001 уже экспортирована в реестр "
                                                      "E_7701234567_2024_03_10_01 другим пользователем"),
                                       QStringLiteral("Ошибка экспорта")}));
    EXPECT_FALSE(QFileInfo::exists(other));
    EXPECT_EQ(StatusOf(1), QStringLiteral("1|E_7701234567_2024_03_10_01|"));

    // Петрова's new record under the file name the first clerk's export took.
    dialogs_.Clear();
    Exec(QStringLiteral("UPDATE ZpReeFss SET Status=0, ReeXml_No=NULL, Doc_Dt1=DATE '2024-03-10' WHERE Id=2"));
    list->Reopen();
    ClickRow(2);
    dialogs_.AnswerFile(path);
    Trigger(list->NSaveToFile());
    EXPECT_EQ(Messages(), (QStringList{QStringLiteral("Реестр E_7701234567_2024_03_10_01 уже выгружен другим "
                                                      "пользователем"),
                                       QStringLiteral("Ошибка экспорта")}));
    EXPECT_EQ(FileBytes(path), written);
    EXPECT_EQ(StatusOf(2), QStringLiteral("0||"));
    std::swap(list, second);
}
