/*
 * Holds one process-wide window callback and sends the protocol lines to it, or to a message
 * dialog when none is set.
 */
#include "libmain/util/protocol.h"

#include "platform/dialogs.h"

namespace {

TProtocolWindow& InstalledProtocolWindow()
{
    static TProtocolWindow window;
    return window;
}

} // namespace

TProtocolWindow SetProtocolWindow(TProtocolWindow window)
{
    // Moving leaves the stored function in an unspecified state, so the next line must assign it.
    TProtocolWindow previous = std::move(InstalledProtocolWindow());
    InstalledProtocolWindow() = std::move(window);
    return previous;
}

void ShowProtocol(const QStringList& lines)
{
    if (lines.isEmpty())
        return;
    if (InstalledProtocolWindow())
        InstalledProtocolWindow()(lines);
    else
        Dialogs().MessageDlg(lines.join(QStringLiteral("\r\n")), TMsgDlgType::Information, mbOK,
                             QStringLiteral("Протокол"));
}
