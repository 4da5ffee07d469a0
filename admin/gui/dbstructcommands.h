#pragma once

class TFormMain;

// Binds the items of the database's objects and structure: "Объекты MS SQL"
// and the menu "Структура БД" (preparing, exporting and importing the
// structure description, and the two comparisons).
void BindDbStructCommands(TFormMain& form);
