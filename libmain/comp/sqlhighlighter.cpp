/*
 * Colours SQL in a text document line by line. Tokenize cuts one line into tokens, starting from
 * the state the previous line ended in and returning the state for the next, so comments, strings
 * and quoted names can span lines. highlightBlock keeps that state in Qt's block states and
 * formats each token by its kind, and the query for the kind at a position repeats the cutting
 * from the same stored state. Attributes are found by kind, start from defaults chosen by name,
 * and go to and from the settings as colour numbers and style text.
 */
#include "libmain/comp/sqlhighlighter.h"

#include "libmain/settings/gui/fontsettings.h"
#include "libmain/settings/lwinifile.h"
#include "platform/inifile.h"

#include <QTextBlock>

namespace {

// The settings keep colours as numbers 0x00BBGGRR; this one means none.
constexpr int kNoColor = 0x1FFFFFFF;

// The order must follow TSqlTokenKind, since Attribute uses the kind as an index into the list
// built from these names. The texts also select the defaults and form the settings keys, such as
// "Comment_Foreground", so renaming one loses its default and its saved values.
const char* const kAttributeNames[] = {
    "Comment", "Data Type", "Delimited Identifier", "Function", "Identifier", "Number", "Reserved Word",
    "String",  "Symbol",    "Table Name",           "Variable", "Space"};

// What is still open at the end of a line. The value sits in the low kStateBits bits of the block
// state; the bits above hold the nesting depth for lsComment or the index of the tag in tags_ for
// lsDollar. A comment open two levels deep gives 1 | (2 << 3) = 17, and a dollar string with tag
// index 2 gives 5 | (2 << 3) = 21.
enum LineState { lsNormal = 0, lsComment = 1, lsString = 2, lsEscapeString = 3, lsQuotedName = 4, lsDollar = 5 };
// Three bits hold values up to 7, so new line states must stay below 8 or they would spill into
// the depth or tag index.
constexpr int kStateBits = 3;

// The array is taken by reference so that its length N is deduced and the loop covers it without a
// terminator or a count. A word listed twice ends up in the set once.
template <size_t N>
QSet<QString> WordSet(const char* const (&list)[N])
{
    QSet<QString> words;
    for (const char* w : list)
        words.insert(QString::fromLatin1(w));
    return words;
}

// Built on the first call and shared from then on. The words must be in lower case, because
// Tokenize lowers a word before looking it up. This set is asked first, so a word that also stands
// in another list is shown as a reserved word.
const QSet<QString>& ReservedWords()
{
    static const QSet<QString> words = [] {
        const char* const list[] = {"abort",
                                    "absolute",
                                    "action",
                                    "add",
                                    "after",
                                    "aggregate",
                                    "all",
                                    "alter",
                                    "analyze",
                                    "and",
                                    "any",
                                    "array",
                                    "as",
                                    "asc",
                                    "asymmetric",
                                    "authorization",
                                    "before",
                                    "begin",
                                    "between",
                                    "both",
                                    "by",
                                    "cache",
                                    "call",
                                    "cascade",
                                    "case",
                                    "cast",
                                    "check",
                                    "checkpoint",
                                    "close",
                                    "cluster",
                                    "collate",
                                    "collation",
                                    "column",
                                    "comment",
                                    "commit",
                                    "concurrently",
                                    "conflict",
                                    "constraint",
                                    "continue",
                                    "copy",
                                    "create",
                                    "cross",
                                    "current",
                                    "current_catalog",
                                    "current_date",
                                    "current_role",
                                    "current_schema",
                                    "current_time",
                                    "current_timestamp",
                                    "current_user",
                                    "cursor",
                                    "cycle",
                                    "database",
                                    "deallocate",
                                    "declare",
                                    "default",
                                    "deferrable",
                                    "deferred",
                                    "delete",
                                    "desc",
                                    "distinct",
                                    "do",
                                    "domain",
                                    "drop",
                                    "each",
                                    "else",
                                    "elsif",
                                    "end",
                                    "escape",
                                    "except",
                                    "exception",
                                    "execute",
                                    "exists",
                                    "explain",
                                    "extension",
                                    "false",
                                    "fetch",
                                    "filter",
                                    "first",
                                    "following",
                                    "for",
                                    "foreign",
                                    "from",
                                    "full",
                                    "function",
                                    "grant",
                                    "group",
                                    "having",
                                    "if",
                                    "ilike",
                                    "immutable",
                                    "in",
                                    "index",
                                    "inherits",
                                    "initially",
                                    "inner",
                                    "insert",
                                    "instead",
                                    "intersect",
                                    "into",
                                    "is",
                                    "isnull",
                                    "join",
                                    "key",
                                    "language",
                                    "last",
                                    "lateral",
                                    "leading",
                                    "left",
                                    "like",
                                    "limit",
                                    "listen",
                                    "local",
                                    "localtime",
                                    "localtimestamp",
                                    "lock",
                                    "loop",
                                    "materialized",
                                    "natural",
                                    "next",
                                    "no",
                                    "not",
                                    "nothing",
                                    "notify",
                                    "notnull",
                                    "nowait",
                                    "null",
                                    "nulls",
                                    "of",
                                    "off",
                                    "offset",
                                    "on",
                                    "only",
                                    "or",
                                    "order",
                                    "out",
                                    "outer",
                                    "over",
                                    "overlaps",
                                    "owner",
                                    "partition",
                                    "perform",
                                    "placing",
                                    "preceding",
                                    "prepare",
                                    "primary",
                                    "procedure",
                                    "raise",
                                    "range",
                                    "recursive",
                                    "references",
                                    "refresh",
                                    "reindex",
                                    "release",
                                    "rename",
                                    "replace",
                                    "reset",
                                    "restrict",
                                    "return",
                                    "returning",
                                    "returns",
                                    "revoke",
                                    "right",
                                    "role",
                                    "rollback",
                                    "row",
                                    "rows",
                                    "rule",
                                    "savepoint",
                                    "schema",
                                    "select",
                                    "sequence",
                                    "session_user",
                                    "set",
                                    "setof",
                                    "show",
                                    "similar",
                                    "some",
                                    "stable",
                                    "strict",
                                    "symmetric",
                                    "table",
                                    "tablespace",
                                    "temp",
                                    "temporary",
                                    "then",
                                    "to",
                                    "trailing",
                                    "transaction",
                                    "trigger",
                                    "true",
                                    "truncate",
                                    "type",
                                    "unbounded",
                                    "union",
                                    "unique",
                                    "unlisten",
                                    "unlogged",
                                    "until",
                                    "update",
                                    "user",
                                    "using",
                                    "vacuum",
                                    "values",
                                    "variadic",
                                    "verbose",
                                    "view",
                                    "volatile",
                                    "when",
                                    "where",
                                    "while",
                                    "window",
                                    "with",
                                    "within",
                                    "without",
                                    "work"};
        return WordSet(list);
    }();
    return words;
}

// Asked after the reserved words and before the functions. Types of several words are covered one
// word at a time: "double precision" matches as "double" and "precision", and "timestamp with time
// zone" takes its "with" from the reserved words.
const QSet<QString>& DataTypes()
{
    static const QSet<QString> words = [] {
        const char* const list[] = {
            "bigint",   "bigserial",   "bit",       "bool",    "boolean",   "bpchar",      "bytea",
            "char",     "character",   "cidr",      "date",    "dec",       "decimal",     "double",
            "float",    "float4",      "float8",    "inet",    "int",       "int2",        "int4",
            "int8",     "integer",     "interval",  "json",    "jsonb",     "money",       "name",
            "numeric",  "oid",         "precision", "real",    "record",    "regclass",    "serial",
            "smallint", "smallserial", "text",      "time",    "timestamp", "timestamptz", "timetz",
            "uuid",     "varbit",      "varchar",   "varying", "void",      "xml",         "zone"};
        return WordSet(list);
    }();
    return words;
}

// Asked after reserved words and types. "left" and "replace" are also in the reserved list, which
// wins, so they get the reserved word's look even when called as functions. The match is by word
// alone; no opening bracket is required after it.
const QSet<QString>& Functions()
{
    static const QSet<QString> words = [] {
        const char* const list[] = {"abs",
                                    "age",
                                    "array_agg",
                                    "array_length",
                                    "avg",
                                    "bool_and",
                                    "bool_or",
                                    "btrim",
                                    "ceil",
                                    "char_length",
                                    "chr",
                                    "clock_timestamp",
                                    "coalesce",
                                    "concat",
                                    "concat_ws",
                                    "count",
                                    "current_database",
                                    "current_setting",
                                    "date_part",
                                    "date_trunc",
                                    "dense_rank",
                                    "exp",
                                    "extract",
                                    "floor",
                                    "format",
                                    "generate_series",
                                    "greatest",
                                    "lag",
                                    "lead",
                                    "least",
                                    "left",
                                    "length",
                                    "lower",
                                    "lpad",
                                    "ltrim",
                                    "make_date",
                                    "max",
                                    "md5",
                                    "min",
                                    "mod",
                                    "now",
                                    "nullif",
                                    "overlay",
                                    "pg_advisory_lock",
                                    "pg_advisory_unlock",
                                    "pg_backend_pid",
                                    "pg_notify",
                                    "position",
                                    "power",
                                    "random",
                                    "rank",
                                    "regexp_replace",
                                    "repeat",
                                    "replace",
                                    "reverse",
                                    "round",
                                    "row_number",
                                    "rpad",
                                    "rtrim",
                                    "set_config",
                                    "sign",
                                    "split_part",
                                    "sqrt",
                                    "string_agg",
                                    "strpos",
                                    "substr",
                                    "substring",
                                    "sum",
                                    "to_char",
                                    "to_date",
                                    "to_number",
                                    "to_timestamp",
                                    "translate",
                                    "trim",
                                    "trunc",
                                    "upper",
                                    "version"};
        return WordSet(list);
    }();
    return words;
}

// Letters of any alphabet count, so Cyrillic names are words too. Digits are excluded, which
// leaves them to the number branch of Tokenize.
bool IsWordStart(QChar c)
{
    return c.isLetter() || c == u'_';
}

// A dollar sign is allowed after the first character, as in PostgreSQL identifiers. So "tab$1"
// stays one word, and its "$1" is not taken for a parameter.
bool IsWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_' || c == u'$';
}

