/*
 * Adds tab pages whose full title stands in bold on the page when the tab's caption is shorter.
 * The label's object name ties the two functions together: PageHeading finds the heading by it.
 */
#include "davoruz/core/gui/headedpage.h"

#include <QBoxLayout>
#include <QLabel>
#include <QTabWidget>

QWidget* AddHeadedPage(QTabWidget* pages, const QString& caption, const QString& title)
{
    auto* page = new QWidget(pages);
    auto* layout = new QVBoxLayout(page);
    const int tab = pages->addTab(page, caption);
    if (title == caption)
        return page;
    pages->setTabToolTip(tab, title);
    auto* heading = new QLabel(title, page);
    heading->setObjectName(QStringLiteral("PageHeading"));
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    // Off the page's edge, where a list below it may stand flush.
    heading->setIndent(4);
    layout->addWidget(heading);
    return page;
}

QString PageHeading(const QWidget* page)
{
    // Only direct children are searched, so the heading of a nested page is not taken for this
    // one's.
    const auto* heading =
        page ? page->findChild<QLabel*>(QStringLiteral("PageHeading"), Qt::FindDirectChildrenOnly) : nullptr;
    return heading ? heading->text() : QString();
}
