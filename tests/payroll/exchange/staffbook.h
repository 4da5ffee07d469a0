#pragma once

// Staff workbooks of branch 100 made by our workbook writer, as tests need them.
#include "platform/xlsxbook.h"

#include <QList>
#include <QMap>
#include <QString>

// One person of a staff workbook: the cells by column number (A is 1).
using StaffRow = QMap<int, QString>;

// A staff workbook as the branch sends it: "CardNum" in A1, a person a row.
inline void WriteStaffBook(const QString& path, const QList<StaffRow>& rows,
                           const QString& a1 = QStringLiteral("CardNum"))
{
    TXlsxBook book(path);
    TXlsxSheet& sheet = book.AddSheet(QStringLiteral("Работники"));
    sheet.WriteText(0, 0, a1);
    for (int r = 0; r < rows.size(); ++r)
        for (auto it = rows[r].begin(); it != rows[r].end(); ++it)
            sheet.WriteText(r + 1, it.key() - 1, it.value());
    book.Close();
}

// A person of the branch: card, personnel number, dates, name, post,
// subdivision, address and the organisation.
inline StaffRow StaffPerson(const QString& card, const QString& tabNum, const QString& family, const QString& name,
                            const QString& firm = QStringLiteral("DARU Филиал"))
{
    return {{1, card},
            {2, tabNum},
            {4, QStringLiteral("5.3.10")},
            {7, QStringLiteral("М")},
            {8, family},
            {9, name},
            {10, QStringLiteral("Петрович")},
            {11, QStringLiteral("7")},
            {12, QStringLiteral("02.01.2011")},
            {13, QStringLiteral("012а")},
            {21, QStringLiteral("21")},
            {22, QStringLiteral("45 01 123456")},
            {25, QStringLiteral("05.03.1980")},
            {27, QStringLiteral("Но")},
            {36, QStringLiteral("г.Город, Дом № 15/2")},
            {52, QStringLiteral("Банк филиала")},
            {53, QStringLiteral("Инспектор")},
            {54, QStringLiteral("Охрана")},
            {55, firm}};
}
