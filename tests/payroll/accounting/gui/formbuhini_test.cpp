/*
 * Plays the user in two accounting windows: the one that sets the current chart, workplace and
 * base account, and the one that shows the document behind a posting. A test first installs a
 * modal runner, through Drive or by hand, and then calls the function that opens the window; the
 * runner shows the dialog, runs the test's script in it and hands back the dialog's result. What
 * the script sees is copied to locals and checked once the call has returned. The lasting effects
 * are read from the ini file, the current places and BuhValues(), which TearDown puts back for the
 * next test.
 */
#include "payroll/accounting/gui/formbuhini.h"
#include "payroll/accounting/gui/formprvdoc.h"

#include "libmain/arm/armsection.h"
#include "libmain/comp/modalrunner.h"
#include "libmain/refs/refreglist.h"
#include "libmain/util/strutils.h"
#include "payroll/accounting/buhrefs.h"
#include "payroll/work/wgbkarm.h"
#include "tests/payroll/accounting/buhfixture.h"
#include "tests/support/shots.h"
#include "tests/support/typetext.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

namespace {

// Two charts with a journal "1" each, two accounting workplaces and one of
// another group; the user drives the window through the modal runner.
class IniBuhWindow : public BuhDatabaseTest {
protected:
    void SetUp() override
    {
        BuhDatabaseTest::SetUp();
        Exec(QStringLiteral(
            "INSERT INTO buhplan (Plan_Id, Path, Shifr, Name) VALUES ('ПЛАН','20','20','Основное'),"
            " ('Н2011','20','20','Основное');"
            "INSERT INTO BUHZHO (Plan_Id, Shifr, Name) VALUES ('ПЛАН','1','Касса'), ('Н2011','1','Касса');"
            "INSERT INTO wrkplace (place, name, GrpPlace) VALUES ('БУХ1','Главная','СЧЕТА'),"
            " ('БУХ2','Расчетная','СЧЕТА'), ('ОК','Кадры','КАДРЫ')"));
        // The current journal starts as the one of ПЛАН, so the test that switches to Н2011 can
        // see the Id change.
        BuhValues().BuhZhoCode = Scalar(QStringLiteral("SELECT Id FROM BUHZHO WHERE Plan_Id='ПЛАН'")).toInt();
        SetCurPlace(QStringLiteral("БУХ1"));
    }
    void TearDown() override
    {
        // The installed runner holds a script with references to the finished test's locals, so it
        // must not outlive the test.
        SetModalRunner(nullptr);
        SetCurPlace(QString());
        SetSectionPlace(QString());
        BuhValues() = TBuhValues();
        BuhDatabaseTest::TearDown();
    }
    // Takes any widget, so the same keys serve the line edits and the editable combo boxes. Ctrl+A
    // and Delete clear the old text first; otherwise the new text would be added to it.
    static void Type(QWidget* edit, const QString& text)
    {
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(edit, Qt::Key_Delete);
        TypeText(edit, text);
    }
    // Runs the window with what the user does in it.
    void Drive(std::function<void(TFormIniBuh&)> user)
    {
        // The script is captured by value because Drive returns before the window is opened, and
        // its parameter is gone by then.
        SetModalRunner([user](QDialog& dialog) {
            // The cast is unchecked: while this runner is installed, the dialog opened must be a
            // TFormIniBuh.
            auto& window = static_cast<TFormIniBuh&>(dialog);
            window.show();
            EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
            user(window);
            // The script has to close the window itself, by OK or Escape, for its result to mean
            // anything here.
            return dialog.result();
        });
    }
    QString Ini(const char* section, const char* key)
    {
        // A missing key reads as an empty string, which is how the cancel test sees that nothing
        // was written.
        return ini_->ReadString(QString::fromLatin1(section), QString::fromLatin1(key), QString());
    }

    // The program's workstation, made before the test's database is current
    // as the program makes it before it connects.
    TWgbkArm arm{QStringList{QStringLiteral("/opt/wagebook")}};
};

} // namespace

