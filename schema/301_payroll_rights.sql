-- The payroll's rights in the rights catalogue: the group "Вагебук" and its
-- yes/no rights. A new installation admits its users to the program; the
-- administrator takes the access away from a user or group, and grants the
-- other rights.
INSERT INTO DefRights (Name, Path, Kind, IsGrp)
    SELECT 'Вагебук', NULL, 0, 1
    WHERE NOT EXISTS (SELECT 1 FROM DefRights WHERE Name = 'Вагебук' AND Path IS NULL AND IsGrp = 1);

INSERT INTO DefRights (Name, Path, Kind, VarLst, DefVal, IsGrp)
    SELECT r.Name, 'Вагебук', 1, 'Нет;Да', r.DefVal, 0
    FROM (VALUES ('Общий доступ', 'Да'), ('Настройка расчетов', 'Нет'), ('Списки/Разрядные таблицы', 'Нет'),
                 ('Настройка ведомостей', 'Нет'), ('Общая настройка', 'Нет'), ('Изменение календаря', 'Нет'),
                 ('Изменение задания', 'Нет'), ('Добавление результата', 'Нет'), ('Запуск расчета', 'Нет'),
                 ('Изменение расчетного периода', 'Нет'), ('Изменение карточки работника', 'Нет'),
                 ('Генерация проводок', 'Нет'), ('Сохранение системных настроек', 'Нет'),
                 ('Восстановление системных настр', 'Нет'), ('Импорт RUZ', 'Нет'),
                 ('Изменение доступов к RUZ', 'Нет')) AS r (Name, DefVal)
    WHERE NOT EXISTS (SELECT 1 FROM DefRights d WHERE d.Name = r.Name AND d.Path = 'Вагебук');
