/*
 * Drives the grade table list, its version card and its band card with key presses against a test
 * database, then reads ZPHTab and ZPLTab back to see what was stored. The fixture grants the
 * rights, seeds the rows and gets the book. A typical test opens the list with Tables, lets Card
 * send a key and act inside the modal card, and compares the rows through Versions and Bands. The
 * payroll rights are shared state, so they must be set before the list or card under test opens,
 * and they are put back afterwards.
 */
#include "libmain/comp/dateedit.h"
#include "libmain/comp/listoperations.h"
#include "libmain/comp/lwdbgrid.h"
#include "libmain/comp/lweditcustom.h"
#include "libmain/comp/lwfldreflookup.h"
#include "libmain/util/dates.h"
#include "payroll/calc/zpsysdata.h"
#include "payroll/core/nuparamlist.h"
#include "payroll/core/zprights.h"
#include "payroll/refs/gui/formrefusercode.h"
#include "payroll/refs/gui/zptabwindows.h"
#include "payroll/refs/zptabref.h"
#include "tests/libmain/refs/gui/reflistwindows.h"
#include "tests/support/fixedtoday.h"

#include <QLabel>

namespace {

// Table "НДФЛ" of 1 January 2024 with bands 0–1000 at 10 % and 1000–5000
// at 20 % + 100, and "ВЗНОС" of the same day without bands; the user may
// set up calculations and grade tables.
class GradeTableWindows : public RefListWindows {
protected:
    void SetUp() override
    {
        RefListWindows::SetUp();
        // ZpRights() hands out one shared object, so its value is copied before the two rights are
        // switched on.
        saved = ZpRights();
        ZpRights().SetValue(TZpRights::CalcSettings, true);
        ZpRights().SetValue(TZpRights::ListsAndGradeTables, true);
        // The headers are inserted with explicit IDs, which does not advance the sequence. Setting
        // it to 2 makes the next generated ID 3; without that, a version added by a test would be
        // given ID 1 again. Both bands hang on header 1 through HdrCode.
        admin.Exec(QStringLiteral(
            "INSERT INTO ZPHTab(ID,Shifr,Name,InpDate) VALUES(1,'НДФЛ','Налог','2024-01-01'),"
            " (2,'ВЗНОС','Взнос','2024-01-01');"
            "SELECT setval(pg_get_serial_sequence('zphtab','id'), 2);"
            "INSERT INTO ZPLTab(HdrCode,MinSum,MaxSum,Prc,FixSum) VALUES(1,0,1000,10,0),(1,1000,5000,20,100)"));
        book = Book<TTabRef>(QStringLiteral("ZpHTax"), QStringLiteral("Разрядные таблицы"));
    }
    void TearDown() override
    {
        // Undoes the changes of SetUp and of the test itself, so the next test in the process
        // starts from the earlier rights.
        ZpRights() = saved;
        FreeNuParamList();
        FreeZpSysData();
        RefListWindows::TearDown();
    }
    TGridSpr* Tables() { return OpenList(book, nullptr, std::make_unique<TGridTabRef_>()); }
    // Folds the bands of one header into a single text ordered by MinSum, so one comparison covers
    // limits, percent and fixed sum. The second seeded band reads 1000.00-5000.00:20+100.00. The
    // casts fix the sums at two decimals. A header without bands gives NULL from string_agg.
    QString Bands(int header)
    {
        return Scalar(QStringLiteral(
                          "SELECT string_agg(MinSum::numeric(19,2) || '-' || MaxSum::numeric(19,2) || ':' || Prc"
                          " || '+' || FixSum::numeric(19,2), ',' ORDER BY MinSum) FROM ZPLTab WHERE HdrCode=%1")
                          .arg(header))
            .toString();
    }
    // The texts the grid shows in the column of that caption.
    static QStringList ShownColumn(TGridSpr* l, const QString& caption)
    {
        // The column is found by its caption, so the tests do not depend on column order. If no
        // caption matches, the expectation fails and the row loop is skipped, because column is
        // still -1; the result is then an empty list.
        QAbstractItemModel* model = l->Grid()->model();
        int column = -1;
        for (int c = 0; c < model->columnCount(); ++c)
            if (model->headerData(c, Qt::Horizontal).toString() == caption)
                column = c;
        EXPECT_GE(column, 0) << caption.toStdString();
        QStringList texts;
        for (int row = 0; column >= 0 && row < model->rowCount(); ++row)
            texts << model->data(model->index(row, column)).toString().trimmed();
        return texts;
    }
    // Versions of one table are separate ZPHTab rows that share Shifr, so the count of rows is the
    // count of versions.
    int Versions(const QString& shifr)
    {
        return Scalar(QStringLiteral("SELECT COUNT(*) FROM ZPHTab WHERE Shifr='%1'").arg(shifr)).toInt();
    }
    // Runs the step in the version card the key opens in the list.
    void Card(TGridSpr* l, const QString& shifr, int key, Qt::KeyboardModifiers modifiers,
              const std::function<void(TFormHTab*)>& step)
    {
        // An empty code skips the click and leaves the grid on its current row.
        if (!shifr.isEmpty())
            ClickRow(l, shifr);
        // The step has to be armed before the key is sent: the card is modal, so the key press
        // returns only after the card has closed. Done() then shows that the step ran exactly
        // once.
        ModalSteps user;
        user.Then(QStringLiteral("FormHTab"), [&](QWidget* w) { step(static_cast<TFormHTab*>(w)); });
        user.Start();
        QTest::keyClick(l->Grid(), Qt::Key(key), modifiers);
        EXPECT_EQ(user.Done(), 1);
    }
    static void Close(QWidget* card)
    {
        // A card that has already closed gets no key, so a step may call this whatever happened
        // before.
        if (card->isVisible())
            QTest::keyClick(card, Qt::Key_F10);
    }