// The templates' and КОСГУ books the accounting windows choose from stand
// in the program's registry with their names, captions and classes.
TEST(BuhWindowsRegistration, the_program_registers_the_books_of_the_accounting_windows)
{
    const struct {
        int number;
        const char* name;
        const char* caption;
    } books[] = {{kHboRefNumber, "BuhHOper", "Шаблоны операций"}, {kCosguRefNumber, "COSGU", "КОСГУ"}};
    for (const auto& book : books) {
        const TRefRegItem* item = RefRegList().FindByNumber(book.number);
        // An assertion, not an expectation, because the lines below dereference the item.
        ASSERT_NE(item, nullptr) << book.number;
        EXPECT_EQ(item->Name, QString::fromUtf8(book.name));
        EXPECT_EQ(item->Caption, QString::fromUtf8(book.caption));
        EXPECT_TRUE(static_cast<bool>(item->RefClass)) << book.number;
    }
}

TEST_F(IniBuhWindow, ok_makes_the_chosen_chart_place_and_base_account_the_workstations)
{
    QStringList charts, places;
    Drive([&](TFormIniBuh& w) {
        // The lists are copied now, since the window is out of reach once ShowIniBuh has returned.
        for (int i = 0; i < w.EPlan()->count(); ++i)
            charts << w.EPlan()->itemText(i);
        for (int i = 0; i < w.EPlace()->count(); ++i)
            places << w.EPlace()->itemText(i);
        Shot(w, "formbuhini");
        Type(w.EPlan(), QStringLiteral("Н2011"));
        Type(w.EPlace(), QStringLiteral("БУХ2"));
        // The account is typed with a comma and must turn into a point while still in the field:
        // "20,1" becomes "20.1".
        Type(w.EAcc(), QStringLiteral("20,1"));
        EXPECT_EQ(w.EAcc()->text(), QStringLiteral("20.1"));
        // The quote, semicolon and dashes must come back from the ini file character for
        // character.
        Type(w.ECBC(), QStringLiteral("100'; --"));
        w.BtnOk()->click();
    });
    EXPECT_TRUE(ShowIniBuh());
    // ПЛАН was inserted first but Н2011 is expected first, so the list is ordered by the chart's
    // code and not by insertion.
    EXPECT_EQ(charts, (QStringList{QStringLiteral("Н2011"), QStringLiteral("ПЛАН")}));
    // Another group's place is not offered.
    EXPECT_EQ(places, (QStringList{QStringLiteral("БУХ1"), QStringLiteral("БУХ2")}));
    EXPECT_EQ(BuhCurrentPlan(), QStringLiteral("Н2011"));
    EXPECT_EQ(GetCurPlace(), QStringLiteral("БУХ2"));
    EXPECT_EQ(GetSectionPlace(), QStringLiteral("БУХ2"));
    EXPECT_EQ(Ini("buh", "plan"), QStringLiteral("Н2011"));
    EXPECT_EQ(Ini("buh", "curbaseacc"), QStringLiteral("20.1"));
    EXPECT_EQ(Ini("buh", "CurCBC"), QStringLiteral("100'; --"));
    EXPECT_EQ(Ini("boot", "place"), QStringLiteral("БУХ2"));
    // The journal follows the chart by its number.
    EXPECT_EQ(BuhValues().BuhZhoCode, Scalar(QStringLiteral("SELECT Id FROM BUHZHO WHERE Plan_Id='Н2011'")).toInt());
}

// Escape comes after another chart has been typed, so the test shows that typing alone changes
// neither the current chart nor the ini file.
TEST_F(IniBuhWindow, cancel_leaves_the_chart_that_was_current)
{
    Drive([](TFormIniBuh& w) {
        Type(w.EPlan(), QStringLiteral("Н2011"));
        QTest::keyClick(&w, Qt::Key_Escape);
    });
    EXPECT_FALSE(ShowIniBuh());
    EXPECT_EQ(BuhCurrentPlan(), QStringLiteral("ПЛАН"));
    EXPECT_EQ(GetCurPlace(), QStringLiteral("БУХ1"));
    EXPECT_EQ(Ini("buh", "plan"), QString());
}

