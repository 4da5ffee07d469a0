#include "davoruz/cards/payrollimport.h"

#include "davoruz/cards/cardsql.h"

#include "davoruz/core/incarm.h"
#include "davoruz/core/inccatalogue.h"
#include "davoruz/core/incsettings.h"
#include "libmain/db/lwdatabase.h"
#include "libmain/db/lwdatabaselist.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/runquery.h"
#include "libmain/util/periods.h"
#include "libmain/util/sqltext.h"
#include "payroll/refs/coubranches.h"
#include "platform/datetime.h"
#include "platform/dialogs.h"
#include "platform/pg/pgconnection.h"

namespace {

const QString kImportCaption = QStringLiteral("Импорт данных из \"Вагебука\"");
const QString kImportDone = QStringLiteral("Операция выполнена успешно.");
const QString kImportFailed = QStringLiteral("Произошла ошибка. Попробуйте повторить операцию.");
// Where the income kinds get their payroll codes, for the protocol of a run
// that found none.
const QString kBindRoad =
    QStringLiteral("Коды \"Вагебука\" задаются в карточках \"Справочники\" > \"Виды доходов\" и \"Виды вычетов\" (поле"
                   " \"Код Н/У\"); налог удержанный - в \"Настройка\" > \"Конфигурация АРМа\", страница \"Настройка на"
                   " \"Вагебук\"\", взносы - там же, страница \"Единый соц.налог\".");

QString FirstDay(int year, int month)
{
    return SqlDate(TDateTime::FromDate(year, month, 1));
}

// The month column is an identifier from the settings: only the two known
// names ever reach the statement.
QString PeriodColumn()
{
    return ImportPeriodColumn().compare(QLatin1String("RepMY"), Qt::CaseInsensitive) == 0 ? QStringLiteral("RepMY")
                                                                                          : QStringLiteral("CalcMY");
}

// The working sets live as long as the run's transaction.
void CreateImportTables(TLwQuery& query)
{
    CardsExec(query, {QStringLiteral("CREATE TEMP TABLE IncImpEmp (MainSpr int NULL, MainCode int NULL,"
                                     " CardCode int NULL, KeyEmp int NULL) ON COMMIT DROP;"),
                      QStringLiteral("CREATE TEMP TABLE IncImpLst (IncCode int NULL, MainSpr int NULL,"
                                     " MainCode int NULL, CardCode int NULL, iMonth smallint NULL,"
                                     " LstSum numeric(19,4) NULL, Reg int NULL) ON COMMIT DROP;"),
                      QStringLiteral("CREATE TEMP TABLE IncImpTyp (ID int NOT NULL, Code int NOT NULL,"
                                     " Kind int NOT NULL, RegDate date NULL) ON COMMIT DROP;"),
                      QStringLiteral("CREATE TEMP TABLE IncImpCards (CardCode int PRIMARY KEY) ON COMMIT DROP")});
}

// Every account of every person chosen through any one of his accounts,
// with the person's card of the year (or the given card).
void CollectImportEmployees(TLwQuery& query, const TImportScope& scope)
{
    QStringList sql{QStringLiteral("INSERT INTO IncImpEmp (MainSpr,MainCode,KeyEmp,CardCode)"),
                    QStringLiteral("SELECT DISTINCT Dst.MainSpr,Dst.MainCode,Dst.KeyEmp,")
                        + (scope.CardKey > 0 ? SqlInt(scope.CardKey) : QStringLiteral("NULL::int")),
                    QStringLiteral("FROM ZpEmp Src"),
                    QStringLiteral("JOIN ZpEmp Dst ON Src.MainSpr=Dst.MainSpr AND Src.MainCode=Dst.MainCode"),
                    QStringLiteral("LEFT OUTER JOIN ZpPlace Plc ON Plc.KeyPlc=Src.Place")};
    if (!scope.Condition.isEmpty())
        sql << QStringLiteral("WHERE ") + scope.Condition;
    CardsExec(query, sql);
    // A person with two cards of the year always gets the same one.
    CardsExec(query, {QStringLiteral("UPDATE IncImpEmp Dst SET CardCode=(SELECT MIN(Src.CardKey) FROM IncCards Src"),
                      QStringLiteral("WHERE Src.MainSpr=Dst.MainSpr AND Src.MainCode=Dst.MainCode AND Src.iYear=")
                          + SqlInt(scope.Year) + u')',
                      QStringLiteral("WHERE COALESCE(Dst.CardCode,0)=0")});
}

// The catalogue rows that take part: those with a payroll code valid by the
// last month imported; of the deduction rows sharing a payroll code only
// those of the latest date (a missing date is the oldest).
void CollectImportTypes(TLwQuery& query, const TImportScope& scope)
{
    CardsExec(query, {QStringLiteral("INSERT INTO IncImpTyp (ID,Code,Kind,RegDate)"),
                      QStringLiteral("SELECT IncKey,Code,Kind,RegDate FROM IncTypes"),
                      QStringLiteral("WHERE COALESCE(Code,0)>0 AND Kind IN (10,0,2,4)"),
                      QStringLiteral("AND (RegDate IS NULL OR RegDate<=") + FirstDay(scope.Year, scope.Month) + u')'});
    CardsExec(query, {QStringLiteral("DELETE FROM IncImpTyp Dst WHERE Dst.Kind=2"),
                      QStringLiteral("AND COALESCE(Dst.RegDate,DATE '-infinity')<>"),
                      QStringLiteral("(SELECT MAX(COALESCE(Tmp.RegDate,DATE '-infinity')) FROM IncImpTyp Tmp"),
                      QStringLiteral("WHERE Tmp.Code=Dst.Code AND Tmp.Kind=2)")});
}

const TIncTypeItem* Kind10Item(const QString& shifr)
{
    const TIncCatalogue* catalogue = IncCatalogue();
    const TIncType* list = catalogue ? catalogue->List(10) : nullptr;
    return list ? list->FindItem(shifr) : nullptr;
}

// Sums per catalogue row, month, card, person and branch of the place the
// result was calculated in; a payroll code that several rows carry gives
// its full sum to each. Results of places the places book lacks are left.
void CollectImportSums(TLwQuery& query, const TImportScope& scope)
{
    CollectImportTypes(query, scope);
    const QString column = QStringLiteral("Rez.") + PeriodColumn();
    CardsExec(query, {QStringLiteral("INSERT INTO IncImpLst (IncCode,iMonth,LstSum,Reg,CardCode,MainSpr,MainCode)"),
                      QStringLiteral("SELECT Typ.ID,EXTRACT(MONTH FROM ") + column
                          + QStringLiteral(")::smallint,SUM(Rez.Rez),Plc.Reg,Emp.CardCode,Emp.MainSpr,Emp.MainCode"),
                      QStringLiteral("FROM IncImpTyp Typ"),
                      QStringLiteral("JOIN ZpRez Rez ON ") + column
                          + MakePeriodCondition(scope.Year, 1, scope.Year, scope.Month)
                          + QStringLiteral(" AND Rez.NuCode=Typ.Code"),
                      QStringLiteral("JOIN IncImpEmp Emp ON Emp.KeyEmp=Rez.EmpCode"),
                      QStringLiteral("JOIN ZpPlace Plc ON Plc.KeyPlc=Rez.Place"),
                      QStringLiteral("GROUP BY Typ.ID,2,Emp.CardCode,Emp.MainSpr,Emp.MainCode,Plc.Reg")});

    // "09" without a payroll code of its own is "08" less "07", per month,
    // card, person and branch; a month without "08" gets none.
    const TIncTypeItem* derived = Kind10Item(QStringLiteral("09"));
    const TIncTypeItem* minuend = Kind10Item(QStringLiteral("08"));
    const TIncTypeItem* subtrahend = Kind10Item(QStringLiteral("07"));
    if (!derived || derived->Code != 0 || !minuend)
        return;
    CardsExec(query,
              {QStringLiteral("INSERT INTO IncImpLst (IncCode,iMonth,LstSum,Reg,CardCode,MainSpr,MainCode)"),
               QStringLiteral("SELECT ") + SqlInt(derived->IncKey) + QStringLiteral(",l.iMonth,l.LstSum-COALESCE("),
               QStringLiteral("(SELECT SUM(d.LstSum) FROM IncImpLst d WHERE d.iMonth=l.iMonth"),
               QStringLiteral("AND d.CardCode IS NOT DISTINCT FROM l.CardCode AND d.MainSpr=l.MainSpr"
                              " AND d.MainCode=l.MainCode AND d.Reg IS NOT DISTINCT FROM l.Reg"),
               QStringLiteral("AND d.IncCode=") + SqlInt(subtrahend ? subtrahend->IncKey : 0)
                   + QStringLiteral("),0),l.Reg,l.CardCode,l.MainSpr,l.MainCode"),
               QStringLiteral("FROM IncImpLst l WHERE l.IncCode=") + SqlInt(minuend->IncKey)});
}

// The cards whose imported lines the run replaces: those of the chosen
// persons and those the sums go into.
void CollectImportCards(TLwQuery& query)
{
    CardsExec(query, {QStringLiteral("INSERT INTO IncImpCards (CardCode)"),
                      QStringLiteral("SELECT CardCode FROM IncImpEmp WHERE CardCode>0"),
                      QStringLiteral("UNION SELECT CardCode FROM IncImpLst WHERE CardCode>0")});
}

void Collect(TLwQuery& query, const TImportScope& scope)
{
    CreateImportTables(query);
    CollectImportEmployees(query, scope);
    CollectImportSums(query, scope);
    CollectImportCards(query);
}

// The lines a run replaces: imported ones of the year's months.
const QString kReplacedLine = QStringLiteral("COALESCE(Dst.SrcId,0)=0 AND Dst.iMonth>=1");

TLwVirtualDatabase* ImportDatabase(TLwQuery& query)
{
    TLwVirtualDatabase* database = query.Database();
    if (!database)
        throw Exception(QStringLiteral("Нет соединения с базой данных"));
    return database;
}

QString MonthWord(int month)
{
    return MonthName(month).toLower();
}

enum class TImportOutcome { Done, Cancelled, Failed };

// The steps both entries share: what the run replaces is read and offered
// (confirm false: cancelled), persons without a card are offered to the
// user, then the run in one transaction.
TImportOutcome ExecuteImport(const TImportScope& scope,
                             const std::function<bool(const TImportPreview&)>& confirmBeforeCardless,
                             const std::function<bool(const TImportPreview&)>& confirmAfterCardless)
{
    QString protocolText;
    try {
        TImportPreview preview = PreviewImport(scope);
        if (confirmBeforeCardless && !confirmBeforeCardless(preview))
            return TImportOutcome::Cancelled;
        if (!preview.Cardless.isEmpty()) {
            const auto& resolve = PayrollImportDialogs().ResolveCardless;
            if (!resolve || !resolve(preview.Cardless, scope.Year)) {
                ShowMessage(kImportFailed);
                return TImportOutcome::Failed;
            }
            // Cards the user made meanwhile take part in what is replaced.
            preview = PreviewImport(scope);
        }
        if (confirmAfterCardless && !confirmAfterCardless(preview))
            return TImportOutcome::Cancelled;
        TLwQuery query;
        PgTransaction transaction(ImportDatabase(query)->Connection());
        TImportProtocol protocol;
        RunImport(query, scope, &protocol);
        transaction.Commit();
        // Said only once the lines are there for good.
        protocolText = ImportProtocolText(scope, protocol);
    } catch (const std::exception& e) {
        ShowQueryError(e);
        return TImportOutcome::Failed;
    }
    ShowMessage(protocolText);
    return TImportOutcome::Done;
}

} // namespace

