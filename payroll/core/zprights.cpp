#include "payroll/core/zprights.h"

#include "libmain/arm/virtualarm.h"
#include "libmain/db/lwdatabase.h"
#include "libmain/db/lwdatabaselist.h"
#include "libmain/refs/customref.h"
#include "libmain/refs/reflist.h"
#include "libmain/refs/refreglist.h"
#include "libmain/rights/usrright.h"
#include "libmain/rights/usrrights.h"

namespace {

const QString kGroup = QStringLiteral("Вагебук");

// The book of a number when it is registered with a class; null otherwise.
TCustomRef* RegisteredRef(int number)
{
    const TRefRegItem* item = RefRegList().FindByNumber(number);
    if (!item || !item->RefClass)
        return nullptr;
    return RefByNumber(number);
}

} // namespace

const char16_t* const TZpRights::kNames[kCount] = {
    u"Общий доступ",
    u"Настройка расчетов",
    u"Списки/Разрядные таблицы",
    u"Настройка ведомостей",
    u"Общая настройка",
    u"Изменение календаря",
    u"Изменение задания",
    u"Добавление результата",
    u"Запуск расчета",
    u"Изменение расчетного периода",
    u"Изменение карточки работника",
    u"Генерация проводок",
    u"Сохранение системных настроек",
    u"Восстановление системных настр",
    u"Импорт RUZ",
    u"Изменение доступов к RUZ",
};

TZpRights::TZpRights()
{
    for (int action : {1, 2, 3, 4, 8})
        CardTransferActions.set(size_t(action));
}

bool TZpRights::CanRestoreSettings() const
{
    if (values_[SettingsRestore])
        return true;
    // The developers' switch "r" opens the restore and the import (which
    // replace a period's rows and the books) to the database's
    // administrator alone: a clerk denied the right gets nothing by a word
    // on the command line.
    TVirtualArm* arm = Arm();
    const TLwDatabase* db = CurDatabase();
    return arm && arm->HasSwitch(QStringLiteral("r")) && db && db->IsAdmin;
}

void TZpRights::LoadFromRights(TUsrRights& rights)
{
    for (int i = 0; i < kCount; ++i) {
        const TUsrRight* right = rights.FindRight(kGroup, QString::fromUtf16(kNames[i]));
        values_[i] = right && right->GetAsBoolean();
    }
    // A catalogue without the descriptor of the users' own books leaves
    // their book as it is; the rights after it are read all the same (a
    // refusal to read here would leave the card transfers at their defaults).
    if (TCustomRef* userBooks = RegisteredRef(248))
        if (const TUsrRight* own = rights.FindRight(kGroup, QStringLiteral("Пользовательские справочники")))
            userBooks->Access = own->GetOrdValue();
    if (!values_[SheetSettings]) {
        for (int number : {244, 249}) {
            if (TCustomRef* book = RegisteredRef(number))
                book->Access = TCustomRef::kAccessView;
        }
    }
    if (const TUsrRight* cards = rights.FindRight(kGroup, QStringLiteral("Перевод на пласт. карточки")))
        CardTransferActions = RightToActions(cards);
}

TZpRights& ZpRights()
{
    static TZpRights rights;
    return rights;
}