TEST_F(IniBuhWindow, without_the_rights_the_chart_and_the_place_cannot_be_changed_once_set)
{
    // BuhRights() is expected to be there once the accounting section has been added to the
    // current workstation, given the database and initialised, so these steps come before the
    // rights are set.
    arm.SetCurrent();
    TCustomArmSection* section = arm.AddSection(FindRegSection(TBuhSection::kName)->SectionClass, TBuhSection::kName);
    section->SetDatabase(&database_);
    ASSERT_TRUE(section->Init());
    ASSERT_NE(BuhRights(), nullptr);
    struct Case {
        bool changePlan, workplace;
    };
    // The two rights are tried apart and then together: {false, true} must lock the chart and
    // leave the place open, {true, false} the reverse. A window that tied both fields to one right
    // would fail.
    for (const Case c : {Case{false, true}, Case{true, false}, Case{true, true}}) {
        BuhRights()->ChangePlan = c.changePlan;
        BuhRights()->Workplace = c.workplace;
        // Both start as true, so a locked field can be reported only by the window itself.
        bool planOn = true, placeOn = true;
        Drive([&](TFormIniBuh& w) {
            planOn = w.EPlan()->isEnabled();
            placeOn = w.EPlace()->isEnabled();
            QTest::keyClick(&w, Qt::Key_Escape);
        });
        ShowIniBuh();
        EXPECT_EQ(planOn, c.changePlan);
        EXPECT_EQ(placeOn, c.workplace);
    }
    // The section is closed while the test's database is still up, before TearDown.
    section->Close();
}

// --- the document of a posting ---

TEST_F(IniBuhWindow, the_document_of_a_posting_shows_its_number_date_sum_and_basis)
{
    // The cash order table is made here, with one row under key 7. The doubled quote in the SQL is
    // one quote in the stored text, as the basis checked below shows.
    Exec(QStringLiteral("CREATE TABLE KASSORDER (Code int PRIMARY KEY, DateDoc date, NumDoc varchar(10),"
                        " SumDoc numeric(19,4), Osnov varchar(100));"
                        "INSERT INTO KASSORDER VALUES (7, '2024-03-05', 'КО-1', 1234567.5, 'Аванс О''Нилу; --')"));
    QString caption, num, date, sum, comm, id;
    // Drive casts to TFormIniBuh, so this window needs a runner of its own.
    SetModalRunner([&](QDialog& dialog) {
        auto& w = static_cast<TFormPrvDoc&>(dialog);
        w.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&w));
        caption = w.windowTitle();
        num = w.ENumDoc()->text();
        date = w.EDateDoc()->text();
        sum = w.ESumDoc()->text();
        comm = w.EComm()->toPlainText();
        id = w.LId()->text();
        Shot(w, "formprvdoc");
        QTest::keyClick(&w, Qt::Key_Escape);
        return dialog.result();
    });
    ShowPostingDoc(7, QStringLiteral("korder"));
    EXPECT_EQ(caption, QStringLiteral("Кассовый ордер"));
    EXPECT_EQ(num, QStringLiteral("КО-1"));
    EXPECT_EQ(date, QStringLiteral("05.03.2024"));
    // Thousands apart by the system's group separator, two decimals.
    EXPECT_TRUE(sum.startsWith(QStringLiteral("1")) && sum.endsWith(QStringLiteral(",50"))) << sum.toStdString();
    // The separator depends on the system, so the digits are compared without it: 1234567.5 gives
    // 123456750 with its two decimals.
    EXPECT_EQ(QString(sum).remove(QRegularExpression(QStringLiteral("\\D"))), QStringLiteral("123456750"));
    // Nine digits, two group separators and the decimal comma make 12 characters.
    EXPECT_EQ(sum.size(), 12);
    EXPECT_EQ(comm, QStringLiteral("Аванс О'Нилу; --"));
    EXPECT_EQ(id, QStringLiteral("Код: 7"));

    struct Case {
        int key;
        const char* kind;
        const char16_t* message;
    };
    // None of these may end in a shown document: key 8 has no row in the table made above, and the
    // other kinds lead to no readable document. The message tells the three outcomes apart.
    const Case cases[] = {
        {8, "korder", u"Документ не найден"},
        {1, "", u"Без документа"},
        {1, "BuhRbsHdr", u"Документ не реализован в системе"},
        {1, "border", u"Документ не реализован в системе"}, // its table is not in this database
        {1, "нет", u"Документ не реализован в системе"},
    };
    for (const Case& c : cases) {
        // The messages of the previous case are dropped, so the comparison below demands exactly
        // one message from this one.
        dialogs_.Clear();
        ShowPostingDoc(c.key, QString::fromUtf8(c.kind));
        EXPECT_EQ(dialogs_.MessageTexts(), QStringList{QString::fromUtf16(c.message)}) << c.kind;
    }
}
