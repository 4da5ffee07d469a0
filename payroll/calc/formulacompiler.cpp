/*
 * Turns a formula into a register program. CompileFormula has ReadFormula build the tree and fill
 * the program's tables, then Generator walks the tree and appends instructions; a jump gets its
 * target when the place it leads to is reached. An expression leaves its result in the register it
 * was given and uses those above it for its operands. Parts that a run passes over are generated
 * too, in a skipped form that evaluates nothing but still names characteristics and raises errors.
 * With checkOnly, expressions are not reduced and give 0, and calls and printing are left out.
 */
#include "payroll/calc/formulacompiler.h"

#include "payroll/calc/calcnumbers.h"
#include "payroll/calc/formulaast.h"

using namespace ZpVm;

namespace {

Op BinaryOp(int8_t code)
{
    // Indexed by OpCode, so the order has to follow that enum from kNot to kGe; kOperand is -1 and
    // must not get here.
    static constexpr Op ops[] = {Op::Not, Op::Mul, Op::Div, Op::Pow, Op::And, Op::Add, Op::Sub,
                                 Op::Or,  Op::Eq,  Op::Ne,  Op::Lt,  Op::Gt,  Op::Le,  Op::Ge};
    return ops[code];
}

// What ends an expression.
// The jump that a comparison with a constant becomes when only its truth is used.
Op JumpUnless(Op comparison)
{
    switch (comparison) {
    case Op::EqK:
        return Op::JnEqK;
    case Op::NeK:
        return Op::JnNeK;
    case Op::LtK:
        return Op::JnLtK;
    case Op::GtK:
        return Op::JnGtK;
    case Op::LeK:
        return Op::JnLeK;
    case Op::GeK:
        return Op::JnGeK;
    default:
        // End stands for no fused form; GenStmt then emits a plain Jz.
        return Op::End;
    }
}

class Generator {
public:
    Generator(Program& program, bool checkOnly) : program_(program), checkOnly_(checkOnly) {}

    void Generate(const FormulaAst& ast);

private:
    // Returns the index of the new instruction, which GenStmt keeps to fill in a jump's target
    // later.
    int Emit(Op op, int a = 0, int b = 0, int c = 0, double k = 0);
    int Here() const { return int(program_.code.size()); }
    void Reg(int r)
    {
        // The program needs one register more than the highest number used.
        if (r + 1 > program_.registers)
            program_.registers = r + 1;
    }
    // True from these methods means that each path through the code just emitted ends in a Raise,
    // so the caller stops there: what follows could not be reached.
    bool GenStmt(const Stmt& s, bool skip);
    bool GenExpr(const Expr& e, int base, bool skip);
    bool GenOperand(const Operand& op, int reg, bool skip);
    // An operand whose reading is left to the operator that uses it.
    struct Deferred {
        enum Kind { None, Constant, Task } kind = None;
        double k = 0;
        int slot = 0;
        // Known to be 0 or 1: no rounding needed.
        bool whole = false;
    };
    bool GenReduction(const Expr& e, int base, std::vector<Deferred>& deferred);
    void Materialize(std::vector<Deferred>& deferred, int base, int i);
    // Gives true so that a caller can return it directly. The argument is an index into the
    // program's errors, 0 being the syntax error.
    bool Raise(int error)
    {
        Emit(Op::Raise, 0, error);
        return true;
    }

