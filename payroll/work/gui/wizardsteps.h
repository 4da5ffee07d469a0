#pragma once

#include <QSet>

class QWizard;

// Titles every step of an order wizard "Шаг № n", n counting the steps in
// their order from 1 and skipping the pages the wizard leaves out (their
// titles are emptied). The wizards call it when they are made and whenever
// they leave pages out or take them back.
void NumberWizardSteps(QWizard& wizard, const QSet<int>& skippedPages = {});
