#pragma once

#include <QString>

class QTabWidget;
class QWidget;

// A page of a window whose tab bar cannot show every page's whole title at
// once: its tab shows a short caption (the whole title as the tab's tip),
// and the page opens with its whole title as a heading. The page has a
// vertical layout holding the heading; what the page shows goes below it.
// A title equal to the caption needs no heading.
QWidget* AddHeadedPage(QTabWidget* pages, const QString& caption, const QString& title);

// The heading a page added above shows, or nothing.
QString PageHeading(const QWidget* page);
