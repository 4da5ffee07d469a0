/*
 * Drives the card of a payroll code with keys and mouse clicks against a test database and reads
 * back what reaches the ZpNu and ZpSLst tables. The CodeCard fixture builds the chain the card
 * depends on, from the database through the reference objects and the record to the form, and
 * releases it in reverse. A test gets a card from Open, fills its fields, saves with F2 and
 * compares the stored row with the text from Row. Message boxes are collected in dialogs_. A
 * ModalDriver has to exist before the click that opens a nested dialog, because the dialog runs
 * while that click is still in progress.
 */
#include "libmain/comp/listoperations.h"
#include "libmain/comp/lwdbgrid.h"
#include "libmain/records/fldrec.h"
#include "libmain/refs/reflist.h"
#include "payroll/defs/gui/formforml.h"
#include "payroll/defs/gui/formnu.h"
#include "payroll/defs/gui/formnuinslst.h"
#include "payroll/defs/gui/gridformuls.h"
#include "payroll/defs/gui/gridrange.h"
#include "payroll/refs/nuref.h"
#include "payroll/refs/zpnurec.h"
#include "tests/libmain/forms/modaldriver.h"
#include "tests/payroll/paydatabase.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

namespace {

// The codes book with an accrual 100 and a summation list.
class CodeCard : public PayrollDatabaseTest {
protected:
    void SetUp() override
    {
        PayrollDatabaseTest::SetUp();
        // The format placeholder is filled before the batch runs. The summation list starts with
        // the single code 100, so a test that adds code 150 can expect exactly "100,150" and see
        // that the old entry was kept.
        Exec(QStringLiteral("INSERT INTO ZpNu(Code,NuType,Name,Prz,ZdFmt,cRound) VALUES (100,1,'Оклад',5,%1,2);"
                            "INSERT INTO ZpSLst(Shifr,Name,Codes) VALUES ('ОТП','Отпускные','100')")
                 .arg(MakeZdFmt(1, 1, 1)));
        list_ = std::make_unique<TRefListClass>(&database_);
        ref_ = CreateRef<TNURef>(list_.get(), QStringLiteral("zpnu"), QStringLiteral("Виды начислений/удержаний"));
    }
    void TearDown() override
    {
        // Closed as the user would, so that the card lets go of its lock.
        if (card && card->isVisible()) {
            // F10 is sent only to a visible card; one that a successful save has already closed
            // needs no second closing.
            QTest::keyClick(card.get(), Qt::Key_F10);
            QApplication::processEvents();
        }
        // The form was given raw pointers to rec and ref_, and ref_ was created from list_, so
        // each user goes before what it uses. The database is torn down last.
        card.reset();
        rec.reset();
        delete ref_;
        list_.reset();
        PayrollDatabaseTest::TearDown();
    }
    // Builds a fresh record and a card over it. In kOpAdd the code argument is ignored and only
    // nuType is preset; in the other modes nuType is ignored and the record is read by its code.
    // The card is owned by the fixture, so a second call destroys the previous one and a reference
    // returned earlier must no longer be used.
    TFormNU& Open(int mode, int code, int nuType = NuType::Accrual)
    {
        rec = std::make_unique<TZpNuRec>();
        if (mode == kOpAdd) {
            rec->FieldByName(QStringLiteral("NuType"))->SetAsInteger(nuType);
        } else {
            rec->FieldByName(QStringLiteral("Code"))->SetAsInteger(code);
            // EXPECT rather than ASSERT, because a fatal assertion cannot return from a function
            // with a result. If the code is absent, the test goes on with an unread record and
            // this failure is the first one to look at.
            EXPECT_TRUE(rec->Read());
        }
        card = std::make_unique<TFormNU>();
        // Rights, mode and record are set before PrepareRec, and the card is shown only after it
        // also has its reference.
        card->RightLists = true;
        card->SetMode(mode);
        card->SetRec(rec.get());
        card->PrepareRec();
        card->SetRef(ref_);
        card->show();
        QApplication::processEvents();
        return *card;
    }
    // Picks the item of a drop-down list with the keyboard.
    static void Pick(QComboBox* box, const QString& text)
    {
        // Home moves to the first item, so the index found is also the number of Down presses: an
        // item at index 2 takes two. The final check catches a key the box did not act on. A
        // failed ASSERT leaves only this helper, and the calling test continues.
        box->setFocus();
        const int target = box->findText(text);
        ASSERT_GE(target, 0) << text.toStdString();
        QTest::keyClick(box, Qt::Key_Home);
        for (int i = 0; i < target; ++i)
            QTest::keyClick(box, Qt::Key_Down);
        ASSERT_EQ(box->currentIndex(), target);
    }
    // The key goes to the form, not to the focused field. A refused save leaves the card visible
    // and an accepted one hides it, which the tests check afterwards.
    void Save() { QTest::keyClick(card.get(), Qt::Key_F2); }
    QString Row(int code)
    {
        // Packs the row into one string so that a single comparison covers all six columns. A NULL
        // in one of them would make the whole SQL concatenation NULL, so a match also shows that
        // they are filled.
        return Scalar(QStringLiteral("SELECT NuType||'|'||Name||'|'||Prz||'|'||ZdFmt||'|'||cRound||'|'||BrkOkr"
                                     " FROM ZpNu WHERE Code=%1")
                          .arg(code));
    }

