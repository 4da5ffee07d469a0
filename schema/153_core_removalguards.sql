-- Writers against the removal of what they refer to, continued.
--
-- A book may have a "del" column and still remove its rows by deleting them
-- (the railway stations do): the entry a writer saw before he waited for it
-- and that is gone afterwards was removed, whatever columns its table has.
--
-- Writers of a group member against the removal of its group. A group of a
-- book keeps its members by their path (the group's path, its shifr and
-- "\"); purge, replacement and consolidation lock the group's row
-- (FOR UPDATE) and refuse a group that still has members. A row that another
-- user puts into a group (inserted with its path, or moved there) locks the
-- group's row (FOR KEY SHARE) within the writer's transaction, so one of the
-- two waits for the other: a removal that comes second counts the new
-- member and is refused; a write that comes second finds the group removed
-- for good and is refused. No member is left under a group that is gone.
--
-- The group guard stands on the books that can remove rows for good: the
-- tables LwDepend names as referred to that keep groups (columns path, shifr
-- and flggrp). It is put on and taken off with the reference guards,
-- whenever LwDepend changes.

CREATE OR REPLACE FUNCTION LwLockRefEntry(refTable text, refColumn text, bookTable text, bookColumn text,
                                          val text)
RETURNS void
LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp AS $$
    -- every user may call: it holds a book's entry only while the caller's own transaction writes a link to it, and
    -- refuses a link to a deleted one.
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
    -- The entry is looked at before the wait, to tell "deleted meanwhile"
    -- from "never there".
    EXECUTE format('SELECT EXISTS (SELECT 1 FROM %s WHERE %I = $1::%s)', tbl, lower(bookColumn), coltype)
        INTO existed USING val;
    IF NOT existed THEN
        RETURN;
    END IF;
    EXECUTE format('SELECT %s FROM %s WHERE %I = $1::%s FOR KEY SHARE',
                   CASE WHEN hasdel THEN 'COALESCE(del, 0)' ELSE '0' END, tbl, lower(bookColumn), coltype)
        INTO del USING val;
    -- EXECUTE leaves FOUND as it was: a row locked gives a mark, none gives
    -- NULL.
    IF del IS NULL OR del = 2 THEN
        RAISE EXCEPTION 'Запись справочника % с кодом % удалена: ссылку на нее записать нельзя', bookTable, val
            USING ERRCODE = 'foreign_key_violation';
    END IF;
END
$$;

-- Locks the group of bookTable whose members have the path memberPath (of
-- the book of type bookType where the table is shared) and refuses when it
-- is removed for good: marked 2 in its "del" column, or deleted while the
-- writer waited for it. A path that no group has is left to the writer as
-- before. Runs as the schema's owner, since a clerk who may add a member may
-- not lock the group's row himself; only books that LwDepend lists are
-- locked.
CREATE OR REPLACE FUNCTION LwLockGroupEntry(bookTable text, memberPath text, bookType text)
RETURNS void
LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp AS $$
    -- every user may call: it holds a book's group only while the caller's own transaction writes into it, and
    -- refuses a deleted one.
DECLARE
    tbl regclass;
    trimmed text;
    cut int;
    parentPath text;
    groupShifr text;
    hasdel boolean;
    hastype boolean;
    cond text;
    existed boolean;
    marks int[];
BEGIN
    IF NOT EXISTS (SELECT 1 FROM LwDepend d WHERE d.SrcTbl = (bookTable COLLATE ci)) THEN
        RETURN;
    END IF;
    tbl := to_regclass(bookTable);
    IF tbl IS NULL OR memberPath IS NULL THEN
        RETURN;
    END IF;
    -- "\A\B\": the group "B" whose own path is "\A\".
    trimmed := rtrim(memberPath);
    IF right(trimmed, 1) = '\' THEN
        trimmed := left(trimmed, -1);
    END IF;
    cut := length(trimmed) - strpos(reverse(trimmed), '\') + 1;
    IF strpos(trimmed, '\') = 0 OR cut >= length(trimmed) THEN
        RETURN; -- the root, or no group named
    END IF;
    parentPath := left(trimmed, cut);
    groupShifr := substr(trimmed, cut + 1);
    hasdel := EXISTS (SELECT 1 FROM pg_attribute a
                      WHERE a.attrelid = tbl AND a.attname = 'del' AND a.attnum > 0 AND NOT a.attisdropped);
    hastype := bookType IS NOT NULL
               AND EXISTS (SELECT 1 FROM pg_attribute a
                           WHERE a.attrelid = tbl AND a.attname = 'type' AND a.attnum > 0 AND NOT a.attisdropped);
    cond := format('path = $1 AND btrim(shifr) = $2 AND btrim(flggrp) = %L', '*');
    IF hastype THEN
        cond := cond || ' AND type = $3';
    END IF;
    -- The group is looked at before the wait, to tell "deleted meanwhile"
    -- from "never there".
    EXECUTE format('SELECT EXISTS (SELECT 1 FROM %s WHERE %s)', tbl, cond)
        INTO existed USING parentPath, groupShifr, bookType;
    IF NOT existed THEN
        RETURN;
    END IF;
    EXECUTE format('SELECT array_agg(m) FROM (SELECT %s AS m FROM %s WHERE %s FOR KEY SHARE) g',
                   CASE WHEN hasdel THEN 'COALESCE(del, 0)' ELSE '0' END, tbl, cond)
        INTO marks USING parentPath, groupShifr, bookType;
    IF marks IS NULL OR NOT (0 = ANY (marks) OR 1 = ANY (marks)) THEN
        RAISE EXCEPTION 'Группа "%" справочника % удалена: записать в нее нельзя', groupShifr, bookTable
            USING ERRCODE = 'foreign_key_violation';
    END IF;
END
$$;

-- The row trigger of a book that keeps groups: a row inserted, or moved to
-- another path, locks the group it goes into.
CREATE OR REPLACE FUNCTION LwGroupGuard() RETURNS trigger
LANGUAGE plpgsql AS $$
DECLARE
    newrow jsonb := to_jsonb(NEW);
BEGIN
    IF TG_OP = 'UPDATE' AND (to_jsonb(OLD) ->> 'path') IS NOT DISTINCT FROM (newrow ->> 'path') THEN
        RETURN NULL;
    END IF;
    PERFORM LwLockGroupEntry(TG_TABLE_NAME::text, newrow ->> 'path', newrow ->> 'type');
    RETURN NULL;
END
$$;

-- Puts the group guard on every book LwDepend names as referred to that
-- keeps groups, and takes it off the tables it no longer names; like the
-- reference guards, a table the schema's owner may not put a trigger on is
-- left as it is.
CREATE OR REPLACE FUNCTION LwGuardGroups() RETURNS void
LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp AS $$
DECLARE
    t record;
BEGIN
    FOR t IN SELECT c.oid::regclass AS tbl
             FROM pg_trigger g JOIN pg_class c ON c.oid = g.tgrelid
             WHERE g.tgname = 'lw_group_guard'
               AND NOT EXISTS (SELECT 1 FROM LwDepend d WHERE to_regclass(d.SrcTbl) = c.oid) LOOP
        BEGIN
            EXECUTE format('DROP TRIGGER IF EXISTS lw_group_guard ON %s', t.tbl);
        EXCEPTION WHEN insufficient_privilege THEN
            RAISE NOTICE 'Нет права снять защиту групп с таблицы %', t.tbl;
        END;
    END LOOP;
    FOR t IN SELECT DISTINCT to_regclass(d.SrcTbl) AS tbl FROM LwDepend d
             WHERE to_regclass(d.SrcTbl) IS NOT NULL LOOP
        CONTINUE WHEN EXISTS (SELECT 1 FROM pg_trigger g WHERE g.tgrelid = t.tbl AND g.tgname = 'lw_group_guard');
        CONTINUE WHEN (SELECT c.relkind FROM pg_class c WHERE c.oid = t.tbl) NOT IN ('r', 'p');
        CONTINUE WHEN (SELECT count(*) FROM pg_attribute a
                       WHERE a.attrelid = t.tbl AND a.attname IN ('path', 'shifr', 'flggrp')
                         AND a.attnum > 0 AND NOT a.attisdropped) < 3;
        BEGIN
            EXECUTE format('CREATE TRIGGER lw_group_guard AFTER INSERT OR UPDATE ON %s'
                           ' FOR EACH ROW EXECUTE FUNCTION LwGroupGuard()', t.tbl);
        EXCEPTION WHEN insufficient_privilege THEN
            RAISE NOTICE 'Нет права поставить защиту групп на таблицу %', t.tbl;
        END;
    END LOOP;
END
$$;

CREATE OR REPLACE FUNCTION LwDependChanged() RETURNS trigger
LANGUAGE plpgsql AS $$
BEGIN
    PERFORM LwGuardReferences();
    PERFORM LwGuardGroups();
    RETURN NULL;
END
$$;

SELECT LwGuardGroups();
