-- A new database is set up for its first user, the login whose first start
-- created it: each part of the suite that needs rows of its own before any
-- work can begin names here the function that makes them (it takes the
-- first user's code), and LwFirstStart runs them, in the order of their
-- names, within the caller's transaction.
CREATE TABLE IF NOT EXISTS LwFirstStartSteps (
    Name text PRIMARY KEY
);

CREATE OR REPLACE FUNCTION LwFirstStart(usr int) RETURNS void
LANGUAGE plpgsql AS $$
DECLARE
    step record;
BEGIN
    FOR step IN SELECT Name FROM LwFirstStartSteps ORDER BY Name COLLATE "C" LOOP
        EXECUTE format('SELECT %I($1)', lower(step.Name)) USING usr;
    END LOOP;
END
$$;
REVOKE ALL ON FUNCTION LwFirstStart(int) FROM PUBLIC;
REVOKE ALL ON LwFirstStartSteps FROM PUBLIC;