    Program& program_;
    bool checkOnly_;
};

void Generator::Generate(const FormulaAst& ast)
{
    // An error after the final КОНЕЦ leaves the block whole: raise it after.
    if (!GenStmt(ast.root, false) && ast.failed)
        Raise(0);
    // Comes last so that a jump patched to the end of the formula has an instruction to land on;
    // the loop below reads that target.
    Emit(Op::End);
    // A jump to the end ends there.
    for (Instr& i : program_.code) {
        if (i.op == Op::Jmp && program_.code[size_t(i.b)].op == Op::End)
            i.op = Op::End;
    }
}

int Generator::Emit(Op op, int a, int b, int c, double k)
{
    Instr i;
    i.op = op;
    i.a = a;
    i.b = b;
    i.c = c;
    i.k = k;
    program_.code.push_back(i);
    return Here() - 1;
}

bool Generator::GenStmt(const Stmt& s, bool skip)
{
    switch (s.kind) {
    case Stmt::Block:
        for (const auto& child : s.stmts) {
            if (GenStmt(*child, skip))
                return true;
        }
        break;
    case Stmt::Assign:
        if (s.expr) {
            if (GenExpr(*s.expr, 0, skip))
                return true;
            if (!skip && !s.incomplete) {
                // The rounding that ends the expression and the store are one step.
                Instr& last = program_.code.back();
                // Only a local store has the fused form. An expression that ends in a comparison
                // or is a lone constant has no Round, so its store is a separate instruction.
                if (!s.global && last.op == Op::Round && last.a == 0) {
                    last.op = Op::RoundStoreLocal;
                    last.b = s.var;
                } else {
                    Emit(s.global ? Op::StoreGlobal : Op::StoreLocal, 0, s.var);
                }
            }
        }
        break;
    case Stmt::Eval:
        if (s.expr && GenExpr(*s.expr, 0, skip))
            return true;
        break;
    case Stmt::If: {
        if (GenExpr(*s.expr, 0, skip))
            return true;
        if (skip || checkOnly_) {
            // A condition read without evaluation is 0: ТО is skipped, ИНАЧЕ taken.
            if (s.then && GenStmt(*s.then, true))
                return true;
            if (s.otherwise && GenStmt(*s.otherwise, skip))
                return true;
            break;
        }
        // A condition that ends in a comparison with a constant tests and jumps in one step.
        int jz;
        // For x > 5 the last instruction is GtK on register 0, which becomes JnGtK; a Round or a
        // comparison of two registers is followed by Jz instead. The reference must not be used
        // after an Emit, which may move the code.
        Instr& last = program_.code.back();
        const Op fused = JumpUnless(last.op);
        if (fused != Op::End && last.a == 0) {
            last.op = fused;
            jz = Here() - 1;
        } else {
            jz = Emit(Op::Jz, 0);
        }
        // Both parts appear on each path, in the order of the text, one run and the other skipped,
        // because a skipped part can still hold CharSkipped and Raise. The layout is: condition,
        // jump, ТО run, ИНАЧЕ skipped, jump to the end, ТО skipped, ИНАЧЕ run.
        bool taken = s.then && GenStmt(*s.then, false);
        if (!taken && s.otherwise)
            taken = GenStmt(*s.otherwise, true);
        if (!taken && s.incomplete)
            taken = Raise(0);
        int jmp = -1;
        if (!taken)
            jmp = Emit(Op::Jmp);
        // A false condition lands here, behind the taken path and its closing jump.
        program_.code[size_t(jz)].b = Here();
        bool untaken = s.then && GenStmt(*s.then, true);
        if (!untaken && s.otherwise)
            untaken = GenStmt(*s.otherwise, false);
        if (!untaken && s.incomplete)
            untaken = Raise(0);
        if (jmp >= 0)
            program_.code[size_t(jmp)].b = Here();
        // If one path goes on, the statements after this one are still needed.
        return taken && untaken;
    }
    case Stmt::Repeat: {
        if (s.expr && GenExpr(*s.expr, 0, skip))
            return true;
        if (!s.body)
            break;
        if (skip || checkOnly_)
            return GenStmt(*s.body, true);
        const int slot = program_.loops++;
        // The integer fields hold the register, the slot and loopError, so the exit address goes
        // into k once it is known.
        const int repeat = Emit(Op::Repeat, 0, slot, s.loopError);
        const int bodyStart = Here();
        const bool stopped = GenStmt(*s.body, false);
        int jmp = -1;
        if (!stopped) {
            // Next goes back to bodyStart while passes remain; after the last one the Jmp steps
            // over the skipped reading.
            Emit(Op::Next, 0, slot, bodyStart);
            jmp = Emit(Op::Jmp);
        }
        program_.code[size_t(repeat)].k = Here();
        // Repeat comes here when the body is not to run at all: the body is read once as skipped,
        // like an untaken branch.
        const bool skippedStops = GenStmt(*s.body, true);
        if (jmp >= 0)
            program_.code[size_t(jmp)].b = Here();
        return stopped && skippedStops;
    }
    case Stmt::Print: {
        std::vector<PrintItem> line;
        // Each value takes the next register. An expression uses registers from its own upward, so
        // the values already computed below stay whole until Print reads them together.
        int reg = 0;
        for (const PrintAst& item : s.items) {
            PrintItem out;
            out.kind = item.kind;
            out.text = item.text;
            if (item.named) {
                out.reg = reg;
                Reg(reg);
                if (GenOperand(*item.named, reg++, skip))
                    return true;
            } else if (item.expr) {
                out.reg = reg;
                Reg(reg);
                if (GenExpr(*item.expr, reg++, skip))
                    return true;
            }
            line.push_back(out);
        }
        if (!s.incomplete && !skip && !checkOnly_) {
            program_.prints.push_back(std::move(line));
            Emit(Op::Print, 0, int(program_.prints.size()) - 1);
        }
        break;
    }
    }
    // Reached by the cases that break: what was read before the syntax error is run first, then
    // the error is raised.
    if (s.incomplete)
        return Raise(0);
    return false;
}

bool Generator::GenOperand(const Operand& op, int reg, bool skip)
{
    Reg(reg);
    switch (op.kind) {
    case Operand::Const:
        if (!skip)
            Emit(Op::LoadK, reg, 0, 0, op.k);
        break;
    case Operand::Task:
        if (!skip)
            Emit(Op::LoadTask, reg, op.index);
        break;
    case Operand::Local:
        if (!skip)
            Emit(op.quiet ? Op::LoadLocalQuiet : Op::LoadLocal, reg, op.index, op.name);
        break;
    case Operand::Global:
        if (!skip)
            Emit(op.quiet ? Op::LoadGlobalQuiet : Op::LoadGlobal, reg, op.index, op.name);
        break;
    case Operand::Code:
        if (!skip)
            Emit(Op::LoadCode, reg, op.index);
        break;
    case Operand::Sub:
        if (op.sub && GenExpr(*op.sub, reg, skip))
            return true;
        break;
    case Operand::Char:
    case Operand::Func: {
        // Arguments go to reg, reg + 1 and so on. One without an expression still takes its place,
        // so after a null second argument the third lands in reg + 2.
        int at = reg;
        for (const auto& arg : op.args) {
            if (arg && GenExpr(*arg, at, skip))
                return true;
            ++at;
        }
        if (op.incomplete)
            return Raise(0);
        // A characteristic leaves an instruction even when skipped, a function only what its
        // arguments leave. In a check a call gives 0 instead.
        if (op.kind == Operand::Char)
            Emit(skip ? Op::CharSkipped : Op::Char, reg, op.index, int(op.args.size()));
        else if (!skip && !checkOnly_)
            Emit(Op::Call, reg, op.index);
        else if (!skip)
            Emit(Op::LoadK, reg);
        break;
    }
    }
    if (op.incomplete)
        return Raise(0);
    return false;
}

bool Generator::GenExpr(const Expr& e, int base, bool skip)
{
    Reg(base);
    // Operand i belongs to register base + i whether it is loaded now or later, so the reduction
    // can find it by its index.
    std::vector<Deferred> deferred(e.operands.size());
    for (size_t i = 0; i < e.operands.size(); ++i) {
        const Operand& op = *e.operands[i];
        Reg(base + int(i));
        // Constants and task values have no effect when read: they are read
        // where an operator needs them, often by the operator itself.
        if (!op.incomplete && (op.kind == Operand::Const || op.kind == Operand::Task)) {
            deferred[i].kind = op.kind == Operand::Const ? Deferred::Constant : Deferred::Task;
            deferred[i].k = op.k;
            deferred[i].slot = op.index;
            continue;
        }
        if (GenOperand(op, base + int(i), skip))
            return true;
    }
    if (e.incomplete)
        return Raise(0);
    // In a run, a skipped expression with a bad reduction passes without an error; a check refuses
    // it even in a skipped part.
    if (skip || checkOnly_) {
        // Nothing is reduced; a check still refuses an expression that cannot be.
        if (checkOnly_ && e.badReduction >= 0)
            return Raise(e.badReduction);
        if (!skip)
            Emit(Op::LoadK, base);
        return false;
    }
    return GenReduction(e, base, deferred);
}

void Generator::Materialize(std::vector<Deferred>& deferred, int base, int i)
{
    Deferred& d = deferred[size_t(i)];
    if (d.kind == Deferred::Constant)
        Emit(Op::LoadK, base + i, 0, 0, d.k);
    else if (d.kind == Deferred::Task)
        Emit(Op::LoadTask, base + i, d.slot);
    // Keeps a second call from loading it again; an operand already in its register has this kind
    // from the start.
    d.kind = Deferred::None;
}

bool Generator::GenReduction(const Expr& e, int base, std::vector<Deferred>& deferred)
{
    struct Entry {
        int8_t code;
        int operand;
    };
    std::vector<Entry> entries;
    int operand = 0;
    // a + b * 2 becomes operand 0, kAdd, operand 1, kMul, operand 2.
    for (int8_t code : e.entries)
        entries.push_back({code, code == kOperand ? operand++ : -1});
    if (entries.empty())
        return Raise(e.badReduction);
    // `!` binds to the operand after it; a run of them applies from the right.
    for (int i = int(entries.size()) - 1; i >= 0; --i) {
        if (entries[size_t(i)].code != kNot)
            continue;
        if (i == int(entries.size()) - 1)
            return Raise(e.badReduction);
        // Erasing from the right leaves the operand directly after the next ! to the left, so !!x
        // works on x twice.
        const int target = entries[size_t(i) + 1].operand;
        Deferred& d = deferred[size_t(target)];
        if (d.kind == Deferred::Constant) {
            d.k = d.k == 0 ? 1 : 0;
        } else {
            Materialize(deferred, base, target);
            Emit(Op::Not, base + target);
        }
        d.whole = true;
        entries.erase(entries.begin() + i);
    }
    // One pass per binding level, each from left to right. For a + b * 2, level 2 emits MulK on
    // base + 1 and removes the operator and the 2; level 3 then emits Add on base and base + 1.
    // Multiplication, division, power and AND share level 2, so they go in written order.
    for (int level = 2; level <= 4; ++level) {
        for (size_t i = 0; i < entries.size();) {
            const int8_t code = entries[i].code;
            if (code == kOperand || Level(code) != level) {
                ++i;
                continue;
            }
            if (i + 1 == entries.size())
                return Raise(e.badReduction);
            const int left = entries[i - 1].operand;
            const int right = entries[i + 1].operand;
            Materialize(deferred, base, left);
            const Deferred& r = deferred[size_t(right)];
            // Operators that take their right operand straight from a constant
            // or a task value, by operator code.
            static constexpr Op withConstant[] = {Op::End, Op::MulK, Op::DivK, Op::End, Op::End, Op::AddK, Op::SubK,
                                                  Op::End, Op::EqK,  Op::NeK,  Op::LtK, Op::GtK, Op::LeK,  Op::GeK};
            // End marks an operator with no such form: its right operand is loaded into its own
            // register first. Task values have one for the four arithmetic operators only.
            static constexpr Op withTask[] = {Op::End, Op::MulT, Op::DivT, Op::End, Op::End, Op::AddT, Op::SubT,
                                              Op::End, Op::End,  Op::End,  Op::End, Op::End, Op::End,  Op::End};
            if (r.kind == Deferred::Constant && withConstant[code] != Op::End) {
                Emit(withConstant[code], base + left, 0, 0, r.k);
            } else if (r.kind == Deferred::Task && withTask[code] != Op::End) {
                Emit(withTask[code], base + left, r.slot);
            } else {
                Materialize(deferred, base, right);
                Emit(BinaryOp(code), base + left, base + right);
            }
            // A comparison gives exactly 0 or 1, which rounding leaves alone.
            deferred[size_t(left)].whole = level == 4;
            // i stays put and now points at what follows the pair, so a - b - c subtracts from the
            // left.
            entries.erase(entries.begin() + long(i), entries.begin() + long(i) + 2);
        }
    }
    // The leftmost operand has taken every result.
    Deferred& result = deferred[0];
    // Only an expression that is a single constant, with or without !, is still deferred as one
    // here; its final value is set now and needs no Round at run time.
    if (result.kind == Deferred::Constant) {
        Emit(Op::LoadK, base, 0, 0, ExpressionValue(result.k));
        return false;
    }
    Materialize(deferred, base, 0);
    // This Round is what an assignment to a local merges with its store. Without it a comparison
    // stays the last instruction, which a condition can turn into a jump.
    if (!result.whole)
        Emit(Op::Round, base);
    return false;
}

} // namespace

// A syntax error does not stop the generation: the program comes back with a Raise where the
// reading broke off, after the code for what was read before it.
std::unique_ptr<Program> CompileFormula(const QString& text, TParseData& data, TGlbVarList& globals, bool checkOnly)
{
    auto program = std::make_unique<Program>();
    FormulaAst ast;
    ReadFormula(text, data, globals, *program, ast);
    Generator(*program, checkOnly).Generate(ast);
    return program;
}
