/*
 * Holds the administrator's menu as one constant table and answers which of its entries show.
 * ReadAdmMenuFacts collects what the connection allows into a plain struct, and each table row
 * carries a small function that judges that struct, so deciding visibility needs no database
 * access. AdmItemVisible joins the two by looking a row up by name and calling its function. The
 * facts are a snapshot: after a change of database or login they have to be read again. The
 * status-bar text is built here too, independently of the table.
 */
#include "admin/admmenu.h"

#include "libmain/db/lwdatabase.h"
#include "libmain/db/queryutils.h"

namespace {

using F = const TAdmMenuFacts&;

bool Always(F)
{
    return true;
}
bool Admin(F f)
{
    return f.Admin;
}

// Names are converted from Latin-1 and captions from UTF-16, so a name has to stay plain ASCII or
// Latin-1, while a caption may be Cyrillic.
TAdmMenuEntry Menu(const char* name, const char16_t* caption, std::function<bool(F)> visible)
{
    return {QString(), QString::fromLatin1(name), QString::fromUtf16(caption), std::move(visible), QString()};
}

// Every item stores a reason, the default one unless the row gives its own, so an item without a
// window has a tip to show.
TAdmMenuEntry Item(const char* menu, const char* name, const char16_t* caption, std::function<bool(F)> visible,
                   const char16_t* reason = u"Окно этого пункта ещё не входит в программу")
{
    return {QString::fromLatin1(menu), QString::fromLatin1(name), QString::fromUtf16(caption), std::move(visible),
            QString::fromUtf16(reason)};
}

// A separator is told from an item by its empty caption. It still carries a name, because
// AdmItemVisible finds its condition by that name: NGPlcSep has to vanish together with NGPlcRef,
// or a stray line would remain in the menu.
TAdmMenuEntry Separator(const char* menu, const char* name, std::function<bool(F)> visible = Always)
{
    return {QString::fromLatin1(menu), QString::fromLatin1(name), QString(), std::move(visible), QString()};
}

// Shared by the three backup and restore rows; NBaseMove keeps the default reason.
const char16_t kBackupReason[] = u"Резервное копирование и восстановление подключаются отдельным модулем";

} // namespace

// The table is built on the first call and stays unchanged until the program ends, so references
// and pointers into it remain valid. Row order is menu order: moving a row moves the item. An
// item's first argument must repeat its menu's name exactly. NMFConfig has items here but no menu
// row of its own, so its visibility is not decided by this table.
const std::vector<TAdmMenuEntry>& AdmMenuTable()
{
    static const std::vector<TAdmMenuEntry> table{
        Menu("nSys", u"Sys", Always),
        Item("nSys", "nAliases", u"Алиасы", Always),
        Item("nSys", "ngSysLogins", u"SysLogins", Admin),
        Item("nSys", "ngSysUsers", u"SysUsers", Admin),
        Menu("NRights", u"Доступы", [](F f) { return f.RightsExist; }),
        Item("NRights", "NUsers", u"Пользователи", [](F f) { return f.UsrExist; }),
        Item("NRights", "NGDefRights", u"Доступы по умолчанию", Always),
        Menu("nMainAWP", u"Рабочие места", [](F f) { return f.Admin && f.RightsExist && f.DefIni; }),
        Item("nMainAWP", "nValIni", u"Значения переменных инициализации", Always),
        Item("nMainAWP", "nLinkIni", u"Использование разделов инициализации", Always),
        Item("nMainAWP", "nDefCmp", u"Состав комплекса", Always),
        Item("nMainAWP", "nDefIni", u"Разделы инициализации", Always),
        // The templates' menu is filled from its table; without templates
        // there is none.
        Menu("NWord", u"Word", [](F) { return false; }),
        Menu("nStrBD", u"Структура БД", [](F f) { return f.StructDBIn; }),
        Item("nStrBD", "nSvr", u"Сверка по наличию объектов", Always),
        Item("nStrBD", "nCmpTable", u"Сверка структуры таблиц", Always),
        Item("nStrBD", "nImp", u"Импорт описания БД", Always),
        Item("nStrBD", "nExp", u"Экспорт описания БД", Always),
        Item("nStrBD", "nPrOut", u"Подготовка данных к экспорту", Always),
        // The framework's books menu: the administrator's only.
        Menu("NMFRef", u"Справочники", Admin),
        Item("NMFRef", "NGPlcRef", u"Рабочие места платежей", [](F f) { return f.WrkPlace; }),
        Separator("NMFRef", "NGPlcSep", [](F f) { return f.WrkPlace; }),
        Item("NMFRef", "nRegRef", u"Список справочников", [](F f) { return f.RegRef; }),
        Item("NMFRef", "nDepend", u"Зависимости", [](F f) { return f.LwDepend; }),
        Item("NMFRef", "nRef", u"Регистрация справочников", [](F f) { return f.RegRef; }),
        Menu("nUtil", u"Утилиты", Always),
        Item("nUtil", "nSqlExec", u"Выполнение запросов", Always),
        Item("nUtil", "NGSysObj", u"Объекты MS SQL", Admin),
        Item("nUtil", "nTblColExp", u"Расширение поля таблицы", Admin),
        Item("nUtil", "NDatabases", u"Базы данных", Admin),
        Item("nUtil", "NBaseSave", u"Создание резервной копии", Admin, kBackupReason),
        Item("nUtil", "nbasebackup", u"Удаленное создание резервной копии", Admin, kBackupReason),
        Item("nUtil", "NBaseLoad", u"Восстановление базы данных", Admin, kBackupReason),
        Item("nUtil", "NBaseMove", u"Копирование базы данных", Admin),
        Item("nUtil", "NTransfer", u"Перенос данных", Admin),
        Item("nUtil", "nVeiwReport", u"Просмотр отчетов", [](F f) { return f.ListActions; }),
        Item("nUtil", "NDbf", u"DBF", Always),
        Item("nUtil", "NProcesses", u"Соединения с сервером", Always),
        Item("nUtil", "nSqlRef", u"Полезные запросы", [](F f) { return f.Admin && f.LwSqlRef; }),
        Item("nUtil", "nLock", u"Блокировки", Admin),
        Item("nUtil", "NGLwEvents", u"События", [](F f) { return f.LwEventLog; }),
        Item("nUtil", "NGLwVersions", u"Версии", [](F f) { return f.LwVersionLog; }),
        Item("nUtil", "nglwprograms", u"Последние запуски версий программ", [](F f) { return f.LwProgramLog; }),
        Item("nUtil", "ngrunprograms", u"Запущенные программы", Always),
        // The message items follow the running programs, with a separator
        // of their own, only where messages are configured.
        Separator("nUtil", "NMesSep", [](F f) { return f.Popup || f.Mail; }),
        Item(
            "nUtil", "NMesSystem", u"Системные сообщения", [](F f) { return f.Popup; },
            u"Сообщения подключаются модулем сообщений"),
        Item(
            "nUtil", "NMessages", u"Сообщения", [](F f) { return f.Mail; },
            u"Сообщения подключаются модулем сообщений"),
        Separator("nUtil", "nUtilSep"),
        Item("nUtil", "nLoadServicePacket", u"Загрузка пакетов Сервисов", Always),
        Separator("NMFConfig", "nCfgSep", Admin),
        Item("NMFConfig", "NGIni", u"Значения по умолчанию", [](F f) { return f.SqlIniReady; }),
        // The code page of a DBF engine of another platform: nothing here
        // reads it, so the item stays hidden.
        Item("NMFConfig", "NDbfDos", u"DBF файлы в DOS кодировке (требуется выход из программы)",
             [](F) { return false; }),
    };
    return table;
}

