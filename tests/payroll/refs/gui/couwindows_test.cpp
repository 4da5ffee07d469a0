/*
 * Works the branch book, its list and its card with clicks and keys, then checks the outcome on
 * screen and in the LwReg table. The fixture seeds two firms and marks branch 11 deleted before a
 * test body runs. Each test makes its own book, and OpenCou picks the list window by whether that
 * book stands over LwReg or over its built-in branches. An edit runs from list to modal card to
 * table and is read back through admin.
 */
#include "libmain/comp/fldcheckbox.h"
#include "libmain/comp/lwdbgrid.h"
#include "libmain/records/fldrec.h"
#include "payroll/refs/coubranches.h"
#include "payroll/refs/couref.h"
#include "payroll/refs/gui/couwindows.h"
#include "payroll/refs/gui/formrefusercode.h"
#include "tests/libmain/refs/gui/reflistwindows.h"

#include <QAction>

namespace {

// The branch book over the seeded branch table, on the real server.
class CouBook : public RefListWindows {
protected:
    void SetUp() override
    {
        RefListWindows::SetUp();
        // Branch 11 is flagged deleted for the tests that expect it hidden or unmarked, and firm 2
        // is there for the FirmCode=2 that another user writes later.
        admin.Exec(
            QStringLiteral("INSERT INTO Firm (code, shifr, name) VALUES (1, 'F1', 'Ромашка'), (2, 'F2', 'Лютик');"
                           "UPDATE LwReg SET Del=1 WHERE Id=11"));
    }
    TCouRef* CouRefBook() { return Book<TCouRef>(QStringLiteral("799"), QStringLiteral("RUZ")); }
    TGridSpr* OpenCou(TCouRef* book)
    {
        // Without its table the book gets the default list, named GridSpr; TGridCouRef is passed
        // in just for the table case.
        if (book->OverBranchTable())
            return OpenList(book, nullptr, std::make_unique<TGridCouRef>());
        return OpenList(book);
    }
    QString Codes(TGridSpr* l) { return Shown(l, QStringLiteral("Id")).join(u','); }
};

} // namespace

TEST_F(CouBook, without_the_branch_table_lists_the_36_built_in_branches)
{
    // Dropped before the book is made, so the book meets a database without a branch table from
    // its first call on.
    admin.Exec(QStringLiteral("DROP TABLE LwReg"));
    TCouRef* book = CouRefBook();
    EXPECT_FALSE(book->OverBranchTable());
    TGridSpr* l = OpenCou(book);
    EXPECT_EQ(l->objectName(), QStringLiteral("GridSpr")) << "the default list";
    EXPECT_EQ(l->GetDataSet()->RowCount(), 36);
    const QStringList codes = Shown(l, QStringLiteral("Id"));
    EXPECT_EQ(codes.first(), QStringLiteral("1"));
    EXPECT_EQ(codes.last(), QStringLiteral("123"));
    // Each code also as its three-digit text.
    for (int code : {1, 20, 123}) {
        ASSERT_TRUE(book->Rec->ReadByKey(code));
        // Zero-padded to three digits: 1 gives 001, 20 gives 020 and 123 stays as it is.
        EXPECT_EQ(book->Rec->FieldByName(QStringLiteral("Shifr"))->GetAsString().trimmed(),
                  QStringLiteral("%1").arg(code, 3, 10, QLatin1Char('0')));
    }
    EXPECT_EQ(book->FindByName(QStringLiteral("Чулымский"), false), 1);
    EXPECT_EQ(book->GetValue(QStringLiteral("code")).toInt(), 123);
}

