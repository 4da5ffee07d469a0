#pragma once

#include <QSet>

class QWizard;

// Titles every step of an order wizard "Шаг № n", n counting the steps in
// their order from 1 and skipping the pages the wizard leaves out (their
// titles are emptied). The wizards call it when they are made and whenever
// they leave pages out or take them back.
void NumberWizardSteps(QWizard& wizard, const QSet<int>& skippedPages = {});

// The look every order wizard shares: the classic style, no "Назад" on the
// first step, and the buttons "Назад", "Далее", "OK" and "Отказ" with their
// hints and the names the tests and the user settings know them by.
void SetUpOrderWizard(QWizard& wizard);

class QFormLayout;
class QWidget;
class QWizardPage;
class QKeyEvent;

// The order's own fields on a wizard's first step: "Приказ №", "от" and
// "Действует с" (required), "по" and "Комментарий"; the layout is returned
// for the rows a wizard adds.
QFormLayout* AddOrderFields(QWidget* page);

// A wizard step with its subtitle, named for the tests and settings.
QWizardPage* NewWizardPage(const QString& subtitle, const char* name);
// The last step of an order wizard: the subtitle and the text "lFinish".
QWizardPage* NewFinishPage(const QString& subtitle, const QString& text);

// Asks the clerk on the last step whether the order may be written; true
// on "Да".
bool ConfirmOrderEntry();
// F10 cancels an order wizard as "Отказ" does; true when the key was used.
bool CancelOnF10(QWizard& wizard, QKeyEvent* event);