    std::unique_ptr<TRefListClass> list_;
    TNURef* ref_ = nullptr;
    std::unique_ptr<TZpNuRec> rec;
    std::unique_ptr<TFormNU> card;
};

} // namespace

TEST_F(CodeCard, a_code_that_is_no_integer_from_1_to_32767_is_refused_on_leaving_the_field)
{
    TFormNU& c = Open(kOpAdd, 0);
    struct Case {
        const char* typed;
        // The field takes digits only: a minus never reaches it.
        const char* shown;
    };
    // Zero and 32768 lie just outside the two ends of the range, "-0" loses its minus and is
    // judged as 0, and "abc" leaves the field empty, which is refused as well.
    for (const Case& k : {Case{"0", "0"}, Case{"-0", "0"}, Case{"32768", "32768"}, Case{"abc", ""}}) {
        // Messages accumulate in dialogs_, so they are cleared before each case to let the
        // comparison see exactly one.
        dialogs_.Clear();
        ModalDriver::Retype(c.EShifr(), QString::fromLatin1(k.typed));
        EXPECT_EQ(c.EShifr()->text(), QString::fromLatin1(k.shown));
        c.EName()->setFocus();
        QApplication::processEvents();
        EXPECT_EQ(dialogs_.MessageTexts(), QStringList{QStringLiteral("Код должен быть целым и меньше 32768")})
            << k.typed;
        // Refusal also means that the focus goes back to the code field, although the name field
        // had just been given it.
        EXPECT_EQ(QApplication::focusWidget(), c.EShifr()) << k.typed;
    }
    // Should a negative code reach the field all the same, it is refused too.
    dialogs_.Clear();
    c.EShifr()->setFocus();
    // setText puts the text in directly, without the filtering that typed keys go through.
    c.EShifr()->setText(QStringLiteral("-1"));
    c.EName()->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(dialogs_.MessageTexts(), QStringList{QStringLiteral("Код должен быть целым и меньше 32768")});
    dialogs_.Clear();
    // The largest accepted value: no message appears and the focus stays where the user moved it.
    ModalDriver::Retype(c.EShifr(), QStringLiteral("32767"));
    c.EName()->setFocus();
    QApplication::processEvents();
    EXPECT_TRUE(dialogs_.MessageTexts().isEmpty());
    EXPECT_EQ(QApplication::focusWidget(), c.EName());
}

