/*
 * Connects the certificate windows to the menu, the card list and the card form, and runs the
 * creation of certificates for one card, for marked cards or for cards found by places. Each run
 * follows the same path: parameters are proposed, the dialog edits them, the clerk is asked about
 * cards that already have a certificate, then the items are generated and the protocol is shown.
 * The parameters are worked on by reference, so what is set here stays in the record behind
 * CardCertificateParams or PlacesCertificateParams.
 */
#include "davoruz/certs/gui/certcommands.h"

#include "davoruz/cards/gui/cardform.h"
#include "davoruz/cards/gui/gridcards.h"
#include "davoruz/certs/certdocs.h"
#include "davoruz/certs/certgen.h"
#include "davoruz/certs/gui/formcreatedoc.h"
#include "davoruz/certs/gui/formincardchg.h"
#include "davoruz/certs/gui/griddocpac.h"
#include "davoruz/certs/gui/griddocs.h"
#include "davoruz/certs/gui/griddocsset.h"
#include "davoruz/certs/gui/gridndfl6.h"
#include "davoruz/certs/newdocsparams.h"
#include "davoruz/core/gui/armcfgform.h"
#include "davoruz/core/gui/incmainform.h"
#include "davoruz/core/gui/monform.h"
#include "davoruz/core/incsettings.h"
#include "davoruz/xml/taxparams.h"
#include "libmain/db/runquery.h"
#include "libmain/util/protocol.h"
#include "platform/dialogs.h"
#include "platform/exception.h"

#include <QCoreApplication>

namespace {

const QString kRunDone = QStringLiteral("Операция выполнена успешно.");
const QString kRunFailed = QStringLiteral("Произошла ошибка. Попробуйте повторить операцию.");

// Whether cards that have their certificate of the year already get
// another (a run cut off midway is resumed by leaving them out). False
// when the clerk cancels.
bool AskAboutCardsDone(const QList<TCardRuz>& items, TNewDocsParams& params)
{
    // The record outlives the call, so the flag is set anew; otherwise the answer from an earlier
    // run would carry over when no card has a certificate yet.
    params.SkipCardsWithCertificate = true;
    int had = 0;
    try {
        had = ItemsWithCertificate(items, params.Year);
    } catch (const std::exception& e) {
        // A failed count stops the run just as a cancel does: the callers see false and generate
        // nothing.
        ShowQueryError(e);
        return false;
    }
    if (had == 0)
        return true;
    const QString caption = QStringLiteral("Дублирование справок");
    // For a single card the question is reversed, since skipping it would leave nothing to do: Yes
    // means one more certificate, and the other answers stop the run.
    if (items.size() == 1) {
        const int answer = Dialogs().MessageDlg(
            QStringLiteral("Справка за %1 год у этой карточки уже есть.\r\nСоздать еще одну справку?").arg(params.Year),
            TMsgDlgType::Confirmation, mbYes | mbNo, caption);
        params.SkipCardsWithCertificate = false;
        return answer == mrYes;
    }
    const int answer = Dialogs().MessageDlg(
        QStringLiteral("Справки за %1 год уже есть у карточек: %2 из %3.\r\nПропустить эти карточки?\r\n"
                       "(\"Нет\" - создать им еще по одной справке)")
            .arg(params.Year)
            .arg(had)
            .arg(items.size()),
        TMsgDlgType::Confirmation, mbYes | mbNo | mbCancel, caption);
    // Cancel and a closed box both stop the run. With 10 cards of which 3 have a certificate, Yes
    // leaves 7 to create and No creates all 10.
    if (answer != mrYes && answer != mrNo)
        return false;
    params.SkipCardsWithCertificate = answer == mrYes;
    return true;
}

TCertRun RunGeneration(const QList<TCardRuz>& items, TNewDocsParams& params)
{
    TIncSqlTStrings empty;
    const TSqlTStrings* pars = CurrentEnterprisePars();
    TCertRun run;
    // run is assigned only when the generation returns, so after an exception it is still the
    // default record with Ok cleared, without the protocol lines gathered so far.
    try {
        run = CreateCertificatesForCards(items, params, pars ? *pars : empty);
    } catch (const std::exception& e) {
        ShowQueryError(e);
        run.Ok = false;
    }
    return run;
}

} // namespace

void RegisterCertCommands()
{
    TCardListHooks& cards = CardListHooks();
    cards.CreateCertificate = CreateCertificateForCard;
    cards.CreateCertificates = [](const QList<int>& keys, int year) { CreateCertificatesForCards(keys, year); };
    cards.ChangeCards = ChangeMarkedCards;
    // The card's pages "Вх. справки" and "Исх. справки".
    CardFormHooks().CertificatePage = [](QWidget* owner, int direction, int cardKey) -> TFormDataSet* {
        auto* list = new davoruz::TGridDocs(owner);
        list->SetDirection(direction);
        // The subtype carries the direction, so the card's two pages do not share one name.
        list->SetSubType(QStringLiteral("FCard_") + QString::number(direction));
        list->SetCard(cardKey);
        return list;
    };
    davoruz::RegisterIncCommand(QStringLiteral("nDocsOut"),
                                [](davoruz::TMainForm& form) { davoruz::ShowDocsList(&form, kDocOutgoing); });
    davoruz::RegisterIncCommand(QStringLiteral("nDocsIn"),
                                [](davoruz::TMainForm& form) { davoruz::ShowDocsList(&form, kDocIncoming); });
    davoruz::RegisterIncCommand(QStringLiteral("nPackets"),
                                [](davoruz::TMainForm& form) { davoruz::ShowPacketList(&form); });
    davoruz::RegisterIncCommand(QStringLiteral("nNdfl6"),
                                [](davoruz::TMainForm& form) { davoruz::ShowNdfl6List(&form); });
    // The workstation configuration hosts the certificates' task settings.
    davoruz::ArmCfgDocsPage() = [](QWidget* owner) -> QWidget* { return new davoruz::TGridDocsSet(owner); };
}

