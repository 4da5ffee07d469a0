-- A mail-like message says who sent it and when, and its recipient trusts
-- that. A clerk could write any sender's name beside his own code
-- ("Администратор"), and rewrite or take back a message after delivery,
-- after the recipient had read it. Now the server writes the sender's name
-- (the users' list's name of the row's sender) and the time of writing and
-- of sending; a message is changed by its sender only while it is a draft
-- (Status 0), and once delivered it is the recipient's: he alone deletes
-- his copy (each recipient of a sending has a row of his own), the sender
-- deletes only his drafts. Administrators (a program acting for the
-- system) write as they say.

CREATE OR REPLACE FUNCTION PlMessagesGuard() RETURNS trigger
LANGUAGE plpgsql AS $$
DECLARE
    me int := LwMesUsrCode();
BEGIN
    IF TG_OP = 'DELETE' THEN
        IF NOT LwMesIsAdmin() THEN
            IF COALESCE(OLD.Status, 0) = 0 AND OLD.SrcUsrCode IS DISTINCT FROM me THEN
                RAISE EXCEPTION 'Черновик сообщения удаляет только его автор' USING ERRCODE = 'insufficient_privilege';
            END IF;
            IF COALESCE(OLD.Status, 0) <> 0 AND OLD.DstUsrCode IS DISTINCT FROM me THEN
                RAISE EXCEPTION 'Отправленное сообщение удаляет только его получатель'
                    USING ERRCODE = 'insufficient_privilege';
            END IF;
        END IF;
        RETURN OLD;
    END IF;
    -- The first row of a sending is the sending's own group.
    IF COALESCE(NEW.Status, 0) <> 0 AND NEW.GrpCode IS NULL THEN
        NEW.GrpCode := NEW.ID;
    END IF;
    IF LwMesIsAdmin() THEN
        RETURN NEW;
    END IF;
    IF TG_OP = 'UPDATE' AND COALESCE(OLD.Status, 0) <> 0 THEN
        IF NEW IS DISTINCT FROM OLD THEN
            RAISE EXCEPTION 'Отправленное сообщение изменить нельзя' USING ERRCODE = 'insufficient_privilege';
        END IF;
        RETURN NEW;
    END IF;
    NEW.SrcUsrName := COALESCE((SELECT u.UsrName FROM UsrList u WHERE u.UsrCode = NEW.SrcUsrCode
                                ORDER BY COALESCE(u.Del, 0) LIMIT 1), NEW.SrcUsrName);
    IF TG_OP = 'INSERT' OR COALESCE(NEW.Status, 0) <> 0 THEN
        NEW.RegDate := localtimestamp(0);
    END IF;
    RETURN NEW;
END
$$;
DROP TRIGGER IF EXISTS PlMessages_Guard ON PlMessages;
CREATE TRIGGER PlMessages_Guard BEFORE INSERT OR UPDATE OR DELETE ON PlMessages
    FOR EACH ROW EXECUTE FUNCTION PlMessagesGuard();
REVOKE TRUNCATE ON PlMessages, PlMessagesLog FROM lw_users;
