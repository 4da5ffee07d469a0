#include "davoruz/certs/certgen.h"

#include "davoruz/certs/certdocs.h"
#include "davoruz/certs/newdocsparams.h"
#include "davoruz/core/incarm.h"
#include "davoruz/core/inccatalogue.h"
#include "davoruz/core/increcords.h"
#include "davoruz/xml/taxparams.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/lwvirtualdatabase.h"
#include "libmain/db/runquery.h"
#include "libmain/records/fldrec.h"
#include "libmain/settings/sqltstrings.h"
#include "libmain/util/sqltext.h"
#include "libmain/util/waitmessage.h"
#include "platform/exception.h"
#include "platform/pg/pgconnection.h"

#include <QCoreApplication>

namespace {

const QString kSeparator = QStringLiteral("-----------------------------");

QString RegCondition(const QString& alias, int ruz)
{
    return ruz > 0 ? QStringLiteral(" AND ") + alias + QStringLiteral("Reg=") + SqlInt(ruz) : QString();
}

// Lines of any income or deduction that belongs to a configuration group.
bool CardHasNoLines(TLwQuery& query, int cardKey, int ruz, const TNewDocsParams& params)
{
    query.SetSql({QStringLiteral("SELECT COUNT(*) FROM IncLst Lst"),
                  QStringLiteral("WHERE CardCode=") + SqlInt(cardKey) + RegCondition(QString(), ruz)
                      + MonthRangeCondition(QString(), params),
                  QStringLiteral("AND EXISTS (SELECT 1 FROM IncTypeLst IncLst"),
                  QStringLiteral("  JOIN IncTypes IncCfg ON IncCfg.Kind=18 AND IncLst.HdrCode=IncCfg.IncKey"),
                  QStringLiteral("  WHERE IncLst.Code=Lst.IncCode)")});
    RunQuery(&query, true);
    const bool none = query.Field(0).AsInteger() == 0;
    query.Close();
    return none;
}

// The condition that a line's code is a member of the group.
QString MemberOf(const QString& codeColumn, const QString& group)
{
    return QStringLiteral("EXISTS (SELECT 1 FROM IncTypeLst m JOIN IncTypes g ON g.IncKey=m.HdrCode"
                          " AND g.Kind=18 AND g.Shifr=")
           + SqlQuoteStr(group) + QStringLiteral(" WHERE m.Code=") + codeColumn + u')';
}

// The income lines: one line per month and income code with the income
// summed once, whatever the deductions; each deduction allowed for that
// income (summed over the month, from every branch) goes on a line of its
// own, the first with the income, the others with an income of 0, so that
// the certificate's income counts every rouble once.
void InsertIncomeLines(TLwQuery& query, int docKey, int cardKey, int ruz, const TNewDocsParams& params)
{
    const QString card = SqlInt(cardKey);
    query.SetSql({
        QStringLiteral("WITH inc AS ("),
        QStringLiteral("  SELECT Inc.iMonth, Inc.IncCode, COALESCE(SUM(Inc.LstSum),0) LstSum FROM IncLst Inc"),
        QStringLiteral("  WHERE Inc.CardCode=") + card + RegCondition(QStringLiteral("Inc."), ruz)
            + MonthRangeCondition(QStringLiteral("Inc"), params),
        QStringLiteral("  AND ") + MemberOf(QStringLiteral("Inc.IncCode"), kGroupBasicIncome),
        QStringLiteral("  GROUP BY Inc.iMonth, Inc.IncCode),"),
        QStringLiteral("ded AS ("),
        QStringLiteral("  SELECT Ded.iMonth, Ded.IncCode, COALESCE(SUM(Ded.LstSum),0) DedSum FROM IncLst Ded"),
        QStringLiteral("  WHERE Ded.CardCode=") + card,
        QStringLiteral("  GROUP BY Ded.iMonth, Ded.IncCode),"),
        QStringLiteral("pairs AS ("),
        QStringLiteral("  SELECT inc.iMonth, inc.IncCode, inc.LstSum, ded.IncCode DedCode, ded.DedSum,"),
        QStringLiteral("    ROW_NUMBER() OVER (PARTITION BY inc.iMonth, inc.IncCode ORDER BY ded.IncCode) n"),
        QStringLiteral("  FROM inc LEFT OUTER JOIN ded ON ded.iMonth=inc.iMonth"),
        QStringLiteral(
            "    AND EXISTS (SELECT 1 FROM IncTypeLst a WHERE a.HdrCode=inc.IncCode AND a.Code=ded.IncCode))"),
        QStringLiteral("INSERT INTO IncDocLst (DocCode,Kind,iMonth,IncCode,LstSum,DedCode,DedSum)"),
        QStringLiteral("SELECT ") + SqlInt(docKey)
            + QStringLiteral(",0,iMonth,IncCode,CASE WHEN n=1 THEN LstSum ELSE 0 END,COALESCE(DedCode,0),"
                             "COALESCE(DedSum,0)"),
        QStringLiteral("FROM pairs"),
    });
    RunQuery(&query, false);
}

// One line per standard or property deduction over the period.
void InsertDeductionLines(TLwQuery& query, int docKey, int cardKey, int ruz, const TNewDocsParams& params)
{
    query.SetSql(
        {QStringLiteral("INSERT INTO IncDocLst (DocCode,Kind,IncCode,LstSum,DedCode,DedSum)"),
         QStringLiteral("SELECT ") + SqlInt(docKey) + QStringLiteral(",2,0,0,Ded.IncCode,COALESCE(SUM(Ded.LstSum),0)"),
         QStringLiteral("FROM IncLst Ded"),
         QStringLiteral("WHERE Ded.CardCode=") + SqlInt(cardKey) + RegCondition(QStringLiteral("Ded."), ruz)
             + MonthRangeCondition(QStringLiteral("Ded"), params),
         QStringLiteral("AND ") + MemberOf(QStringLiteral("Ded.IncCode"), kGroupStdDeductions),
         QStringLiteral("GROUP BY Ded.IncCode")});
    RunQuery(&query, false);
}

// The withheld, returned and exacted tax of the card over the period.
void ReadPaidTax(TLwQuery& query, TTableRec& doc, int cardKey, int ruz, const TNewDocsParams& params)
{
    query.SetSql({QStringLiteral("SELECT Cfg.Shifr,SUM(Inc.LstSum) FROM IncLst Inc"),
                  QStringLiteral("JOIN IncTypes Cfg ON Cfg.Kind=4 AND Cfg.IncKey=Inc.IncCode"),
                  QStringLiteral("WHERE Inc.CardCode=") + SqlInt(cardKey) + QStringLiteral(" AND Cfg.Shifr IN (")
                      + SqlQuoteStr(kKeyBasicTax) + u',' + SqlQuoteStr(kKeyBasicReturn) + u','
                      + SqlQuoteStr(kKeyBasicExact) + u')' + RegCondition(QStringLiteral("Inc."), ruz)
                      + MonthRangeCondition(QStringLiteral("Inc"), params),
                  QStringLiteral("GROUP BY Cfg.Shifr")});
    RunQuery(&query, true);
    Currency tax, returned, exact;
    for (; !query.Eof(); query.Next()) {
        const QString shifr = query.Field(0).AsString().trimmed();
        const Currency sum = query.Field(1).AsCurrency();
        if (shifr.compare(kKeyBasicTax, Qt::CaseInsensitive) == 0)
            tax = sum;
        else if (shifr.compare(kKeyBasicReturn, Qt::CaseInsensitive) == 0)
            returned = sum;
        else if (shifr.compare(kKeyBasicExact, Qt::CaseInsensitive) == 0)
            exact = sum;
    }
    query.Close();
    doc.FieldByName(QStringLiteral("Tax"))->SetAsCurrency(tax);
    doc.FieldByName(QStringLiteral("TaxRet"))->SetAsCurrency(returned);
    doc.FieldByName(QStringLiteral("Exact"))->SetAsCurrency(exact);
}

void SetDuties(TTableRec& doc)
{
    const Currency calc = doc.FieldByName(QStringLiteral("TaxCalc"))->GetAsCurrency();
    const Currency tax = doc.FieldByName(QStringLiteral("Tax"))->GetAsCurrency();
    Currency men = calc - tax;
    Currency org;
    if (men < Currency()) {
        org = -men;
        men = Currency();
    }
    doc.FieldByName(QStringLiteral("DutyMen"))->SetAsCurrency(men);
    doc.FieldByName(QStringLiteral("DutyOrg"))->SetAsCurrency(org);
    doc.FieldByName(QStringLiteral("TaxExpend"))->SetAsCurrency(Currency());
    if (TFldRec* send = doc.FindField(QStringLiteral("TaxSend"))) {
        // The tax transferred is a figure of the forms from 2011 on.
        if (doc.FieldByName(QStringLiteral("iYear"))->GetAsInteger() > 2010)
            send->SetAsCurrency(tax);
        else
            send->SetNull();
    }
}

void SetText(TTableRec& doc, const char* field, const QString& value)
{
    doc.FieldByName(QString::fromLatin1(field))->SetAsString(value);
}

void FillFromCard(TTableRec& doc, const TLwQuery& card, int cardKey, const TNewDocsParams& params, int ruz,
                  const TSqlTStrings& pars)
{
    doc.Clear();
    doc.FieldByName(QStringLiteral("iYear"))->SetAsInteger(params.Year);
    doc.FieldByName(QStringLiteral("CardCode"))->SetAsInteger(cardKey);
    doc.FieldByName(QStringLiteral("FlgDir"))->SetAsInteger(kDocOutgoing);
    doc.FieldByName(QStringLiteral("NumReg"))->SetAsInteger(params.NumReg);
    doc.FieldByName(QStringLiteral("DateReg"))->SetAsDateTime(params.DateReg);
    SetText(doc, "SenderName", EnterpriseValue(pars, kParFullName));
    SetText(doc, "SenderPhone", EnterpriseValue(pars, kParPhone));
    SetText(doc, "SenderInn", EnterpriseValue(pars, kParInn));
    SetText(doc, "SenderPost", EnterpriseValue(pars, kParSenderPost));
    SetText(doc, "SenderKPPU", EnterpriseValue(pars, kParKpp));
    SetText(doc, "SenderFIO", EnterpriseValue(pars, kParSenderFio));
    SetText(doc, "EmpInn", params.SetInn ? card.FieldByName(QStringLiteral("Inn")).AsString().trimmed() : QString());
    doc.LoadFieldsFrom(card,
                       QStringLiteral("iFamily,iName,iPatronymic,Sex,CntrCode,CountryCode,RegCode,Ind,Rajon,City,"
                                      "NasPunkt,Street,BldNum,KorpNum,AprNum,InfNum,InfDate,CNO"),
                       QString(), QString());
    doc.FieldByName(QStringLiteral("EmpDocCode"))->SetAsVariant(card.FieldValue(QStringLiteral("RefCode")));
    doc.FieldByName(QStringLiteral("EmpDoc"))->SetAsVariant(card.FieldValue(QStringLiteral("DocNum")));
    doc.FieldByName(QStringLiteral("EmpBirthDay"))->SetAsVariant(card.FieldValue(QStringLiteral("BirthDay")));
    doc.FieldByName(QStringLiteral("Address"))->SetAsVariant(card.FieldValue(QStringLiteral("PostAddress")));
    doc.FieldByName(QStringLiteral("EmpStatus"))->SetAsVariant(card.FieldValue(QStringLiteral("Status")));
    doc.FieldByName(QStringLiteral("Packet"))->SetAsInteger(params.Packet);
    const TIncMainPars& main = IncMainParams();
    doc.FieldByName(QStringLiteral("Place"))->SetAsInteger(main.IsZpPlace ? 0 : main.Place);
    if (ruz > 0)
        if (TFldRec* reg = doc.FindField(QStringLiteral("Reg")))
            reg->SetAsInteger(ruz);
}

QString CardHeading(const TLwQuery& card)
{
    const auto text = [&card](const char* name) {
        return card.FieldByName(QString::fromLatin1(name)).AsString().trimmed();
    };
    return QStringLiteral("Налоговая карточка: №") + text("CardNum") + QStringLiteral(" Таб.№") + text("TabNum") + u' '
           + text("iFamily") + u' ' + text("iName") + u' ' + text("iPatronymic") + QStringLiteral(" за ")
           + text("iYear") + QStringLiteral(" год") + QStringLiteral(" Место: ") + text("PlcName")
           + QStringLiteral(" RUZ: ") + text("RegName");
}

QString HasCertificateCondition(const QString& card, const QString& reg, int year)
{
    return QStringLiteral("EXISTS (SELECT 1 FROM IncDocs Had WHERE Had.CardCode=") + card
           + QStringLiteral(" AND Had.FlgDir=") + SqlInt(kDocOutgoing) + QStringLiteral(" AND Had.iYear=")
           + SqlInt(year) + QStringLiteral(" AND (") + reg + QStringLiteral("=0 OR Had.Reg=") + reg
           + QStringLiteral("))");
}

bool HasCertificate(TLwQuery& query, int cardKey, int ruz, int year)
{
    query.SetSql({QStringLiteral("SELECT ") + HasCertificateCondition(SqlInt(cardKey), SqlInt(ruz), year)});
    RunQuery(&query, true);
    const bool had = query.Field(0).AsBoolean();
    query.Close();
    return had;
}

enum class TCardOutcome { Made, NotNeeded, HadOne, Refused };

// The record's own statements, run on the generation's query: an error
// leaves as an exception, for the run to tell once (the record's Insert
// and Update would show it themselves and answer false).
void InsertDoc(TIncDocRec& doc, TLwQuery& query)
{
    QStringList lines;
    doc.BuildSql(kRecInsert, lines);
    doc.AfterBuildSql(kRecInsert, lines);
    lines << QStringLiteral("RETURNING DocKey");
    RunQueryLines(&query, true, lines);
    const int key = query.Field(0).AsInteger();
    query.Close();
    doc.FieldByName(QStringLiteral("DocKey"))->SetAsInteger(key);
    doc.SaveState();
}

void UpdateDoc(TIncDocRec& doc, TLwQuery& query)
{
    QStringList lines;
    doc.BuildSql(kRecUpdate, lines);
    doc.AfterBuildSql(kRecUpdate, lines);
    RunQueryLines(&query, false, lines);
    if (query.RowsAffected() != 1)
        throw Exception(QStringLiteral("Справка не записана"));
}

// False, with nothing written, when the card has its certificate already.
bool WriteCertificate(TIncDocRec& doc, TLwQuery& query, int cardKey, TNewDocsParams& params, int ruz,
                      const TSqlTStrings& pars)
{
    PgTransaction transaction(query.Database()->Connection());
    const int numReg = TakeDocNumReg(query, kDocOutgoing, params.Year, params.NumReg);
    // Looked up under the numbering lock that every writer of an outgoing
    // certificate takes: a certificate another clerk is writing now has
    // been committed before this look.
    if (params.SkipCardsWithCertificate && HasCertificate(query, cardKey, ruz, params.Year))
        return false;
    doc.FieldByName(QStringLiteral("NumReg"))->SetAsInteger(numReg);
    InsertDoc(doc, query);
    const int docKey = doc.FieldByName(QStringLiteral("DocKey"))->GetAsInteger();
    InsertIncomeLines(query, docKey, cardKey, ruz, params);
    InsertDeductionLines(query, docKey, cardKey, ruz, params);
    ComputeCertificateTotals(doc);
    ReadPaidTax(query, doc, cardKey, ruz, params);
    SetDuties(doc);
    UpdateDoc(doc, query);
    query.SetSql({QStringLiteral("INSERT INTO IncDocLst1 (DocCode,OKATO,CBC,LstSum) VALUES (") + SqlInt(docKey) + u','
                  + SqlQuoteStr(EnterpriseValue(pars, kParOktmo).left(11)) + u','
                  + SqlQuoteStr(EnterpriseValue(pars, kParKbk).left(20)) + u','
                  + SqlCurr(doc.FieldByName(QStringLiteral("Tax"))->GetAsCurrency()) + u')'});
    RunQuery(&query, false);
    transaction.Commit();
    params.NumReg = numReg + 1;
    return true;
}

TCardOutcome MakeCertificate(int cardKey, TNewDocsParams& params, QStringList& protocol, int ruz,
                             const TSqlTStrings& pars)
{
    if (CheckEnterpriseParameters(pars, CertificateRequisiteNames(), protocol) > 0)
        return TCardOutcome::Refused;
    TIncDocRec doc;
    TLwQuery query(doc.DatabaseName());
    if (!params.CreateEmpty && CardHasNoLines(query, cardKey, ruz, params))
        return TCardOutcome::NotNeeded;
    TLwQuery card(doc.DatabaseName());
    card.SetSql({QStringLiteral("SELECT Card.*, Plc.Name PlcName, Reg.Name RegName"),
                 QStringLiteral("FROM IncCards Card"),
                 QStringLiteral("LEFT OUTER JOIN ZpPlace Plc ON Plc.KeyPlc=Card.Place"),
                 QStringLiteral("LEFT OUTER JOIN LwReg Reg ON Reg.Id=Plc.Reg"),
                 QStringLiteral("WHERE Card.CardKey=") + SqlInt(cardKey)});
    RunQuery(&card, true);
    if (card.IsEmpty())
        throw Exception(QStringLiteral("Налоговая карточка %1 не найдена").arg(cardKey));
    FillFromCard(doc, card, cardKey, params, ruz, pars);
    const QStringList gaps = CheckCertificateFields(doc);
    QStringList told;
    if (!gaps.isEmpty()) {
        told << CardHeading(card) << gaps;
        if (TFldRec* bad = doc.FindField(QStringLiteral("Bad")))
            bad->SetAsInteger(1);
        if (!params.CreateBad) {
            // A card done before is not told again on a rerun.
            if (params.SkipCardsWithCertificate && HasCertificate(query, cardKey, ruz, params.Year))
                return TCardOutcome::HadOne;
            protocol << told;
            return TCardOutcome::Refused;
        }
    }
    if (!WriteCertificate(doc, query, cardKey, params, ruz, pars))
        return TCardOutcome::HadOne;
    protocol << told;
    return TCardOutcome::Made;
}

// The connection of the generation: the certificate record's.
TLwVirtualDatabase* GenerationDatabase()
{
    try {
        return TIncDocRec().GetDatabase();
    } catch (const Exception&) {
        return nullptr;
    }
}

QString ErrorText(const std::exception& e)
{
    const auto* own = dynamic_cast<const Exception*>(&e);
    return own ? own->Message() : QString::fromUtf8(e.what());
}

} // namespace

