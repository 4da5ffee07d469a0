/*
 * Keeps the calculation order in memory as a list of steps, checks edits to it, writes them back
 * in one transaction and prints it as a text table. Load fills the list and remembers the table's
 * mark; editing touches just the list and the ids of removed rows; Save turns the difference into
 * statements, provided the mark is still the one Load saw, and then loads again. Reads and writes
 * of the order go through one shared query object, so a method has to finish with one result
 * before it starts the next.
 */
#include "payroll/defs/calcorder.h"

#include "libmain/db/lwdatabaselist.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/lwvirtualdatabase.h"
#include "libmain/db/runquery.h"
#include "libmain/sqlexec/sqlfiles.h"
#include "libmain/util/sqltext.h"
#include "payroll/core/nuparamlist.h"
#include "payroll/core/zpnutypes.h"
#include "payroll/defs/formulasql.h"
#include "platform/dialogs.h"
#include "platform/pg/pgconnection.h"
#include "platform/variant.h"

#include <algorithm>
#include <set>

namespace {

// printf's "%-Ns" and "%Ns" on characters, not bytes: the names are Russian.
QString Left(const QString& s, int width)
{
    return s.leftJustified(width, u' ', false);
}
QString Right(const QString& s, int width)
{
    return s.rightJustified(width, u' ', false);
}

QString SlipMark(int prz)
{
    if (!(prz & NuFlag::PrintInSlip))
        return QString();
    return (prz & NuFlag::SlipAsInteger) ? QStringLiteral("ч") : QStringLiteral("с");
}

} // namespace

QString TaskCodesText(const std::vector<int>& codes)
{
    QStringList parts;
    for (int code : codes)
        parts << QString::number(code);
    return parts.join(u',');
}

QString TaskCodesDisplay(const std::vector<int>& codes)
{
    // The wording for an empty list is for display only: ParseTaskCodes rejects it, because it is
    // not a number.
    return codes.empty() ? QStringLiteral("нет (вычисл.всегда)") : TaskCodesText(codes);
}

bool ParseTaskCodes(const QString& text, std::vector<int>& codes)
{
    codes.clear();
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return true;
    for (const QString& part : trimmed.split(u',')) {
        bool ok = false;
        const int code = part.trimmed().toInt(&ok);
        // An empty part fails too, so "12,,15" and "12," are rejected, as is a number beyond the
        // int range. The parts already read are dropped, so the caller does not get half a list.
        if (!ok) {
            codes.clear();
            return false;
        }
        codes.push_back(code);
    }
    return true;
}

TCalcOrder::TCalcOrder(const QString& databaseName)
    : query_(std::make_unique<TLwQuery>(databaseName.isEmpty() ? GetCurDatabaseName() : databaseName))
{}

// Defined here because the header only declares TLwQuery, and unique_ptr needs the complete type
// to destroy it.
TCalcOrder::~TCalcOrder() = default;

bool TCalcOrder::Failed(const std::exception& e) const
{
    query_->Close();
    ShowQueryError(e);
    return false;
}

qint64 TCalcOrder::ReadMark() const
{
    query_->SetSql({QStringLiteral("SELECT zpSetsMarker('ZpRange')")});
    RunQuery(query_.get(), true);
    const qint64 mark = query_->ValueAt(0).toLongLong();
    query_->Close();
    return mark;
}

bool TCalcOrder::Load()
{
    try {
        NuParamList().Refresh();
        // The mark is read before the rows. A save by someone else between the two reads leaves an
        // older mark beside newer rows, and Save then refuses; in the reverse order it would
        // accept rows that are already out of date.
        mark_ = ReadMark();
        query_->SetSql({QStringLiteral("SELECT ID,Num,RzCode,ZdCodes,Nu.Name"), QStringLiteral("FROM ZpRange"),
                        QStringLiteral("LEFT OUTER JOIN ZpNu nu on nu.Code=RzCode"),
                        QStringLiteral("ORDER BY Num, ID")});
        RunQuery(query_.get(), true);
        items_.clear();
        deleted_.clear();
        for (; !query_->Eof(); query_->Next()) {
            TRangeItem item;
            // The place in the list, not Num, is what HasChanges compares later, so a step counts
            // as moved when its index differs.
            item.LoadPos = int(items_.size());
            item.ID = VarToIntOrZero(query_->ValueAt(0));
            item.RzCode = VarToIntOrZero(query_->ValueAt(2));
            ParseTaskCodes(query_->ValueAt(3).toString(), item.ZdCodes);
            item.Name = query_->ValueAt(4).toString();
            items_.push_back(item);
        }
        query_->Close();
        return true;
    } catch (const std::exception& e) {
        return Failed(e);
    }
}

