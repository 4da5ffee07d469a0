/*
 * Tests the disability certificates reached from a tax card: listing, adding, changing, viewing
 * only, and meeting another user's lock. A test opens a card in a given mode, registers steps for
 * the windows to come, and clicks the card's button. The list window then opens the certificate
 * form on top of itself, so the form's step runs inside the list's step. Values seen in the
 * windows are copied to locals and compared once everything is closed, and saved rows are read
 * straight from IncInvSprav.
 */
#include "davoruz/cards/gui/invsprav.h"

#include "davoruz/cards/gui/cardform.h"
#include "davoruz/core/incrights.h"
#include "libmain/comp/dateedit.h"
#include "libmain/comp/lwdbgrid.h"
#include "libmain/comp/lweditcustom.h"
#include "libmain/data/dataset.h"
#include "payroll/refs/zptablerecs.h"
#include "tests/davoruz/core/gui/incstart.h"
#include "tests/libmain/forms/modaldriver.h"
#include "tests/support/docholder.h"
#include "tests/support/modalsteps.h"
#include "tests/support/shots.h"
#include "tests/support/typetext.h"

#include <QAbstractItemModel>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>

namespace {

// Two tax cards of 2025 at the payroll place 1: Петров (901) with a
// certificate of the III group and one whose group is out of range, and
// Сидоров (902) with one of his own.
class InvSpravTest : public IncStartTest {
protected:
    // GrInv counts from zero: 2 is the III group, so 3 on certificate 52 is the value out of
    // range. Certificate 53 belongs to the other card and must stay out of the list of 901.
    void SetUp() override
    {
        IncStartTest::SetUp();
        Exec(QStringLiteral(
            "INSERT INTO IncCards (CardKey, iYear, Place, MainSpr, MainCode, CardNum, TabNum, iFamily, iName) VALUES"
            " (901, 2025, 1, 3, 10, 1, '17', 'Петров', 'Петр'), (902, 2025, 1, 3, 11, 2, '18', 'Сидоров', 'Олег');"
            "INSERT INTO IncInvSprav (ID, CardCode, Num, Dat, Srok, GrInv) VALUES"
            " (51, 901, 'МСЭ-1', '2024-03-01', '2025-05-31', 2), (52, 901, 'МСЭ-2', '2025-06-01', NULL, 3),"
            " (53, 902, 'МСЭ-3', '2025-01-01', NULL, 0)"));
        ModalDriver choice([](QDialog& dialog) { QTest::keyClick(&dialog, Qt::Key_Return); });
        ASSERT_TRUE(Open());
    }
    // The form goes first because it was given a bare pointer to the record; both go before the
    // base class takes down what it set up.
    void TearDown() override
    {
        card_.reset();
        rec_.reset();
        IncStartTest::TearDown();
    }
    // Keeps the record and the form in members, so both outlive this call and the returned
    // reference stays valid until TearDown.
    TCardForm& OpenCard(int key, int mode)
    {
        rec_ = std::make_unique<TIncCardsRec>();
        // EXPECT rather than ASSERT, because ASSERT returns without a value and so cannot be used
        // in a function that returns a reference.
        EXPECT_TRUE(rec_->ReadByKey(key));
        card_ = std::make_unique<TCardForm>();
        card_->InitCard(mode, rec_.get());
        card_->show();
        QApplication::processEvents();
        return *card_;
    }
    // The card's button "Справки инвалидов" beside its "Сохранить".
    void ClickCertificates()
    {
        auto* button = card_->findChild<QPushButton*>(QStringLiteral("BtnInvSprav"));
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->text(), QStringLiteral("Справки инвалидов"));
        // The list is modal, so control comes back here only after it has closed. The steps must
        // already be started when this is called.
        QTest::mouseClick(button, Qt::LeftButton);
        QApplication::processEvents();
    }
    // Looks the column up by its title; a missing one yields a text naming it, so it cannot be
    // taken for an empty cell.
    static QString Cell(TGridInvSprav* list, int row, const QString& title)
    {
        QAbstractItemModel* model = list->Grid()->model();
        for (int c = 0; c < model->columnCount(); ++c)
            if (model->headerData(c, Qt::Horizontal).toString() == title)
                return model->data(model->index(row, c)).toString();
        return QStringLiteral("<нет колонки %1>").arg(title);
    }
    // Joins number, issue date, group and expiry into one string per row, such as
    // "МСЭ-1|01.03.2024|III группа|31.05.2025". Empty fields keep their separators, so a missing
    // expiry can be told from a missing group.
    static QStringList Rows(TGridInvSprav* list)
    {
        QStringList rows;
        for (int r = 0; r < list->GetDataSet()->RowCount(); ++r)
            rows << Cell(list, r, QStringLiteral("№ Справки")) + u'|' + Cell(list, r, QStringLiteral("Дата выдачи"))
                        + u'|' + Cell(list, r, QStringLiteral("Группа инвалидности")) + u'|'
                        + Cell(list, r, QStringLiteral("Срок действия справки"));
        return rows;
    }
    // Clears the field and fills it through keystrokes, not setText, so the editor handles the
    // input as it would a clerk's.
    static void Retype(QLineEdit* edit, const QString& text)
    {
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        TypeText(edit, text);
    }
    // Selects the row by a real click in the middle of its second column; the keys sent afterwards
    // act on the current row.
    static void GoToRow(TGridInvSprav* list, int row)
    {
        TLwDBGrid* grid = list->Grid();
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier,
                          grid->visualRect(grid->model()->index(row, 1)).center());
    }
    // Reads the stored certificates in order of issue date. In SQL, joining a NULL makes the whole
    // text NULL and string_agg would drop that row, hence COALESCE on the dates and the group. A
    // missing group shows as -9, which differs from the values 0 to 3 used here.
    QString Stored(int card)
    {
        return Scalar(
            QStringLiteral("SELECT string_agg(Num || '|' || COALESCE(to_char(Dat, 'DD.MM.YYYY'), '') || '|'"
                           " || COALESCE(to_char(Srok, 'DD.MM.YYYY'), '') || '|' || COALESCE(GrInv, -9), ' / '"
                           " ORDER BY Dat) FROM IncInvSprav WHERE CardCode=%1")
                .arg(card));
    }

    // Declared before the form, so that even without TearDown the form, destroyed in reverse
    // order, would go before the record it points to.
    std::unique_ptr<TIncCardsRec> rec_;
    std::unique_ptr<TCardForm> card_;
};