// Red is in the lowest byte: 0x00800000 gives red 0, green 0, blue 0x80. kNoColor and negative
// numbers give an invalid QColor, which Format leaves unapplied.
QColor ColorFromNumber(int value)
{
    if (value == kNoColor || value < 0)
        return QColor();
    return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
}

// The inverse of ColorFromNumber: QColor(0xFF, 0, 0) becomes 255 and QColor(0, 0, 0xFF) becomes
// 16711680. An invalid colour becomes kNoColor, so "none" survives saving and loading. Alpha is
// not kept.
int ColorToNumber(const QColor& color)
{
    if (!color.isValid())
        return kNoColor;
    return color.red() | (color.green() << 8) | (color.blue() << 16);
}

// Where a block comment that started before from ends; depth counts the
// comments still open (PostgreSQL's comments nest). -1 when the line ends
// inside.
int CommentEnd(const QString& text, int from, int& depth)
{
    int i = from;
    while (i < text.size()) {
        if (text[i] == u'/' && i + 1 < text.size() && text[i + 1] == u'*') {
            ++depth;
            i += 2;
        } else if (text[i] == u'*' && i + 1 < text.size() && text[i + 1] == u'/') {
            i += 2;
            if (--depth == 0)
                return i;
        } else {
            ++i;
        }
    }
    return -1;
}

