/*
 * Exercises the posting list and the windows reached from it: the posting and operation cards,
 * bulk comment changes, sums, grouped postings, drill-down, budget choice and code replacement.
 * Most tests write rows with Posting, open the list with Open and compare Keys with the returned
 * keys. Drive or a modal runner has to be installed before the action that opens a window, since
 * the action returns only when the window has closed. The current budget, the current branch and
 * BuhValues are shared state that the list depends on, so they are set before it is opened.
 */
#include "payroll/accounting/gui/postinglist.h"
#include "payroll/accounting/gui/postingsums.h"

#include "libmain/books/budgetref.h"
#include "libmain/comp/listoperations.h"
#include "libmain/comp/lwdbgrid.h"
#include "libmain/comp/lwdbgridmodel.h"
#include "libmain/comp/lweditcustom.h"
#include "libmain/comp/lwfldreflookup.h"
#include "libmain/data/dataset.h"
#include "libmain/db/lwdatabase.h"
#include "libmain/db/lwdatabaselist.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/lwvirtualdatabase.h"
#include "libmain/filter/dbflt.h"
#include "libmain/filter/fltboolean.h"
#include "libmain/filter/fltdate.h"
#include "libmain/forms/formdataset.h"
#include "libmain/records/fldrec.h"
#include "libmain/util/sqltext.h"
#include "payroll/accounting/buhsql.h"
#include "payroll/accounting/buhtables.h"
#include "payroll/accounting/gui/formcngcbc.h"
#include "payroll/accounting/gui/formprov.h"
#include "payroll/accounting/gui/gridcngcbc.h"
#include "payroll/accounting/gui/operationcard.h"
#include "payroll/accounting/postinglist.h"
#include "tests/payroll/accounting/gui/accwindowsfixture.h"
#include "tests/support/docholder.h"
#include "tests/support/modalrunnerfor.h"
#include "tests/support/shots.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>

