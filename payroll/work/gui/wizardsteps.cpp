#include "payroll/work/gui/wizardsteps.h"

#include <QWizard>
#include <QWizardPage>

void NumberWizardSteps(QWizard& wizard, const QSet<int>& skippedPages)
{
    int step = 0;
    for (int id : wizard.pageIds()) {
        QWizardPage* page = wizard.page(id);
        if (skippedPages.contains(id)) {
            page->setTitle(QString());
            continue;
        }
        page->setTitle(QStringLiteral("Шаг № ") + QString::number(++step));
    }
}
