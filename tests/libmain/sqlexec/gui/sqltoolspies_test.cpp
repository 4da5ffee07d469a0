/*
 * Checks the entries that the SQL tools add to the spy list, a popup menu filled for a key and the
 * widget that received it. A test fills the menu with FillPopup, directly or through Captions, and
 * may then hand one of its actions to PopupItemClick. Windows opened by an entry go to a modal
 * runner that the test installs for the click, uses to look inside, and replaces with the previous
 * one afterwards. Plain messages are collected in dialogs.
 */
#include "libmain/sqlexec/gui/sqltoolspies.h"

#include "libmain/comp/lwspylist.h"
#include "libmain/comp/modalrunner.h"
#include "libmain/forms/childformavto.h"
#include "libmain/forms/gridrecedit.h"
#include "libmain/records/tablerec.h"
#include "libmain/sqlexec/gui/formdbspy.h"
#include "tests/libmain/db/twoconnections.h"
#include "tests/support/modalrunnerfor.h"

#include <QApplication>
#include <QComboBox>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QRegularExpression>
#include <QVBoxLayout>
#include <QWidget>

namespace {

// The SQL tools' entries in the spy list over sessions A and B, with a plain
// window holding the focus.
class SqlToolSpies : public TwoConnections {
protected:
    void SetUp() override
    {
        TwoConnections::SetUp();
        UseB();
        InstallSqlToolSpies();
        focus.show();
        QApplication::processEvents();
    }
    QStringList Captions(int key, QWidget* receiver = nullptr)
    {
        SpyList().FillPopup(receiver ? receiver : &focus, key);
        QStringList captions;
        // Hidden actions and separators stay in the menu's list, so they are skipped to get just
        // what the user would see.
        for (QAction* a : SpyList().PopupMenu()->actions())
            if (a->isVisible() && !a->isSeparator())
                captions << a->text();
        return captions;
    }

    QWidget focus;
};

} // namespace

TEST_F(SqlToolSpies, alt_u_offers_one_connection_per_open_database)
{
    const QStringList captions = Captions(Qt::Key_U);
    EXPECT_TRUE(captions.contains(QStringLiteral("Connection (A)")));
    EXPECT_TRUE(captions.contains(QStringLiteral("Connection (B)")));
}

TEST_F(SqlToolSpies, alt_u_opens_database_info_for_the_chosen_database_and_offers_nothing_while_it_is_open)
{
    QString shown;
    QStringList whileOpen;
    // The runner stands in for the modal loop: it reads the window and returns at once. It refers
    // to locals of this test, so the previous runner is put back after the click.
    const TModalRunner previous = SetModalRunner([&](QDialog& d) {
        shown = d.findChild<QComboBox*>(QStringLiteral("EDatabase"))->currentText();
        whileOpen = Captions(Qt::Key_U);
        return 0;
    });
    SpyList().FillPopup(&focus, Qt::Key_U);
    // The entry refills the menu while its window is open: click outside the loop.
    QAction* chosen = nullptr;
    for (QAction* a : SpyList().PopupMenu()->actions())
        if (a->text() == QStringLiteral("Connection (B)"))
            chosen = a;
    ASSERT_NE(chosen, nullptr);
    SpyList().PopupItemClick(chosen);
    SetModalRunner(previous);
    EXPECT_EQ(shown, QStringLiteral("B"));
    EXPECT_TRUE(whileOpen.isEmpty());
}

TEST_F(SqlToolSpies, alt_a_shows_the_memory_figures_of_the_program_and_the_computer)
{
    const QStringList captions = Captions(Qt::Key_A);
    // ASSERT, because the click below takes the first action of the menu.
    ASSERT_EQ(captions, QStringList{QStringLiteral("AllocMemSize")});
    SpyList().PopupItemClick(SpyList().PopupMenu()->actions().value(0));
    ASSERT_EQ(dialogs.MessageTexts().size(), 1);
    // Each figure must begin with a digit from 1 to 9, so a plain 0 fails, while blanks between
    // digit groups, as in 12 345, are accepted.
    const QRegularExpression figures(QStringLiteral("^AllocMemSize [1-9][0-9 ]*\r\nAvailablePhys [1-9][0-9 ]*$"));
    EXPECT_TRUE(figures.match(dialogs.MessageTexts()[0]).hasMatch()) << dialogs.MessageTexts()[0].toStdString();
}

TEST_F(SqlToolSpies, alt_m_and_alt_e_offer_the_monitor_and_the_console)
{
    EXPECT_EQ(Captions(Qt::Key_M), QStringList{QStringLiteral("SqlMonitor")});
    EXPECT_EQ(Captions(Qt::Key_E), QStringList{QStringLiteral("SqExec")});
}

namespace {

// A card over a record of the table, holding an editor.
struct RecordCardOf {
    RecordCardOf(const QString& table, QWidget* parent)
        : rec(QStringLiteral("A"), table, QStringLiteral("id")), card(parent)
    {
        card.DbBound = false;
        card.InitCard(kOpView, &rec);
        auto* layout = new QVBoxLayout(card.Body());
        edit = new QLineEdit(card.Body());
        layout->addWidget(edit);
    }
    // Declared before card, so it is destroyed after it: InitCard gave the card the address of
    // this record.
    TTableRec rec;
    TChildFormAvto card;
    QLineEdit* edit;
};

} // namespace

TEST_F(SqlToolSpies, alt_i_in_a_card_nested_in_another_offers_both_records_and_shows_the_chosen_one)
{
    admin.Exec(QStringLiteral("CREATE TABLE doc (id int PRIMARY KEY, name varchar(20))"));
    admin.Exec(QStringLiteral("CREATE TABLE line (id int PRIMARY KEY, what varchar(20))"));
    RecordCardOf outer(QStringLiteral("doc"), nullptr);
    // Created after outer and so destroyed first. That takes the inner card out of its parent in
    // time; otherwise the outer body would try to delete a child that lives on the stack.
    RecordCardOf inner(QStringLiteral("line"), outer.card.Body());
    outer.card.Body()->layout()->addWidget(&inner.card);
    outer.card.show();
    QApplication::processEvents();

    // The records come from the inside out: the card nearest to the editor first, then the one
    // around it.
    EXPECT_EQ(Captions(Qt::Key_I, inner.edit),
              (QStringList{QStringLiteral("TableRec (line)"), QStringLiteral("TableRec (doc)")}));
    EXPECT_EQ(Captions(Qt::Key_I, outer.edit), QStringList{QStringLiteral("TableRec (doc)")});
    // Outside a card the entry has nothing to offer.
    EXPECT_FALSE(Captions(Qt::Key_I).contains(QStringLiteral("TableRec (doc)")));

    const TFldsRec* shown = nullptr;
    const TModalRunner previous = SetModalRunnerFor<TFormDataSet>([&](TFormDataSet& form) {
        // Other forms leave shown null, and the last check then fails.
        if (auto* spy = qobject_cast<TGridRecEdit*>(&form))
            shown = spy->SourceRec();
        return int(QDialog::Rejected);
    });
    SpyList().FillPopup(inner.edit, Qt::Key_I);
    // The first entry is the inner record, by the order checked above.
    SpyList().PopupItemClick(SpyList().PopupMenu()->actions().value(0));
    SetModalRunner(previous);
    // Addresses are compared, so the window must show the card's own record and not a copy.
    EXPECT_EQ(shown, &inner.rec);
}