namespace {

// The book of business operations over postings of four branches: the
// clerk works in RUZ 5 (Дзержинский) unless a test moves him.
class PostingList : public AccWindows {
protected:
    using AccWindows::AccWindows;
    void TearDown() override
    {
        // The list is closed first, while the fixture is still intact. BuhShowSum belongs to the
        // shared BuhValues, so it is put back here for the tests that follow.
        list_.reset();
        BuhValues().BuhShowSum = false;
        AccWindows::TearDown();
    }
    // A posting as another program wrote it; returns its key.
    int Posting(const QString& deb, const QString& cre, const QString& sum, int debReg = 5, int creReg = 5, int reg = 5,
                const QString& table = QString(), int doc = 0, const QString& comm = QString())
    {
        // The parameters run debReg, creReg, reg, but the statement fills Reg first (%6), then
        // DebReg (%7) and CreReg (%8). An empty table name becomes NULL through NULLIF. Dollar
        // quoting lets a comment with quotes and backslashes through unchanged. The comment is
        // inserted last, so a percent sign followed by a digit in it could not be taken for a
        // marker. UserID is not set, which later shows whether a row was touched.
        return Scalar(QStringLiteral("INSERT INTO BUHPROV (Plan_Id, Table_Id, Doc_Id, HTable_Id, HDoc_Id, NumDoc,"
                                     " DateDoc, DateReg, Deb, Cre, SumPrv, BudCode, Reg, DebReg, CreReg, ZhoCode,"
                                     " DebCBC, CreCBC, Comm)"
                                     " VALUES ('ПЛАН',NULLIF($$%1$$,''),%2,NULLIF($$%1$$,''),%2,'5','2024-03-01',"
                                     "'2024-03-01','%3','%4',%5,1,%6,%7,%8,%9,'30201','30201',$$%10$$)"
                                     " RETURNING KeyProv")
                          .arg(table)
                          .arg(doc)
                          .arg(deb, cre, sum)
                          .arg(reg)
                          .arg(debReg)
                          .arg(creReg)
                          .arg(zho_)
                          .arg(comm))
            .toInt();
    }
    TGridProv* Open(int budget = 1)
    {
        // The budget is set before the list is created, because the list starts with the current
        // one. Zero stands for no budget chosen.
        SetCurBudCode(budget);
        list_ = std::make_unique<TGridProv>();
        list_->IsChild = true;
        // The clerk works in March 2024.
        list_->FltDateReg()->SetDateValue(0, TDateTime::FromDate(2024, 3, 1));
        // Both ends of the registration period are set before Execute, so the first reading is
        // already limited to March.
        list_->FltDateReg()->SetDateValue(1, TDateTime::FromDate(2024, 3, 31));
        list_->Execute();
        QApplication::processEvents();
        list_->Grid()->setFocus();
        return list_.get();
    }
    QList<int> Keys() const
    {
        QList<int> keys;
        const TLwDataSet* data = list_->GetDataSet();
        for (int row = 0; row < data->RowCount(); ++row)
            keys << data->RowValue(row, data->FieldIndex(QStringLiteral("KeyProv"))).toInt();
        // Sorting makes the result independent of the order of the list. Expected lists are
        // therefore written in ascending key order, which is the order in which the postings were
        // inserted.
        std::sort(keys.begin(), keys.end());
        return keys;
    }
    void StandOn(int key)
    {
        // Moves by key and not by row number, since the order of the list is not fixed by the
        // tests. The events are processed so that the window catches up with the new current row.
        ASSERT_TRUE(list_->GetDataSet()->Locate(QStringLiteral("KeyProv"), key, 0));
        QApplication::processEvents();
    }
    std::unique_ptr<TGridProv> list_;
};

TEST_F(PostingList, a_clerk_of_a_branch_sees_the_postings_with_his_branch_on_either_side)
{
    const int both = Posting(QStringLiteral("401.20.5"), QStringLiteral("302.11"), QStringLiteral("1500.5"), 5, 5);
    const int debit = Posting(QStringLiteral("401.20.5"), QStringLiteral("302.11"), QStringLiteral("10"), 5, 7, 7);
    const int credit = Posting(QStringLiteral("401.20.5"), QStringLiteral("302.11"), QStringLiteral("20"), 7, 5, 7);
    // Branch 7 on both sides keeps this posting of 40 out of the list, although its account,
    // budget and date fit.
    Posting(QStringLiteral("401.20.5"), QStringLiteral("302.11"), QStringLiteral("40"), 7, 7, 7);
    Exec(QStringLiteral("INSERT INTO buhplan (Plan_Id, Path, Shifr, Name, TypeSub) VALUES ('ДРУГОЙ','401','401','Х',0);"
                        "INSERT INTO BUHPROV (Plan_Id, Deb, Cre, SumPrv, BudCode, Reg, DebReg, CreReg)"
                        " VALUES ('ДРУГОЙ','401','401',5,1,5,5,5)"));
    // Switched on before the list opens, so that the total line carries the sum as well as the
    // count.
    BuhValues().BuhShowSum = true;
    TGridProv* l = Open();
    EXPECT_EQ(Keys(), (QList<int>{both, debit, credit}));
    EXPECT_TRUE(l->windowTitle().startsWith(QStringLiteral("КНИГА УЧЕТА ХОЗЯЙСТВЕННЫХ ОПЕРАЦИЙ")))
        << l->windowTitle().toStdString();
    // The number is formatted with no-break spaces, which are replaced before comparing. The sum
    // is 1500.5 + 10 + 20 = 1530.5.
    EXPECT_EQ(l->LTotal()->text().replace(QChar(0xA0), u' '),
              QStringLiteral(" Кол-во проводок : 3 на сумму : 1 530,5"));
    const TLwDataSet* data = l->GetDataSet();
    StandOn(debit);
    const int row = data->CurrentRow();
    EXPECT_EQ(data->RowText(row, data->FieldIndex(QStringLiteral("CreReg"))), QStringLiteral("7 - ") + GetCouName(7));
    // The branch reads as text: left-aligned.
    for (int c = 0; c < l->Grid()->GridModel()->ColumnCount(); ++c)
        if (l->Grid()->GridModel()->Column(c)->fieldName.compare(QStringLiteral("CreReg"), Qt::CaseInsensitive) == 0) {
            // ColumnAlignment returns a set of flags, so only the left bit is tested. The name
            // comparison ignores case because the field name may be spelt differently in the
            // column.
            EXPECT_TRUE(l->Grid()->GridModel()->ColumnAlignment(*l->Grid()->GridModel()->Column(c)) & Qt::AlignLeft);
        }
    // The debit cell joins the budget code 30201 with the account, whose last part moves to the
    // front: 401.20.5 becomes "5.401.20".
    EXPECT_EQ(data->RowText(row, data->FieldIndex(QStringLiteral("Deb"))), QStringLiteral("30201-5.401.20"));
    l->resize(1200, 300);
    Shot(*l, "gridprov");
}

TEST_F(PostingList, nothing_is_added_without_a_budget)
{
    TGridProv* l = Open(0);
    EXPECT_FALSE(l->Button(QStringLiteral("BtnAdd"))->isEnabled());
    EXPECT_FALSE(l->NAddOper()->isEnabled());
    // The first list is destroyed before the budget changes, so the second one is built entirely
    // under budget 1.
    list_.reset();
    l = Open(1);
    EXPECT_TRUE(l->Button(QStringLiteral("BtnAdd"))->isEnabled());
    EXPECT_TRUE(l->NAddOper()->isEnabled());
    SetCurBudCode(0);
}

TEST_F(PostingList, a_clerk_adds_a_posting_by_hand_and_the_list_stands_on_it)
{
    // The card takes its date from here: the clerk types none, and the stored posting is dated
    // 2024-03-11. Both values are set before the list opens.
    BuhValues().BuhDocDate = TDateTime::FromDate(2024, 3, 11);
    BuhValues().BuhCurCbc = QStringLiteral("30201");
    TGridProv* l = Open();
    int cards = 0;
    // The handler is called for each dialog, and adding repeats after a posting is accepted. The
    // counter lets the second card close without OK, which ends the repetition.
    Drive([&](QDialog& d) {
        auto* card = qobject_cast<TFormProv*>(&d);
        ASSERT_NE(card, nullptr);
        // The repeated add: the second card is cancelled.
        if (++cards > 1)
            return;
        Type(card->ENumDoc(), QStringLiteral("А-1"));
        Type(card->ESumPrv(), QStringLiteral("250"));
        Type(card->EDeb(), QStringLiteral("401,20,5"));
        Type(card->ECre(), QStringLiteral("302.11"));
        Type(card->ECreCOSGU(), QStringLiteral("211"));
        Type(card->EComm(), QStringLiteral("Аванс 'март' \\; --"));
        PressOk(card);
    });
    l->Button(QStringLiteral("BtnAdd"))->trigger();
    EXPECT_EQ(cards, 2) << dialogs_.MessageTexts().join(u'|').toStdString();
    EXPECT_TRUE(dialogs_.MessageTexts().isEmpty()) << dialogs_.MessageTexts().join(u'|').toStdString();
    // One row although two cards were opened, so the cancelled card wrote nothing. The commas
    // typed in "401,20,5" were stored as dots, the budget came from the list, and the three branch
    // columns received the clerk's branch 5.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT concat_ws(' ', DateReg::date, Deb, Cre, SumPrv, BudCode, Reg, DebReg,"
                                    " CreReg, Comm) FROM BUHPROV")),
              QStringLiteral("2024-03-11 401.20.5 302.11 250.0000 1 5 5 5 Аванс 'март' \\; --"));
    // The new posting is both the single row and the current one, so the list was read again after
    // the card closed.
    ASSERT_EQ(l->GetDataSet()->RowCount(), 1);
    EXPECT_EQ(l->GetDataSet()->FieldValue(QStringLiteral("Comm")).toString().trimmed(),
              QStringLiteral("Аванс 'март' \\; --"));
}

TEST_F(PostingList, a_posting_of_a_payment_sheet_is_neither_changed_nor_deleted_here)
{
    // The table name and document number mark the posting as one that comes from a document, and
    // this is what blocks both buttons.
    const int sheet = Posting(QStringLiteral("401.20.5"), QStringLiteral("302.11"), QStringLiteral("100"), 5, 5, 5,
                              QStringLiteral("LSHPVed"), 77);
    TGridProv* l = Open();
    StandOn(sheet);
    int cards = 0;
    Drive([&](QDialog&) { ++cards; });
    for (const char* button : {"BtnChange", "BtnDelete"}) {
        l->Button(QString::fromLatin1(button))->trigger();
    }
    EXPECT_EQ(cards, 0);
    // Each button gives its own refusal, hence the same text twice. The delete is stopped as well,
    // so the row is still counted below.
    EXPECT_EQ(dialogs_.MessageTexts(), (QStringList{QStringLiteral("Проводка добавлена из документа"),
                                                    QStringLiteral("Проводка добавлена из документа")}));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM BUHPROV")), QStringLiteral("1"));
}