// Where a quoted text ends (past its closing quote); a doubled quote stands
// for one. With backslash escapes (E'…') a backslash hides the next
// character. -1 when the line ends inside.
int QuotedEnd(const QString& text, int from, QChar quote, bool backslash)
{
    // from must lie past the opening quote, or at 0 when the text goes on from the previous line;
    // otherwise the opening quote would be taken for the closing one.
    int i = from;
    while (i < text.size()) {
        if (backslash && text[i] == u'\\') {
            // A backslash as the last character moves i past the end, which ends the loop with -1.
            // It hides only the line break, so the first character of the next line is read
            // normally.
            i += 2;
        } else if (text[i] == quote) {
            // In 'it''s' with from = 1, the quote at 3 is followed by another, so the scan jumps
            // to 5, and the quote at 6 stands alone, giving 7. A quote that is last on its line
            // has no successor and closes the text.
            if (i + 1 < text.size() && text[i + 1] == quote)
                i += 2;
            else
                return i + 1;
        } else {
            ++i;
        }
    }
    return -1;
}

// The opening tag "$…$" at from, or an empty string when there is none.
QString DollarTag(const QString& text, int from)
{
    // from is the position of the first dollar sign. The name between the signs may be empty, so
    // "$$" is a tag as well.
    int i = from + 1;
    // A name must begin with a letter or underscore, so "$1$" is no tag. The inner loop leaves out
    // the dollar sign, unlike IsWordChar, because here it ends the name.
    if (i < text.size() && IsWordStart(text[i])) {
        while (i < text.size() && (text[i].isLetterOrNumber() || text[i] == u'_'))
            ++i;
    }
    // The result includes both dollar signs, so the closing tag can be searched for as the same
    // text. For "$body$" at 0 the loop stops at 5 and six characters are returned.
    if (i < text.size() && text[i] == u'$')
        return text.mid(from, i - from + 1);
    return QString();
}

} // namespace

