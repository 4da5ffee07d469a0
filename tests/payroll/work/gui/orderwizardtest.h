#pragma once

#include "libmain/data/dataset.h"
#include "payroll/work/gui/formadddoc.h"
#include "payroll/work/gui/griddocs.h"
#include "tests/libmain/forms/modaldriver.h"
#include "tests/libmain/forms/programwindows.h"
#include "tests/payroll/work/gui/wizardplay.h"
#include "tests/payroll/work/hiringdata.h"

#include <QApplication>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolBar>
#include <QWizard>

#include <functional>
#include <memory>
#include <optional>

// The clerk of place 1 (hiringdata.h) opens "Добавить приказ" for a card,
// chooses the order kind Kind (or what chooseKind does) and "Выполнить",
// and plays the wizard Wizard it opens as play says. Both dialogs are
// modal: the test plays them as they come.
template <class Wizard, int Kind>
class OrderWizardTest : public HiringDataTest {
protected:
    void SetUp() override
    {
        HiringDataTest::SetUp();
        driver = std::make_unique<ModalDriver>([this](QDialog& dialog) {
            opened.append(dialog.objectName());
            if (dialog.objectName() == QStringLiteral("FormAddDoc")) {
                EXPECT_NE(dynamic_cast<TFormAddDoc*>(&dialog), nullptr);
                addDoc = &dialog;
                if (chooseKind)
                    chooseKind();
                else
                    Choose(Kind);
                addDoc = nullptr;
            } else if (std::optional<QString> text = ReadProgramWindow(dialog)) {
                // The window of a failed statement the clerk reads and closes.
                programTexts << *text;
            } else if (auto* step = qobject_cast<Wizard*>(&dialog)) {
                wizard = step;
                if (play)
                    play();
                wizard = nullptr;
            } else if (other) {
                other(dialog);
            }
            if (dialog.isVisible() && dialog.result() == 0)
                dialog.reject();
        });
    }
    void TearDown() override
    {
        driver.reset();
        HiringDataTest::TearDown();
    }
    template <class T>
    T* Find(QWidget* root, const QString& name)
    {
        T* w = root->findChild<T*>(name);
        EXPECT_NE(w, nullptr) << name.toStdString();
        return w;
    }
    void Click(QWidget* w)
    {
        if (!w)
            return;
        QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(8, w->height() / 2));
        QApplication::processEvents();
    }
    // "Добавить приказ": the kind's radio button, then "Выполнить".
    void Choose(int kind)
    {
        Click(Find<QRadioButton>(addDoc, QStringLiteral("rbKind") + QString::number(kind)));
        Click(Find<QPushButton>(addDoc, QStringLiteral("btnRun")));
    }
    void Type(const char* name, const QString& text) { TypeInto(wizard, name, text); }
    void Press(QWizard::WizardButton which) { PressWizardButton(wizard, which); }
    // "Далее" up to the last step, noting the subtitles of the steps passed;
    // stops where a step keeps the clerk.
    void GoToTheEnd()
    {
        while (wizard->currentId() != Wizard::StepFinish) {
            const int was = wizard->currentId();
            Press(QWizard::NextButton);
            if (wizard->currentId() == was)
                return;
            passed << wizard->currentPage()->subTitle();
        }
    }
    // "OK" on the last step, and "Да" to the question.
    void Finish()
    {
        dialogs_.AnswerMessage(mrYes);
        Press(QWizard::FinishButton);
    }
    // Runs "Добавить приказ" for the card.
    bool AddOrder(int empKey, bool admittance = false)
    {
        key = empKey;
        return ShowAddOrderDialog(key, admittance);
    }
    // "Пошаговый ввод" of the orders list of the kind: plays the wizard and
    // answers how many orders the list shows after.
    int StepInput()
    {
        TGridDocs list;
        list.IsChild = true;
        list.SetKind(Kind);
        list.Execute();
        list.show();
        QApplication::processEvents();
        QWidget* tool = list.ButtonBar()->widgetForAction(list.BtnStep());
        EXPECT_TRUE(tool && tool->isVisible());
        if (!tool)
            return -1;
        QTest::mouseClick(tool, Qt::LeftButton);
        QApplication::processEvents();
        return list.GetDataSet()->RowCount();
    }
    // Whether a message shown so far holds the text.
    bool Told(const QString& text)
    {
        for (const QString& message : dialogs_.MessageTexts() + programTexts)
            if (message.contains(text))
                return true;
        return false;
    }

    std::unique_ptr<ModalDriver> driver;
    // What the framework's windows showed the clerk (ReadProgramWindow).
    QStringList programTexts;
    QDialog* addDoc = nullptr;
    Wizard* wizard = nullptr;
    std::function<void()> chooseKind;
    std::function<void()> play;
    // Plays any other dialog that opens.
    std::function<void(QDialog&)> other;
    QStringList opened;
    QStringList passed;
    int key = 0;
};
