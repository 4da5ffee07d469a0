/*
 * Checks the card of a batch and its button that opens the batch's formulas: when the button
 * works, what it asks for, and that a new batch is saved first. The fixture replaces the program's
 * shared formula opener with one that records each request, and puts the old one back at the end.
 * Each test queues its steps, starts them and only then opens the card, since the steps act on the
 * windows as they appear. Afterwards it checks how many steps ran, so a window that never opened
 * cannot pass unnoticed.
 */
#include "payroll/work/gui/formpac.h"

#include "libmain/refs/gui/refwindows.h"
#include "libmain/refs/reflist.h"
#include "payroll/defs/gui/gridformuls.h"
#include "payroll/work/smallrefs.h"
#include "payroll/work/wgbkarm.h"
#include "tests/libmain/refs/gui/reflistwindows.h"

#include <QPushButton>

namespace {

// The batches book (234, rows of the shared book table) of session A with its card, and a formula list
// that records what the card asks of it.
class FormPacCards : public RefListWindows {
protected:
    void SetUp() override
    {
        RefListWindows::SetUp();
        previousOpener = FormulaListOpener();
        // FormulaListOpener gives a reference to the shared opener, so this assignment replaces it
        // for the whole program.
        FormulaListOpener() = [this](QWidget* parent, const TFormulaListRequest& request) {
            requests.push_back(request);
            // The batch is in the database by the time its formulas open.
            keysAtOpen.push_back(Scalar(QStringLiteral("SELECT COUNT(*) FROM reference WHERE type='ZpPac' AND code=")
                                        + QString::number(request.OwnerKey))
                                     .toInt());
            openedOver = parent;
        };
        batches = a->RefList->RefByNumber(TPackRef::kNumber);
    }
    void TearDown() override
    {
        // The recording opener captures this fixture, so it must not stay installed after the
        // fixture is gone.
        FormulaListOpener() = previousOpener;
        RefListWindows::TearDown();
    }
    TFormulaListOpener previousOpener;

    TCustomRef* batches = nullptr;
    std::vector<TFormulaListRequest> requests;
    std::vector<int> keysAtOpen;
    QWidget* openedOver = nullptr;
    // The workstation the program makes as it starts registers the batches'
    // book.
    TWgbkArm arm{QStringList{QStringLiteral("wagebook")}};
};

} // namespace

TEST_F(FormPacCards, a_new_batchs_formulas_open_after_it_is_saved_once_for_its_key_and_caption)
{
    ASSERT_NE(batches, nullptr);
    TGridSpr* l = OpenList(batches);
    ModalSteps user;
    bool enabled = false;
    QString hint;
    user.Then(QStringLiteral("FormPac"), [&](QWidget* w) {
        auto* card = static_cast<TFormPac*>(w);
        enabled = card->BtnFrml()->isEnabled();
        hint = card->BtnFrml()->toolTip();
        Type(card->EShifr(), QStringLiteral("П1"));
        Type(card->EName(), QStringLiteral("Премия"));
        // The new batch has no row yet; the click has to save it to get the key the request
        // carries. OK then saves the same batch again.
        QTest::mouseClick(card->BtnFrml(), Qt::LeftButton);
        PressOk(card);
    });
    user.Start();
    // Insert in the list opens an empty card for a new batch.
    QTest::keyClick(l->Grid(), Qt::Key_Insert);
    ASSERT_EQ(user.Done(), 1);
    EXPECT_TRUE(enabled);
    EXPECT_EQ(hint, QStringLiteral("Задать формулы для пачки"));
    ASSERT_EQ(requests.size(), 1u);
    // The key is given out on saving, so it is read back from the database for the comparison.
    const int key = Scalar(QStringLiteral("SELECT code FROM reference WHERE type='ZpPac' AND shifr='П1'")).toInt();
    EXPECT_EQ(requests[0].OwnerKey, key);
    EXPECT_EQ(keysAtOpen[0], 1);
    EXPECT_EQ(requests[0].Kind, 11);
    EXPECT_EQ(requests[0].SettingsSubType, QStringLiteral("FormPac"));
    // The suffix joins the batch's Shifr and name as typed on the card, П1 and Премия.
    EXPECT_EQ(requests[0].CaptionSuffix, QStringLiteral(": П1 Премия"));
    // Without the right "Настройка расчетов" the formulas are only viewed.
    EXPECT_FALSE(requests[0].Editable);
    // Saving before the formulas did not make a second batch at OK.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM reference WHERE type='ZpPac'")).toInt(), 1);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT name FROM reference WHERE type='ZpPac'")).toString().trimmed(),
              QStringLiteral("Премия"));
}