const QStringList& CertificateRequisiteNames()
{
    static const QStringList names{kParFullName,  kParInn,     kParKpp,   kParGni, kParRegion,
                                   kParSenderFio, kParCountry, kParOktmo, kParKbk};
    return names;
}

bool CreateCertificateFromCard(int cardKey, TNewDocsParams& params, QStringList& protocol, int ruz,
                               const TSqlTStrings& pars)
{
    return MakeCertificate(cardKey, params, protocol, ruz, pars) != TCardOutcome::Refused;
}

int ItemsWithCertificate(const QList<TCardRuz>& items, int year)
{
    if (items.isEmpty())
        return 0;
    QList<int> cards, regs;
    for (const TCardRuz& item : items) {
        cards << item.Card;
        regs << item.Ruz;
    }
    TLwQuery query;
    query.SetSql({QStringLiteral("SELECT COUNT(*) FROM unnest(") + SqlIntArrayText(cards) + u',' + SqlIntArrayText(regs)
                      + QStringLiteral(") AS Item(Card, Ruz)"),
                  QStringLiteral("WHERE ")
                      + HasCertificateCondition(QStringLiteral("Item.Card"), QStringLiteral("Item.Ruz"), year)});
    RunQuery(&query, true);
    return query.Field(0).AsInteger();
}

