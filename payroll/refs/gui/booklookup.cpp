/*
 * Lays out one dialog row for choosing a book entry and ties the editor to the label that shows
 * the entry's name.
 */
#include "payroll/refs/gui/booklookup.h"

#include "libmain/comp/lwfldreflookup.h"

#include <QGridLayout>
#include <QLabel>

TLwFldRefLookup* AddBookLookup(QWidget& dialog, QGridLayout& grid, int& row, const char* name, const QString& caption,
                               const char* field, int book, bool required)
{
    grid.addWidget(new QLabel(caption, &dialog), row, 0);
    auto* edit = new TLwFldRefLookup(&dialog);
    edit->setObjectName(QLatin1String(name));
    edit->SetFieldName(QString::fromLatin1(field));
    edit->SetSysNo(book);
    edit->Required = required;
    auto* display = new QLabel(&dialog);
    display->setObjectName(QLatin1String(name) + QStringLiteral("Name"));
    display->setMinimumWidth(200);
    edit->SetDisplayControl(display);
    grid.addWidget(edit, row, 1);
    // The row number advances only at its last use, so the three widgets share a row and the
    // caller's next look-up lands below.
    grid.addWidget(display, row++, 2);
    return edit;
}