// The card's request above goes to the formula list the program opens:
// the batch's formulas, captioned after it, only looked at without the
// right "Настройка расчетов".
TEST_F(FormPacCards, the_formulas_button_opens_the_programs_formula_list_of_the_batch)
{
    ASSERT_NE(batches, nullptr);
    // The program's own opener is put back, so the real list opens and the recorder should stay
    // empty.
    FormulaListOpener() = previousOpener;
    // Only the first two rows match both the batch's code 5 and type 11. The third has the same
    // code with type 0 and the fourth belongs to code 6, so a filter that drops either condition
    // would show three rows.
    admin.Exec(QStringLiteral(
        "INSERT INTO reference (code, type, shifr, name, del) VALUES (5, 'ZpPac', 'П5', 'Отпуск', 0);"
        "INSERT INTO ZpFrms (NuCode, cType, Body) VALUES (5, 11, 'РЕЗ = 1'), (5, 11, 'РЕЗ = 2'), (5, 0, 'РЕЗ = 3'),"
        " (6, 11, 'РЕЗ = 4')"));
    ASSERT_TRUE(batches->LocateCode(5));
    QString title;
    // The starting values are ones the checks below refuse, so a step that never fills them cannot
    // pass.
    int rows = -1;
    bool canAdd = true;
    ModalSteps user;
    user.Then(QStringLiteral("FormPac"),
              [&](QWidget* w) {
                  auto* card = static_cast<TFormPac*>(w);
                  QTest::mouseClick(card->BtnFrml(), Qt::LeftButton);
                  QTest::keyClick(card, Qt::Key_F10);
              })
        .Then(QStringLiteral("GridFormuls"), [&](QWidget* w) {
            auto* list = static_cast<TGridFormuls*>(w);
            title = list->windowTitle();
            rows = list->Grid()->model()->rowCount();
            QAction* add = list->findChild<QAction*>(QStringLiteral("BtnAdd"));
            // An action that is missing, hidden or disabled counts alike as no way to add.
            canAdd = add && add->isVisible() && add->isEnabled();
            QTest::keyClick(list, Qt::Key_Escape);
            // Closes the list if Escape left it open, so that the test can go on.
            if (list->isVisible())
                list->close();
        });
    user.Start();
    EditRefCard(*batches, kOpChange, nullptr);
    ASSERT_EQ(user.Done(), 2);
    EXPECT_EQ(title, QStringLiteral("Формулы: П5 Отпуск"));
    // The batch's two formulas, not the code's own nor another batch's.
    EXPECT_EQ(rows, 2);
    EXPECT_FALSE(canAdd);
    EXPECT_TRUE(requests.empty());
}

TEST_F(FormPacCards, the_formulas_button_works_only_while_the_batch_is_edited)
{
    ASSERT_NE(batches, nullptr);
    admin.Exec(
        QStringLiteral("INSERT INTO reference (code, type, shifr, name, del) VALUES (5, 'ZpPac', 'П5', 'Отпуск', 0)"));
    const struct {
        int mode;
        bool enabled;
    } cases[] = {{kOpChange, true}, {kOpView, false}, {kOpDelete, false}};
    for (const auto& c : cases) {
        // The card opens on the book's current record, so the batch is located afresh for each
        // mode.
        ASSERT_TRUE(batches->LocateCode(5));
        // Starts as the opposite of the expected answer, so the check passes only if the step has
        // read the button.
        bool enabled = !c.enabled;
        ModalSteps user;
        user.Then(QStringLiteral("FormPac"), [&](QWidget* w) {
            auto* card = static_cast<TFormPac*>(w);
            enabled = card->BtnFrml()->isEnabled();
            if (enabled)
                QTest::mouseClick(card->BtnFrml(), Qt::LeftButton);
            QTest::keyClick(card, Qt::Key_F10);
        });
        user.Start();
        EditRefCard(*batches, c.mode, nullptr);
        ASSERT_EQ(user.Done(), 1) << c.mode;
        EXPECT_EQ(enabled, c.enabled) << c.mode;
    }
    // The three modes share one recorder, so a single request shows that only the card opened for
    // change asked for formulas.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].OwnerKey, 5);
    EXPECT_EQ(requests[0].CaptionSuffix, QStringLiteral(": П5 Отпуск"));
}

TEST_F(FormPacCards, a_batch_held_by_another_user_opens_for_viewing_without_its_formulas)
{
    admin.Exec(
        QStringLiteral("INSERT INTO reference (code, type, shifr, name, del) VALUES (5, 'ZpPac', 'П5', 'Отпуск', 0)"));
    ReopenAsClerks({});
    // The sessions were reopened, so the book is taken again from the new one instead of using the
    // pointer kept by SetUp.
    batches = a->RefList->RefByNumber(TPackRef::kNumber);
    PgParams params = db.Params();
    params[QStringLiteral("user")] = clerkB->Name();
    // Clerk B gets a connection of his own, kept open until the end of the test, so the batch is
    // held from another session while the card opens.
    PgConnection other;
    other.Open(params);
    // The other user's card holds the batch.
    const PgResult held = other.ExecParams(
        QStringLiteral("SELECT IsLock FROM LwLockDoc('reference'::varchar, '5'::varchar, ''::varchar, 1,"
                       " $1::varchar, 'Другая программа'::varchar)"),
        {clerkB->Name()});
    // The lock must be clerk B's before the card is tried; otherwise the card would open for
    // editing and the test would prove nothing.
    ASSERT_EQ(held.ValueAt(0, 0).toInt(), 0);

    TGridSpr* l = OpenList(batches);
    ClickRow(l, QStringLiteral("П5"));
    // Both start at values the checks below refuse, so they must be filled from the card.
    int mode = -1;
    bool formulas = true;
    ModalSteps user;
    user.Then(QStringLiteral("FormPac"), [&](QWidget* w) {
        auto* card = static_cast<TFormPac*>(w);
        mode = card->Mode();
        formulas = card->BtnFrml()->isEnabled();
        // Clicked although disabled, to show that no request gets through.
        QTest::mouseClick(card->BtnFrml(), Qt::LeftButton);
        QTest::keyClick(card, Qt::Key_F10);
    });
    user.Start();
    // Ctrl+Enter on the row opens its card; with the batch held, a message naming clerk B comes
    // and the card opens in view mode.
    QTest::keyClick(l->Grid(), Qt::Key_Return, Qt::ControlModifier);
    ASSERT_EQ(user.Done(), 1);
    ASSERT_EQ(dialogs.MessageTexts().size(), 1);
    EXPECT_TRUE(dialogs.MessageTexts().first().contains(clerkB->Name()))
        << dialogs.MessageTexts().first().toStdString();
    EXPECT_EQ(mode, kOpView);
    EXPECT_FALSE(formulas);
    EXPECT_TRUE(requests.empty());
    other.Close();
}