TEST_F(InvSpravTest, the_tax_card_lists_its_own_certificates_and_a_new_one_is_saved_for_it_as_typed)
{
    OpenCard(901, kOpChange);
    QStringList shown;
    QStringList afterAdd;
    ModalSteps steps;
    // The step is tied to the window's object name. Insert opens the certificate form, and the
    // next step fills and closes it before afterAdd is read here.
    steps.Then(QStringLiteral("GridInvSprav"), [&](QWidget* w) {
        auto* list = qobject_cast<TGridInvSprav*>(w);
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->windowTitle(), QStringLiteral("Справки инвалидов"));
        shown = Rows(list);
        Shot(*list, "gridinvsprav");
        list->Grid()->setFocus();
        QTest::keyClick(list->Grid(), Qt::Key_Insert);
        QApplication::processEvents();
        afterAdd = Rows(list);
        QTest::keyClick(list, Qt::Key_Escape);
    });
    steps.Then(QStringLiteral("FormInvSprav"), [&](QWidget* w) {
        auto* card = qobject_cast<TFormInvSprav*>(w);
        ASSERT_NE(card, nullptr);
        EXPECT_EQ(card->CheckedGroup(), -1) << "a new certificate has no group yet";
        // The number contains an apostrophe, a backslash, a semicolon and a double dash, all of
        // which mean something in SQL text. It must be stored exactly as typed.
        Retype(card->ENum(), QStringLiteral("О'Нил \\ № 7; --"));
        Retype(card->EDat(), QStringLiteral("01.02.2025"));
        Retype(card->ESrok(), QStringLiteral("31.01.2026"));
        // Button 1 is the second group and is stored as 1, the last field of the new row.
        QTest::mouseClick(card->GroupButton(1), Qt::LeftButton);
        QTest::keyClick(card->GroupButton(1), Qt::Key_Tab);
        Shot(*card, "forminvsprav");
        // F2 saves the form and closes it, which hands control back to the list.
        QTest::keyClick(card, Qt::Key_F2);
    });
    steps.Start();
    ClickCertificates();
    EXPECT_TRUE(steps.Finished());
    EXPECT_EQ(shown, (QStringList{QStringLiteral("МСЭ-1|01.03.2024|III группа|31.05.2025"),
                                  QStringLiteral("МСЭ-2|01.06.2025||")}))
        << "a group out of range shows empty; another card's certificate is not shown";
    EXPECT_EQ(afterAdd.size(), 3);
    // The new certificate stands between the other two because its date, 1 February 2025, falls
    // between theirs.
    EXPECT_EQ(Stored(901), QStringLiteral("МСЭ-1|01.03.2024|31.05.2025|2 / О'Нил \\ № 7; --|01.02.2025|31.01.2026|1"
                                          " / МСЭ-2|01.06.2025||3"));
    // The other card's certificate is unchanged, so the new row was attached to 901 alone.
    EXPECT_EQ(Stored(902), QStringLiteral("МСЭ-3|01.01.2025||0"));
}

