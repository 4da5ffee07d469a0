/*
 * Edits a document whose tasks are shown as a list on a tab page. The page form is created through
 * PageFormClass, and both SetupPageForm and BeginEdit give it the document key that new tasks will
 * carry. Deletion removes the tasks and the document in one transaction.
 */
#include "payroll/work/gui/formdocszdn.h"

#include "libmain/comp/listoperations.h"
#include "libmain/db/lwquery.h"
#include "libmain/records/fldrec.h"
#include "libmain/records/tablerec.h"
#include "payroll/core/zpcurrent.h"
#include "payroll/work/gui/gridzdn.h"
#include "payroll/work/inputdocs.h"

#include <QTabWidget>
#include <QVBoxLayout>

TFormDocsZdn::TFormDocsZdn(QWidget* parent) : TFormCustomDocs(parent)
{
    setObjectName(QStringLiteral("FormDocsZdn"));
    pages_ = new QTabWidget(Body());
    pages_->setObjectName(QStringLiteral("PageControl"));
    auto* sheet = new QWidget(pages_);
    sheet->setObjectName(QStringLiteral("tsZdn"));
    pages_->addTab(sheet, QStringLiteral("Задания"));
    static_cast<QVBoxLayout*>(Body()->layout())->addWidget(pages_, 1);
    SetPageControl(pages_);
    resize(700, 500);
}

// Null until the page has been created, so callers have to test the result.
TGridZdnByOrd* TFormDocsZdn::Tasks() const
{
    return qobject_cast<TGridZdnByOrd*>(ExistingPageForm(0));
}

TPageFormClass TFormDocsZdn::PageFormClass(int index) const
{
    if (index != 0)
        return nullptr;
    return [](QWidget* owner) -> QWidget* { return new TGridZdnByOrd(owner); };
}

void TFormDocsZdn::SetupPageForm(QWidget* form, int index, TTableRec* rec, int mode)
{
    // The tasks added from the list belong to this document.
    if (auto* list = qobject_cast<TGridZdnByOrd*>(form))
        list->NewOrdCode = DocId();
    TFormCustomDocs::SetupPageForm(form, index, rec, mode);
}

int TFormDocsZdn::BeginEdit(int mode, TTableRec* rec)
{
    const int result = TFormCustomDocs::BeginEdit(mode, rec);
    // This runs after the base call so that DocId() reads the record now being edited. A list that
    // already exists may still hold the key and rows of an earlier one, hence the new key first
    // and then the reopening.
    if (TGridZdnByOrd* list = Tasks()) {
        list->NewOrdCode = DocId();
        list->Reopen();
    }
    return result;
}

bool TFormDocsZdn::DeleteRec(TTableRec* rec)
{
    if (DocId() <= 0)
        return TFormCustomDocs::DeleteRec(rec);
    return DeleteWithTasks(rec, [this](TLwQuery& query) {
        // Place and month are read when the deletion runs, not when the card was opened.
        DeleteTaskDocTasks(query, DocId(), ZpCurrent().CurPlaceCode, ZpCurrent().CurCalcMY);
    });
}
