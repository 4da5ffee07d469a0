#pragma once

#include "platform/datetime.h"
#include "platform/inifile.h"

#include <QRect>
#include <QString>
#include <QStringList>

// A local settings file that stays small: the *Def writers remove a key whose
// value equals its default instead of writing it, so a file holds only what
// differs from the program's defaults. Values are read whole, however long
// (no buffer cuts them). Writes raise EIniFileError when the file cannot be
// written.
//
// The *Def writers normalise the key first: a section that is blank becomes
// "No Section", a blank ident becomes DefaultIniIdent().
class TLwIniFile : public IniFile {
public:
    explicit TLwIniFile(QString fileName);

    // Strings are compared with the default without regard to case.
    void WriteStringDef(const QString& section, const QString& ident, const QString& def, const QString& value);
    void WriteIntegerDef(const QString& section, const QString& ident, int def, int value);
    void WriteBoolDef(const QString& section, const QString& ident, bool def, bool value);
    // A date written as dd.mm.yyyy; the zero date as an empty value.
    void WriteFloatDef(const QString& section, const QString& ident, TDateTime def, TDateTime value);
    // The date of a value written by WriteFloatDef; def when missing or not a date.
    TDateTime ReadDate(const QString& section, const QString& ident, TDateTime def) const;
};

// The two halves of a "name=value" entry of a string list, split at the
// first "=" (an entry without one is all name).
QString EntryName(const QString& entry);
QString EntryValue(const QString& entry);

// The ident the writers use for a blank one: the current date and time as
// "dd/mm/yyyy hh:mm:ss".
QString DefaultIniIdent();

// A multi-line text as one comma-text value ("a b","c" …) and back.
// IniReadStringList clears result and fills it with the lines, or with the
// lines of def when the key is missing.
void IniWriteStringList(IniFile& file, const QString& section, const QString& ident, const QString& text);
void IniReadStringList(const IniFile& file, const QString& section, const QString& ident, QStringList& result,
                       const QString& def);
// The comma text of a list as the string lists of the system write it: items
// holding a blank, a comma or a quote (or empty ones) in double quotes, inner
// double quotes doubled; and the reverse.
QString ToCommaText(const QStringList& items);
QStringList FromCommaText(const QString& text);

// A window position as the settings keep it: section "FormSize", value
// "left,top,width,height,state[,version]" (state 0 normal, 1 minimised,
// 2 maximised).
struct TFormSize {
    QRect bounds;
    int state = 0;
    int version = 0;
};
inline constexpr const char* kFormSizeSection = "FormSize";
// The key of a form: its class name without a leading "T", "_", the suffix.
QString FormSizeKey(const QString& className, const QString& suffix);
// The value written for a window: width less widthDelta, height less
// heightDelta; ",version" only when version is not 0.
QString FormSizeText(const TFormSize& size, int heightDelta = 0, int widthDelta = 0);
// Splits a value into at most six integers; a part that is not a number keeps
// the start value. Below minVersion every value returns to the start. A state
// other than 2 becomes 0 (a minimised window comes back normal); negative
// left or top become 0.
TFormSize ParseFormSize(const QString& text, const TFormSize& start, int minVersion);

// The program-wide settings objects. ProgramSettings is the program's ini file
// (mirrored into the settings table once connected), UserSettings the user's
// ".usr" file beside it. The start of the program installs them (not owned);
// nullptr until then.
class TLwSqlIniFile;
TLwSqlIniFile* ProgramSettings();
TLwIniFile* UserSettings();
void SetProgramSettings(TLwSqlIniFile* settings);
void SetUserSettings(TLwIniFile* settings);

// *Def writers on ProgramSettings (value before default); nothing happens
// while it is not installed.
void IniWriteIntegerDef(const QString& section, const QString& ident, int value, int def);
void IniWriteStringDef(const QString& section, const QString& ident, const QString& value, const QString& def);
void IniWriteBoolDef(const QString& section, const QString& ident, bool value, bool def);