// Only what the attribute sets goes into the format. An invalid colour or a missing style bit
// leaves that property unset, so the document's own look shows through.
QTextCharFormat TSqlHighlighterAttribute::Format() const
{
    QTextCharFormat format;
    if (Foreground.isValid())
        format.setForeground(Foreground);
    if (Background.isValid())
        format.setBackground(Background);
    if (Style & fsBold)
        format.setFontWeight(QFont::Bold);
    if (Style & fsItalic)
        format.setFontItalic(true);
    if (Style & fsUnderline)
        format.setFontUnderline(true);
    if (Style & fsStrikeOut)
        format.setFontStrikeOut(true);
    return format;
}

// Colour and style are chosen separately by exact, case-sensitive name: "Comment" gets both navy
// and italic, "Number" only blue, "Function" only bold. A name that matches nothing keeps the
// attribute's initial values. Loading falls back on these defaults and SaveHighlighterAttributeDef
// passes them on, so changing one also changes the look of users who have no saved value.
TSqlHighlighterAttribute DefaultHighlighterAttribute(const QString& name)
{
    TSqlHighlighterAttribute a;
    a.Name = name;
    // The formula editor's attributes carry Russian names.
    if (name == QLatin1String("Comment") || name == u"Комментарии")
        a.Foreground = QColor(0, 0, 0x80);
    else if (name == QLatin1String("Number") || name == u"Числа")
        a.Foreground = QColor(0, 0, 0xFF);
    else if (name == QLatin1String("String") || name == u"Строки")
        a.Foreground = QColor(0xFF, 0, 0);
    // Static, so the lists are built once even though the function runs for each attribute on
    // every load and save with defaults.
    static const QStringList italic = {QStringLiteral("Comment"), QStringLiteral("Exception"),
                                       QStringLiteral("Комментарии")};
    static const QStringList bold = {
        QStringLiteral("Data Type"),      QStringLiteral("Default Packages"),     QStringLiteral("Function"),
        QStringLiteral("Reserved Word"),  QStringLiteral("PL/SQL Reserved Word"), QStringLiteral("SQL*Plus Command"),
        QStringLiteral("Ключевые слова"), QStringLiteral("Внешние параметры"),    QStringLiteral("Процедуры")};
    if (italic.contains(name))
        a.Style = fsItalic;
    else if (bold.contains(name))
        a.Style = fsBold;
    return a;
}