TEST_F(PostingList, a_posting_of_an_operation_of_three_opens_the_operation_card_on_its_first_posting)
{
    const int first = Posting(QStringLiteral("401.20.5"), QStringLiteral("302.11"), QStringLiteral("1"));
    // The update has no WHERE, so it must run while the first posting is the only row. It makes
    // that posting refer to itself, and the loop then points the other two at it, which forms one
    // operation of three.
    Exec(QStringLiteral("UPDATE BUHPROV SET Doc_Id=KeyProv, HDoc_Id=KeyProv"));
    int last = 0;
    for (const char* sum : {"2", "3"}) {
        last = Posting(QStringLiteral("401.20.5"), QStringLiteral("302.11"), QString::fromLatin1(sum));
        Exec(QStringLiteral("UPDATE BUHPROV SET Doc_Id=%1, HDoc_Id=%1 WHERE KeyProv=%2").arg(first).arg(last));
    }
    TGridProv* l = Open();
    // Standing on the last posting shows that the card finds the operation's first posting by
    // itself and does not simply show the current row.
    StandOn(last);
    int shown = -1;
    int rows = 0;
    Drive([&](QDialog& d) {
        auto* card = qobject_cast<TFormProvs*>(&d);
        ASSERT_NE(card, nullptr);
        shown = card->GetRec()->FieldByName(QStringLiteral("KeyProv"))->GetAsInteger();
        rows = card->Postings()->GetDataSet()->RowCount();
    });
    l->Button(QStringLiteral("BtnChange"))->trigger();
    EXPECT_EQ(shown, first);
    EXPECT_EQ(rows, 3);
}

// "Цветные проводки": off lists the normal postings, on exactly the others.
TEST_F(PostingList, the_coloured_postings_switch_parts_the_list_in_two)
{
    Exec(QStringLiteral("INSERT INTO BUHZHO (Plan_Id, Shifr, Name) VALUES ('ДРУГОЙ','9','Чужой')"));
    const int otherZho = Scalar(QStringLiteral("SELECT Id FROM BUHZHO WHERE Plan_Id='ДРУГОЙ'")).toInt();
    const int normal = Posting(QStringLiteral("401.20.5"), QStringLiteral("401.20.6"), QStringLiteral("1"));
    // The elements of a braced list are evaluated from left to right, so the keys ascend and can
    // be compared with Keys directly. The first three differ from the normal posting in their
    // accounts. The last two start out like it and are made different by the updates below: one
    // gets another credit budget code, the other a ZhoCode of another chart.
    QList<int> coloured{Posting(QStringLiteral("999.9"), QStringLiteral("401.20.6"), QStringLiteral("2")),
                        Posting(QStringLiteral("401.20.5"), QStringLiteral("401.20"), QStringLiteral("3")),
                        Posting(QStringLiteral("401.20.5"), QStringLiteral("101.1"), QStringLiteral("4")),
                        Posting(QStringLiteral("401.20.5"), QStringLiteral("401.20.6"), QStringLiteral("5")),
                        Posting(QStringLiteral("401.20.5"), QStringLiteral("401.20.6"), QStringLiteral("6"))};
    Exec(QStringLiteral("UPDATE BUHPROV SET CreCBC='30202' WHERE KeyProv=%1").arg(coloured.at(3)));
    Exec(QStringLiteral("UPDATE BUHPROV SET ZhoCode=%1 WHERE KeyProv=%2").arg(otherZho).arg(coloured.at(4)));
    TGridProv* l = Open();
    EXPECT_EQ(Keys().size(), 6);
    // Setting the text is enough to make the filter act here, without a separate call to SetIsOn.
    // "Да" and "Нет" together cover the six postings without overlap: five and one.
    l->FltColor()->SetRowText(0, QStringLiteral("Да"));
    l->Reopen();
    EXPECT_EQ(Keys(), coloured);
    l->FltColor()->SetRowText(0, QStringLiteral("Нет"));
    l->Reopen();
    EXPECT_EQ(Keys(), QList<int>{normal});
    // The colour filter is switched off first, so that the next result depends on FltDifCosgu
    // alone.
    l->FltColor()->SetIsOn(false);
    l->FltDifCosgu()->SetRowText(0, QStringLiteral("Да"));
    // Only the debit side gets a code, so its two sides now differ. The other postings have none
    // on either side and drop out.
    Exec(QStringLiteral("UPDATE BUHPROV SET DebCOSGU='211' WHERE KeyProv=%1").arg(normal));
    l->Reopen();
    EXPECT_EQ(Keys(), QList<int>{normal});

    // The colours: the unknown account red, other sources of financing
    // green, other КБК the third colour.
    l->FltDifCosgu()->SetIsOn(false);
    l->Reopen();
    // OnCellStyle wants a column number, so the Deb column is looked up by its field name. The
    // check after the loop stops the test if there is no such column.
    int deb = -1;
    for (int c = 0; c < l->Grid()->GridModel()->ColumnCount(); ++c)
        if (l->Grid()->GridModel()->Column(c)->fieldName.compare(QStringLiteral("Deb"), Qt::CaseInsensitive) == 0)
            deb = c;
    ASSERT_GE(deb, 0);
    // Asks the grid for the style of an unselected cell in the row with the given key. A colour
    // left invalid means that the grid set none, as for the normal posting. Magenta stands for a
    // key that is not in the list, so a lost row cannot pass for an uncoloured one.
    const auto colourOf = [&](int key) {
        const TLwDataSet* data = l->GetDataSet();
        for (int row = 0; row < data->RowCount(); ++row)
            if (data->RowValue(row, data->FieldIndex(QStringLiteral("KeyProv"))).toInt() == key) {
                QFont font;
                QColor colour;
                l->Grid()->OnCellStyle(row, deb, false, false, font, colour);
                return colour;
            }
        return QColor(Qt::magenta);
    };
    EXPECT_FALSE(colourOf(normal).isValid());
    EXPECT_EQ(colourOf(coloured.at(0)), QColor(255, 0, 0));
    EXPECT_EQ(colourOf(coloured.at(2)), QColor(0, 0x80, 0));
    EXPECT_EQ(colourOf(coloured.at(3)), QColor(0x40, 0x80, 0x80));
    EXPECT_EQ(l->Legend.size(), 4);
}