// A linear search that tells letter case apart: "nUtil" is found, "NUtil" is not. The pointer
// leads into the static table, so the caller must not delete it.
const TAdmMenuEntry* FindAdmMenuEntry(const QString& name)
{
    for (const TAdmMenuEntry& entry : AdmMenuTable())
        if (entry.Name == name)
            return &entry;
    return nullptr;
}

// Judges the one entry and not the menu it stands in: nValIni answers true even when nMainAWP is
// hidden for a login that is no administrator. An entry with an empty Visible counts as shown;
// that test has to come before the call, since calling an empty std::function throws.
bool AdmItemVisible(const QString& name, const TAdmMenuFacts& facts)
{
    const TAdmMenuEntry* entry = FindAdmMenuEntry(name);
    return !entry || !entry->Visible || entry->Visible(facts);
}

// Three facts are copied from the connection object and the others are lookups of one table each.
// Popup, Mail and ListActions keep their false defaults here, so the caller has to set them before
// judging NMesSystem, NMessages or nVeiwReport, which would otherwise stay hidden.
TAdmMenuFacts ReadAdmMenuFacts(TLwDatabase& db)
{
    TAdmMenuFacts f;
    const QString name = db.DatabaseName();
    // Captures name by reference, which holds because the lambda is used only within this
    // function.
    const auto has = [&name](const char* table) { return TableExists(QString::fromLatin1(table), name); };
    f.Admin = db.IsAdmin;
    f.UsrExist = db.UsrExist;
    f.RightsExist = db.RightsExist;
    f.DefIni = has("DefIni");
    f.StructDBIn = has("StructDBIn");
    f.WrkPlace = has("wrkplace");
    f.RegRef = has("RegRef");
    f.LwDepend = has("LwDepend");
    f.LwSqlRef = has("LwSqlRef");
    f.LwEventLog = has("LwEventLog");
    f.LwVersionLog = has("LwVersionLog");
    f.LwProgramLog = has("LwProgramLog");
    f.SqlIniReady = has("LwSqlIniFile");
    return f;
}

// Only an empty server gets a substitute. Alias "Main", no server and database "lw" give "Alias:
// Main,Server: Не определен,Database: lw"; an empty alias or database simply leaves its place
// blank.
QString AdmStatusText(const QString& alias, const QString& server, const QString& database)
{
    return QStringLiteral("Alias: ") + alias + QStringLiteral(",Server: ")
           + (server.isEmpty() ? QStringLiteral("Не определен") : server) + QStringLiteral(",Database: ") + database;
}
