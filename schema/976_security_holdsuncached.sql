-- Whether the session's login holds a right's role here (LwHolds) is asked
-- of the database's rights every time. It used to keep its answers within a
-- statement in a setting of the session, and a session's settings are the
-- clerk's own: one set_config in his statement, before the guard asked,
-- could have made a role held. No guard trusts what a session sets.
--
-- The calculation's writer role (lw_zp_calcwriter), whose functions write
-- tasks that the rights' guards watch, reads the rights those guards read.

GRANT SELECT ON LwRightRoles, DefRights, UsrRights TO lw_zp_calcwriter;

CREATE OR REPLACE FUNCTION LwHolds(role text) RETURNS boolean
LANGUAGE sql STABLE AS $$
    SELECT LwRoleHeldHere(session_user, role)
$$;
GRANT EXECUTE ON FUNCTION LwHolds(text) TO PUBLIC;