// The caller must have set attribute.Name, which gives both the keys and the defaults. A default
// goes through ColorToNumber and back, so a missing "Comment_Foreground" reads as 0x800000 and
// becomes QColor(0, 0, 0x80), while a colour with no default comes back invalid. The fields are
// assigned one after another, so an exception can leave the attribute half loaded; LoadSettings
// works on a copy for that reason.
void LoadHighlighterAttribute(const IniFile& ini, const QString& section, TSqlHighlighterAttribute& attribute)
{
    const TSqlHighlighterAttribute def = DefaultHighlighterAttribute(attribute.Name);
    attribute.Foreground = ColorFromNumber(
        ini.ReadInteger(section, attribute.Name + QStringLiteral("_Foreground"), ColorToNumber(def.Foreground)));
    attribute.Background = ColorFromNumber(
        ini.ReadInteger(section, attribute.Name + QStringLiteral("_Background"), ColorToNumber(def.Background)));
    // Upper case is applied before parsing, so the style's letters may be written in either case
    // in the settings.
    attribute.Style = StrToFontStyle(
        ini.ReadString(section, attribute.Name + QStringLiteral("_Style"), FontStyleToStr(def.Style)).toUpper());
}

// Writes all three values, even those equal to the defaults. The key suffixes must match those in
// LoadHighlighterAttribute.
void SaveHighlighterAttribute(IniFile& ini, const QString& section, const TSqlHighlighterAttribute& attribute)
{
    ini.WriteInteger(section, attribute.Name + QStringLiteral("_Foreground"), ColorToNumber(attribute.Foreground));
    ini.WriteInteger(section, attribute.Name + QStringLiteral("_Background"), ColorToNumber(attribute.Background));
    ini.WriteString(section, attribute.Name + QStringLiteral("_Style"), FontStyleToStr(attribute.Style));
}

// Passes each value along with its default, using the same keys as SaveHighlighterAttribute. The
// default comes first and the current value second; both have the same type, so the compiler would
// not notice a swap.
void SaveHighlighterAttributeDef(TLwIniFile& ini, const QString& section, const TSqlHighlighterAttribute& attribute)
{
    const TSqlHighlighterAttribute def = DefaultHighlighterAttribute(attribute.Name);
    ini.WriteIntegerDef(section, attribute.Name + QStringLiteral("_Foreground"), ColorToNumber(def.Foreground),
                        ColorToNumber(attribute.Foreground));
    ini.WriteIntegerDef(section, attribute.Name + QStringLiteral("_Background"), ColorToNumber(def.Background),
                        ColorToNumber(attribute.Background));
    ini.WriteStringDef(section, attribute.Name + QStringLiteral("_Style"), FontStyleToStr(def.Style),
                       FontStyleToStr(attribute.Style));
}

// Gives attributes_ one entry per name, in the order of kAttributeNames. The list has to be
// complete before any block is highlighted, since Attribute indexes it by kind.
TSqlHighlighter::TSqlHighlighter(QTextDocument* document) : QSyntaxHighlighter(document)
{
    for (const char* name : kAttributeNames)
        attributes_ << DefaultHighlighterAttribute(QString::fromLatin1(name));
}

// The reference allows changes in place, but they do not repaint anything; text already coloured
// keeps its old formats until the next rehighlight.
TSqlHighlighterAttribute& TSqlHighlighter::Attribute(TSqlTokenKind kind)
{
    return attributes_[static_cast<int>(kind)];
}

const TSqlHighlighterAttribute& TSqlHighlighter::Attribute(TSqlTokenKind kind) const
{
    return attributes_[static_cast<int>(kind)];
}