bool RunCertificateItem(const TCardRuz& item, TNewDocsParams& params, const TSqlTStrings& pars, TCertRun& run)
{
    QStringList lines;
    const int before = params.NumReg;
    bool ok = false;
    bool goOn = true;
    for (int attempt = 0;; ++attempt) {
        TLwVirtualDatabase* db = GenerationDatabase();
        const int session = db ? db->Connection().BackendPid() : 0;
        try {
            const TCardOutcome outcome = MakeCertificate(item.Card, params, lines, item.Ruz, pars);
            ok = outcome != TCardOutcome::Refused;
            if (outcome == TCardOutcome::HadOne)
                ++run.Skipped;
            break;
        } catch (const std::exception& e) {
            params.NumReg = before;
            // A statement may fail otherwise than as lost after the session
            // was reopened under it: a new session tells the same.
            const bool reopened = db && db->Connected() && db->Connection().BackendPid() != session;
            const bool lost = dynamic_cast<const EAbort*>(&e) || IsConnectionLost(e) || reopened;
            // The clerk reopened the connection: the card's transaction went
            // with the old session and is made again, once.
            if (lost && attempt == 0 && db && !db->Lost && db->Connected()) {
                lines.clear();
                continue;
            }
            if (lost && (!db || db->Lost || !db->Connected())) {
                lines << QStringLiteral("Налоговая карточка %1: ").arg(item.Card)
                             + QStringLiteral("Соединение с базой данных потеряно");
                goOn = false;
            } else {
                lines << QStringLiteral("Налоговая карточка %1: ").arg(item.Card) + ErrorText(e);
            }
            break;
        }
    }
    if (params.NumReg != before)
        ++run.Made;
    run.Ok = run.Ok && ok;
    if (!lines.isEmpty())
        run.Protocol << lines << kSeparator << QString();
    if (!goOn) {
        run.Ok = false;
        run.Stopped = true;
    }
    return goOn;
}

