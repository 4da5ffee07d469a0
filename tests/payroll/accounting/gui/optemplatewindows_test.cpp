/*
 * Drives the operation template windows through key presses and scripted dialog steps, then checks
 * both what the windows show and what the tables buhhoper and buhdoper hold afterwards. SetUp
 * writes the rows, Open builds the list into list_, and the helpers read that list, move its
 * current row or read the stored lines. The steps for a modal window have to be registered before
 * the key press or action that opens it, because that call returns only once the window has
 * closed. One test lets SelectOperationTemplate create the list itself instead of using Open.
 */
#include "payroll/accounting/gui/optemplatewindows.h"

#include "libmain/comp/dateedit.h"
#include "libmain/comp/fldcombobox.h"
#include "libmain/comp/listoperations.h"
#include "libmain/comp/lwdbgrid.h"
#include "libmain/comp/lweditcustom.h"
#include "libmain/data/dataset.h"
#include "libmain/filter/dbflt.h"
#include "libmain/filter/fltbits.h"
#include "libmain/filter/fltfield.h"
#include "libmain/settings/lwsqlinifile.h"
#include "libmain/util/dates.h"
#include "libmain/util/periods.h"
#include "payroll/accounting/buhrefs.h"
#include "tests/payroll/accounting/gui/accwindowsfixture.h"
#include "tests/support/docholder.h"
#include "tests/support/modalrunnerfor.h"
#include "tests/support/modalsteps.h"
#include "tests/support/shots.h"
#include "tests/support/typetext.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QTabWidget>

namespace {

// The template windows: the list of the chart's templates ("1" with three
// lines, "2" and "3" without), their cards and the choice of a template.
class TemplateWindows : public AccWindows {
protected:
    void SetUp() override
    {
        // The base fixture comes first, since the inserts need the database it prepares. The
        // fourth template belongs to the chart 'ДРУГОЙ' and must stay out of the list. The lines
        // carry 'СТАРЫЙ', which differs from their template's 'ПЛАН', so a copy shows whether the
        // chart was rewritten or merely carried over. HCode 1 ties the lines to the template
        // inserted first, so the order of the templates matters.
        AccWindows::SetUp();
        Exec(QStringLiteral(
            "INSERT INTO buhhoper (Plan_Id, Shifr, Name, SrcFin) VALUES ('ПЛАН','1','Начисление',1),"
            " ('ПЛАН','2','Выплата',NULL), ('ПЛАН','3','Удержание',4), ('ДРУГОЙ','9','Чужой',0);"
            "INSERT INTO buhdoper (HCode, Plan_Id, Deb, Cre, Sign, Value, Comm, ZhoCode) VALUES"
            " (1,'СТАРЫЙ','дб','кр','%',50,'Половина',NULL), (1,'СТАРЫЙ','101.1','302.11','*',1,'Вся',NULL),"
            " (1,'СТАРЫЙ','401.20.5','302.11','/',10,'Десятая',NULL)"));
    }
    void TearDown() override
    {
        // The window is destroyed before the base fixture is torn down, so it never outlives what
        // AccWindows set up.
        list_.reset();
        AccWindows::TearDown();
    }
    TGridHbo* Open()
    {
        // The new list is constructed before the assignment destroys an old one. A test that opens
        // the list twice therefore resets list_ in between when the old window must be gone before
        // the new one starts.
        list_ = std::make_unique<TGridHbo>();
        list_->IsChild = true;
        list_->SetRef(HboRef());
        list_->Execute();
        QApplication::processEvents();
        list_->Grid()->setFocus();
        return list_.get();
    }
    QStringList Shown(const QString& column = QStringLiteral("Shifr"))
    {
        QStringList values;
        TLwDataSet* data = list_->GetDataSet();
        const int index = data->FieldIndex(column);
        // Reads the data set in row order, so an expectation on the result also fixes the order of
        // the list. A NULL comes out as an empty string, as SrcFin of template "2" does.
        for (int row = 0; row < data->RowCount(); ++row)
            values << data->RowText(row, index).trimmed();
        return values;
    }
    void StandOn(const QString& shifr)
    {
        // Translates the visible code into a row and then locates that row by its key "code". A
        // failed ASSERT here leaves only this helper, so the test goes on with the current row
        // unchanged.
        const int row = Shown().indexOf(shifr);
        ASSERT_GE(row, 0);
        list_->GetDataSet()->Locate(
            QStringLiteral("code"),
            list_->GetDataSet()->RowValue(row, list_->GetDataSet()->FieldIndex(QStringLiteral("code"))), 0);
    }
    QString Lines(const QString& where)
    {
        // Packs the lines of a template into one string, in key order and separated by "|".
        // concat_ws skips NULLs, so a line without ZhoCode ends with its comment, as in "ПЛАН дб
        // кр % 50 Половина".
        return Scalar(QStringLiteral("SELECT string_agg(concat_ws(' ', trim(Plan_Id), Deb, Cre, Sign, Value, Comm,"
                                     " ZhoCode), '|' ORDER BY Code) FROM buhdoper WHERE ")
                      + where);
    }
    // A box ticked from the keyboard, as a clerk tabbing through does.
    static void Tick(QCheckBox* box)
    {
        // Space toggles the box, so calling this on a box that is already ticked would clear it.
        box->setFocus();
        QTest::keyClick(box, Qt::Key_Space);
    }
    std::unique_ptr<TGridHbo> list_;
};

} // namespace

