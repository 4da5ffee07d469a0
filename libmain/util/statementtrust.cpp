/*
 * Asks before changed statements run; a blank name skips the question, and only a yes reaches the
 * recording callback.
 */
#include "libmain/util/statementtrust.h"

#include "libmain/util/msgbox.h"

bool ConfirmChangedStatements(const QString& who, const QString& question, const QString& caption,
                              const std::function<void()>& trust)
{
    if (who.trimmed().isEmpty())
        return true;
    if (!AskYesNo(question, caption, false))
        return false;
    if (trust)
        trust();
    return true;
}
