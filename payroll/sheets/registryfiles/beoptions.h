#pragma once

#include "platform/currency.h"

#include <QList>
#include <QPair>
#include <QString>

// A sum with two decimals, rounded to the kopeck (halves away from zero),
// point as the decimal separator and, when thousands is not empty, that
// separator between the groups of the last nine integer digits.
QString FormatSum2(Currency value, QChar point, const QString& thousands = QString());
// A sum with up to three decimals, trailing zeros and a bare point dropped
// ("1500", "250.5"), rounded halves away from zero.
QString FormatSum3(Currency value);

// What the editor lets a column have: a width of 0..999 (at least 1 when the
// column is written) and a start of 0..9999. Stored options outside these
// are refused when loaded: a width of two billion would pad every line of
// the file to gigabytes.
constexpr int kBEMaxWidth = 999;
constexpr int kBEMaxStart = 9999;

// One column of the fixed-width registry file: where it starts (1-based,
// 0 = right after what comes before), how wide its value is padded, its
// place in the line (0 first) and whether it is written. Required columns
// cannot be hidden; right-aligned values are padded on the left.
struct TBEColumn {
    bool operator==(const TBEColumn&) const = default;
    QString Name;
    QString Caption;
    int Start = 0;
    int Width = 0;
    int Order = 0;
    bool Required = false;
    bool Visible = false;
    bool RightAligned = false;
};

// The layout of the fixed-width registry file, shared by every workstation
// and kept in ZpIniFile: sections "BEOptions" (separators, total line),
// "BEColumns" (one "visible;width;start;order" value per column) and
// "BETitStr" (the title lines in order). Nothing caches them: every save and
// every opening of the editor loads them afresh.
class TBEOptions {
public:
    // The defaults a database without stored options gets.
    TBEOptions();

    QList<TBEColumn> Columns;
    // The title lines in order: (line text, value).
    QList<QPair<QString, QString>> TitleLines;
    QString DecimalSeparator = QStringLiteral(".");
    QString ThousandSeparator;
    QString DefaultFolder; // kept as stored, not used
    QString TotalStr;
    bool TotalProp = false;

    // Reads the three sections of the current database. Throws Exception
    // when a stored width, start or order is not a whole number or lies
    // outside what the editor allows, a separator is longer than one
    // character, or the database cannot be read.
    void Load();
    // Writes the three sections in one transaction; throws Exception when
    // the database refuses (nothing is changed then).
    void Save() const;
    // Save for an editor that loaded `loaded`: refused (false, nothing
    // written) when the stored options are no longer what it loaded,
    // because another user saved meanwhile. Two such saves are serialised.
    bool SaveOver(const TBEOptions& loaded) const;
    bool operator==(const TBEOptions& other) const;

    // The column value of a stored entry "true;33;17;2" applied to column:
    // only the exact word "true" makes it visible; the width, then start and
    // order when present. Throws Exception for an item that is not a whole
    // number, a width outside 0..kBEMaxWidth, a start outside
    // 0..kBEMaxStart or a negative order, naming the column.
    static void ApplyStoredColumn(TBEColumn& column, const QString& value);
    static QString StoredColumn(const TBEColumn& column);

    // The sum with two decimals under the decimal separator (its first
    // character) and, when a thousands separator is set, that separator
    // between the groups of the last nine integer digits (the picture
    // "###T###T##0.00"; digits beyond it are written whole in front).
    // Rounded to the kopeck, halves away from zero.
    QString FormatSum(Currency value) const;
    // The number a written sum stands for: blanks around it and every
    // thousands separator removed, the decimal separator read as the
    // point. Throws Exception when the rest is not a number.
    Currency ParseSum(const QString& text) const;

    // The column with that order; nullptr when none has it.
    const TBEColumn* ColumnByOrder(int order) const;
    // The list index of the column name (without case); -1 when absent.
    int IndexOf(const QString& name) const;
    int ColumnCount() const { return static_cast<int>(Columns.size()); }
    TBEColumn& Column(const QString& name);
    // The visible columns in their order.
    QList<TBEColumn> OrderedVisibleColumns() const;

    // The fixed layout of the Moscow bank's file over these options: no title
    // lines; FIO 1/48, Account 49/30, BankSum 79/20, in that order, then the
    // running number and the personnel number hidden.
    void ApplyMoscowLayout();
};