// Leaves out Space, whose attribute is therefore neither loaded nor saved. The pointers lead into
// attributes_ and are valid only while that list is not resized or replaced.
QList<TSqlHighlighterAttribute*> TSqlHighlighter::Attributes()
{
    QList<TSqlHighlighterAttribute*> list;
    for (int i = 0; i < attributes_.size(); ++i)
        if (i != static_cast<int>(TSqlTokenKind::Space))
            list << &attributes_[i];
    return list;
}

// Repaints the whole document, because any line may contain a name that was added or removed.
void TSqlHighlighter::SetTableNames(const QStringList& names)
{
    StoreTableNames(names);
    rehighlight();
}

// Replaces the set without repainting, so LoadSettings can change names and attributes and repaint
// once. Names are trimmed and lowered to fit the lookup in Tokenize, and blanks are dropped: "
// Orders ", "orders" and "" leave just "orders". Splitting an empty setting yields one empty
// string, which is dropped here too. A name with a dot cannot match, since Tokenize ends a word at
// the dot.
void TSqlHighlighter::StoreTableNames(const QStringList& names)
{
    tableNames_.clear();
    for (const QString& name : names)
        if (!name.trimmed().isEmpty())
            tableNames_.insert(name.trimmed().toLower());
}

// Returns the names as stored, in lower case. Sorting matters because QSet has no fixed order;
// without it the saved list could change between runs with the same names.
QStringList TSqlHighlighter::TableNames() const
{
    QStringList names(tableNames_.begin(), tableNames_.end());
    names.sort();
    return names;
}

// Block states hold only integers, so a dollar string open at the end of a line is remembered by
// its tag's index here. Stored states refer to these positions, so entries must not be removed or
// reordered while such states are in use. A known tag is reused, which keeps the state the same
// when a line is tokenized again.
int TSqlHighlighter::TagIndex(const QString& tag) const
{
    int index = static_cast<int>(tags_.indexOf(tag));
    if (index < 0) {
        tags_ << tag;
        index = static_cast<int>(tags_.size()) - 1;
    }
    return index;
}