TEST_F(TemplateWindows, the_list_shows_the_charts_templates_with_their_sources_of_financing)
{
    Open();
    EXPECT_EQ(Shown(), (QStringList{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")}));
    // The stored number is shown as words: 1 gives "Бюджет", 4 gives "ЦС и БП", and the NULL of
    // template "2" gives an empty cell.
    EXPECT_EQ(Shown(QStringLiteral("SrcFin")),
              (QStringList{QStringLiteral("Бюджет"), QString(), QStringLiteral("ЦС и БП")}));
    // Outside a choice there is neither date nor sum to ask.
    EXPECT_FALSE(list_->PDate()->isVisibleTo(list_.get()));
    EXPECT_FALSE(list_->PSum()->isVisibleTo(list_.get()));
    Shot(*list_, "gridhbo");
}

TEST_F(TemplateWindows, a_clerk_enters_a_template_with_a_line_and_both_reach_the_tables)
{
    TGridHbo* l = Open();
    ModalSteps user;
    QString nameFromAcc, generated, debFull;
    bool refusedStayed = false;
    // Two cards are scripted here: the Insert key in the lines grid opens the line card while the
    // template card stays open beneath it. The line must be saved before the template's OK,
    // otherwise the question about a template without lines would turn up among the messages
    // checked below.
    user.Then(QStringLiteral("FormHbo"), [&](QWidget* w) {
        auto* card = static_cast<TFormHbo*>(w);
        Type(card->EShifr(), QStringLiteral("7"));
        Type(card->EName(), QStringLiteral("Временное"));
        Type(card->EBaseAcc(), QStringLiteral("302,11"));
        // Entering the base account replaces the name typed just before with the account's own
        // name. That is why the final name is typed only after this point.
        nameFromAcc = card->EName()->text();
        // The quotes, backslash, semicolon and dashes would break or cut a statement that joined
        // the text in unquoted. The name must come back from the table character for character.
        Type(card->EName(), QStringLiteral("Аванс 'за' \\ март; --"));
        Tick(card->ESrcFin(1));
        TGridDbo_* lines = card->Lines();
        ASSERT_NE(lines, nullptr);
        lines->Grid()->setFocus();
        QTest::keyClick(lines->Grid(), Qt::Key_Insert);
        Shot(*card, "formhbo");
        PressOk(card);
    });
    user.Then(QStringLiteral("FormDbo"), [&](QWidget* w) {
        auto* card = static_cast<TFormDbo*>(w);
        Type(card->EDeb(), QStringLiteral("дб"));
        Type(card->ECre(), QStringLiteral("302,11"));
        // The comment is generated from the names of the two accounts. The debit "дб" contributes
        // nothing, so the text starts with the dash: "-Расчеты по зарплате".
        generated = card->EComm()->text();
        // The sign is picked before the value because the refusal is checked for "/": with a value
        // of 0, OK shows a message, leaves the card open and returns the focus to the value. The
        // same card is then accepted with 2.
        Pick(card->ESign(), QStringLiteral("/"));
        Type(card->EValue(), QStringLiteral("0"));
        Pick(card->EZho(), QStringLiteral("2 - Банк"));
        PressOk(card);
        refusedStayed = card->isVisible() && card->EValue()->hasFocus();
        Type(card->EValue(), QStringLiteral("2"));
        Type(card->EDebCBC(), QStringLiteral("30201"));
        debFull = card->LDebFull()->text();
        Shot(*card, "formdbo");
        PressOk(card);
    });
    user.Start();
    QTest::keyClick(l->Grid(), Qt::Key_Insert);
    ASSERT_EQ(user.Done(), 2);
    EXPECT_EQ(nameFromAcc, QStringLiteral("Расчеты по зарплате"));
    EXPECT_EQ(generated, QStringLiteral("-Расчеты по зарплате"));
    EXPECT_TRUE(refusedStayed);
    EXPECT_EQ(dialogs_.MessageTexts(), QStringList{QStringLiteral("Недопустимое значение!")});
    EXPECT_EQ(debFull, QStringLiteral("30201-дб"));
    const QString code = Scalar(QStringLiteral("SELECT Code FROM buhhoper WHERE Shifr='7'"));
    // The typed "302,11" is stored with a dot. The second box of the card, index 1, is stored as
    // SrcFin 2.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT concat_ws(' ', trim(Plan_Id), BaseAcc, SrcFin, Name) FROM buhhoper"
                                    " WHERE Code=")
                     + code),
              QStringLiteral("ПЛАН 302.11 2 Аванс 'за' \\ март; --"));
    // The line took the chart of its template, and the choice "2 - Банк" was stored as the key
    // zho_, not as its visible code.
    EXPECT_EQ(Lines(QStringLiteral("HCode=") + code),
              QStringLiteral("ПЛАН дб 302.11 / 2 -Расчеты по зарплате %1").arg(zho_));
}