QString ReplaceQuestion(const TImportScope& scope, const TImportPreview& preview, bool cardImport)
{
    QString text;
    if (cardImport) {
        text = QStringLiteral("В карточке имеются данные за ") + QString::number(scope.Year)
               + QStringLiteral(" г., импортированные из \"Вагебука\" ранее. Будут удалены строки (всего ")
               + QString::number(preview.ReplacedLines) + QStringLiteral("):\n");
    } else {
        const QString period =
            scope.Month <= 1 ? MonthWord(1) : MonthWord(1) + QStringLiteral(" – ") + MonthWord(scope.Month);
        text = QStringLiteral("Импорт за ") + period + u' ' + QString::number(scope.Year)
               + QStringLiteral(" г. заменит данные, импортированные из \"Вагебука\" ранее.\n")
               + QStringLiteral("Карточек: ") + QString::number(preview.Cards) + QStringLiteral(", удаляемых строк: ")
               + QString::number(preview.ReplacedLines) + QStringLiteral(":\n");
    }
    // Lines of later months go too (the payroll no longer confirms them):
    // said only of the months that have such lines.
    for (const TMonthLines& month : preview.ReplacedByMonth)
        text += QStringLiteral("за ") + MonthWord(month.Month)
                + (month.Month > scope.Month ? QStringLiteral(" (после выбранного месяца)") : QString())
                + QStringLiteral(": ") + QString::number(month.Lines) + u'\n';
    if (preview.KeptLines > 0)
        text += QStringLiteral("Исправления, внесенные вручную, и долги на начало года сохранятся (строк: ")
                + QString::number(preview.KeptLines) + QStringLiteral(").\n");
    return text + QStringLiteral("Продолжить?");
}

