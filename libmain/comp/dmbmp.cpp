#include "libmain/comp/dmbmp.h"

#include <QAction>
#include <QFile>

namespace {

struct ImageName {
    int number;
    const char* themeName;
    const char* fallback; // file in the resources, without folder and suffix
};

// The images that windows of the framework show; the rest have no picture
// yet and show none.
constexpr ImageName kImages[] = {
    {0, "object-select", "check"},       {6, "accessories-calculator", "sum"},
    {9, "document-preview", "view"},     {15, "view-refresh", "refresh"},
    {23, "object-select", "check"},      {24, "dialog-ok", "check"},
    {25, "window-close", "close"},       {32, "go-down", "down"},
    {35, "x-office-calendar", "calendar"}, {40, "edit-copy", "copy"},
    {43, "list-add", "add"},             {44, "edit-copy", "copy"},
    {45, "document-edit", "edit"},       {46, "edit-delete", "delete"},
    {47, "view-filter", "filter"},       {48, "view-sort-ascending", "sort"},
    {55, "edit-clear", "clear"},
};

} // namespace

TDMBmp::ImageList TDMBmp::GetImageList(int number) const
{
    if (number == 23)
        return List18;
    if ((number >= 32 && number <= 36) || number == 74)
        return List12;
    return List16;
}

int TDMBmp::GetImageIndex(int number) const
{
    if (number == 23)
        return 0;
    if (number == 24 || number == 25)
        return number + 21;
    if (number >= 26 && number <= 31)
        return number - 3;
    if (number >= 32 && number <= 36)
        return number - 32;
    if (number >= 37 && number <= 52)
        return number - 8;
    if (number >= 53 && number <= 73)
        return number - 6;
    if (number == 74)
        return 5;
    if (number >= 75 && number <= 77)
        return number - 7;
    return number;
}

int TDMBmp::ImageSize(ImageList list)
{
    switch (list) {
    case List18:
        return 18;
    case List12:
        return 12;
    default:
        return 16;
    }
}

QIcon TDMBmp::Icon(int number) const
{
    for (const auto& image : kImages)
        if (image.number == number) {
            const QString fallback = QStringLiteral(":/icons/%1.svg").arg(QLatin1String(image.fallback));
            return QIcon::fromTheme(QLatin1String(image.themeName), QIcon(fallback));
        }
    return QIcon();
}

void TDMBmp::SetItemImage(QAction* action, int number, bool onlyWhenNone) const
{
    if (!action || (onlyWhenNone && !action->icon().isNull()))
        return;
    action->setIcon(Icon(number));
}

const TDMBmp& DMBmp()
{
    static const TDMBmp instance;
    return instance;
}
