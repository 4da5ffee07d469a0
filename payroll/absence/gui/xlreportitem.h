#pragma once

#include <QString>

#include <functional>

class QObject;
class TRepMenuItem;

// A template report's item with the kinds "Печать", "Просмотр", "Настройка"
// and "Редакция шаблона" (the last when template editing is allowed), when
// the database has the spreadsheet report tables; nullptr otherwise. onKind
// runs with the kind chosen.
TRepMenuItem* AddXLReportItem(QObject* owner, const QString& name, const std::function<void(int kind)>& onKind);
