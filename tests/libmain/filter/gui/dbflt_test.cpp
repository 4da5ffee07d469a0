/*
 * Checks when a filter accepts a new Ident: SetIdent is tried with the window hidden, then shown,
 * then shown with Configured cleared, and RecordingDialogs keeps the refusal's text for
 * comparison.
 */
#include "libmain/filter/dbflt.h"

#include "tests/support/recordingdialogs.h"

#include <QWidget>

#include <gtest/gtest.h>

namespace {

TEST(DBFltIdent, is_refused_while_a_configured_filter_is_on_a_visible_window)
{
    RecordingDialogs dialogs;
    IDialogs* previous = SetDialogs(&dialogs);
    QWidget window;
    auto* filter = new TDBFlt(&window);
    filter->SetIdent(QStringLiteral("Список"));
    filter->Configured = true;
    filter->CurrentConfig = 2;
    filter->SetIdent(QStringLiteral("Другой"));
    EXPECT_EQ(filter->Ident(), QStringLiteral("Другой")) << "a hidden window lets it change";
    EXPECT_FALSE(filter->Configured);
    EXPECT_EQ(filter->CurrentConfig, -1);

    window.show();
    // The accepted change cleared Configured, so it is set again: the refusal needs both the flag
    // and a visible window.
    filter->Configured = true;
    filter->SetIdent(QStringLiteral("Третий"));
    EXPECT_EQ(filter->Ident(), QStringLiteral("Другой"));
    EXPECT_TRUE(filter->Configured);
    EXPECT_EQ(dialogs.MessageTexts(), QStringList{QStringLiteral("Изменять \"Ident\" у активного фильтра запрещено")});

    filter->Configured = false;
    filter->SetIdent(QStringLiteral("Третий"));
    EXPECT_EQ(filter->Ident(), QStringLiteral("Третий")) << "a filter not configured lets it change";
    // dialogs is a local object, so the previous dialogs go back before it is destroyed.
    SetDialogs(previous);
}

} // namespace