TEST_F(PostingList, a_posting_another_clerk_holds_opens_for_viewing_with_his_name)
{
    const int key = Posting(QStringLiteral("401.20.5"), QStringLiteral("302.11"), QStringLiteral("100"));
    DocHolder holder(db_.Connection(), db_.Params(), QStringLiteral("Петрова"));
    // The lock is taken on the table name and the posting's key written as text, before the card
    // is opened. The last argument supplies the name of the document kind.
    holder.Lock(QStringLiteral("BUHPROV"), QStringLiteral("%1").arg(key), QStringLiteral("БУХ2"),
                QStringLiteral("Проводка"));
    TGridProv* l = Open();
    StandOn(key);
    int mode = 0;
    // Queued before the button is pressed, because the message about the lock comes up during that
    // call.
    dialogs_.AnswerMessage(mrYes);
    Drive([&](QDialog& d) {
        auto* card = qobject_cast<TFormProv*>(&d);
        ASSERT_NE(card, nullptr);
        mode = card->Mode();
        // A sum is typed and confirmed in spite of the viewing mode. The stored 100.0000 at the
        // end shows that nothing of it is written.
        Type(card->ESumPrv(), QStringLiteral("1"));
        PressOk(card);
    });
    l->Button(QStringLiteral("BtnChange"))->trigger();
    ASSERT_FALSE(dialogs_.MessageTexts().isEmpty());
    EXPECT_TRUE(dialogs_.MessageTexts().first().contains(QStringLiteral("Пользователь: Петрова")));
    EXPECT_EQ(mode, kOpView);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT SumPrv FROM BUHPROV")), QStringLiteral("100.0000"));
}

TEST_F(PostingList, the_city_head_changes_the_comment_of_his_marked_rows_and_leaves_the_regions_marked)
{
    const int own = Posting(QStringLiteral("401.20.5"), QStringLiteral("302.11"), QStringLiteral("1"), 5, 5, 5,
                            QString(), 0, QStringLiteral("старый"));
    // This posting has branch 5 on the debit side, but it is registered in 105. The registration
    // branch decides here: the posting is listed for the head of 20, yet it is outside what he may
    // change.
    const int region = Posting(QStringLiteral("401.20.5"), QStringLiteral("302.11"), QStringLiteral("2"), 5, 105, 105,
                               QString(), 0, QStringLiteral("старый"));
    // The branch is switched before the list is created, so that the list is built for the city
    // head.
    SetCurCou(20);
    TGridProv* l = Open();
    // The head's branch choice, switched off: every branch up to 20.
    TFltField* cou = l->GetFilter()->FindFieldByName(QStringLiteral("FltCou"), QStringLiteral("TFltCou"));
    ASSERT_NE(cou, nullptr);
    cou->SetIsOn(false);
    l->Reopen();
    ASSERT_EQ(Keys(), (QList<int>{own, region}));
    l->Grid()->MarkAllRows(false);
    ASSERT_EQ(l->Grid()->Marks().size(), 2);
    bool refusedEmpty = false;
    // Three attempts in one dialog. With nothing ticked OK is refused, with the box ticked and an
    // empty comment it is refused again, and only the third, with text, is carried out. The two
    // refusals give the two messages checked below.
    Drive([&](QDialog& d) {
        auto* dialog = qobject_cast<TFormProvsChg*>(&d);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->EComm()->text(), QStringLiteral("старый"));
        // Nothing ticked: refused.
        PressOk(dialog);
        Type(dialog->EComm(), QString());
        dialog->CComm()->setChecked(true);
        PressOk(dialog);
        refusedEmpty = dialog->isVisible();
        Type(dialog->EComm(), QStringLiteral("Новое 'содержание' \\; --"));
        Shot(*dialog, "formprovschg");
        PressOk(dialog);
    });
    l->NChange()->trigger();
    EXPECT_TRUE(refusedEmpty);
    EXPECT_EQ(dialogs_.MessageTexts(),
              (QStringList{QStringLiteral("Нет отмеченных"), QStringLiteral("Обязательный ввод!")}));
    // NULL in UserID is shown as "-". The changed row carries the current user's code, while the
    // region's row keeps both its old comment and its empty user.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT string_agg(Comm || ' ' || COALESCE(UserID::text,'-'), '|' ORDER BY KeyProv)"
                                    " FROM BUHPROV")),
              QStringLiteral("Новое 'содержание' \\; -- %1|старый -").arg(CurDatabase()->UserCode()));
    // Rows that were changed lose their mark and the one passed over keeps it, so the clerk can
    // see what was left. The remaining mark is resolved to its key to show that it is the region's
    // posting.
    ASSERT_EQ(l->Grid()->Marks().size(), 1);
    const int row = l->GetDataSet()->BookmarkRow(l->Grid()->Marks().first());
    EXPECT_EQ(l->GetDataSet()->RowValue(row, l->GetDataSet()->FieldIndex(QStringLiteral("KeyProv"))).toInt(), region);
}

TEST_F(PostingList, the_maintenance_copy_is_not_offered_outside_maintenance_mode)
{
    Posting(QStringLiteral("401.20.5"), QStringLiteral("302.11"), QStringLiteral("1"), 5, 5, 5, QString(), 0,
            QStringLiteral("старый"));
    // Establishes that the user is an administrator, so the hidden action is due to the mode and
    // not to his rights.
    ASSERT_TRUE(CurDatabase()->IsAdmin);
    EXPECT_FALSE(Open()->NCopy()->isVisible());
}

namespace {

// The program started in maintenance mode by an administrator.
class PostingListMaintenance : public PostingList {
protected:
    // Passes the start option through to AccWindows. PostingList takes over the base constructors
    // with its using declaration, which is what makes this call possible.
    PostingListMaintenance() : PostingList(QStringList{QStringLiteral("/Pemral")}) {}
};

} // namespace

