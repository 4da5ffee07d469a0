/*
 * Turns a formula's text into a syntax tree by recursive descent and fills the program's side
 * tables on the way: error positions, names, calls, characteristics, code lists and locals.
 * ReadFormula runs a Reader, which takes the declarations, then the main block, and goes down
 * through statements, expressions and operands with one shared scanner, list of locals and depth
 * counter. Names are resolved during the reading, so operands hold indexes into lists and tables.
 * A syntax error is stored as error 0 and thrown as Stop; the tree read so far stays, with the
 * statements and expressions still open marked incomplete. Operator precedence is not applied
 * here: an expression stays a flat row of operands and operators.
 */
#include "payroll/calc/formulaast.h"

#include "payroll/calc/calcnumbers.h"
#include "payroll/calc/customscanner.h"
#include "payroll/calc/parsedata.h"
#include "payroll/calc/zpparser.h"
#include "payroll/calc/zpvariables.h"

#include <algorithm>
#include <exception>

namespace ZpVm {

namespace {

// Bit flags, so that one expression can end at more than one token: kComma | kRParen is 12 and
// accepts either.
enum Terminator : int { kSemicolon = 1, kThen = 2, kRParen = 4, kComma = 8 };

const QString kMissingOperatorSemicolon = QStringLiteral("Пропущен оператор или \";\"");
const QString kExpectOperand = QStringLiteral("Ожидается число,переменная или функция");

// Carries no data, because Fail has stored the message and position in the program before throwing
// it.
struct Stop {};

const QString kTooDeep = QStringLiteral("Слишком глубокая вложенность (допускается не более %1 уровней)");

// Marks a node that a syntax error left unfinished.
template <class T>
class Building {
public:
    // The count of exceptions in flight is kept so that the destructor can tell unwinding from a
    // normal exit: only a count higher than at construction means that this node's own reading was
    // cut short.
    explicit Building(T& node) : node_(node), exceptions_(std::uncaught_exceptions()) {}
    ~Building()
    {
        if (std::uncaught_exceptions() > exceptions_)
            node_.incomplete = true;
    }

private:
    T& node_;
    int exceptions_;
};

// Methods hand over through the scanner's current token. ParseBlock, ParseStatement,
// ParseAssignment, ParseIf, ParseRepeat and ParsePrint start with their first token already
// current, while ParseExpr and ParseBranch fetch theirs. ParseExpr returns with its terminator
// current, so a caller must look at Token() and not call Next() to see it.
class Reader {
public:
    Reader(const QString& text, TParseData& data, TGlbVarList& globals, Program& program)
        : scanner_(text), data_(data), globals_(globals), program_(program)
    {}

    void Read(FormulaAst& ast);

private:
    [[noreturn]] void Fail(const QString& text);
    int ErrorHere(const QString& text);
    int Next() { return scanner_.NextToken(); }
    void ParseDeclarations();
    void ParseBlock(Stmt& block);
    void ParseStatement(Stmt& block, int token);
    void ParseAssignment(Stmt& s);
    void ParseIf(Stmt& s);
    void ParseBranch(std::unique_ptr<Stmt>& slot);
    void ParseRepeat(Stmt& s);
    void ParsePrint(Stmt& s);
    void ParseExpr(Expr& e, int terminators);
    void ParseIdentifier(Operand& op, const QString& name);
    bool ResolveValueName(Operand& op, const QString& name);
    void ParseArguments(Operand& op, const QString& types, bool strict, std::vector<CallArg>* statics);
    const TNuList* ParseCodeList();
    double LiteralValue(QStringView text);
    bool IsTerminator(int token, int terminators) const;
    QString MissingOperator(int terminators) const;
    int AddName(const QString& name);
    // The current token's 0-based column; each line's start is sought once.
    int Column();

