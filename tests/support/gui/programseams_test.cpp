#include "tests/support/programseams.h"

#include <QHash>

#include <gtest/gtest.h>

namespace {

// A small program of its own: a hook, a window behind a setter that answers
// the previous one, and a registry of actions by name.
using THook = std::function<int(int)>;
THook gHook;
THook gWindow;
QHash<QString, THook> gActions;
QHash<QString, THook> gOwnBooks;

THook SetWindow(THook window)
{
    THook previous = std::move(gWindow);
    gWindow = std::move(window);
    return previous;
}

int Twice(int x)
{
    return 2 * x;
}
int Thrice(int x)
{
    return 3 * x;
}

TProgramSeams Seams()
{
    TProgramSeams seams{SeamOf(QStringLiteral("hook"), gHook), SeamOfSetter(QStringLiteral("window"), &SetWindow)};
    for (auto it = gActions.cbegin(); it != gActions.cend(); ++it)
        seams.append({QStringLiteral("action ") + it.key(), SeamMark(it.value()),
                      [name = it.key(), held = it.value()] { gActions.insert(name, held); },
                      [name = it.key()] { gActions.remove(name); }});
    for (auto it = gOwnBooks.cbegin(); it != gOwnBooks.cend(); ++it) {
        TSeam book{QStringLiteral("book ") + it.key(), SeamMark(it.value()),
                   [name = it.key(), held = it.value()] { gOwnBooks.insert(name, held); }};
        book.ProgramAdds = true;
        seams.append(book);
    }
    return seams;
}

// What the program's install fills.
void Install()
{
    gHook = [](int x) { return x + 1; };
    SetWindow(&Twice);
    gActions = {{QStringLiteral("save"), [](int x) { return x; }}, {QStringLiteral("print"), &Twice}};
    gOwnBooks = {{QStringLiteral("common"), &Twice}};
}

struct SeamCase {
    const char* what;
    void (*leave)(); // what the test leaves behind after the install
    QStringList named;
};

class ProgramSeamsCompared : public ::testing::TestWithParam<SeamCase> {};

// Each way a test can leave a seam is named, and only the seam it left;
// seams replaced and put back, or registries the program itself adds to,
// are not.
TEST_P(ProgramSeamsCompared, a_seam_left_otherwise_than_the_install_left_it_is_named_with_how)
{
    Install();
    const TProgramSeams main = Seams();
    ASSERT_TRUE(SeamsLeftOtherwise(main, Seams()).isEmpty());
    GetParam().leave();
    EXPECT_EQ(SeamsLeftOtherwise(main, Seams()), GetParam().named);
    // What the comparison named is set back, and what was added taken out.
    PutBackSeams(main, Seams());
    EXPECT_TRUE(SeamsLeftOtherwise(main, Seams()).isEmpty());
    EXPECT_EQ(gWindow(5), 10);
    EXPECT_EQ(gHook(5), 6);
}

// clang-format off
const SeamCase kSeamCases[] = {
    {"untouched", [] {}, {}},
    {"hook_emptied", [] { gHook = nullptr; }, {QStringLiteral("hook: emptied")}},
    {"hook_set_to_a_lambda_of_the_test", [] { gHook = [](int x) { return x + 1; }; },
     {QStringLiteral("hook: set otherwise")}},
    {"window_emptied_through_its_setter", [] { SetWindow(nullptr); }, {QStringLiteral("window: emptied")}},
    {"window_set_to_another_plain_function", [] { SetWindow(&Thrice); }, {QStringLiteral("window: set otherwise")}},
    {"window_replaced_and_put_back", [] { const THook previous = SetWindow(&Thrice); SetWindow(previous); }, {}},
    {"action_replaced", [] { gActions.insert(QStringLiteral("print"), &Thrice); },
     {QStringLiteral("action print: set otherwise")}},
    {"action_taken_out", [] { gActions.remove(QStringLiteral("save")); },
     {QStringLiteral("action save: taken out")}},
    {"action_added", [] { gActions.insert(QStringLiteral("mail"), &Thrice); },
     {QStringLiteral("action mail: added")}},
    {"book_the_program_adds", [] { gOwnBooks.insert(QStringLiteral("users"), &Thrice); }, {}},
    {"book_of_the_install_replaced", [] { gOwnBooks.insert(QStringLiteral("common"), &Thrice); },
     {QStringLiteral("book common: set otherwise")}},
    {"two_seams_at_once", [] { gHook = nullptr; gActions.remove(QStringLiteral("print")); },
     {QStringLiteral("hook: emptied"), QStringLiteral("action print: taken out")}},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Cases, ProgramSeamsCompared, ::testing::ValuesIn(kSeamCases),
                         [](const ::testing::TestParamInfo<SeamCase>& info) { return info.param.what; });

} // namespace