TEST_F(CodeCard, a_new_code_needs_its_three_parameters_and_a_code_no_other_type_holds)
{
    TFormNU& c = Open(kOpAdd, 0, NuType::Deduction);
    // Code 100 is already stored as an accrual while this card adds a deduction, so the clash is
    // across types. It is reported only at the second save, because the missing parameters stop
    // the first one.
    ModalDriver::Retype(c.EShifr(), QStringLiteral("100"));
    ModalDriver::Retype(c.EName(), QStringLiteral("Налог"));
    Save();
    EXPECT_EQ(dialogs_.MessageTexts(), QStringList{QStringLiteral("Необходимо задать параметры (формат задания)")});
    // The refused save puts the user on the first of the three empty parameter boxes.
    EXPECT_EQ(QApplication::focusWidget(), c.CbPar(0));
    Pick(c.CbPar(0), QStringLiteral("%"));
    Pick(c.CbPar(1), QStringLiteral("дни"));
    Pick(c.CbPar(2), QStringLiteral("сумма"));
    EXPECT_EQ(c.LFmt()->text(), QStringLiteral("%...дни...сумма"));
    dialogs_.Clear();
    Save();
    EXPECT_EQ(dialogs_.MessageTexts(), QStringList{QStringLiteral("Уже есть Удержание с таким кодом.")});
    EXPECT_TRUE(c.isVisible());
    ModalDriver::Retype(c.EShifr(), QStringLiteral("540"));
    // Rounded to the second digit before the point.
    c.ERound()->setValue(2);
    Pick(c.CbRoundDir(), QStringLiteral("перед"));
    dialogs_.Clear();
    Save();
    EXPECT_TRUE(dialogs_.MessageTexts().isEmpty()) << dialogs_.MessageTexts().join(u'|').toStdString();
    EXPECT_FALSE(c.isVisible());
    // The number and the direction box share one column: 2 with the "before the point" choice is
    // stored as -2. Reopening the card below has to split -2 into the same pair again.
    EXPECT_EQ(Row(540), QStringLiteral("2|Налог|0|%1|-2|0").arg(MakeZdFmt(1, 1, 1)));

    TFormNU& again = Open(kOpChange, 540);
    EXPECT_EQ(again.ERound()->value(), 2);
    EXPECT_EQ(again.CbRoundDir()->currentText(), QStringLiteral("перед"));
    // Only the beginning of the title is compared, so text after the type name does not matter to
    // this test.
    EXPECT_EQ(again.windowTitle().left(QStringLiteral("540 : Удержание").size()), QStringLiteral("540 : Удержание"));
    EXPECT_FALSE(again.EShifr()->isEnabled());
}

TEST_F(CodeCard, a_new_transfer_starts_with_its_flags_and_the_accumulator_rules_hold)
{
    TFormNU& t = Open(kOpAdd, 0, NuType::Transfer);
    EXPECT_EQ(t.Flags(), 1345);
    EXPECT_TRUE(t.FlagBox(NuFlag::LongTerm)->isChecked());
    EXPECT_TRUE(t.FlagBox(NuFlag::CalcOptional)->isChecked());
    EXPECT_TRUE(t.FlagBox(NuFlag::NegativeToZero)->isChecked());
    EXPECT_EQ(t.CbSlip()->currentText(), QStringLiteral("Сумма"));
    // A transfer cannot be made an accumulator: its box is disabled from the start.
    EXPECT_FALSE(t.FlagBox(NuFlag::Accumulator)->isEnabled());

    TFormNU& c = Open(kOpChange, 100);
    // Code 100 is long-term and an accumulator.
    EXPECT_FALSE(c.FlagBox(NuFlag::LongTerm)->isEnabled());
    EXPECT_TRUE(c.FlagBox(NuFlag::ResetAtYear)->isEnabled());
    // Ticked first, so that the check below shows that clearing the accumulator also clears this
    // box. The click is aimed at a point near the corner, because the centre of a wide check box
    // can miss its clickable part.
    QTest::mouseClick(c.FlagBox(NuFlag::ResetAtYear), Qt::LeftButton, {}, QPoint(4, 4));
    QTest::mouseClick(c.FlagBox(NuFlag::Accumulator), Qt::LeftButton, {}, QPoint(4, 4));
    EXPECT_FALSE(c.FlagBox(NuFlag::ResetAtYear)->isChecked());
    // The long-term box was locked only while the accumulator was set; once that is cleared, the
    // user may change it.
    EXPECT_TRUE(c.FlagBox(NuFlag::LongTerm)->isEnabled());
    Pick(c.CbSlip(), QStringLiteral("Целое"));
    Save();
    // The row began with Prz 5, that is 4 + 1. The expected value is 1 + 256 + 128 = 385, so the 4
    // has gone with the accumulator while the 1 stays.
    EXPECT_EQ(Row(100), QStringLiteral("1|Оклад|%1|%2|2|0").arg(1 | 256 | 128).arg(MakeZdFmt(1, 1, 1)));
}

