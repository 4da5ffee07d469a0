/*
 * Turns the lines of an operation template into posting records, and checks a posting's accounts
 * and RUZ pair. MakePostingsFromTemplate drives the first part: it tests the registration date,
 * opens the lines, and fills one reused record per line, which is then inserted or handed to the
 * posting card. The document key passes from the first posting to the later ones through a local
 * variable, so the order of the lines matters. The account checks read the current chart, while
 * the card callback is the one piece of state this code itself keeps between calls.
 */
#include "payroll/accounting/buhpostings.h"

#include "libmain/db/lwquery.h"
#include "libmain/db/queryutils.h"
#include "libmain/db/runquery.h"
#include "libmain/records/fldrec.h"
#include "libmain/records/operationcodes.h"
#include "libmain/util/sqltext.h"
#include "payroll/accounting/buhrefs.h"
#include "payroll/accounting/buhsection.h"
#include "payroll/accounting/buhsql.h"
#include "payroll/accounting/buhtables.h"
#include "payroll/refs/coubranches.h"

namespace {

// A function-local static is built on first use, so an installer that runs during static
// initialisation still finds a constructed object.
TPostingCardEditor& CardEditor()
{
    static TPostingCardEditor editor;
    return editor;
}

// A line's account with the placeholders "ДБ" and "КР" put in.
QString LineAcc(const QString& lineAcc, const TTemplatePosting& args)
{
    // Spaces and letter case don't hide a placeholder: " дб " is replaced as "ДБ" is. Other
    // accounts come back trimmed, the replacements exactly as given.
    const QString acc = lineAcc.trimmed();
    if (acc.compare(QStringLiteral("ДБ"), Qt::CaseInsensitive) == 0)
        return args.DebAcc;
    if (acc.compare(QStringLiteral("КР"), Qt::CaseInsensitive) == 0)
        return args.CreAcc;
    return acc;
}

void Set(TProvRec& rec, const char* field, const QString& value)
{
    rec.FieldByName(QString::fromLatin1(field))->SetAsString(value);
}

void SetInt(TProvRec& rec, const char* field, int value)
{
    rec.FieldByName(QString::fromLatin1(field))->SetAsInteger(value);
}

} // namespace

TPostingCardEditor SetPostingCardEditor(TPostingCardEditor editor)
{
    // The old callback is handed back so that the caller can put it in again later. The moved-from
    // static has no defined content until the next line assigns it.
    TPostingCardEditor old = std::move(CardEditor());
    CardEditor() = std::move(editor);
    return old;
}

const TPostingCardEditor& PostingCardEditor()
{
    return CardEditor();
}

void OpenTemplateLines(TLwQuery& lines, int templateCode)
{
    // The order by code decides which line is posted first, and with it whose keys
    // MakePostingsFromTemplate passes on and returns.
    RunQueryLines(&lines, true,
                  {QStringLiteral("SELECT * FROM buhdoper WHERE hcode=") + SqlInt(templateCode)
                   + QStringLiteral(" ORDER BY code")});
}

void FillTemplatePosting(TProvRec& rec, TLwQuery& lines, const TTemplatePosting& args, int docId)
{
    const int reg = args.Reg != 0 ? args.Reg : CurCou();
    const bool unidoc = args.TableId.compare(QStringLiteral("unidoc"), Qt::CaseInsensitive) == 0;
    const auto text = [&lines](const char* name) { return lines.FieldByName(QString::fromLatin1(name)).AsString(); };
    const auto either = [&text](const QString& given, const char* name) {
        return given.isEmpty() ? text(name) : given;
    };
    // The caller reuses one record for all lines, so fields not set below, such as KeyProv, must
    // not carry over from the previous posting.
    rec.Clear();
    Set(rec, "NumDoc", args.NumDoc);
    rec.FieldByName(QStringLiteral("DateDoc"))->SetAsDateTime(args.DateDoc);
    rec.FieldByName(QStringLiteral("DateReg"))->SetAsDateTime(args.DateReg);
    Set(rec, "HTable_Id", args.HTableId);
    SetInt(rec, "HDoc_Id", args.HDocId);
    Set(rec, "Table_Id", args.TableId);
    SetInt(rec, "Doc_Id", docId);
    Set(rec, "Deb", LineAcc(text("Deb"), args));
    Set(rec, "Cre", LineAcc(text("Cre"), args));
    rec.FieldByName(QStringLiteral("SumPrv"))
        ->SetAsCurrency(TemplateLineSum(text("Sign"), lines.FieldByName(QStringLiteral("Value")).AsFloat(), args.Sum));
    Set(rec, "Comm", text("Comm"));
    Set(rec, "Sign", text("Sign"));
    rec.FieldByName(QStringLiteral("Value"))->SetAsFloat(lines.FieldByName(QStringLiteral("Value")).AsFloat());
    SetInt(rec, "BudCode", args.BudCode);
    Set(rec, "DebCBC", either(args.DebCbc, "DebCBC"));
    Set(rec, "CreCBC", either(args.CreCbc, "CreCBC"));
    Set(rec, "DebCOSGU", either(args.DebCosgu, "DebCOSGU"));
    Set(rec, "CreCOSGU", either(args.CreCosgu, "CreCOSGU"));
    // Only a universal document keeps the given RUZ as the posting's own;
    // both sides always carry it.
    SetInt(rec, "Reg", unidoc ? reg : CurCou());
    // With args.Reg 5 and a current RUZ of 1, both sides get 5, while Reg is 5 for "unidoc" and 1
    // for other tables.
    SetInt(rec, "DebReg", reg);
    SetInt(rec, "CreReg", reg);
    SetInt(rec, "ZhoCode", args.ZhoCode != 0 ? args.ZhoCode : lines.FieldByName(QStringLiteral("ZhoCode")).AsInteger());
}

