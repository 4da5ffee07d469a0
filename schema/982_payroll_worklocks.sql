-- The payroll's work that takes turns (the calculation of an employee, the
-- settings rows it saves, the numbering of sheets, registries, transfer
-- lists and payment orders, the generation of sheets, the import of data)
-- took advisory locks on keys any login can compute, so a clerk with no
-- right who took one first stopped that work for everybody. It now takes
-- the server's work locks (LwWorkLock), each kind listed here with the
-- rights of whoever does that work: the right the program asks before it,
-- or where the program asks none, the role the server's own write guard of
-- that work asks. A kind with neither roles nor rights is work every user
-- of the users' list does (the server lets every clerk write its rows).

INSERT INTO LwWorkLockKind (Name, Roles, Rights) VALUES
    -- An employee's calculation (the key is the employee): a run writes his
    -- results ("Запуск расчета"), as does the switch of his calculation's
    -- closing mark; moving results to another employee ("Изменение
    -- задания") must not slip between.
    ('ZpCalcEmp', ARRAY['lw_zp_calcrun', 'lw_zp_task'], NULL),
    -- Settings sections of ZpIniFile, one kind a section: the roles of
    -- codes (NU) are written by those the server lets write them, the
    -- defaults of tasks with "Настройка расчетов"; the other sections are
    -- every clerk's.
    ('ZpIniFile.NU', ARRAY['lw_zp_settings', 'lw_zp_calcsetup'], NULL),
    ('ZpIniFile.CalcOtherCfg', ARRAY['lw_zp_calcsetup'], NULL),
    ('ZpIniFile.Prz', NULL, NULL),
    ('ZpIniFile.РазрТабл', NULL, NULL),
    ('ZpIniFile.Печать перечислений', NULL, NULL),
    ('ZpIniFile.BEOptions', NULL, NULL),
    -- The number of the next certificate of average earnings, and the
    -- organisation's requisites saved with it.
    ('ZpIniFile.ZpNomSprav', NULL, NULL),
    -- Numbers of bank registries ("Перевод на пласт. карточки",
    -- "Добавление"), of payment sheets (key: year * 1000 + branch) and the
    -- generation of sheets of a place (key: the place), both with
    -- "Платежные ведомости", "Добавление".
    ('ZpBankExportHdr.RegNum', ARRAY['lw_zp_registry_add'], NULL),
    ('LSHPVed.VedNum', ARRAY['lw_zp_sheet_add'], NULL),
    ('LSHPVed.Generate', ARRAY['lw_zp_sheet_add'], NULL),
    -- Numbers of transfer lists of a family (key: hashtext of the family's
    -- prefix in capitals) and of payment orders; the postings' settings;
    -- the export of a social-insurance registry (key: hashtext of its
    -- number in small letters); the save of a department's quarter of the
    -- budget execution analysis (key: (year * 10 + quarter) * 2^32 +
    -- department): every clerk's work.
    ('ZpVedomHdr.NumVed', NULL, NULL),
    ('plp.NumDoc', NULL, NULL),
    ('ZpCfgProv', NULL, NULL),
    ('ZpReeFss.ReeXml_No', NULL, NULL),
    ('BuhAnIspBud', NULL, NULL),
    -- One import of data, restore of settings or load of a branch at a
    -- time.
    ('ZpDataImport', NULL, ARRAY['Вагебук', 'Восстановление системных настр', 'Вагебук', 'Импорт RUZ'])
ON CONFLICT (Name) DO UPDATE SET Roles = EXCLUDED.Roles, Rights = EXCLUDED.Rights;

-- The locks of one key stand from the start: a row the first taker makes is
-- seen by others only after his commit, and until then a waiter cannot
-- name him.
INSERT INTO LwSerialLock (Name, Key)
SELECT '#' || k, 0
FROM unnest(ARRAY['ZpIniFile.NU', 'ZpIniFile.CalcOtherCfg', 'ZpIniFile.Prz', 'ZpIniFile.РазрТабл',
                  'ZpIniFile.Печать перечислений', 'ZpIniFile.BEOptions', 'ZpIniFile.ZpNomSprav',
                  'ZpBankExportHdr.RegNum', 'plp.NumDoc', 'ZpCfgProv', 'ZpDataImport']) k
ON CONFLICT DO NOTHING;
