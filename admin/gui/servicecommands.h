#pragma once

class TFormMain;
class QWidget;

// Binds "Загрузка пакетов Сервисов" and "Расширение поля таблицы" in the
// main window.
void BindServiceCommands(TFormMain& form);

// "Загрузка пакетов Сервисов": the packet file chosen (from the folder of
// the last one), converted and put into an SQL console on the current
// database, which shows modally; nothing runs before the administrator
// runs it there.
void LoadServicePacket();

// "Расширение поля таблицы": a table of the current database chosen, read
// and offered to the widening dialog.
void WidenTableColumn(QWidget* parent);