int MakePostingsFromTemplate(const TTemplatePosting& args)
{
    if (args.TemplateCode == 0)
        return 0;
    // One test before the loop is enough, because every line takes the same DateReg and BudCode
    // from args.
    if (!CheckPostingDate(args.BudCode, QStringLiteral("Дата регистрации"), args.DateReg))
        return 0;
    TProvRec rec;
    TLwQuery lines(BuhDatabaseName());
    OpenTemplateLines(lines, args.TemplateCode);
    int docId = args.DocId;
    int first = 0;
    for (lines.First(); !lines.Eof(); lines.Next()) {
        FillTemplatePosting(rec, lines, args, docId);
        const QString deb = rec.FieldByName(QStringLiteral("Deb"))->GetAsString();
        const QString cre = rec.FieldByName(QStringLiteral("Cre"))->GetAsString();
        // The accounts are read back from the record, so placeholders are already replaced when
        // they are tested. Without CheckAccounts the chart is not consulted here.
        if (!args.CheckAccounts || (!IsBadPostingAcc(deb) && !IsBadPostingAcc(cre))) {
            // Leaving the loop instead of returning still closes the query and answers the key
            // already obtained: if the second of three lines fails, the result is the first
            // posting's key.
            if (!rec.Insert())
                break;
        } else {
            // Calling an empty std::function would throw, hence the test before the call.
            const TPostingCardEditor& editor = PostingCardEditor();
            if (!editor || !editor(kOpAdd, rec, false, false))
                break;
        }
        // Relies on the record holding its Doc_Id after the write. If the first posting comes back
        // with 812, the next line is filled with document 812.
        if (docId == 0)
            docId = rec.FieldByName(QStringLiteral("Doc_Id"))->GetAsInteger();
        if (first == 0)
            first = rec.FieldByName(QStringLiteral("KeyProv"))->GetAsInteger();
    }
    lines.Close();
    return first;
}

bool IsBadPostingAcc(const QString& acc)
{
    const QString path = acc.trimmed();
    if (path.isEmpty() || path.contains(u'*'))
        return true;
    TPlanRec plan;
    if (!ReadAccByPath(plan, path))
        return true;
    return plan.FieldByName(QStringLiteral("TypeSub"))->GetAsInteger() != 0;
}

// Both sides must match within the same rule row: a pair 401.20 / 302.11 does not stop 401.20.5 /
// 303.05. The caller's query is reused, so its earlier result is lost.
bool PostingAllowed(TLwQuery& query, const QString& deb, const QString& cre)
{
    if (!TableExists(QStringLiteral("BuhPrvInvalid"), query.DatabaseName()))
        return true;
    // The posting's account is the rule's or lies below it.
    RunQueryLines(&query, true,
                  {QStringLiteral("SELECT COUNT(*) FROM BuhPrvInvalid WHERE ") + PlanCond(QStringLiteral("Plan_Id")),
                   QStringLiteral("AND ") + AccTreeColCond(SqlStr(deb.trimmed()), QStringLiteral("Deb")),
                   QStringLiteral("AND ") + AccTreeColCond(SqlStr(cre.trimmed()), QStringLiteral("Cre"))});
    // The count is taken before Close, while the row can still be read.
    const bool allowed = query.IsEmpty() || query.Field(0).AsInteger() == 0;
    query.Close();
    return allowed;
}

// The first failing test decides the answer, so an account with sub-accounts and no КБК reports
// HasSub. The text tests come first and spare a chart read.
TPostingAccFault CheckPostingAcc(const QString& acc, const QString& cbc, QString& message)
{
    message.clear();
    const QString path = acc.trimmed();
    if (path.isEmpty())
        return TPostingAccFault::Empty;
    if (path.contains(u'*') || path.compare(QStringLiteral("дб"), Qt::CaseInsensitive) == 0
        || path.compare(QStringLiteral("кр"), Qt::CaseInsensitive) == 0) {
        message = QStringLiteral("Введите счет");
        return TPostingAccFault::Placeholder;
    }
    TPlanRec plan;
    if (!ReadAccByPath(plan, path)) {
        message = QStringLiteral("Нет счета ") + path;
        return TPostingAccFault::Missing;
    }
    if (plan.FieldByName(QStringLiteral("TypeSub"))->GetAsInteger() == 1) {
        message = QStringLiteral("Введите субсчет для счета ") + path;
        return TPostingAccFault::HasSub;
    }
    // КБК is demanded only for accounts whose SrcFin is 1, and one of spaces alone counts as
    // missing.
    if (plan.FieldByName(QStringLiteral("SrcFin"))->GetAsInteger() == 1 && cbc.trimmed().isEmpty()) {
        message = QStringLiteral("Введите КБК");
        return TPostingAccFault::NoCbc;
    }
    return TPostingAccFault::None;
}

// For a user of RUZ 3 where the head is 1, the pair 3 / 7 passes and 5 / 7 gets the message; a
// head branch user passes with either.
QString PostingRuzError(int debReg, int creReg)
{
    const int own = CurCou();
    if (own == GetHeadCouCode() || debReg == own || creReg == own)
        return QString();
    return QStringLiteral("Хоть один RUZ должен быть ") + FormatCouName(own);
}