    TZpRights saved;
    TTabRef* book = nullptr;
};

} // namespace

// A formula's author types the table's code; its name stands beside it.
TEST_F(GradeTableWindows, a_grade_table_look_up_takes_the_code_shows_the_name_and_drops_its_list_at_once)
{
    // The look-up and the label are children of the form, which deletes them when it goes out of
    // scope.
    QWidget form;
    auto* lookup = new TLwFldRefLookup(&form);
    auto* name = new QLabel(&form);
    lookup->SetDisplayControl(name);
    lookup->SetRef(book);
    EXPECT_TRUE(lookup->ByShifr());
    EXPECT_TRUE(lookup->AutoShow);
    form.show();
    // Only the first two letters are typed. Return completes them to НДФЛ, the one seeded code
    // that begins so, and the pending events are handled before the texts are read.
    Type(lookup, QStringLiteral("НД"));
    QTest::keyClick(lookup, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(lookup->text(), QStringLiteral("НДФЛ"));
    EXPECT_EQ(lookup->KeyValue().toInt(), 1);
    EXPECT_EQ(name->text(), QStringLiteral("Налог"));
}

TEST_F(GradeTableWindows, the_list_shows_each_version_with_its_entry_date)
{
    // Gives the two tables different dates; with equal ones, a column that repeated one row's date
    // would pass unnoticed.
    admin.Exec(QStringLiteral("UPDATE ZPHTab SET InpDate='2024-07-01' WHERE ID=2"));
    TGridSpr* l = Tables();
    const QStringList shifrs = Shown(l);
    const QStringList dates = ShownColumn(l, QStringLiteral("Дата ввода"));
    ASSERT_EQ(shifrs.size(), 2);
    ASSERT_EQ(dates.size(), 2);
    // The date is picked by the position of its code, so the order of rows in the list does not
    // matter.
    EXPECT_EQ(dates.at(shifrs.indexOf(QStringLiteral("НДФЛ"))), QStringLiteral("01.01.2024"));
    EXPECT_EQ(dates.at(shifrs.indexOf(QStringLiteral("ВЗНОС"))), QStringLiteral("01.07.2024"));
}

TEST_F(GradeTableWindows, add_copy_makes_a_version_of_today_with_the_bands_of_the_one_copied)
{
    // Pins the current day, so the date the card proposes can be compared with a fixed text.
    const FixedToday today(TDateTime::FromDate(2024, 8, 20));
    TGridSpr* l = Tables();
    QString shownDate;
    Card(l, QStringLiteral("НДФЛ"), Qt::Key_Insert, Qt::ControlModifier, [&](TFormHTab* card) {
        shownDate = card->EInpDate()->text();
        // The copied bands are already in the card before OK is pressed.
        EXPECT_EQ(card->Lines()->GetDataSet()->RowCount(), 2);
        PressOk(card);
    });
    EXPECT_EQ(shownDate, QStringLiteral("20.08.2024"));
    ASSERT_EQ(Versions(QStringLiteral("НДФЛ")), 2);
    // Generated IDs start at 3, above both seeded headers, so the highest ID with this code is the
    // copy.
    const int copy = Scalar(QStringLiteral("SELECT MAX(ID) FROM ZPHTab WHERE Shifr='НДФЛ'")).toInt();
    EXPECT_EQ(Bands(copy), Bands(1));
    // Equality with the original alone would also hold if both had lost their bands, so the
    // original is checked against its seeded text too.
    EXPECT_EQ(Bands(1), QStringLiteral("0.00-1000.00:10+0.00,1000.00-5000.00:20+100.00"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT InpDate = DATE '2024-08-20' AND UsrCode IS NOT NULL AND ChgDate IS NOT NULL"
                                    " FROM ZPHTab WHERE ID=%1")
                         .arg(copy))
                  .toBool(),
              true);
}

