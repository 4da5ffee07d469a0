/*
 * Checks the list that registers windows by class, owner form and integer key, and uses that
 * registration to decide which window to reuse, which one heads a group and which must close with
 * an owner. Parameterised tables cover identity, forced new instances and refused closes, and
 * single tests cover docking, owner chains, destruction and parentless windows. The tests share
 * the list and the main form that the fixture provides. They judge the outcome by the list's count
 * and entries and by the windows' own visibility, so whether a window has been shown often decides
 * the result.
 */
#include "libmain/forms/lwformlist.h"

#include "tests/libmain/forms/testwindows.h"
#include "tests/support/casenames.h"

#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

using testwindows::TCardForm;
using testwindows::TListForm;
using testwindows::TOtherForm;

namespace {

// Gives the plain tests a short suite name and hands the same list and main form to the
// parameterised suites derived from it.
class FormList : public testwindows::WindowListTest {};

// The second request of a window, after a first one for TListForm under the
// main window with key 7.
struct SecondRequest {
    // Becomes part of the test name through the generator passed at instantiation, so it must be
    // unique and hold only letters, digits and underscores.
    const char* name;
    bool otherClass;
    bool otherOwner;
    // 7 repeats the key of the first request; another value asks for a different identity.
    int key;
    bool sameWindow;
};

// The case as CTest lists it.
void PrintTo(const SecondRequest& c, std::ostream* os)
{
    *os << CaseText(c.name);
}

// Takes its rows from SecondRequest while keeping the list and main form of FormList.
class WindowIdentity : public FormList, public ::testing::WithParamInterface<SecondRequest> {};

TEST_P(WindowIdentity, the_same_class_owner_and_key_bring_back_the_first_window)
{
    const SecondRequest& p = GetParam();
    bool created = false;
    QWidget* first = Open<TListForm>(mainForm.get(), 7, false, &created);
    ASSERT_TRUE(created);
    ASSERT_TRUE(first->isWindow());
    // Built for every row but used as owner in only one. It has to outlive the checks, because
    // destroying an owner takes its windows out of the list and the expected count of 2 would
    // fail.
    auto otherOwner = std::make_unique<QWidget>();
    QWidget* owner = p.otherOwner ? otherOwner.get() : mainForm.get();
    // One branch is cast to QWidget* because the two form pointers have no common type for the
    // conditional operator. created still holds true from the first request, so a reusing call has
    // to write false into it.
    QWidget* second = p.otherClass ? static_cast<QWidget*>(Open<TOtherForm>(owner, p.key, false, &created))
                                   : Open<TListForm>(owner, p.key, false, &created);
    EXPECT_EQ(second == first, p.sameWindow);
    EXPECT_EQ(created, !p.sameWindow);
    EXPECT_EQ(list.GetCount(), p.sameWindow ? 1 : 2);
    if (!p.sameWindow) {
        EXPECT_EQ(list.FindItemByForm(second)->Key, p.key);
    }
}

// Each row after the first changes exactly one part of the identity, so a failing row names the
// part that was ignored. With other_key, 8 follows 7: created stays true and the list holds 2
// windows.
INSTANTIATE_TEST_SUITE_P(FormList, WindowIdentity,
                         ::testing::Values(SecondRequest{"same_identity", false, false, 7, true},
                                           SecondRequest{"other_key", false, false, 8, false},
                                           SecondRequest{"other_owner", false, true, 7, false},
                                           SecondRequest{"other_class", true, false, 7, false}),
                         [](const ::testing::TestParamInfo<SecondRequest>& info) { return info.param.name; });

TEST_F(FormList, class_names_are_compared_without_regard_to_case_and_the_newest_entry_wins)
{
    auto older = std::make_unique<TListForm>();
    auto newer = std::make_unique<TListForm>();
    // Entries are added by hand rather than through Open, since an ordinary request with the same
    // class, owner and key would return the first window and never make a second entry.
    list.AddItem(mainForm.get(), older.get(), 3);
    list.AddItem(mainForm.get(), newer.get(), 3);
    // The class name includes its namespace. Both entries match on owner and key 3, so getting
    // newer shows which of two equals is preferred.
    EXPECT_EQ(list.FindItem(mainForm.get(), "TESTWINDOWS::TLISTFORM", 3)->Form, newer.get());
    EXPECT_EQ(list.FindForm<TListForm>(mainForm.get(), 3), newer.get());
    EXPECT_EQ(list.FindForm<TListForm>(mainForm.get(), 4), nullptr);
    // Positions follow the order of adding: the older entry stays at 0 although lookups prefer the
    // newer one.
    EXPECT_EQ(list.IndexOfForm(older.get()), 0);
    // A destroyed window must no longer be found, so the same lookup falls back to the older
    // entry.
    newer.reset();
    EXPECT_EQ(list.FindForm<TListForm>(mainForm.get(), 3), older.get());
}

// With a forced new instance: how many windows of the identity exist and are
// hidden before the request, and whether the request reuses one.
struct ForcedCase {
    const char* name;
    int existing;
    // Applies to all the existing windows of the row together.
    bool hidden;
    bool reused;
};

// The case as CTest lists it.
void PrintTo(const ForcedCase& c, std::ostream* os)
{
    *os << CaseText(c.name);
}

class ForcedNewInstance : public FormList, public ::testing::WithParamInterface<ForcedCase> {};

TEST_P(ForcedNewInstance, makes_a_new_window_unless_one_hidden_window_is_the_only_one)
{
    const ForcedCase& p = GetParam();
    QList<QWidget*> before;
    for (int i = 0; i < p.existing; ++i) {
        // Forced and then shown at once. A single hidden window would be reused by the next forced
        // request, so without show() the second pass would return the first window again and
        // two_hidden would never have two.
        QWidget* w = Open<TListForm>(mainForm.get(), 0, true);
        w->show();
        before << w;
    }
    // Visibility is set only when all the windows exist, for the same reason.
    for (QWidget* w : before)
        w->setVisible(!p.hidden);
    ASSERT_EQ(list.GetCount(), p.existing);
    bool created = false;
    QWidget* w = Open<TListForm>(mainForm.get(), 0, true, &created);
    EXPECT_EQ(created, !p.reused);
    EXPECT_EQ(before.contains(w), p.reused);
    // one_hidden goes from 1 to 1 because its window is reused; two_hidden goes from 2 to 3, since
    // neither hidden window is the only one.
    EXPECT_EQ(list.GetCount(), p.existing + (p.reused ? 0 : 1));
}

INSTANTIATE_TEST_SUITE_P(FormList, ForcedNewInstance,
                         ::testing::Values(ForcedCase{"none_open", 0, false, false},
                                           ForcedCase{"one_shown", 1, false, false},
                                           ForcedCase{"one_hidden", 1, true, true},
                                           ForcedCase{"two_hidden", 2, true, false}),
                         [](const ::testing::TestParamInfo<ForcedCase>& info) { return info.param.name; });

TEST_F(FormList, a_list_docked_into_a_card_asks_on_behalf_of_the_card)
{
    TCardForm* card = Show<TCardForm>(mainForm.get(), QStringLiteral("Карточка"));
    // A child widget of the card and so not a window itself; the card also deletes it.
    auto* docked = new TListForm(card);
    (new QVBoxLayout(card))->addWidget(docked);
    bool created = false;
    QWidget* fromDocked = Open<TOtherForm>(docked, 0, false, &created);
    ASSERT_TRUE(created);
    // The request named the docked list as owner, yet the entry carries the card that contains it.
    EXPECT_EQ(list.FindItemByForm(fromDocked)->OwnerForm, card);
    // Asking with the card itself and the same key 0 finds that window, so the docked list and its
    // card count as one owner.
    EXPECT_EQ(Open<TOtherForm>(card, 0, false, &created), fromDocked);
    EXPECT_FALSE(created);
}

TEST_F(FormList, a_window_is_the_only_instance_until_another_of_its_class_shares_owner_and_key)
{
    TListForm* first = Open<TListForm>(mainForm.get(), 5);
    // Shown so that the forced request for key 5 further down makes a second window; while hidden
    // and alone, this one would be reused.
    first->show();
    EXPECT_TRUE(list.IsOnlyInstance(first));
    TOtherForm* otherClass = Open<TOtherForm>(mainForm.get(), 5);
    TListForm* otherKey = Open<TListForm>(mainForm.get(), 6);
    // Neither a different class with key 5 nor the same class with key 6 counts as another
    // instance.
    EXPECT_TRUE(list.IsOnlyInstance(first));
    TListForm* second = Open<TListForm>(mainForm.get(), 5, true);
    ASSERT_NE(second, first);
    EXPECT_FALSE(list.IsOnlyInstance(first));
    EXPECT_FALSE(list.IsOnlyInstance(second));
    EXPECT_TRUE(list.IsOnlyInstance(otherClass));
    EXPECT_TRUE(list.IsOnlyInstance(otherKey));
    // A window without an entry has no rivals in the list, and the answer for it is true.
    TListForm unregistered;
    EXPECT_TRUE(list.IsOnlyInstance(&unregistered));
}

TEST_F(FormList, root_form_heads_the_group_of_a_window)
{
    TListForm* listForm = Show<TListForm>(mainForm.get());
    TCardForm* freeCard = Show<TCardForm>(listForm);
    // Forced, to get a window of its own beside freeCard, which has the same class and owner.
    TCardForm* modalCard = Open<TCardForm>(listForm, 0, true);
    // Set before show(), because Qt does not apply a change of modality to a window that is
    // already visible.
    modalCard->setWindowModality(Qt::ApplicationModal);
    modalCard->show();
    TOtherForm* fromModal = Show<TOtherForm>(modalCard);
    TOtherForm* orphan = Show<TOtherForm>(nullptr);
    // Never shown, so that underHidden has a registered owner that is not visible.
    TListForm* hiddenOwner = Open<TListForm>(mainForm.get(), 9);
    TOtherForm* underHidden = Show<TOtherForm>(hiddenOwner);
    TListForm* hidden = Open<TListForm>(mainForm.get(), 10);

    // The walk climbs from owner to owner: freeCard goes through listForm to mainForm. It stops at
    // a modal window, so fromModal ends at modalCard. A hidden owner is not climbed to, which
    // makes underHidden its own root, and a hidden window is its own root even under a visible
    // owner.
    EXPECT_EQ(list.GetRootForm(mainForm.get()), mainForm.get());
    EXPECT_EQ(list.GetRootForm(listForm), mainForm.get());
    EXPECT_EQ(list.GetRootForm(freeCard), mainForm.get());
    EXPECT_EQ(list.GetRootForm(modalCard), modalCard);
    EXPECT_EQ(list.GetRootForm(fromModal), modalCard);
    EXPECT_EQ(list.GetRootForm(orphan), orphan);
    EXPECT_EQ(list.GetRootForm(underHidden), underHidden);
    EXPECT_EQ(list.GetRootForm(hidden), hidden);
    EXPECT_EQ(list.GetRootForm(nullptr), nullptr);
}

TEST_F(FormList, owners_registered_in_a_circle_end_the_walk_at_the_window_itself)
{
    auto a = std::make_unique<TListForm>();
    auto b = std::make_unique<TOtherForm>();
    // Both must be visible, since a hidden window would end the walk before it got round the
    // circle.
    a->show();
    b->show();
    // The owner is the first argument: b owns a and a owns b, so an unguarded walk from a would go
    // round for ever.
    list.AddItem(b.get(), a.get());
    list.AddItem(a.get(), b.get());
    EXPECT_EQ(list.GetRootForm(a.get()), a.get());
}

// How each of three windows opened from one owner answers its close.
enum class Answer { Hides, DeletesItself, Refuses };

struct CloseCase {
    const char* name;
    Answer answers[3]; // oldest first
    bool allClosed;
    int stillShown; // windows shown afterwards
};

// The case as CTest lists it.
void PrintTo(const CloseCase& c, std::ostream* os)
{
    *os << CaseText(c.name);
}

class ClosingOwnedForms : public FormList, public ::testing::WithParamInterface<CloseCase> {};

TEST_P(ClosingOwnedForms, closes_the_owners_windows_newest_first_and_stops_at_one_that_refuses)
{
    const CloseCase& p = GetParam();
    // Guarded pointers, because a card that deletes itself on close leaves a null here instead of
    // a dangling pointer.
    QList<QPointer<TCardForm>> cards;
    for (Answer answer : p.answers) {
        TCardForm* card = Show<TCardForm>(mainForm.get());
        card->Refuse = answer == Answer::Refuses;
        // Set either way, so that a card meant only to hide survives its close whatever its
        // default is.
        card->setAttribute(Qt::WA_DeleteOnClose, answer == Answer::DeletesItself);
        cards << card;
    }
    // Has no owner, so closing the main form's windows must neither close it nor ask it.
    TCardForm* elsewhere = Show<TCardForm>(nullptr);
    EXPECT_EQ(list.CloseOwnedForms(mainForm.get()), p.allClosed);
    int shown = 0;
    for (const QPointer<TCardForm>& card : cards)
        if (card && card->isVisible())
            ++shown;
    // For middle_refuses the newest card closes, the middle one refuses and the oldest is never
    // reached, which leaves 2 shown.
    EXPECT_EQ(shown, p.stillShown);
    EXPECT_TRUE(elsewhere->isVisible());
    EXPECT_EQ(elsewhere->CloseAsked, 0);
    // Nothing older than a refusing window was asked.
    for (int i = 2; i >= 0; --i) {
        // Searches from the newest card down to the first refusal, the point where closing
        // stopped. For middle_refuses that is i = 1, so only card 0 is checked; not having been
        // asked, it still exists and can be dereferenced.
        if (p.answers[i] == Answer::Refuses) {
            for (int older = 0; older < i; ++older)
                EXPECT_EQ(cards[older]->CloseAsked, 0);
            break;
        }
    }
    // The surviving cards are made willing again so that they accept a later close.
    for (const QPointer<TCardForm>& card : cards)
        if (card)
            card->Refuse = false;
}

INSTANTIATE_TEST_SUITE_P(
    FormList, ClosingOwnedForms,
    ::testing::Values(CloseCase{"all_agree", {Answer::Hides, Answer::DeletesItself, Answer::Hides}, true, 0},
                      CloseCase{"newest_refuses", {Answer::Hides, Answer::Hides, Answer::Refuses}, false, 3},
                      CloseCase{"middle_refuses", {Answer::Hides, Answer::Refuses, Answer::DeletesItself}, false, 2}),
    [](const ::testing::TestParamInfo<CloseCase>& info) { return info.param.name; });

TEST_F(FormList, hidden_windows_and_windows_of_other_owners_are_not_asked_to_close)
{
    TCardForm* hidden = Open<TCardForm>(mainForm.get());
    hidden->Refuse = true;
    TListForm* listForm = Show<TListForm>(mainForm.get());
    TCardForm* cardOfList = Show<TCardForm>(listForm);
    cardOfList->Refuse = true;
    // True although two cards would refuse: one is hidden, and the other belongs to listForm
    // rather than to the main form. Closing listForm does not pass on to the windows it owns.
    EXPECT_TRUE(list.CloseOwnedForms(mainForm.get()));
    EXPECT_EQ(hidden->CloseAsked, 0);
    EXPECT_FALSE(listForm->isVisible());
    EXPECT_EQ(cardOfList->CloseAsked, 0);
    // listForm is hidden by now but still counts as an owner, and its visible card refuses.
    EXPECT_FALSE(list.CloseOwnedForms(listForm));
    hidden->Refuse = cardOfList->Refuse = false;
}

TEST_F(FormList, destroying_an_owner_unregisters_its_windows_and_leaves_them_open)
{
    // Made directly and never registered, so the count of 1 expected below is the entry of other
    // alone.
    auto owner = std::make_unique<TListForm>();
    owner->show();
    TCardForm* card = Show<TCardForm>(owner.get());
    TOtherForm* other = Show<TOtherForm>(mainForm.get());
    owner.reset();
    EXPECT_EQ(list.FindItemByForm(card), nullptr);
    EXPECT_TRUE(card->isVisible());
    EXPECT_EQ(list.GetCount(), 1);
    EXPECT_EQ(list.GetItem(0)->Form, other);
    // Takes out the entry of a window that still exists; destruction is not the only way out of
    // the list.
    list.RemoveForm(other);
    EXPECT_EQ(list.GetCount(), 0);
}

TEST_F(FormList, windows_made_for_the_application_have_no_parent)
{
    TListForm* form = nullptr;
    // Returns true when it creates the window and hands it back through the last argument. The
    // window has mainForm as its owner in the list but gets no Qt parent.
    ASSERT_TRUE(list.FindOrCreateForm(nullptr, 0, mainForm.get(), false, form));
    // Without a parent nothing else would delete the window, so the test takes ownership.
    std::unique_ptr<TListForm> owned(form);
    EXPECT_EQ(form->parentWidget(), nullptr);
    TListForm* again = nullptr;
    EXPECT_FALSE(list.FindOrCreateForm(nullptr, 0, mainForm.get(), false, again));
    EXPECT_EQ(again, form);
}

} // namespace
