/*
 * Checks when a lookup edit calls its OnLookup handler as the focus leaves it, and what the
 * handler's answer does to the text, the code and the focus. The fixture's handler logs each call
 * in calls_, so a test types, leaves with Tab and then compares the log with the widget that has
 * the focus. The last test builds a form of its own and runs CheckRefLooks over several editors to
 * see which of them are asked and in what order.
 */
#include "libmain/comp/customreflook.h"

#include "tests/support/recordingdialogs.h"
#include "tests/support/typetext.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// A form with a lookup edit whose handler completes a number to four places
// ("12" → "0012", code 12) and refuses "x"; a plain edit after it and a
// cancel button. Every lookup is counted with the text it got.
class RefLookTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto* layout = new QVBoxLayout(&form_);
        look_ = new TCustomRefLook(&form_);
        next_ = new QLineEdit(&form_);
        cancel_ = new QPushButton(QStringLiteral("Отмена"), &form_);
        layout->addWidget(look_);
        layout->addWidget(next_);
        layout->addWidget(cancel_);
        // The entry is logged before text and code are changed, so it shows what the editor passed
        // in: typing 12 gives "12/0", and choosing on 0003 with code 3 gives "select:0003/3".
        look_->OnLookup = [this](bool select, QString& text, int& code) {
            calls_ << (select ? QStringLiteral("select:") : QString()) + text + u'/' + QString::number(code);
            if (text == QStringLiteral("x"))
                return false;
            // A text that is no number turns into code 0, which empties the text and is still
            // accepted; only "x" is refused.
            code = text.toInt();
            text = code ? QString::number(code).rightJustified(4, u'0') : QString();
            return true;
        };
        form_.show();
        form_.activateWindow();
        // A widget has the focus only in an active window, so without this wait the hasFocus
        // checks could fail by chance.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form_));
        look_->setFocus();
    }
    // Tab goes to whichever widget has the focus now, so a second call after a held editor tries
    // to leave that same editor again.
    void Leave() { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab); }

    RecordingDialogs dialogs_;
    // Declared after dialogs_ because it is built from it and has to be destroyed before it.
    ScopedDialogs scoped_{dialogs_};
    QWidget form_;
    TCustomRefLook* look_ = nullptr;
    QLineEdit* next_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QStringList calls_;
};

TEST_F(RefLookTest, leaving_an_untouched_editor_runs_no_lookup)
{
    look_->SetValue(QStringLiteral("0007"), 7);
    Leave();
    EXPECT_TRUE(calls_.isEmpty());
    EXPECT_TRUE(next_->hasFocus());
}

TEST_F(RefLookTest, a_completed_text_keeps_the_user_once_and_passes_the_second_time)
{
    TypeText(look_, QStringLiteral("12"));
    Leave();
    EXPECT_EQ(calls_, QStringList{QStringLiteral("12/0")});
    EXPECT_TRUE(look_->hasFocus());
    EXPECT_EQ(look_->text(), QStringLiteral("0012"));
    EXPECT_EQ(look_->GetCode(), 12);
    Leave();
    // The completed 0012 counts as looked up, so the second Tab adds no call and moves on.
    EXPECT_EQ(calls_.size(), 1);
    EXPECT_TRUE(next_->hasFocus());
}

TEST_F(RefLookTest, a_refused_text_keeps_the_user_in_the_editor)
{
    TypeText(look_, QStringLiteral("x"));
    Leave();
    EXPECT_EQ(calls_, QStringList{QStringLiteral("x/0")});
    EXPECT_TRUE(look_->hasFocus());
}

TEST_F(RefLookTest, erasing_a_held_value_looks_up_the_empty_text_and_an_empty_editor_passes_at_once)
{
    look_->SetValue(QStringLiteral("0007"), 7);
    look_->selectAll();
    QTest::keyClick(look_, Qt::Key_Delete);
    Leave();
    // The held code 7 is gone by the time of the lookup: the handler gets the empty text with code
    // 0.
    EXPECT_EQ(calls_, QStringList{QStringLiteral("/0")});
    EXPECT_TRUE(next_->hasFocus());
    EXPECT_EQ(look_->GetCode(), 0);
    look_->setFocus();
    Leave();
    EXPECT_EQ(calls_.size(), 1);
}

TEST_F(RefLookTest, leaving_for_the_cancel_control_never_looks_up)
{
    look_->CancelControl = cancel_;
    TypeText(look_, QStringLiteral("12"));
    QTest::mouseClick(cancel_, Qt::LeftButton);
    cancel_->setFocus(Qt::MouseFocusReason);
    EXPECT_TRUE(calls_.isEmpty());
}

TEST_F(RefLookTest, the_button_chooses_through_the_lookup)
{
    look_->SetValue(QStringLiteral("0003"), 3);
    EXPECT_TRUE(look_->DoCheck(true));
    EXPECT_EQ(calls_, QStringList{QStringLiteral("select:0003/3")});
}

TEST(CheckRefLooks, stops_at_the_first_failing_reachable_editor_and_skips_hidden_or_disabled_ones)
{
    RecordingDialogs dialogs;
    ScopedDialogs scoped(dialogs);
    QWidget form;
    auto* layout = new QVBoxLayout(&form);
    auto* pages = new QTabWidget(&form);
    layout->addWidget(pages);
    QStringList order;
    // The handler copies name, because the parameter is gone when the lookup runs, but refers to
    // order, which lives until the test ends.
    const auto make = [&](QWidget* parent, const QString& name, const QString& typed) {
        auto* look = new TCustomRefLook(parent);
        look->setObjectName(name);
        if (parent->layout())
            parent->layout()->addWidget(look);
        look->setText(typed);
        look->OnLookup = [&order, name](bool, QString& text, int&) {
            order << name;
            return text != QStringLiteral("плохо");
        };
        return look;
    };
    auto* page = new QWidget;
    page->setLayout(new QVBoxLayout);
    pages->addTab(page, QStringLiteral("Первая"));
    make(page, QStringLiteral("a"), QStringLiteral("1"));
    make(page, QStringLiteral("hidden"), QStringLiteral("плохо"))->hide();
    make(page, QStringLiteral("disabled"), QStringLiteral("плохо"))->setEnabled(false);
    make(page, QStringLiteral("b"), QStringLiteral("плохо"));
    make(page, QStringLiteral("c"), QStringLiteral("плохо"));
    form.show();
    EXPECT_FALSE(CheckRefLooks(&form));
    // Editor "a" passes, the hidden and disabled ones would fail but are not asked, "b" fails
    // first, and so "c" is not reached.
    EXPECT_EQ(order, (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    QWidget empty;
    EXPECT_TRUE(CheckRefLooks(&empty));
}

} // namespace