void CreateCertificateForCard(int cardKey, int cardYear)
{
    TNewDocsParams& params = CardCertificateParams();
    // Number, year and packet are set before every dialog, because the record still holds the
    // values of the previous run.
    params.NumReg = NextDocNumReg(kDocOutgoing, cardYear);
    params.Year = cardYear;
    params.Packet = 0;
    // The dialog must come first: the question about existing certificates counts by params.Year
    // as the dialog left it, and a refused dialog skips the question.
    if (!EditNewDocsParams(params, false) || !AskAboutCardsDone({{cardKey, 0}}, params))
        return;
    // Lets pending events such as repaints through before the run occupies this thread.
    QCoreApplication::processEvents();
    const TCertRun run = RunGeneration({{cardKey, 0}}, params);
    ShowMessage(run.Ok ? kRunDone : kRunFailed);
    ShowProtocol(run.Protocol);
}

void CreateCertificatesForCards(const QList<int>& cardKeys, int year)
{
    if (cardKeys.isEmpty())
        return;
    TNewDocsParams& params = CardCertificateParams();
    params.NumReg = NextDocNumReg(kDocOutgoing, year);
    params.Year = year;
    params.Packet = 0;
    QList<TCardRuz> items;
    for (int key : cardKeys)
        items.append({key, 0});
    if (!EditNewDocsParams(params, false) || !AskAboutCardsDone(items, params))
        return;
    // pars may refer to this empty set, so it has to live until the monitor has finished.
    TIncSqlTStrings empty;
    const TSqlTStrings* current = CurrentEnterprisePars();
    const TSqlTStrings& pars = current ? *current : empty;
    TCertRun run;
    // The requisites are checked once: without them nothing is written.
    if (CheckEnterpriseParameters(pars, CertificateRequisiteNames(), run.Protocol) > 0) {
        ShowProtocol(run.Protocol);
        return;
    }
    CallMonitor(int(items.size()), {QStringLiteral("Сформировано справок=1"), QStringLiteral("Справка уже есть=2")},
                QStringLiteral("Формирование справок"), QVariant(),
                [&](TLwQuery&, int index, int, int& key, const QVariant&) {
                    // Ok is raised for each card so that its own outcome can be read, then joined
                    // with the earlier ones. If the first card fails and the second succeeds, the
                    // second reports true while run.Ok stays false for the batch.
                    const bool okBefore = run.Ok;
                    const int skipped = run.Skipped;
                    run.Ok = true;
                    const bool goOn = RunCertificateItems({items.at(index)}, params, pars, run);
                    const bool itemOk = run.Ok;
                    run.Ok = okBefore && itemOk;
                    // A false answer from RunCertificateItems ends the whole batch, not just this
                    // card; run.Ok has already been brought up to date by then.
                    if (!goOn)
                        throw EAbort();
                    // The keys match the monitor's captions above. A rise in run.Skipped shows
                    // that this card was left out; a failed card also gets 1 and is told apart by
                    // the returned itemOk.
                    key = run.Skipped > skipped ? 2 : 1;
                    return itemOk;
                });
    run.Protocol << CertificateRunSummary(run, year, int(items.size()));
    ShowProtocol(run.Protocol);
}

bool CreateCertificatesForPlaces(int& packet, int year)
{
    TNewDocsParams& params = PlacesCertificateParams();
    QList<TCardRuz> items;
    // The proposal, the dialog and the card selection share one handler: an error in any of them
    // is shown and ends the run before anything is generated.
    try {
        ProposePlacesParams(params, year);
        if (!EditNewDocsParams(params, true))
            return false;
        items = CardsForPlaces(params);
    } catch (const std::exception& e) {
        ShowQueryError(e);
        return false;
    }
    if (items.isEmpty()) {
        ShowMessage(QStringLiteral("Нет подходящих карточек!"));
        return false;
    }
    if (!AskAboutCardsDone(items, params))
        return false;
    const TCertRun run = RunGeneration(items, params);
    ShowProtocol(run.Protocol);
    // The caller's packet changes only after full success; otherwise it keeps its previous value.
    // params.Packet is read after the run because the proposal and the dialog work on this same
    // record.
    if (run.Ok)
        packet = params.Packet;
    ShowMessage(run.Ok ? kRunDone : kRunFailed);
    return run.Ok;
}
