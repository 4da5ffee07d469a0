#pragma once

#include "libmain/util/fieldtype.h"

#include <QList>
#include <QString>

class IniFile;
class TFldsRec;

// Reads a field declaration written like a column definition: a name (plain,
// or in double quotes, which the name keeps), a type (any case) and, for the
// types that take it, "(width)" or "(width,decimals)". Errors raise Exception
// with the parser's message ("Пустая строка", "Нет имени", "Нет типа", …).
//
// Types: CHAR, VARCHAR → ftString (width); BINARY → ftBytes (width);
// VARBINARY → ftVarBytes (width); DATETIME, SMALLDATETIME → ftDateTime;
// INT, INTEGER → ftInteger; SMALLINT, TINYINT → ftSmallint; FLOAT, REAL →
// ftFloat (width, decimals); MONEY, SMALLMONEY → ftCurrency; DECIMAL,
// NUMERIC → ftBCD (width, decimals); BOOLEAN, BOOL → ftBoolean;
// UNIQUEIDENTIFIER → ftGuid.
class TFldParser {
public:
    int Pos = 1; // 1-based position of the next character
    QString Text;
    QString Name;
    TFieldType FieldType = ftUnknown;
    int Width = 0;
    int Decimals = 0;

    bool Parse(const QString& text);
    // The character at Pos; QChar(0) beyond the end.
    QChar CurChar() const;
    // Pos + 1; false when Pos had already reached the last character.
    bool Next();
    // Over characters with codes 0 to 32.
    void SkipBlanks();
    // Over digits and characters with a code above 64; true when it stopped
    // at a delimiter, false at the end of the text.
    bool SkipWord();
    void ReadName();
    void ReadType();
    int ReadNumber(const QString& missingMessage);

private:
    bool AtEnd() const { return Pos > Text.size(); }
};

[[noreturn]] void FldParserError(const QString& message);

// Records whose fields load from the settings section named after each
// record's table. Owns the records; the settings object is not owned.
class TIniRec {
public:
    TIniRec() = default;
    ~TIniRec();
    TIniRec(const TIniRec&) = delete;
    TIniRec& operator=(const TIniRec&) = delete;

    // Takes ownership; with a settings object the record loads at once.
    void Add(TFldsRec* rec);
    void Clear();
    int Count() const { return static_cast<int>(records_.size()); }
    TFldsRec* GetRec(int index) const { return records_.at(index); }
    IniFile* GetIniFile() const { return ini_; }
    // A different settings object is kept and every record loads from it.
    void SetIniFile(IniFile* ini);
    void LoadAll();
    void LoadRec(TFldsRec* rec);

private:
    QList<TFldsRec*> records_;
    IniFile* ini_ = nullptr;
};

// The program's registry, created on first use.
TIniRec& IniRecs();