int TCalcOrder::IndexOfCode(int code, int except) const
{
    for (int i = 0; i < int(items_.size()); ++i)
        if (i != except && items_[i].RzCode == code)
            return i;
    return -1;
}

void TCalcOrder::Insert(int index, const TRangeItem& item)
{
    index = std::clamp(index, 0, int(items_.size()));
    items_.insert(items_.begin() + index, item);
}

void TCalcOrder::Remove(int index)
{
    if (index < 0 || index >= int(items_.size()))
        return;
    // Only a saved row needs a DELETE; a step with ID 0 was not read from the table and just
    // disappears.
    if (items_[index].ID)
        deleted_.push_back(items_[index].ID);
    items_.erase(items_.begin() + index);
}

bool TCalcOrder::Move(int from, int to)
{
    const int count = int(items_.size());
    if (from < 0 || from >= count || to < 0 || to >= count || from == to)
        return false;
    // The target is the index the step has afterwards, with no correction for the removal: moving
    // 0 to 2 in A,B,C,D gives B,C,D and then B,C,A,D.
    TRangeItem item = items_[from];
    items_.erase(items_.begin() + from);
    items_.insert(items_.begin() + to, item);
    return true;
}

QString TCalcOrder::CheckResultCode(int code, int index) const
{
    // The step at index is left out, so keeping its own code is no duplicate; -1 equals no index,
    // so a new step is compared with all of them.
    return IndexOfCode(code, index) >= 0 ? QString::fromUtf16(kRangeDuplicateMessage) : QString();
}

QString TCalcOrder::CheckTaskCodes(const QString& text, std::vector<int>& codes) const
{
    if (!ParseTaskCodes(text, codes))
        return QString::fromUtf16(kRangeBadListMessage);
    if (codes.empty())
        return QString();
    std::set<int> found;
    query_->SetSql({QStringLiteral("select code from ZpNu where code in (") + TaskCodesText(codes) + u')'});
    // A query that cannot run gives the same message as an unknown code, so the list is not
    // accepted unchecked.
    if (!TryRunQuery(query_.get(), true))
        return QString::fromUtf16(kRangeUnknownCodeMessage);
    for (; !query_->Eof(); query_->Next())
        found.insert(VarToIntOrZero(query_->ValueAt(0)));
    query_->Close();
    // The query returned the codes that exist, and each code asked for must be among them. A code
    // repeated in the text passes, since only its presence is tested.
    for (int code : codes)
        if (!found.count(code))
            return QString::fromUtf16(kRangeUnknownCodeMessage);
    return QString();
}

bool TCalcOrder::FindCode(int code, QString& name) const
{
    query_->SetSql({QStringLiteral("SELECT Name FROM ZpNu WHERE Code=") + QString::number(code)});
    if (!TryRunQuery(query_.get(), true))
        return false;
    const bool found = !query_->Eof();
    name = found ? query_->ValueAt(0).toString() : QString();
    query_->Close();
    return found;
}

bool TCalcOrder::HasChanges() const
{
    if (!deleted_.empty())
        return true;
    // These conditions must stay the same as those in SaveStatements, or Save would skip an edit
    // or open a transaction with nothing to write.
    for (int i = 0; i < int(items_.size()); ++i)
        if (!items_[i].ID || items_[i].Changed || items_[i].LoadPos != i)
            return true;
    return false;
}

