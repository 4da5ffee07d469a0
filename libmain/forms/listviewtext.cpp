#include "libmain/forms/listviewtext.h"

#include "libmain/forms/selectfile.h"
#include "libmain/util/msgbox.h"
#include "platform/codepage.h"

#include <QFile>
#include <QTreeWidget>

namespace {

// printf's "%10s": right-aligned in 10 characters, longer texts whole.
QString Pad10(const QString& s)
{
    return s.rightJustified(10, u' ');
}

} // namespace

QStringList ListViewTextLines(const QTreeWidget* view, bool withChecks, const QString& title)
{
    QStringList lines{Pad10(title), QString(),
                      withChecks ? QStringLiteral("Выбран Название") : QStringLiteral("Название"), QString()};
    for (int i = 0; i < view->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = view->topLevelItem(i);
        if (withChecks) {
            const QString mark = item->checkState(0) == Qt::Checked ? QStringLiteral("  да  ") : QString(6, u' ');
            lines << Pad10(mark) + u' ' + item->text(0);
        } else {
            lines << Pad10(item->text(0));
        }
    }
    return lines;
}

bool SaveListViewToText(const QTreeWidget* view, bool withChecks, const QString& title, const QString& folder)
{
    if (!view || view->topLevelItemCount() == 0)
        return false;
    QString path;
    if (!SelectFileDialog(path, QString(), folder, false, QStringLiteral("Текстовые файлы|*.txt"),
                          QStringLiteral("txt")))
        return false;
    QFile file(path);
    const QByteArray text = ToCp1251(ListViewTextLines(view, withChecks, title).join(QStringLiteral("\r\n")) + "\r\n");
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(text) < 0) {
        MsgBox(QStringLiteral("Не удалось записать файл ") + path, QStringLiteral("Ошибка"), MB_ICONERROR);
        return false;
    }
    return true;
}
