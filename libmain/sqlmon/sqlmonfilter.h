#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class IniFile;
class TLwIniFile;

// A list of statement numbers as the user types it ("1,3,5-9"), kept as the
// ranges it names so that a wide range costs nothing.
class TNumberList {
public:
    // Reads the text; false when it is not a numbers list (the list is then
    // left as it was). Tokens are separated by ","; a token holds only digits
    // and "-"; leading "-" are dropped; "a-b" means a..b, where b is read from
    // the digits after the first "-" (one more "-" there is skipped, and the
    // digits end at the next non-digit); numbers below 1 count for nothing, a
    // range a-b with b < a is just a. An empty text is an empty list. Numbers
    // too large for an int make the text invalid.
    bool Parse(const QString& text);

    bool IsEmpty() const { return ranges_.isEmpty(); }
    bool Contains(int number) const;
    // The numbers in the order found, without repeats, joined by ",". Meant
    // for lists a user types; a range of millions gives a text of millions.
    QString Text() const;

private:
    struct Range {
        int From;
        int To;
    };
    QList<Range> ranges_;
};

// Parse and Text in one: false for an invalid list (expanded unchanged).
bool ParseNumberList(const QString& text, QString& expanded);

// The operators of the run-time criterion, by TFltRec::TimeComp.
enum TTimeComp { tcNone = 0, tcEqual, tcNotEqual, tcGreater, tcLess, tcGreaterOrEqual, tcLessOrEqual };
// "", "=", "<>", ">", "<", ">=", "<=".
QStringList TimeCompTexts();

// The filter of the SQL monitor's list. Each criterion that is given must
// match (Equals) or must not match (!Equals).
struct TFltRec {
    QString Kind;
    QString Name;
    QString Action;
    QString Find;    // searched in the statement's text
    QString Numbers; // as typed
    TNumberList NumList;
    bool WholeWords = false;
    bool CaseSensitive = false;
    bool Equals = true;
    int TimeSeconds = 0; // hours, minutes and seconds of the time criterion
    int TimeComp = tcNone;

    // Any criterion given.
    bool IsOn() const;
    // Every criterion but the time: context without regard to case, the
    // number in NumList, Find in sqlText with the whole-word and case options.
    bool Passes(const QString& kind, const QString& name, const QString& action, int number,
                const QString& sqlText) const;
    // The run time rounded to whole seconds (500 ms and more round up)
    // compared with the filter's time; Equals does not apply.
    bool PassesTime(qint64 runMs) const;

    // The keys of section SqlMonitor: Kind, Name, Action, Find, Numbers,
    // WholeWords, CaseSensitive, Equals, TimeComp and Time ("HH:MM:SS",
    // absent while zero). A Time that cannot be read leaves it zero; Numbers
    // that cannot be read give no number criterion.
    void Load(const IniFile& ini, const QString& section);
    // Writes unless default; the other keys of the section stay.
    void Save(TLwIniFile& ini, const QString& section) const;
};

// "HH:MM:SS" of seconds since midnight, and back (-1 when not such a time).
QString TimeText(int seconds);
int ParseTimeText(const QString& text);

// Moves value to the top of a combo's history (an equal item is moved, not
// repeated; an empty value adds nothing) and keeps at most limit items.
void ComboPushHistory(QStringList& items, const QString& value, int limit = 32);

// The keys of the filter dialog's histories, items joined by ";".
inline constexpr const char* kSqlMonitorSection = "SqlMonitor";
QStringList ReadHistory(const IniFile& ini, const QString& section, const QString& key);
void WriteHistory(TLwIniFile& ini, const QString& section, const QString& key, const QStringList& items);