TEST_F(PostingListMaintenance, the_maintenance_copy_asks_the_comment_and_adds_nothing)
{
    const int key = Posting(QStringLiteral("401.20.5"), QStringLiteral("302.11"), QStringLiteral("1"), 5, 5, 5,
                            QString(), 0, QStringLiteral("старый"));
    ASSERT_TRUE(CurDatabase()->IsAdmin);
    TGridProv* l = Open();
    EXPECT_TRUE(l->NCopy()->isVisible());
    StandOn(key);
    QString shown;
    // The dialog of the bulk change is reused here. It opens with the comment of the current
    // posting, so the test stands on that row first.
    Drive([&](QDialog& d) {
        auto* dialog = qobject_cast<TFormProvsChg*>(&d);
        ASSERT_NE(dialog, nullptr);
        shown = dialog->EComm()->text();
        Type(dialog->EComm(), QStringLiteral("новый"));
        PressOk(dialog);
    });
    l->NCopy()->trigger();
    EXPECT_EQ(shown, QStringLiteral("старый"));
    EXPECT_EQ(dialogs_.MessageTexts(), QStringList{QStringLiteral("Нечего добавлять")});
    // A single row with its old comment: the typed "новый" was neither written to the posting nor
    // used for an added one.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) || ' ' || MIN(Comm) FROM BUHPROV")), QStringLiteral("1 старый"));
}

// Who may change a posting of which branch.
TEST(PostingChangeScope, the_heads_reach_their_side_and_others_their_own)
{
    // Each row gives the clerk's branch, the posting's branch, the flag that lifts the limit, and
    // the result. Branch 20 reaches 0, 5 and 20 but not 105, and branch 100 reaches 105 but not 5.
    // An ordinary branch such as 5 reaches only itself, unless the flag is set, as in {5, 7, true,
    // true}. Branch 105 does not reach up to 100.
    const struct {
        int cou, reg;
        bool all, expected;
    } cases[] = {{20, 5, false, true},   {20, 20, false, true},   {20, 105, false, false}, {100, 105, false, true},
                 {100, 5, false, false}, {5, 5, false, true},     {5, 7, false, false},    {5, 7, true, true},
                 {20, 0, false, true},   {105, 100, false, false}};
    for (const auto& c : cases)
        EXPECT_EQ(PostingInChangeScope(c.cou, c.reg, c.all), c.expected) << c.cou << " " << c.reg << " " << c.all;
}

// Adds nothing to the fixture and only gives the batch tests a suite name of their own.
class PostingCommBatch : public PostingList {};

TEST_F(PostingCommBatch, five_thousand_postings_change_in_several_batches_of_one_transaction)
{
    // The trigger fires once per UPDATE statement and records statement_timestamp(), which stays
    // the same for statements sent in one message and moves on with the next. now() would not do,
    // since it is fixed for the whole transaction. Counting the distinct times therefore counts
    // the messages.
    Exec(QStringLiteral(
        "INSERT INTO BUHPROV (Plan_Id, Deb, Cre, SumPrv, BudCode, Reg, DebReg, CreReg)"
        " SELECT 'ПЛАН','401.20.5','302.11',g,1,5,5,5 FROM generate_series(1,5000) g;"
        "CREATE TABLE BatchSeen (At timestamptz);"
        "CREATE FUNCTION BatchSeen() RETURNS trigger LANGUAGE plpgsql AS"
        " $$BEGIN INSERT INTO BatchSeen VALUES (statement_timestamp()); RETURN NULL; END$$;"
        "CREATE TRIGGER BatchSeen AFTER UPDATE ON BUHPROV FOR EACH STATEMENT EXECUTE FUNCTION BatchSeen()"));
    QList<int> keys;
    for (const QString& k :
         Scalar(QStringLiteral("SELECT string_agg(KeyProv::text, ',' ORDER BY KeyProv) FROM BUHPROV")).split(u','))
        keys << k.toInt();
    // ChangePostingsComm works on this query's connection, so the same object is asked afterwards
    // whether the transaction was closed.
    auto query = NewBuhQuery();
    const QString comm = QStringLiteral("Пачка 'x' \\; --");
    ChangePostingsComm(*query, comm, 51, keys);
    EXPECT_FALSE(query->Database()->Connection().InTransaction());
    // The comment is dollar-quoted here, so the comparison does not depend on the escaping that
    // the tested code uses.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM BUHPROV WHERE Comm=$$Пачка 'x' \\; --$$ AND UserID=51")),
              QStringLiteral("5000"));
    // Each batch is one message to the server, at most 35000 characters:
    // some 90 characters a posting make more than a dozen.
    const int batches = Scalar(QStringLiteral("SELECT COUNT(DISTINCT At) FROM BatchSeen")).toInt();
    // Rebuilds the text of one update to learn its length. The last key is used because keys
    // ascend and it has the most digits, so the result is the longest statement of the run.
    const int statement =
        (QStringLiteral("UPDATE BUHPROV SET Comm=") + SqlStr(comm)
         + QStringLiteral(",ChgDate=now(),UserID=51 WHERE KeyProv=") + QString::number(keys.last()) + u';')
            .size();
    // The bounds follow from the total length. For a statement of 90 characters it is 450000, so
    // at least 450000 / 35000 = 12 messages are needed. The upper bound assumes that messages are
    // filled to 30000 or more and allows one for the rest: 450000 / 30000 + 1 = 16.
    EXPECT_GE(batches, statement * 5000 / 35000);
    EXPECT_LE(batches, statement * 5000 / 30000 + 1);
}

TEST_F(PostingCommBatch, a_failing_last_update_leaves_every_comment_as_it_was)
{
    QList<int> keys;
    for (int i = 0; i < 3; ++i)
        keys << Posting(QStringLiteral("401.20.5"), QStringLiteral("302.11"), QStringLiteral("1"), 5, 5, 5, QString(),
                        0, QStringLiteral("старый"));
    // The trigger raises an error only for the last key, so the first two updates have already
    // succeeded when the failure comes. Had they been committed separately, they would remain.
    Exec(QStringLiteral("CREATE FUNCTION RefuseLast() RETURNS trigger LANGUAGE plpgsql AS"
                        " $$BEGIN IF NEW.KeyProv=%1 THEN RAISE EXCEPTION 'отказ'; END IF; RETURN NEW; END$$;"
                        "CREATE TRIGGER RefuseLast BEFORE UPDATE ON BUHPROV FOR EACH ROW EXECUTE FUNCTION RefuseLast()")
             .arg(keys.last()));
    auto query = NewBuhQuery();
    EXPECT_ANY_THROW(ChangePostingsComm(*query, QStringLiteral("новый"), 51, keys));
    EXPECT_FALSE(query->Database()->Connection().InTransaction());
    // DISTINCT folds equal comments into one, so a single "старый" means that no posting kept the
    // new text. The check before it shows that the failed transaction is not left open on the
    // connection.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT string_agg(DISTINCT Comm, ',') FROM BUHPROV")), QStringLiteral("старый"));
}