QStringList CertificateRunSummary(const TCertRun& run, int year, int items)
{
    QStringList lines;
    if (run.Skipped > 0)
        lines << QStringLiteral("Справки за %1 год уже были у карточек: %2, новые для них не сделаны.")
                     .arg(year)
                     .arg(run.Skipped);
    if (run.Stopped)
        lines << QStringLiteral("Формирование прервано: связь с базой данных потеряна. Сделано справок: %1 из %2"
                                " карточек. Запустите формирование снова: карточки со справками будут пропущены.")
                     .arg(run.Made)
                     .arg(items);
    return lines;
}

TCertRun CreateCertificatesForCards(const QList<TCardRuz>& items, TNewDocsParams& params, const TSqlTStrings& pars)
{
    TCertRun run;
    if (CheckEnterpriseParameters(pars, CertificateRequisiteNames(), run.Protocol) > 0) {
        run.Ok = false;
        return run;
    }
    TWaitMessage wait(QStringLiteral("Формирование справок"), items.size());
    int position = 0;
    for (const TCardRuz& item : items) {
        QCoreApplication::processEvents();
        if (!RunCertificateItem(item, params, pars, run))
            break;
        SetWaitPosition(++position);
    }
    run.Protocol << CertificateRunSummary(run, params.Year, int(items.size()));
    return run;
}