TEST_F(InvSpravTest, a_group_out_of_range_selects_no_button_and_is_kept_until_the_clerk_chooses_one)
{
    OpenCard(901, kOpChange);
    QList<bool> checked;
    ModalSteps steps;
    steps.Then(QStringLiteral("GridInvSprav"), [&](QWidget* w) {
        auto* list = qobject_cast<TGridInvSprav*>(w);
        ASSERT_NE(list, nullptr);
        // Row 1 is certificate 52, the one with group 3; Ctrl+Return opens it for changing.
        GoToRow(list, 1);
        QTest::keyClick(list->Grid(), Qt::Key_Return, Qt::ControlModifier);
        QApplication::processEvents();
        QTest::keyClick(list, Qt::Key_Escape);
    });
    steps.Then(QStringLiteral("FormInvSprav"), [&](QWidget* w) {
        auto* card = qobject_cast<TFormInvSprav*>(w);
        ASSERT_NE(card, nullptr);
        // The states are taken before anything is typed, so they show what loading the record did
        // to the buttons.
        for (int i = 0; i < 3; ++i)
            checked << card->GroupButton(i)->isChecked();
        // Changing only the number makes the save write the record while the group is left alone.
        Retype(card->ENum(), QStringLiteral("МСЭ-2а"));
        QTest::keyClick(card, Qt::Key_F2);
    });
    steps.Start();
    ClickCertificates();
    EXPECT_TRUE(steps.Finished());
    EXPECT_EQ(checked, (QList<bool>{false, false, false}));
    // The group is still 3: a form with no button pressed must not replace the stored value with
    // -1 or NULL.
    EXPECT_EQ(Stored(901), QStringLiteral("МСЭ-1|01.03.2024|31.05.2025|2 / МСЭ-2а|01.06.2025||3"));
}

TEST_F(InvSpravTest, a_card_open_for_viewing_shows_its_certificates_without_adding)
{
    OpenCard(901, kOpView);
    // Starts at -1, which no row count can equal, so a step that did not run cannot look like a
    // result.
    int rows = -1;
    int opened = 0;
    ModalSteps steps;
    steps.Then(QStringLiteral("GridInvSprav"), [&](QWidget* w) {
        auto* list = qobject_cast<TGridInvSprav*>(w);
        ASSERT_NE(list, nullptr);
        list->Grid()->setFocus();
        // Both keys are tried on a list opened from a card in view mode; neither may open a form
        // or remove a row.
        QTest::keyClick(list->Grid(), Qt::Key_Insert);
        QTest::keyClick(list->Grid(), Qt::Key_Delete);
        QApplication::processEvents();
        opened = int(list->findChildren<TFormInvSprav*>().size());
        rows = list->GetDataSet()->RowCount();
        QTest::keyClick(list, Qt::Key_Escape);
    });
    steps.Start();
    ClickCertificates();
    EXPECT_TRUE(steps.Finished());
    EXPECT_EQ(opened, 0);
    EXPECT_EQ(rows, 2);
    // Counts the whole table: two certificates of 901 and one of 902, as SetUp left them.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM IncInvSprav")), QStringLiteral("3"));
}

TEST_F(InvSpravTest, a_certificate_another_clerk_holds_opens_for_viewing_and_names_him)
{
    // Plays the other clerk and stays alive to the end of the test, so the lock on certificate 51
    // is held while the form opens.
    DocHolder holder(db_.Connection(), db_.Params(), QStringLiteral("Петрова"));
    holder.Lock(QStringLiteral("IncInvSprav"), QStringLiteral("51"), QStringLiteral("БУХ2"),
                QStringLiteral("Справки инвалидов"));
    OpenCard(901, kOpChange);
    int mode = 0;
    ModalSteps steps;
    steps.Then(QStringLiteral("GridInvSprav"), [&](QWidget* w) {
        auto* list = qobject_cast<TGridInvSprav*>(w);
        ASSERT_NE(list, nullptr);
        // Row 0 is certificate 51, the locked one.
        GoToRow(list, 0);
        QTest::keyClick(list->Grid(), Qt::Key_Return, Qt::ControlModifier);
        QApplication::processEvents();
        QTest::keyClick(list, Qt::Key_Escape);
    });
    steps.Then(QStringLiteral("FormInvSprav"), [&](QWidget* w) {
        auto* card = qobject_cast<TFormInvSprav*>(w);
        ASSERT_NE(card, nullptr);
        // Read inside the step, as the form will be closed when the mode is compared.
        mode = card->Mode();
        // Leaves by F10, not by the saving key F2, since this form is open only for viewing.
        QTest::keyClick(card, Qt::Key_F10);
    });
    steps.Start();
    ClickCertificates();
    EXPECT_TRUE(steps.Finished());
    // The tax card itself was opened for changing, so the view mode comes from the lock and not
    // from the card.
    EXPECT_EQ(mode, kOpView);
    // The messages are joined because only the holder's name matters, not which message carries it
    // or its exact wording.
    EXPECT_TRUE(dialogs_.MessageTexts().join(u'|').contains(QStringLiteral("Петрова")))
        << dialogs_.MessageTexts().join(u'|').toStdString();
}

} // namespace