// The sums, the grouped postings and the drill-down of the list.
class PostingSums : public PostingList {
protected:
    void TearDown() override
    {
        // Clears the runner before the windows go, so that none is left for the next test if this
        // one stopped early.
        SetModalRunner(nullptr);
        PostingList::TearDown();
    }
    // The rows of the window the list opens from action as "col|col|...".
    QStringList Shown(QAction* action, const QStringList& fields, const QString& picture = QString())
    {
        QStringList rows;
        QString title;
        // The runner replaces the modal loop: it shows the window, notes its title and kind,
        // copies the requested cells and returns Rejected. It holds references to the locals of
        // this method, so it must be removed again before the return.
        SetModalRunnerFor<TFormDataSet>([&](TFormDataSet& window) {
            window.show();
            QApplication::processEvents();
            title = window.windowTitle();
            // Set anew for each window that opens. If the action opens none, byAnalytics_ and
            // grouped_ keep the values of the previous call, while the returned rows and title_
            // are empty.
            byAnalytics_ = -1;
            if (auto* sums = qobject_cast<TPrvAll_*>(&window))
                byAnalytics_ = sums->ByAnalytics() ? 1 : 0;
            grouped_ = qobject_cast<TGridChange*>(&window) != nullptr;
            const TLwDataSet* data = window.GetDataSet();
            for (int row = 0; row < data->RowCount(); ++row) {
                QStringList cells;
                for (const QString& f : fields)
                    cells << data->RowText(row, data->FieldIndex(f)).replace(QChar(0xA0), u' ').trimmed();
                rows << cells.join(u'|');
            }
            if (!picture.isEmpty())
                Shot(window, picture);
            return int(QDialog::Rejected);
        });
        action->trigger();
        SetModalRunner(nullptr);
        title_ = title;
        return rows;
    }
    QString title_;
    // The sums window by analytics (1), by account (0), none (-1); the
    // grouped postings.
    int byAnalytics_ = -1;
    bool grouped_ = false;
};

TEST_F(PostingSums, an_account_counts_into_its_first_two_parts_and_by_analytics_on_its_own)
{
    Posting(QStringLiteral("401.20.5"), QStringLiteral("302.11"), QStringLiteral("100.25"));
    Posting(QStringLiteral("401.20"), QStringLiteral("302.11"), QStringLiteral("50"));
    // Another branch's posting: the list does not show it, the sums leave
    // it out.
    Posting(QStringLiteral("101.1"), QStringLiteral("302.11"), QStringLiteral("7"), 7, 7, 7);
    TGridProv* l = Open();
    const QStringList fields{QStringLiteral("Path"), QStringLiteral("Name"), QStringLiteral("SumDeb"),
                             QStringLiteral("SumCre")};
    // By account, 401.20.5 and 401.20 fall together under 401.20: 100.25 + 50 = 150.25. The credit
    // account 302.11 collects the same amount, and the last row holds the totals of both sides.
    EXPECT_EQ(Shown(l->NAccSum(), fields, QStringLiteral("prvall")),
              (QStringList{QStringLiteral("302.11|Расчеты по зарплате||150,25р."),
                           QStringLiteral("401.20|Расходы|150,25р.|"), QStringLiteral("ИТОГО||150,25р.|150,25р.")}));
    EXPECT_EQ(title_, QStringLiteral("Сумма по счетам за март 2024 г."));
    EXPECT_EQ(byAnalytics_, 0);
    // By analytics the same postings split: 401.20 keeps its own 50.00, and 401.20.5 stands apart
    // as "5.401.20" with 100.25. The totals must not change between the two views.
    EXPECT_EQ(
        Shown(l->NSubSum(), fields),
        (QStringList{QStringLiteral("302.11|Расчеты по зарплате||150,25р."), QStringLiteral("401.20|Расходы|50,00р.|"),
                     QStringLiteral("5.401.20|Оплата труда|100,25р.|"), QStringLiteral("ИТОГО||150,25р.|150,25р.")}));
    EXPECT_EQ(byAnalytics_, 1);
    // The working tables went with the window.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM pg_class WHERE relname IN ('prvsum','prvsumend')")),
              QStringLiteral("0"));
}

TEST_F(PostingSums, the_sums_follow_the_lists_filter_with_a_hostile_comment)
{
    const QString comm = QStringLiteral("Аванс 'март' \\; --");
    Posting(QStringLiteral("401.20.5"), QStringLiteral("302.11"), QStringLiteral("10"), 5, 5, 5, QString(), 0, comm);
    Posting(QStringLiteral("401.20.6"), QStringLiteral("302.11"), QStringLiteral("20"));
    TGridProv* l = Open();
    TFltField* field = l->GetFilter()->FindFieldByName(QStringLiteral("FltPrvComm"), QStringLiteral("TFltString"));
    ASSERT_NE(field, nullptr);
    field->SetRowText(0, comm);
    // The text is set first and the field switched on after it. The filter has no effect on the
    // rows until the list is reopened.
    field->SetIsOn(true);
    l->Reopen();
    ASSERT_EQ(Keys().size(), 1);
    // Only the filtered posting of 10 is summed. Had the sums window ignored the list's filter,
    // the credit account would show 30.
    EXPECT_EQ(Shown(l->NSubSum(), {QStringLiteral("Path"), QStringLiteral("SumDeb"), QStringLiteral("SumCre")}),
              (QStringList{QStringLiteral("302.11||10,00р."), QStringLiteral("5.401.20|10,00р.|"),
                           QStringLiteral("ИТОГО|10,00р.|10,00р.")}));
}

TEST_F(PostingSums, grouped_postings_sum_a_group_and_leave_out_the_groups_of_zero)
{
    Posting(QStringLiteral("401.20.5"), QStringLiteral("302.11"), QStringLiteral("30"));
    Posting(QStringLiteral("401.20.5"), QStringLiteral("302.11"), QStringLiteral("20"));
    // A posting and its reversal: nothing is left of them.
    Posting(QStringLiteral("401.20.6"), QStringLiteral("302.11"), QStringLiteral("100"));
    Posting(QStringLiteral("401.20.6"), QStringLiteral("302.11"), QStringLiteral("-100"));
    TGridProv* l = Open();
    // The postings of 30 and 20 agree in their grouping fields and become one row of 50.00. The
    // other pair gives 100 - 100 = 0, and its group is dropped.
    EXPECT_EQ(Shown(l->NGroup(),
                    {QStringLiteral("Deb"), QStringLiteral("Cre"), QStringLiteral("SumPrv"), QStringLiteral("ZhoShifr"),
                     QStringLiteral("DebReg")},
                    QStringLiteral("gridchange")),
              QStringList{QStringLiteral("30201-5.401.20|30201-302.11|50,00р.|2|5 - ") + GetCouName(5)});
    EXPECT_EQ(title_, QStringLiteral("Группированные проводки"));
    EXPECT_TRUE(grouped_);
}

