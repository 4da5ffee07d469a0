/*
 * Parses a column declaration into name, type, width and decimals, and keeps a registry of records
 * filled from a settings object. The parser moves Pos through Text: Parse resets the results, then
 * ReadName and ReadType each take their part and leave Pos just behind it. Errors leave through
 * FldParserError, so a normal return means success. The registry loads a record when it is added
 * and all of them when the settings object changes.
 */
#include "libmain/records/fielddecl.h"

#include "libmain/records/fldsrec.h"
#include "libmain/util/strutils.h"
#include "platform/exception.h"

namespace {

// One type word; width says whether a "(" after it is read, decimals whether a second number may
// follow a comma there.
struct TypeName {
    const char* name;
    TFieldType type;
    bool width;
    bool decimals;
};

constexpr TypeName kTypes[] = {
    {"CHAR", ftString, true, false},
    {"VARCHAR", ftString, true, false},
    {"BINARY", ftBytes, true, false},
    {"VARBINARY", ftVarBytes, true, false},
    {"DATETIME", ftDateTime, false, false},
    {"SMALLDATETIME", ftDateTime, false, false},
    {"INT", ftInteger, false, false},
    {"INTEGER", ftInteger, false, false},
    {"SMALLINT", ftSmallint, false, false},
    {"TINYINT", ftSmallint, false, false},
    {"FLOAT", ftFloat, true, true},
    {"REAL", ftFloat, true, true},
    {"MONEY", ftCurrency, false, false},
    {"SMALLMONEY", ftCurrency, false, false},
    {"DECIMAL", ftBCD, true, true},
    {"NUMERIC", ftBCD, true, true},
    {"BOOLEAN", ftBoolean, false, false},
    {"BOOL", ftBoolean, false, false},
    {"UNIQUEIDENTIFIER", ftGuid, false, false},
};

// Codes above 64 take in letters of any alphabet and the underscore, while blanks, quotes, commas
// and parentheses lie below and end a word.
bool IsWordChar(QChar c)
{
    return c.isDigit() || c.unicode() > 64;
}

} // namespace

void FldParserError(const QString& message)
{
    throw Exception(message);
}

QChar TFldParser::CurChar() const
{
    return AtEnd() || Pos < 1 ? QChar(0) : Text.at(Pos - 1);
}

bool TFldParser::Next()
{
    const bool more = Pos < Text.size();
    ++Pos;
    return more;
}

void TFldParser::SkipBlanks()
{
    while (!AtEnd() && CurChar().unicode() <= 32)
        ++Pos;
}

bool TFldParser::SkipWord()
{
    while (!AtEnd()) {
        if (!IsWordChar(CurChar()))
            return true;
        ++Pos;
    }
    return false;
}

void TFldParser::ReadName()
{
    SkipBlanks();
    if (AtEnd())
        FldParserError(QStringLiteral("Нет имени"));
    const int start = Pos;
    if (CurChar() == u'"') {
        // Pos counts from 1 and indexOf from 0, so the search starts just after the opening quote.
        // For "Код" in quotes the closing quote has index 4, Pos becomes 6, and the name is the 5
        // characters with both quotes.
        const qsizetype close = Text.indexOf(u'"', Pos);
        if (close < 0)
            FldParserError(QStringLiteral("Нет закрывающей кавычки (\")"));
        Pos = static_cast<int>(close) + 2;
        if (!AtEnd() && CurChar().unicode() > 64)
            FldParserError(QStringLiteral("Кавычка (\") недопустима в имени"));
    } else if (CurChar().unicode() > 64) {
        SkipWord();
    } else {
        FldParserError(QStringLiteral("Имя начинается с буквы"));
    }
    Name = Text.mid(start - 1, Pos - start);
}

void TFldParser::ReadType()
{
    SkipBlanks();
    if (AtEnd())
        FldParserError(QStringLiteral("Нет типа"));
    if (!IsLatinLetter(CurChar()))
        FldParserError(QStringLiteral("Тип начинается с буквы"));
    const int start = Pos;
    SkipWord();
    const QString word = Text.mid(start - 1, Pos - start).toUpper();
    // The whole upper-cased word must match. "decimal(12, 2)" gives ftBCD, Width 12 and Decimals
    // 2; "VARCHAR" alone leaves Width at 0, as CurChar gives QChar(0) at the end of the text.
    for (const TypeName& t : kTypes) {
        if (word != QLatin1String(t.name))
            continue;
        FieldType = t.type;
        if (!t.width)
            return;
        SkipBlanks();
        if (CurChar() != u'(')
            return;
        Next();
        SkipBlanks();
        Width = ReadNumber(QStringLiteral("Не определена ширина"));
        SkipBlanks();
        if (t.decimals && CurChar() == u',') {
            Next();
            SkipBlanks();
            Decimals = ReadNumber(QStringLiteral("Не определено кол-во десятичных знаков"));
            SkipBlanks();
        }
        if (CurChar() != u')')
            FldParserError(QStringLiteral("Нет закрывающей круглой скобки"));
        Next();
        return;
    }
    FldParserError(QStringLiteral("Нет типа ") + word);
}

int TFldParser::ReadNumber(const QString& missingMessage)
{
    const int start = Pos;
    // The limit of 128 keeps to the digits 0 to 9, as isDigit also accepts those of other scripts.
    while (!AtEnd() && CurChar().isDigit() && CurChar().unicode() < 128)
        ++Pos;
    if (Pos == start)
        FldParserError(missingMessage);
    return Text.mid(start - 1, Pos - start).toInt();
}

// Clears what an earlier call left, so one parser can read many declarations.
bool TFldParser::Parse(const QString& text)
{
    Text = text;
    Pos = 1;
    Name.clear();
    FieldType = ftUnknown;
    Width = 0;
    Decimals = 0;
    if (Text.isEmpty())
        FldParserError(QStringLiteral("Пустая строка"));
    ReadName();
    if (AtEnd())
        FldParserError(QStringLiteral("Нет типа"));
    ReadType();
    return true;
}

TIniRec::~TIniRec()
{
    Clear();
}

void TIniRec::Add(TFldsRec* rec)
{
    records_.append(rec);
    LoadRec(rec);
}

void TIniRec::Clear()
{
    qDeleteAll(records_);
    records_.clear();
}

void TIniRec::SetIniFile(IniFile* ini)
{
    // The same object again does not reload, so values changed since then stay. A null one is
    // stored, and the records keep what they have.
    if (ini == ini_)
        return;
    ini_ = ini;
    LoadAll();
}

void TIniRec::LoadAll()
{
    if (!ini_)
        return;
    for (TFldsRec* r : records_)
        LoadRec(r);
}

void TIniRec::LoadRec(TFldsRec* rec)
{
    if (rec && ini_)
        rec->LoadFromIni(*ini_, rec->TableName());
}

TIniRec& IniRecs()
{
    // Built at the first call and destroyed at program exit, when its destructor deletes the
    // records it holds.
    static TIniRec registry;
    return registry;
}