TPayrollImportDialogs& PayrollImportDialogs()
{
    static TPayrollImportDialogs dialogs;
    return dialogs;
}

QString MakePeriodCondition(int year1, int month1, int year2, int month2)
{
    if (year1 == year2 && month1 == month2)
        return u'=' + FirstDay(year1, month1);
    return QStringLiteral(" BETWEEN ") + FirstDay(year1, month1) + QStringLiteral(" AND ") + FirstDay(year2, month2);
}

TImportPreview PreviewImport(const TImportScope& scope)
{
    TLwQuery query;
    // Never committed: the working sets and nothing else go with it.
    PgTransaction transaction(ImportDatabase(query)->Connection());
    Collect(query, scope);
    TImportPreview preview;
    query.SetSql({QStringLiteral("SELECT DISTINCT MainSpr,MainCode FROM IncImpLst"),
                  QStringLiteral("WHERE COALESCE(CardCode,0)=0 ORDER BY MainSpr,MainCode")});
    RunQuery(&query, true);
    for (; !query.Eof(); query.Next())
        preview.Cardless.append({query.Field(0).AsInteger(), query.Field(1).AsInteger()});
    query.Close();
    query.SetSql({QStringLiteral("SELECT (SELECT COUNT(*) FROM IncImpCards),"),
                  QStringLiteral("COUNT(*) FILTER (WHERE ") + kReplacedLine + QStringLiteral("),"),
                  QStringLiteral("COUNT(*) FILTER (WHERE NOT (") + kReplacedLine + QStringLiteral("))"),
                  QStringLiteral("FROM IncLst Dst JOIN IncImpCards Src ON Src.CardCode=Dst.CardCode")});
    RunQuery(&query, true);
    preview.Cards = query.Field(0).AsInteger();
    preview.ReplacedLines = query.Field(1).AsInteger();
    preview.KeptLines = query.Field(2).AsInteger();
    query.Close();
    query.SetSql({QStringLiteral("SELECT Dst.iMonth, COUNT(*) FROM IncLst Dst"),
                  QStringLiteral("JOIN IncImpCards Src ON Src.CardCode=Dst.CardCode"),
                  QStringLiteral("WHERE ") + kReplacedLine, QStringLiteral("GROUP BY Dst.iMonth ORDER BY Dst.iMonth")});
    RunQuery(&query, true);
    for (; !query.Eof(); query.Next())
        preview.ReplacedByMonth.append({query.Field(0).AsInteger(), query.Field(1).AsInteger()});
    query.Close();
    return preview;
}