TEST_F(GradeTableWindows, cancelling_a_copy_leaves_no_version_and_no_bands_behind)
{
    TGridSpr* l = Tables();
    Card(l, QStringLiteral("НДФЛ"), Qt::Key_Insert, Qt::ControlModifier, [&](TFormHTab* card) { Close(card); });
    EXPECT_EQ(Versions(QStringLiteral("НДФЛ")), 1);
    // Counts bands of all headers, so rows left under a header that no longer exists would show up
    // as well. The two are the seeded ones.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM ZPLTab")).toInt(), 2);
}

TEST_F(GradeTableWindows, a_version_is_refused_when_its_code_and_date_are_taken_or_its_code_names_a_task_parameter)
{
    struct Case {
        QString shifr;
        QString message;
    };
    // The first code clashes because both seeded tables bear the date 2024-01-01, which the card
    // keeps. The second is refused for its name alone, as no seeded table uses it.
    const Case cases[] = {
        {QStringLiteral("ВЗНОС"), QStringLiteral("Уже есть таблица с таким шифром и датой.")},
        {QStringLiteral("ПБ"), QStringLiteral("Шифр совпадает с именем параметра Н/У")},
    };
    TGridSpr* l = Tables();
    for (const Case& c : cases) {
        // Drops the message of the previous case, so the comparison below sees only the current
        // one.
        dialogs.Clear();
        Card(l, QStringLiteral("НДФЛ"), Qt::Key_Return, Qt::ControlModifier, [&](TFormHTab* card) {
            Type(card->EShifr(), c.shifr);
            // The refused OK leaves the modal card open, so the step must close it itself before
            // Card can return.
            PressOk(card);
            EXPECT_TRUE(card->isVisible()) << "the card stays open";
            Close(card);
        });
        EXPECT_EQ(dialogs.MessageTexts(), QStringList{c.message}) << c.shifr.toStdString();
        EXPECT_EQ(Scalar(QStringLiteral("SELECT Shifr FROM ZPHTab WHERE ID=1")).toString(), QStringLiteral("НДФЛ"));
    }
}

TEST_F(GradeTableWindows, a_new_band_starts_at_the_top_of_the_last_and_saving_stamps_the_version)
{
    TGridSpr* l = Tables();
    QString min, fix;
    Card(l, QStringLiteral("НДФЛ"), Qt::Key_Return, Qt::ControlModifier, [&](TFormHTab* card) {
        EXPECT_TRUE(card->LUser()->text().isEmpty());
        // A second set of steps is nested in the first, because the band card opens on top of the
        // version card. It too must be started before the Insert key that opens the band card.
        ModalSteps band;
        band.Then(QStringLiteral("FormBTab"), [&](QWidget* w) {
            auto* line = static_cast<TFormBTab*>(w);
            min = line->EMinSum()->text();
            fix = line->EFixSum()->text();
            Type(line->EMaxSum(), QStringLiteral("10000"));
            Type(line->EPrc(), QStringLiteral("30"));
            QTest::keyClick(line, Qt::Key_F2);
        });
        band.Start();
        TGridBTab* lines = card->Lines();
        ASSERT_EQ(card->findChild<TGridBTab*>(), lines);
        lines->Grid()->setFocus();
        QTest::keyClick(lines->Grid(), Qt::Key_Insert);
        EXPECT_EQ(band.Done(), 1);
        EXPECT_EQ(lines->GetDataSet()->RowCount(), 3);
        PressOk(card);
    });
    // The field texts are compared as parsed amounts, so the way the card formats a number plays
    // no part. The lower limit 5000 is the MaxSum of the last seeded band.
    EXPECT_EQ(Currency::Parse(min).ToString(), Currency::Parse(QStringLiteral("5000")).ToString());
    EXPECT_EQ(Currency::Parse(fix).ToString(), Currency::Parse(QStringLiteral("1000")).ToString());
    EXPECT_EQ(Bands(1), QStringLiteral("0.00-1000.00:10+0.00,1000.00-5000.00:20+100.00,5000.00-10000.00:30+1000.00"));
    EXPECT_TRUE(
        Scalar(QStringLiteral("SELECT UsrCode IS NOT NULL AND ChgDate IS NOT NULL FROM ZPHTab WHERE ID=1")).toBool());
}

