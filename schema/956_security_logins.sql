-- A user of the suite is one login: the users' list compares names without
-- case, the server's logins do not. Two rows whose names differ only in
-- case would give two logins one user's code, branch and places, and his
-- results could no longer tell them apart; however the row is written
-- (LwAddUser, the administrator's card, any SQL client), the second is
-- refused. A database that already holds such rows keeps working and is
-- told so.
CREATE OR REPLACE FUNCTION UsrListNameGuard() RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp AS $$
DECLARE
    other text;
BEGIN
    SELECT u.UsrName INTO other FROM public.UsrList u
    WHERE u.UsrName = NEW.UsrName AND u.UsrCode <> NEW.UsrCode
    ORDER BY u.UsrCode LIMIT 1;
    IF FOUND THEN
        IF other::text COLLATE "C" <> NEW.UsrName::text THEN
            RAISE EXCEPTION 'Имя "%" отличается от имени пользователя "%" только регистром букв', NEW.UsrName, other
                USING ERRCODE = 'unique_violation';
        END IF;
        RAISE EXCEPTION 'Пользователь "%" уже есть', other USING ERRCODE = 'unique_violation';
    END IF;
    RETURN NEW;
END
$$;
-- The trigger tells the user what is wrong; the unique key holds against
-- two administrators writing at the same moment.
DO $$
BEGIN
    IF EXISTS (SELECT 1 FROM UsrList GROUP BY UsrName HAVING count(*) > 1) THEN
        RAISE WARNING 'UsrList: имена пользователей, различающиеся только регистром букв, уникальный ключ не создан';
    ELSE
        CREATE UNIQUE INDEX IF NOT EXISTS UsrList_UsrName_Unique ON UsrList (UsrName);
    END IF;
END
$$;
DROP TRIGGER IF EXISTS UsrList_NameGuard ON UsrList;
CREATE TRIGGER UsrList_NameGuard BEFORE INSERT OR UPDATE OF UsrName, UsrCode ON UsrList
    FOR EACH ROW EXECUTE FUNCTION UsrListNameGuard();
REVOKE ALL ON FUNCTION UsrListNameGuard() FROM PUBLIC;
