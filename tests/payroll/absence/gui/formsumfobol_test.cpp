#include "payroll/absence/gui/formsumfobol.h"

#include "libmain/comp/dateedit.h"
#include "libmain/comp/listoperations.h"
#include "libmain/comp/lwdbgrid.h"
#include "libmain/comp/lwfldupdown.h"
#include "libmain/memtable/mtable.h"
#include "libmain/print/gui/officefiles.h"
#include "libmain/print/xlreports/gui/repcfg.h"
#include "libmain/records/fldrec.h"
#include "libmain/settings/lwinifile.h"
#include "payroll/absence/gui/gridsumfobol.h"
#include "payroll/absence/gui/gridsumfobollst.h"
#include "payroll/refs/zptablerecs.h"
#include "payroll/work/wgbkarm.h"
#include "tests/libmain/forms/modaldriver.h"
#include "tests/libmain/forms/programwindows.h"
#include "tests/payroll/absence/sumfoboldata.h"
#include "tests/payroll/core/zpsectionsstart.h"
#include "tests/support/docholder.h"
#include "tests/support/listclicks.h"
#include "tests/support/testpaths.h"
#include "tests/support/xlsxread.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include "tests/support/literals.h"
#include "tests/support/shots.h"

#include <gtest/gtest.h>

namespace {

// The certificate card of person 100 opened as its list opens it, with the
// roles of sumfoboldata.h in the workstation's sections, typed into as a
// clerk types.
class FormSumFoBolTest : public SumFoBolDataTest {
protected:
    void SetUp() override
    {
        SumFoBolDataTest::SetUp();
        ASSERT_TRUE(dir.isValid());
        settings = std::make_unique<TLwIniFile>(dir.filePath(QStringLiteral("user.usr")));
        SetUserSettings(settings.get());
        arm.SetCurrent();
        StartZpSections(arm, database_);
        const TSumFoBolRoles roles = Roles();
        const auto set = [](const char* name, int value) {
            GetPrzSection()->FieldByName(QString::fromLatin1(name))->SetAsInteger(value);
        };
        set("MaxSumFoBol", roles.MaxSumFoBol);
        set("SListBol", roles.SListBol);
        set("ListNerabDeti", roles.ListNerabDeti);
        set("MidDaySum", roles.MidDaySum);
        set("MidDaySumDeti", roles.MidDaySumDeti);
        set("KatV_S", roles.KatV_S);
        set("KatMlN_S", roles.KatMlN_S);
        GetNUSection()->FieldByName(QStringLiteral("Deduct"))->SetAsText(QStringLiteral("601"));
    }
    void TearDown() override
    {
        card.reset();
        rec.reset();
        SetUserSettings(nullptr);
        settings.reset();
        SumFoBolDataTest::TearDown();
    }
    // A new certificate of person 100 made in March 2024.
    TFormSumFoBol& Add()
    {
        rec = std::make_unique<TSumFoBolRec>();
        rec->FieldByName(QStringLiteral("MainSpr"))->SetAsInteger(3);
        rec->FieldByName(QStringLiteral("MainCode"))->SetAsInteger(100);
        rec->FieldByName(QStringLiteral("RegDate"))->SetAsDateTime(TDateTime::FromDate(2024, 3, 1));
        return Show(kOpAdd);
    }
    TFormSumFoBol& Open(int id, int mode = kOpChange)
    {
        rec = std::make_unique<TSumFoBolRec>();
        // As the list reads it: the card writes back only the version it read.
        rec->GuardRowVersion = true;
        EXPECT_TRUE(rec->ReadByKey(id));
        return Show(mode);
    }
    TFormSumFoBol& Show(int mode)
    {
        card = std::make_unique<TFormSumFoBol>();
        card->InitCard(mode, rec.get());
        card->show();
        card->activateWindow();
        (void)QTest::qWaitForWindowActive(card.get());
        return *card;
    }
    // Types into a field and leaves it, as the clerk's Tab does.
    void Type(const char* name, const QString& text)
    {
        auto* edit = card->findChild<QLineEdit*>(QString::fromLatin1(name));
        ASSERT_TRUE(edit) << name;
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, text);
        QTest::keyClick(edit, Qt::Key_Tab);
        QApplication::processEvents();
    }
    void Recalc()
    {
        ASSERT_TRUE(card->BtnCalc()->isVisible());
        QTest::mouseClick(card->BtnCalc(), Qt::LeftButton);
        QApplication::processEvents();
    }
    // "Сохранить"; true when the card closed.
    bool Save()
    {
        QTest::mouseClick(card->BtnOk(), Qt::LeftButton);
        QApplication::processEvents();
        return !card->isVisible();
    }
    QStringList Messages() const { return dialogs_.MessageTexts(); }
    Currency Field(const char* name) const
    {
        return card->GetRec()->FieldByName(QString::fromLatin1(name))->GetAsCurrency();
    }
    // The lines page as the clerk sees it: "code|name|sum1|sum2|days1|days2" per row.
    QStringList ShownLines()
    {
        card->PageControl()->setCurrentIndex(1);
        QApplication::processEvents();
        TGridSumFoBolLst* page = card->LinesPage();
        QStringList rows;
        if (!page)
            return rows;
        TMTable& table = page->Lines();
        for (int row = 0; row < table.RecordCount(); ++row) {
            QStringList cells;
            for (const char* f : {"NuCode", "NuName", "cSum1", "cSum2", "NeRab1", "NeRab2"})
                cells << table.RowText(row, table.FieldByName(QString::fromLatin1(f)).Index());
            rows << cells.join(u'|');
        }
        return rows;
    }
    int Count(const QString& sql) { return Scalar(sql).toInt(); }

