-- The full name of a subdivision (its own full name where it has one,
-- else its name) and its top-level subdivision (itself at the top level),
-- for the queries of reports and lists.
CREATE OR REPLACE FUNCTION SbdFullName(key integer) RETURNS varchar
LANGUAGE sql STABLE AS $$
    SELECT COALESCE(NULLIF(TRIM(FullName), ''), Name)::varchar
    FROM subdivision WHERE keysbd = key
    ORDER BY ikey LIMIT 1;
$$;

CREATE OR REPLACE FUNCTION SbdTopCode(key integer) RETURNS integer
LANGUAGE sql STABLE AS $$
    -- The top level's path is "\"; below it a path starts "\<top shifr>\".
    SELECT CASE
        WHEN s.path IS NULL OR s.path::text COLLATE "C" IN ('', '\') THEN s.keysbd
        ELSE (SELECT t.keysbd FROM subdivision t
              WHERE t.path::text COLLATE "C" = '\'
                AND upper(t.shifr::text COLLATE "C") = upper(split_part(s.path::text COLLATE "C", '\', 2))
              ORDER BY t.ikey LIMIT 1)
    END
    FROM subdivision s WHERE s.keysbd = key
    ORDER BY s.ikey LIMIT 1;
$$;

GRANT EXECUTE ON FUNCTION SbdFullName(integer), SbdTopCode(integer) TO lw_users;