TEST_F(TemplateWindows, a_new_template_without_lines_asks_and_a_cancel_leaves_nothing)
{
    TGridHbo* l = Open();
    ModalSteps user;
    bool stayed = false;
    user.Then(QStringLiteral("FormHbo"), [&](QWidget* w) {
        auto* card = static_cast<TFormHbo*>(w);
        Type(card->EShifr(), QStringLiteral("8"));
        Type(card->EName(), QStringLiteral("Пустой"));
        // The new template is written as the card opens, so that lines can
        // refer to it.
        EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM buhhoper WHERE Plan_Id='ПЛАН'")), QStringLiteral("4"));
        // The answer is queued before OK, because the question appears while OK is still being
        // handled. Yes returns the clerk to the card so that he can add lines, and F10 then
        // cancels it.
        dialogs_.AnswerMessage(mrYes);
        PressOk(card);
        stayed = card->isVisible();
        QTest::keyClick(card, Qt::Key_F10);
    });
    user.Start();
    QTest::keyClick(l->Grid(), Qt::Key_Insert);
    ASSERT_EQ(user.Done(), 1);
    EXPECT_TRUE(stayed);
    EXPECT_EQ(dialogs_.MessageTexts(), QStringList{QStringLiteral("Нет проводок! Добавим?")});
    // The cancel removes the row that was written when the card opened, so the count for the chart
    // falls from 4 back to 3.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM buhhoper WHERE Plan_Id='ПЛАН'")), QStringLiteral("3"));

    // No: the template is kept without lines.
    ModalSteps again;
    again.Then(QStringLiteral("FormHbo"), [&](QWidget* w) {
        auto* card = static_cast<TFormHbo*>(w);
        Type(card->EShifr(), QStringLiteral("8"));
        Type(card->EName(), QStringLiteral("Пустой"));
        dialogs_.AnswerMessage(mrNo);
        PressOk(card);
    });
    again.Start();
    QTest::keyClick(l->Grid(), Qt::Key_Insert);
    ASSERT_EQ(again.Done(), 1);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT Name FROM buhhoper WHERE Shifr='8'")), QStringLiteral("Пустой"));
}