// Fills tokens from left to right without overlap and returns the state for the next line.
// Whitespace outside other tokens gets no token. The result depends on the state, the tag list and
// the table names as well as the text, so the state must come from the line directly before.
int TSqlHighlighter::Tokenize(const QString& text, int state, QList<TSqlToken>& tokens) const
{
    tokens.clear();
    const int n = static_cast<int>(text.size());
    auto add = [&](TSqlTokenKind kind, int start, int end) { tokens << TSqlToken{kind, start, end - start}; };
    int i = 0;
    // Qt reports -1 for a line with no predecessor or one not yet highlighted; its bits must not
    // be taken for an open construct.
    if (state < 0)
        state = lsNormal;
    // A construct left open by the previous line goes on first.
    const int open = state & ((1 << kStateBits) - 1);
    // For lsComment this is the depth, for lsDollar the index into tags_; the other states leave
    // it at 0.
    const int extra = state >> kStateBits;
    if (open == lsComment) {
        int depth = extra;
        const int end = CommentEnd(text, 0, depth);
        add(TSqlTokenKind::Comment, 0, end < 0 ? n : end);
        if (end < 0)
            return lsComment | (depth << kStateBits);
        i = end;
    } else if (open == lsString || open == lsEscapeString || open == lsQuotedName) {
        // The search starts at 0 because the opening quote is on an earlier line. The open state
        // tells which quote closes the text and whether backslashes count, neither of which can be
        // seen in this line.
        const int end = QuotedEnd(text, 0, open == lsQuotedName ? QChar(u'"') : QChar(u'\''), open == lsEscapeString);
        add(open == lsQuotedName ? TSqlTokenKind::DelimitedIdentifier : TSqlTokenKind::String, 0, end < 0 ? n : end);
        if (end < 0)
            return open;
        // The rest of the line after the closing quote goes through the main loop as ordinary SQL.
        i = end;
    } else if (open == lsDollar && extra < tags_.size()) {
        // An index outside tags_ fails the condition above, and the line is then read as ordinary
        // SQL instead of reaching past the list.
        const QString& tag = tags_[extra];
        const int at = static_cast<int>(text.indexOf(tag));
        add(TSqlTokenKind::String, 0, at < 0 ? n : at + static_cast<int>(tag.size()));
        // The whole line belongs to the string and the tag is the same, so the state is handed on
        // unchanged.
        if (at < 0)
            return state;
        i = at + static_cast<int>(tag.size());
    }

    // The order of the branches decides what a character means. Comments and quotes come before
    // words and symbols, so their opening marks are not split up, and each branch moves i forward,
    // so the loop ends.
    while (i < n) {
        const QChar c = text[i];
        const QChar next = i + 1 < n ? text[i + 1] : QChar();
        if (c.isSpace()) {
            ++i;
        } else if (c == u'-' && next == u'-') {
            add(TSqlTokenKind::Comment, i, n);
            break;
        } else if (c == u'/' && next == u'*') {
            int depth = 1;
            const int end = CommentEnd(text, i + 2, depth);
            add(TSqlTokenKind::Comment, i, end < 0 ? n : end);
            if (end < 0)
                return lsComment | (depth << kStateBits);
            i = end;
        } else if (c == u'\'' || ((c == u'E' || c == u'e') && next == u'\'')) {
            const bool escapes = c != u'\'';
            // The scan starts after the prefix and quote: i + 2 for E'…', i + 1 for a plain
            // string. The token itself starts at i, so the prefix is coloured with the string.
            const int end = QuotedEnd(text, i + (escapes ? 2 : 1), QChar(u'\''), escapes);
            add(TSqlTokenKind::String, i, end < 0 ? n : end);
            if (end < 0)
                return escapes ? lsEscapeString : lsString;
            i = end;
        } else if (c == u'"') {
            const int end = QuotedEnd(text, i + 1, QChar(u'"'), false);
            add(TSqlTokenKind::DelimitedIdentifier, i, end < 0 ? n : end);
            if (end < 0)
                return lsQuotedName;
            // The quoted text is not looked up in tableNames_, so a table name in double quotes
            // keeps the look of a delimited identifier.
            i = end;
        } else if (c == u'$' && next.isDigit()) {
            // A numbered parameter such as $1 or $12. Without this branch the dollar sign would
            // become a symbol and the digits a number.
            int end = i + 1;
            while (end < n && text[end].isDigit())
                ++end;
            add(TSqlTokenKind::Variable, i, end);
            // The tag is computed inside the condition, so a dollar sign that opens no tag gives
            // an empty string and falls through to the symbol branch.
            i = end;
        } else if (const QString tag = c == u'$' ? DollarTag(text, i) : QString(); !tag.isEmpty()) {
            const int from = i + static_cast<int>(tag.size());
            // The search begins past the opening tag, so it cannot find that tag itself. In
            // "$body$ x $body$" it starts at 6, finds 9, and the token covers 0 to 15. Quotes,
            // comments and other tags in between are plain string content.
            const int at = static_cast<int>(text.indexOf(tag, from));
            add(TSqlTokenKind::String, i, at < 0 ? n : at + static_cast<int>(tag.size()));
            if (at < 0)
                return lsDollar | (TagIndex(tag) << kStateBits);
            i = at + static_cast<int>(tag.size());
        } else if (c.isDigit() || (c == u'.' && next.isDigit())) {
            // For ".5" this loop reads nothing and the point is taken by the next step; the branch
            // condition has made sure that a digit follows it.
            int end = i;
            while (end < n && text[end].isDigit())
                ++end;
            if (end < n && text[end] == u'.') {
                ++end;
                while (end < n && text[end].isDigit())
                    ++end;
            }
            if (end < n && (text[end] == u'e' || text[end] == u'E')) {
                int exp = end + 1;
                if (exp < n && (text[exp] == u'+' || text[exp] == u'-'))
                    ++exp;
                // The exponent is accepted only if a digit follows the optional sign. "1.5e-3" is
                // one number of six characters, while in "2e" the number is "2" and "e" is read
                // next as a word.
                if (exp < n && text[exp].isDigit()) {
                    end = exp;
                    while (end < n && text[end].isDigit())
                        ++end;
                }
            }
            add(TSqlTokenKind::Number, i, end);
            i = end;
        } else if (IsWordStart(c)) {
            int end = i + 1;
            while (end < n && IsWordChar(text[end]))
                ++end;
            // Lowered for the lookups only; the token's positions refer to the text as typed.
            const QString word = text.mid(i, end - i).toLower();
            // The first list that knows the word wins, and table names come last: a table called
            // "user" is still shown as a reserved word. A word in none of them stays an
            // identifier.
            TSqlTokenKind kind = TSqlTokenKind::Identifier;
            if (ReservedWords().contains(word))
                kind = TSqlTokenKind::ReservedWord;
            else if (DataTypes().contains(word))
                kind = TSqlTokenKind::DataType;
            else if (Functions().contains(word))
                kind = TSqlTokenKind::Function;
            else if (tableNames_.contains(word))
                kind = TSqlTokenKind::TableName;
            add(kind, i, end);
            i = end;
        } else {
            // One character per token, so "<=" gives two symbols next to each other.
            add(TSqlTokenKind::Symbol, i, i + 1);
            ++i;
        }
    }
    return lsNormal;
}