    TWgbkArm arm{QStringList{QStringLiteral("/opt/wagebook")}};
    QTemporaryDir dir;
    std::unique_ptr<TLwIniFile> settings;
    std::unique_ptr<TSumFoBolRec> rec;
    std::unique_ptr<TFormSumFoBol> card;
};

} // namespace

// A clerk makes a certificate: the years bring their maximum bases,
// "Пересчитать" shows the lines, totals and averages and writes nothing;
// "Сохранить" writes the certificate, its lines and the averages of the
// person's main card.
TEST_F(FormSumFoBolTest, a_new_certificate_is_recalculated_on_screen_and_written_whole_on_saving)
{
    Add();
    EXPECT_EQ(card->windowTitle().left(7), QStringLiteral("Справка"));
    EXPECT_EQ(card->LEmployee()->text(), QStringLiteral("11 Иванов Иван Иванович"));
    Type("EcYear1", QStringLiteral("2022"));
    Type("EcYear2", QStringLiteral("2023"));
    EXPECT_EQ(Field("cMSum1"), C("1032000"));
    EXPECT_EQ(Field("cMSum2"), C("1917000"));
    EXPECT_TRUE(card->Changed());

    Recalc();
    EXPECT_TRUE(Messages().isEmpty()) << Messages().join(u';').toStdString();
    EXPECT_EQ(card->LTotal(0)->text(), QStringLiteral("104000,00"));
    EXPECT_EQ(card->LTotal(1)->text(), QStringLiteral("149800,25"));
    EXPECT_EQ(card->LTotal(2)->text(), QStringLiteral("12"));
    EXPECT_EQ(card->LTotal(3)->text(), QStringLiteral("10"));
    // (104000 + 149800.25) / 730 and / (365 + 365 - 22).
    EXPECT_EQ(Field("MidSum"), C("347.6716"));
    EXPECT_EQ(Field("MidSumDeti"), C("358.4749"));
    Shot(*card, "formsumfobol_main");
    const QStringList lines = ShownLines();
    ASSERT_EQ(lines.size(), 5) << lines.join(u'\n').toStdString();
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("101|Оклад|"))) << lines[0].toStdString();
    EXPECT_TRUE(lines[3].startsWith(QStringLiteral("601|Профвзносы|-1"))) << lines[3].toStdString();
    EXPECT_EQ(lines[4], QStringLiteral("400|Больничный|||12|10"));
    Shot(*card, "formsumfobol");
    // Nothing is written before the certificate is saved.
    EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM ZpSumFoBol")), 0);
    EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM ZpValPrz WHERE DefCode IN (61, 62)")), 0);

    ASSERT_TRUE(Save()) << Messages().join(u';').toStdString();
    EXPECT_EQ(Scalar(QStringLiteral("SELECT concat_ws('|', MainSpr, MainCode, RegDate, cYear1, cYear2, cMSum1, cMSum2,"
                                    " MidSum, MidSumDeti) FROM ZpSumFoBol")),
              QStringLiteral("3|100|2024-03-01|2022|2023|1032000.0000|1917000.0000|347.6716|358.4749"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT string_agg(concat_ws(':', TypeCode, EmpCode, NuCode, cSum1, cSum2, NeRab1,"
                                    " NeRab2), ' ' ORDER BY TypeCode, EmpCode, NuCode) FROM ZpSumFoBolLst")),
              QStringLiteral("0:1:101:100000.0000:120000.5000 0:2:101:0.0000:30000.0000 0:2:102:5000.0000:0.0000"
                             " 1:1:601:-1000.0000:-200.2500 2:1:400:12:10"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT string_agg(concat_ws(':', DefCode, RecCode, NumVal, BegDate), ' '"
                                    " ORDER BY DefCode) FROM ZpValPrz WHERE DefCode IN (61, 62)")),
              QStringLiteral("61:1:347.6716:2024-01-01 62:1:358.4749:2024-01-01"));
}