QStringList TCalcOrder::SaveStatements() const
{
    QStringList sql;
    if (!deleted_.empty()) {
        QStringList ids;
        for (int id : deleted_)
            ids << QString::number(id);
        sql << QStringLiteral("DELETE FROM ZpRange WHERE ID in (") + ids.join(u',') + QStringLiteral(");");
    }
    // Num becomes the index plus one. Swapping the first two of three saved steps yields two
    // updates, Num=1 for the one with LoadPos 1 and Num=2 for the one with LoadPos 0; the third
    // still has LoadPos 2 at index 2 and is not sent.
    for (int i = 0; i < int(items_.size()); ++i) {
        const TRangeItem& item = items_[i];
        const QString codes = TaskCodesText(item.ZdCodes);
        if (!item.ID)
            sql << QStringLiteral("INSERT INTO ZpRange (Num,RzCode,ZdCodes) VALUES(%1,%2,%3);")
                       .arg(i + 1)
                       .arg(item.RzCode)
                       .arg(SqlQuoteStr(codes));
        else if (item.Changed || item.LoadPos != i)
            sql << QStringLiteral("UPDATE ZpRange SET Num=%1,RzCode=%2,ZdCodes=%3 WHERE ID=%4;")
                       .arg(i + 1)
                       .arg(item.RzCode)
                       .arg(SqlQuoteStr(codes))
                       .arg(item.ID);
    }
    return sql;
}

bool TCalcOrder::Save()
{
    // Nothing to write: another user's save meanwhile is no conflict.
    if (!HasChanges())
        return true;
    TLwVirtualDatabase* database = query_->Database();
    try {
        PgTransaction transaction(database->Connection());
        // Saves of the order are served one after the other; one made from
        // an order read before another user's save would undo it unseen.
        query_->SetSql({QStringLiteral("LOCK TABLE ZpRange IN SHARE ROW EXCLUSIVE MODE")});
        RunQuery(query_.get(), false);
        // Compared only once the lock is held, so no other save can slip in between this check and
        // the writes. Returning here leaves the transaction without a commit.
        if (ReadMark() != mark_) {
            ShowMessage(QStringLiteral("Порядок вычислений уже изменен другим пользователем; "
                                       "изменения не сохранены."));
            return false;
        }
        const QStringList sql = SaveStatements();
        if (!sql.isEmpty()) {
            // Steps that trade places would meet on the unique code while
            // renumbered one by one; the constraint is checked at the end.
            query_->SetSql(QStringList{QStringLiteral("SET CONSTRAINTS ALL DEFERRED;")} + sql);
            // Deferring reaches only constraints declared DEFERRABLE, so the unique one has to be
            // declared that way for a swap to pass.
            RunQuery(query_.get(), false);
        }
        transaction.Commit();
    } catch (const std::exception& e) {
        return Failed(e);
    }
    // Loading again gives the inserted steps their IDs, resets LoadPos and Changed and takes the
    // current mark, against which the next Save is checked.
    return Load();
}

