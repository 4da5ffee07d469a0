/*
 * Validates an insurance number by its check digits and tests a house number against a
 * comma-separated list of numbers and ranges. Both tests depend on their arguments alone. The list
 * test hands its ranges to InRange, which relies on ReadBound to tell a number from other text.
 */
#include "libmain/util/snilscheck.h"

#include <QStringList>

namespace {

// On failure toInt leaves 0 in value, so the caller must put its own sentinel back, as InRange
// does.
bool ReadBound(const QString& text, int& value)
{
    bool ok = false;
    value = text.trimmed().toInt(&ok);
    return ok;
}

// The bounds of "a-b"; a missing or unreadable bound makes the range empty.
bool InRange(const QStringList& parts, int number)
{
    int low = 9999999;
    int high = -1;
    if (!parts.isEmpty() && !ReadBound(parts.at(0), low))
        low = 9999999;
    if (parts.size() < 2 || !ReadBound(parts.at(1), high))
        high = -1;
    return number >= low && number <= high;
}

} // namespace

bool CheckSnils(const QString& number, bool whenEmpty)
{
    const QString text = number.trimmed();
    if (text.isEmpty())
        return whenEmpty;
    // The exact length keeps every index used below inside the text.
    if (text.size() != 14 || text.at(3) != u'-' || text.at(7) != u'-' || text.at(11) != u' ')
        return false;
    int sum = 0;
    int weight = 9;
    for (int start : {0, 4, 8})
        for (int i = start; i < start + 3; ++i) {
            if (!text.at(i).isDigit() || text.at(i).unicode() > '9')
                return false;
            // For "112-233-445 95" the sum is 9+8+14+12+15+12+12+8+5 = 95, and 95 % 101 matches
            // the tail.
            sum += (text.at(i).unicode() - '0') * weight--;
        }
    int check = sum % 101;
    if (check == 100)
        check = 0;
    bool ok = false;
    const QString tail = text.mid(12, 2);
    for (QChar c : tail)
        if (c.unicode() < '0' || c.unicode() > '9')
            return false;
    const int given = tail.toInt(&ok);
    return ok && given == check;
}

bool CheckWorkCodeList(const QString& list, const QString& number)
{
    const QString numberText = number.trimmed();
    bool numeric = false;
    int value = numberText.toInt(&numeric);
    // A number such as "12A" counts as 0 for the ranges but can still match an item by its text.
    if (!numeric)
        value = 0;
    for (QString item : list.trimmed().split(u',')) {
        item = item.trimmed();
        if (item.isEmpty())
            continue;
        const QChar first = item.at(0);
        if (first == QChar(0x041D) || first == u'H' || first == QChar(0x0427)) {
            // "Н(1-21)": the letter and brackets dropped, the rest a range.
            const QString range = item.mid(2, item.size() - 3).trimmed();
            const bool odd = first != QChar(0x0427);
            if (InRange(range.split(u'-'), value) && (value % 2 != 0) == odd)
                return true;
            continue;
        }
        const QStringList parts = item.split(u'-');
        if (parts.size() >= 2) {
            if (InRange(parts, value))
                return true;
            continue;
        }
        if (item.compare(numberText, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}
