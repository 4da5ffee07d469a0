#pragma once

#include "libmain/forms/lwformlist.h"

#include <QCloseEvent>
#include <QDialog>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

// Small windows of distinct classes for the window-list tests.
namespace testwindows {

class TListForm : public QWidget {
    Q_OBJECT
public:
    explicit TListForm(QWidget* parent = nullptr) : QWidget(parent) {}
};

class TOtherForm : public QWidget {
    Q_OBJECT
public:
    explicit TOtherForm(QWidget* parent = nullptr) : QWidget(parent) {}
};

// A card whose user may keep it open: with Refuse set it ignores every close,
// as a card does when its user cancels the question whether to save.
class TCardForm : public QDialog {
    Q_OBJECT
public:
    explicit TCardForm(QWidget* parent = nullptr) : QDialog(parent) {}

    bool Refuse = false;
    int CloseAsked = 0;

protected:
    void closeEvent(QCloseEvent* event) override
    {
        ++CloseAsked;
        if (Refuse)
            event->ignore();
        else
            QDialog::closeEvent(event);
    }
};

// Windows made through the list are owned by `holder`, so every test ends
// with them destroyed and the list empty again. A shown plain window stands
// for the main window.
class WindowListTest : public ::testing::Test {
protected:
    TLwFormList& list = *GetFormList();
    std::unique_ptr<QWidget> holder = std::make_unique<QWidget>();
    std::unique_ptr<QWidget> mainForm = std::make_unique<QWidget>();

    void SetUp() override
    {
        ASSERT_EQ(list.GetCount(), 0);
        mainForm->setWindowTitle(QStringLiteral("Главное окно"));
        mainForm->show();
        SetApplicationMainForm(mainForm.get());
    }
    void TearDown() override
    {
        holder.reset();
        mainForm.reset();
        SetApplicationMainForm(nullptr);
        EXPECT_EQ(list.GetCount(), 0);
    }

    template <class T>
    T* Open(QWidget* ownerForm, int key = 0, bool newInstance = false, bool* created = nullptr)
    {
        T* form = nullptr;
        bool made = list.FindOrCreateForm(holder.get(), key, ownerForm, newInstance, form);
        if (created)
            *created = made;
        return form;
    }
    // A new window opened from ownerForm and shown, as a list window does.
    template <class T>
    T* Show(QWidget* ownerForm, const QString& caption = QString())
    {
        T* form = Open<T>(ownerForm, 0, true);
        form->setWindowTitle(caption);
        form->show();
        return form;
    }
};

} // namespace testwindows