// Each check stops "Пересчитать" with its message and nothing changes.
TEST_F(FormSumFoBolTest, a_refused_recalculation_says_why_and_changes_nothing)
{
    struct Case {
        const char* year1;
        const char* year2;
        const char16_t* message;
    };
    for (const Case& c : {Case{"", "2023", u"Задайте оба года"}, Case{"2023", "2023", u"Задайте разные годы"},
                          Case{"2022", "2024", u"Задайте оба года меньше текущего"},
                          Case{"2019", "2020", u"Не заданы суммы максимальных начислений"}}) {
        Add();
        Type("EcYear1", QString::fromLatin1(c.year1));
        Type("EcYear2", QString::fromLatin1(c.year2));
        dialogs_.Clear();
        Recalc();
        EXPECT_EQ(Messages(), QStringList{QString::fromUtf16(c.message)}) << c.year1 << "/" << c.year2;
        EXPECT_EQ(Field("MidSum"), Currency());
        EXPECT_TRUE(card->Changed());
        card.reset();
    }
    EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM ZpSumFoBol")), 0);
}

// A changed year is refused on saving until the averages are recalculated;
// too many unworked days stop the averages and keep the stored lines.
TEST_F(FormSumFoBolTest, a_changed_certificate_is_saved_only_after_recalculation)
{
    Exec(QStringLiteral("INSERT INTO ZpSumFoBol (ID, MainSpr, MainCode, RegDate, cYear1, cYear2, cMSum1, cMSum2,"
                        " MidSum, MidSumDeti) VALUES (7, 3, 100, DATE '2024-03-01', 2021, 2023, 5, 1917000, 1, 2);"
                        "INSERT INTO ZpSumFoBolLst (HdrCode, TypeCode, EmpCode, NuCode, cSum1, cSum2)"
                        " VALUES (7, 0, 1, 101, 5, 6)"));
    Open(7);
    EXPECT_EQ(card->LTotal(0)->text(), QStringLiteral("5,00"));
    EXPECT_FALSE(card->Changed());
    Type("EcYear1", QStringLiteral("2022"));
    EXPECT_FALSE(Save());
    EXPECT_EQ(Messages(), QStringList{QStringLiteral("Запись изменилась, надо пересчитать среднедневной")});
    EXPECT_EQ(Scalar(QStringLiteral("SELECT cYear1 FROM ZpSumFoBol WHERE ID=7")), QStringLiteral("2021"));

    // A previous employer's days beyond the two years.
    dialogs_.Clear();
    Type("EcNerab1", QStringLiteral("800"));
    Recalc();
    EXPECT_EQ(Messages(), QStringList{QStringLiteral("Неотработанных дней слишком много")});
    EXPECT_EQ(Field("MidSum"), C("1"));
    EXPECT_FALSE(Save());
    EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM ZpSumFoBolLst WHERE HdrCode=7")), 1);

    dialogs_.Clear();
    Type("EcNerab1", QStringLiteral("0"));
    Type("EcOtherSum1", QStringLiteral("2000000"));
    Recalc();
    // Year 1 is cut to its cap: (1032000 + 149800.25) / 730.
    EXPECT_EQ(Field("MidSum"), C("1618.9045"));
    ASSERT_TRUE(Save()) << Messages().join(u';').toStdString();
    EXPECT_EQ(Scalar(QStringLiteral("SELECT concat_ws('|', cYear1, cOtherSum1, MidSum) FROM ZpSumFoBol WHERE ID=7")),
              QStringLiteral("2022|2000000.0000|1618.9045"));
    EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM ZpSumFoBolLst WHERE HdrCode=7")), 5);
}

