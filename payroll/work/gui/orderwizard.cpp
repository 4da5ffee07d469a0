/*
 * Drives a wizard that passes over skipped pages and writes its order at the end. Finishing
 * confirms, calls WriteOrder, then OrderWritten, and closes last, so an exception from WriteOrder
 * leaves the pages open.
 */
#include "payroll/work/gui/orderwizard.h"

#include "libmain/db/runquery.h"
#include "payroll/work/gui/wizardsteps.h"
#include "platform/exception.h"

#include <QKeyEvent>

TOrderWizard::TOrderWizard(QWidget* parent) : QWizard(parent)
{
    SetUpOrderWizard(*this);
    setOption(QWizard::NoDefaultButton, true);
}

int TOrderWizard::nextId() const
{
    const QList<int> ids = pageIds();
    // With pages 0, 1, 2 and page 1 skipped, 0 leads to 2.
    for (int i = int(ids.indexOf(currentId())) + 1; i < ids.size(); ++i)
        if (!SkipsPage(ids.at(i)))
            return ids.at(i);
    return -1;
}

void TOrderWizard::accept()
{
    if (!ConfirmOrderEntry())
        return;
    try {
        WriteOrder();
    } catch (const EAbort&) {
        return;
    } catch (const std::exception& e) {
        ShowQueryError(e);
        return;
    }
    OrderWritten();
    QWizard::accept();
}

void TOrderWizard::keyPressEvent(QKeyEvent* event)
{
    if (!CancelOnF10(*this, event))
        QWizard::keyPressEvent(event);
}