TEST_F(PostingSums, a_drill_down_lists_the_postings_behind_an_amount)
{
    const int empty = Posting(QStringLiteral("401.20.5"), QStringLiteral("302.11"), QStringLiteral("1"));
    const int nullCosgu = Posting(QStringLiteral("401.20.6"), QStringLiteral("302.11"), QStringLiteral("2"));
    const int coded = Posting(QStringLiteral("401.20.5"), QStringLiteral("302.11"), QStringLiteral("3"));
    Posting(QStringLiteral("101.1"), QStringLiteral("302.11"), QStringLiteral("4"));
    const int april = Posting(QStringLiteral("401.20.5"), QStringLiteral("302.11"), QStringLiteral("5"));
    // The order of the updates matters. The third gives code 211 to the April posting too, and the
    // fourth empties it again while moving the date. That posting then fits the first drill-down
    // in everything but its date.
    Exec(QStringLiteral("UPDATE BUHPROV SET DebCOSGU='' WHERE KeyProv=%1;"
                        "UPDATE BUHPROV SET DebCOSGU=NULL WHERE KeyProv=%2;"
                        "UPDATE BUHPROV SET DebCOSGU='211' WHERE KeyProv<>%1 AND KeyProv<>%2;"
                        "UPDATE BUHPROV SET DateReg='2024-04-02', DebCOSGU='' WHERE KeyProv=%3")
             .arg(empty)
             .arg(nullCosgu)
             .arg(april));
    SetCurBudCode(1);
    // Does the same as Keys, but for a list that belongs to the drill-down object and not to
    // list_.
    const auto keys = [](TGridProv* list) {
        QList<int> found;
        const TLwDataSet* data = list->GetDataSet();
        for (int row = 0; row < data->RowCount(); ++row)
            found << data->RowValue(row, data->FieldIndex(QStringLiteral("KeyProv"))).toInt();
        std::sort(found.begin(), found.end());
        return found;
    };
    {
        TGridProvDblClick drill;
        drill.RegDateFrom = TDateTime::FromDate(2024, 3, 1);
        drill.RegDateTo = TDateTime::FromDate(2024, 3, 31);
        // The shorter account takes in what lies below it, so both 401.20.5 and 401.20.6 are
        // found.
        drill.DebAcc = QStringLiteral("401.20");
        // An empty code is a condition of its own and not the absence of one: it selects postings
        // whose code is '' or NULL, and leaves out the one with 211.
        drill.SetDebCosgu(QString());
        drill.Execute();
        QApplication::processEvents();
        TGridProvBySum* bySum = drill.List();
        ASSERT_NE(bySum, nullptr);
        EXPECT_EQ(bySum->objectName(), QStringLiteral("GridProvBySum"));
        EXPECT_EQ(keys(bySum), (QList<int>{empty, nullCosgu}));
    }
    {
        TGridProvDblClick drill;
        drill.DebAcc = QStringLiteral("401.20.5");
        // "21" finds the posting with 211, so the beginning of a code is enough. No dates are set
        // this time, and the April posting is kept out by its empty code.
        drill.SetDebCosgu(QStringLiteral("21"));
        // The extra condition is plain SQL and has to use the alias Prv for the postings table.
        drill.ExtraWhere = QStringLiteral("Prv.SumPrv>0");
        drill.Execute();
        QApplication::processEvents();
        EXPECT_EQ(keys(drill.List()), QList<int>{coded});
    }
    SetCurBudCode(0);
}

// "Бюджет" of the list: the budget chosen becomes the current one and the
// list's.
class PostingBudget : public PostingList {
protected:
    void SetUp() override
    {
        PostingList::SetUp();
        // The second name contains quotes, doubled here for SQL, so that the window title later
        // shows whether they come through correctly.
        Exec(QStringLiteral("INSERT INTO BuhSrcFin (Id, shifr, name) VALUES (1,'01','Федеральный'),"
                            " (2,'02','Местный ''Юг''')"));
    }
    void TearDown() override
    {
        // The current budget is shared by the tests, so it is reset even when a test ends with
        // another one chosen.
        SetCurBudCode(0);
        PostingList::TearDown();
    }
};

TEST_F(PostingBudget, the_chosen_budget_becomes_the_lists_and_the_current_one)
{
    Posting(QStringLiteral("401.20.5"), QStringLiteral("302.11"), QStringLiteral("1"));
    const int local = Posting(QStringLiteral("401.20.5"), QStringLiteral("302.11"), QStringLiteral("2"));
    // Posting writes budget 1, so this one is moved to budget 2 afterwards. Each budget then has
    // exactly one posting, and the keys show which of them the list follows.
    Exec(QStringLiteral("UPDATE BUHPROV SET BudCode=2 WHERE KeyProv=%1").arg(local));
    TGridProv* l = Open(1);
    ASSERT_EQ(Keys().size(), 1);
    QString shown;
    Drive([&](QDialog& d) {
        auto* card = qobject_cast<TFormBudSel*>(&d);
        ASSERT_NE(card, nullptr);
        EXPECT_EQ(card->windowTitle(), QStringLiteral("Смена бюджета"));
        // Read before the choice is changed, to show that the dialog starts from the current
        // budget.
        shown = card->EBud()->currentText();
        Pick(card->EBud(), QStringLiteral("02"));
        Shot(*card, "formbudsel");
        PressOk(card);
    });
    l->NBud()->trigger();
    EXPECT_EQ(shown, QStringLiteral("01 Федеральный"));
    // The choice must reach two places, the shared current budget and the list's own. The list is
    // also read again without a call to Reopen here, since Keys already gives the other posting.
    EXPECT_EQ(CurBudCode(), 2);
    EXPECT_EQ(l->BudCode(), 2);
    EXPECT_EQ(Keys(), QList<int>{local});
    EXPECT_TRUE(l->windowTitle().endsWith(QStringLiteral("(Местный 'Юг')"))) << l->windowTitle().toStdString();

    // Cancelled: nothing changes.
    Drive([](QDialog& d) {
        auto* card = qobject_cast<TFormBudSel*>(&d);
        ASSERT_NE(card, nullptr);
        // The other budget is picked but OK is never pressed, so the dialog counts as cancelled
        // and the function returns false.
        Pick(card->EBud(), QStringLiteral("01"));
    });
    EXPECT_FALSE(ChangeBudgetDialog());
    EXPECT_EQ(CurBudCode(), 2);
    // The same budget again: answered yes, nothing else.
    Drive([](QDialog& d) { PressOk(&d); });
    // True means that the dialog was confirmed, not that the budget differs from the one before.
    EXPECT_TRUE(ChangeBudgetDialog());
    EXPECT_EQ(CurBudCode(), 2);
}

