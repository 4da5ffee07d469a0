-- What the income program needs in a new database before its first start:
-- the nine configuration groups and the fixed tax-figure keys of the
-- catalogue (their members and payroll codes are the organisation's to set),
-- and the program's rights, group "Фискарта". Rows already there are kept.

INSERT INTO IncTypes (Shifr, Name, Kind)
    SELECT g.Shifr, g.Name, 18
    FROM (VALUES
        ('SovIncSums', 'Доходы, включаемые в основной доход'),
        ('SovIncDdc_', 'Вычеты, применяемые к основному доходу'),
        ('StDeduct__', 'Стандартные и имущественные налоговые вычеты'),
        ('IncProp___', 'Доходы от реализации'),
        ('PrPriz____', 'Сумма выигрышей и призов в целях рекламы'),
        ('PrStrah___', 'Сумма разницы страховой выплаты по договорам добровольного страхования'),
        ('PrProcent_', 'Налогооблагаемый процент по вкладам в банках'),
        ('PrMVig____', 'Материальная выгода по заемным средствам'),
        ('PrVichet__', 'Вычет, предусмотренный п. 28 ст. 217 по выиграшам и призам в целях рекламы'))
        AS g (Shifr, Name)
    WHERE NOT EXISTS (SELECT 1 FROM IncTypes t WHERE t.Shifr = g.Shifr AND t.Kind = 18);

INSERT INTO IncTypes (Shifr, Name, Kind, Code)
    SELECT f.Shifr, f.Name, 4, 0
    FROM (VALUES
        ('0BasTax___', 'Налог удержанный'),
        ('0BasExact_', 'Сумма на взыскание'),
        ('0BasReturn', 'Возвращено'),
        ('0BegDuty__', 'Долг на начало года'),
        ('0EndDuty__', 'Долг на конец года'),
        ('1DvSum____', 'Дивиденды'),
        ('1DvTax____', 'Налог с дивидендов удержанный'),
        ('1DvExact__', 'Налог с дивидендов на взыскание'),
        ('1DvReturn_', 'Налог с дивидендов возвращенный'),
        ('2PrTax____', 'Налог 35% удержанный'),
        ('2PrExact__', 'Налог 35% на взыскание'),
        ('2PrReturn_', 'Налог 35% возвращенный'))
        AS f (Shifr, Name)
    WHERE NOT EXISTS (SELECT 1 FROM IncTypes t WHERE t.Shifr = f.Shifr AND t.Kind = 4);

-- The passport among the identity documents.
INSERT INTO IncTypes (Shifr, Name, Kind)
    SELECT '21', 'Паспорт гражданина Российской Федерации', 20
    WHERE NOT EXISTS (SELECT 1 FROM IncTypes t WHERE t.Shifr = '21' AND t.Kind = 20);

-- The rights: levels of access to certificates, cards, the configuration,
-- the links and the advance-payment reports, and the change of imported
-- payroll data. A new installation lets its users work with certificates,
-- cards and reports; the configuration and the change of imported data are
-- granted by the administrator.
INSERT INTO DefRights (Name, Path, Kind, IsGrp)
    SELECT 'Фискарта', NULL, 0, 1
    WHERE NOT EXISTS (SELECT 1 FROM DefRights WHERE Name = 'Фискарта' AND Path IS NULL AND IsGrp = 1);

INSERT INTO DefRights (Name, Path, Kind, VarLst, DefVal, IsGrp)
    SELECT r.Name, 'Фискарта', r.Kind, r.VarLst, r.DefVal, 0
    FROM (VALUES
        ('Справка о доходах', 2, 'Нет;Просмотр;Изменение;Удаление', 'Удаление'),
        ('Налоговая карточка', 2, 'Нет;Просмотр;Изменение;Удаление', 'Удаление'),
        ('Общая настройка', 2, 'Нет;Просмотр;Изменение', 'Нет'),
        ('Настройка Ссылок', 2, 'Нет;Просмотр;Изменение', 'Нет'),
        ('Изменение данных из "Вагебука"', 1, 'Нет;Да', 'Нет'),
        ('Расчет по аван.платежам по ЕСН', 2, 'Нет;Просмотр;Изменение;Удаление', 'Удаление'))
        AS r (Name, Kind, VarLst, DefVal)
    WHERE NOT EXISTS (SELECT 1 FROM DefRights d WHERE d.Name = r.Name AND d.Path = 'Фискарта');
