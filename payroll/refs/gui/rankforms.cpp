/*
 * Builds the rank card and the category card, each with one tab of links between the two books.
 * The shared base creates the tab and names the grid class for it; each card's SetupPageCard then
 * tells that grid which ends to link. The rank side gives a source table and a target book, the
 * category side gives two books.
 */
#include "payroll/refs/gui/rankforms.h"

#include "libmain/refs/customref.h"
#include "libmain/refs/reflist.h"
#include "payroll/refs/rankrefs.h"

#include <QBoxLayout>
#include <QTabWidget>

namespace {

// The book of the number in the card's own session.
TCustomRef* SessionBook(TCustomRef* own, int number)
{
    // A book that belongs to a list is looked up there, so both ends of a link come from one
    // session; otherwise the global lookup serves.
    if (own && own->List())
        return own->List()->RefByNumber(number);
    return RefByNumber(number);
}

} // namespace

QString TGridTTTUsrCode::GetOrderBy()
{
    return QStringLiteral("Prp.UsrCode");
}

TFormRefLinkPage::TFormRefLinkPage(const QString& pageCaption, QWidget* parent) : TFormRefUserCode(parent)
{
    pages_ = new QTabWidget(Body());
    pages_->setObjectName(QStringLiteral("Pages"));
    auto* sheet = new QWidget(pages_);
    sheet->setObjectName(QStringLiteral("PageLinks"));
    pages_->addTab(sheet, pageCaption);
    if (auto* body = qobject_cast<QBoxLayout*>(Body()->layout()))
        body->addWidget(pages_, 1);
    SetPageControl(pages_);
    pages_->setCurrentIndex(0);
}

TPageFormClass TFormRefLinkPage::PageFormClass(int index) const
{
    // Page 0 is the link page; other indexes are left to the base class.
    if (index != 0)
        return TFormRefUserCode::PageFormClass(index);
    return [](QWidget* owner) -> QWidget* { return new TGridTTTUsrCode(owner); };
}

TFormRank::TFormRank(QWidget* parent) : TFormRefLinkPage(QStringLiteral("Категории"), parent)
{
    setObjectName(QStringLiteral("FormRank"));
    SetBaseCaption(QStringLiteral("Звание"));
}

void TFormRank::SetupPageCard(QWidget* form, int index)
{
    TFormRefLinkPage::SetupPageCard(form, index);
    if (auto* page = qobject_cast<TGridTTTRef*>(form)) {
        // Without a record the table falls back to the common constant, so the page still has a
        // source.
        page->SrcTable = GetRec() ? GetRec()->TableName() : QString::fromLatin1(kRefWithCTable);
        page->DstRef = SessionBook(Book, kKatRefNumber);
    }
}

TFormKat::TFormKat(QWidget* parent) : TFormRefLinkPage(QStringLiteral("Звания"), parent)
{
    setObjectName(QStringLiteral("FormKat"));
    SetBaseCaption(QStringLiteral("Звание"));
}

void TFormKat::SetupPageCard(QWidget* form, int index)
{
    TFormRefLinkPage::SetupPageCard(form, index);
    if (auto* page = qobject_cast<TGridTTTRef*>(form)) {
        // The roles are reversed against TFormRank: the card's own book is the target here and the
        // ranks are the source.
        page->DstRef = Book;
        page->SrcRef = SessionBook(Book, kRankRefNumber);
    }
}
