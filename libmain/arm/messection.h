#pragma once

#include "libmain/arm/armsection.h"

// The messaging section: which of the server's messaging objects this
// database has and whether the user may send system messages. The main
// windows read it to decide which message items they offer.
class TMesSection : public TCustomArmSection {
public:
    static const QString kName; // "MesSection"

    // Looks at the database; false only when the database cannot be read.
    bool Init() override;

    // The listener's table and the message reader exist.
    bool ListenerAvailable = false;
    // Mail-like messages: their table and their read log with the reader's
    // computer (only looked at when the listener is available).
    bool MailAvailable = false;
    // The user's right "Отправлять системные сообщения" of group "Сообщения".
    bool CanSendSystem = false;
};

// Registers the section under "MesSection", captioned "Сообщения" (once).
void RegisterMesSection();
// The current workstation's message section; nullptr when it has none.
TMesSection* GetMesSection();
