/*
 * Turns typed text into an SQL condition on one column and keeps the options that shape it.
 * GetCondition folds the case of column and text alike, cuts the text at the separator and joins
 * with OR what OneValueCond makes of the pieces. Options are stored through SetOptions alone, also
 * when a saved state is read, so contradictory flags do not reach the condition.
 */
#include "libmain/filter/fltstring.h"

#include "libmain/util/sqltext.h"
#include "libmain/util/strutils.h"

namespace {

struct OptionName {
    TFltStrOption option;
    const char* name;
};

// The order the names are written in.
constexpr OptionName kOptionNames[] = {
    {fsoUpCase, "UpperCase"},       {fsoLoCase, "LowerCase"},  {fsoSubLStr, "LeftSubstring"},
    {fsoSubRStr, "RightSubstring"}, {fsoSubMStr, "Substring"}, {fsoAstAsLike, "Like"},
};

} // namespace

TFltString::TFltString(QObject* owner) : TFltField(owner)
{
    kind_ = fkString;
}

void TFltString::SetOptions(TFltStrOptions options)
{
    // The order of the tests is the precedence. For example, 0x17 (both cases, left and middle
    // substring) is stored as 0x5: upper case and left substring.
    if (options & fsoUpCase)
        options &= ~TFltStrOptions(fsoLoCase);
    if (options & fsoSubLStr)
        options &= ~(TFltStrOptions(fsoSubRStr) | fsoSubMStr);
    else if (options & fsoSubRStr)
        options &= ~TFltStrOptions(fsoSubMStr);
    options_ = options;
}

QString TFltString::GetSeparator() const
{
    return WithSeparator ? separator_ : QString();
}

QString TFltString::GetRowText(int row) const
{
    Q_UNUSED(row);
    return value_;
}

void TFltString::SetRowText(int row, const QString& text)
{
    Q_UNUSED(row);
    // The comparison needs the old value, so it precedes the assignment.
    CheckRowIfChanged(text != value_, 0);
    value_ = text;
    if (value_.isEmpty())
        isOn_ = false;
    Changed();
}

QString TFltString::OneValueCond(const QString& column, const QString& text) const
{
    // An empty text asks for rows holding the empty string and bypasses the mask builder.
    if (text.isEmpty())
        return column + QStringLiteral("=''");
    const QString percent = QStringLiteral("%");
    // A left substring gives left false and right true, a right one the reverse, a middle one
    // both.
    const bool left = options_ & (TFltStrOptions(fsoSubRStr) | fsoSubMStr);
    const bool right = options_ & (TFltStrOptions(fsoSubLStr) | fsoSubMStr);
    return SqlMaskListCond(QString(), column, text, QString(), percent, percent, left, right, 0);
}

QString TFltString::GetCondition()
{
    QString v = value_;
    QString column = GetQualifiedName();
    // A numeric string over a number column compares the number's text:
    // what was typed (or stored) never has to be a number.
    if (IsNumeric)
        column = QStringLiteral("CAST(") + column + QStringLiteral(" AS text)");
    // Folding wraps the cast, so UPPER and LOWER get text for a number column too.
    if (options_ & fsoUpCase) {
        v = v.toUpper();
        column = QStringLiteral("UPPER(") + column + u')';
    } else if (options_ & fsoLoCase) {
        v = v.toLower();
        column = QStringLiteral("LOWER(") + column + u')';
    }
    const QString sep = GetSeparator();
    if (sep.isEmpty())
        return OneValueCond(column, v);
    // Blanks alone count as empty text, not as a list of pieces.
    if (v.trimmed().isEmpty())
        return OneValueCond(column, v.trimmed());
    QString joined;
    // Positions count from 1 and NextToken moves pos on. With a comma, "a, b" gives ((cond a) OR
    // (cond b)).
    int pos = 1;
    while (pos <= v.size()) {
        QString piece;
        NextToken(v, sep, pos, piece);
        const QString c = OneValueCond(column, piece.trimmed());
        if (!c.isEmpty())
            AppendSep(joined, QStringLiteral(" OR "), u'(' + c + u')');
    }
    return joined.isEmpty() ? QString() : u'(' + joined + u')';
}

bool TFltString::IsValidChar(int row, QChar ch) const
{
    return ch == u'*' || ch == u',' || TFltField::IsValidChar(row, ch);
}

bool TFltString::SaveState(QStringList& lines)
{
    TFltField::SaveState(lines);
    QString names;
    for (const OptionName& o : kOptionNames) {
        if (options_ & o.option)
            AppendSep(names, QStringLiteral(","), QString::fromLatin1(o.name));
    }
    lines << QStringLiteral("IsOn=") + StateBool(isOn_) << QStringLiteral("Value=") + value_
          << QStringLiteral("Options=") + names;
    return true;
}

bool TFltString::LoadState(const QStringList& lines, bool& partial)
{
    TFltField::LoadState(lines, partial);
    QString value;
    // Unknown names are skipped. A missing line keeps the present options and marks the load as
    // partial.
    if (FindStateValue(lines, QStringLiteral("Options"), value)) {
        TFltStrOptions options;
        for (const QString& name : value.split(u',')) {
            for (const OptionName& o : kOptionNames) {
                if (name.trimmed().compare(QLatin1String(o.name), Qt::CaseInsensitive) == 0)
                    options |= o.option;
            }
        }
        SetOptions(options);
    } else {
        partial = true;
    }
    // The switch and the value are set directly, not through SetRowText, so an empty value can
    // come back switched on.
    if (FindStateValue(lines, QStringLiteral("IsOn"), value))
        isOn_ = StateStrToInt(value) != 0;
    else
        partial = true;
    if (FindStateValue(lines, QStringLiteral("Value"), value))
        value_ = value;
    else
        partial = true;
    Changed();
    return true;
}