int RunImport(TLwQuery& query, const TImportScope& scope, TImportProtocol* protocol)
{
    Collect(query, scope);
    if (protocol) {
        protocol->BoundKinds = CardsScalarInt(query, {QStringLiteral("SELECT COUNT(*) FROM IncImpTyp")});
        // The results as the sums take them: of a bound code, in a place
        // the places book holds, of a person with a card.
        const QString bound = QStringLiteral("Rez.NuCode IN (SELECT Code FROM IncImpTyp)");
        const QString unplaced =
            bound + QStringLiteral(" AND NOT EXISTS (SELECT 1 FROM ZpPlace Plc WHERE Plc.KeyPlc=Rez.Place)");
        query.SetSql({QStringLiteral("SELECT COUNT(*),COUNT(*) FILTER (WHERE ") + bound + QStringLiteral("),"),
                      QStringLiteral("COUNT(*) FILTER (WHERE ") + unplaced + QStringLiteral("),"),
                      QStringLiteral("string_agg(DISTINCT COALESCE(Rez.Place::text,'-'),', ') FILTER (WHERE ")
                          + unplaced + QStringLiteral("),"),
                      QStringLiteral("COUNT(*) FILTER (WHERE ") + bound
                          + QStringLiteral(" AND Emp.CardCode>0 AND EXISTS (SELECT 1 FROM ZpPlace Plc"
                                           " WHERE Plc.KeyPlc=Rez.Place))"),
                      QStringLiteral("FROM ZpRez Rez JOIN IncImpEmp Emp ON Emp.KeyEmp=Rez.EmpCode"),
                      QStringLiteral("WHERE Rez.") + PeriodColumn()
                          + MakePeriodCondition(scope.Year, 1, scope.Year, scope.Month)});
        RunQuery(&query, true);
        protocol->Results = query.Field(0).AsInteger();
        protocol->BoundResults = query.Field(1).AsInteger();
        protocol->UnplacedResults = query.Field(2).AsInteger();
        protocol->UnplacedPlaces = query.Field(3).AsString();
        protocol->CardedResults = query.Field(4).AsInteger();
        query.Close();
    }
    // Sums of persons who have no card of the year are not imported.
    CardsExec(query, {QStringLiteral("DELETE FROM IncImpLst WHERE COALESCE(CardCode,0)=0")});
    // The lock a card's save takes, card by card in one order: a save and an
    // import of one card follow each other, and an editor that read the
    // lines before the import is told they changed.
    CardsExec(query, {QStringLiteral("SELECT LwWorkLocks('IncLst',ARRAY(SELECT CardCode::bigint FROM IncImpCards))")});
    // The cards that lose lines are kept aside to tell which of them get
    // none back.
    CardsExec(query, {QStringLiteral("CREATE TEMP TABLE IncImpEmptied ON COMMIT DROP AS"),
                      QStringLiteral("SELECT DISTINCT Dst.CardCode FROM IncLst Dst JOIN IncImpCards Src"),
                      QStringLiteral("ON Src.CardCode=Dst.CardCode WHERE ") + kReplacedLine});
    const int removed =
        CardsScalarInt(query, {QStringLiteral("WITH Del AS (DELETE FROM IncLst Dst USING IncImpCards Src"),
                               QStringLiteral("WHERE Dst.CardCode=Src.CardCode AND ") + kReplacedLine,
                               QStringLiteral("RETURNING 1) SELECT COUNT(*) FROM Del")});
    query.SetSql({QStringLiteral("WITH Ins AS (INSERT INTO IncLst (IncCode,CardCode,iMonth,LstSum,SrcId,Reg)"),
                  QStringLiteral("SELECT IncCode,CardCode,iMonth,SUM(LstSum),0,Reg FROM IncImpLst"),
                  QStringLiteral("GROUP BY IncCode,CardCode,iMonth,Reg"),
                  QStringLiteral("HAVING COALESCE(SUM(LstSum),0)<>0 RETURNING CardCode)"),
                  QStringLiteral("SELECT COUNT(*),COUNT(DISTINCT CardCode) FROM Ins")});
    RunQuery(&query, true);
    const int lines = query.Field(0).AsInteger();
    if (protocol) {
        protocol->Lines = lines;
        protocol->Cards = query.Field(1).AsInteger();
        protocol->RemovedLines = removed;
    }
    query.Close();
    if (protocol) {
        query.SetSql({QStringLiteral("SELECT trim(concat_ws(' ',c.iFamily,c.iName,c.iPatronymic) || ' (№ ' ||"
                                     " COALESCE(c.CardNum::text,'') || ')')"),
                      QStringLiteral("FROM IncImpEmptied e JOIN IncCards c ON c.CardKey=e.CardCode"),
                      QStringLiteral("WHERE NOT EXISTS (SELECT 1 FROM IncLst Dst WHERE Dst.CardCode=e.CardCode AND ")
                          + kReplacedLine + u')',
                      QStringLiteral("ORDER BY c.iFamily,c.iName,c.iPatronymic,c.CardNum")});
        RunQuery(&query, true);
        for (; !query.Eof(); query.Next())
            protocol->EmptiedCards.append(query.Field(0).AsString());
        query.Close();
    }
    return lines;
}

