#pragma once

class TFormMain;

// Binds the items of the reference books' maintenance: "Список
// справочников" (the browser), "Зависимости" and "Регистрация
// справочников".
void BindRefCommands(TFormMain& form);

// Makes the windows of the registry and of the saved queries known by name
// and registers the saved queries' books.
void RegisterAdmRefWindows();