TEST_F(CodeCard, the_inclusion_button_writes_a_new_code_first_and_opens_its_table)
{
    TFormNU& c = Open(kOpAdd, 0);
    ModalDriver::Retype(c.EShifr(), QStringLiteral("150"));
    ModalDriver::Retype(c.EName(), QStringLiteral("Премия"));
    Pick(c.CbPar(0), QStringLiteral("%"));
    Pick(c.CbPar(1), QStringLiteral("-"));
    Pick(c.CbPar(2), QStringLiteral("сумма"));
    // Runs inside the modal table that the button opens. The list is found by its name, ticked and
    // saved there, so the change reaches ZpSLst before the click on the button returns.
    ModalDriver driver([](QDialog& dialog) {
        auto* table = qobject_cast<TFormNuInSLst*>(&dialog);
        ASSERT_NE(table, nullptr);
        for (int i = 0; i < table->LView()->count(); ++i)
            if (table->LView()->item(i)->text() == QStringLiteral("Отпускные"))
                table->LView()->item(i)->setCheckState(Qt::Checked);
        QTest::mouseClick(table->BtnSave(), Qt::LeftButton);
    });
    QTest::mouseClick(c.BtnInSLst(), Qt::LeftButton);
    EXPECT_EQ(driver.Runs(), 1);
    // The dash chosen for the second parameter is stored as 0 in the middle place of the format,
    // hence MakeZdFmt(1, 0, 1).
    EXPECT_EQ(Row(150), QStringLiteral("1|Премия|0|%1|2|0").arg(MakeZdFmt(1, 0, 1)));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT Codes FROM ZpSLst")), QStringLiteral("100,150"));
    // The code has been written, so its key can no longer be edited although the card was opened
    // to add.
    EXPECT_FALSE(c.EShifr()->isEnabled());
    Save();
    EXPECT_FALSE(c.isVisible());
    // The later F2 must update the row the button wrote; a count of 2 would mean it was inserted
    // again.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT count(*) FROM ZpNu WHERE Code=150")), QStringLiteral("1"));
}

namespace {

// The formulas the page of the card lists, one count per row.
int PageRows(TFormNU& card)
{
    // Returns -1 when the page has no form yet or one of another type, which keeps that apart from
    // 0, a page that exists but lists nothing. qobject_cast accepts a null pointer.
    auto* list = qobject_cast<TGridFormuls*>(card.ExistingPageForm(0));
    return list ? list->Grid()->model()->rowCount() : -1;
}

void ClickFormulasTab(TFormNU& card)
{
    QTabBar* tabs = card.Pages()->tabBar();
    // A real click on the tab, since setCurrentIndex does nothing when the tab is already the
    // current one.
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(0).center());
    QApplication::processEvents();
}

} // namespace

