/*
 * Turns the administrator's argument list into a TAdmBackupSwitches and supplies the texts that go
 * with it. ParseBackupSwitches tests a parameter first as a whole word, then as Name=Value through
 * TakeValue, which strips quotes by way of UnquoteSwitchValue. Nothing here starts a backup or
 * reports an error: the caller acts on the returned flags.
 */
#include "admin/admcmdline.h"

namespace {

// The value of Name=Value when the parameter names it (any case).
bool TakeValue(const QString& parameter, const QString& name, QString& value)
{
    // The split is at the first "=", so a folder name may itself contain one. Blanks around the
    // name are dropped, those of the value are kept. When the name differs, value is left
    // untouched.
    const qsizetype eq = parameter.indexOf(u'=');
    if (eq < 0 || parameter.left(eq).trimmed().compare(name, Qt::CaseInsensitive) != 0)
        return false;
    value = UnquoteSwitchValue(parameter.mid(eq + 1));
    return true;
}

} // namespace

QString UnquoteSwitchValue(const QString& value)
{
    // The size test keeps a lone quote, which both starts and ends the text, from being taken for
    // an enclosed value.
    if (value.size() < 2 || !value.startsWith(u'"') || !value.endsWith(u'"'))
        return value;
    // The outer quotes go first, then the pairs: "a ""b""" becomes a "b".
    QString inner = value.mid(1, value.size() - 2);
    inner.replace(QStringLiteral("\"\""), QStringLiteral("\""));
    return inner;
}

TAdmBackupSwitches ParseBackupSwitches(const QStringList& arguments)
{
    TAdmBackupSwitches s;
    for (const QString& parameter : arguments) {
        // The words are compared as they stand: "/BackUp" is not the switch,
        // so a general switch of the framework never starts a backup.
        if (parameter.compare(QLatin1String("BackUp"), Qt::CaseInsensitive) == 0)
            s.BackUp = true;
        else if (parameter.compare(QLatin1String("BackDel"), Qt::CaseInsensitive) == 0)
            s.BackDel = true;
        else if (parameter.compare(QLatin1String("BackPack"), Qt::CaseInsensitive) == 0)
            s.BackPack = true;
        else {
            QString ignored;
            // The chain runs for its side effects and stops at the first name that matches; its
            // result is not used. A parameter that matches none is passed over silently, and a
            // repeated one overwrites the earlier value. The password text goes only into the
            // local string, so the returned structure carries the refusal but not the password.
            TakeValue(parameter, QStringLiteral("BackSqlFolder"), s.SqlFolder)
                || TakeValue(parameter, QStringLiteral("BackSrcFolder"), s.SrcFolder)
                || TakeValue(parameter, QStringLiteral("BackDstFolder"), s.DstFolder)
                || TakeValue(parameter, QStringLiteral("BackFileName"), s.FileName) ||
                // The line "Параметры" shows carries "BackPassword=" with
                // nothing after it: only a password actually given is refused.
                (TakeValue(parameter, QStringLiteral("BackPassword"), ignored) && !ignored.isEmpty()
                 && (s.PasswordRefused = true));
        }
    }
    // Combinations are not checked here: BackDel without BackUp is returned just as given.
    return s;
}

QString PasswordOnCommandLineText()
{
    return QStringLiteral("Пароль в командной строке не принимается: его видят все пользователи компьютера. "
                          "Укажите пароль в файле паролей, доступном только владельцу.");
}

QStringList BackupSwitchesHelp()
{
    // One entry per printed line, indentation included, because TAdmArm::ShowCmdHelp inserts them
    // singly into the framework's lines.
    return {QStringLiteral("  Резервное копирование без участия пользователя (слова без / и -):"),
            QStringLiteral("  BackUp - сохранить базу алиаса и завершить работу, не открывая окон"),
            QStringLiteral("  BackSqlFolder=<папка> - папка, в которую пишется резервная копия"),
            QStringLiteral("  BackSrcFolder=<папка> - та же папка, как ее видит этот компьютер"),
            QStringLiteral("     (по умолчанию BackSqlFolder)"),
            QStringLiteral("  BackDstFolder=<папка> - папка, куда копия копируется или пакуется"),
            QStringLiteral("  BackFileName=<файл> - имя файла (по умолчанию <база><ггммдд>.bak)"),
            QStringLiteral("  BackPack - паковать в архив zip"),
            QStringLiteral("  BackDel - удалить первый файл после копирования или упаковки"),
            QStringLiteral("  Пароль берется из файла паролей (~/.pgpass), не из командной строки."),
            QStringLiteral("  Код завершения: 0 - копия на месте, 1 - отказ или ошибка (причина - в последней"),
            QStringLiteral("     строке протокола), 2 - пароль в командной строке")};
}
