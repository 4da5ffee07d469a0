/*
 * Provides Qt controls that also implement the editor interfaces and answer from public fields, so
 * a test sets a field and then runs the code that asks the editor. The label pointers are plain
 * references to widgets owned elsewhere and start as null.
 */
#pragma once

#include "libmain/comp/fieldeditors.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

// Stand-ins for the framework's field editors: ordinary controls that carry
// the editor interfaces the validators look for.

class FakeFieldEdit : public QLineEdit, public ILwEditCustom {
public:
    using QLineEdit::QLineEdit;
    QWidget* LabelControl() const override { return label; }
    QLabel* label = nullptr;
};

class FakeMemoEdit : public QPlainTextEdit, public IFldMemoEdit {
public:
    using QPlainTextEdit::QPlainTextEdit;
    QWidget* LabelControl() const override { return nullptr; }
    bool RemoveHard() const override { return removeHard; }
    bool removeHard = false;
};

class FakeDateEdit : public QLineEdit, public IDateEdit {
public:
    using QLineEdit::QLineEdit;
    QWidget* LabelControl() const override { return label; }
    TDateTime Date() const override { return date; }
    bool IsDateRequired() const override { return required; }
    QLabel* label = nullptr;
    TDateTime date;
    bool required = false;
};

class FakeRefLook : public QLineEdit, public ICustomRefLook {
public:
    using QLineEdit::QLineEdit;
    QWidget* LabelControl() const override { return nullptr; }
    // Counts the call and answers with accept, so a test can tell whether the check was made and
    // see what a refusal leads to.
    bool DoCheck() override
    {
        ++checks;
        return accept;
    }
    bool accept = true;
    int checks = 0;
};
