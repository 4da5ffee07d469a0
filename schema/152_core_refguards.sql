-- Writers of a referring column against the removal of the entry they refer
-- to. Purge, replacement and consolidation lock the book's rows they remove
-- (FOR UPDATE) before they look where the rows are used. A row that another
-- user writes into a column LwDepend lists locks the entry it refers to
-- (FOR KEY SHARE) within the writer's transaction, so one of the two waits
-- for the other: a removal that comes second sees the new use (a purge is
-- refused, a consolidation moves it to the receiver); a write that comes
-- second finds the entry removed for good and is refused. No row is left
-- pointing at an entry that is gone.

CREATE INDEX IF NOT EXISTS lwdepend_dst ON LwDepend (DstTbl);

-- Locks the entry of bookTable.bookColumn that a writer of
-- refTable.refColumn refers to by
-- value, and refuses when it is removed for good: marked 2 in its "del"
-- column, or deleted while the writer waited for it. A value that no entry
-- has was never an entry: it is left to the writer as before. Runs as the
-- schema's owner, since a clerk who may write the referring row may not
-- lock the book's row himself; only a pair that LwDepend lists is locked.
CREATE OR REPLACE FUNCTION LwLockRefEntry(refTable text, refColumn text, bookTable text, bookColumn text,
                                          val text)
RETURNS void
LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp AS $$
DECLARE
    tbl regclass;
    coltype text;
    hasdel boolean;
    existed boolean;
    del int;
BEGIN
    IF NOT EXISTS (SELECT 1 FROM LwDepend d
                   WHERE d.DstTbl = (refTable COLLATE ci) AND d.DstCol = (refColumn COLLATE ci)
                     AND d.SrcTbl = (bookTable COLLATE ci) AND d.SrcCol = (bookColumn COLLATE ci)) THEN
        RETURN;
    END IF;
    tbl := to_regclass(bookTable);
    IF tbl IS NULL THEN
        RETURN;
    END IF;
    SELECT format_type(a.atttypid, a.atttypmod) INTO coltype
    FROM pg_attribute a
    WHERE a.attrelid = tbl AND a.attname = lower(bookColumn) AND a.attnum > 0 AND NOT a.attisdropped;
    IF coltype IS NULL THEN
        RETURN;
    END IF;
    hasdel := EXISTS (SELECT 1 FROM pg_attribute a
                      WHERE a.attrelid = tbl AND a.attname = 'del' AND a.attnum > 0 AND NOT a.attisdropped);
    IF NOT hasdel THEN
        -- Such a book deletes what it removes: the entry must be seen before
        -- the wait to tell "deleted meanwhile" from "never there".
        EXECUTE format('SELECT EXISTS (SELECT 1 FROM %s WHERE %I = $1::%s)', tbl, lower(bookColumn), coltype)
            INTO existed USING val;
        IF NOT existed THEN
            RETURN;
        END IF;
        EXECUTE format('SELECT 0 FROM %s WHERE %I = $1::%s FOR KEY SHARE', tbl, lower(bookColumn), coltype)
            INTO del USING val;
        IF NOT FOUND THEN
            RAISE EXCEPTION 'Запись справочника % с кодом % удалена: ссылку на нее записать нельзя', bookTable, val
                USING ERRCODE = 'foreign_key_violation';
        END IF;
        RETURN;
    END IF;
    EXECUTE format('SELECT COALESCE(del, 0) FROM %s WHERE %I = $1::%s FOR KEY SHARE', tbl, lower(bookColumn), coltype)
        INTO del USING val;
    IF FOUND AND del = 2 THEN
        RAISE EXCEPTION 'Запись справочника % с кодом % удалена: ссылку на нее записать нельзя', bookTable, val
            USING ERRCODE = 'foreign_key_violation';
    END IF;
END
$$;

-- The row trigger of a table that LwDepend names as referring: for each of
-- its listed columns that the row sets (inserted, or changed by an update)
-- and whose condition the row meets, the entry referred to is locked. A
-- condition that does not run counts as met: locking an entry too many is
-- harmless, a use left unlocked is not.
CREATE OR REPLACE FUNCTION LwRefGuard() RETURNS trigger
LANGUAGE plpgsql AS $$
DECLARE
    dep record;
    newrow jsonb := to_jsonb(NEW);
    oldrow jsonb;
    val text;
    applies boolean;
