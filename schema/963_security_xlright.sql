-- The server holds Excel report definitions to the right "Excel отчеты" of
-- the group "Справочники"; where the rights catalogue had no such right,
-- every user whose "Редакция шаблонов отчетов" did not say no could change
-- them, and no database the suite made had it: any clerk could plant a
-- statement for the next runner. Every database gets the right here (a new
-- one, the tests' template and an older one brought up to date alike): a
-- user views the reports, and the administrator grants adding, changing,
-- deleting, importing and exporting to those who set them up.

INSERT INTO DefRights (Name, Path, Kind, IsGrp)
    SELECT 'Справочники', NULL, 0, 1
    WHERE NOT EXISTS (SELECT 1 FROM DefRights WHERE Name = 'Справочники' AND Path IS NULL AND IsGrp = 1);

INSERT INTO DefRights (Name, Path, Kind, VarLst, DefVal, IsGrp)
    SELECT 'Excel отчеты', 'Справочники', 3, 'Просмотр;Добавление;Изменение;Удаление;Импорт;Экспорт', 'Просмотр', 0
    WHERE NOT EXISTS (SELECT 1 FROM DefRights d WHERE d.Name = 'Excel отчеты' AND d.Path = 'Справочники'
                                                  AND COALESCE(d.IsGrp, 0) = 0);

-- The first user of a new database sets up its reports: nobody else could
-- grant him the right.
CREATE OR REPLACE FUNCTION LwXlFirstStart(first_user int) RETURNS void
LANGUAGE sql AS $$
    INSERT INTO UsrRights (DefCode, Usr, Kind, Value)
        SELECT d.RKey, first_user, d.Kind, d.VarLst
        FROM DefRights d
        WHERE d.Name = 'Excel отчеты' AND d.Path = 'Справочники' AND COALESCE(d.IsGrp, 0) = 0
          AND NOT EXISTS (SELECT 1 FROM UsrRights u WHERE u.DefCode = d.RKey AND u.Usr = first_user);
$$;
REVOKE ALL ON FUNCTION LwXlFirstStart(int) FROM PUBLIC;
INSERT INTO LwFirstStartSteps (Name) VALUES ('LwXlFirstStart') ON CONFLICT DO NOTHING;
