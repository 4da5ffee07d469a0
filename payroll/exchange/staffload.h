#pragma once

#include "platform/datetime.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>

#include <functional>

// The branch that sends its staff as a workbook instead of an exchange file.
inline constexpr int kUvoCou = 100;

// What the staff load takes from the organisation's settings (section
// "ЗагрузкаУВО" of ZpIniFile) instead of fixed values; every entry has a
// default that fits any organisation.
struct TUvoLoadSettings {
    // Rows whose organisation (column BC) does not begin with it are left
    // out; empty keeps every row.
    QString FirmPrefix;
    // Region abbreviations of the sheet and the codes they stand for.
    QList<QPair<QString, QString>> Regions;
    QString BankShifr;
    QString PlaceShifr = QStringLiteral("100");
    QString PlaceName = QStringLiteral("Сотрудники филиала");
    QString BudgetShifr = QStringLiteral("001");
    QString BudgetName = QStringLiteral("Бюджет");
    // The first day of the branch's month (the place's month, the tax
    // cards' year); zero: the current month.
    TDateTime Month;

    // The settings as stored, defaults for what is not. The entries:
    // "ПрефиксОрганизации", "КодыРегионов" ("Но=54;Ал=22"), "ШифрБанка",
    // "ШифрМеста", "НаименованиеМеста", "ШифрБюджета", "НаименованиеБюджета",
    // "МесяцЗагрузки" (dd.mm.yyyy).
    static TUvoLoadSettings Read();
    // The month to load into: Month, or the first day of today's month.
    TDateTime LoadMonth() const;
};

inline constexpr char16_t kUvoSettingsSection[] = u"ЗагрузкаУВО";

// Cell conversions of the staff workbook. CellInt: the whole number of the
// text, 0 for an empty text; anything else throws Exception "Недопустимое
// число: " and the text, never read as 0.
int CellInt(const QString& text);
// The digits of the text as a number ("012а" → 12; an empty text → 0); a
// text without a digit throws as CellInt does.
int CellDigitsInt(const QString& text);
// A date written day first, "d.m.y" (a year of one or two digits is in this
// century): 5.3.10 and 05.03.2010 are 5 March 2010. An empty text gives the
// zero date, or the error "Отсутствует дата" when emptyIsError. Anything
// else throws Exception "Недопустимая дата: " and the text.
TDateTime ParseCellDate(const QString& text, bool emptyIsError = false);

inline constexpr char16_t kUvoNotAList[] = u"Файл не является списком работников";
inline constexpr char16_t kUvoAlreadyLoaded[] = u"Для УВО картотека уже загружена";

// The load of the branch's staff workbook (A1 of the first sheet "CardNum",
// one person a row from row 2, columns A..BC) into the staging tables of
// the branch: its employees, staff entries, subdivisions, posts and tax
// cards, with one calendar, bank, place, budget and document type; then the
// entries that match central ones unambiguously get their counterpart, and
// the missing banks, places, posts and staff entries are created centrally.
//
// The whole workbook is read and checked before anything is written; the
// load is then one transaction on a working table of the session, so a
// failure anywhere leaves the database as it was, and only one exchange
// operation runs at a time (a second is refused with the holder's name).
class TUvoLoad {
public:
    // Before each row of the sheet is read: the row and the last row;
    // false stops the load and nothing is written.
    std::function<bool(int row, int last)> OnRow;

    // Reads the workbook. False when A1 of its first sheet is not
    // "CardNum" (Message() says so); throws Exception naming the file and
    // the place for a file that cannot be read or a cell that is not what
    // its column needs (a date, a text too long).
    bool Open(const QString& path);
    // The load of what Open read. False, with Message(), when the branch's
    // staff already has correspondences, the sheet holds no row, or OnRow
    // stopped it. Throws the database's error for a failed statement and
    // Exception when another exchange operation runs.
    bool Run();

    const QString& Message() const { return message_; }
    // Rows read from the sheet.
    int RowCount() const { return int(rows_.size()); }

private:
    QString path_;
    QString message_;
    QList<QVariantList> rows_;
};