namespace {

// What went besides what came: the earlier lines removed, the cards left
// without lines, the results left for their place.
QString ImportLossesText(const TImportProtocol& protocol)
{
    QString text;
    if (protocol.RemovedLines > 0)
        text +=
            QStringLiteral("\nУдалено строк, импортированных ранее: ") + QString::number(protocol.RemovedLines) + u'.';
    if (!protocol.EmptiedCards.isEmpty()) {
        // A message box shows a score of names; the rest are counted.
        constexpr qsizetype kNamesShown = 20;
        const qsizetype count = protocol.EmptiedCards.size();
        text += QStringLiteral("\nКарточки, оставшиеся без импортированных строк (") + QString::number(count)
                + QStringLiteral("): ") + protocol.EmptiedCards.mid(0, kNamesShown).join(QStringLiteral(", "))
                + (count > kNamesShown ? QStringLiteral(" и еще ") + QString::number(count - kNamesShown) : QString())
                + u'.';
    }
    if (protocol.UnplacedResults > 0)
        text += QStringLiteral("\nНе импортированы результаты расчета (") + QString::number(protocol.UnplacedResults)
                + QStringLiteral(") расчетных мест, которых нет в справочнике расчетных мест: ")
                + protocol.UnplacedPlaces + u'.';
    return text;
}

} // namespace