// The save is one transaction: when its last statement fails, neither the
// certificate nor its lines nor any value is left, and the card stays open
// to be saved again.
TEST_F(FormSumFoBolTest, a_save_that_fails_at_its_last_statement_leaves_nothing)
{
    Exec(QStringLiteral("CREATE FUNCTION FailDeti() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN"
                        " IF NEW.DefCode = 62 THEN RAISE EXCEPTION 'сбой записи'; END IF; RETURN NEW; END $$;"
                        "CREATE TRIGGER FailDeti BEFORE INSERT ON ZpValPrz FOR EACH ROW EXECUTE FUNCTION FailDeti()"));
    Add();
    Type("EcYear1", QStringLiteral("2022"));
    Type("EcYear2", QStringLiteral("2023"));
    Recalc();
    {
        // The program shows the server's refusal in its window of a failed
        // statement; the clerk reads it and leaves it.
        ProgramWindowsReader clerk;
        EXPECT_FALSE(Save());
        EXPECT_TRUE(clerk.Texts().join(u'|').contains(QStringLiteral("сбой записи")))
            << clerk.Texts().join(u'|').toStdString();
    }
    EXPECT_TRUE(card->isVisible());
    EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM ZpSumFoBol")), 0);
    EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM ZpSumFoBolLst")), 0);
    EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM ZpValPrz WHERE DefCode IN (61, 62)")), 0);

    Exec(QStringLiteral("DROP TRIGGER FailDeti ON ZpValPrz"));
    ASSERT_TRUE(Save()) << Messages().join(u';').toStdString();
    EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM ZpSumFoBol")), 1);
    EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM ZpSumFoBolLst")), 5);
    EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM ZpValPrz WHERE DefCode IN (61, 62)")), 2);
}