TEST_F(TemplateWindows, a_copy_of_a_template_takes_its_three_lines_into_the_current_chart)
{
    TGridHbo* l = Open();
    StandOn(QStringLiteral("1"));
    ModalSteps user;
    int shownLines = 0;
    user.Then(QStringLiteral("FormHbo"), [&](QWidget* w) {
        auto* card = static_cast<TFormHbo*>(w);
        // The copied lines are already listed in the new card before anything is typed or
        // confirmed.
        shownLines = card->Lines()->GetDataSet()->RowCount();
        Type(card->EShifr(), QStringLiteral("11"));
        PressOk(card);
    });
    user.Start();
    QTest::keyClick(l->Grid(), Qt::Key_Insert, Qt::ControlModifier);
    ASSERT_EQ(user.Done(), 1);
    EXPECT_EQ(shownLines, 3);
    const QString code = Scalar(QStringLiteral("SELECT Code FROM buhhoper WHERE Shifr='11'"));
    ASSERT_FALSE(code.isEmpty());
    EXPECT_EQ(Lines(QStringLiteral("HCode=") + code),
              QStringLiteral("ПЛАН дб кр % 50 Половина|ПЛАН 101.1 302.11 * 1 Вся|ПЛАН 401.20.5 302.11 / 10 Десятая"));
    // The source keeps its three lines with the chart 'СТАРЫЙ'. This tells a copy from lines that
    // were merely moved to the new template.
    EXPECT_EQ(Lines(QStringLiteral("HCode=1")).count(QStringLiteral("СТАРЫЙ")), 3);
}

TEST_F(TemplateWindows, a_template_another_clerk_holds_opens_for_viewing_with_the_holders_name)
{
    DocHolder holder(db_.Connection(), db_.Params(), QStringLiteral("Петрова"));
    // The lock names the table and the template's key, here Code 1 as text. It is taken before the
    // card is opened and stays in place because holder lives to the end of the test.
    holder.Lock(QStringLiteral("buhhoper"), QStringLiteral("1"), QStringLiteral("БУХ2"));
    TGridHbo* l = Open();
    StandOn(QStringLiteral("1"));
    ModalSteps user;
    int mode = 0;
    user.Then(QStringLiteral("FormHbo"), [&](QWidget* w) {
        auto* card = static_cast<TFormHbo*>(w);
        mode = card->Mode();
        QTest::keyClick(card, Qt::Key_F10);
    });
    user.Start();
    QTest::keyClick(l->Grid(), Qt::Key_Return, Qt::ControlModifier);
    ASSERT_EQ(user.Done(), 1);
    ASSERT_FALSE(dialogs_.MessageTexts().isEmpty());
    EXPECT_TRUE(dialogs_.MessageTexts().first().contains(QStringLiteral("Петрова")));
    // Ctrl+Enter asks for a change, but the lock turns it into viewing, and the message names the
    // holder.
    EXPECT_EQ(mode, kOpView);
}

TEST_F(TemplateWindows, choosing_a_template_asks_a_date_and_a_sum_and_refuses_a_zero_sum)
{
    int code = 0;
    TDateTime date;
    Currency sum;
    ModalSteps user;
    QString shownDate, shownSum;
    bool stayed = false;
    // The step meets the list that SelectOperationTemplate creates, so list_ stays empty in this
    // test. The first Enter is refused because the sum is still 0. The second, after a sum is
    // typed, accepts the current row.
    user.Then(QStringLiteral("GridHbo"), [&](QWidget* w) {
        auto* l = static_cast<TGridHbo*>(w);
        shownDate = l->EDate()->text();
        shownSum = l->ESum()->text();
        l->Grid()->setFocus();
        QTest::keyClick(l->Grid(), Qt::Key_Return);
        stayed = l->isVisible();
        Type(l->ESum(), QStringLiteral("1 234,5"));
        Shot(*l, "gridhbo_select");
        l->Grid()->setFocus();
        QTest::keyClick(l->Grid(), Qt::Key_Return);
    });
    user.Start();
    ASSERT_TRUE(SelectOperationTemplate(code, true, date, true, sum));
    ASSERT_EQ(user.Done(), 1);
    EXPECT_EQ(shownDate, DateToStrDMY(Today()));
    EXPECT_EQ(shownSum, QStringLiteral("0"));
    EXPECT_TRUE(stayed);
    EXPECT_EQ(dialogs_.MessageTexts(), QStringList{QStringLiteral("Введите сумму")});
    EXPECT_EQ(code, 1);
    EXPECT_EQ(date, Today());
    // Currency counts in ten-thousandths: "1 234,5" is 1234.5, and 1234.5 * 10000 = 12345000.
    EXPECT_EQ(sum.Raw(), 12345000);
}

