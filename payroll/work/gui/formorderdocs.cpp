/*
 * Adds two pages to the document card, the values set by an order and its tasks, and decides what
 * may be edited on them. The order's Kind drives these choices: it limits the page actions and
 * picks the page shown first. The start date is locked separately, by counting the order's stored
 * values whenever the mode or the posted state is applied.
 */
#include "payroll/work/gui/formorderdocs.h"

#include "libmain/comp/dateedit.h"
#include "libmain/comp/listoperations.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/runquery.h"
#include "libmain/records/fldrec.h"
#include "libmain/records/tablerec.h"
#include "libmain/util/sqltext.h"
#include "payroll/work/gui/gridvalprz.h"
#include "payroll/work/gui/gridzdn.h"
#include "payroll/work/orderdocs.h"

#include <QFormLayout>
#include <QTabWidget>

TFormOrderDocs::TFormOrderDocs(QWidget* parent) : TFormDocs(parent)
{
    setObjectName(QStringLiteral("FormOrderDocs"));
    auto* pages = new QTabWidget(Body());
    pages->setObjectName(QStringLiteral("PageControl"));
    pages->addTab(new QWidget(pages), QStringLiteral("Доп.характеристики"));
    pages->addTab(new QWidget(pages), QStringLiteral("Задания"));
    // Pages are addressed by the numbers of the Page enum, so the tabs must be added in the enum's
    // order.
    for (int i = 0; i < PageTotal; ++i)
        pages->widget(i)->setObjectName(QStringLiteral("Sheet%1").arg(i));
    if (auto* form = qobject_cast<QFormLayout*>(Body()->layout()))
        form->addRow(pages);
    SetPageControl(pages);
    resize(width(), height() + 150);
}

// Gives 0 when there is no record or no Kind field yet, so callers need no test of their own.
int TFormOrderDocs::OrderKind() const
{
    const TTableRec* rec = GetRec();
    const TFldRec* kind = rec ? rec->FindField(QStringLiteral("Kind")) : nullptr;
    return kind ? kind->GetAsInteger() : 0;
}

TPageFormClass TFormOrderDocs::PageFormClass(int index) const
{
    if (index == PagePrz)
        return [](QWidget* owner) -> QWidget* { return new TGridValPrzByDoc(owner); };
    if (index == PageZdn)
        return [](QWidget* owner) -> QWidget* { return new TGridZdnByOrd(owner); };
    return nullptr;
}

// Both pages hang on the order's own key.
QString TFormOrderDocs::PageKeyField(int index) const
{
    Q_UNUSED(index);
    return QStringLiteral("ID");
}

// The base fills ops first and this override only takes actions away. For a change of
// characteristics the first page keeps what the base allowed, while the tasks page loses adding,
// changing, deleting and copying.
bool TFormOrderDocs::GetPageActions(QWidget* form, int index, TActionSet& ops, TTableRec* rec, int mode)
{
    const bool edit = TFormDocs::GetPageActions(form, index, ops, rec, mode);
    // An order's tasks are made by its wizard; only a change of
    // characteristics has its values edited on the card.
    if (index == PageZdn || OrderKind() != kDocChangeChar)
        for (int op : {kOpAdd, kOpChange, kOpDelete, kOpCopy})
            ops.reset(op);
    return edit;
}

// The order's key is handed to the task grid before the base sets the page up; without a record it
// is 0.
void TFormOrderDocs::SetupPageForm(QWidget* form, int index, TTableRec* rec, int mode)
{
    if (auto* tasks = qobject_cast<TGridZdnByOrd*>(form)) {
        const TFldRec* id = rec ? rec->FindField(QStringLiteral("ID")) : nullptr;
        tasks->NewOrdCode = id ? id->GetAsInteger() : 0;
    }
    TFormDocs::SetupPageForm(form, index, rec, mode);
}

void TFormOrderDocs::AfterRecAssigned()
{
    TFormDocs::AfterRecAssigned();
    if (OrderKind() == kDocChangeChar)
        PageControl()->setCurrentIndex(PagePrz);
}

// The lock comes after the base has set the controls, so that it has the last word on the date.
void TFormOrderDocs::ApplyModeToControls()
{
    TFormDocs::ApplyModeToControls();
    UpdateDateLock();
}

void TFormOrderDocs::SetPosted(bool on)
{
    TFormDocs::SetPosted(on);
    UpdateDateLock();
}

// Outside the edit modes, or without the date control or the ID field, the control stays as the
// base left it.
void TFormOrderDocs::UpdateDateLock()
{
    auto* begDate = findChild<TDateEdit*>(QStringLiteral("eBegDate"));
    TTableRec* rec = GetRec();
    const TFldRec* id = rec ? rec->FindField(QStringLiteral("ID")) : nullptr;
    if (!begDate || !id || !InModeSet(Mode(), TModeSet::Edit))
        return;
    TLwQuery query(rec->DatabaseName());
    query.SetSql({QStringLiteral("SELECT COUNT(*) FROM ZpValPrz WHERE OrdCode=") + SqlInt(id->GetAsInteger())});
    // A count that cannot be read leaves the date open; otherwise it is open only at zero values.
    const bool free = !TryRunQuery(&query, true) || query.Field(0).AsInteger() == 0;
    EnableControl(begDate, free);
}
