-- Text in this system is compared without regard to case, Cyrillic included,
-- as users type codes and names in any case. Character columns use this
-- collation so that =, ORDER BY, DISTINCT and unique keys ignore case.
-- Pattern matches cannot run on a non-deterministic collation: they are
-- written "col COLLATE "C.utf8" ILIKE pattern ESCAPE '!'" by the SQL builders.
CREATE COLLATION IF NOT EXISTS ci (provider = icu, locale = 'und-u-ks-level2', deterministic = false);