TEST_F(TemplateWindows, the_typed_code_filters_the_list_and_is_back_after_a_reopening)
{
    Open();
    list_->EShifr()->setFocus();
    // The old text is selected so that the typed code replaces it instead of being appended.
    list_->EShifr()->lineEdit()->selectAll();
    TypeText(list_->EShifr()->lineEdit(), QStringLiteral("3"));
    QApplication::processEvents();
    EXPECT_EQ(Shown(), QStringList{QStringLiteral("3")});
    EXPECT_EQ(ini_->ReadString(QStringLiteral("Hbo"), QStringLiteral("FltShifr"), QString()), QStringLiteral("3"));
    // The first list is destroyed before the second is built, so the code shown after reopening
    // can only come from the saved setting.
    list_.reset();
    Open();
    EXPECT_EQ(list_->EShifr()->currentText(), QStringLiteral("3"));
    EXPECT_EQ(Shown(), QStringList{QStringLiteral("3")});
}

TEST_F(TemplateWindows, a_change_of_three_marked_templates_writes_all_of_them)
{
    TGridHbo* l = Open();
    // The dialog starts from the current template's kinds ("Бюджет").
    l->Grid()->MarkAllRows(false);
    Drive([&](QDialog& d) {
        auto* dialog = qobject_cast<TFormTemplsChg*>(&d);
        ASSERT_NE(dialog, nullptr);
        // OK with no box ticked is refused with "Нет отмеченных" and leaves the dialog open. CName
        // and CSrcFin choose which fields are written, while EName and ESrcFin hold the new
        // values.
        PressOk(dialog);
        EXPECT_TRUE(dialog->isVisible());
        Tick(dialog->CName());
        Type(dialog->EName(), QStringLiteral("Общее 'имя' \\; --"));
        Tick(dialog->CSrcFin());
        // The dialog starts with "Бюджет", value 1, and this second box adds 2, so every marked
        // template ends up with SrcFin 3.
        Tick(dialog->ESrcFin(1));
        Shot(*dialog, "formtemplschg");
        PressOk(dialog);
    });
    l->NChgMarked()->trigger();
    EXPECT_EQ(dialogs_.MessageTexts(), QStringList{QStringLiteral("Нет отмеченных")});
    // A template left with a NULL SrcFin would drop out of the aggregate, because joining text
    // with NULL gives NULL. Three parts therefore show that template "2" was written as well.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT string_agg(Name || ' ' || SrcFin, '|' ORDER BY Code) FROM buhhoper"
                                    " WHERE Plan_Id='ПЛАН'")),
              QStringLiteral("Общее 'имя' \\; -- 3|Общее 'имя' \\; -- 3|Общее 'имя' \\; -- 3"));
    EXPECT_TRUE(l->Grid()->Marks().isEmpty());
}

TEST_F(TemplateWindows, the_lines_of_the_current_template_are_listed_when_none_is_marked)
{
    TGridHbo* l = Open();
    StandOn(QStringLiteral("1"));
    QStringList shown;
    // The runner stands in for the modal loop: it shows the window, reads its rows and returns
    // Rejected. If the window never appears on screen it leaves early with no rows, and the
    // comparison below fails.
    SetModalRunnerFor<TFormDataSet>([&](TFormDataSet& w) {
        auto& lines = static_cast<TGridDbo&>(w);
        lines.show();
        if (!QTest::qWaitForWindowExposed(&lines))
            return int(QDialog::Rejected);
        const TLwDataSet* data = lines.GetDataSet();
        for (int row = 0; row < data->RowCount(); ++row)
            shown << data->RowText(row, data->FieldIndex(QStringLiteral("Deb"))) + u'/'
                         + data->RowText(row, data->FieldIndex(QStringLiteral("Value")));
        Shot(lines, "griddbo");
        lines.hide();
        return int(QDialog::Rejected);
    });
    l->NProvs()->trigger();
    // The runner refers to the local variable shown, so it is removed before the test ends.
    SetModalRunner(nullptr);
    // The account 401.20.5 is displayed with its last part in front, as "5.401.20".
    EXPECT_EQ(shown, (QStringList{QStringLiteral("дб/50"), QStringLiteral("101.1/1"), QStringLiteral("5.401.20/10")}));
    EXPECT_TRUE(l->Grid()->Marks().isEmpty());
}

