/*
 * Shows a railway's card with a tab that lists and edits the departments of that railway.
 * TFormRWay supplies the grid class for the tab and gives the grid the departments book found in
 * the same list of books as its own. The grid takes its records and card from that book, and its
 * master value is the railway: it filters the query and is written into new departments.
 */
#include "libmain/books/gui/railwindows.h"

#include "libmain/books/railrefs.h"
#include "libmain/comp/listoperations.h"
#include "libmain/db/lwquery.h"
#include "libmain/records/fldrec.h"
#include "libmain/records/tablerec.h"
#include "libmain/refs/customref.h"
#include "libmain/refs/gui/refwindows.h"
#include "libmain/refs/reflist.h"
#include "libmain/util/sqltext.h"

#include <QBoxLayout>
#include <QTabWidget>

TGridRWDep_::TGridRWDep_(QWidget* parent) : TGridTools(parent)
{
    setObjectName(QStringLiteral("GridRWDep_"));
    setWindowTitle(QStringLiteral("Отделения"));
    DefaultOrderBy = QStringLiteral("Name");
    SetKeyFieldName(QStringLiteral("ID"));
    TActionSet ops;
    for (int op : {kOpAdd, kOpChange, kOpDelete, kOpView, kOpSort})
        ops.set(op);
    SetRights(ops);
}

// Keeps a plain pointer, so the book must outlive the grid. Null is accepted: the grid then
// creates no records and uses the inherited card class.
void TGridRWDep_::SetBook(TCustomRef* departments)
{
    departments_ = departments;
    if (departments)
        qSelect()->SetDatabaseName(departments->GetDatabaseName());
}

// The record made by the book passes to the caller, who must delete it; the unique_ptr sees to
// that.
std::unique_ptr<TTableRec> TGridRWDep_::CreateDataRecord()
{
    return departments_ ? std::unique_ptr<TTableRec>(departments_->CreateRec()) : nullptr;
}

TCardClass TGridRWDep_::GetCardClass(int code) const
{
    const TRefCardMaker maker = departments_ ? RefCardClass(departments_->GetCardFormClass()) : TRefCardMaker();
    if (!maker)
        return TGridTools::GetCardClass(code);
    // The maker is captured by value because the returned function is called after this one has
    // ended.
    return [maker](QWidget* owner) -> QDialog* { return maker(owner); };
}

void TGridRWDep_::InitCardForm(int code, QDialog* card)
{
    TGridTools::InitCardForm(code, card);
    // The card may come from the inherited class, so it gets the book only if it really is a
    // TFormRef.
    if (auto* ref = qobject_cast<TFormRef*>(card))
        ref->SetRef(departments_);
}

void TGridRWDep_::BeforeOperation(int& code, QVariant& key)
{
    TGridTools::BeforeOperation(code, key);
    // The inherited method receives code by reference and may change it, so the test comes after
    // that call.
    if (code != kOpAdd && code != kOpCopy)
        return;
    if (TTableRec* rec = DataRec())
        if (TFldRec* railway = rec->FindField(QStringLiteral("RWCode")))
            railway->SetAsInteger(GetMasterValue().toInt());
}

void TGridRWDep_::PrepareQuery()
{
    TGridTools::PrepareQuery();
    // ID is selected although no column shows it, because it is the key field. COALESCE makes a
    // NULL Del count as 0; a plain Del=0 would lose those rows. A master value that is no number
    // gives RWCode=0.
    QStringList lines{QStringLiteral("SELECT"), QStringLiteral("ID,Shifr,Name"), QStringLiteral("FROM RefRWDep"),
                      QStringLiteral("WHERE RWCode=") + SqlInt(GetMasterValue().toInt()),
                      QStringLiteral("AND COALESCE(Del,0)=0")};
    const QString order = GetOrderByClause();
    if (!order.isEmpty())
        lines.append(order);
    qSelect()->SetSql(lines);
}

void TGridRWDep_::GetColumnDefs(QStringList& lines)
{
    lines = {QStringLiteral("Шифр;Shifr;8"), QStringLiteral("Наименование;Name;30")};
}

TFormRWay::TFormRWay(QWidget* parent) : TFormBookExtras(QStringLiteral("FormRWay"), parent)
{
    AddEdit("ECode", QStringLiteral("Код"), QStringLiteral("Code"));
    pages_ = new QTabWidget(Body());
    pages_->setObjectName(QStringLiteral("Pages"));
    auto* sheet = new QWidget(pages_);
    sheet->setObjectName(QStringLiteral("TabDeps"));
    pages_->addTab(sheet, QStringLiteral("Отделения"));
    // The tabs join the card's layout only if it is a box layout; the stretch lets them take the
    // spare height.
    if (auto* body = qobject_cast<QBoxLayout*>(Body()->layout()))
        body->addWidget(pages_, 1);
    SetPageControl(pages_);
    pages_->setCurrentIndex(0);
    resize(480, 420);
}

TPageFormClass TFormRWay::PageFormClass(int index) const
{
    // Only the first tab is handled here, so one added before it would shift the index and get the
    // wrong form.
    if (index != 0)
        return TFormBookExtras::PageFormClass(index);
    return [](QWidget* owner) -> QWidget* { return new TGridRWDep_(owner); };
}

void TFormRWay::SetupPageCard(QWidget* form, int index)
{
    TFormBookExtras::SetupPageCard(form, index);
    // The departments book is looked up through the list that holds the railway book. If either is
    // missing the grid gets null, which SetBook accepts.
    if (auto* page = qobject_cast<TGridRWDep_*>(form))
        page->SetBook(Book && Book->List() ? Book->List()->RefByNumber(kRailDepRefNumber) : nullptr);
}