TEST_F(GradeTableWindows, saving_an_unchanged_version_leaves_its_stamp_alone)
{
    TGridSpr* l = Tables();
    // The seeded row has neither user nor change date, so both columns stay NULL only if an OK
    // without edits writes no stamp.
    Card(l, QStringLiteral("НДФЛ"), Qt::Key_Return, Qt::ControlModifier, [&](TFormHTab* card) { PressOk(card); });
    EXPECT_TRUE(Scalar(QStringLiteral("SELECT UsrCode IS NULL AND ChgDate IS NULL FROM ZPHTab WHERE ID=1")).toBool());
}

TEST_F(GradeTableWindows, a_version_another_user_saved_meanwhile_with_the_same_code_and_date_refuses_the_save)
{
    TGridSpr* l = Tables();
    Card(l, QStringLiteral("ВЗНОС"), Qt::Key_Return, Qt::ControlModifier, [&](TFormHTab* card) {
        Type(card->EShifr(), QStringLiteral("СТРАХ"));
        // The rival row arrives after the card has opened and the new code has been typed. A check
        // made on opening or typing would miss it, so the clash has to be found at the moment of
        // saving.
        admin.Exec(QStringLiteral("INSERT INTO ZPHTab(Shifr,Name,InpDate) VALUES('СТРАХ','Другой','2024-01-01')"));
        PressOk(card);
        EXPECT_TRUE(card->isVisible());
        Close(card);
    });
    EXPECT_EQ(dialogs.MessageTexts(), QStringList{QStringLiteral("Уже есть таблица с таким шифром и датой.")});
    EXPECT_EQ(Scalar(QStringLiteral("SELECT Shifr FROM ZPHTab WHERE ID=2")).toString(), QStringLiteral("ВЗНОС"));
}

TEST_F(GradeTableWindows, the_payroll_rights_decide_what_the_book_allows)
{
    struct Case {
        bool calcSettings;
        bool gradeTables;
        bool add, change, remove, copy;
    };
    // Calculation settings alone allow all four actions, grade tables alone allow only the change,
    // and with neither right just viewing remains.
    const Case cases[] = {
        {true, false, true, true, true, true},
        {false, true, false, true, false, false},
        {false, false, false, false, false, false},
    };
    for (const Case& c : cases) {
        // The book already exists when the rights change, so GetAllowedActions has to go by the
        // rights in force at the call.
        ZpRights().SetValue(TZpRights::CalcSettings, c.calcSettings);
        ZpRights().SetValue(TZpRights::ListsAndGradeTables, c.gradeTables);
        TActionSet allowed;
        book->GetAllowedActions(allowed);
        EXPECT_EQ(allowed.test(kOpAdd), c.add) << c.calcSettings << c.gradeTables;
        EXPECT_EQ(allowed.test(kOpChange), c.change) << c.calcSettings << c.gradeTables;
        EXPECT_EQ(allowed.test(kOpDelete), c.remove) << c.calcSettings << c.gradeTables;
        EXPECT_EQ(allowed.test(kOpCopy), c.copy) << c.calcSettings << c.gradeTables;
        EXPECT_TRUE(allowed.test(kOpView));
    }
}

TEST_F(GradeTableWindows, without_calculation_settings_the_code_cannot_be_edited)
{
    // The other right stays on from SetUp, so the card still opens for a change: the name can be
    // edited while the code is locked.
    ZpRights().SetValue(TZpRights::CalcSettings, false);
    TGridSpr* l = Tables();
    Card(l, QStringLiteral("НДФЛ"), Qt::Key_Return, Qt::ControlModifier, [&](TFormHTab* card) {
        EXPECT_FALSE(card->EShifr()->isEnabled());
        EXPECT_TRUE(card->EName()->isEnabled());
        Close(card);
    });
}
