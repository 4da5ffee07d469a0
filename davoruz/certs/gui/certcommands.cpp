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

TCertRun RunGeneration(const QList<TCardRuz>& items, TNewDocsParams& params)
{
    TIncSqlTStrings empty;
    const TSqlTStrings* pars = CurrentEnterprisePars();
    TCertRun run;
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
    params.NumReg = NextDocNumReg(kDocOutgoing, cardYear);
    params.Year = cardYear;
    params.Packet = 0;
    if (!EditNewDocsParams(params, false))
        return;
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
    if (!EditNewDocsParams(params, false))
        return;
    TIncSqlTStrings empty;
    const TSqlTStrings* current = CurrentEnterprisePars();
    const TSqlTStrings& pars = current ? *current : empty;
    QStringList protocol;
    // The requisites are checked once: without them nothing is written.
    if (CheckEnterpriseParameters(pars, CertificateRequisiteNames(), protocol) > 0) {
        ShowProtocol(protocol);
        return;
    }
    CallMonitor(int(cardKeys.size()), {QStringLiteral("Сформировано справок=1")},
                QStringLiteral("Формирование справок"), QVariant(),
                [&](TLwQuery&, int index, int, int& key, const QVariant&) {
                    const qsizetype before = protocol.size();
                    const int numReg = params.NumReg;
                    bool made = false;
                    try {
                        made = CreateCertificateFromCard(cardKeys.at(index), params, protocol, 0, pars);
                    } catch (const std::exception& e) {
                        params.NumReg = numReg;
                        const auto* own = dynamic_cast<const Exception*>(&e);
                        protocol << QStringLiteral("Налоговая карточка %1: ").arg(cardKeys.at(index))
                                        + (own ? own->Message() : QString::fromUtf8(e.what()));
                    }
                    if (protocol.size() > before)
                        protocol << QStringLiteral("-----------------------------") << QString();
                    key = 1;
                    return made;
                });
    ShowProtocol(protocol);
}

bool CreateCertificatesForPlaces(int& packet, int year)
{
    TNewDocsParams& params = PlacesCertificateParams();
    QList<TCardRuz> items;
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
    const TCertRun run = RunGeneration(items, params);
    ShowProtocol(run.Protocol);
    if (run.Ok)
        packet = params.Packet;
    ShowMessage(run.Ok ? kRunDone : kRunFailed);
    return run.Ok;
}