TEST_F(TemplateWindows, the_workplace_field_offers_the_workstations_place_and_filters_when_switched_on)
{
    Exec(QStringLiteral("UPDATE buhhoper SET Place='БУХ1' WHERE Shifr='2'"));
    TGridHbo* l = Open();
    TFltField* place = nullptr;
    for (int i = 0; i < l->GetFilter()->Count(); ++i)
        if (l->GetFilter()->Fields(i)->objectName() == QStringLiteral("FltPlace"))
            place = l->GetFilter()->Fields(i);
    ASSERT_NE(place, nullptr);
    EXPECT_EQ(place->GetRowText(0), QStringLiteral("БУХ1"));
    EXPECT_EQ(Shown().size(), 3);
    // The field is already filled with the workstation's place but switched off, so all three
    // templates are listed up to here. Reopening applies the switch.
    place->SetIsOn(true);
    l->Reopen();
    EXPECT_EQ(Shown(), QStringList{QStringLiteral("2")});
}

TEST_F(TemplateWindows, a_template_without_a_source_of_financing_is_listed_whatever_kinds_the_filter_ticks)
{
    TGridHbo* l = Open();
    ASSERT_NE(l->SrcFinField(), nullptr);
    // The numbers passed here match the stored SrcFin values: 1 for template "1" and 4 for
    // template "3". Template "2" has NULL and appears in both results.
    l->SrcFinField()->SetItemChecked(1, true); // "Бюджет"
    l->Reopen();
    EXPECT_EQ(Shown(), (QStringList{QStringLiteral("1"), QStringLiteral("2")}));
    l->SrcFinField()->SetItemChecked(1, false);
    l->SrcFinField()->SetItemChecked(4, true); // "ЦС и БП"
    l->Reopen();
    EXPECT_EQ(Shown(), (QStringList{QStringLiteral("2"), QStringLiteral("3")}));
}

TEST_F(TemplateWindows, a_line_another_clerk_changed_meanwhile_is_not_overwritten)
{
    TGridHbo* l = Open();
    StandOn(QStringLiteral("1"));
    ModalSteps user;
    bool stayed = false;
    user.Then(QStringLiteral("FormHbo"), [&](QWidget* w) {
        auto* card = static_cast<TFormHbo*>(w);
        TGridDbo_* lines = card->Lines();
        lines->Grid()->setFocus();
        QTest::keyClick(lines->Grid(), Qt::Key_Return, Qt::ControlModifier);
        QTest::keyClick(card, Qt::Key_F10);
    });
    user.Then(QStringLiteral("FormDbo"), [&](QWidget* w) {
        auto* card = static_cast<TFormDbo*>(w);
        Type(card->EComm(), QStringLiteral("Моя правка"));
        // The other clerk saves the same line first.
        Exec(QStringLiteral("UPDATE buhdoper SET Comm='Петрова' WHERE Comm='Половина'"));
        // The card was loaded before the other update, so OK finds the line changed, reports it
        // and stays open. F10 then leaves this card, and the first step cancels the template card
        // in the same way.
        PressOk(card);
        stayed = card->isVisible();
        QTest::keyClick(card, Qt::Key_F10);
    });
    user.Start();
    QTest::keyClick(l->Grid(), Qt::Key_Return, Qt::ControlModifier);
    ASSERT_EQ(user.Done(), 2);
    EXPECT_TRUE(stayed);
    EXPECT_FALSE(dialogs_.MessageTexts().isEmpty());
    EXPECT_EQ(Scalar(QStringLiteral("SELECT string_agg(Comm, ',' ORDER BY Code) FROM buhdoper WHERE HCode=1")),
              QStringLiteral("Петрова,Вся,Десятая"));
}
