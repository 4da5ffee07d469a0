#pragma once

#include <QString>

#include <functional>

class QAction;
class TFltExist;
class TFormDataSet;
class TGridTools;

// What the administrator's lists share.

// The framework's images of the administrator's own buttons.
inline constexpr int kSaveImage = 49;
inline constexpr int kRestoreImage = 41;
inline constexpr int kScriptImage = 50;
inline constexpr int kCheckImage = 76;

// A button of the list's bar, after the others, with the framework's image
// of that number beside its caption, as the list's own buttons have.
QAction* AddBarButton(TGridTools& list, const char* name, const QString& caption, const QString& hint, int image);
// Runs a change; an error (a refusal of the server) is shown in the error
// window and answers false.
bool RunGuarded(const std::function<void()>& change);
// The yes/no answer of the query on the database (false when it fails).
bool SessionFact(const QString& databaseName, const QString& sql);
// The filter field "Есть вх.идентификатор" on the login column, switched on
// with "Да": a list first shows only the rows that have a login.
TFltExist* AddLoginFilter(TFormDataSet& list, const QString& loginField);