// Two clerks: a certificate another clerk holds opens for viewing only, naming
// him; a row another user saved meanwhile is not overwritten, and the lines
// and values of the refused save are not left behind.
TEST_F(FormSumFoBolTest, two_clerks_never_overwrite_each_other)
{
    Exec(QStringLiteral("INSERT INTO ZpSumFoBol (ID, MainSpr, MainCode, RegDate, cYear1, cYear2, cMSum1, cMSum2)"
                        " VALUES (7, 3, 100, DATE '2024-03-01', 2022, 2023, 1032000, 1917000)"));
    DocHolder holder(db_.Connection(), db_.Params(), QStringLiteral("petrov"));
    holder.Lock(QStringLiteral("ZpSumFoBol"), QStringLiteral("7"), QStringLiteral("БУХ-2"));
    dialogs_.AnswerMessage(mrYes);
    Open(7);
    ASSERT_FALSE(Messages().isEmpty());
    EXPECT_TRUE(Messages().join(u';').contains(QStringLiteral("petrov"))) << Messages().join(u';').toStdString();
    EXPECT_EQ(card->Mode(), kOpView);
    EXPECT_FALSE(card->BtnCalc()->isVisible());
    card.reset();
    holder.Connection().Exec(QStringLiteral("SELECT LwUnlockDoc('ZpSumFoBol', '7')"));

    dialogs_.Clear();
    Open(7);
    ASSERT_EQ(card->Mode(), kOpChange);
    Recalc();
    // Meanwhile another user writes the row.
    Exec(QStringLiteral("UPDATE ZpSumFoBol SET cOtherSum2=77 WHERE ID=7"));
    EXPECT_FALSE(Save());
    EXPECT_FALSE(Messages().isEmpty());
    EXPECT_EQ(Scalar(QStringLiteral("SELECT concat_ws('|', cOtherSum2, MidSum) FROM ZpSumFoBol WHERE ID=7")),
              QStringLiteral("77.0000"));
    EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM ZpSumFoBolLst")), 0);
    EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM ZpValPrz WHERE DefCode IN (61, 62)")), 0);

    // The card now holds the other user's row and asks for a recalculation,
    // which takes his sum in.
    EXPECT_EQ(Field("cOtherSum2"), C("77"));
    EXPECT_TRUE(card->Changed());
    dialogs_.Clear();
    EXPECT_FALSE(Save());
    EXPECT_EQ(Messages(), QStringList{QStringLiteral("Запись изменилась, надо пересчитать среднедневной")});
    Recalc();
    ASSERT_TRUE(Save()) << Messages().join(u';').toStdString();
    // (104000 + 149800.25 + 77) / 730.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT concat_ws('|', cOtherSum2, MidSum) FROM ZpSumFoBol WHERE ID=7")),
              QStringLiteral("77.0000|347.7771"));
    EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM ZpSumFoBolLst")), 5);
}

namespace {

// The page "Справки по зп" of person 100's employee card, the cards it opens
// played by the test.
class GridSumFoBolTest : public FormSumFoBolTest {
protected:
    void SetUp() override
    {
        FormSumFoBolTest::SetUp();
        Exec(QStringLiteral("INSERT INTO ZpSumFoBol (ID, MainSpr, MainCode, RegDate, cYear1, cYear2, MidSum) VALUES"
                            " (7, 3, 100, DATE '2024-03-01', 2022, 2023, 347.6716),"
                            " (8, 3, 100, DATE '2024-02-01', 2021, 2022, 300),"
                            " (9, 3, 400, DATE '2024-03-01', 2022, 2023, 1)"));
        driver = std::make_unique<ModalDriver>([this](QDialog& dialog) {
            opened << dialog.objectName();
            if (step)
                step(dialog);
            else
                dialog.reject();
        });
        list = std::make_unique<TGridSumFoBol>();
        list->IsChild = true;
        list->SetPerson(3, 100);
        list->Execute();
        list->show();
        QApplication::processEvents();
    }
    void TearDown() override
    {
        list.reset();
        driver.reset();
        FormSumFoBolTest::TearDown();
    }
    QList<int> Shown() { return ListKeys(*list, QStringLiteral("ID")); }
    void ClickRow(int key, bool twice = false) { ClickListRow(*list, Shown().indexOf(key), twice); }
    void Press(const char* button) { PressListButton(*list, button); }
    bool Enabled(const char* button) { return ListButtonEnabled(*list, button); }

    std::unique_ptr<ModalDriver> driver;
    std::function<void(QDialog&)> step;
    QStringList opened;
    std::unique_ptr<TGridSumFoBol> list;
};

} // namespace