TEST_F(CouBook, offers_no_add_copy_or_delete_and_hides_deleted_branches)
{
    TCouRef* book = CouRefBook();
    ASSERT_TRUE(book->OverBranchTable());
    TActionSet ops;
    book->GetSupportedActions(ops);
    EXPECT_FALSE(ops.test(kOpAdd));
    EXPECT_FALSE(ops.test(kOpDelete));
    EXPECT_FALSE(ops.test(kOpCopy));
    EXPECT_TRUE(ops.test(kOpChange));
    TGridSpr* l = OpenCou(book);
    EXPECT_EQ(l->objectName(), QStringLiteral("GridCouRef"));
    EXPECT_FALSE(Shown(l, QStringLiteral("Id")).contains(QStringLiteral("11")));
    EXPECT_TRUE(Shown(l, QStringLiteral("Id")).contains(QStringLiteral("1"))) << Codes(l).toStdString();
}

TEST_F(CouBook, region_and_city_mark_their_codes)
{
    TGridSpr* l = OpenCou(CouRefBook());
    // The cast holds because LwReg exists here, so OpenCou built a TGridCouRef.
    auto* cou = static_cast<TGridCouRef*>(l);
    auto marked = [&] {
        QStringList codes;
        for (int row = 0; row < l->GetDataSet()->RowCount(); ++row)
            if (l->Grid()->IsRowMarked(row))
                codes << Shown(l, QStringLiteral("Id")).at(row);
        return codes;
    };
    cou->BtnCity()->trigger();
    EXPECT_EQ(marked().size(), 11); // 1..10 and 20; 11 is deleted
    EXPECT_FALSE(marked().contains(QStringLiteral("100")));
    // Without the city's marks the next count can come from BtnRegion alone.
    l->Grid()->ClearMarks();
    cou->BtnRegion()->trigger();
    EXPECT_EQ(marked().size(), 24);
    EXPECT_TRUE(marked().contains(QStringLiteral("100")));
    EXPECT_TRUE(marked().contains(QStringLiteral("123")));
}

TEST_F(CouBook, a_branch_changed_on_its_card_keeps_what_another_user_changed_since_the_start)
{
    TCouRef* book = CouRefBook();
    // The administrator's rights on the book (the book starts view-only).
    book->Access = TCustomRef::kAccessChange;
    TGridSpr* l = OpenCou(book);
    // Another user gives branch 5 its organisation after this program started.
    admin.Exec(QStringLiteral("UPDATE LwReg SET FirmCode=2 WHERE Id=5"));
    ClickRow(l, QStringLiteral("5"), QStringLiteral("Id"));
    // The card runs modally inside the Ctrl+Enter key press below, so its steps have to be queued
    // and started before that key is sent.
    ModalSteps user;
    user.Then(QStringLiteral("FormCouRef"), [this](QWidget* w) {
        auto* card = static_cast<TFormCouRef*>(w);
        EXPECT_FALSE(card->EShifr()->isEnabled());
        Type(card->EName(), QStringLiteral("Дзержинский район"));
        card->EIsClose()->setFocus();
        QTest::keyClick(card->EIsClose(), Qt::Key_Space);
        EXPECT_TRUE(card->EIsClose()->isChecked());
        PressOk(card);
        // A refused save would leave the modal card open and the test waiting on it. The messages
        // are reported as the failure and F10 closes the card.
        if (card->isVisible()) {
            ADD_FAILURE() << "the card stays open: " << dialogs.MessageTexts().join(u'|').toStdString()
                          << errorWindow.join(u'|').toStdString();
            QTest::keyClick(card, Qt::Key_F10);
        }
    });
    user.Start();
    QTest::keyClick(l->Grid(), Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(user.Done(), 1);
    const PgResult r = admin.Exec(QStringLiteral("SELECT Name, FirmCode, IsClose FROM LwReg WHERE Id=5"));
    EXPECT_EQ(r.ValueAt(0, 0).toString(), QStringLiteral("Дзержинский район"));
    // The card was opened from a list read before FirmCode became 2. A save that wrote back the
    // whole row as first read would lose that 2.
    EXPECT_EQ(r.ValueAt(0, 1).toInt(), 2);
    EXPECT_EQ(r.ValueAt(0, 2).toInt(), 1);
    EXPECT_EQ(Shown(l, QStringLiteral("IsClose")).at(RowOf(l, QStringLiteral("5"), QStringLiteral("Id"))),
              QStringLiteral("Закрыт"));
}
