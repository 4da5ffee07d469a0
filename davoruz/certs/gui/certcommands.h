#pragma once

#include <QList>

// The entry points of the certificate windows and runs, and their menu
// items in the main window.

// "Исходящие" and "Входящие" of the main window, and the protocol window.
void RegisterCertCommands();

// "Создать справку" of a tax card: the dialog over the run's card record,
// then the certificate of the card, the result and the protocol.
void CreateCertificateForCard(int cardKey, int cardYear);
// The same for the marked cards of the card list: the requisites checked
// once, then card by card in the batch monitor; failing cards go to the
// protocol, each block closed by a separator line.
void CreateCertificatesForCards(const QList<int>& cardKeys, int year);
// The generation over places of the packet list: the dialog in its batch
// mode, then every chosen card. True when every card succeeded; packet is
// then the packet the certificates were given.
bool CreateCertificatesForPlaces(int& packet, int year);
