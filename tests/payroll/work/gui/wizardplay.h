#pragma once

#include "tests/support/typetext.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QWizard>

#include <gtest/gtest.h>

// Types into the line editor named name under root as a user would (the old
// text selected and deleted first) and leaves it with Tab.
inline void TypeInto(QWidget* root, const char* name, const QString& text)
{
    auto* edit = root->findChild<QLineEdit*>(QString::fromLatin1(name));
    EXPECT_NE(edit, nullptr) << name;
    if (!edit)
        return;
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(edit, Qt::Key_Delete);
    edit->setCursorPosition(0);
    TypeText(edit, text);
    QTest::keyClick(edit, Qt::Key_Tab);
    QApplication::processEvents();
}

// Clicks one of the wizard's buttons.
inline void PressWizardButton(QWizard* wizard, QWizard::WizardButton which)
{
    QTest::mouseClick(wizard->button(which), Qt::LeftButton);
    QApplication::processEvents();
}