BEGIN
    IF TG_OP = 'UPDATE' THEN
        oldrow := to_jsonb(OLD);
    END IF;
    FOR dep IN SELECT d.DstCol, d.SrcTbl, d.SrcCol, d.DstWhere FROM LwDepend d
               WHERE d.DstTbl = (TG_TABLE_NAME::text COLLATE ci) LOOP
        val := newrow ->> lower(dep.DstCol);
        CONTINUE WHEN val IS NULL;
        CONTINUE WHEN TG_OP = 'UPDATE' AND (oldrow ->> lower(dep.DstCol)) IS NOT DISTINCT FROM val;
        IF COALESCE(btrim(dep.DstWhere), '') <> '' THEN
            BEGIN
                EXECUTE format('SELECT EXISTS (SELECT 1 FROM (SELECT ($1).*) %I WHERE %s)', TG_TABLE_NAME, dep.DstWhere)
                    INTO applies USING NEW;
            EXCEPTION WHEN OTHERS THEN
                applies := true;
            END;
            CONTINUE WHEN NOT applies;
        END IF;
        PERFORM LwLockRefEntry(TG_TABLE_NAME::text, dep.DstCol::text, dep.SrcTbl::text, dep.SrcCol::text, val);
    END LOOP;
    RETURN NULL;
END
$$;

-- Puts the guard on every table that LwDepend names as referring and takes
-- it off the tables it no longer names. A table the schema's owner may not
-- put a trigger on is left as it is (and said in a notice): the list of
-- dependencies is the administrator's, and its edit must not fail for it.
CREATE OR REPLACE FUNCTION LwGuardReferences() RETURNS void
LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp AS $$
DECLARE
    t record;
BEGIN
    FOR t IN SELECT c.oid::regclass AS tbl
             FROM pg_trigger g JOIN pg_class c ON c.oid = g.tgrelid
             WHERE g.tgname = 'lw_ref_guard'
               AND NOT EXISTS (SELECT 1 FROM LwDepend d WHERE to_regclass(d.DstTbl) = c.oid) LOOP
        BEGIN
            EXECUTE format('DROP TRIGGER IF EXISTS lw_ref_guard ON %s', t.tbl);
        EXCEPTION WHEN insufficient_privilege THEN
            RAISE NOTICE 'Нет права снять защиту ссылок с таблицы %', t.tbl;
        END;
    END LOOP;
    FOR t IN SELECT DISTINCT to_regclass(d.DstTbl) AS tbl FROM LwDepend d
             WHERE to_regclass(d.DstTbl) IS NOT NULL LOOP
        CONTINUE WHEN EXISTS (SELECT 1 FROM pg_trigger g WHERE g.tgrelid = t.tbl AND g.tgname = 'lw_ref_guard');
        CONTINUE WHEN (SELECT c.relkind FROM pg_class c WHERE c.oid = t.tbl) NOT IN ('r', 'p');
        BEGIN
            EXECUTE format('CREATE TRIGGER lw_ref_guard AFTER INSERT OR UPDATE ON %s'
                           ' FOR EACH ROW EXECUTE FUNCTION LwRefGuard()', t.tbl);
        EXCEPTION WHEN insufficient_privilege THEN
            RAISE NOTICE 'Нет права поставить защиту ссылок на таблицу %', t.tbl;
        END;
    END LOOP;
END
$$;

CREATE OR REPLACE FUNCTION LwDependChanged() RETURNS trigger
LANGUAGE plpgsql AS $$
BEGIN
    PERFORM LwGuardReferences();
    RETURN NULL;
END
$$;

DROP TRIGGER IF EXISTS lwdepend_guards ON LwDepend;
CREATE TRIGGER lwdepend_guards AFTER INSERT OR UPDATE OR DELETE OR TRUNCATE ON LwDepend
    FOR EACH STATEMENT EXECUTE FUNCTION LwDependChanged();

SELECT LwGuardReferences();
