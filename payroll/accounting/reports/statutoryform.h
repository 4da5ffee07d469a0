#pragma once

#include "libmain/print/engine/printpanel.h"
#include <QVariant>

#include <QList>
#include <QString>

// What the statutory registers of the accounting print alike: the framed
// column of codes at the right of the title ("КОДЫ" over "Форма по ОКУД",
// "Дата", "по ОКПО", ...), the current firm's name and Okpo, amounts as
// accountants read them.

struct TStatutoryCode {
    QString Caption;
    QString Value;
};
// The column of codes with its head "КОДЫ" at (x, y) of the panel: the
// captions right-aligned left of the framed cells (width cellWidth); the
// labels of the values in rows order.
QList<TprLabel*> AddCodesBox(TPrintPanel* panel, int x, int y, int captionWidth, int cellWidth,
                             const QList<TStatutoryCode>& rows);

// The current firm of the workstation (the firm book's row); empty texts
// when there is none or it is not found.
struct TStatutoryFirm {
    QString Name;
    QString Okpo;
};
TStatutoryFirm CurrentStatutoryFirm();

// "1 234 567,89"; zero and no amount give an empty text.
QString RegisterMoneyText(const QVariant& amount);

class TLwDataSet;

// A column of a register's table: under its group's caption (empty: the
// caption takes both header rows), the field printed as the dataset shows
// it, or as an amount.
struct TRegisterColumn {
    QString Group;
    QString Caption;
    QString Field;
    int Width = 60;
    bool Money = false;
};
// The table's header into the page header band and one cell per column
// into the detail band, reading the current row of *rows when printed.
void AddRegisterTable(TPrintPanel* header, TPrintPanel* detail, TLwDataSet* const* rows,
                      const QList<TRegisterColumn>& columns, int detailHeight);