bool TCalcOrder::Listing(bool withFormulas, QStringList& lines) const
{
    lines.clear();
    const QString header = QStringLiteral("%1  %2  %3  %4  %5   %6  %7  %8  %9")
                               .arg(Right(QStringLiteral("Код"), 4), Left(QStringLiteral("Наименование"), 20),
                                    Left(QStringLiteral("Тип"), 4), QStringLiteral("Д"),
                                    Left(QStringLiteral("Формат"), 15), QStringLiteral("Р/Л"), QStringLiteral("Мес"),
                                    Right(QStringLiteral("Окр"), 3), QStringLiteral("К.форм."));
    lines << header << QString(header.size(), u'-');
    struct Step {
        int code;
        QString line;
        int formulas;
    };
    // The steps are collected first because the formulas are read through the same query, which
    // would cut short the reading of the order.
    std::vector<Step> steps;
    try {
        NuParamList().Refresh();
        query_->SetSql({QStringLiteral("SELECT"),
                        QStringLiteral("n.code,n.Name,n.NuType,n.ZdFmt,n.Prz,n.cRound,n.BrkOkr,"),
                        QStringLiteral("(SELECT Count(*) FROM ZpFrms f WHERE f.NuCode=r.RzCode AND f.cType=0) fCnt"),
                        QStringLiteral("FROM ZpRange r"), QStringLiteral("LEFT OUTER JOIN ZpNu n on n.Code=r.RzCode"),
                        QStringLiteral("ORDER BY r.Num")});
        RunQuery(query_.get(), true);
        for (; !query_->Eof(); query_->Next()) {
            const int code = VarToIntOrZero(query_->ValueAt(0));
            const int nuType = VarToIntOrZero(query_->ValueAt(2));
            const int prz = VarToIntOrZero(query_->ValueAt(4));
            QString t1, t2, t3;
            NuParamList().GetNuParamTitles(VarToIntOrZero(query_->ValueAt(3)), nuType == NuType::Transfer, true, t1, t2,
                                           t3);
            const int formulas = VarToIntOrZero(query_->ValueAt(7));
            // All nine texts go into one arg call, which substitutes in a single pass, so a "%1"
            // inside a name is not read as a placeholder. The name is cut to 20 characters
            // beforehand because Left and Right pad but do not shorten.
            const QString line =
                QStringLiteral("%1  %2  %3  %4  %5   %6  %7  %8  %9")
                    .arg(Right(QString::number(code), 4), Left(query_->ValueAt(1).toString().left(20), 20),
                         Left(NuTypeShortName(nuType), 4),
                         Right((prz & NuFlag::LongTerm) ? QStringLiteral("+") : QString(), 1),
                         Left(QStringList{t1, t2, t3}.join(QStringLiteral("..")), 15), Right(SlipMark(prz), 3),
                         Right((prz & NuFlag::CountCurrentMonth) ? QStringLiteral("+") : QString(), 3),
                         Right(QString::number(VarToIntOrZero(query_->ValueAt(5))), 3),
                         Right(QString::number(formulas), 3));
            steps.push_back({code, line, formulas});
        }
        query_->Close();
        for (const Step& step : steps) {
            lines << step.line;
            if (!withFormulas || step.formulas == 0)
                continue;
            // The title is 11 characters long, so the dashes bring the rule to the width of the
            // step's line: 62 dashes for a line of 73.
            lines << QStringLiteral("-- Формулы ") + QString(std::max<qsizetype>(0, step.line.size() - 11), u'-');
            QStringList sql{QStringLiteral("SELECT f.Body,") + FormulaSelectorNameColumns(),
                            QStringLiteral("FROM ZpFrms f")};
            sql << FormulaSelectorJoins(QStringLiteral("f"))
                << QStringLiteral("WHERE nucode=%1 AND ctype=0").arg(step.code) << QStringLiteral("ORDER BY f.ID");
            query_->SetSql(sql);
            RunQuery(query_.get(), true);
            for (; !query_->Eof(); query_->Next()) {
                // The positions follow FormulaSelectorNameColumns, with Body at 0: 1 is the
                // category, 3 the subdivision, 4 the group, 5 the payment system. Position 2, the
                // calculation, is not printed.
                lines << QStringLiteral("   Подр=%1, Кат=%2, Грп=%3, Опл.=%4")
                             .arg(query_->ValueAt(3).toString(), query_->ValueAt(1).toString(),
                                  query_->ValueAt(4).toString(), query_->ValueAt(5).toString())
                      << QStringLiteral("   -----");
                QString body = query_->ValueAt(0).toString();
                // Without this, splitting at the line feed would leave a carriage return at the
                // end of such lines.
                body.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
                for (const QString& bodyLine : body.split(u'\n'))
                    lines << QStringLiteral("    ") + bodyLine;
                lines << QStringLiteral("   -----");
            }
            query_->Close();
        }
        return true;
    } catch (const std::exception& e) {
        return Failed(e);
    }
}

bool WriteTextLines(const QString& fileName, const QStringList& lines)
{
    if (WriteSqlFile(fileName, lines.join(u'\n') + u'\n', false))
        return true;
    ShowError(QStringLiteral("Не удалось записать файл ") + fileName);
    return false;
}