QString ImportProtocolText(const TImportScope& scope, const TImportProtocol& protocol)
{
    if (protocol.Lines > 0)
        return kImportDone + QStringLiteral("\nИмпортировано строк: ") + QString::number(protocol.Lines)
               + QStringLiteral(", карточек: ") + QString::number(protocol.Cards) + u'.' + ImportLossesText(protocol);
    const QString period =
        (scope.Month <= 1 ? MonthWord(1) : MonthWord(1) + QStringLiteral(" - ") + MonthWord(scope.Month)) + u' '
        + QString::number(scope.Year) + QStringLiteral(" г.");
    QString text = QStringLiteral("Ничего не импортировано: ");
    if (protocol.BoundKinds == 0)
        text +=
            QStringLiteral("ни один вид дохода не связан с кодом начисления или удержания \"Вагебука\".\n") + kBindRoad;
    else if (protocol.Results == 0)
        text += QStringLiteral("в \"Вагебуке\" нет результатов расчета выбранных работников за ") + period;
    else if (protocol.BoundResults == 0)
        text += QStringLiteral("коды результатов расчета за ") + period
                + QStringLiteral(" не связаны ни с одним видом дохода.\n") + kBindRoad;
    else if (protocol.UnplacedResults == protocol.BoundResults)
        text += QStringLiteral("результаты расчета за ") + period
                + QStringLiteral(" относятся к расчетным местам, которых нет в справочнике расчетных мест: ")
                + protocol.UnplacedPlaces + u'.';
    else if (protocol.CardedResults == 0)
        text += QStringLiteral("у работников с результатами нет налоговых карточек за ") + QString::number(scope.Year)
                + QStringLiteral(" г.");
    else
        text += QStringLiteral("суммы результатов за ") + period + QStringLiteral(" равны нулю.");
    // The unplaced results are the reason itself when all are such.
    TImportProtocol losses = protocol;
    if (protocol.UnplacedResults == protocol.BoundResults)
        losses.UnplacedResults = 0;
    return text + ImportLossesText(losses);
}

bool ImportPayrollResults(int place)
{
    const TIncMainPars& pars = IncMainParams();
    TImportParams params;
    params.Year = pars.Year;
    params.Month = pars.Month;
    const auto& ask = PayrollImportDialogs().AskImportParams;
    if (!ask || !ask(params, CurCou() == GetHeadCouCode()))
        return true;
    TImportScope scope;
    scope.Year = params.Year;
    scope.Month = params.Month;
    if (!params.AllPlaces)
        AppendAnd(scope.Condition, QStringLiteral("Src.Place=") + SqlInt(place));
    if (!params.AllCou)
        AppendAnd(scope.Condition, QStringLiteral("Plc.Reg=") + SqlInt(CurCou()));
    const auto confirm = [&scope](const TImportPreview& preview) {
        if (preview.ReplacedLines == 0)
            return true;
        return Dialogs().MessageDlg(ReplaceQuestion(scope, preview, false), TMsgDlgType::Confirmation, mbYes | mbNo,
                                    kImportCaption)
               == mrYes;
    };
    return ExecuteImport(scope, nullptr, confirm) != TImportOutcome::Failed;
}

bool ImportCardFromPayroll(int cardKey, int year, int mainSpr, int mainCode)
{
    int chosenYear = year;
    int month = IncMainParams().Month;
    const auto& select = PayrollImportDialogs().SelectPeriod;
    if (!select || !select(chosenYear, month, true))
        return false;
    TImportScope scope;
    scope.Year = year;
    scope.Month = month;
    scope.CardKey = cardKey;
    scope.Condition =
        QStringLiteral("Src.MainSpr=") + SqlInt(mainSpr) + QStringLiteral(" AND Src.MainCode=") + SqlInt(mainCode);
    // Only the card's imported lines go; its corrections and balances stay,
    // so a card holding nothing else is not asked about.
    const auto confirm = [&scope](const TImportPreview& preview) {
        if (preview.ReplacedLines == 0)
            return true;
        return Dialogs().MessageDlg(ReplaceQuestion(scope, preview, true), TMsgDlgType::Confirmation, mbYes | mbNo,
                                    kImportCaption)
               == mrYes;
    };
    return ExecuteImport(scope, confirm, nullptr) != TImportOutcome::Cancelled;
}