TEST_F(CodeCard, the_formulas_page_lists_the_codes_calculation_formulas_and_opens_them)
{
    // Of the three rows only the first should be listed: the second has the right code but kind
    // 11, the third has kind 0 but belongs to code 200.
    Exec(QStringLiteral("INSERT INTO ZpFrms(NuCode,cType,Body) VALUES (100,0,'Р := 1;'),(100,11,'Р := 2;'),"
                        "(200,0,'Р := 3;')"));
    TFormNU& c = Open(kOpChange, 100);
    EXPECT_EQ(c.Pages()->tabText(0), QStringLiteral("Формулы"));
    // Only the code's own calculation formulas, and the list has the focus.
    EXPECT_EQ(PageRows(c), 1);
    EXPECT_TRUE(c.ExistingPageForm(0)->isAncestorOf(QApplication::focusWidget()));
    QString opened;
    ModalDriver driver([&](QDialog& d) {
        auto* card = qobject_cast<TFormForml*>(&d);
        ASSERT_NE(card, nullptr);
        opened = card->Editor()->toPlainText();
        // Rejecting closes the formula card without saving, so that the Return key press below can
        // come back.
        d.reject();
    });
    auto* list = qobject_cast<TGridFormuls*>(c.ExistingPageForm(0));
    list->Grid()->setFocus();
    QTest::keyClick(list->Grid(), Qt::Key_Return);
    EXPECT_EQ(driver.Runs(), 1);
    EXPECT_EQ(opened, QStringLiteral("Р := 1;"));
}

TEST_F(CodeCard, a_new_code_is_written_before_its_formulas_page_or_its_place_in_the_order_is_used)
{
    TFormNU& c = Open(kOpAdd, 0);
    // Nothing to list for a code that is not there yet.
    EXPECT_EQ(c.ExistingPageForm(0), nullptr);
    ModalDriver::Retype(c.EShifr(), QStringLiteral("160"));
    ModalDriver::Retype(c.EName(), QStringLiteral("Доплата"));
    // Opening the page tries to save the new code first. Without parameters that save is refused,
    // so neither a row nor a page form may appear.
    ClickFormulasTab(c);
    EXPECT_EQ(dialogs_.MessageTexts(), QStringList{QStringLiteral("Необходимо задать параметры (формат задания)")});
    EXPECT_EQ(Scalar(QStringLiteral("SELECT count(*) FROM ZpNu WHERE Code=160")), QStringLiteral("0"));
    EXPECT_EQ(c.ExistingPageForm(0), nullptr);

    Pick(c.CbPar(0), QStringLiteral("%"));
    Pick(c.CbPar(1), QStringLiteral("-"));
    Pick(c.CbPar(2), QStringLiteral("сумма"));
    ClickFormulasTab(c);
    EXPECT_EQ(Row(160), QStringLiteral("1|Доплата|0|%1|2|0").arg(MakeZdFmt(1, 0, 1)));
    EXPECT_FALSE(c.EShifr()->isEnabled());
    // Zero and not -1: the page has now been built, and the new code simply has no formulas.
    EXPECT_EQ(PageRows(c), 0);

    // The calculation order opens on the written code (the user here may
    // not change the order, so no step editor comes first).
    QStringList shown;
    ModalDriver driver([&](QDialog& d) {
        // Collects the class name of each dialog that comes up, so another one opened before the
        // order grid would appear in the list and fail the comparison.
        shown << QString::fromLatin1(d.metaObject()->className());
        d.reject();
    });
    QTest::mouseClick(c.BtnRange(), Qt::LeftButton);
    EXPECT_EQ(shown, QStringList{QStringLiteral("TGridRange")});
    Save();
    EXPECT_FALSE(c.isVisible());
    EXPECT_EQ(Scalar(QStringLiteral("SELECT count(*) FROM ZpNu WHERE Code=160")), QStringLiteral("1"));
}