void ProposePlacesParams(TNewDocsParams& params, int year)
{
    TLwQuery query;
    query.SetSql({QStringLiteral("SELECT MAX(NumReg), MAX(Packet) FROM IncDocs"),
                  QStringLiteral("WHERE FlgDir=0 AND iYear=") + SqlInt(year)});
    RunQuery(&query, true);
    params.NumReg = query.Field(0).AsInteger() + 1;
    params.Packet = query.Field(1).AsInteger() + 1;
    params.Year = year;
}

QList<TCardRuz> CardsForPlaces(const TNewDocsParams& params)
{
    QList<TCardRuz> items;
    if (params.Places.trimmed().isEmpty())
        return items;
    TLwQuery query;
    QStringList lines{QStringLiteral("SELECT DISTINCT Card.CardKey,")
                          + (params.DelByReg ? QStringLiteral("COALESCE(Lst.Reg,0) Reg") : QStringLiteral("0 Reg")),
                      QStringLiteral("FROM IncCards Card"),
                      QStringLiteral("LEFT OUTER JOIN ZpPlace Plc ON Plc.KeyPlc=Card.Place")};
    if (params.DelByReg)
        lines << QStringLiteral("LEFT OUTER JOIN IncLst Lst ON Lst.CardCode=Card.CardKey");
    lines << QStringLiteral("WHERE Card.Place IN (") + CheckedKeyList(params.Places) + u')'
          << CouCondition(QStringLiteral("AND"), QStringLiteral("Plc.Reg"), params.CouList)
          << QStringLiteral("AND Card.iYear=") + SqlInt(params.Year);
    // The employee filter speaks of the payroll's employees: a card passes
    // when its person is one of them.
    if (!params.Filter.trimmed().isEmpty())
        lines << QStringLiteral("AND EXISTS (SELECT 1 FROM ZpEmp Emp WHERE Emp.MainSpr=Card.MainSpr"
                                " AND Emp.MainCode=Card.MainCode AND (")
                     + params.Filter + QStringLiteral("))");
    lines << QStringLiteral("ORDER BY 1,2");
    query.SetSql(lines);
    RunQuery(&query, true);
    for (; !query.Eof(); query.Next())
        items.append({query.Field(0).AsInteger(), query.Field(1).AsInteger()});
    return items;
}