// Tokenizes the block afresh instead of reading its formats. The previous block's userState is
// what highlightBlock stored, so the answer is right only once the preceding text has been
// highlighted. position counts from the start of the block.
TSqlTokenKind TSqlHighlighter::TokenKindAt(const QTextBlock& block, int position) const
{
    const QTextBlock previous = block.previous();
    QList<TSqlToken> tokens;
    Tokenize(block.text(), previous.isValid() ? previous.userState() : -1, tokens);
    return TokenKindIn(tokens, position);
}

// The end is exclusive: a token with Start 3 and Length 4 covers 3 to 6. Gaps between tokens and
// positions outside the line give Space, and an empty token, left when an open construct crosses
// an empty line, matches nothing.
TSqlTokenKind TokenKindIn(const QList<TSqlToken>& tokens, int position)
{
    for (const TSqlToken& t : tokens)
        if (position >= t.Start && position < t.Start + t.Length)
            return t.Kind;
    return TSqlTokenKind::Space;
}

void TSqlHighlighter::highlightBlock(const QString& text)
{
    QList<TSqlToken> tokens;
    setCurrentBlockState(Tokenize(text, previousBlockState(), tokens));
    for (const TSqlToken& t : tokens)
        setFormat(t.Start, t.Length, Attribute(t.Kind).Format());
}

// Reads the table names and every attribute except Space, then repaints once for all the changes.
// A failure in one attribute does not stop the others from loading.
void TSqlHighlighter::LoadSettings(const IniFile& ini, const QString& section)
{
    StoreTableNames(ini.ReadString(section, QStringLiteral("TableNamesList"), QString()).split(u';'));
    for (TSqlHighlighterAttribute* a : Attributes()) {
        // A value that cannot be applied keeps the attribute as it was.
        TSqlHighlighterAttribute loaded = *a;
        try {
            LoadHighlighterAttribute(ini, section, loaded);
            *a = loaded;
        } catch (const std::exception&) {
        }
    }
    rehighlight();
}

// Writes what LoadSettings reads, with the same semicolon between the names. It walks attributes_
// directly because Attributes() hands out modifiable pointers and cannot be called from a const
// method; Space is left out here as it is there.
void TSqlHighlighter::SaveSettings(IniFile& ini, const QString& section) const
{
    QStringList names = TableNames();
    ini.WriteString(section, QStringLiteral("TableNamesList"), names.join(u';'));
    for (int i = 0; i < attributes_.size(); ++i)
        if (i != static_cast<int>(TSqlTokenKind::Space))
            SaveHighlighterAttribute(ini, section, attributes_[i]);
}