// The person's certificates; one of an earlier month is viewed only; a new
// one is the person's of the current month, recalculated and saved from its
// card.
TEST_F(GridSumFoBolTest, the_employee_page_lists_opens_and_adds_the_persons_certificates)
{
    EXPECT_EQ(Shown(), (QList<int>{8, 7}));
    ClickRow(8);
    EXPECT_FALSE(Enabled("BtnChange"));
    EXPECT_FALSE(Enabled("BtnDelete"));
    ClickRow(7);
    EXPECT_TRUE(Enabled("BtnChange"));
    EXPECT_TRUE(Enabled("BtnDelete"));

    int mode = -1;
    step = [&](QDialog& dialog) {
        auto& form = static_cast<TFormSumFoBol&>(dialog);
        mode = form.Mode();
        EXPECT_EQ(form.GetRec()->FieldByName(QStringLiteral("MainCode"))->GetAsInteger(), 100);
        EXPECT_EQ(form.GetRec()->FieldByName(QStringLiteral("RegDate"))->GetAsDateTime(),
                  TDateTime::FromDate(2024, 3, 1));
        for (auto [name, text] : {std::pair{"EcYear1", "2022"}, std::pair{"EcYear2", "2023"}}) {
            ModalDriver::Retype(form.findChild<QLineEdit*>(QString::fromLatin1(name)), QString::fromLatin1(text));
            ModalDriver::Key(Qt::Key_Tab);
            QApplication::processEvents();
        }
        QTest::mouseClick(form.BtnCalc(), Qt::LeftButton);
        QApplication::processEvents();
        QTest::mouseClick(form.BtnOk(), Qt::LeftButton);
        QApplication::processEvents();
    };
    Press("BtnAdd");
    EXPECT_EQ(mode, kOpAdd);
    EXPECT_EQ(opened, QStringList{QStringLiteral("FormSumFoBol")});
    EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM ZpSumFoBol WHERE MainCode=100 AND MidSum=347.6716")), 2);
    EXPECT_EQ(Shown().size(), 3);
    Shot(*list, "gridsumfobol");

    // The February certificate opens for viewing.
    step = [&](QDialog& dialog) {
        mode = static_cast<TFormSumFoBol&>(dialog).Mode();
        dialog.reject();
    };
    ClickRow(8);
    ClickRow(8, true);
    EXPECT_EQ(mode, kOpView);
}

