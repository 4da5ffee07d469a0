/*
 * Runs the generation of certificates over a list of cards and reports on it. CardsForPlaces and
 * ProposePlacesParams prepare the items and the first number; CreateCertificatesForCards checks
 * the enterprise parameters, cuts the items into portions and passes each to RunCertificateItems.
 * That calls MakeCertificates, one transaction per call, and turns its results or its exception
 * into counts and protocol lines in the shared TCertRun. params.NumReg runs through all the calls
 * as the next number wanted, so a failed portion has to put it back.
 */
#include "davoruz/certs/certgen.h"

#include "davoruz/certs/certbatch.h"
#include "davoruz/certs/certdocs.h"
#include "davoruz/certs/newdocsparams.h"
#include "davoruz/core/increcords.h"
#include "davoruz/xml/taxparams.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/lwvirtualdatabase.h"
#include "libmain/db/runquery.h"
#include "libmain/settings/sqltstrings.h"
#include "libmain/util/sqltext.h"
#include "libmain/util/waitmessage.h"
#include "platform/exception.h"

#include <QCoreApplication>

#include <algorithm>

namespace {

const QString kSeparator = QStringLiteral("-----------------------------");

// The connection of the generation: the certificate record's.
TLwVirtualDatabase* GenerationDatabase()
{
    // Null stands for a connection that cannot be had; RunCertificateItems then takes a lost
    // connection as not reopened.
    try {
        return TIncDocRec().GetDatabase();
    } catch (const Exception&) {
        return nullptr;
    }
}

QString ErrorText(const std::exception& e)
{
    // The program's own exceptions carry their text as a QString; others are read as UTF-8 from
    // what().
    const auto* own = dynamic_cast<const Exception*>(&e);
    return own ? own->Message() : QString::fromUtf8(e.what());
}

void TellItem(TCertRun& run, const QStringList& lines)
{
    // An item with nothing to say leaves no separator either, so a smooth run over many cards
    // keeps a short protocol.
    if (!lines.isEmpty())
        run.Protocol << lines << kSeparator << QString();
}

QString CardLine(const TCardRuz& item, const QString& text)
{
    return QStringLiteral("Налоговая карточка %1: ").arg(item.Card) + text;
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
    // Missing parameters are named in the protocol before anything is read or written for the
    // card.
    if (CheckEnterpriseParameters(pars, CertificateRequisiteNames(), protocol) > 0)
        return false;
    // One item in gives one result out, so constFirst has an element to return.
    const TCardResult result = MakeCertificates({{cardKey, ruz}}, params, pars).constFirst();
    protocol << result.Protocol;
    return result.Outcome != TCardOutcome::Refused;
}

int ItemsWithCertificate(const QList<TCardRuz>& items, int year)
{
    if (items.isEmpty())
        return 0;
    // The two arrays run in step: unnest pairs them by position into rows of card and branch. A
    // card listed with two branches is therefore two rows, each tested and counted by itself.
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

// Tries the items together first, and falls back to one at a time only when that fails for a
// reason other than a lost connection that stays lost. The fallback calls this method with single
// items, which do not split further, so the recursion is one level deep. False means only that the
// run must stop; a card that failed by itself gives true with run.Ok cleared.
bool RunCertificateItems(const QList<TCardRuz>& items, TNewDocsParams& params, const TSqlTStrings& pars, TCertRun& run)
{
    if (items.isEmpty())
        return true;
    // MakeCertificates may have moved the number on before it threw; those numbers were not
    // written, and the next try starts from this one again.
    const int before = params.NumReg;
    for (int attempt = 0;; ++attempt) {
        TLwVirtualDatabase* db = GenerationDatabase();
        // The server process id identifies the session; it is read anew for each attempt, to be
        // compared after a failure.
        const int session = db ? db->Connection().BackendPid() : 0;
        try {
            const QList<TCardResult> results = MakeCertificates(items, params, pars);
            // Counted only after MakeCertificates has returned, so a portion that threw and is
            // made again is not counted twice.
            for (const TCardResult& result : results) {
                run.Made += result.Outcome == TCardOutcome::Made ? 1 : 0;
                run.Skipped += result.Outcome == TCardOutcome::HadOne ? 1 : 0;
                run.Ok = run.Ok && result.Outcome != TCardOutcome::Refused;
                TellItem(run, result.Protocol);
            }
            return true;
        } catch (const std::exception& e) {
            params.NumReg = before;
            // A statement may fail otherwise than as lost after the session
            // was reopened under it: a new session tells the same.
            const bool reopened = db && db->Connected() && db->Connection().BackendPid() != session;
            const bool lost = dynamic_cast<const EAbort*>(&e) || IsConnectionLost(e) || reopened;
            // The clerk reopened the connection: the transaction went with
            // the old session and its cards are made again, once.
            if (lost && attempt == 0 && db && !db->Lost && db->Connected())
                continue;
            // Checked before the split into single items: without a connection each card would
            // fail in turn and fill the protocol with the same error.
            if (lost && (!db || db->Lost || !db->Connected())) {
                run.Ok = false;
                run.Stopped = true;
                TellItem(run, {CardLine(items.constFirst(), QStringLiteral("Соединение с базой данных потеряно"))});
                return false;
            }
            // The card whose certificate cannot be written is found and
            // told alone; the others are made without it.
            if (items.size() > 1) {
                // With three cards of which the second fails, the joint try writes nothing; then
                // the first and third are made and the second is told with its error. A connection
                // lost on the way ends the loop and the run.
                for (const TCardRuz& item : items)
                    if (!RunCertificateItems({item}, params, pars, run))
                        return false;
                return true;
            }
            run.Ok = false;
            TellItem(run, {CardLine(items.constFirst(), ErrorText(e))});
            return true;
        }
    }
}

QStringList CertificateRunSummary(const TCertRun& run, int year, int items)
{
    // Both lines can appear together: a stopped run may also have skipped cards. Made is set
    // against the number of items in the whole run, not those reached.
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

TCertRun CreateCertificatesForCards(const QList<TCardRuz>& items, TNewDocsParams& params, const TSqlTStrings& pars,
                                    int perTransaction)
{
    TCertRun run;
    if (CheckEnterpriseParameters(pars, CertificateRequisiteNames(), run.Protocol) > 0) {
        run.Ok = false;
        return run;
    }
    // A portion of 0 would never advance the loop.
    perTransaction = std::max(perTransaction, 1);
    TWaitMessage wait(QStringLiteral("Формирование справок"), int(items.size()));
    for (qsizetype from = 0; from < items.size(); from += perTransaction) {
        // Lets the wait window repaint between portions, when no transaction of the generation is
        // open.
        QCoreApplication::processEvents();
        if (!RunCertificateItems(items.mid(from, perTransaction), params, pars, run))
            break;
        // 1200 items at 500 a time show 500, 1000 and 1200; min keeps the last portion from
        // overshooting.
        SetWaitPosition(int(std::min(items.size(), from + perTransaction)));
    }
    run.Protocol << CertificateRunSummary(run, params.Year, int(items.size()));
    return run;
}

void ProposePlacesParams(TNewDocsParams& params, int year)
{
    // Read without the numbering lock, so these are proposals. In a year without outgoing
    // certificates both maxima are NULL and the proposal is 1 and 1.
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
    // No places means no cards; CheckedKeyList below would throw on the empty text.
    if (params.Places.trimmed().isEmpty())
        return items;
    TLwQuery query;
    // Joining the lines repeats a card for each of them; DISTINCT brings that down to one row per
    // card and branch. Without DelByReg a constant 0 keeps the second column in place for the
    // reading below.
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
    // The order matters beyond display: certificates get their numbers in the order of the items.
    lines << QStringLiteral("ORDER BY 1,2");
    query.SetSql(lines);
    RunQuery(&query, true);
    for (; !query.Eof(); query.Next())
        items.append({query.Field(0).AsInteger(), query.Field(1).AsInteger()});
    return items;
}
