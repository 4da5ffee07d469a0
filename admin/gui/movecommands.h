#pragma once

class TFormMain;

// Binds "Копирование базы данных", "Перенос данных" and "DBF" in the main
// window.
void BindMoveCommands(TFormMain& form);
