#pragma once

#include "payroll/calc/formulaprogram.h"

#include <memory>
#include <vector>

class TParseData;
class TGlbVarList;

// The formula as read: statements and expressions with their names resolved.
// A syntax error ends the reading; every node it left unfinished is marked,
// and the error itself is the program's error 0.
namespace ZpVm {

// Operator codes of an expression's entries, by binding level.
enum OpCode : int8_t {
    kNot = 0,
    kMul,
    kDiv,
    kPow,
    kAnd, // level 2
    kAdd,
    kSub,
    kOr, // level 3
    kEq,
    kNe,
    kLt,
    kGt,
    kLe,
    kGe, // level 4
    kOperand = -1,
};

inline int Level(int8_t code)
{
    if (code == kNot)
        return 1;
    if (code <= kAnd)
        return 2;
    if (code <= kOr)
        return 3;
    return 4;
}

struct Expr;

struct Operand {
    enum Kind { Const, Task, Local, Global, Code, Char, Func, Sub } kind = Const;
    double k = 0;
    int index = 0;
    int name = -1;
    bool quiet = false;
    // Func: one expression per number or date argument (null for the others).
    std::vector<std::unique_ptr<Expr>> args;
    std::unique_ptr<Expr> sub;
    bool incomplete = false;
};

struct Expr {
    std::vector<std::unique_ptr<Operand>> operands;
    std::vector<int8_t> entries;
    // Where the reduction fails, when it does: an operator with nothing after
    // it, or no operand at all.
    int badReduction = -1;
    bool incomplete = false;
};

struct PrintAst {
    PrintItem::Kind kind = PrintItem::Value;
    QString text;
    std::unique_ptr<Operand> named;
    std::unique_ptr<Expr> expr;
};

struct Stmt {
    enum Kind { Block, Assign, If, Repeat, Print, Eval } kind = Block;
    std::vector<std::unique_ptr<Stmt>> stmts;
    bool global = false;
    int var = 0;
    std::unique_ptr<Expr> expr;
    std::unique_ptr<Stmt> then, otherwise, body;
    int loopError = 0;
    std::vector<PrintAst> items;
    bool incomplete = false;
};

struct FormulaAst {
    Stmt root;
    bool failed = false;
};

// Reads Text into Ast, filling the program's tables (errors, names, calls,
// characteristics, lists, locals).
void ReadFormula(const QString& text, TParseData& data, TGlbVarList& globals, Program& program, FormulaAst& ast);

} // namespace ZpVm
