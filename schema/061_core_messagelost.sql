-- Removing the lost listener rows a user chose in the window of the users on
-- line: a row whose listener process no longer runs is lost, and any user may
-- have it removed (the registration of every listener prunes them all
-- anyway). Live rows are never touched, whoever asks. Each removed row's
-- wait is raised, so a listener still registered under it wakes up.

-- The identifiers come as a JSON array of texts, with or without braces;
-- texts that are no identifier name no row. Answers how many rows went.
CREATE OR REPLACE FUNCTION LwClearLostWaits(p_ids text) RETURNS int
LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp AS $$
    -- every user may call: it drops only the chosen waits whose session is gone.
DECLARE
    v_id uuid;
    n int := 0;
BEGIN
    FOR v_id IN
        DELETE FROM LwMessageWait w
        WHERE w.ID IN (SELECT LwMesWaitId(x) FROM json_array_elements_text(p_ids::json) x)
          AND NOT EXISTS (SELECT 1 FROM LwLiveProcesses() a WHERE a.pid = w.SPID AND a.backend_start = w.BackendStart)
        RETURNING w.ID
    LOOP
        PERFORM LwRaiseEvent(v_id::text, '');
        n := n + 1;
    END LOOP;
    RETURN n;
END
$$;

REVOKE ALL ON FUNCTION LwClearLostWaits(text) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION LwClearLostWaits(text) TO lw_users;