namespace {

QByteArray TemplateBytes()
{
    QFile file(TestSourceDir() + QStringLiteral("/reports/average-earnings-certificate.xlsx"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The sub-item of a report item producing the kind.
void TriggerKind(TRepMenuItem* item, int kind)
{
    ASSERT_TRUE(item);
    bool found = false;
    for (TRepMenuItem* sub : item->KindItems())
        if (sub->Kind == kind) {
            sub->trigger();
            found = true;
        }
    EXPECT_TRUE(found) << kind;
    QApplication::processEvents();
}

// The texts of the workbook's cells, "A1=text" by row and column.
QStringList CellTexts(const QString& path)
{
    QStringList texts;
    const QJsonObject cells = ReadXlsx(path).value(QStringLiteral("cells")).toObject();
    for (auto it = cells.begin(); it != cells.end(); ++it)
        texts << it.key() + u'=' + it.value().toObject().value(QStringLiteral("v")).toVariant().toString();
    return texts;
}

} // namespace

// "Печать справки о ср.дн." → "Просмотр": without a template "Нет шаблона";
// a certificate marked for recalculation is not saved and nothing is
// printed; once recalculated it is saved first and the shipped template
// filled with it is handed to the spreadsheet program.
TEST_F(FormSumFoBolTest, printing_saves_the_certificate_first_and_refuses_an_unrecalculated_one)
{
    QString opened;
    const TDocumentOpener previous = SetDocumentOpener([&opened](const QString& path) {
        opened = path;
        return true;
    });
    Add();
    ASSERT_TRUE(card->BtnPrint()->isVisible());
    TriggerKind(card->PrintItem(), 2);
    EXPECT_EQ(Messages(), QStringList{QStringLiteral("Нет шаблона")});
    db_.Connection().ExecParams(
        QStringLiteral("INSERT INTO XLReportHdr (Name, Arm, Template) VALUES ('Печать справки о ср.дн.', 'Wgbk', $1)"),
        {TemplateBytes()});
    dialogs_.Clear();
    Type("EcYear1", QStringLiteral("2022"));
    Type("EcYear2", QStringLiteral("2023"));
    TriggerKind(card->PrintItem(), 2);
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_EQ(Messages(), QStringList{QStringLiteral("Запись изменилась, надо пересчитать среднедневной")});
    EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM ZpSumFoBol")), 0);

    Recalc();
    TriggerKind(card->PrintItem(), 2);
    SetDocumentOpener(previous);
    ASSERT_FALSE(opened.isEmpty());
    EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM ZpSumFoBolLst")), 5);
    const QStringList cells = CellTexts(opened);
    EXPECT_TRUE(cells.contains(QStringLiteral("A4=Таб.№ 11"))) << cells.join(u';').toStdString();
    EXPECT_TRUE(cells.contains(QStringLiteral("B4=Иванов Иван Иванович"))) << cells.join(u';').toStdString();
    EXPECT_TRUE(cells.contains(QStringLiteral("C6=2022"))) << cells.join(u';').toStdString();
    EXPECT_TRUE(cells.filter(QRegularExpression(QStringLiteral("^C\\d+=347\\.6716$"))).size() == 1)
        << cells.join(u';').toStdString();
    // No tag is left unfilled.
    EXPECT_TRUE(cells.filter(QRegularExpression(QStringLiteral("\\{"))).isEmpty()) << cells.join(u';').toStdString();
    // The card goes on as a change of the saved certificate.
    ASSERT_TRUE(Save()) << Messages().join(u';').toStdString();
    EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM ZpSumFoBol")), 1);
}

// The list's "Печать справки о ср.дн." stands right after "Удалить" and
// shows a certificate of an earlier month as well: its amount lines in
// "Lst", its unworked days in "Mat".
TEST_F(GridSumFoBolTest, the_list_prints_the_current_certificate_from_the_template)
{
    Exec(QStringLiteral("INSERT INTO ZpSumFoBolLst (HdrCode, EmpCode, NuCode, TypeCode, cSum1, cSum2, NeRab1, NeRab2)"
                        " VALUES (8, 1, 101, 0, 1000, 2000, 0, 0), (8, 1, 601, 1, -50, 0, 0, 0),"
                        " (8, 1, 400, 2, 0, 0, 12, 10)"));
    db_.Connection().ExecParams(
        QStringLiteral("INSERT INTO XLReportHdr (Name, Arm, Template) VALUES ('Печать справки о ср.дн.', 'Wgbk', $1)"),
        {TemplateBytes()});
    ASSERT_TRUE(list->PrintItem());
    const QList<QAction*> bar = list->ButtonBar()->actions();
    EXPECT_EQ(bar.indexOf(list->PrintItem()), bar.indexOf(list->Button(QStringLiteral("BtnDelete"))) + 1);
    QString opened;
    const TDocumentOpener previous = SetDocumentOpener([&opened](const QString& path) {
        opened = path;
        return true;
    });
    ClickRow(8);
    EXPECT_FALSE(Enabled("BtnChange"));
    TriggerKind(list->PrintItem(), 2);
    SetDocumentOpener(previous);
    ASSERT_FALSE(opened.isEmpty()) << Messages().join(u';').toStdString();
    const QStringList cells = CellTexts(opened);
    EXPECT_TRUE(cells.contains(QStringLiteral("C6=2021"))) << cells.join(u';').toStdString();
    // Two amount lines (rows 12-13), the total under them, one day line.
    EXPECT_TRUE(cells.contains(QStringLiteral("A12=101"))) << cells.join(u';').toStdString();
    EXPECT_TRUE(cells.contains(QStringLiteral("A13=601"))) << cells.join(u';').toStdString();
    EXPECT_TRUE(cells.contains(QStringLiteral("C14==SUM(C12:C13)"))) << cells.join(u';').toStdString();
    EXPECT_TRUE(cells.contains(QStringLiteral("A17=400"))) << cells.join(u';').toStdString();
    EXPECT_TRUE(cells.contains(QStringLiteral("C17=12"))) << cells.join(u';').toStdString();
    EXPECT_FALSE(cells.contains(QStringLiteral("A18=400"))) << cells.join(u';').toStdString();
}