    // One more level of brackets, arguments or blocks while it lives; the
    // level past the limit is a syntax error at the token that opens it.
    class Nested {
    public:
        // The main block takes the first level, an expression in it the second and a bracket in
        // that expression the third, so x=(1); in the main block needs three.
        explicit Nested(Reader& reader) : depth_(reader.depth_)
        {
            if (depth_ >= TZpParser::kMaxNesting)
                reader.Fail(kTooDeep.arg(TZpParser::kMaxNesting));
            // Raised only after the check: a constructor that throws gets no destructor call, so
            // an earlier increment would never be taken back.
            ++depth_;
        }
        ~Nested() { --depth_; }
        Nested(const Nested&) = delete;
        Nested& operator=(const Nested&) = delete;

    private:
        int& depth_;
    };

    TCustomScanner scanner_;
    TParseData& data_;
    TGlbVarList& globals_;
    Program& program_;
    TLocVarList locals_;
    int depth_ = 0;
    // No line has this number, so the first call of Column() must look for the line start.
    int columnLine_ = -1;
    int columnLineStart_ = 0;
};

void Reader::Read(FormulaAst& ast)
{
    // Has to come before any parsing: Fail writes to index 0, and ErrorHere appends, so its
    // records start at 1 and never take this slot.
    program_.errors.emplace_back(); // the syntax error, when there is one
    try {
        // Stands inside the try block so that it is destroyed during unwinding and marks the root
        // before the handler runs.
        Building<Stmt> building(ast.root);
        ParseDeclarations();
        ParseBlock(ast.root);
        if (Next() != ZpToken::End)
            Fail(QStringLiteral("Ожидается конец формулы"));
    } catch (const Stop&) {
        ast.failed = true;
    }
    // Done after a failure as well, because the partial tree refers to locals by their index in
    // this list, and the order must stay the same.
    for (int i = 0; i < locals_.Count(); ++i)
        program_.locals.push_back(locals_.Items(i).Name);
}

// Keeps the start of the last line it looked up, so many positions on one long line cost one
// search. The search is repeated when the line changes or the token lies before the kept start.
int Reader::Column()
{
    const int start = scanner_.TokenStart();
    if (scanner_.Line() != columnLine_ || start < columnLineStart_) {
        columnLine_ = scanner_.Line();
        // Start 0 is treated apart because lastIndexOf takes a from of -1 as the last character
        // and would find the wrong line break. When no break is found, -1 + 1 gives 0, the start
        // of the text. For "a\nbc" with the token at 2, the break is at 1, the line starts at 2
        // and the column is 0.
        columnLineStart_ = start == 0 ? 0 : int(scanner_.Source().lastIndexOf(u'\n', start - 1)) + 1;
    }
    return start - columnLineStart_;
}

// Records the current token's position for an error that may come up later and returns its index.
// Reading goes on, unlike after Fail. An empty text means that only the position is known at this
// time.
int Reader::ErrorHere(const QString& text)
{
    Error e;
    e.Text = text;
    e.Pos = scanner_.TokenStart();
    e.Line = scanner_.Line() + 1;
    e.Column = Column() + 1;
    program_.errors.push_back(e);
    return int(program_.errors.size()) - 1;
}

// Never returns, which callers rely on: switch cases end with it without a break, and code after
// it takes the checked condition as met.
void Reader::Fail(const QString& text)
{
    Error& e = program_.errors[0];
    e.Text = text;
    e.Pos = scanner_.TokenStart();
    e.Line = scanner_.Line() + 1;
    e.Column = Column() + 1;
    throw Stop();
}

// Equal names are not merged; each read of a variable gets an entry of its own.
int Reader::AddName(const QString& name)
{
    program_.names.push_back(name);
    return int(program_.names.size()) - 1;
}

bool Reader::IsTerminator(int token, int terminators) const
{
    switch (token) {
    case ';':
        return terminators & kSemicolon;
    case ZpToken::Then:
        return terminators & kThen;
    case ')':
        return terminators & kRParen;
    case ',':
        return terminators & kComma;
    default:
        return false;
    }
}

// Names the tokens that could have ended the expression. For kComma | kRParen the list reads
// ",",")"; with kThen only "то" is named.
QString Reader::MissingOperator(int terminators) const
{
    QString text = QStringLiteral("Пропущен оператор или ");
    if (terminators & kThen)
        return text + QStringLiteral("\"то\"");
    QStringList expected;
    if (terminators & kSemicolon)
        expected << QStringLiteral("\";\"");
    if (terminators & kComma)
        expected << QStringLiteral("\",\"");
    if (terminators & kRParen)
        expected << QStringLiteral("\")\"");
    return text + expected.join(u',');
}

double Reader::LiteralValue(QStringView text)
{
    double value = 0;
    if (!ParseNumberLiteral(text, value))
        Fail(QStringLiteral("Неверное число: \"%1\"").arg(text.toString()));
    return value;
}

// Reads names separated by ";" up to "начало" and leaves that token current for ParseBlock. The
// ";" before "начало" may be left out, but two in a row are an error, as is one before the first
// name.
void Reader::ParseDeclarations()
{
    // The first token is taken with Token(), not Next(): the scanner already stands on it, and
    // Next() would skip it.
    int token = scanner_.Token();
    int previous = -1;
    for (;;) {
        if (token == ZpToken::Identifier) {
            if (previous != -1 && previous != ';')
                Fail(QStringLiteral("Ожидается \";\" или \"начало\""));
            const QString name = scanner_.Text();
            if (locals_.IndexOf(name) >= 0 || globals_.IndexOf(name) >= 0)
                Fail(QStringLiteral("Повторное описание переменной"));
            const QString prefix = QStringLiteral("Название переменной не должно совпадать с обозначением ");
            int code = 0;
            // A name such as _12 would read as a code, so it is refused; _abc passes this check
            // because its tail is not an integer.
            if (name.startsWith(u'_') && ParseIntegerLiteral(QStringView(name).mid(1), code))
                Fail(prefix + QStringLiteral("н/у"));
            if (data_.FindCharacteristic(name))
                Fail(prefix + QStringLiteral("внешнего параметра"));
            if (DefFunctions().IndexOf(name) >= 0)
                Fail(prefix + QStringLiteral("системной функции"));
            // Task parameters are looked up before locals in ResolveValueName, so a local with
            // such a name could never be read.
            if (data_.TaskParamNames.FindName(name) >= 0)
                Fail(prefix + QStringLiteral("параметра н/у"));
            locals_.Add(name);
        } else if (token == ';') {
            if (previous != ZpToken::Identifier)
                Fail(kExpectOperand);
        } else if (token == ZpToken::Begin && previous == -1) {
            return;
        } else {
            Fail(QStringLiteral("Ожидается \"переменная\" или \"начало\""));
        }
        previous = token;
        token = Next();
        if (token == ZpToken::Begin)
            return;
    }
}

// Entered with "начало" current and left with the matching "конец" current. The Building guard
// comes before Nested, so a block refused for its depth is marked incomplete too.
void Reader::ParseBlock(Stmt& block)
{
    Building<Stmt> building(block);
    const Nested nested(*this);
    block.kind = Stmt::Block;
    for (;;) {
        const int token = Next();
        if (token == ZpToken::Finish)
            return;
        ParseStatement(block, token);
    }
}

void Reader::ParseStatement(Stmt& block, int token)
{
    switch (token) {
    case ZpToken::End:
        Fail(QStringLiteral("Не ожидаемый конец формулы"));
    // A lone ";" is an empty statement and adds no node. This also takes the ";" that may follow
    // "конец".
    case ';':
        return;
    default:
        break;
    }
    if (token != ZpToken::Identifier && token != ZpToken::Repeat && token != ZpToken::If && token != ZpToken::Begin)
        Fail(QStringLiteral("Ожидается \"если..то..иначе\" или \"присваивание\" или \"начало\""));
    // The node joins the block before it is read, so that a statement broken off by an error is
    // still found in the tree.
    block.stmts.push_back(std::make_unique<Stmt>());
    Stmt& s = *block.stmts.back();
    switch (token) {
    case ZpToken::Identifier: {
        const QStringView name = scanner_.TextView();
        if (name.compare(u"Печать", Qt::CaseInsensitive) == 0) {
            ParsePrint(s);
        } else if (DefFunctions().IndexOf(name) >= 0) {
            // A function called for its effect: an expression whose value is dropped.
            s.kind = Stmt::Eval;
            // ParseExpr fetches its own first token, so the function name has to be given back to
            // be read again as an operand.
            scanner_.StepBack();
            Building<Stmt> building(s);
            s.expr = std::make_unique<Expr>();
            ParseExpr(*s.expr, kSemicolon);
        } else {
            ParseAssignment(s);
        }
        return;
    }
    case ZpToken::Repeat:
        ParseRepeat(s);
        return;
    case ZpToken::If:
        ParseIf(s);
        return;
    default:
        ParseBlock(s);
        return;
    }
}

// Entered with the target name current and takes the closing ";" with it. Locals are searched
// before globals; task parameters, codes and characteristics are not searched, so they cannot be
// assigned to.
void Reader::ParseAssignment(Stmt& s)
{
    Building<Stmt> building(s);
    s.kind = Stmt::Assign;
    const QStringView name = scanner_.TextView();
    s.var = locals_.IndexOf(name);
    if (s.var < 0) {
        s.var = globals_.IndexOf(name);
        s.global = true;
    }
    if (s.var < 0)
        Fail(kExpectOperand);
    if (Next() != '=')
        Fail(QStringLiteral("Ожидается \"=\""));
    s.expr = std::make_unique<Expr>();
    ParseExpr(*s.expr, kSemicolon);
}

void Reader::ParseIf(Stmt& s)
{
    Building<Stmt> building(s);
    s.kind = Stmt::If;
    s.expr = std::make_unique<Expr>();
    ParseExpr(*s.expr, kThen);
    ParseBranch(s.then);
    // Looking for "иначе" takes one token, which belongs to the next statement when it is
    // something else. An assignment branch has already consumed its ";", so "иначе" follows that
    // ";"; after a block it must follow "конец" directly, since a ";" there ends the whole
    // statement.
    const TCustomScanner::State before = scanner_.Save();
    if (Next() == ZpToken::Else)
        ParseBranch(s.otherwise);
    else
        scanner_.Restore(before);
}

void Reader::ParseBranch(std::unique_ptr<Stmt>& slot)
{
    const int token = Next();
    if (token == ZpToken::Begin) {
        slot = std::make_unique<Stmt>();
        ParseBlock(*slot);
    } else if (token == ZpToken::Identifier) {
        // Any identifier is taken as an assignment target here, so a function call or a print
        // needs "начало" and "конец" around it to be a branch.
        slot = std::make_unique<Stmt>();
        ParseAssignment(*slot);
    } else {
        Fail(QStringLiteral("Ожидается \"начало\" или \"присваивание\""));
    }
}

void Reader::ParseRepeat(Stmt& s)
{
    Building<Stmt> building(s);
    s.kind = Stmt::Repeat;
    if (Next() != '(')
        Fail(QStringLiteral("Пропущена \"(\"."));
    s.expr = std::make_unique<Expr>();
    ParseExpr(*s.expr, kRParen);
    if (Next() != ZpToken::Begin)
        Fail(QStringLiteral("Ожидается \"начало\"."));
    // Taken while "начало" is still current, so an error about the number of repeats points at the
    // start of the body.
    s.loopError = ErrorHere(QString());
    s.body = std::make_unique<Stmt>();
    ParseBlock(*s.body);
}

// The first token of each item decides its kind. In Печать(x, x+1, 5) the items are a named value,
// a plain value and a literal. A number or string must stand alone, so a calculation that starts
// with a number has to be put in brackets.
void Reader::ParsePrint(Stmt& s)
{
    Building<Stmt> building(s);
    s.kind = Stmt::Print;
    if (Next() != '(')
        Fail(QStringLiteral("Недостаточно параметров при вызове функции"));
    for (;;) {
        const TCustomScanner::State before = scanner_.Save();
        const int token = Next();
        s.items.emplace_back();
        PrintAst& item = s.items.back();
        bool expression = false;
        if (token == ZpToken::Identifier) {
            const QString name = scanner_.Text();
            if (DefFunctions().IndexOf(name) >= 0) {
                // The whole expression is printed under the function's name, including what
                // follows the call, as in F(1)+2.
                item.kind = PrintItem::Named;
                item.text = name;
                expression = true;
            } else {
                // One more token tells a bare name from the start of an expression. Both positions
                // are kept, because the scanner has to go back to the name and then forward again.
                const TCustomScanner::State identifier = scanner_.Save();
                const int after = Next();
                if (after == ',' || after == ')') {
                    item.kind = PrintItem::Named;
                    item.text = name;
                    item.named = std::make_unique<Operand>();
                    const TCustomScanner::State separator = scanner_.Save();
                    // A characteristic records its error position at the current token, which must
                    // be the name and not the separator after it.
                    scanner_.Restore(identifier);
                    // Must be set before the name is resolved, because ResolveValueName checks it
                    // to decide whether dates are read.
                    item.named->quiet = true;
                    if (!ResolveValueName(*item.named, name))
                        Fail(QStringLiteral("Неизвестный идентификатор: \"%1\"").arg(name));
                    scanner_.Restore(separator);
                } else {
                    item.kind = PrintItem::Value;
                    expression = true;
                }
            }
        } else if (token == '(') {
            item.kind = PrintItem::Value;
            expression = true;
        } else if (token == ZpToken::String) {
            item.kind = PrintItem::Text;
            item.text = scanner_.Text();
            Next();
        } else if (token == ZpToken::Integer || token == ZpToken::Real) {
            item.kind = PrintItem::Literal;
            item.text = scanner_.Text();
            Next();
        } else {
            Fail(QString());
        }
        if (expression) {
            // Goes back to the item's start, so that ParseExpr sees the name or bracket already
            // looked at; (a)+b is then read as one expression.
            scanner_.Restore(before);
            item.expr = std::make_unique<Expr>();
            ParseExpr(*item.expr, kComma | kRParen);
        }
        // On every path the token after the item is current by now: ParseExpr stops on it and the
        // other kinds have stepped to it.
        const int separator = scanner_.Token();
        if (separator == ')')
            return;
        if (separator != ',')
            Fail(QStringLiteral("Пропущена запятая"));
    }
}

// Stores the parts in written order: entries holds operator codes and kOperand marks, and the n-th
// mark stands for the n-th element of operands. So a*b+2 gives mark, kMul, mark, kAdd, mark with
// three operands. Reaching the terminator with no operand, or right after an operator, does not
// stop the reading: the position goes to badReduction and the caller continues.
void Reader::ParseExpr(Expr& e, int terminators)
{
    Building<Expr> building(e);
    const Nested nested(*this);
    // Most checks rest on this: an operand may not follow an operand, and a binary operator must
    // follow one.
    auto lastIsOperand = [&] { return !e.entries.empty() && e.entries.back() == kOperand; };
    auto addOperand = [&]() -> Operand& {
        e.operands.push_back(std::make_unique<Operand>());
        e.entries.push_back(kOperand);
        return *e.operands.back();
    };
    int token = Next();
    while (!IsTerminator(token, terminators)) {
        switch (token) {
        case ZpToken::Identifier: {
            if (lastIsOperand())
                Fail(kMissingOperatorSemicolon);
            const QString name = scanner_.Text();
            // The operand is held by pointer, so this reference stays valid while nested
            // expressions are read.
            ParseIdentifier(addOperand(), name);
            break;
        }
        case ZpToken::Integer:
        case ZpToken::Real: {
            const QStringView text = scanner_.TextView();
            if (!lastIsOperand()) {
                const double value = LiteralValue(text);
                Operand& op = addOperand();
                op.k = value;
            } else {
                // A signed number right after an operand is an operator and a number: x-1.
                if (text[0] != u'+' && text[0] != u'-')
                    Fail(kMissingOperatorSemicolon);
                // The sign becomes the operator and is cut from the number; x-1 gives kSub and 1.
                // Keeping it in both places would subtract -1.
                const double value = LiteralValue(text.mid(1));
                e.entries.push_back(text[0] == u'+' ? kAdd : kSub);
                Operand& op = addOperand();
                op.k = value;
            }
            break;
        }
        case '!':
            if (lastIsOperand())
                Fail(kMissingOperatorSemicolon);
            // Allowed at the start, after an operator and after another "!", since none of these
            // leaves an operand last.
            e.entries.push_back(kNot);
            break;
        case '(': {
            if (lastIsOperand())
                Fail(kMissingOperatorSemicolon);
            Operand& op = addOperand();
            op.kind = Operand::Sub;
            Building<Operand> building(op);
            op.sub = std::make_unique<Expr>();
            ParseExpr(*op.sub, kRParen);
            break;
        }
        default: {
            // A sign is accepted here only between two operands: -5 arrives as a number, but -x at
            // the start of an expression is an error.
            if (!e.entries.empty() && !lastIsOperand())
                Fail(QStringLiteral("После оператора может быть число,переменная,функция или \"(\""));
            if (e.entries.empty())
                Fail(kExpectOperand);
            int8_t code;
            switch (token) {
            case '*':
                code = kMul;
                break;
            case '/':
                code = kDiv;
                break;
            case '^':
                code = kPow;
                break;
            case '&':
                code = kAnd;
                break;
            case '+':
                code = kAdd;
                break;
            case '-':
                code = kSub;
                break;
            case '|':
                code = kOr;
                break;
            case '=':
                // Equality is written as two "=" tokens; a single one is refused, so an assignment
                // inside an expression cannot pass as a comparison.
                if (Next() != '=')
                    Fail(QStringLiteral("Неверное присваивание"));
                code = kEq;
                break;
            case '<': {
                const int next = Next();
                if (next == '=') {
                    code = kLe;
                } else if (next == '>') {
                    code = kNe;
                } else {
                    // The token fetched to look for "<=" or "<>" belongs to the right operand, so
                    // it is given back for the Next() at the loop's end.
                    scanner_.StepBack();
                    code = kLt;
                }
                break;
            }
            case '>':
                if (Next() == '=') {
                    code = kGe;
                } else {
                    scanner_.StepBack();
                    code = kGt;
                }
                break;
            // Comes here only when ")" is not among the terminators, that is, when no bracket of
            // this expression is open.
            case ')':
                Fail(QStringLiteral("Лишняя \")\""));
            default:
                Fail(MissingOperator(terminators));
            }
            e.entries.push_back(code);
            break;
        }
        }
        token = Next();
    }
    // Where the reduction would find an operator with nothing after it.
    if (e.entries.empty() || e.entries.back() != kOperand)
        e.badReduction = ErrorHere(kExpectOperand);
}

// Tries task parameters, locals, globals, codes and then characteristics; the first match wins.
// Returns false without an error for anything else, and the caller decides whether the name may be
// a function.
bool Reader::ResolveValueName(Operand& op, const QString& name)
{
    const int slot = data_.TaskParamNames.FindName(name);
    if (slot >= 0) {
        op.kind = Operand::Task;
        op.index = slot;
        return true;
    }
    op.index = locals_.IndexOf(name);
    if (op.index >= 0) {
        op.kind = Operand::Local;
        op.name = AddName(name);
        return true;
    }
    op.index = globals_.IndexOf(name);
    if (op.index >= 0) {
        op.kind = Operand::Global;
        op.name = AddName(name);
        return true;
    }
    int code = 0;
    if (name.startsWith(u'_') && ParseIntegerLiteral(QStringView(name).mid(1), code)) {
        op.kind = Operand::Code;
        op.index = code;
        return true;
    }
    if (const TZpPrzItem* item = data_.FindCharacteristic(name)) {
        Building<Operand> building(op);
        op.kind = Operand::Char;
        // Entered before the dates are read, so a characteristic used inside a date gets a higher
        // index than the one it belongs to.
        program_.chars.push_back({item, name});
        op.index = int(program_.chars.size()) - 1;
        // A text characteristic takes no dates: reading it is only reported.
        if (item->Fmt != TZpPrzItem::kFmtString && !op.quiet)
            ParseArguments(op, QStringLiteral("444"), false, nullptr);
        // The entry is reached by index because reading the dates may add characteristics and move
        // the vector's elements. The position is that of ")" when dates were given, otherwise of
        // the name.
        program_.chars[size_t(op.index)].error = ErrorHere(QString());
        return true;
    }
    return false;
}

void Reader::ParseIdentifier(Operand& op, const QString& name)
{
    if (ResolveValueName(op, name))
        return;
    const int function = DefFunctions().IndexOf(name);
    if (function < 0)
        Fail(QStringLiteral("Неизвестный идентификатор: \"%1\"").arg(name));
    Building<Operand> building(op);
    op.kind = Operand::Func;
    Call call;
    call.function = function;
    // Arguments come first, so inner calls are stored before outer ones: in F(G(1)), G gets index
    // 0 and F index 1 in an empty table. The Call is built locally and moved in at the end, so
    // growth of the table meanwhile cannot affect it.
    ParseArguments(op, DefFunctions().Items(function).ArgTypes, true, &call.args);
    call.error = ErrorHere(QString());
    program_.calls.push_back(std::move(call));
    op.index = int(program_.calls.size()) - 1;
}

// Each character of types describes one parameter. A strict reading, used for functions, needs the
// brackets and every parameter, and reads no brackets at all when there are none to pass.
// Otherwise, as with dates of a characteristic, the brackets may be absent and the list may end
// early.
void Reader::ParseArguments(Operand& op, const QString& types, bool strict, std::vector<CallArg>* statics)
{
    const int count = int(types.size());
    if (strict && count == 0)
        return;
    const TCustomScanner::State before = scanner_.Save();
    if (Next() != '(') {
        if (strict)
            Fail(QStringLiteral("Недостаточно параметров при вызове функции"));
        scanner_.Restore(before);
        return;
    }
    for (int i = 0; i < count; ++i) {
        const bool last = i == count - 1;
        const char type = char(types[i].unicode());
        CallArg arg;
        arg.type = type;
        const TCustomScanner::State argStart = scanner_.Save();
        const int token = Next();
        int separator;
        if (type == ZpArg::Number || type == ZpArg::Date) {
            if (token != ZpToken::Identifier && token != ZpToken::Integer && token != ZpToken::Real && token != '(')
                Fail(QStringLiteral("Неизвестный идентификатор"));
            // The first token was only checked for its kind; ParseExpr has to read it again.
            scanner_.Restore(argStart);
            op.args.push_back(std::make_unique<Expr>());
            // A strict argument ends only at the separator its place calls for, a comma in the
            // middle or a bracket at the end. Optional ones may end at either, and the check below
            // sorts out which it was.
            ParseExpr(*op.args.back(), !strict ? (kComma | kRParen) : last ? kRParen : kComma);
            separator = scanner_.Token();
        } else {
            // An empty place keeps args in step with types and with statics, so one index serves
            // all three.
            op.args.push_back(nullptr);
            if (type == ZpArg::String) {
                arg.text = scanner_.Text();
            } else if (type == ZpArg::GradeTable) {
                if (token != ZpToken::Identifier)
                    Fail(QStringLiteral("Ожидается идентификатор таблицы"));
                arg.table = data_.FindGradeTable(scanner_.TextView());
                if (!arg.table)
                    Fail(QStringLiteral("Неверный идентификатор налоговой таблицы."));
            } else if (type == ZpArg::CodeList) {
                if (token == ZpToken::Identifier) {
                    // The list belongs to the parse data and is only pointed to, whereas a list
                    // written in brackets is owned by the program.
                    arg.list = data_.FindSumList(scanner_.TextView());
                    if (!arg.list)
                        Fail(QStringLiteral("Неверный идентификатор списка суммирования."));
                    arg.listName = scanner_.Text();
                } else if (token == '[') {
                    arg.list = ParseCodeList();
                } else {
                    Fail(QStringLiteral("Ожидается \"список\""));
                }
            }
            separator = Next();
        }
        if (statics)
            statics->push_back(arg);
        if (!last) {
            if (separator != ',') {
                if (strict)
                    Fail(QStringLiteral("Недостаточно параметров (либо пропущена запятая)"));
                if (separator == ')')
                    return;
                Fail(QStringLiteral("Неверное использование доп.характеристики"));
            }
        } else if (separator != ')') {
            Fail(QStringLiteral("Лишний параметр или нет закрывающей скобки"));
        }
    }
}

// Reads codes and list names up to "]". The first named list adds its codes; each later one keeps
// only those gathered so far that it also contains. With A = {1,2} and B = {2,5}, [5,A,B,7] goes
// from 5 to 5,1,2, then to 5,2 and ends as 5,2,7. Written gets only the codes spelled out, here 5
// and 7, and is not reduced.
const TNuList* Reader::ParseCodeList()
{
    auto list = std::make_unique<TNuList>();
    int previous = '[';
    bool listMet = false;
    for (;;) {
        const int token = Next();
        if (token == ']') {
            // Refuses both an empty list and a comma just before the closing bracket.
            if (previous != ZpToken::Identifier && previous != ZpToken::Integer)
                Fail(QStringLiteral("Неожидаемый конец списка"));
            break;
        }
        if (token == ZpToken::Identifier || token == ZpToken::Integer) {
            if (previous != ',' && previous != '[')
                Fail(QStringLiteral("Пропущена запятая"));
            const QStringView text = scanner_.TextView();
            int code = 0;
            if (token == ZpToken::Identifier) {
                // List names are tried first, so a list called _12 would win over the code 12.
                if (const TNuList* named = data_.FindSumList(text)) {
                    if (!listMet) {
                        list->Codes.insert(list->Codes.end(), named->Codes.begin(), named->Codes.end());
                        listMet = true;
                    } else {
                        std::vector<int> kept;
                        for (int c : list->Codes) {
                            if (std::find(named->Codes.begin(), named->Codes.end(), c) != named->Codes.end())
                                kept.push_back(c);
                        }
                        list->Codes = std::move(kept);
                    }
                } else if (text.startsWith(u'_') && ParseIntegerLiteral(text.mid(1), code)) {
                    list->Codes.push_back(code);
                    list->Written.push_back(code);
                } else {
                    Fail(QStringLiteral("Ожидается \"]\" или \"н/у\""));
                }
            } else {
                if (!ParseIntegerLiteral(text, code))
                    Fail(QStringLiteral("Неверное число: \"%1\"").arg(text.toString()));
                list->Codes.push_back(code);
                list->Written.push_back(code);
            }
        } else if (token == ',') {
            if (previous != ZpToken::Identifier && previous != ZpToken::Integer)
                Fail(QStringLiteral("Лишняя запятая"));
        } else {
            Fail(QStringLiteral("Неверное задание списка"));
        }
        previous = token;
    }
    // Brackets that are not empty can still end up here, when the named lists have no code in
    // common.
    if (list->Codes.empty())
        Fail(QStringLiteral("Суммирование по пустому списку невозможно"));
    program_.lists.push_back(std::move(list));
    // The list itself lives on the heap, so this pointer stays valid when the vector of lists
    // grows.
    return program_.lists.back().get();
}

} // namespace

// The program must come in with no errors stored, because the syntax error is written to index 0.
// The caller learns of a failure from ast.failed, as nothing is returned and Stop does not leave
// Read.
void ReadFormula(const QString& text, TParseData& data, TGlbVarList& globals, Program& program, FormulaAst& ast)
{
    Reader(text, data, globals, program).Read(ast);
}

} // namespace ZpVm