// "Замена КВК": two balance rows of the clerk's branch with a КВК, one
// without (in the fixture), one of another branch.
class CbcReplacement : public PostingList {
protected:
    void SetUp() override
    {
        PostingList::SetUp();
        // The first two rows have different codes, so a replacement in one cannot be mistaken for
        // the other. The row of branch 7 shares the code of 302.11 and would reveal a replacement
        // made by code alone. The code that the test types is entered in CBCRef here.
        Exec(QStringLiteral(
            "INSERT INTO buhost (Plan_Id, Path, DateClose, BudCode, CBC, Reg, DebBeg, CreBeg) VALUES"
            " ('ПЛАН','302.11','2024-01-01',1,'11111111111111111111',5,100,0),"
            " ('ПЛАН','401.20.5','2024-01-01',1,'22222222222222222222',5,0,50.5),"
            " ('ПЛАН','401.20.6','2024-01-01',1,'11111111111111111111',7,1,0);"
            "INSERT INTO CBCRef (Shifr, Name, BegDate, EndDate) VALUES ('44444444444444444444','Новый',NULL,NULL)"));
    }
    // "path КВК-в-базе старое новое RUZ", codes cut to their first eight.
    static QStringList Rows(TGridCngCbc& l)
    {
        QStringList rows;
        const TLwDataSet* data = l.GetDataSet();
        // An empty cell still takes its place in the join, so a row without a new code shows two
        // spaces before the branch.
        for (int row = 0; row < data->RowCount(); ++row) {
            QStringList cells;
            for (const char* f : {"Path", "OstCbc", "TmpCbc", "NewCbc", "Reg"})
                cells << data->RowText(row, data->FieldIndex(QString::fromLatin1(f))).trimmed().left(8);
            rows << cells.join(u' ');
        }
        return rows;
    }
};

TEST_F(CbcReplacement, the_marked_rows_get_the_new_code_and_a_row_another_clerk_changed_keeps_his)
{
    TGridCngCbc l;
    l.IsChild = true;
    l.Execute();
    QApplication::processEvents();
    // Rows cuts each cell to eight characters, the branch included, so the expected branch text is
    // cut in the same way.
    const QString ruz = (QStringLiteral("5 - ") + GetCouName(5)).left(8);
    EXPECT_EQ(Rows(l), (QStringList{QStringLiteral("302.11 11111111 11111111  ") + ruz,
                                    QStringLiteral("401.20.5 22222222 22222222  ") + ruz}));
    l.Grid()->setFocus();
    // Both rows are marked while they still show their old codes, so the change that follows
    // reaches the table behind the window's back.
    l.Grid()->MarkAllRows(false);
    // The other clerk gives 401.20.5 a code of his own meanwhile.
    Exec(QStringLiteral("UPDATE buhost SET CBC='55555555555555555555' WHERE Path='401.20.5'"));
    Drive([&](QDialog& d) {
        auto* card = qobject_cast<TFormCngCbc*>(&d);
        ASSERT_NE(card, nullptr);
        Type(card->ECbc(), QStringLiteral("44444444444444444444"));
        PressOk(card);
    });
    l.BtnReplace()->trigger();
    EXPECT_EQ(dialogs_.MessageTexts(),
              QStringList{QStringLiteral("КВК не заменено в строках, измененных другим пользователем: 1")});
    // The third column keeps the code seen at the first opening. For 302.11 it matched the table,
    // so the new code was written. For 401.20.5 the table already held 55555555 instead of
    // 22222222, so the row was passed over and counted in the message.
    EXPECT_EQ(Rows(l), (QStringList{QStringLiteral("302.11 44444444 11111111 44444444 ") + ruz,
                                    QStringLiteral("401.20.5 55555555 22222222  ") + ruz}));
    EXPECT_EQ(
        Scalar(QStringLiteral("SELECT string_agg(Path || ':' || CBC, ' ' ORDER BY Path) FROM buhost"
                              " WHERE CBC IS NOT NULL")),
        QStringLiteral("302.11:44444444444444444444 401.20.5:55555555555555555555 401.20.6:11111111111111111111"));
    l.resize(1100, 300);
    Shot(l, "gridcngcbc");

    // "Только старые" ticked: the rows not changed since the first opening;
    // not ticked: the rows changed.
    Exec(QStringLiteral("UPDATE buhost SET CBC='22222222222222222222' WHERE Path='401.20.5'"));
    // The code of 401.20.5 has just been put back to 22222222, which equals the remembered one, so
    // the row counts as unchanged again. 302.11 now holds 44444444 against the remembered 11111111
    // and appears under "Нет".
    l.FltNeq()->SetRowText(0, QStringLiteral("Да"));
    l.Reopen();
    ASSERT_EQ(Rows(l).size(), 1);
    EXPECT_TRUE(Rows(l).first().startsWith(QStringLiteral("401.20.5 ")));
    l.FltNeq()->SetRowText(0, QStringLiteral("Нет"));
    l.Reopen();
    ASSERT_EQ(Rows(l).size(), 1);
    EXPECT_TRUE(Rows(l).first().startsWith(QStringLiteral("302.11 ")));

    // "Отказ" changes nothing.
    Drive([](QDialog&) {});
    // The dialog is left without OK. 302.11 is the row listed at this point, and its code must
    // stay the one set by the first replacement.
    l.BtnReplace()->trigger();
    EXPECT_EQ(Scalar(QStringLiteral("SELECT CBC FROM buhost WHERE Path='302.11'")),
              QStringLiteral("44444444444444444444"));
}

} // namespace
